#include "KontrollenFixture.h"

#include "inspections/KontrollenRecords.h"
#include "inspections/Module.h"
#include "inspections/umaintabkontrollen.h"

#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

class MainTabKontrollenTest : public KontrollenFixture {
protected:
    void TearDown() override
    {
        tab = nullptr;
        SessionFixture::TearDown();
    }
    void startAs(ScriptedInteraction& ui, const QString& rights)
    {
        user = addUser(QStringLiteral("anna"), QStringLiteral("pw"), rights);
        ASSERT_TRUE(start(ui));
        inspections::registerModule(*form);
        tab = MainTabKontrollenModule;
        ASSERT_NE(tab, nullptr);
        login(ui, QStringLiteral("anna"), QStringLiteral("pw"));
        ASSERT_TRUE(CurrentUser.LoggedIn);
    }
    void showPage()
    {
        form->ShowPage(form->TabSheet_Info);
        form->ShowPage(form->TabSheet_Kontrollen);
    }
    // An inspection that started today, so the page's current month lists it.
    int addKontrolle(int typ, int status, const QString& more = {})
    {
        const int id = KontrollenFixture::addKontrolle(typ, status);
        if (!more.isEmpty())
            db->exec(QStringLiteral("update kontrollen set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    void addStaff(int kid, int validity) { KontrollenFixture::addStaff(kid, user, validity); }
    void select(int kid) { ASSERT_TRUE(DataModul->ZQuery_Kontrollen.locate(QStringLiteral("kid"), kid)); }
    MainTabKontrollen* tab = nullptr;
    int user = 0;
};

TEST_F(MainTabKontrollenTest, ButtonStatesFollowStatusOrdersAndRight)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int incomplete = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int paused = addKontrolle(Code::Internal, Code::Paused);
    const int active = addKontrolle(Code::Internal, Code::InWork);
    const int closed = addKontrolle(Code::Internal, Code::Closed, QStringLiteral("fanlage = 'pdf'"));
    const int withOrders = addKontrolle(Code::Internal, Code::InWork);
    db->exec(QStringLiteral("insert into mandate (locid, kontroll_id) values (%1, %2)").arg(site).arg(withOrders));
    showPage();

    const struct {
        int kid;
        bool edit, del, done, pdf, anlageAdd;
        const char* status;
    } cases[] = {
        {incomplete, true, true, false, false, true, "nicht genügend Daten"},
        {paused, true, true, false, false, true, "inaktiv - pausiert"},
        {active, true, true, true, false, true, "aktiv - in Arbeit"},
        {closed, false, false, false, true, false, "abgeschlossen"},
        {withOrders, true, false, true, false, true, "aktiv - in Arbeit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        select(c.kid);
        EXPECT_EQ(tab->StaticText_KontrollenStatus->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(tab->ToolButton_KontrollenEdit->isEnabled(), c.edit);
        EXPECT_EQ(tab->ToolButton_KontrollenDelete->isEnabled(), c.del);
        EXPECT_EQ(tab->ToolButton_KontrollenDone->isEnabled(), c.done);
        EXPECT_EQ(tab->ToolButton_ViewPDF->isEnabled(), c.pdf);
        EXPECT_EQ(tab->ToolButton_KontrollAnlageAdd->isEnabled(), c.anlageAdd);
        EXPECT_TRUE(tab->ToolButton_KontrollenPrint->isEnabled());
        EXPECT_TRUE(tab->ToolButton_KontrollenAdd->isEnabled());
    }
}

TEST_F(MainTabKontrollenTest, WithoutTheRightOnlyPrintAndDocumentAreOffered)
{
    ScriptedInteraction ui;
    startAs(ui, {});
    const int kid = addKontrolle(Code::Internal, Code::InWork);
    showPage();
    select(kid);
    EXPECT_FALSE(tab->ToolButton_KontrollenAdd->isEnabled());
    EXPECT_FALSE(tab->ToolButton_KontrollenEdit->isEnabled());
    EXPECT_FALSE(tab->ToolButton_KontrollenDelete->isEnabled());
    EXPECT_TRUE(tab->ToolButton_KontrollenPrint->isEnabled());

    // The command itself refuses as well.
    ui.expectMessage(QStringLiteral("Sie haben keine Berechtigung für diese Funktion"));
    tab->ToolButton_KontrollenDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen")), 1);
}

TEST_F(MainTabKontrollenTest, DeleteRechecksTheDatabaseAndClearsReportsPointingToIt)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(kid, 0);
    addInstallation(kid);
    const int keep = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(keep, 0);
    db->exec(QStringLiteral("insert into inbox (locid, kontroll_id) values (%1, %2), (%1, %3)").arg(site).arg(kid).arg(keep));
    showPage();
    select(kid);
    ASSERT_TRUE(tab->ToolButton_KontrollenDelete->isEnabled());

    // Another workstation adds an order meanwhile: the enabled button does not delete it.
    db->exec(QStringLiteral("insert into mandate (locid, kontroll_id) values (%1, %2)").arg(site).arg(kid));
    tab->ToolButton_KontrollenDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where id = %1").arg(kid)), 1);
    EXPECT_FALSE(tab->ToolButton_KontrollenDelete->isEnabled());

    db->exec("delete from mandate");
    tab->RefreshKontrollenTab();
    select(kid);
    tab->ToolButton_KontrollenDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where id = %1").arg(kid)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1").arg(kid)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers where kontroll_id = %1").arg(kid)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from inbox where kontroll_id is null")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from inbox where kontroll_id = %1").arg(keep)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers where kontroll_id = %1").arg(keep)), 1);

    // A closed inspection is never deleted, even when asked directly.
    db->exec(QStringLiteral("update kontrollen set status = 2 where id = %1").arg(keep));
    EXPECT_FALSE(DeleteKontrolleRows(keep));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where id = %1").arg(keep)), 1);
}

TEST_F(MainTabKontrollenTest, RefreshAppliesTheStatusRuleAndFindsTheActiveInspection)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(kid, 1);
    addInstallation(kid);
    showPage();
    select(kid);
    EXPECT_EQ(CurrentUser.ActiveInspectionId, -1);
    tab->RefreshKontrollenTab();
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::InWork);
    EXPECT_EQ(CurrentUser.ActiveInspectionId, kid);
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger(), kid);
    EXPECT_EQ(tab->StaticText_KontrollenStatus->text(), QStringLiteral("aktiv - in Arbeit"));
    EXPECT_EQ(DataModul->ZQuery_KontrollAnlagen.recordCount(), 1);
    EXPECT_EQ(DataModul->ZQuery_Kontrollusers.recordCount(), 1);
}

TEST_F(MainTabKontrollenTest, FiltersByTypeAndIdAndColoursRowsByStatus)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int internal = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int external = addKontrolle(Code::External, Code::InWork);
    const int oldClosed = addKontrolle(Code::External, Code::Closed, QStringLiteral("start = '2001-01-01'"));
    showPage();
    platform::Query& list = DataModul->ZQuery_Kontrollen;
    EXPECT_EQ(list.recordCount(), 2);

    tab->ComboBox_KontrollenFilter->setCurrentIndex(2);
    tab->ComboBox_KontrollenFilterChange();
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.fieldByName(QStringLiteral("kid")).asInteger(), external);

    // Typing an id lists the closed one as well and switches the type filter off.
    tab->Edit_KontrollenFilterID->setText(QString::number(oldClosed));
    tab->Edit_KontrollenFilterIDChange();
    EXPECT_EQ(tab->ComboBox_KontrollenFilter->currentIndex(), 0);
    EXPECT_EQ(list.recordCount(), 3);
    EXPECT_EQ(list.fieldByName(QStringLiteral("kid")).asInteger(), oldClosed);

    // A pasted id with letters is no search.
    tab->Edit_KontrollenFilterID->setText(QStringLiteral("12ab"));
    tab->Edit_KontrollenFilterIDChange();
    EXPECT_EQ(list.recordCount(), 2);

    // A to-date before the from-date moves to the from-date.
    tab->DateTimePicker1->setDate(QDate(2030, 5, 10));
    tab->DateTimePicker2->setDate(QDate(2030, 5, 1));
    EXPECT_EQ(tab->DateTimePicker2->date(), QDate(2030, 5, 10));

    auto colourOf = [&](int kid) {
        const int row = [&] {
            for (int r = 0; r < form->DBGrid_Kontrollen->model()->rowCount(); ++r)
                if (form->DBGrid_Kontrollen->model()->index(r, 0).siblingAtColumn(0).isValid()) {
                    list.moveTo(r + 1);
                    if (list.fieldByName(QStringLiteral("kid")).asInteger() == kid)
                        return r;
                }
            return -1;
        }();
        list.moveTo(row == 0 ? 2 : 1);  // another row is current, so the cell is not selected
        return form->DBGrid_Kontrollen->cellPaint(form->DBGrid_Kontrollen->model()->index(row, 0), false).textColor;
    };
    EXPECT_EQ(colourOf(internal), QColor(0xFF, 0, 0));  // incomplete without installation
    EXPECT_EQ(colourOf(external), QColor(0, 0, 0xFF));
}

}  // namespace

namespace {

TEST_F(MainTabKontrollenTest, AddStoresThroughTheDialogAndMovesToTheNewInspection)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int older = addKontrolle(Code::Internal, Code::InWork);
    showPage();
    select(older);
    ui.expectDialog([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); }, "KontrolleForm");
    tab->ToolButton_KontrollenAdd->click();
    const int created = count(QStringLiteral("select max(id) from kontrollen"));
    ASSERT_GT(created, older);
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger(), created);

    // Cancelled edit stores nothing and keeps the row.
    ui.expectDialog([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click(); }, "KontrolleForm");
    tab->ToolButton_KontrollenEdit->click();
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger(), created);
}

}  // namespace
