/*
 * Tests the installation picker that the inspections page opens from its add button and from a
 * double click on its installation grid. Installations, inspections, links and staff are written
 * straight into the database. Each picker run is scripted through ScriptedInteraction, which runs
 * the given lambda inside the modal dialog. The checks read the picker's query, the
 * kontrollanlagen rows with their copied due dates, the staff validity flags and the inspection
 * status. InsertKontrollAnlage is also called directly, and both page commands are tried without
 * the audit right.
 */
#include "KontrollenFixture.h"

#include "inspections/AnlagenList.h"
#include "inspections/AnlagenList_resstrings.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Module.h"
#include "inspections/umaintabkontrollen.h"

#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

#include "support/NoRightTexts.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QPushButton>
#include <QToolButton>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

class AnlagenListTest : public KontrollenPageFixture {
protected:
    // Inserts one installation and returns its id; a locid of 0 stands for the fixture's site, and
    // the two dates are SQL literals, so callers pass a quoted date or NULL.
    int anlage(const QString& name, const QString& huDate = QStringLiteral("NULL"), const QString& lastDate = QStringLiteral("NULL"),
               int locid = 0)
    {
        // The name is placed in the statement as it is, so a quote in a name must be doubled by
        // the caller, as the search test does.
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, hu_date, hu_lastdate) values (%1, '%2', %3, %4)")
                     .arg(locid ? locid : site)
                     .arg(name, huDate, lastDate));
        // The largest id is the row just inserted, as the tests add installations one at a time.
        return db->scalar(QStringLiteral("select max(id) from anlagen")).toInt();
    }
    void addTo(int kid, int aid)
    {
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)").arg(kid).arg(aid));
    }
    QStringList names(TAnlagenListForm& f)
    {
        QStringList list;
        for (int row = 0; row < f.ZQuery.recordCount(); ++row)
            list << f.ZQuery.valueAt(row, f.ZQuery.fieldIndex(QStringLiteral("bezeichnung"))).toString();
        return list;
    }
    QString current(TAnlagenListForm& f) { return f.ZQuery.fieldByName(QStringLiteral("bezeichnung")).asString(); }
};

TEST_F(AnlagenListTest, PickerOffersInstallationsNotYetPartOfTheInspectionOnce)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int regalB = anlage(QStringLiteral("Regal B"), QStringLiteral("'2026-05-31'"), QStringLiteral("'2025-05-31'"));
    const int regalA = anlage(QStringLiteral("Regal A"));
    const int regalC = anlage(QStringLiteral("Regal C"));
    // An installation of another site, which the picker must never offer.
    anlage(QStringLiteral("Fremdes Regal"), QStringLiteral("NULL"), QStringLiteral("NULL"), site + 100);
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int other1 = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int other2 = addKontrolle(Code::External, Code::Closed);
    addTo(kid, regalC);
    // Regal B already belongs to two other inspections, one of them closed; that does not keep it
    // out of this inspection's picker.
    addTo(other1, regalB);
    addTo(other2, regalB);
    addStaff(kid, me, 1);
    showPage();
    select(kid);

    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenListForm&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Anlage auswählen"));
        // Regal C is already part of the inspection and the other site's installation is missing;
        // Regal B is listed once despite its two other links, and the rows come sorted by name.
        EXPECT_EQ(names(f), (QStringList{QStringLiteral("Regal A"), QStringLiteral("Regal B")}));
        // The first row, Regal A, has no due date, so its month text is empty.
        EXPECT_EQ(f.ZQuery.fieldByName(QStringLiteral("Month_Jahr")).asString(), QString());
        ASSERT_TRUE(f.ZQuery.locate(QStringLiteral("aid"), regalB));
        // The month text is the due date's month and year in the form MM.yyyy.
        EXPECT_EQ(f.ZQuery.fieldByName(QStringLiteral("Month_Jahr")).asString(), QStringLiteral("05.2026"));
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        f.BitBtn1->click();
    }, QStringLiteral("AnlagenListForm"));
    // The click opens the picker, and the queued script runs inside it before the click returns.
    tab->ToolButton_KontrollAnlageAdd->click();

    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1").arg(kid)), 2);
    // Choosing an installation copies both of its dates into the new link row.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat(date(hu_date), ' ', date(hu_lastdate)) from kontrollanlagen "
                                        "where kontroll_id = %1 and anlage_id = %2").arg(kid).arg(regalB)).toString(),
              QStringLiteral("2026-05-31 2025-05-31"));
    // The page's own query is reread, so it lists both links without a manual refresh.
    EXPECT_EQ(DataModul->ZQuery_KontrollAnlagen.recordCount(), 2);

    // An installation without due dates gets NULL dates and empty month texts.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenListForm&>(d);
        EXPECT_EQ(names(f), QStringList{QStringLiteral("Regal A")});
        // Calling the slot directly takes the current row, the only one left.
        f.BitBtn1Click();
    }, QStringLiteral("AnlagenListForm"));
    // The grid's double click opens the same picker as the add button.
    emit tab->DBGrid_KontrollAnlagen->dblClick();
    ASSERT_TRUE(DataModul->ZQuery_KontrollAnlagen.locate(QStringLiteral("ka_anlage_id"), regalA));
    EXPECT_TRUE(DataModul->ZQuery_KontrollAnlagen.fieldByName(QStringLiteral("ka_hudate")).isNull());
    EXPECT_EQ(DataModul->ZQuery_KontrollAnlagen.fieldByName(QStringLiteral("Month_Jahr")).asString(), QString());

    // Nothing left to offer: OK stays disabled and does nothing.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenListForm&>(d);
        EXPECT_TRUE(f.ZQuery.isEmpty());
        EXPECT_FALSE(f.BitBtn1->isEnabled());
        // With an empty query the OK slot neither stores nor closes; the cancel button then ends
        // the run.
        f.BitBtn1Click();
        EXPECT_TRUE(f.isVisible());
        f.BitBtn2->click();
    }, QStringLiteral("AnlagenListForm"));
    tab->ToolButton_KontrollAnlageAdd->click();
    // The cancelled run added nothing, so the three links remain.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1").arg(kid)), 3);
}

TEST_F(AnlagenListTest, AddingTwiceLeavesOneRowAndClosedInspectionsTakeNone)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int regal = anlage(QStringLiteral("Regal"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int closed = addKontrolle(Code::Internal, Code::Closed);
    // Two workstations picked the same installation: the second is told, as when the inspection
    // is closed or missing.
    const QString stale = QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.");
    EXPECT_TRUE(InsertKontrollAnlage(regal, kid));
    // Queued before the second call, which must show it exactly once.
    ui.expectMessage(stale);
    EXPECT_FALSE(InsertKontrollAnlage(regal, kid));
    // No expectation left over means the message came and nothing else was awaited.
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1").arg(kid)), 1);
    ui.expectMessage(stale).expectMessage(stale);
    EXPECT_FALSE(InsertKontrollAnlage(regal, closed));
    // An inspection id that does not exist gets the same message as a closed one.
    EXPECT_FALSE(InsertKontrollAnlage(regal, closed + 100));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen")), 1);

    // The page's add command on a closed inspection does nothing, silently (no picker).
    showPage();
    select(closed);
    const size_t calls = ui.calls().size();
    // Enabled by hand so that the handler's own check of the closed status is what gets tested.
    tab->ToolButton_KontrollAnlageAdd->setEnabled(true);
    tab->ToolButton_KontrollAnlageAdd->click();
    // No interaction was recorded by the click: neither picker nor message.
    EXPECT_EQ(ui.calls().size(), calls);
}

TEST_F(AnlagenListTest, SearchFiltersAndMovesToAnExactName)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    for (const char* name : {"Hochregal 1", "Hochregal 10", "Kragarm O''Brien", "Regal"})
        anlage(QLatin1String(name));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    showPage();
    select(kid);
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenListForm&>(d);
        // A partial text or other capitals only filter; an exact name also moves to it.
        const struct {
            const char* typed;
            QStringList listed;
            const char* current;
        } cases[] = {
            {"regal", {"Hochregal 1", "Hochregal 10", "Regal"}, "Hochregal 1"},
            {"Regal", {"Hochregal 1", "Hochregal 10", "Regal"}, "Regal"},
            {"Hochregal 10", {"Hochregal 10"}, "Hochregal 10"},
            {"O'B", {"Kragarm O'Brien"}, "Kragarm O'Brien"},
            {"", {"Hochregal 1", "Hochregal 10", "Kragarm O'Brien", "Regal"}, "Hochregal 1"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            // The typed apostrophe needs no doubling, and the empty text brings back all four rows
            // with the first one current.
            f.Search_Edit->setText(QString::fromUtf8(c.typed));
            EXPECT_EQ(names(f), c.listed);
            EXPECT_EQ(current(f), QString::fromUtf8(c.current));
        }
        f.BitBtn2->click();
    }, QStringLiteral("AnlagenListForm"));
    tab->ToolButton_KontrollAnlageAdd->click();
    // The picker was cancelled, so nothing is linked.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen")), 0);
}

TEST_F(AnlagenListTest, AddingAndRemovingResetTheStaffConfirmations)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("b"));
    const int regal = anlage(QStringLiteral("Regal"));
    anlage(QStringLiteral("Zweites Regal"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int other = addKontrolle(Code::Internal, Code::NotEnoughData);
    addTo(kid, regal);
    addStaff(kid, me, 1);
    addStaff(kid, bert, 1);
    // The other inspection shares the second user and must keep that user's confirmation.
    addStaff(other, bert, 1);
    showPage();
    select(kid);
    tab->RefreshKontrollenTab();
    // count returns the single value of any query, here the status.
    ASSERT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::InWork);

    // OK takes the current row, the only installation not yet linked.
    ui.expectDialog([&](QDialog& d) { static_cast<TAnlagenListForm&>(d).BitBtn1Click(); }, QStringLiteral("AnlagenListForm"));
    tab->ToolButton_KontrollAnlageAdd->click();
    // Adding an installation clears every staff confirmation of this inspection and sets its
    // status back to NotEnoughData.
    EXPECT_EQ(count(QStringLiteral("select sum(validity) from kontrollusers where kontroll_id = %1").arg(kid)), 0);
    EXPECT_EQ(count(QStringLiteral("select validity from kontrollusers where kontroll_id = %1").arg(other)), 1);
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::NotEnoughData);

    // A cancelled picker changes nothing.
    db->exec(QStringLiteral("update kontrollusers set validity = 1"));
    // A picker that ends with the cancel result.
    ui.expectDialog(TAnlagenListForm::ResultCancel, QStringLiteral("AnlagenListForm"));
    tab->ToolButton_KontrollAnlageAdd->click();
    // Both confirmations set above remain, so a cancelled picker resets nothing.
    EXPECT_EQ(count(QStringLiteral("select sum(validity) from kontrollusers where kontroll_id = %1").arg(kid)), 2);

    // Removing the current installation resets them too; removing the last makes it incomplete.
    tab->RefreshKontrollenTab();
    ASSERT_EQ(DataModul->ZQuery_KontrollAnlagen.recordCount(), 2);
    // The delete command removes the current link and resets the confirmations just as adding
    // does.
    tab->ToolButton_KontrollAnlageDelete->click();
    EXPECT_EQ(DataModul->ZQuery_KontrollAnlagen.recordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("select sum(validity) from kontrollusers where kontroll_id = %1").arg(kid)), 0);
    db->exec(QStringLiteral("update kontrollusers set validity = 1"));
    // Removing the only remaining link empties the list and leaves the status at NotEnoughData.
    tab->ToolButton_KontrollAnlageDelete->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1").arg(kid)), 0);
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::NotEnoughData);

    // Without the right both commands refuse.
    addTo(kid, regal);
    tab->RefreshKontrollenTab();
    // The right is taken away from the logged-in user in memory.
    CurrentUser.raudite = 0;
    for (QToolButton* button : {tab->ToolButton_KontrollAnlageAdd, tab->ToolButton_KontrollAnlageDelete}) {
        ui.expectMessage(testsupport::noRightMessage({&TUser::raudite}, true));
        // Enabled by hand so the click reaches the handler, which must refuse with the message.
        button->setEnabled(true);
        button->click();
    }
    // The link added before still stands: neither command changed anything.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1").arg(kid)), 1);
}

// The picker grabbed to a PNG file: in the folder named by KARVEX_SCREENSHOT_DIR, else a temporary one.
TEST_F(AnlagenListTest, Screenshot)
{
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = scratch.path();
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    for (const char* name : {"Hochregal Halle 1", "Hochregal Halle 2", "Kragarm Freilager", "Palettenregal Versand"})
        anlage(QLatin1String(name), QStringLiteral("'2026-05-31'"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    showPage();
    select(kid);
    ui.expectDialog([&](QDialog& d) {
        // Several event rounds let the dialog lay out and paint before it is grabbed.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        const QPixmap shot = d.grab();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/anlagenlist.png"), "PNG"));
        static_cast<TAnlagenListForm&>(d).BitBtn2->click();
    }, QStringLiteral("AnlagenListForm"));
    // The picker opens here; the script grabs it and then cancels.
    tab->ToolButton_KontrollAnlageAdd->click();
}

TEST_F(AnlagenListTest, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(anlagenlist_ResourceStrings());
}

}  // namespace
