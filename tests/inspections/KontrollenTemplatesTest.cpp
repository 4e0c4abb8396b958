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

class KontrollenTemplatesTest : public KontrollenFixture {};

// The starter templates of the inspections on the inspections page's own lists, written as PDF.
TEST_F(KontrollenTemplatesTest, StarterTemplatesPrintThePageListsOfInspections)
{
    const int user = addUser(QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("raudite = 1"));
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    inspections::registerModule(*form);
    login(ui, QStringLiteral("anna"), QStringLiteral("pw"));
    const int kid = addKontrolle(1, 1);
    db->exec(QStringLiteral("update kontrollen set firma = 'Regalprüfung Köhler GmbH', plaintext = 'Böden geprüft' where id = %1").arg(kid));
    addStaff(kid, user, 1);
    addInstallation(kid);
    form->ShowPage(form->TabSheet_Kontrollen);
    ASSERT_TRUE(DataModul->ZQuery_Kontrollen.locate(QStringLiteral("kid"), kid));

    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1100, 1110, "Kontrolle Report");
    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1100, 1120, "Kontroll Liste");
    TDruckenDialogForm printDialog;
    const QString report = AppConfig.ConfigDir + QStringLiteral("bericht.pdf");
    const QString list = AppConfig.ConfigDir + QStringLiteral("liste.pdf");
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TDruckenDialogForm&>(d);
        ui.expectSaveFile(report);
        f.BitBtn_PDF->click();
        f.ComboBox_GroupName->setCurrentIndex(1);
        ui.expectSaveFile(list);
        f.BitBtn_PDF->click();
    }, "DruckenDialogForm");
    documents::ShowPrintDialog(1100, kid, QString());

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
    EXPECT_TRUE(printedList.contains(today)) << "the page's dates and the inspection's start";
}

}  // namespace
