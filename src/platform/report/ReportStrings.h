/*
 * One X-macro list holds every text of the report engine, preview and designer, and it is expanded
 * twice below. The first expansion defines one constexpr ResourceString per entry in the
 * "platform_report" context. The second collects their addresses into a vector in list order. An
 * entry added to the list therefore becomes both a named constant and part of the translation
 * check, with nothing else to register. Texts with %1 to %4 are filled by the caller through
 * QString::arg, as in rsrepunknownelement.text().arg(...). Pairs such as rsreppagelistinvalid and
 * rsreppagelistinvalidone differ only in the noun that follows the count, and the caller picks
 * one.
 */
#pragma once

#include "platform/text/ResourceString.h"

#include <vector>

// Texts of the report engine, its preview and its designer (English in lang/report.en.po),
// one X(name, "German text") entry each: the list declares them and hands them to the
// translation check.
#define REPORT_STRINGS(X) \
    /* files */ \
    X(rsrepfilenotopened, "Die Datei %1 kann nicht geöffnet werden: %2") \
    X(rsrepfilenotwritten, "Die Datei %1 kann nicht geschrieben werden: %2") \
    X(rsreptemplatebroken, "Die Berichtsvorlage %1 ist fehlerhaft (Zeile %2, Spalte %3): %4") \
    X(rsreppreparedbroken, "Der vorbereitete Bericht %1 ist fehlerhaft (Zeile %2, Spalte %3): %4") \
    X(rsrepnotatemplate, "die Datei ist keine Berichtsvorlage") \
    X(rsrepnotprepared, "die Datei ist kein vorbereiteter Bericht") \
    X(rsrepversion, "das Dateiformat der Version %1 wird nicht unterstützt") \
    X(rsrepbadvalue, "ungültiger Wert \"%1\" für \"%2\"") \
    X(rsrepunknownelement, "unbekanntes Element <%1>") \
    X(rsrepduplicateband, "der Bereich \"%1\" ist doppelt vorhanden") \
    X(rsreptoomany, "zu viele Einträge") \
    X(rsreptoolong, "der Inhalt ist zu lang") \
    X(rsrepbadimage, "das Bild ist kein gültiges Base64") \
    X(rsrepprinternotfound, "Der Drucker \"%1\" ist nicht verfügbar.") \
    X(rsreppagelistinvalid, "Die Seitenangabe \"%1\" passt nicht zum Bericht mit %2 Seiten.") \
    X(rsreppagelistinvalidone, "Die Seitenangabe \"%1\" passt nicht zum Bericht mit %2 Seite.") \
    X(rsrepprintfailed, "Der Bericht konnte nicht gedruckt werden.") \
    X(rsrepnobands, "Die Vorlage enthält keine Bereiche.") \
    X(rsrepnoroom, "Die Seite lässt zwischen Rändern und Seitenbereichen keinen Platz für die Daten.") \
    X(rsreptoomanypages, "Der Bericht hätte mehr als %1 Seiten.") \
    X(rsreptoolarge, "Der Bericht bräuchte mehr als %1 MB Speicher.") \
    X(rsreptooslow, "Die Aufbereitung des Berichts dauert länger als %1 Sekunden.") \
    X(rsrepoutofmemory, "Für die Aufbereitung des Berichts reicht der Speicher nicht.") \
    X(rsrepoutputoutofmemory, "Für die Ausgabe des Berichts reicht der Speicher nicht.") \
    /* preview */ \
    X(rsprevtitle, "Vorschau") \
    X(rsprevfirst, "Erste Seite") \
    X(rsprevprior, "Vorige Seite") \
    X(rsprevnext, "Nächste Seite") \
    X(rsprevlast, "Letzte Seite") \
    X(rsprevpageof, "von %1") \
    X(rsprevzoomin, "Vergrößern") \
    X(rsprevzoomout, "Verkleinern") \
    X(rsprevpagewidth, "Seitenbreite") \
    X(rsprevwholepage, "Ganze Seite") \
    X(rsprevfind, "Suchen") \
    X(rsprevfindtext, "Text suchen") \
    X(rsprevnotfound, "Der Text \"%1\" wurde nicht gefunden.") \
    X(rsprevprint, "Drucken") \
    X(rsprevsavepdf, "Als PDF speichern") \
    X(rsprevopen, "Bericht öffnen") \
    X(rsprevsave, "Bericht speichern") \
    X(rsprevclose, "Schließen") \
    X(rsprevhelp, "Hilfe") \
    X(rsprevhelptext, "Seiten: Bild auf und Bild ab, Strg+Pos1 und Strg+Ende. Größe: Strg+Plus und Strg+Minus oder das Feld der Größe. Suchen: Strg+F, weiter mit F3. Drucken: Strg+P. Vorbereiteten Bericht öffnen: Strg+O, speichern: Strg+S.") \
    X(rsprevpdffilter, "PDF-Dateien") \
    X(rsprevpreparedfilter, "Vorbereitete Berichte") \
    /* designer and its property panel */ \
    X(rsdsgtitle, "Formular Designer") \
    X(rsdsgopen, "Öffnen") \
    X(rsdsgsave, "Speichern") \
    X(rsdsgsaveas, "Speichern unter") \
    X(rsdsgpreview, "Vorschau") \
    X(rsdsgundo, "Rückgängig") \
    X(rsdsgredo, "Wiederholen") \
    X(rsdsgcopy, "Kopieren") \
    X(rsdsgpaste, "Einfügen") \
    X(rsdsgclose, "Schließen") \
    X(rsdsgaddtext, "Text") \
    X(rsdsgaddline, "Linie") \
    X(rsdsgaddrect, "Rechteck") \
    X(rsdsgaddpicture, "Bild") \
    X(rsdsgaddband, "Bereich hinzufügen") \
    X(rsdsgdelete, "Löschen") \
    X(rsdsgzoomin, "Vergrößern") \
    X(rsdsgzoomout, "Verkleinern") \
    X(rsdsgfields, "Datenfelder und Variablen") \
    X(rsdsginsert, "Einfügen") \
    X(rsdsgvariables, "Variablen") \
    X(rsdsgbuiltins, "Systemwerte") \
    X(rsdsgunbound, "nicht verbunden") \
    X(rsdsgtemplatefilter, "Formular Dateien") \
    X(rsdsgsavechanges, "Die Änderungen an der Vorlage speichern?") \
    X(rsdsgnotprepared, "Der Bericht konnte mit den aktuellen Daten nicht aufbereitet werden.") \
    X(rsdsgnewtemplate, "neue Vorlage") \
    X(rsdsgbuiltinpage, "Seitennummer") \
    X(rsdsgbuiltinpages, "Seitenzahl gesamt") \
    X(rsdsgbuiltindate, "Datum") \
    X(rsdsgbuiltintime, "Uhrzeit") \
    X(rsdsgbuiltinline, "Zeilennummer") \
    X(rsdsgbuiltintitle, "Berichtstitel") \
    X(rspropname, "Name") \
    X(rspropleft, "Links (mm)") \
    X(rsproptop, "Oben (mm)") \
    X(rspropwidth, "Breite (mm)") \
    X(rspropheight, "Höhe (mm)") \
    X(rsproptext, "Text") \
    X(rspropfont, "Schriftart") \
    X(rspropsize, "Schriftgröße") \
    X(rspropbold, "fett") \
    X(rspropitalic, "kursiv") \
    X(rspropunderline, "unterstrichen") \
    X(rsproptextcolor, "Textfarbe") \
    X(rspropalign, "Ausrichtung") \
    X(rspropalignleft, "links") \
    X(rspropaligncenter, "zentriert") \
    X(rspropalignright, "rechts") \
    X(rspropvalign, "vertikal") \
    X(rspropvaligntop, "oben") \
    X(rspropvaligncenter, "mittig") \
    X(rspropvalignbottom, "unten") \
    X(rspropwrap, "Zeilenumbruch") \
    X(rspropcangrow, "wächst mit dem Inhalt") \
    X(rspropformat, "Anzeigeformat") \
    X(rspropframe, "Rahmen") \
    X(rspropframeleft, "links") \
    X(rspropframetop, "oben") \
    X(rspropframeright, "rechts") \
    X(rspropframebottom, "unten") \
    X(rspropframewidth, "Rahmenbreite (mm)") \
    X(rspropframecolor, "Rahmenfarbe") \
    X(rspropchoosecolor, "Farbe auswählen") \
    X(rsproplinewidth, "Linienbreite (mm)") \
    X(rsproplinecolor, "Linienfarbe") \
    X(rspropfill, "Füllfarbe") \
    X(rspropimagefield, "Datenfeld des Bildes") \
    X(rspropimage, "Bild") \
    X(rspropimageload, "Laden …") \
    X(rspropimageclear, "Entfernen") \
    X(rspropimagefilter, "Bilder") \
    X(rspropimagebad, "Die Datei %1 ist kein PNG- oder JPEG-Bild.") \
    X(rspropkeepaspect, "Seitenverhältnis behalten") \
    X(rspropband, "Bereich") \
    X(rspropkeeptogether, "zusammenhalten") \
    X(rspropnewpage, "beginnt eine neue Seite") \
    X(rspropeverypage, "auf jeder Seite") \
    X(rsproppaper, "Papier") \
    X(rsproppapercustom, "eigenes Format") \
    X(rsproppaperprinter, "Papier des Druckers") \
    X(rsproplandscape, "Querformat") \
    X(rspropmarginleft, "Rand links (mm)") \
    X(rspropmargintop, "Rand oben (mm)") \
    X(rspropmarginright, "Rand rechts (mm)") \
    X(rspropmarginbottom, "Rand unten (mm)") \
    /* band kinds, as the designer names them */ \
    X(rsbandreporttitle, "Berichtstitel") \
    X(rsbandpageheader, "Seitenkopf") \
    X(rsbandmasterheader, "Kopf Hauptdaten") \
    X(rsbandmasterdata, "Hauptdaten") \
    X(rsbandmasterfooter, "Fuß Hauptdaten") \
    X(rsbanddetailheader, "Kopf Detaildaten %1") \
    X(rsbanddetaildata, "Detaildaten %1") \
    X(rsbanddetailfooter, "Fuß Detaildaten %1") \
    X(rsbandpagefooter, "Seitenfuß") \
    X(rsbandreportsummary, "Berichtsabschluss") \

namespace platform::report {

// #name turns the identifier into the key, so X(rsprevtitle, "Vorschau") becomes
// rsprevtitle{"platform_report", "rsprevtitle", "Vorschau"} and the key always equals the C++
// name. Because each entry defines a variable of that name in this namespace, a name listed twice
// fails to compile as a redefinition. Being inline, every variable has a single definition shared
// by all translation units that include this header.
#define REPORT_DECLARE_STRING(name, text) inline constexpr ::platform::ResourceString name{"platform_report", #name, text};
// The helper macro is removed right after the expansion, so files that include this header never
// see it.
REPORT_STRINGS(REPORT_DECLARE_STRING)
#undef REPORT_DECLARE_STRING

inline std::vector<const ::platform::ResourceString*> reportResourceStrings()
{
// Each entry expands to "&name,", which leaves a trailing comma after the last address; a braced
// initializer list accepts that comma.
#define REPORT_STRING_POINTER(name, text) &name,
    // Every call builds a new vector with one pointer per entry, in list order. The pointed-to
    // constants are inline variables, so every caller gets the same addresses.
    return {REPORT_STRINGS(REPORT_STRING_POINTER)};
#undef REPORT_STRING_POINTER
}

}  // namespace platform::report
