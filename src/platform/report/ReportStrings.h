#pragma once

#include "platform/text/ResourceString.h"

// Texts of the report engine, its preview and its designer (English in lang/report.en.po).
namespace platform::report {

// files
inline constexpr ::platform::ResourceString rsrepfilenotopened{"platform_report", "rsrepfilenotopened", "Die Datei %1 kann nicht geöffnet werden: %2"};
inline constexpr ::platform::ResourceString rsrepfilenotwritten{"platform_report", "rsrepfilenotwritten", "Die Datei %1 kann nicht geschrieben werden: %2"};
inline constexpr ::platform::ResourceString rsreptemplatebroken{"platform_report", "rsreptemplatebroken", "Die Berichtsvorlage %1 ist fehlerhaft (Zeile %2, Spalte %3): %4"};
inline constexpr ::platform::ResourceString rsreppreparedbroken{"platform_report", "rsreppreparedbroken", "Der vorbereitete Bericht %1 ist fehlerhaft (Zeile %2, Spalte %3): %4"};
inline constexpr ::platform::ResourceString rsrepnotatemplate{"platform_report", "rsrepnotatemplate", "die Datei ist keine Berichtsvorlage"};
inline constexpr ::platform::ResourceString rsrepnotprepared{"platform_report", "rsrepnotprepared", "die Datei ist kein vorbereiteter Bericht"};
inline constexpr ::platform::ResourceString rsrepversion{"platform_report", "rsrepversion", "das Dateiformat der Version %1 wird nicht unterstützt"};
inline constexpr ::platform::ResourceString rsrepbadvalue{"platform_report", "rsrepbadvalue", "ungültiger Wert \"%1\" für \"%2\""};
inline constexpr ::platform::ResourceString rsrepunknownelement{"platform_report", "rsrepunknownelement", "unbekanntes Element <%1>"};
inline constexpr ::platform::ResourceString rsrepduplicateband{"platform_report", "rsrepduplicateband", "der Bereich \"%1\" ist doppelt vorhanden"};
inline constexpr ::platform::ResourceString rsreptoomany{"platform_report", "rsreptoomany", "zu viele Einträge"};
inline constexpr ::platform::ResourceString rsreptoolong{"platform_report", "rsreptoolong", "der Inhalt ist zu lang"};
inline constexpr ::platform::ResourceString rsrepbadimage{"platform_report", "rsrepbadimage", "das Bild ist kein gültiges Base64"};

// band kinds, as the designer names them
inline constexpr ::platform::ResourceString rsbandreporttitle{"platform_report", "rsbandreporttitle", "Berichtstitel"};
inline constexpr ::platform::ResourceString rsbandpageheader{"platform_report", "rsbandpageheader", "Seitenkopf"};
inline constexpr ::platform::ResourceString rsbandmasterheader{"platform_report", "rsbandmasterheader", "Kopf Hauptdaten"};
inline constexpr ::platform::ResourceString rsbandmasterdata{"platform_report", "rsbandmasterdata", "Hauptdaten"};
inline constexpr ::platform::ResourceString rsbandmasterfooter{"platform_report", "rsbandmasterfooter", "Fuß Hauptdaten"};
inline constexpr ::platform::ResourceString rsbanddetailheader{"platform_report", "rsbanddetailheader", "Kopf Detaildaten %1"};
inline constexpr ::platform::ResourceString rsbanddetaildata{"platform_report", "rsbanddetaildata", "Detaildaten %1"};
inline constexpr ::platform::ResourceString rsbanddetailfooter{"platform_report", "rsbanddetailfooter", "Fuß Detaildaten %1"};
inline constexpr ::platform::ResourceString rsbandpagefooter{"platform_report", "rsbandpagefooter", "Seitenfuß"};
inline constexpr ::platform::ResourceString rsbandreportsummary{"platform_report", "rsbandreportsummary", "Berichtsabschluss"};

}  // namespace platform::report
