/*
 * Prints the inspections' starter templates to PDF through the print dialog and checks the text
 * pdftotext extracts from each file. Each test logs in a user created with raudite = 1 and adds
 * inspections. It then shows the inspections page so ZQuery_Kontrollen holds them, and installs
 * starter templates for print group 1100. ScriptedInteraction drives TDruckenDialogForm: each
 * save-file answer is queued before the PDF button is clicked. The second test compares the last
 * and next due dates and the closing fields of one open and two closed inspections.
 */
#include "KontrollenFixture.h"

#include "inspections/Module.h"

#include "documents/DruckenDialog.h"

#include "support/StarterTemplates.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>

using testsupport::ScriptedInteraction;

namespace {

// An empty subclass, so these tests run under their own suite name.
class KontrollenTemplatesTest : public KontrollenFixture {};

// The starter templates of the inspections on the inspections page's own lists, written as PDF.
TEST_F(KontrollenTemplatesTest, StarterTemplatesPrintThePageListsOfInspections)
{
    const int user = addUser(QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("raudite = 1"));
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    inspections::registerModule(*form);
    login(ui, QStringLiteral("anna"), QStringLiteral("pw"));
    // Type 1 is external, which gives the report title "externe Kontrolle".
    const int kid = addKontrolle(1, 1);
    db->exec(QStringLiteral("update kontrollen set firma = 'Regalprüfung Köhler GmbH', plaintext = 'Böden geprüft' where id = %1").arg(kid));
    addStaff(kid, user, 1);
    addInstallation(kid);
    form->ShowPage(form->TabSheet_Kontrollen);
    ASSERT_TRUE(DataModul->ZQuery_Kontrollen.locate(QStringLiteral("kid"), kid));

    // Two templates in group 1100; the list one, 1120, is picked later with the group combo's
    // index 1.
    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1100, 1110, "Kontrolle Report");
    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1100, 1120, "Kontroll Liste");
    TDruckenDialogForm printDialog;
    const QString report = AppConfig.ConfigDir + QStringLiteral("bericht.pdf");
    const QString list = AppConfig.ConfigDir + QStringLiteral("liste.pdf");
    // Each expectSaveFile comes before its click, because the click asks for the file name at
    // once.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TDruckenDialogForm&>(d);
        ui.expectSaveFile(report);
        f.BitBtn_PDF->click();
        f.ComboBox_GroupName->setCurrentIndex(1);
        ui.expectSaveFile(list);
        f.BitBtn_PDF->click();
    }, "DruckenDialogForm");
    documents::ShowPrintDialog(1100, kid, QString());

    // The "-" argument sends the text to standard output; simplified() folds line breaks into
    // single spaces, so phrases broken across lines still match.
    auto text = [](const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    };
    const QString printedReport = text(report);
    for (const QString& part : {QStringLiteral("Prüfbericht: externe Kontrolle Nr. %1").arg(kid), QStringLiteral("Regalprüfung Köhler GmbH"),
                                QStringLiteral("Böden geprüft"), QStringLiteral("Regal %1").arg(kid), QStringLiteral("Vor anna")})
        EXPECT_TRUE(printedReport.contains(part)) << part.toStdString() << "\n" << printedReport.toStdString();
    const QString printedList = text(list);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString& part : {QStringLiteral("Regalprüfung Köhler GmbH"), QStringLiteral("Kontrollen: 1"), QStringLiteral("Zeitraum: ")})
        EXPECT_TRUE(printedList.contains(part)) << part.toStdString() << "\n" << printedList.toStdString();
    // Today's date comes from the page's date range and from the inspection's start.
    EXPECT_TRUE(printedList.contains(today)) << "the page's dates and the inspection's start";
}

// An open inspection has no closing date nor badge yet; a closing with badge leaves the replaced
// due date in kontrollanlagen.hu_date and the new one in hu_lastdate, a closing without leaves
// both as they were added.
TEST_F(KontrollenTemplatesTest, InspectionReportShowsLastAndNextInspectionBeforeAndAfterAClose)
{
    addUser(QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("raudite = 1"));
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    inspections::registerModule(*form);
    login(ui, QStringLiteral("anna"), QStringLiteral("pw"));
    // An empty `set` skips the update; `dueDates` is applied to every installation row of the new
    // inspection.
    auto inspection = [&](int status, const char* set, const char* dueDates) {
        const int kid = addKontrolle(1, status);
        if (*set)
            db->exec(QStringLiteral("update kontrollen set %1 where id = %2").arg(QString::fromUtf8(set)).arg(kid));
        addInstallation(kid);
        db->exec(QStringLiteral("update kontrollanlagen set %1 where kontroll_id = %2").arg(QString::fromUtf8(dueDates)).arg(kid));
        return kid;
    };
    // Open: the last due date reads from hu_lastdate (30.06.2025) and the next from hu_date
    // (30.06.2026).
    const int open = inspection(1, "", "hu_date = '2026-06-30 23:59:59', hu_lastdate = '2025-06-30 23:59:59'");
    // Closed with a badge: hu_date now holds the replaced date, shown as last, and hu_lastdate the
    // new 31.05.2027, shown as next.
    const int badge = inspection(2, "hu = 1, huneu = '2027-05-31 23:59:59', datum = '2026-12-01 10:00:00'",
                                 "hu_date = '2026-06-30 23:59:59', hu_lastdate = '2027-05-31 23:59:59'");
    const int noBadge = inspection(2, "hu = 0, datum = '2026-12-01 10:00:00'",
                                   "hu_date = '2026-06-30 23:59:59', hu_lastdate = '2025-06-30 23:59:59'");
    form->ShowPage(form->TabSheet_Kontrollen);
    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1100, 1110, "Kontrolle Report");

    const struct {
        int kid;
        QStringList shown;
        QStringList notShown;
    } cases[] = {
        {open, {"abgeschlossen offen", "Plakette offen", QStringLiteral("Regal %1 30.06.2025 30.06.2026 06.2026").arg(open)},
         {"Plakette 0", "abgeschlossen " + QDate::currentDate().toString("dd.MM.yyyy"), "()"}},
        {badge, {"abgeschlossen 01.12.2026", "Plakette 1", QStringLiteral("Regal %1 30.06.2026 31.05.2027 05.2027").arg(badge)},
         {"offen", "()"}},
        {noBadge, {"abgeschlossen 01.12.2026", "Plakette 0", QStringLiteral("Regal %1 30.06.2025 30.06.2026 06.2026").arg(noBadge)},
         {"offen", "()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kid);
        ASSERT_TRUE(DataModul->ZQuery_Kontrollen.locate(QStringLiteral("kid"), c.kid));
        TDruckenDialogForm printDialog;
        const QString pdf = AppConfig.ConfigDir + QStringLiteral("bericht%1.pdf").arg(c.kid);
        ui.expectDialog([&](QDialog& d) {
            ui.expectSaveFile(pdf);
            static_cast<TDruckenDialogForm&>(d).BitBtn_PDF->click();
        }, "DruckenDialogForm");
        documents::ShowPrintDialog(1100, c.kid, QString());
        QProcess p;
        // -layout keeps each table row on one line, so an installation's name and dates match as
        // one phrase.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        QString printed = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        // pdftotext can emit ligature characters for "ff" and "ffi"; they are expanded so words
        // such as "offen" match.
        printed.replace(QChar(0xFB00), QStringLiteral("ff")).replace(QChar(0xFB03), QStringLiteral("ffi"));
        for (const QString& part : c.shown)
            EXPECT_TRUE(printed.contains(part)) << part.toStdString() << "\n" << printed.toStdString();
        for (const QString& part : c.notShown)
            EXPECT_FALSE(printed.contains(part)) << part.toStdString() << "\n" << printed.toStdString();
    }
}

}  // namespace
