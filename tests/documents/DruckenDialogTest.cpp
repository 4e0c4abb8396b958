/*
 * Exercises the print dialog TDruckenDialogForm through a scripted interaction. Each test writes
 * and binds templates, then opens the dialog with showDialog for a report kind, a record id and
 * the opener's filter. The callback inspects or clicks the form while it is shown.
 * ScriptedInteraction records every call, and expectations such as messages, file choices or
 * nested dialogs must be queued before the click that triggers them. pendingExpectations() of zero
 * afterwards shows all of them were used. Printed and PDF output is checked by reading the written
 * file back, and the last tests cover the scoped data-set override and the English texts.
 */
#include "TestPaths.h"
#include "DocumentsFixture.h"

#include "documents/DruckenDialog_resstrings.h"

#include "platform/report/ReportStrings.h"

#include "platform/ui/QtInteraction.h"

#include "support/NoRightTexts.h"
#include "support/ScopedOpener.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

using namespace platform::report;
using testsupport::ScriptedInteraction;

namespace {

// Builds one text object for a band; its text may hold bracketed placeholders such as [ibid] that
// the report fills from variables or data fields.
ReportObject textObject(const QString& name, const QString& content, QRectF rect)
{
    ReportObject o;
    o.name = name;
    o.text = content;
    o.rect = rect;
    return o;
}

// A title with the site and the title variable, and one page per record of the master band.
ReportTemplate pagePerRecord(const QString& recordText)
{
    ReportTemplate t;
    Band& title = t.addBand(BandKind::ReportTitle);
    title.height = 20;
    title.objects = {textObject("Titel", "[ReportTitel]", {0, 0, 190, 8}), textObject("Ort", "Standort: [Standort]", {0, 10, 190, 8})};
    Band& row = t.addBand(BandKind::MasterData);
    row.height = 10;
    // Every master record begins a new page, so the three seeded inbox rows prepare as three
    // pages.
    row.startNewPage = true;
    row.objects = {textObject("Zeile", recordText, {0, 0, 190, 8})};
    Band& footer = t.addBand(BandKind::PageFooter);
    footer.height = 8;
    // The footer's page placeholders produce text like "Seite 1 von 3", which the printing test
    // searches for in the PDF.
    footer.objects = {textObject("Seite", "Seite [#Page] von [#Pages]", {0, 0, 190, 6})};
    return t;
}

// Renders each item as "caption=data", for example "Eingang Report=1010", so one list comparison
// checks both the captions and their group codes in order.
QStringList entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i) + u'=' + QString::number(box->itemData(i).toInt());
    return out;
}

}  // namespace

// Rows are seeded before the lists are opened, so every test starts with the seeded inbox and
// status lists in place.
class DruckenDialogTest : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        seedRows();
        openLists();
    }

    int inboxId(int n) const
    {
        // Returns the id of the n-th inbox row in id order, using the offset and count form of
        // limit; n = 0 is the lowest id.
        return db->scalar(QStringLiteral("select id from inbox order by id limit %1, 1").arg(n)).toInt();
    }
};

// Opened with record id 0 and no filter, each kind shows a single entry and a list entry with
// their group codes. The preselected index differs per kind, for example the list entry for 1000
// and the single entry for 1100. Kind 1300 has no entries, so its empty combo reports index -1 but
// stays enabled.
TEST_F(DruckenDialogTest, EachKindOffersItsTwoEntriesAndPreselectsItsDefault)
{
    struct Case {
        int kind;
        QStringList entries;
        int selected;
    };
    const Case cases[] = {
        {1000, {"Eingang Report=1010", "Eingang Liste=1020"}, 1},
        {1100, {"Kontrolle Report=1110", "Kontroll Liste=1120"}, 0},
        {1400, {"Reparatur Auftrag=1410", "Auftrags Liste=1420"}, 1},
        {1500, {"Status Report=1510", "Status Meldungen=1520"}, 0},
        {1600, {"Beräumungs Auftrag=1610", "Beräumungs Liste=1620"}, 1},
        {1300, {}, -1},
    };
    for (const Case& c : cases) {
        ScriptedInteraction ui;
        showDialog(ui, c.kind, 0, {}, [&](TDruckenDialogForm& f) {
            EXPECT_EQ(entries(f.ComboBox_GroupName), c.entries) << c.kind;
            EXPECT_EQ(f.ComboBox_GroupName->currentIndex(), c.selected) << c.kind;
            EXPECT_TRUE(f.ComboBox_GroupName->isEnabled());
            EXPECT_EQ(f.windowTitle(), "Daten drucken");
        });
    }
}

TEST_F(DruckenDialogTest, SingleRecordFiltersByTheKeyAndTheOpenerGetsItsFilterAndRecordBack)
{
    platform::Query& lists = data->ZQuery_RepStatusMeldungList;
    // The newest status list id serves as the record the single-record entry must filter down to.
    const int second = db->scalar("select max(id) from statuslisten").toInt();
    lists.setFilter("typ < 5");
    lists.setFiltered(true);
    lists.locate("slid", second);
    ScriptedInteraction ui;
    // The opener's own filter is passed in so the dialog can restore it when the list entry is
    // chosen and when it closes.
    showDialog(ui, 1500, second, lists.filter(), [&](TDruckenDialogForm& f) {
        EXPECT_EQ(f.ComboBox_GroupName->currentIndex(), 0);
        // While the single entry is selected, the opener's query is narrowed to the key, here
        // "slid = <second>", with one record.
        EXPECT_EQ(lists.filter(), QStringLiteral("slid = %1").arg(second));
        EXPECT_TRUE(lists.filtered());
        EXPECT_EQ(lists.recordCount(), 1);
        EXPECT_EQ(f.Label1->text(), QStringLiteral("ausgewählter Datensatz (%1)").arg(second));
        // Switching to the list entry puts the opener's filter back, and the label then counts the
        // two records it lets through.
        f.ComboBox_GroupName->setCurrentIndex(1);
        EXPECT_EQ(lists.filter(), "typ < 5");
        EXPECT_EQ(f.Label1->text(), "ausgewählte Datenliste - 2 Datensätze");
        // Returning to the single entry before closing checks that restoration happens on close,
        // not only on switching entries.
        f.ComboBox_GroupName->setCurrentIndex(0);
    });
    EXPECT_EQ(lists.filter(), "typ < 5");
    EXPECT_TRUE(lists.filtered());
    EXPECT_EQ(lists.recordCount(), 2);
    // After closing, the opener has its filter, its filtered flag, all its records and its cursor
    // on the located record again.
    EXPECT_EQ(lists.fieldByName("slid").asInteger(), second) << "the cursor is back on the record";

    // A list that was not filtered is not filtered afterwards.
    platform::Query& inbox = data->ZQuery_Inbox;
    // An unfiltered inbox with three rows, located on the third; after the dialog it must be
    // unfiltered, with three rows and the same cursor.
    inbox.setFilter({});
    inbox.setFiltered(false);
    inbox.locate("ibid", inboxId(2));
    ScriptedInteraction ui2;
    showDialog(ui2, 1000, inboxId(2), {}, [&](TDruckenDialogForm& f) {
        f.ComboBox_GroupName->setCurrentIndex(0);
        EXPECT_EQ(inbox.filter(), QStringLiteral("ibid = %1").arg(inboxId(2)));
        EXPECT_EQ(inbox.recordCount(), 1);
    });
    EXPECT_FALSE(inbox.filtered());
    EXPECT_EQ(inbox.recordCount(), 3);
    EXPECT_EQ(inbox.fieldByName("ibid").asInteger(), inboxId(2));
}

// With the opener's filter reduced to one row, the list label uses the singular "Datensatz"
// instead of "Datensätze".
TEST_F(DruckenDialogTest, ListOfOneRecordSaysDatensatz)
{
    data->ZQuery_Inbox.setFiltered(true);
    ScriptedInteraction ui;
    showDialog(ui, 1000, inboxId(0), QStringLiteral("ibid = %1").arg(inboxId(0)), [&](TDruckenDialogForm& f) {
        EXPECT_EQ(f.Label1->text(), "ausgewählte Datenliste - 1 Datensatz");
    });
}

TEST_F(DruckenDialogTest, VariablesOfAListAndOfASingleRecord)
{
    // The fourth and fifth arguments are 1 for both templates, so each entry has a template for
    // PrepareTemplate to load.
    bindTemplate(1000, 1020, "Eingang Liste", 1, 1);
    bindTemplate(1000, 1010, "Eingang Einzeln", 1, 1);
    ScriptedInteraction ui;
    showDialog(ui, 1000, inboxId(1), {}, [&](TDruckenDialogForm& f) {
        // PrepareTemplate fills the report variables for the current entry; here the list entry
        // preselected for kind 1000.
        f.PrepareTemplate();
        const ReportVariables& v = f.frReport.variables();
        // Absent variables read as an empty string, because value() returns an empty optional for
        // them.
        auto text = [&](const char* name) { return v.value(QLatin1String(name)).value_or(QVariant()).toString(); };
        EXPECT_EQ(text("ToolName"), "Karvex-Tool");
        EXPECT_EQ(text("ToolVersion"), "1.0.0");
        EXPECT_EQ(text("DBVersion"), "1.0.3");
        EXPECT_EQ(text("Standort"), "Werk Süd");
        EXPECT_EQ(text("UserName"), "Jürgen Müller");
        EXPECT_EQ(text("UserAbteilung"), "Instandhaltung");
        // Record_count is the list's row count, 3 for the seeded inbox.
        EXPECT_EQ(text("Record_count"), "3");
        EXPECT_TRUE(v.value("Filter_Set").has_value());
        // The title is built as "<tool>: <entry caption> (<template>) - [Liste]". The single entry
        // below puts "[ID <record id>]" in place of "[Liste]".
        EXPECT_EQ(text("ReportTitel"), "Karvex-Tool: Eingang Report (Eingang Liste) - [Liste]");
        EXPECT_EQ(f.frReport.title(), text("ReportTitel"));
        EXPECT_EQ(f.frReport.bindings().master->name(), "ZQuery_Inbox");

        // Switching to the single entry and preparing again replaces the variables; the list-only
        // ones are gone.
        f.ComboBox_GroupName->setCurrentIndex(0);
        f.PrepareTemplate();
        const ReportVariables& single = f.frReport.variables();
        EXPECT_FALSE(single.value("Record_count").has_value()) << "list variables only for the list";
        EXPECT_FALSE(single.value("Filter_Set").has_value());
        EXPECT_TRUE(single.value("UserAbteilung").has_value());
        EXPECT_EQ(single.value("ReportTitel")->toString(),
                  QStringLiteral("Karvex-Tool: Eingang Report (Eingang Einzeln) - [ID %1]").arg(inboxId(1)));
    });
}

TEST_F(DruckenDialogTest, DefaultTemplateIsPreselectedAndUsersWithoutTheDesignerRightSeePublicOnes)
{
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"})
        writeTemplate(name, pagePerRecord("[ibid]"));
    // The tests show the fourth argument as public (Alpha with 0 is listed only for designers) and
    // the fifth as default (Beta and Delta with 1).
    bindTemplate(1000, 1020, "Gamma", 1, 0);
    bindTemplate(1000, 1020, "Beta", 1, 1);
    bindTemplate(1000, 1020, "Delta", 1, 1);
    bindTemplate(1000, 1020, "Alpha", 0, 0);
    // A binding for the single group 1010 must not appear under the list entry.
    bindTemplate(1000, 1010, "Einzeln", 1, 1);
    // A public binding at another site must not appear for this site.
    bindTemplate(1000, 1020, "Anderer Standort", 1, 0, site + 1);

    struct Case {
        int rfrmdsgn;
        int raudite;
        QStringList names;
        bool designer;
        bool chooses;
    };
    // Names come out sorted. Without the rights only the public templates are listed, and the
    // designer button and the template combo are disabled. Setting both fields to 1 enables them
    // and adds Alpha.
    const Case cases[] = {
        {0, 0, {"Beta", "Delta", "Gamma"}, false, false},
        {1, 1, {"Alpha", "Beta", "Delta", "Gamma"}, true, true},
    };
    for (const Case& c : cases) {
        CurrentUser.rfrmdsgn = c.rfrmdsgn;
        CurrentUser.raudite = c.raudite;
        ScriptedInteraction ui;
        showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
            QStringList names;
            for (int i = 0; i < f.ComboBox_TemplateFiles->count(); ++i)
                names << f.ComboBox_TemplateFiles->itemText(i);
            EXPECT_EQ(names, c.names);
            // Beta and Delta are both defaults; Beta, first in the query's order, is the one
            // preselected.
            EXPECT_EQ(f.TemplateName(), "Beta") << "the first default in the query's order";
            EXPECT_EQ(f.SpeedButton_Designer->isEnabled(), c.designer);
            EXPECT_EQ(f.ComboBox_TemplateFiles->isEnabled(), c.chooses);
            EXPECT_TRUE(f.BitBtn_OK->isEnabled());
            EXPECT_TRUE(f.Label_TemplateFileNotExist->text().isEmpty());
        });
    }
}

TEST_F(DruckenDialogTest, MissingOrUnsafeTemplateFileDisablesTheActions)
{
    writeTemplate("Vorhanden", pagePerRecord("[ibid]"));
    // Both files exist, so Vorhanden can be found; the other names test a binding with no file and
    // names holding path parts.
    writeTemplate("x", pagePerRecord("[ibid]"));
    CurrentUser.rfrmdsgn = 1;
    bindTemplate(1000, 1020, "Vorhanden", 1, 1);
    bindTemplate(1000, 1020, "Gelöscht", 1, 0);
    bindTemplate(1000, 1020, "../.formulare/x", 1, 0);
    bindTemplate(1000, 1020, ".", 1, 0);
    // The red line names where a template is bound, as the menus name it.
    const QString missing = "Reportvorlage Datei nicht vorhanden\nVorlage einbinden (Recht „Formular Designer“):\n"
                            "Programm > Admistration > Formular Manager";
    ScriptedInteraction ui;
    showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        ASSERT_EQ(f.TemplateName(), "Vorhanden");
        // Each of these has no usable file: Gelöscht was never written, and the other two are path
        // forms. For each, the red line appears and OK, PDF, preview and designer are all
        // disabled.
        for (const char* name : {"Gelöscht", "../.formulare/x", "."}) {
            f.ComboBox_TemplateFiles->setCurrentText(QString::fromUtf8(name));
            ASSERT_EQ(f.TemplateName(), QString::fromUtf8(name));
            EXPECT_EQ(f.Label_TemplateFileNotExist->text(), missing) << name;
            for (QWidget* w : std::initializer_list<QWidget*>{f.BitBtn_OK, f.BitBtn_PDF, f.SpeedButton_Preview, f.SpeedButton_Designer})
                EXPECT_FALSE(w->isEnabled()) << name << " " << w->objectName().toStdString();
        }
        // Going back to an existing template clears the line and enables the actions again.
        f.ComboBox_TemplateFiles->setCurrentText("Vorhanden");
        EXPECT_TRUE(f.BitBtn_PDF->isEnabled());
        EXPECT_TRUE(f.Label_TemplateFileNotExist->text().isEmpty());
    });

    // No template at all.
    db->exec("delete from templates");
    ScriptedInteraction ui2;
    showDialog(ui2, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        EXPECT_EQ(f.ComboBox_TemplateFiles->count(), 0);
        EXPECT_FALSE(f.BitBtn_OK->isEnabled());
        EXPECT_EQ(f.Label_TemplateFileNotExist->text(), missing);
    });
    // Loading the English catalogue makes the next dialog show the translated line.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), "en"));
    ScriptedInteraction ui3;
    showDialog(ui3, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        EXPECT_EQ(f.Label_TemplateFileNotExist->text(),
                  "The report template file does not exist\nBind a template (right \"Form designer\"):\n"
                  "Program > Administration > Form Manager");
    });
}

// A user without the designer right sees only public templates: where the site's template is only
// not public, the next step is its publication by a designer, not a binding he cannot make.
TEST_F(DruckenDialogTest, ATemplateBoundButNotPublishedNamesWhoMustPublishIt)
{
    writeTemplate("Entwurf", pagePerRecord("[ibid]"));
    CurrentUser.rfrmdsgn = 0;
    const QString bind = "Reportvorlage Datei nicht vorhanden\nVorlage einbinden (Recht „Formular Designer“):\n"
                         "Programm > Admistration > Formular Manager";
    const QString publish = "Reportvorlage Datei nicht vorhanden\nEine Vorlage ist eingebunden, aber nicht veröffentlicht.\n"
                            "Veröffentlichen muss sie ein Benutzer mit dem Recht „Admin > Formular Designer“:\n"
                            "Programm > Admistration > Formular Manager";
    db->exec("insert into standorte (systemid, standort, std) values ('SysD00000001', 'Werk Nord', 0)");
    const int otherSite = db->scalar("select max(id) from standorte").toInt();
    // Entwurf is unpublished both times: for the list group at another site and for the single
    // group at this site.
    bindTemplate(1000, 1020, "Entwurf", 0, 1, otherSite);
    bindTemplate(1000, 1010, "Entwurf", 0, 1);
    // Opens a fresh dialog for each call, selects the entry, checks that PDF is disabled and
    // returns the red line's text.
    const auto label = [&](int entry) {
        ScriptedInteraction ui;
        QString text;
        showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
            f.ComboBox_GroupName->setCurrentIndex(entry);
            EXPECT_FALSE(f.BitBtn_PDF->isEnabled());
            text = f.Label_TemplateFileNotExist->text();
        });
        return text;
    };
    // Under the list entry only the other site's unpublished binding exists. It does not count
    // here, so the line asks for a binding instead of a publication.
    EXPECT_EQ(label(1), bind) << "unpublished only at another site and in another sub-kind";
    EXPECT_EQ(label(0), publish);
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), "en"));
    EXPECT_EQ(label(0), "The report template file does not exist\nA template is bound but not published.\n"
                        "A user with the right “Admin > Form designer” must publish it:\n"
                        "Program > Administration > Form Manager");
    // Clearing the translation restores the German texts for the rest of the test.
    platform::Translation::clear();
    // Published at another workstation: the next opening offers it.
    db->exec("update templates set public = 1 where ugroup = 1010");
    ScriptedInteraction ui;
    showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        f.ComboBox_GroupName->setCurrentIndex(0);
        EXPECT_EQ(f.TemplateName(), "Entwurf");
        EXPECT_TRUE(f.BitBtn_PDF->isEnabled());
        EXPECT_TRUE(f.Label_TemplateFileNotExist->text().isEmpty());
    });
}

TEST_F(DruckenDialogTest, OkPrintsOnlyTheFirstPageAndCloses)
{
    writeTemplate("Seiten", pagePerRecord("Meldung [ibid]: [plaintext]"));
    bindTemplate(1000, 1020, "Seiten", 1, 1);
    QTemporaryDir out;
    // A PDF printer passed in through setOutputPrinter stands in for a physical device, so the
    // printed pages can be counted.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath("gedruckt.pdf"));
    dialog->setOutputPrinter(&printer);
    int result = -1;
    ScriptedInteraction ui;
    showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        f.BitBtn_OK->click();
        result = f.result();
        ASSERT_TRUE(f.frReport.isPrepared());
        // The prepared report holds all three pages, one per inbox row.
        EXPECT_EQ(f.frReport.prepared().pageCount(), 3);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // OK sends only the first page to the printer and accepts the dialog.
    EXPECT_EQ(pdfPages(out.filePath("gedruckt.pdf")), 1);
    const QString text = pdfText(out.filePath("gedruckt.pdf"));
    EXPECT_TRUE(text.contains("Seite 1 von 3")) << text.toStdString();
    // The first page holds "Stütze verbogen" and not "Traverse gelöst", which the test's message
    // reads as highest risk first.
    EXPECT_TRUE(text.contains("Stütze verbogen")) << "highest risk first";
    EXPECT_FALSE(text.contains("Traverse gelöst"));
}

TEST_F(DruckenDialogTest, PrinterChoiceShowsInTheStatusBarAndAGonePrinterIsReported)
{
    writeTemplate("Seiten", pagePerRecord("[ibid]"));
    bindTemplate(1000, 1020, "Seiten", 1, 1);
    ScriptedInteraction ui;
    // The default printer "Büro" is what the status bar shows on opening.
    ui.setPrinters({"Büro", "Halle 2"}, "Büro");
    platform::PrintChoice choice;
    choice.accepted = true;
    choice.printerName = "Halle 2 (abgebaut)";
    showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        EXPECT_EQ(f.StatusBar1->currentMessage(), "Drucker: Büro");
        // The printer setup returns a name that is not in the list; OK must then report it as not
        // found, with the name filled into the message.
        ui.expectPrint(choice);
        ui.expectMessage(rsrepprinternotfound.text().arg("Halle 2 (abgebaut)"));
        f.SpeedButton_Printer->click();
        EXPECT_EQ(f.StatusBar1->currentMessage(), "Drucker: Halle 2 (abgebaut)");
        f.BitBtn_OK->click();
    });
    // The second recorded call is the printer setup request made by the printer button.
    EXPECT_EQ(ui.calls()[1].print.kind, platform::PrintDialogKind::PrinterSetup);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(DruckenDialogTest, PdfDruckWritesThePdfUnderTheProposedNameAndOpensIt)
{
    writeTemplate("Meldung", pagePerRecord("Meldung [ibid] in [anlage], Reihe [reihe]: [plaintext] ([Risiko_SetText])"));
    bindTemplate(1000, 1010, "Meldung", 1, 1);
    // The documents folder is redirected so the save dialog's start folder can be compared; it is
    // reset after the first run.
    platform::setSpecialFolder(platform::SpecialFolder::Documents, programDir_ + "Dokumente");
    const QString target = programDir_ + "Meldung.pdf";
    ScriptedInteraction ui;
    showDialog(ui, 1000, inboxId(1), {}, [&](TDruckenDialogForm& f) {
        f.ComboBox_GroupName->setCurrentIndex(0);
        ui.expectSaveFile(target);
        f.BitBtn_PDF->click();
    });
    platform::setSpecialFolder(platform::SpecialFolder::Documents, {});
    const platform::FileDialogRequest& request = ui.calls()[1].file;
    EXPECT_EQ(request.kind, platform::FileDialogKind::Save);
    // The start folder is the documents folder with a trailing slash.
    EXPECT_EQ(request.startFolder, programDir_ + "Dokumente/");
    EXPECT_EQ(request.defaultExtension, "pdf");
    EXPECT_EQ(request.filter, "PDF (Portable Data Format) - [PDF]|*.pdf");
    // The proposed name is "<entry caption> - <template>_dd.mm.yyyy-hh.mm.ss.pdf".
    EXPECT_TRUE(QRegularExpression(R"(^Eingang Report - Meldung_\d\d\.\d\d\.\d{4}-\d\d\.\d\d\.\d\d\.pdf$)")
                    .match(request.proposedName)
                    .hasMatch())
        << request.proposedName.toStdString();
    EXPECT_EQ(ui.openedDocuments(), QStringList{target});
    const QString text = pdfText(target).simplified();
    EXPECT_TRUE(text.contains("Standort: Werk Süd")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Meldung %1 in Hochregal Süd, Reihe 3: Traverse gelöst (Orange)").arg(inboxId(1))))
        << text.toStdString();
    // Only the chosen single record is written, on one page.
    EXPECT_FALSE(text.contains("Stütze verbogen")) << "only the chosen record";
    EXPECT_EQ(pdfPages(target), 1);

    // Cancelled: nothing written, nothing opened.
    ScriptedInteraction ui2;
    showDialog(ui2, 1000, inboxId(1), {}, [&](TDruckenDialogForm& f) {
        f.ComboBox_GroupName->setCurrentIndex(0);
        // A cancelled save must write and open nothing.
        ui2.expectFileCancel();
        f.BitBtn_PDF->click();
    });
    EXPECT_TRUE(ui2.openedDocuments().isEmpty());

    // A desktop without a program for PDF files: the file is written, and an information (no error)
    // says so and where.
    ASSERT_TRUE(QFile::remove(target));
    ScriptedInteraction ui3;
    // The open call reports failure, so the dialog must show an information, not an error, that
    // names the saved file.
    ui3.setOpenDocumentResult(false);
    showDialog(ui3, 1000, inboxId(1), {}, [&](TDruckenDialogForm& f) {
        f.ComboBox_GroupName->setCurrentIndex(0);
        ui3.expectSaveFile(target);
        ui3.expectMessage("Die Datei wurde gespeichert: " + target + "\n\nEs ist kein Programm eingerichtet, das sie öffnen kann.");
        f.BitBtn_PDF->click();
    });
    EXPECT_EQ(ui3.openedDocuments(), QStringList{target});
    ASSERT_EQ(ui3.messages().size(), 1u);
    EXPECT_EQ(ui3.messages()[0].kind, platform::MessageKind::Information);
    EXPECT_EQ(pdfPages(target), 1);
    EXPECT_EQ(ui3.pendingExpectations(), 0u);
}

// The desktop's own opener, watched: the one that finds no program for PDF files ends with 3 and
// the note names the file; one that hands it over leaves the person with the viewer alone.
TEST_F(DruckenDialogTest, APdfTheDesktopOpenerCannotShowIsNamedAsSaved)
{
    // The scripted seam with the real opener behind it.
    class RealOpener : public ScriptedInteraction {
    public:
        // Records the call like the scripted base, then returns the result of the real desktop
        // opener.
        bool openDocument(const QString& pathOrUrl) override
        {
            ScriptedInteraction::openDocument(pathOrUrl);
            return platform::QtInteraction().openDocument(pathOrUrl);
        }
    };
    writeTemplate("Meldung", pagePerRecord("Meldung [ibid]"));
    bindTemplate(1000, 1010, "Meldung", 1, 1);
    const QString target = programDir_ + "Meldung Süd.pdf";
    const struct {
        const char* what;
        QByteArray opener;
        bool noted;
    } cases[] = {
        {"no viewer for PDF files", "exit 3", true},
        {"no opener at all", {}, true},
        {"a viewer took it", "exit 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(target);
        RealOpener ui;
        QByteArray opened;
        {
            // The opener given by c.opener is in place only inside these braces, so what it
            // received is read before it goes away.
            testsupport::ScopedOpener opener(c.opener);
            showDialog(ui, 1000, inboxId(1), {}, [&](TDruckenDialogForm& f) {
                f.ComboBox_GroupName->setCurrentIndex(0);
                ui.expectSaveFile(target);
                if (c.noted)
                    ui.expectMessage("Die Datei wurde gespeichert: " + target
                                     + "\n\nEs ist kein Programm eingerichtet, das sie öffnen kann.");
                f.BitBtn_PDF->click();
            });
            opened = opener.opened();
        }
        EXPECT_EQ(pdfPages(target), 1);
        if (!c.opener.isEmpty()) {
            // A working opener receives the file's encoded path followed by a newline.
            EXPECT_EQ(opened, QFile::encodeName(target) + '\n');
        }
        EXPECT_EQ(ui.messages().size(), c.noted ? 1u : 0u);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
}

TEST_F(DruckenDialogTest, BrokenTemplateFilesAreReportedAndWriteNothing)
{
    const QByteArray good = platform::report::reportTemplateToXml(pagePerRecord("[ibid]"));
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Replacing the placeholder with 50 MiB of text gives a file far larger than an ordinary
    // template.
    const QByteArray huge = QByteArray(good).replace("[ibid]", QByteArray(50 * 1024 * 1024, 'x'));
    const Case cases[] = {
        {"Kaputt", "<karvex-report version=\"1\"><band kind=\"masterData\" height=\"abc\"/></karvex-report>"},
        {"Abgeschnitten", good.left(good.size() / 2)},
        {"Neuer", QByteArray(good).replace("version=\"1\"", "version=\"99\"")},
        {"Leer", ""},
        {"Riesig", huge},
    };
    const QString target = programDir_ + "out.pdf";
    for (const Case& c : cases) {
        testsupport::writeFile(templateDir() + c.name + ".lrf", c.content);
        // Removing all bindings first leaves only this case's template bound, and as default.
        db->exec("delete from templates");
        bindTemplate(1000, 1020, c.name, 1, 1);
        ScriptedInteraction ui;
        showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
            // Both clicks must show a message naming the broken template: PDF after the save
            // choice, then OK. Neither may write the target.
            ui.expectSaveFile(target);
            ui.expectMessageContaining(c.name);
            f.BitBtn_PDF->click();
            ui.expectMessageContaining(c.name);
            f.BitBtn_OK->click();
            // A failed print leaves the dialog open for another choice.
            EXPECT_TRUE(f.isVisible()) << c.name << ": the dialog stays open for another choice";
        });
        EXPECT_FALSE(QFileInfo::exists(target)) << c.name;
        EXPECT_TRUE(ui.openedDocuments().isEmpty());
        // Loading must leave the broken file byte for byte as written.
        EXPECT_EQ(readFile(templateDir() + c.name + ".lrf"), c.content) << "the template is left as it was";
    }
}

TEST_F(DruckenDialogTest, FieldTheDataSetLacksStaysVisibleText)
{
    // [gibtsnicht] names no field of the inbox data set, so it must appear in the PDF as literal
    // text.
    writeTemplate("Fremd", pagePerRecord("[ibid] [gibtsnicht]"));
    bindTemplate(1000, 1020, "Fremd", 1, 1);
    const QString target = programDir_ + "fremd.pdf";
    ScriptedInteraction ui;
    showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        ui.expectSaveFile(target);
        f.BitBtn_PDF->click();
    });
    EXPECT_TRUE(pdfText(target).contains("[gibtsnicht]"));
}

TEST_F(DruckenDialogTest, DesignerOnlyWithTheDesignerRight)
{
    writeTemplate("Entwurf", pagePerRecord("[ibid]"));
    bindTemplate(1000, 1020, "Entwurf", 1, 1);
    CurrentUser.rfrmdsgn = 0;
    ScriptedInteraction ui;
    showDialog(ui, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        EXPECT_FALSE(f.SpeedButton_Designer->isEnabled());
        ui.expectMessage(testsupport::noRightMessage({&TUser::rfrmdsgn}));
        // The click handler is called directly because the disabled button cannot be clicked. It
        // must refuse with the no-right message.
        f.SpeedButton_DesignerClick();
    });
    // Two calls, the dialog and the message, show that no designer dialog was requested.
    EXPECT_EQ(ui.calls().size(), 2u) << "no designer opened";
    EXPECT_EQ(ui.pendingExpectations(), 0u);

    CurrentUser.rfrmdsgn = 1;
    ScriptedInteraction ui2;
    QString folder;
    showDialog(ui2, 1000, inboxId(0), {}, [&](TDruckenDialogForm& f) {
        f.ComboBox_TemplateFiles->setCurrentText("Entwurf");
        ASSERT_TRUE(f.SpeedButton_Designer->isEnabled());
        // The designer is expected as a nested dialog and rejected at once, so no template change
        // is saved.
        ui2.expectDialog(QDialog::Rejected, "ReportDesigner");
        f.SpeedButton_Designer->click();
        folder = f.frReport.designerFolder();
    });
    // The designer works in the template folder.
    EXPECT_EQ(folder, templateDir());
    EXPECT_EQ(ui2.pendingExpectations(), 0u);
}

// Data sets put in for a print are taken out after it: the kind shows what it showed before, and
// no data set is kept in once its owner may be gone.
TEST_F(DruckenDialogTest, DataSetsInUseForAPrintServeOnlyWhileItLasts)
{
    // Two extra queries on the module's connection act as the data sets of an outer and an inner
    // print.
    platform::Query inner(&DataModul->ZConnection), outer(&DataModul->ZConnection);
    const int kind = ReportKinds::Kontrollen;
    {
        // Each ReportDataSetsInUse sets the kind's master for its lifetime, and nested ones stack:
        // the inner replaces the outer until it ends.
        const ReportDataSetsInUse first(kind, {&outer, {}});
        {
            const ReportDataSetsInUse second(kind, {&inner, {}});
            EXPECT_EQ(ReportDataSetsOf(kind).master, &inner);
        }
        EXPECT_EQ(ReportDataSetsOf(kind).master, &outer);
    }
    // Once both are gone, the kind falls back to the module's own Kontrollen query.
    EXPECT_EQ(ReportDataSetsOf(kind).master, &DataModul->ZQuery_Kontrollen);
    // Without a data module nothing is left to show: the page's lists were not kept as set ones.
    TDataModul* const data = DataModul;
    // The module pointer is cleared only long enough to read the master, and restored before the
    // check, so later tests still find it.
    DataModul = nullptr;
    const platform::DataSet* const left = ReportDataSetsOf(kind).master;
    DataModul = data;
    EXPECT_EQ(left, nullptr);
}

TEST_F(DruckenDialogTest, EveryTextHasItsEnglishEntry)
{
    // Every resource string of the dialog must have an entry in the English catalogue.
    testsupport::expectEnglishTexts(druckendialog_ResourceStrings());
}
