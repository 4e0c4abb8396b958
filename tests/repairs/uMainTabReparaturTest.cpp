#include "core/SessionFixture.h"

#include "repairs/Module.h"
#include "repairs/uMainTabReparatur.h"
#include "repairs/uMainTabReparatur_resstrings.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// The running program with the repairs plugged in and a user with the right to edit orders.
class uMainTabReparaturTest : public SessionFixture {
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
        ASSERT_TRUE(CurrentUser.LoggedIn);
        ASSERT_EQ(CurrentUser.rrepe, 1);
        tab = form->findChild<uMainTabReparatur*>();
        ASSERT_TRUE(tab);
    }
    int insert(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    int order(int vlist, int status, int repdone = 0, int locid = 0, const char* ticket = "T")
    {
        return insert(QStringLiteral("mandate"), QStringLiteral("locid, vlist, status, repdone, ticket, risiko"),
                      QStringLiteral("%1, %2, %3, %4, '%5', 1").arg(locid ? locid : site).arg(vlist).arg(status).arg(repdone).arg(ticket));
    }
    int count(const QString& tableAndCondition)
    {
        return db->scalar(QStringLiteral("select count(*) from ") + tableAndCondition).toInt();
    }
    QList<int> listed()
    {
        QList<int> ids;
        platform::Query& q = data->ZQuery_Mandate;
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName(QStringLiteral("mid")).asInteger();
        return ids;
    }
    ScriptedInteraction prompts;
    uMainTabReparatur* tab = nullptr;
};
TEST_F(uMainTabReparaturTest, ListChoicesSelectTheSitesOrders)
{
    const int observation = order(0, -1);
    const int open = order(1, 0);
    const int blocked = order(1, 3);
    const int repaired = order(1, 4);
    const int done = order(0, -1, 1);
    db->exec(QStringLiteral("insert into standorte (systemid, standort) values ('%1', 'Werk Süd')").arg(SystemId));
    order(1, 4, 0, db->scalar("select max(id) from standorte").toInt());
    tab->ShowMandateTab();
    tab->ComboBox_SortOrder->setCurrentIndex(0);  // by entry, ascending
    struct Case {
        int index;
        QList<int> ids;
    };
    for (const Case& c : {Case{0, {observation, open, blocked, repaired, done}}, Case{1, {open, blocked}},
                          Case{2, {observation, done}}, Case{3, {repaired, done}}}) {
        tab->ComboBox_RepFilter->setCurrentIndex(c.index);
        EXPECT_EQ(listed(), c.ids) << c.index;
    }
    tab->CheckBox_SortOrderOption->setChecked(true);
    EXPECT_EQ(listed(), (QList<int>{done, repaired}));
}

TEST_F(uMainTabReparaturTest, AnOrderOnTwoListsGivesOneRowWithItsLatestEntry)
{
    const int id = order(1, 1);
    const int first = insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status"), QStringLiteral("%1, 0, 1").arg(site));
    const int second = insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status"), QStringLiteral("%1, 1, 0").arg(site));
    insert(QStringLiteral("statuslistentry"), QStringLiteral("statuslist_id, mandat_id"), QStringLiteral("%1, %2").arg(first).arg(id));
    insert(QStringLiteral("statuslistentry"), QStringLiteral("statuslist_id, mandat_id"), QStringLiteral("%1, %2").arg(second).arg(id));
    tab->ShowMandateTab();
    ASSERT_EQ(listed(), QList<int>{id});
    platform::Query& q = data->ZQuery_Mandate;
    EXPECT_EQ(q.fieldByName(QStringLiteral("ListEntrys")).asInteger(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("sl_typ")).asInteger(), 1);
    EXPECT_FALSE(tab->ToolButton_RepDel->isEnabled());
}

TEST_F(uMainTabReparaturTest, TypedFilterTakesQuotesAndWildcardsAsText)
{
    const int quoted = order(1, 0, 0, 0, "O''Brien*");
    order(1, 0, 0, 0, "OBrien");
    tab->ShowMandateTab();
    tab->SetTypedFilter(8, QStringLiteral("O'Brien*"));
    EXPECT_EQ(listed(), QList<int>{quoted});
    tab->SetTypedFilter(8, QStringLiteral("%"));
    EXPECT_TRUE(listed().isEmpty());
    tab->SetTypedFilter(8, QString());
    EXPECT_EQ(listed().size(), 2);
}

TEST_F(uMainTabReparaturTest, DeleteRemovesTheOrderWithItsBookings)
{
    const int id = order(1, 0);
    insert(QStringLiteral("mandatparts"), QStringLiteral("mandat_id, part_id, menge"), QStringLiteral("%1, 1, 2").arg(id));
    tab->ShowMandateTab();
    EXPECT_TRUE(tab->ToolButton_RepDel->isEnabled());
    prompts.expectMessage(rsreallydeleterecord, Answer::Yes);
    tab->ToolButton_RepDelClick();
    EXPECT_EQ(count(QStringLiteral("mandate where id = %1").arg(id)), 0);
    EXPECT_EQ(count(QStringLiteral("mandatparts where mandat_id = %1").arg(id)), 0);
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(uMainTabReparaturTest, ChoicesComeBackAfterLeavingAndShowing)
{
    tab->ShowMandateTab();
    tab->ComboBox_RepFilter->setCurrentIndex(2);
    tab->ComboBox_RepUserFilter->setCurrentIndex(3);
    tab->ComboBox_SortOrder->setCurrentIndex(4);
    tab->CheckBox_SortOrderOption->setChecked(true);
    tab->LeaveMandateTab();
    tab->ShowMandateTab();
    EXPECT_EQ(tab->ComboBox_RepFilter->currentIndex(), 2);
    EXPECT_EQ(tab->ComboBox_RepUserFilter->currentIndex(), 3);
    EXPECT_EQ(tab->ComboBox_SortOrder->currentIndex(), 4);
    EXPECT_TRUE(tab->CheckBox_SortOrderOption->isChecked());
    EXPECT_EQ(tab->CheckBox_SortOrderOption->text(), QStringLiteral("\u25BC"));
}

TEST(uMainTabReparaturColorsTest, OrderTextColourFollowsStatusClearingAndRepaired)
{
    const QColor blue(0, 0, 255), brown(128, 64, 0), green(0, 128, 0), red(255, 0, 0), none;
    const QColor grey = QApplication::palette().color(QPalette::Dark);
    struct Case {
        int status, emptying, repdone;
        QColor expected;
    };
    for (const Case& c : {Case{0, 0, 0, blue}, Case{0, 2, 0, brown}, Case{1, 2, 0, blue}, Case{1, 1, 0, none},
                          Case{2, 3, 0, green}, Case{2, 1, 0, brown}, Case{3, 0, 0, red}, Case{-1, 1, 0, green},
                          Case{-1, 2, 0, none}, Case{4, 0, 0, none}, Case{3, 0, 1, grey}})
        EXPECT_EQ(MandateTextColor(c.status, c.emptying, c.repdone), c.expected)
            << c.status << ' ' << c.emptying << ' ' << c.repdone;
}

TEST_F(uMainTabReparaturTest, GridsShowColoursPicturesAndTheirColumns)
{
    const int blocked = order(1, 3);
    db->exec(QStringLiteral("update mandate set risiko = 3 where id = %1").arg(blocked));
    const int list = insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status"), QStringLiteral("%1, 0, 1").arg(site));
    insert(QStringLiteral("statuslistentry"), QStringLiteral("statuslist_id, mandat_id"), QStringLiteral("%1, %2").arg(list).arg(blocked));
    tab->ShowMandateTab();
    ASSERT_EQ(listed(), QList<int>{blocked});
    platform::DBGrid& orders = *tab->DBGrid_Mandate;
    const int risk = orders.columnIndexOfField(QStringLiteral("risiko"));
    const int entry = orders.columnIndexOfField(QStringLiteral("mid"));
    ASSERT_GE(risk, 0);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(orders.cellPaint(orders.model()->index(0, entry), false).textColor, QColor(255, 0, 0));
    const platform::CellPaint riskCell = orders.cellPaint(orders.model()->index(0, risk), false);
    EXPECT_FALSE(riskCell.picture.isNull());
    EXPECT_TRUE(riskCell.text.isEmpty());

    platform::DBGrid& lists = *tab->DBGrid_MandatListen;
    QStringList titles;
    for (const platform::DBGrid::Column& c : lists.columns())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{"Liste", "Eintrag", "Listentyp", "Status", "erstellt"}));
    ASSERT_EQ(lists.model()->rowCount(), 1);
    EXPECT_EQ(lists.cellPaint(lists.model()->index(0, 0), false).textColor, QApplication::palette().color(QPalette::Dark));
    titles.clear();
    for (const platform::DBGrid::Column& c : tab->DBGrid_MandatParts->columns())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{"Menge", "Bauteil", "Gruppe"}));
}

TEST(uMainTabReparaturTextsTest, EveryTextHasAnEnglishEntry)
{
    testsupport::expectEnglishTexts(umaintabreparatur_ResourceStrings());
}

}  // namespace
