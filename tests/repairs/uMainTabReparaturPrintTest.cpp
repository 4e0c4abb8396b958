/*
 * Tests printing of the current order from the orders page of the fully started program, logged in
 * as a user given rrepv and rrepe. The test builds three orders, filters the list to two, puts the
 * cursor on one order and on one of its two bookings, then presses print. A scripted handler
 * checks what the print dialog receives, picks the first group and saves a PDF. Afterwards the
 * test checks that the list's filter, cursor, booking cursor, after-scroll hook and grid updates
 * are as before. It then reads the PDF's text with pdftotext to find the order's data and no
 * template field left unfilled.
 */
#include "core/SessionFixture.h"

#include "repairs/Module.h"
#include "repairs/uMainTabReparatur.h"

#include "documents/DruckenDialog.h"

#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"
#include "support/StarterTemplates.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

// The orders list of the running program, printed through the print dialog.
class uMainTabReparaturPrintTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        addUser("tester", "", {}, -1);
        addUser("anna", "pw", "rrepv = 1, rrepe = 1");
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        new TLoginForm(form.get());
        repairs::registerModule(*form);
        ASSERT_TRUE(startLikeTheProgram(*form));
        login(prompts, "anna", "pw");
        tab = form->findChild<uMainTabReparatur*>();
        ASSERT_TRUE(tab);
    }
    // Returns max(id) of the table, which is the new row's id only while no other connection
    // inserts into that table at the same time.
    int insert(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    ScriptedInteraction prompts;
    uMainTabReparatur* tab = nullptr;
};

TEST_F(uMainTabReparaturPrintTest, PrintOpensTheDialogForTheOrderAndTheListKeepsOrderBookingAndFilter)
{
    const int hall = insert("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Süd'").arg(site));
    const int part = insert("teile", "locid, bezeichnung, bestand", QStringLiteral("%1, 'Rahmenstütze 90', 7").arg(site));
    QList<int> orders;
    for (int i = 0; i < 3; ++i)
        orders << insert("mandate", "locid, anlage_id, vlist, status, risiko, level, position, bauteil_id, plaintext",
                         QStringLiteral("%1, %2, 1, 0, 2, '%3', '0%3', %4, 'Traverse verbogen'").arg(site).arg(hall).arg(i + 1).arg(part));
    const int other = insert("teile", "locid, bezeichnung, bestand", QStringLiteral("%1, 'Rahmenstütze 120', 2").arg(site));
    insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 3").arg(orders[1]).arg(other));
    const int booking = insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 4").arg(orders[1]).arg(part));
    tab->ShowMandateTab();
    platform::Query& list = data->ZQuery_Mandate;
    // The filter drops the first order, so the list holds two and the printed order is not the
    // first row.
    list.setFilter(QStringLiteral("mid > %1").arg(orders[0]));
    list.setFiltered(true);
    ASSERT_TRUE(list.locate("mid", orders[1]));
    // The second booking of the order is made current, so the test can see that the booking cursor
    // is kept.
    ASSERT_TRUE(data->ZQuery_MandatePartList.locate("rplid", booking));
    EXPECT_TRUE(tab->ToolButton_RepPrint->isEnabled());

    // Installs the starter template the dialog offers for this report.
    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1400, 1410, "Reparatur Auftrag");
    TDruckenDialogForm printDialog;
    const QString pdf = AppConfig.ConfigDir + QStringLiteral("auftrag.pdf");
    int scrolled = 0;
    // Keeps the list's own after-scroll handler and wraps it, so calls are counted and the
    // original still runs.
    const auto handler = list.afterScroll();
    list.setAfterScroll([&](platform::DataSet& d) {
        ++scrolled;
        handler(d);
    });
    // The handler runs when the dialog opens. The report kind, the record id and the list filter
    // must already be set, and grid updates must be off.
    prompts.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TDruckenDialogForm&>(d);
        EXPECT_EQ(DruckenReportKind, 1400);
        EXPECT_EQ(DruckenRecordID, orders[1]);
        EXPECT_EQ(DruckenListFilter, QStringLiteral("mid > %1").arg(orders[0]));
        EXPECT_FALSE(form->DBGrid_Mandate->updatesEnabled());
        f.ComboBox_GroupName->setCurrentIndex(0);
        prompts.expectSaveFile(pdf);
        f.BitBtn_PDF->click();
    }, "DruckenDialogForm");
    tab->ToolButton_RepPrint->click();
    // Zero scrolls while the dialog walked the list means the hook was detached. The next() below
    // gives one, so it was attached again.
    EXPECT_EQ(scrolled, 0) << "the orders' after-scroll is detached while the dialog walks the list";
    EXPECT_EQ(list.filter(), QStringLiteral("mid > %1").arg(orders[0]));
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_EQ(list.fieldByName("mid").asInteger(), orders[1]);
    EXPECT_EQ(data->ZQuery_MandatePartList.fieldByName("rplid").asInteger(), booking);
    EXPECT_TRUE(form->DBGrid_Mandate->updatesEnabled());
    list.next();
    EXPECT_EQ(scrolled, 1) << "attached again";

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Waits at most 30 seconds. simplified() folds the text's line breaks into spaces, so phrases
    // that wrap in the PDF still match.
    text.waitForFinished(30000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QString& part : {QStringLiteral("Reparaturauftrag Nr. %1").arg(orders[1]), QStringLiteral("Hochregal Süd"),
                                QStringLiteral("Traverse verbogen"), QStringLiteral("Rahmenstütze 90"), QStringLiteral("Orange")})
        EXPECT_TRUE(printed.contains(part)) << part.toStdString() << "\n" << printed.toStdString();
    // Every field the template names is a column of the orders list and of its parts and lists.
    QFile file(AppConfig.ConfigDir + ".formulare/Reparatur Auftrag.lrf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Matches bracketed names whose first character is neither a bracket nor a space, such as
    // "[name]". Any such text still in the PDF was not filled in.
    QRegularExpressionMatchIterator refs = QRegularExpression(R"(\[[^\[\] ][^\[\]]*\])").globalMatch(QString::fromUtf8(file.readAll()));
    while (refs.hasNext()) {
        const QString ref = refs.next().captured();
        EXPECT_FALSE(printed.contains(ref)) << ref.toStdString() << " did not resolve";
    }
}

}  // namespace
