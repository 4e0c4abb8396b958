/*
 * Checks that the starter report templates in the source tree, in German and English, bind to the
 * fixture's seeded rows and print as PDF with the expected texts. The fixture subclass seeds rows
 * and opens lists in SetUp. Its printStarter installs one template, drives the print dialog
 * through a scripted interaction and returns the PDF's text. The two fixture tests check the
 * printed text for expected phrases, for unresolved references and for leftover German words. The
 * plain test loads every template file and checks that each constant text fits its box.
 */
#include "DocumentsFixture.h"

#include "platform/report/ReportExpression.h"
#include "platform/report/ReportText.h"
#include "platform/text/Translation.h"
#include "support/StarterTemplates.h"

#include <QComboBox>
#include <QPushButton>

using testsupport::ScriptedInteraction;

// The starter templates of the repository, each prepared against its kind's lists and written
// as PDF. With KARVEX_TEMPLATE_PDF_DIR set the PDFs are kept there for a look.
class StarterTemplatesTest : public DocumentsFixture {
protected:
    // The base setup runs first, then rows are seeded, then the lists are opened. Every test here
    // finds its records by min(id) among these rows.
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        seedRows();
        openLists();
    }

    // The starter template (of the language folder given, German without) bound and written as
    // PDF through the print dialog's entry; the PDF's text. With KARVEX_TEMPLATE_PDF_DIR set the
    // PDF is kept there.
    QString printStarter(int kind, int entry, int record, const QString& name, const QString& language = {})
    {
        // The id passed is the kind plus 10 for entry 0 and plus 20 otherwise. For example, kind
        // 1100 with entry 1 installs as 1120.
        testsupport::installStarterTemplate(*db, incDir(), site, kind, kind + (entry == 0 ? 10 : 20), name, language);
        const QString target = programDir_ + name + ".pdf";
        ScriptedInteraction ui;
        // Inside the dialog, the lambda picks the group entry and asserts that it resolves to the
        // installed template's name before printing.
        showDialog(ui, kind, record, {}, [&](TDruckenDialogForm& f) {
            f.ComboBox_GroupName->setCurrentIndex(entry);
            ASSERT_EQ(f.TemplateName(), name);
            // The save answer is queued before the click, because clicking the PDF button raises
            // the save-file request that the scripted interaction answers with target.
            ui.expectSaveFile(target);
            f.BitBtn_PDF->click();
        });
        EXPECT_TRUE(QFileInfo::exists(target)) << name.toStdString();
        const QString keep = qEnvironmentVariable("KARVEX_TEMPLATE_PDF_DIR");
        // The copy happens only when the variable is set. QFile::copy does not overwrite, so a PDF
        // of the same name already in that folder stays as it was.
        if (!keep.isEmpty())
            QFile::copy(target, keep + u'/' + name + ".pdf");
        // simplified() collapses line breaks and runs of spaces into single spaces. This lets
        // expected phrases that the PDF wraps or spaces out, such as "Aufträge: 3 Teile gesamt:
        // 9", still match.
        return pdfText(target).simplified();
    }
};

TEST_F(StarterTemplatesTest, EveryStarterTemplatePrintsTheFieldsOfItsKind)
{
    // The expected headings embed these first ids, for example "Schadensmeldung Nr. %1" with the
    // smallest inbox id.
    const int inbox = db->scalar("select min(id) from inbox").toInt();
    const int order = db->scalar("select min(id) from mandate").toInt();
    const int list = db->scalar("select min(id) from statuslisten").toInt();
    const int audit = db->scalar("select min(id) from kontrollen").toInt();
    struct Case {
        int kind;
        int entry;
        int record;
        const char* name;
        QStringList expected;
    };
    const Case cases[] = {
        {1000, 0, inbox, "Eingang Report",
         {QStringLiteral("Schadensmeldung Nr. %1").arg(inbox), "Hochregal Süd", "Rahmenstütze 90", "Stütze verbogen", "Rot", "notwendig"}},
        {1000, 1, inbox, "Eingang Liste",
         {"Eingang: Schadensmeldungen", "Stütze verbogen", "Traverse gelöst", "Anfahrschutz fehlt", "Anzahl der Meldungen: 3"}},
        {1100, 0, audit, "Kontrolle Report",
         {"Prüfbericht: externe Kontrolle", "Regalprüfung Köhler GmbH", "Jörg Weiß", "01.05.2024", "05.2025", "Grete Grün",
          "Prüfung ohne Beanstandung der Böden", "Rahmenstütze 90", "Reparatur", "wartet auf Beräumung", "Mängel gesamt: 3"}},
        {1100, 1, audit, "Kontroll Liste", {"Kontrollen", "Regalprüfung Köhler GmbH", "abgeschlossen", "Kontrollen: 1 Anlagen geprüft: 1 Mängel: 3"}},
        {1400, 0, order, "Reparatur Auftrag",
         {QStringLiteral("Reparaturauftrag Nr. %1").arg(order), "Stütze verbogen", "Rahmenstütze 90", "Stützen", "Beräumung notwendig",
          "gemeldet", "Teile gesamt: 2"}},
        {1400, 1, order, "Auftrags Liste",
         {"Reparaturaufträge", "Rot", "Orange", "Grün", "wartet auf Beräumung", "Rahmenstütze 90 (Stützen)", "Aufträge: 3 Teile gesamt: 9"}},
        {1500, 0, list, "Status Report",
         {QStringLiteral("Meldeliste Nr. %1: Beräumung notwendig").arg(list), "gemeldet", "Hochregal Süd", "Rahmenstütze 90",
          "Stützen", "Aufträge: 3 Fächer gesamt: 6"}},
        {1500, 1, list, "Status Meldungen", {"Meldelisten", "Beräumung notwendig", "Reparatur durchgeführt", "Listen: 2 Einträge gesamt: 4"}},
        {1600, 0, order, "Beräumungs Auftrag",
         {QStringLiteral("Beräumungsauftrag Nr. %1").arg(order), "Hochregal Süd", "Rahmenstütze 90", "wartet auf Beräumung",
          "Fächer geräumt und gesperrt"}},
        {1600, 1, order, "Beräumungs Liste", {"Beräumungsliste", "Hochregal Süd", "Rahmenstütze 90", "Aufträge: 3 Fächer zu räumen: 6"}},
    };
    // The flag flips before each case, so the first case runs with a department. Because the cases
    // alternate entry 0 and 1, every report (entry 0) prints with "Instandhaltung" and every list
    // (entry 1) prints without a department.
    bool withDepartment = false;
    for (const Case& c : cases) {
        // Every other template for a user without department: the header leaves out the brackets.
        withDepartment = !withDepartment;
        CurrentUser.Area = withDepartment ? QStringLiteral("Instandhaltung") : QString();
        const QString name = QString::fromUtf8(c.name);
        const QString text = printStarter(c.kind, c.entry, c.record, name);
        for (const QString& part : c.expected)
            EXPECT_TRUE(text.contains(part)) << c.name << ": " << part.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains("Standort: Werk Süd")) << c.name;
        EXPECT_TRUE(text.contains("Seite 1 von")) << c.name;
        EXPECT_TRUE(text.contains(withDepartment ? QStringLiteral("von Jürgen Müller (Instandhaltung) ")
                                                 : QStringLiteral("von Jürgen Müller ")))
            << c.name;
        // This holds for both branches. With a department the brackets are filled, and without one
        // they must be left out entirely.
        EXPECT_FALSE(text.contains("()")) << c.name << ": a user without department has no brackets";
        // Every reference of the template resolved: none stands in the PDF as written.
        const QString source = QString::fromUtf8(readFile(templateDir() + name + ".lrf"));
        // Matches bracketed text whose first character is neither a bracket nor a space and that
        // holds no inner bracket. So "[Name]" counts, while "[ x]" and "[]" do not.
        QRegularExpressionMatchIterator refs = QRegularExpression(R"(\[[^\[\] ][^\[\]]*\])").globalMatch(source);
        int count = 0;
        while (refs.hasNext()) {
            const QString ref = refs.next().captured();
            ++count;
            EXPECT_FALSE(text.contains(ref)) << c.name << ": " << ref.toStdString() << " did not resolve";
        }
        // More than eight matches are required so that a template whose references the pattern
        // misses cannot pass the resolution check vacuously.
        EXPECT_GT(count, 8) << c.name;
    }
}

// The English starter templates, printed in English: their own texts are English, none of the
// German templates' words is left (the list's values come from the fixture's rows).
TEST_F(StarterTemplatesTest, EnglishStarterTemplatesPrintNoGermanWordOfTheirOwn)
{
    // The English translation is loaded from the source tree's lang folder and the language
    // switched to "en" before any template is installed.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    AppConfig.Language = QStringLiteral("en");
    const int inbox = db->scalar("select min(id) from inbox").toInt();
    const int order = db->scalar("select min(id) from mandate").toInt();
    const int list = db->scalar("select min(id) from statuslisten").toInt();
    const int audit = db->scalar("select min(id) from kontrollen").toInt();
    const struct {
        int kind;
        int entry;
        int record;
        const char* name;
        QString heading;
    } cases[] = {
        {1000, 0, inbox, "Inbox report", QStringLiteral("Damage report no. %1").arg(inbox)},
        {1000, 1, inbox, "Inbox list", "Inbox: damage reports"},
        {1100, 0, audit, "Inspection report", QStringLiteral("Inspection report: ")},
        {1100, 1, audit, "Inspection list", "Inspections: 1 Installations inspected: 1 Defects: 3"},
        {1400, 0, order, "Repair order", QStringLiteral("Repair order no. %1").arg(order)},
        {1400, 1, order, "Order list", "Orders: 3 Parts in total: 9"},
        {1500, 0, list, "Report list", QStringLiteral("Report list no. %1").arg(list)},
        {1500, 1, list, "Report lists overview", "Lists: 2 Entries in total: 4"},
        {1600, 0, order, "Clearing order", QStringLiteral("Clearing order no. %1").arg(order)},
        {1600, 1, order, "Clearing list", "Orders: 3 Bins to clear: 6"},
    };
    // Words of the German templates that are neither English nor among the fixture's values.
    const QStringList german = QString::fromUtf8(
        "Seite von bis Standort erstellt Meldeliste Meldelisten Anlage Anlagen Reihe Ebene Gruppe Bauteil Fächer "
        "Aufträge Auftrag Teile Menge Einträge Listentyp Beschreibung bearbeitet aktualisiert geändert Unterschrift "
        "Datum gesamt Mängel Prüfer Prüfbericht Schadensmeldung Reparaturauftrag Reparaturaufträge Beräumungsauftrag "
        "Beräumungsliste Anzahl Zeitraum offen Sachkundiger Mitarbeiter Prüffirma Kontrollen Eingang")
                                   .split(u' ');
    for (const auto& c : cases) {
        // The "en" argument installs the template from the English language folder rather than the
        // German default.
        const QString text = printStarter(c.kind, c.entry, c.record, QString::fromUtf8(c.name), QStringLiteral("en"));
        EXPECT_TRUE(text.contains(c.heading)) << c.name << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains("Site: Werk Süd")) << c.name;
        // This is stricter than the German test, which only checks "Seite 1 von": every English
        // template must fit on one page.
        EXPECT_TRUE(text.contains("Page 1 of 1")) << c.name;
        EXPECT_TRUE(text.contains("by Jürgen Müller")) << c.name;
        // Each German word is matched with word boundaries, so a word only fails the test when it
        // stands alone in the text, not as part of a longer word.
        for (const QString& word : german)
            EXPECT_FALSE(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word)).match(text).hasMatch())
                << c.name << ": " << word.toStdString() << "\n" << text.toStdString();
    }
    // The language and translation are reset so that tests run later print German again.
    AppConfig.Language = QStringLiteral("de");
    platform::Translation::clear();
}

// Every fixed text of a starter template (captions, column heads) fits its box: a caption that
// does not fit is cut or runs into its neighbour.
TEST(StarterTemplates, FixedTextsFitTheirBoxes)
{
    using namespace platform::report;
    QStringList files;
    // The empty prefix lists the German folder and "en/" the English one. The prefix is kept in
    // each name so that folder.filePath resolves files from both.
    for (const char* language : {"", "en/"})
        for (const QString& file : QDir(QStringLiteral(KARVEX_SOURCE_DIR "/templates/") + language).entryList({QStringLiteral("*.lrf")}))
            files << QLatin1String(language) + file;
    // Exactly 20 template files must exist across both folders, so an added or missing file fails
    // here.
    ASSERT_EQ(files.size(), 20);
    const QDir folder(QStringLiteral(KARVEX_SOURCE_DIR "/templates"));
    for (const QString& file : files) {
        ReportTemplate report;
        QString error;
        ASSERT_TRUE(loadReportTemplate(report, folder.filePath(file), &error)) << error.toStdString();
        for (const Band& band : report.bands())
            for (const ReportObject& o : band.objects) {
                // Only text objects whose expression parses as constant are checked. Texts with
                // references depend on the data and have no fixed width.
                if (o.type != ObjectType::Text || !TextExpression::parse(o.text).isConstant())
                    continue;
                // The usable width is the box width less padding on both sides. A 40 mm box with
                // padding p leaves 40 - 2p mm.
                const double room = o.rect.width() - 2 * TextPadding;
                const QStringList lines = layoutLines(o.text, o.style, room);
                const bool fitsWidth = std::all_of(lines.begin(), lines.end(), [&](const QString& line) {
                    // The 1e-6 tolerance keeps floating-point rounding from failing a line that
                    // fills the room exactly.
                    return textWidthMm(line, o.style) <= room + 1e-6;
                });
                // Height fits when the number of laid-out lines times the line height is no more
                // than the box height less top and bottom padding.
                const bool fitsHeight = lines.size() * lineHeightMm(o.style) <= o.rect.height() - 2 * TextPadding + 1e-6;
                // Rejoining the lines and comparing with the original text catches layout that
                // dropped words. The message reports the single-line width the text would need.
                EXPECT_TRUE(fitsWidth && fitsHeight && lines.join(u' ').simplified() == o.text.simplified())
                    << file.toStdString() << ": " << o.name.toStdString() << " \"" << o.text.toStdString() << "\" in "
                    << o.rect.width() << " x " << o.rect.height() << " mm, needs " << textWidthMm(o.text, o.style) + 2 * TextPadding;
            }
    }
}
