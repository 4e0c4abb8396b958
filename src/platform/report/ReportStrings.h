#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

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
inline constexpr ::platform::ResourceString rsrepprinternotfound{"platform_report", "rsrepprinternotfound", "Der Drucker \"%1\" ist nicht verfügbar."};
inline constexpr ::platform::ResourceString rsreppagelistinvalid{"platform_report", "rsreppagelistinvalid", "Die Seitenangabe \"%1\" ist ungültig."};
inline constexpr ::platform::ResourceString rsrepprintfailed{"platform_report", "rsrepprintfailed", "Der Bericht konnte nicht gedruckt werden."};

// preview
inline constexpr ::platform::ResourceString rsprevtitle{"platform_report", "rsprevtitle", "Vorschau"};
inline constexpr ::platform::ResourceString rsprevfirst{"platform_report", "rsprevfirst", "Erste Seite"};
inline constexpr ::platform::ResourceString rsprevprior{"platform_report", "rsprevprior", "Vorige Seite"};
inline constexpr ::platform::ResourceString rsprevnext{"platform_report", "rsprevnext", "Nächste Seite"};
inline constexpr ::platform::ResourceString rsprevlast{"platform_report", "rsprevlast", "Letzte Seite"};
inline constexpr ::platform::ResourceString rsprevpageof{"platform_report", "rsprevpageof", "von %1"};
inline constexpr ::platform::ResourceString rsprevzoomin{"platform_report", "rsprevzoomin", "Vergrößern"};
inline constexpr ::platform::ResourceString rsprevzoomout{"platform_report", "rsprevzoomout", "Verkleinern"};
inline constexpr ::platform::ResourceString rsprevpagewidth{"platform_report", "rsprevpagewidth", "Seitenbreite"};
inline constexpr ::platform::ResourceString rsprevwholepage{"platform_report", "rsprevwholepage", "Ganze Seite"};
inline constexpr ::platform::ResourceString rsprevfind{"platform_report", "rsprevfind", "Suchen"};
inline constexpr ::platform::ResourceString rsprevfindtext{"platform_report", "rsprevfindtext", "Text suchen"};
inline constexpr ::platform::ResourceString rsprevnotfound{"platform_report", "rsprevnotfound", "Der Text \"%1\" wurde nicht gefunden."};
inline constexpr ::platform::ResourceString rsprevprint{"platform_report", "rsprevprint", "Drucken"};
inline constexpr ::platform::ResourceString rsprevsavepdf{"platform_report", "rsprevsavepdf", "Als PDF speichern"};
inline constexpr ::platform::ResourceString rsprevopen{"platform_report", "rsprevopen", "Bericht öffnen"};
inline constexpr ::platform::ResourceString rsprevsave{"platform_report", "rsprevsave", "Bericht speichern"};
inline constexpr ::platform::ResourceString rsprevclose{"platform_report", "rsprevclose", "Schließen"};
inline constexpr ::platform::ResourceString rsprevpdffilter{"platform_report", "rsprevpdffilter", "PDF-Dateien"};
inline constexpr ::platform::ResourceString rsprevpreparedfilter{"platform_report", "rsprevpreparedfilter", "Vorbereitete Berichte"};

// designer and its property panel
inline constexpr ::platform::ResourceString rsdsgtitle{"platform_report", "rsdsgtitle", "Formular Designer"};
inline constexpr ::platform::ResourceString rsdsgopen{"platform_report", "rsdsgopen", "Öffnen"};
inline constexpr ::platform::ResourceString rsdsgsave{"platform_report", "rsdsgsave", "Speichern"};
inline constexpr ::platform::ResourceString rsdsgsaveas{"platform_report", "rsdsgsaveas", "Speichern unter"};
inline constexpr ::platform::ResourceString rsdsgpreview{"platform_report", "rsdsgpreview", "Vorschau"};
inline constexpr ::platform::ResourceString rsdsgclose{"platform_report", "rsdsgclose", "Schließen"};
inline constexpr ::platform::ResourceString rsdsgaddtext{"platform_report", "rsdsgaddtext", "Text"};
inline constexpr ::platform::ResourceString rsdsgaddline{"platform_report", "rsdsgaddline", "Linie"};
inline constexpr ::platform::ResourceString rsdsgaddrect{"platform_report", "rsdsgaddrect", "Rechteck"};
inline constexpr ::platform::ResourceString rsdsgaddpicture{"platform_report", "rsdsgaddpicture", "Bild"};
inline constexpr ::platform::ResourceString rsdsgaddband{"platform_report", "rsdsgaddband", "Bereich hinzufügen"};
inline constexpr ::platform::ResourceString rsdsgdelete{"platform_report", "rsdsgdelete", "Löschen"};
inline constexpr ::platform::ResourceString rsdsgzoomin{"platform_report", "rsdsgzoomin", "Vergrößern"};
inline constexpr ::platform::ResourceString rsdsgzoomout{"platform_report", "rsdsgzoomout", "Verkleinern"};
inline constexpr ::platform::ResourceString rsdsgfields{"platform_report", "rsdsgfields", "Datenfelder und Variablen"};
inline constexpr ::platform::ResourceString rsdsginsert{"platform_report", "rsdsginsert", "Einfügen"};
inline constexpr ::platform::ResourceString rsdsgvariables{"platform_report", "rsdsgvariables", "Variablen"};
inline constexpr ::platform::ResourceString rsdsgbuiltins{"platform_report", "rsdsgbuiltins", "Systemwerte"};
inline constexpr ::platform::ResourceString rsdsgunbound{"platform_report", "rsdsgunbound", "nicht verbunden"};
inline constexpr ::platform::ResourceString rsdsgtemplatefilter{"platform_report", "rsdsgtemplatefilter", "Formular Dateien"};
inline constexpr ::platform::ResourceString rsdsgsavechanges{"platform_report", "rsdsgsavechanges", "Die Änderungen an der Vorlage speichern?"};
inline constexpr ::platform::ResourceString rsdsgnotprepared{"platform_report", "rsdsgnotprepared", "Der Bericht konnte mit den aktuellen Daten nicht aufbereitet werden."};
inline constexpr ::platform::ResourceString rsdsgnewtemplate{"platform_report", "rsdsgnewtemplate", "neue Vorlage"};
inline constexpr ::platform::ResourceString rsdsgbuiltinpage{"platform_report", "rsdsgbuiltinpage", "Seitennummer"};
inline constexpr ::platform::ResourceString rsdsgbuiltinpages{"platform_report", "rsdsgbuiltinpages", "Seitenzahl gesamt"};
inline constexpr ::platform::ResourceString rsdsgbuiltindate{"platform_report", "rsdsgbuiltindate", "Datum"};
inline constexpr ::platform::ResourceString rsdsgbuiltintime{"platform_report", "rsdsgbuiltintime", "Uhrzeit"};
inline constexpr ::platform::ResourceString rsdsgbuiltinline{"platform_report", "rsdsgbuiltinline", "Zeilennummer"};
inline constexpr ::platform::ResourceString rsdsgbuiltintitle{"platform_report", "rsdsgbuiltintitle", "Berichtstitel"};
inline constexpr ::platform::ResourceString rspropname{"platform_report", "rspropname", "Name"};
inline constexpr ::platform::ResourceString rspropleft{"platform_report", "rspropleft", "Links (mm)"};
inline constexpr ::platform::ResourceString rsproptop{"platform_report", "rsproptop", "Oben (mm)"};
inline constexpr ::platform::ResourceString rspropwidth{"platform_report", "rspropwidth", "Breite (mm)"};
inline constexpr ::platform::ResourceString rspropheight{"platform_report", "rspropheight", "Höhe (mm)"};
inline constexpr ::platform::ResourceString rsproptext{"platform_report", "rsproptext", "Text"};
inline constexpr ::platform::ResourceString rspropfont{"platform_report", "rspropfont", "Schriftart"};
inline constexpr ::platform::ResourceString rspropsize{"platform_report", "rspropsize", "Schriftgröße"};
inline constexpr ::platform::ResourceString rspropbold{"platform_report", "rspropbold", "fett"};
inline constexpr ::platform::ResourceString rspropitalic{"platform_report", "rspropitalic", "kursiv"};
inline constexpr ::platform::ResourceString rspropunderline{"platform_report", "rspropunderline", "unterstrichen"};
inline constexpr ::platform::ResourceString rsproptextcolor{"platform_report", "rsproptextcolor", "Textfarbe"};
inline constexpr ::platform::ResourceString rspropalign{"platform_report", "rspropalign", "Ausrichtung"};
inline constexpr ::platform::ResourceString rspropalignleft{"platform_report", "rspropalignleft", "links"};
inline constexpr ::platform::ResourceString rspropaligncenter{"platform_report", "rspropaligncenter", "zentriert"};
inline constexpr ::platform::ResourceString rspropalignright{"platform_report", "rspropalignright", "rechts"};
inline constexpr ::platform::ResourceString rspropvalign{"platform_report", "rspropvalign", "vertikal"};
inline constexpr ::platform::ResourceString rspropvaligntop{"platform_report", "rspropvaligntop", "oben"};
inline constexpr ::platform::ResourceString rspropvaligncenter{"platform_report", "rspropvaligncenter", "mittig"};
inline constexpr ::platform::ResourceString rspropvalignbottom{"platform_report", "rspropvalignbottom", "unten"};
inline constexpr ::platform::ResourceString rspropwrap{"platform_report", "rspropwrap", "Zeilenumbruch"};
inline constexpr ::platform::ResourceString rspropcangrow{"platform_report", "rspropcangrow", "wächst mit dem Inhalt"};
inline constexpr ::platform::ResourceString rspropformat{"platform_report", "rspropformat", "Anzeigeformat"};
inline constexpr ::platform::ResourceString rspropframe{"platform_report", "rspropframe", "Rahmen"};
inline constexpr ::platform::ResourceString rspropframeleft{"platform_report", "rspropframeleft", "links"};
inline constexpr ::platform::ResourceString rspropframetop{"platform_report", "rspropframetop", "oben"};
inline constexpr ::platform::ResourceString rspropframeright{"platform_report", "rspropframeright", "rechts"};
inline constexpr ::platform::ResourceString rspropframebottom{"platform_report", "rspropframebottom", "unten"};
inline constexpr ::platform::ResourceString rspropframewidth{"platform_report", "rspropframewidth", "Rahmenbreite (mm)"};
inline constexpr ::platform::ResourceString rspropframecolor{"platform_report", "rspropframecolor", "Rahmenfarbe"};
inline constexpr ::platform::ResourceString rsproplinewidth{"platform_report", "rsproplinewidth", "Linienbreite (mm)"};
inline constexpr ::platform::ResourceString rsproplinecolor{"platform_report", "rsproplinecolor", "Linienfarbe"};
inline constexpr ::platform::ResourceString rspropfill{"platform_report", "rspropfill", "Füllfarbe"};
inline constexpr ::platform::ResourceString rspropimagefield{"platform_report", "rspropimagefield", "Datenfeld des Bildes"};
inline constexpr ::platform::ResourceString rspropimage{"platform_report", "rspropimage", "Bild"};
inline constexpr ::platform::ResourceString rspropimageload{"platform_report", "rspropimageload", "Laden …"};
inline constexpr ::platform::ResourceString rspropimageclear{"platform_report", "rspropimageclear", "Entfernen"};
inline constexpr ::platform::ResourceString rspropimagefilter{"platform_report", "rspropimagefilter", "Bilder"};
inline constexpr ::platform::ResourceString rspropimagebad{"platform_report", "rspropimagebad", "Die Datei %1 ist kein PNG- oder JPEG-Bild."};
inline constexpr ::platform::ResourceString rspropkeepaspect{"platform_report", "rspropkeepaspect", "Seitenverhältnis behalten"};
inline constexpr ::platform::ResourceString rspropband{"platform_report", "rspropband", "Bereich"};
inline constexpr ::platform::ResourceString rspropkeeptogether{"platform_report", "rspropkeeptogether", "zusammenhalten"};
inline constexpr ::platform::ResourceString rspropnewpage{"platform_report", "rspropnewpage", "beginnt eine neue Seite"};
inline constexpr ::platform::ResourceString rspropeverypage{"platform_report", "rspropeverypage", "auf jeder Seite"};
inline constexpr ::platform::ResourceString rsproppaper{"platform_report", "rsproppaper", "Papier"};
inline constexpr ::platform::ResourceString rsproppapercustom{"platform_report", "rsproppapercustom", "eigenes Format"};
inline constexpr ::platform::ResourceString rsproppaperprinter{"platform_report", "rsproppaperprinter", "Papier des Druckers"};
inline constexpr ::platform::ResourceString rsproplandscape{"platform_report", "rsproplandscape", "Querformat"};
inline constexpr ::platform::ResourceString rspropmarginleft{"platform_report", "rspropmarginleft", "Rand links (mm)"};
inline constexpr ::platform::ResourceString rspropmargintop{"platform_report", "rspropmargintop", "Rand oben (mm)"};
inline constexpr ::platform::ResourceString rspropmarginright{"platform_report", "rspropmarginright", "Rand rechts (mm)"};
inline constexpr ::platform::ResourceString rspropmarginbottom{"platform_report", "rspropmarginbottom", "Rand unten (mm)"};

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

// Every text above, for the check that each has its English translation.
inline std::vector<const ::platform::ResourceString*> reportResourceStrings()
{
    return {
        &rsrepfilenotopened, &rsrepfilenotwritten, &rsreptemplatebroken, &rsreppreparedbroken,
        &rsrepnotatemplate, &rsrepnotprepared, &rsrepversion, &rsrepbadvalue,
        &rsrepunknownelement, &rsrepduplicateband, &rsreptoomany, &rsreptoolong,
        &rsrepbadimage, &rsrepprinternotfound, &rsreppagelistinvalid, &rsrepprintfailed,
        &rsprevtitle, &rsprevfirst, &rsprevprior, &rsprevnext,
        &rsprevlast, &rsprevpageof, &rsprevzoomin, &rsprevzoomout,
        &rsprevpagewidth, &rsprevwholepage, &rsprevfind, &rsprevfindtext,
        &rsprevnotfound, &rsprevprint, &rsprevsavepdf, &rsprevopen,
        &rsprevsave, &rsprevclose, &rsprevpdffilter, &rsprevpreparedfilter,
        &rsdsgtitle, &rsdsgopen, &rsdsgsave, &rsdsgsaveas,
        &rsdsgpreview, &rsdsgclose, &rsdsgaddtext, &rsdsgaddline,
        &rsdsgaddrect, &rsdsgaddpicture, &rsdsgaddband, &rsdsgdelete,
        &rsdsgzoomin, &rsdsgzoomout, &rsdsgfields, &rsdsginsert,
        &rsdsgvariables, &rsdsgbuiltins, &rsdsgunbound, &rsdsgtemplatefilter,
        &rsdsgsavechanges, &rsdsgnotprepared, &rsdsgnewtemplate, &rsdsgbuiltinpage,
        &rsdsgbuiltinpages, &rsdsgbuiltindate, &rsdsgbuiltintime, &rsdsgbuiltinline,
        &rsdsgbuiltintitle, &rspropname, &rspropleft, &rsproptop,
        &rspropwidth, &rspropheight, &rsproptext, &rspropfont,
        &rspropsize, &rspropbold, &rspropitalic, &rspropunderline,
        &rsproptextcolor, &rspropalign, &rspropalignleft, &rspropaligncenter,
        &rspropalignright, &rspropvalign, &rspropvaligntop, &rspropvaligncenter,
        &rspropvalignbottom, &rspropwrap, &rspropcangrow, &rspropformat,
        &rspropframe, &rspropframeleft, &rspropframetop, &rspropframeright,
        &rspropframebottom, &rspropframewidth, &rspropframecolor, &rsproplinewidth,
        &rsproplinecolor, &rspropfill, &rspropimagefield, &rspropimage,
        &rspropimageload, &rspropimageclear, &rspropimagefilter, &rspropimagebad,
        &rspropkeepaspect, &rspropband, &rspropkeeptogether, &rspropnewpage,
        &rspropeverypage, &rsproppaper, &rsproppapercustom, &rsproppaperprinter,
        &rsproplandscape, &rspropmarginleft, &rspropmargintop, &rspropmarginright,
        &rspropmarginbottom, &rsbandreporttitle, &rsbandpageheader, &rsbandmasterheader,
        &rsbandmasterdata, &rsbandmasterfooter, &rsbanddetailheader, &rsbanddetaildata,
        &rsbanddetailfooter, &rsbandpagefooter, &rsbandreportsummary
    };
}

}  // namespace platform::report
