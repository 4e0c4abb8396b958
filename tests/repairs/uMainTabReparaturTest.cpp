/*
 * Tests the repair orders page of the started program: icons, list choices, typed and pick-list
 * filters, deleting and its checks, kept settings, the details panel, bin colours, refresh, page
 * switching, English tab names, text colours, grid columns, a picture, and the wording of the
 * delete questions. The fixture starts the program with the repairs module, logs in a user with
 * rrepv and rrepe set and finds the page. Its helpers insert rows, count rows, pick a filter field
 * and walk ZQuery_Mandate to collect the listed ids. Most tests insert rows first, then call
 * ShowMandateTab so the page reads them, and then compare listed() or widget state.
 */
#include "TestPaths.h"
#include "core/SessionFixture.h"

#include "core/ToolIcons.h"
#include "repairs/LieferantenList.h"
#include "repairs/Module.h"
#include "repairs/PartGroupList.h"
#include "repairs/ReparaturClosed.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"
#include "repairs/uMainTabInfo.h"
#include "repairs/uMainTabReparatur.h"
#include "repairs/uMainTabReparatur_resstrings.h"
#include "repairs/uMainTabParts.h"
#include "repairs/uMainTabRepMeldeList.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include "platform/text/Translation.h"
#include "platform/ui/DBGrid.h"
#include "support/ClippedTexts.h"
#include "platform/ui/DBRichMemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// The running program with the repairs plugged in and a user with the right to edit orders.
class uMainTabReparaturTest : public SessionFixture {
protected:
    // Login is asserted with rrepe 1 before any test runs, since the delete and edit buttons are
    // checked against that user.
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
    // Returns max(id) of the table as the id of the row just inserted.
    int insert(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    // Every order gets risiko 1. A locid of 0 means the fixture's site. The ticket goes into
    // quotes unchanged, so callers pass quotes and backslashes already doubled for SQL.
    int order(int vlist, int status, int repdone = 0, int locid = 0, const char* ticket = "T")
    {
        return insert(QStringLiteral("mandate"), QStringLiteral("locid, vlist, status, repdone, ticket, risiko"),
                      QStringLiteral("%1, %2, %3, %4, '%5', 1").arg(locid ? locid : site).arg(vlist).arg(status).arg(repdone).arg(ticket));
    }
    // The argument follows "from", so it is a table name with an optional where clause.
    int count(const QString& tableAndCondition)
    {
        return db->scalar(QStringLiteral("select count(*) from ") + tableAndCondition).toInt();
    }
    // The field choice set to the field of the code.
    void chooseField(int code)
    {
        const int index = tab->ComboBox_RepUserFilter->findData(code);
        ASSERT_GT(index, 0) << code;
        tab->ComboBox_RepUserFilter->setCurrentIndex(index);
    }
    QStringList values() const
    {
        QStringList texts;
        for (int i = 0; i < tab->ComboBox_RepUserFilterSets->count(); ++i)
            texts << tab->ComboBox_RepUserFilterSets->itemText(i);
        return texts;
    }
    // Walks the query from first to eof, which moves its cursor. Tests that check the current
    // order afterwards move the cursor back.
    QList<int> listed()
    {
        QList<int> ids;
        platform::Query& q = data->ZQuery_Mandate;
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName(QStringLiteral("mid")).asInteger();
        return ids;
    }
    static void settle(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
            QApplication::processEvents();
    }
    ScriptedInteraction prompts;
    uMainTabReparatur* tab = nullptr;
};
// Every print command of the repairs' pages shows the printer, none a floppy disk or a page.
TEST_F(uMainTabReparaturTest, PrintButtonsShowThePrintIcon)
{
    // The reference image is the print icon at 32 px; each button's icon must render to the same
    // pixels.
    const QImage print = ToolIcon(QStringLiteral("document-print")).pixmap(32, 32).toImage();
    for (const char* name : {"ToolButton_RepPrint", "ToolButton_RepMessageListPrint", "ToolButton_InboxPrint",
                             "ToolButton_InboxEmptyPrint"}) {
        const auto* button = form->findChild<QToolButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->icon().pixmap(32, 32).toImage(), print) << name;
    }
}

// Two commands of one tool bar never share one icon.
TEST_F(uMainTabReparaturTest, CommandsShowTheirOwnIcons)
{
    // A missing button fails the check and yields an empty image, so the remaining comparisons
    // still run.
    const auto image = [&](const char* name) {
        const auto* button = form->findChild<QToolButton*>(QLatin1String(name));
        EXPECT_TRUE(button) << name;
        return button ? button->icon().pixmap(32, 32).toImage() : QImage();
    };
    const QList<const char*> parts{"ToolButton_PartAdd", "ToolButton_PartEdit", "ToolButton_PartDel",
                                   "ToolButton_LieferantList", "ToolButton_PartGroupList"};
    // Each pair of the five part commands is compared once, with i < j.
    for (int i = 0; i < parts.size(); ++i)
        for (int j = i + 1; j < parts.size(); ++j)
            EXPECT_NE(image(parts[i]), image(parts[j])) << parts[i] << " and " << parts[j];
    // Closing the clearing list and confirming one clearing are two commands.
    EXPECT_NE(image("ToolButton_InboxEmptyListDone"), image("ToolButton_InboxEmptying"));
}

TEST_F(uMainTabReparaturTest, ListChoicesSelectTheSitesOrders)
{
    // order(vlist, status, repdone): two vlist 0 orders, one of them repdone, and three vlist 1
    // orders.
    const int observation = order(0, -1);
    const int open = order(1, 0);
    const int blocked = order(1, 3);
    const int repaired = order(1, 4);
    const int done = order(0, -1, 1);
    db->exec(QStringLiteral("insert into standorte (systemid, standort) values ('%1', 'Werk Süd')").arg(SystemId));
    // An order at a second site that no choice may list.
    order(1, 4, 0, db->scalar("select max(id) from standorte").toInt());
    tab->ShowMandateTab();
    tab->ComboBox_SortOrder->setCurrentIndex(0);  // by entry, ascending
    struct Case {
        int index;
        QList<int> ids;
    };
    // With this data: index 0 lists every order of the site, 1 the vlist 1 orders with status 0 or
    // 3, 2 the vlist 0 orders, and 3 those with status 4 or repdone 1.
    for (const Case& c : {Case{0, {observation, open, blocked, repaired, done}}, Case{1, {open, blocked}},
                          Case{2, {observation, done}}, Case{3, {repaired, done}}}) {
        tab->ComboBox_RepFilter->setCurrentIndex(c.index);
        EXPECT_EQ(listed(), c.ids) << c.index;
    }
    // Checking the option reverses the sort, so the last choice, index 3, now lists done before
    // repaired.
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
    // Two entries for one order still give a single row.
    ASSERT_EQ(listed(), QList<int>{id});
    platform::Query& q = data->ZQuery_Mandate;
    // ListEntrys counts both entries, and sl_typ comes from the second list, typ 1.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ListEntrys")).asInteger(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("sl_typ")).asInteger(), 1);
    // An order on a list cannot be deleted.
    EXPECT_FALSE(tab->ToolButton_RepDel->isEnabled());
}

TEST_F(uMainTabReparaturTest, TypedFilterTakesQuotesAndWildcardsAsText)
{
    const int quoted = order(1, 0, 0, 0, "O''Brien*");
    const int plain = order(1, 0, 0, 0, "OBrien");
    const int path = order(1, 0, 0, 0, "C:\\\\temp");
    tab->ShowMandateTab();
    tab->ComboBox_SortOrder->setCurrentIndex(0);
    chooseField(RepFilterCodes::Ticket);
    QComboBox* value = tab->ComboBox_RepUserFilterSets;
    ASSERT_TRUE(value->isEditable());
    ASSERT_TRUE(value->isEnabled());
    struct Case {
        QString typed;
        QList<int> ids;
    };
    for (const Case& c : {Case{"O'Brien*", {quoted}}, Case{"%", {}}, Case{"brien", {quoted, plain}},
                          Case{"\\", {path}}, Case{"?:", {path}}, Case{"", {quoted, plain, path}}}) {
        value->setEditText(c.typed);
        EXPECT_EQ(listed(), c.ids) << c.typed.toStdString();
    }
    // The order number is typed too, and matched as text.
    chooseField(RepFilterCodes::Entry);
    value->setEditText(QString::number(plain));
    EXPECT_EQ(listed(), QList<int>{plain});
    // Only the plain order is listed, because no other order's number contains its digits here.
    EXPECT_EQ(ListFilter.RepairFilter, QStringLiteral("mid  LIKE '*%1*'").arg(plain));
}

// Installations, levels, groups and parts of the site's orders, each name once and by name; the
// clearing options, the current clearings and the risk groups as fixed lists.
TEST_F(uMainTabReparaturTest, PickListsOfferTheSitesValuesAndFilterByTheChosenOne)
{
    const int otherSite = insert(QStringLiteral("standorte"), QStringLiteral("systemid, standort"),
                                 QStringLiteral("'%1', 'Werk Süd'").arg(SystemId));
    const int hallB = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung"), QStringLiteral("%1, 'Halle B'").arg(site));
    const int hallA = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung"), QStringLiteral("%1, 'Halle A'").arg(site));
    const int hallC = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung"), QStringLiteral("%1, 'Halle C'").arg(site));
    const int foreign = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung"), QStringLiteral("%1, 'Fremd'").arg(otherSite));
    const int beams = insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("%1, 'Träger'").arg(site));
    const int posts = insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("%1, 'Stützen'").arg(site));
    const int beam = insert(QStringLiteral("teile"), QStringLiteral("locid, partgroup, bezeichnung"), QStringLiteral("%1, %2, 'Traverse 2700'").arg(site).arg(beams));
    const int post = insert(QStringLiteral("teile"), QStringLiteral("locid, partgroup, bezeichnung"), QStringLiteral("%1, %2, 'Rahmen 6000'").arg(site).arg(posts));
    // Quotes in level are doubled, so "O'1" can be stored.
    auto add = [&](int anlage, const QString& level, int group, int part, int risiko, int emptying, int status, int locid = 0) {
        return insert(QStringLiteral("mandate"),
                      QStringLiteral("locid, vlist, anlage_id, level, group_id, bauteil_id, risiko, emptying, status"),
                      QStringLiteral("%1, 1, %2, '%3', %4, %5, %6, %7, %8")
                          .arg(locid ? locid : site).arg(anlage).arg(QString(level).replace(u'\'', QStringLiteral("''"))).arg(group).arg(part).arg(risiko).arg(emptying).arg(status));
    };
    const int red = add(hallB, "2", beams, beam, 3, 2, 0);             // current clearing: waiting to be put on a list
    const int green = add(hallA, "10", posts, post, 1, 1, 0);
    const int reported = add(hallB, "2", beams, beam, 2, 2, 1);        // current clearing: on a reported list
    const int openList = add(hallC, "O'1", beams, post, 2, 2, 1);     // on an open list: no current clearing
    // An order and hall at another site whose names must not reach the pick lists.
    add(foreign, "99", beams, beam, 3, 2, 0, otherSite);
    const int reportedList = insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status"), QStringLiteral("%1, 0, 1").arg(site));
    const int open = insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status"), QStringLiteral("%1, 0, 0").arg(site));
    insert(QStringLiteral("statuslistentry"), QStringLiteral("statuslist_id, mandat_id"), QStringLiteral("%1, %2").arg(reportedList).arg(reported));
    insert(QStringLiteral("statuslistentry"), QStringLiteral("statuslist_id, mandat_id"), QStringLiteral("%1, %2").arg(open).arg(openList));
    tab->ShowMandateTab();
    tab->ComboBox_SortOrder->setCurrentIndex(0);
    // The four orders of the site in entry order.
    const QList<int> all{red, green, reported, openList};
    ASSERT_EQ(listed(), all);

    using namespace RepFilterCodes;
    struct Case {
        int field;
        QStringList values;
        int chosen;  // index of the value chosen
        QList<int> ids;
    };
    // Values come after an empty first entry, once each and sorted as text, so "10" precedes "2".
    // Risk index 2 picks risiko 2. Emptying index 2 picks emptying 2, and index 4 the current
    // clearings, here red and reported.
    for (const Case& c : {Case{Installation, {"", "Halle A", "Halle B", "Halle C"}, 2, {red, reported}},
                          Case{Installation, {"", "Halle A", "Halle B", "Halle C"}, 1, {green}},
                          Case{Installation, {"", "Halle A", "Halle B", "Halle C"}, 3, {openList}},
                          Case{Level, {"", "10", "2", "O'1"}, 3, {openList}},
                          Case{Level, {"", "10", "2", "O'1"}, 2, {red, reported}},
                          Case{Risk, {"", "Rot", "Orange", "Grün"}, 2, {reported, openList}},
                          Case{Group, {"", "Stützen", "Träger"}, 2, {red, reported, openList}},
                          Case{Part, {"", "Rahmen 6000", "Traverse 2700"}, 1, {green, openList}},
                          Case{Emptying,
                               {"", "Beräumung nicht notwendig", "Beräumung notwendig", "Beräumung durchgeführt",
                                "aktuelle Beräumungs Aufträge"},
                               2, {red, reported, openList}},
                          Case{Emptying, {}, 4, {red, reported}}}) {
        // Changing the field resets the value, so the whole list is back before the next value is
        // chosen.
        if (tab->ComboBox_RepUserFilter->currentData().toInt() != c.field) {
            chooseField(c.field);
            EXPECT_EQ(listed(), all) << "a new field clears the filter";
        }
        // No pick-list field lets the user type.
        EXPECT_FALSE(tab->ComboBox_RepUserFilterSets->isEditable());
        // The last case leaves the value list empty, so the list just compared is not compared
        // again.
        if (!c.values.isEmpty()) {
            EXPECT_EQ(values(), c.values) << c.field;
        }
        tab->ComboBox_RepUserFilterSets->setCurrentIndex(c.chosen);
        EXPECT_EQ(listed(), c.ids) << c.field << ' ' << c.chosen;
    }
    // The empty entry removes the filter and leaves ListFilter.RepairFilter empty.
    tab->ComboBox_RepUserFilterSets->setCurrentIndex(0);
    EXPECT_EQ(listed(), all);
    EXPECT_TRUE(ListFilter.RepairFilter.isEmpty());
    tab->ComboBox_RepUserFilterSets->setCurrentIndex(1);
    // Field index 0 disables the value box and lists every order, even with a value chosen before.
    tab->ComboBox_RepUserFilter->setCurrentIndex(0);
    EXPECT_FALSE(tab->ComboBox_RepUserFilterSets->isEnabled());
    EXPECT_EQ(listed(), all);
}

TEST_F(uMainTabReparaturTest, DeleteRemovesTheOrderWithItsBookings)
{
    const int id = order(1, 0);
    insert(QStringLiteral("mandatparts"), QStringLiteral("mandat_id, part_id, menge"), QStringLiteral("%1, 1, 2").arg(id));
    tab->ShowMandateTab();
    EXPECT_TRUE(tab->ToolButton_RepDel->isEnabled());
    // Answered Yes, the question naming the order removes both the order and its booking.
    prompts.expectMessageContaining(QStringLiteral("Auftrag %1 (").arg(id), Answer::Yes);
    tab->ToolButton_RepDelClick();
    EXPECT_EQ(count(QStringLiteral("mandate where id = %1").arg(id)), 0);
    EXPECT_EQ(count(QStringLiteral("mandatparts where mandat_id = %1").arg(id)), 0);
    EXPECT_TRUE(listed().isEmpty());
}

// Another workstation acts between the list's read and the delete.
TEST_F(uMainTabReparaturTest, DeleteRefusesAnOrderPutOnAListOrReleasedMeanwhile)
{
    struct Case {
        const char* meanwhile;
        QString sql;
    };
    // With status 2 and no list entry the delete starts enabled.
    const int id = order(1, 2);
    insert(QStringLiteral("mandatparts"), QStringLiteral("mandat_id, part_id, menge"), QStringLiteral("%1, 1, 2").arg(id));
    const QString before = db->scalar(QStringLiteral("select concat(status, '/', repdone) from mandate where id = %1").arg(id)).toString();
    const Case cases[] = {
        {"clearing ordered",
         QStringLiteral("insert into statuslisten (locid, typ, status) values (%1, 0, 0);"
                        "insert into statuslistentry (statuslist_id, mandat_id) values (last_insert_id(), %2);"
                        "update mandate set status = 0 where id = %2")
             .arg(site)
             .arg(id)},
        {"released", QStringLiteral("update mandate set status = 5, repdone = 1 where id = %1").arg(id)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        // Each case starts over with no list entries at all and the order at status 2 and repdone
        // 0.
        db->exec(QStringLiteral("delete from statuslistentry"));
        db->exec(QStringLiteral("update mandate set status = 2, repdone = 0 where id = %1").arg(id));
        tab->ShowMandateTab();
        ASSERT_TRUE(tab->ToolButton_RepDel->isEnabled());
        // The change comes after the page has read the order, one statement at a time, split at
        // ';'.
        for (const QString& statement : c.sql.split(u';'))
            db->exec(statement);
        // The state after the other workstation's change, which the refused delete must leave as
        // it is.
        const QString changed = db->scalar(QStringLiteral("select concat(status, '/', repdone, '/', "
                                                          "(select count(*) from statuslistentry)) from mandate where id = %1")
                                               .arg(id))
                                    .toString();
        // The question is still asked and answered Yes, and the refusal rsordernotdeletable must
        // follow.
        prompts.expectMessageContaining(QStringLiteral("Auftrag %1 (").arg(id), Answer::Yes);
        prompts.expectMessage(rsordernotdeletable);
        tab->ToolButton_RepDelClick();
        // Both expected prompts were used.
        EXPECT_EQ(prompts.pendingExpectations(), 0u);
        EXPECT_EQ(db->scalar(QStringLiteral("select concat(status, '/', repdone, '/', "
                                            "(select count(*) from statuslistentry)) from mandate where id = %1")
                                 .arg(id))
                      .toString(),
                  changed);
        EXPECT_EQ(count(QStringLiteral("mandatparts where mandat_id = %1").arg(id)), 1);
    }
    // Confirms that the order really started at status 2 and repdone 0.
    EXPECT_EQ(before, QStringLiteral("2/0"));
}

TEST_F(uMainTabReparaturTest, ChoicesComeBackAfterLeavingAndShowing)
{
    tab->ShowMandateTab();
    tab->ComboBox_RepFilter->setCurrentIndex(2);
    tab->ComboBox_RepUserFilter->setCurrentIndex(9);  // "Risiko"
    tab->ComboBox_RepUserFilterSets->setCurrentIndex(1);
    tab->ComboBox_SortOrder->setCurrentIndex(4);
    tab->CheckBox_SortOrderOption->setChecked(true);
    tab->ToolButton_RepDetailsVisibleOff->click();
    // Turning details off hides Panel52.
    EXPECT_TRUE(tab->Panel52->isHidden());
    tab->LeaveMandateTab();
    tab->ShowMandateTab();
    EXPECT_EQ(tab->ComboBox_RepFilter->currentIndex(), 2);
    EXPECT_EQ(tab->ComboBox_RepUserFilter->currentIndex(), 9);
    // The filter, field, sort, option and details choice survive leaving and showing again. Only
    // the field's value resets to index 0, and the value box stays enabled because a field is
    // still chosen.
    EXPECT_EQ(tab->ComboBox_RepUserFilterSets->currentIndex(), 0) << "the field's value is not kept";
    EXPECT_TRUE(tab->ComboBox_RepUserFilterSets->isEnabled());
    EXPECT_TRUE(tab->Panel52->isHidden());
    EXPECT_TRUE(tab->ToolButton_RepDetailsVisibleOff->isChecked());
    EXPECT_FALSE(tab->ToolButton_RepDetailsVisible->isChecked());
    EXPECT_EQ(tab->ComboBox_SortOrder->currentIndex(), 4);
    EXPECT_TRUE(tab->CheckBox_SortOrderOption->isChecked());
    // When checked, the option box shows a downward triangle.
    EXPECT_EQ(tab->CheckBox_SortOrderOption->text(), QStringLiteral("\u25BC"));
    tab->ToolButton_RepDetailsVisible->click();
    tab->LeaveMandateTab();
    tab->ShowMandateTab();
    EXPECT_FALSE(tab->Panel52->isHidden());
}

TEST_F(uMainTabReparaturTest, DetailsFollowTheCurrentOrder)
{
    AppConfig.TicketUrl = QStringLiteral("https://tickets.example/issue");
    const int inspection = insert(QStringLiteral("kontrollen"), QStringLiteral("locid, typ, status, start"),
                                  QStringLiteral("%1, 1, 2, '2026-03-05'").arg(site));
    const int anna = db->scalar("select id from users where login = 'anna'").toInt();
    const int shown = order(1, 0, 0, 0, "4711");
    // The C++ \n puts a real newline between the two bins. bincount 3 is stored on its own and is
    // not the number of bins listed.
    db->exec(QStringLiteral("update mandate set risiko = 3, bins = 'A-01-2\nA-01-3', bincount = 3, kontroll_id = %1,"
                            " erstellt_date = '2026-03-05 09:15:00', erstellt_user = %2,"
                            " beschreibung = concat('{', char(92), 'rtf1 Traverse verbogen', char(92), 'par}') where id = %3")
                 .arg(inspection).arg(anna).arg(shown));
    // An order with vlist 0, status -1 and an empty ticket, for the empty case.
    const int bare = order(0, -1, 0, 0, "");
    tab->ShowMandateTab();
    tab->ComboBox_SortOrder->setCurrentIndex(0);
    ASSERT_EQ(listed(), (QList<int>{shown, bare}));
    // listed() left the cursor past the end; first() makes the detailed order current again.
    data->ZQuery_Mandate.first();

    EXPECT_EQ(tab->Panel_MandatStatus->text(), QStringLiteral("Auftrag zur Beräumung erstellt"));
    EXPECT_EQ(tab->Panel_MandatStatus->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(tab->DBText_MandatErstellt->text(), QStringLiteral("05.03.2026 - 09:15   (Vor anna)"));
    EXPECT_FALSE(tab->DBText_MandatErstellt->isHidden());
    // The order has no update stamp, so its updated line stays hidden.
    EXPECT_TRUE(tab->DBText_MandatUpdated->isHidden()) << "never changed";
    // The inspection is shown with its id and its start date.
    EXPECT_EQ(tab->Label_MandatKontrolle->text(), QStringLiteral("Externe Kontrolle (%1)  - 05.03.2026").arg(inspection));
    EXPECT_EQ(tab->DBText_MandatTicket->text(), QStringLiteral("4711"));
    // With both a ticket and a ticket address, the label takes the link colour.
    EXPECT_EQ(tab->DBText_MandatTicket->palette().color(QPalette::WindowText), tab->DBText_MandatTicket->palette().color(QPalette::Link));
    EXPECT_EQ(tab->DBText_MandatBinCount->text(), QStringLiteral("3"));
    ASSERT_EQ(tab->ListBox_MandateBins->count(), 2);
    EXPECT_EQ(tab->ListBox_MandateBins->item(1)->text(), QStringLiteral("A-01-3"));
    EXPECT_EQ(tab->RichMemo_MandatBeschreibung->plainText().trimmed(), QStringLiteral("Traverse verbogen"));
    EXPECT_FALSE(tab->GroupBox_MandatBeschreibung->isHidden());
    // Delete is off for an order whose inspection was inserted with status 2.
    EXPECT_FALSE(tab->ToolButton_RepDel->isEnabled()) << "the order's inspection is closed";
    // A left-button release at (2,2) acts as the click on the ticket.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tab->DBText_MandatTicket, &release);
    // The opened address is the ticket address, a slash and the ticket.
    EXPECT_EQ(prompts.openedDocuments(), QStringList{"https://tickets.example/issue/4711"});

    // The second order clears the bins, inspection, description, link colour and creation line,
    // and enables delete.
    data->ZQuery_Mandate.next();
    EXPECT_TRUE(tab->ListBox_MandateBins->count() == 0);
    EXPECT_TRUE(tab->Label_MandatKontrolle->text().isEmpty());
    EXPECT_EQ(tab->DBText_MandatTicket->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
    EXPECT_TRUE(tab->RichMemo_MandatBeschreibung->plainText().isEmpty());
    EXPECT_TRUE(tab->DBText_MandatErstellt->isHidden());
    EXPECT_TRUE(tab->ToolButton_RepDel->isEnabled());
    QApplication::sendEvent(tab->DBText_MandatTicket, &release);
    // An empty ticket opens no second document.
    EXPECT_EQ(prompts.openedDocuments().size(), 1) << "no ticket, no address";

    // A ticket filter that matches nothing empties the list. The status text goes, the ticket and
    // bins hide, and edit and print are disabled.
    chooseField(RepFilterCodes::Ticket);
    tab->ComboBox_RepUserFilterSets->setEditText(QStringLiteral("none such"));
    EXPECT_TRUE(tab->Panel_MandatStatus->text().isEmpty());
    EXPECT_TRUE(tab->DBText_MandatTicket->isHidden());
    EXPECT_TRUE(tab->GroupBox_MandatBins->isHidden());
    EXPECT_FALSE(tab->ToolButton_RepEdit->isEnabled());
    EXPECT_FALSE(tab->ToolButton_RepPrint->isEnabled());
}

TEST_F(uMainTabReparaturTest, BinsListAlternatesTheRowColours)
{
    // Rows alternate between the two configured colours, starting with the first.
    AppConfig.RowColor1 = QStringLiteral("clYellow");
    AppConfig.RowColor2 = QStringLiteral("clAqua");
    const int id = order(1, 0);
    db->exec(QStringLiteral("update mandate set bins = 'B1\nB2\nB3' where id = %1").arg(id));
    tab->ShowMandateTab();
    QListWidget* bins = tab->ListBox_MandateBins;
    ASSERT_EQ(bins->count(), 3);
    // The form is shown and the page made current, so the list is painted before the grab.
    form->resize(1200, 800);
    form->show();
    form->ShowPage(form->TabSheet_Reparaturen);
    QApplication::processEvents();
    const QImage shot = bins->viewport()->grab().toImage();
    auto backgroundOf = [&](int row) {
        const QRect r = bins->visualItemRect(bins->item(row));
        // Samples two pixels in from the right edge at mid-height, away from the item text.
        return shot.pixelColor(r.right() - 2, r.center().y());
    };
    // Rows 0 and 2 take the first colour and row 1 the second: yellow, cyan, yellow.
    EXPECT_EQ(backgroundOf(0), QColor(Qt::yellow));
    EXPECT_EQ(backgroundOf(1), QColor(Qt::cyan));
    EXPECT_EQ(backgroundOf(2), QColor(Qt::yellow));
}

TEST_F(uMainTabReparaturTest, RefreshKeepsTheOrderItsBookingAndItsListEntry)
{
    // An earlier order, so the kept order is not the first row.
    order(1, 1);
    const int id = order(1, 1, 0, 0, "alt");
    insert(QStringLiteral("mandatparts"), QStringLiteral("mandat_id, part_id, menge"), QStringLiteral("%1, 1, 2").arg(id));
    const int booking = insert(QStringLiteral("mandatparts"), QStringLiteral("mandat_id, part_id, menge"), QStringLiteral("%1, 2, 5").arg(id));
    // A reported list with the older update date, and an open list with the later one, both
    // holding the order.
    const int list = insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status, update_date"), QStringLiteral("%1, 0, 1, '2026-01-02'").arg(site));
    const int openList = insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status, update_date"), QStringLiteral("%1, 1, 0, '2026-02-02'").arg(site));
    for (int l : {list, openList})
        insert(QStringLiteral("statuslistentry"), QStringLiteral("statuslist_id, mandat_id"), QStringLiteral("%1, %2").arg(l).arg(id));
    tab->ShowMandateTab();
    tab->ComboBox_SortOrder->setCurrentIndex(0);
    platform::Query& orders = data->ZQuery_Mandate;
    platform::Query& parts = data->ZQuery_MandatePartList;
    platform::Query& lists = data->ZQuery_MandateMeldeList;
    ASSERT_TRUE(orders.locate(QStringLiteral("mid"), id));
    ASSERT_TRUE(parts.locate(QStringLiteral("rplid"), booking));
    ASSERT_TRUE(lists.locate(QStringLiteral("slid"), list));
    // The older list is not first, so a refresh that fell back to the first row would fail here.
    ASSERT_GT(lists.recNo(), 1) << "the older list is not the first";
    // Between reading and refreshing, a new order appears and the kept order's ticket changes.
    const int added = order(1, 0);
    db->exec(QStringLiteral("update mandate set ticket = 'neu' where id = %1").arg(id));
    tab->ToolButton_RepRefresh->click();
    // The same order stays current with its ticket read anew, its booking and list entry are
    // current again, and the new order is listed.
    EXPECT_EQ(orders.fieldByName(QStringLiteral("mid")).asInteger(), id);
    EXPECT_EQ(tab->DBText_MandatTicket->text(), QStringLiteral("neu"));
    EXPECT_EQ(parts.fieldByName(QStringLiteral("rplid")).asInteger(), booking);
    EXPECT_EQ(lists.fieldByName(QStringLiteral("slid")).asInteger(), list);
    EXPECT_TRUE(listed().contains(added));
}

TEST_F(uMainTabReparaturTest, TheListsPageStoresTheOrdersSettingsAndTheRepairsPageOpensOnTheOrders)
{
    form->ShowPage(form->TabSheet_Reparaturen);
    tab->ComboBox_SortOrder->setCurrentIndex(3);
    form->PageControl_MandatDetails->setCurrentWidget(form->TabSheet_MandatDetailsListen);
    form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_CallList);
    // Switching to the lists page has written sort index 3 to usersets as srt, in the row for dbg
    // 1400.
    EXPECT_EQ(db->scalar(QStringLiteral("select srt from usersets where users_id = %1 and dbg = 1400").arg(CurrentUser.Id)).toInt(), 3);
    form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_Mandate);
    EXPECT_EQ(tab->ComboBox_SortOrder->currentIndex(), 3);
    form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_CallList);
    // After leaving the repairs page and coming back, it opens on the orders, and the details open
    // on their first tab, whatever was current before.
    form->ShowPage(form->TabSheet_Info);
    form->ShowPage(form->TabSheet_Reparaturen);
    EXPECT_EQ(form->PageControl_Reparaturen->currentWidget(), form->TabSheet_Mandate);
    EXPECT_EQ(form->PageControl_MandatDetails->currentWidget(), tab->TabSheet_MandatDetailsInfo);
}

// German calls both the site's report lists and the order's detail page "Listen"; in English the two
// tabs read apart.
TEST_F(uMainTabReparaturTest, ReportListsAndTheOrdersListsAreNamedApartInEnglish)
{
    auto tabTexts = [](const QTabWidget* tabs) {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    };
    form->ShowPage(form->TabSheet_Reparaturen);
    EXPECT_EQ(tabTexts(form->PageControl_Reparaturen), QStringList({"Aufträge", "Listen"}));
    EXPECT_EQ(tabTexts(form->PageControl_MandatDetails), QStringList({"Details", "Teile", "Listen"}));

    // Loads English from the source tree's lang folder. The page is left and shown again so that
    // its tab texts are set anew.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    form->ShowPage(form->TabSheet_Info);
    form->ShowPage(form->TabSheet_Reparaturen);
    EXPECT_EQ(tabTexts(form->PageControl_Reparaturen), QStringList({"Orders", "Report Lists"}));
    EXPECT_EQ(tabTexts(form->PageControl_MandatDetails), QStringList({"Details", "Parts", "Lists"}));
}

TEST(uMainTabReparaturColorsTest, OrderTextColourFollowsStatusClearingAndRepaired)
{
    // An invalid QColor means no colour of its own.
    const QColor blue(0, 0, 255), brown(128, 64, 0), green(0, 128, 0), red(255, 0, 0), none;
    const QColor grey = QApplication::palette().color(QPalette::Dark);
    struct Case {
        int status, emptying, repdone;
        QColor expected;
    };
    // repdone 1 gives the palette's Dark colour, even for status 3, which is otherwise red.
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
    // The entry column of the order with status 3 is painted red.
    EXPECT_EQ(orders.cellPaint(orders.model()->index(0, entry), false).textColor, QColor(255, 0, 0));
    const platform::CellPaint riskCell = orders.cellPaint(orders.model()->index(0, risk), false);
    // The risk cell paints a picture in place of text.
    EXPECT_FALSE(riskCell.picture.isNull());
    EXPECT_TRUE(riskCell.text.isEmpty());

    platform::DBGrid& lists = *tab->DBGrid_MandatListen;
    QStringList titles;
    for (const platform::DBGrid::Column& c : lists.columns())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{"Liste", "Eintrag", "Listentyp", "Status", "erstellt"}));
    ASSERT_EQ(lists.model()->rowCount(), 1);
    // The row of the reported list is painted in the palette's Dark colour.
    EXPECT_EQ(lists.cellPaint(lists.model()->index(0, 0), false).textColor, QApplication::palette().color(QPalette::Dark));
    titles.clear();
    for (const platform::DBGrid::Column& c : tab->DBGrid_MandatParts->columns())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{"Menge", "Bauteil", "Gruppe"}));
}

// A picture of the page with a site's orders, written to the folder named by KARVEX_SCREENSHOT_DIR
// (for a look at it), else to a temporary one.
TEST_F(uMainTabReparaturTest, PictureOfThePageWithOrdersAndTheirDetails)
{
    QTemporaryDir scratch;
    // The temporary path is used only when the variable is not set at all.
    const QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR", scratch.path());
    QDir().mkpath(folder);
    // The logged-in user is renamed and becomes creator and last changer of every order.
    const int vera = db->scalar("select id from users where login = 'anna'").toInt();
    db->exec(QStringLiteral("update users set vorname = 'Vera', nachname = 'Keller' where id = %1").arg(vera));
    const int north = insert("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Nord'").arg(site));
    const int south = insert("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Süd'").arg(site));
    const int rowN = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, '03'").arg(north));
    const int rowS = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, '11'").arg(south));
    const int beams = insert("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Traversen'").arg(site));
    const int frames = insert("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Rahmen'").arg(site));
    const int beam = insert("teile", "locid, partgroup, bezeichnung, bestand", QStringLiteral("%1, %2, 'Traverse 2700 mm', 14").arg(site).arg(beams));
    const int frame = insert("teile", "locid, partgroup, bezeichnung, bestand", QStringLiteral("%1, %2, 'Rahmenstütze 6000', 3").arg(site).arg(frames));
    const int guard = insert("teile", "locid, partgroup, bezeichnung, bestand", QStringLiteral("%1, %2, 'Anfahrschutz', 8").arg(site).arg(frames));
    const int inspection = insert("kontrollen", "locid, typ, status, start", QStringLiteral("%1, 1, 1, '2026-11-03'").arg(site));
    struct Order {
        int anlage, row;
        const char* level;
        const char* position;
        int group, part, risiko, emptying, status, vlist, repdone;
        const char* ticket;
    };
    const Order orders[] = {
        {north, rowN, "2", "03-014-2", beams, beam, 3, 2, 0, 1, 0, "INC-20417"},
        {north, rowN, "4", "03-015-4", beams, beam, 2, 2, 1, 1, 0, ""},
        {south, rowS, "1", "11-002-1", frames, frame, 3, 3, 2, 1, 0, "INC-20388"},
        {south, rowS, "0", "11-007-0", frames, guard, 1, 1, -1, 0, 0, ""},
        {north, rowN, "3", "03-021-3", beams, beam, 3, 3, 3, 1, 0, "INC-20102"},
        {south, rowS, "5", "11-030-5", frames, frame, 2, 0, 0, 1, 0, ""},
        {north, rowN, "1", "03-002-1", frames, guard, 1, 1, 4, 1, 0, "INC-19950"},
        {south, rowS, "2", "11-011-2", beams, beam, 2, 1, -1, 0, 1, ""},
    };
    QList<int> ids;
    // The position fills both position and bins. The creation minute is 10 plus the number of
    // orders already inserted, so the minutes run from 10 to 17.
    for (const Order& o : orders)
        ids << insert(QStringLiteral("mandate"),
                   "locid, anlage_id, row_id, level, position, bins, bincount, group_id, bauteil_id, risiko, emptying, status, vlist,"
                   " repdone, ticket, plaintext, kontroll_id, erstellt_date, erstellt_user, laststatus_date, laststatus_user",
                   QStringLiteral("%1, %2, %3, '%4', '%5', '%5', 1, %6, %7, %8, %9, %10, %11, %12, '%13', 'Stapler angefahren', %14,"
                                  " '2026-11-03 10:%15:00', %16, '2026-11-20 14:05:00', %16")
                       .arg(site).arg(o.anlage).arg(o.row).arg(QLatin1String(o.level), QLatin1String(o.position))
                       .arg(o.group).arg(o.part).arg(o.risiko).arg(o.emptying).arg(o.status).arg(o.vlist).arg(o.repdone)
                       .arg(QLatin1String(o.ticket)).arg(inspection).arg(10 + ids.size()).arg(vera));
    db->exec(QStringLiteral("update mandate set bins = '03-014-2\\n03-014-3\\n03-015-2', bincount = 3,"
                            " beschreibung = concat('{', char(92), 'rtf1 Traverse im Fach 3 verbogen, Sicherungsstift fehlt.', char(92), 'par}')"
                            " where id = %1").arg(ids[0]));
    insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 2").arg(ids[0]).arg(beam));
    insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 1").arg(ids[0]).arg(guard));
    const int clearing = insert("statuslisten", "locid, typ, status, erstellt_date, update_date", QStringLiteral("%1, 0, 1, '2026-11-04 08:00', '2026-11-05 09:30'").arg(site));
    insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(clearing).arg(ids[1]));

    form->showNormal();
    form->resize(1280, 760);
    AppConfig.TicketUrl = QStringLiteral("https://tickets.example");
    AppConfig.RowColor1 = QStringLiteral("clWhite");
    AppConfig.RowColor2 = QStringLiteral("$00F0F0F0");
    AppConfig.SelectionColor = QStringLiteral("$00C08000");
    form->ShowPage(form->TabSheet_Reparaturen);
    settle(20);
    ASSERT_EQ(form->DBGrid_Mandate->model()->rowCount(), 8);
    ASSERT_TRUE(data->ZQuery_Mandate.locate("mid", ids[0]));
    settle(20);
    EXPECT_TRUE(tab->Panel_MandatStatus->isVisible());
    EXPECT_EQ(tab->ListBox_MandateBins->count(), 3);
    // Here the link is checked by the label's text colour matching its link colour.
    EXPECT_EQ(tab->DBText_MandatTicket->palette().color(QPalette::WindowText), tab->DBText_MandatTicket->palette().color(QPalette::Link))
        << "a ticket with the ticket address is a link";

    const QPixmap shot = form->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = folder + QStringLiteral("/orders_tab.png");
    EXPECT_TRUE(shot.save(path, "PNG"));
    EXPECT_EQ(QImage(path).size(), shot.size());

    form->PageControl_MandatDetails->setCurrentWidget(form->TabSheet_MandatDetailsParts);
    settle(20);
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/orders_tab_parts.png"), "PNG"));

    // The order's dialog with its two booked parts.
    prompts.expectDialog([&](QDialog& d) {
        d.resize(1000, 640);
        d.show();
        settle(20);
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/order_dialog.png"), "PNG"));
        // clippedTexts must find no text cut off in the dialog.
        EXPECT_EQ(testsupport::clippedTexts(d), QStringList()) << "every text fits";
        EXPECT_EQ(static_cast<TReparaturClosedForm&>(d).Label_Kontrolle->text(),
                  QStringLiteral("Externe Kontrolle (%1)  - 03.11.2026").arg(inspection));
        // Ends the dialog from inside the handler with ResultCancel.
        d.done(TReparaturClosedForm::ResultCancel);
    }, QStringLiteral("ReparaturClosedForm"));
    // Edit opens the dialog for the current order, the first one inserted.
    tab->ToolButton_RepEdit->click();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/order_dialog.png")));
}

TEST(uMainTabReparaturTextsTest, EveryTextHasAnEnglishEntry)
{
    // Every resource string of the page must have an English entry.
    testsupport::expectEnglishTexts(umaintabreparatur_ResourceStrings());
}

// Every delete, cancel or clearing of the repairs asks first and names what it changes.
TEST_F(uMainTabReparaturTest, EachDeleteQuestionNamesTheRecordItDeletes)
{
    struct Case {
        const char* what;
        // Sets the record up, shows it and presses delete, the question it names expected through
        // `asked`; hands back the table and condition that find the record.
        std::function<void(QString& record)> press;
    };
    CurrentUser.rpartse = 1;
    // An order in row 7 of "Halle 2".
    const int hall = insert("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Halle 2'").arg(site));
    const int row = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 7").arg(hall));
    // Row 7 of Halle 2, level B and position B4 give the question its place text "Halle 2 - 7 (B)
    // - B4".
    const auto placedOrder = [&] {
        return insert("mandate", "locid, anlage_id, row_id, level, position, vlist, status, emptying, risiko",
                      QStringLiteral("%1, %2, %3, 'B', 'B4', 1, 0, 2, 2").arg(site).arg(hall).arg(row));
    };
    // The report lists page with the list current and, when given, the entry of the order.
    const auto deleteOnListsPage = [&](int slid, int mandat) {
        form->ShowPage(form->TabSheet_Reparaturen);
        form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_CallList);
        auto* lists = form->findChild<uMainTabRepMeldeList*>();
        lists->OpenStatusLists();
        ASSERT_TRUE(data->ZQuery_RepStatusMeldungList.locate("slid", slid));
        // A mandat of 0 leaves the entry cursor alone, which is the case for deleting the list
        // itself.
        if (mandat > 0) {
            ASSERT_TRUE(data->ZQuery_RepStatusMeldungEntry.locate("mandat_id", mandat));
        }
        lists->ToolButton_RepMessageListDel->click();
    };
    // Answered No: the question comes as named and nothing goes.
    const auto asked = [&](const QString& question) { prompts.expectMessage(question, Answer::No); };
    // A list dialog shown with the row of the key current and its delete pressed.
    const auto deleteInDialog = [&]<class Form>(const char* name, platform::Query Form::*list, const char* keyField,
                                                int key, QToolButton* Form::*del, const QString& question) {
        // The dialog runs through interaction().execDialog. The scripted handler locates the key,
        // presses delete and then BitBtn1.
        Form dialog;
        prompts.expectDialog([&](QDialog& d) {
            auto& f = static_cast<Form&>(d);
            ASSERT_TRUE((f.*list).locate(keyField, key));
            (f.*del)->click();
            f.BitBtn1->click();
        }, QLatin1String(name));
        // The question is expected before execDialog, because the handler raises it while the
        // dialog runs.
        asked(question);
        platform::interaction().execDialog(dialog);
    };
    const Case cases[] = {
        {"part group", [&](QString& record) {
             const int group = insert("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Konsolen'").arg(site));
             record = QStringLiteral("teilegroups where id = %1").arg(group);
             deleteInDialog("PartGroupListForm", &TPartGroupListForm::ZQuery_PartGroup, "pgid", group,
                            &TPartGroupListForm::ToolButton_DelGroup, QStringLiteral("Gruppe „Konsolen“ löschen?"));
         }},
        {"supplier", [&](QString& record) {
             const int supplier = insert("lieferanten", "locid, name", QStringLiteral("%1, 'Stahl Ost'").arg(site));
             record = QStringLiteral("lieferanten where id = %1").arg(supplier);
             // Supplier list mode 0 is set before the dialog is built.
             LieferantenListMode = 0;
             deleteInDialog("LieferantenListForm", &TLieferantenListForm::ZQuery_Lieferanten, "liid", supplier,
                            &TLieferantenListForm::ToolButton_Del, QStringLiteral("Lieferant „Stahl Ost“ löschen?"));
         }},
        {"part", [&](QString& record) {
             const int part = insert("teile", "locid, bezeichnung", QStringLiteral("%1, 'Bodenplatte'").arg(site));
             const QString question = QStringLiteral("Teil „Bodenplatte“ löschen?");
             record = QStringLiteral("teile where id = %1").arg(part);
             auto* parts = form->findChild<uMainTabParts*>();
             parts->ShowPartsTab();
             ASSERT_TRUE(data->ZQuery_Parts.locate("tid", part));
             // The question is expected before the click that raises it.
             asked(question);
             parts->ToolButton_PartDel->click();
         }},
        {"order", [&](QString& record) {
             const int mid = placedOrder();
             const QString question = QStringLiteral("Auftrag %1 (Halle 2 - 7 (B) - B4) löschen?").arg(mid);
             record = QStringLiteral("mandate where id = %1").arg(mid);
             tab->ShowMandateTab();
             ASSERT_TRUE(data->ZQuery_Mandate.locate("mid", mid));
             asked(question);
             tab->ToolButton_RepDelClick();
         }},
        {"entry of a report list", [&](QString& record) {
             const int mid = placedOrder();
             const int slid = insert("statuslisten", "locid, typ, status", QStringLiteral("%1, 0, 0").arg(site));
             const int entry = insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(slid).arg(mid));
             // Taking an order off a list names both the order and the list.
             const QString question = QStringLiteral("Auftrag %1 (Halle 2 - 7 (B) - B4) von Liste %2 nehmen?").arg(mid).arg(slid);
             record = QStringLiteral("statuslistentry where id = %1").arg(entry);
             asked(question);
             deleteOnListsPage(slid, mid);
         }},
        {"booked part of an order", [&](QString& record) {
             const int part = insert("teile", "locid, bezeichnung", QStringLiteral("%1, 'Traverse T 2'").arg(site));
             const int mid = placedOrder();
             const int booking = insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 3").arg(mid).arg(part));
             record = QStringLiteral("mandatparts where id = %1").arg(booking);
             TReparaturClosedForm dialog;
             // Extra forms are created as children of the dialog before it is shown.
             new TTeileListForm(&dialog);
             new TTeileBestandForm(&dialog);
             new TLoginForm(&dialog);
             // ReparaturMandateID is set before show(), after which the dialog's part list holds
             // the booking.
             ReparaturMandateID = mid;
             dialog.show();
             ASSERT_TRUE(dialog.ZQuery_PartList.locate(QStringLiteral("rplid"), booking));
             // The question names the amount and the part.
             asked(QStringLiteral("3 x „Traverse T 2“: Soll das Bauteil gelöscht werden?"));
             dialog.ToolButton_DelPartClick();
             dialog.hide();
         }},
        {"cancel of a damage report", [&](QString& record) {
             const int report = insert("inbox", "locid, level, position, bincount, risiko, emptying, erstellt_date, erstellt_user",
                                       QStringLiteral("%1, 'C', 'C3', 1, 2, 2, now(), %2").arg(site).arg(CurrentUser.Id));
             // del_flag = 0 in the condition means the record still counts only while the report
             // is not cancelled.
             record = QStringLiteral("inbox where id = %1 and del_flag = 0").arg(report);
             TInBoxForm dialog;
             new TTeileListForm(&dialog);
             prompts.expectDialog([&](QDialog& d) {
                 // Cancel is pressed and the dialog then rejected after the No.
                 static_cast<TInBoxForm&>(d).ToolButton_Storno->click();
                 d.reject();
             }, QStringLiteral("InBoxForm"));
             asked(QStringLiteral("Meldung %1 (C3): Datensatz wirklich stornieren, sicher?").arg(report));
             InboxEditID = report;
             platform::interaction().execDialog(dialog);
         }},
        {"stock clearing of a part", [&](QString& record) {
             const int part = insert("teile", "locid, bezeichnung, bestand", QStringLiteral("%1, 'Anker A 8', 5").arg(site));
             // bestand = 5 in the condition shows that the stock was not cleared.
             record = QStringLiteral("teile where id = %1 and bestand = 5").arg(part);
             BestandMode = 1;
             BestandPartID = part;
             TTeileBestandForm dialog;
             prompts.expectDialog([&](QDialog& d) {
                 auto& f = static_cast<TTeileBestandForm&>(d);
                 // Picks the ClearStock choice, confirms with BitBtn1, then closes with
                 // ResultCancel after the No.
                 f.ComboBox->setCurrentIndex(f.ComboBox->findData(TTeileBestandForm::ClearStock));
                 f.BitBtn1->click();
                 f.done(TTeileBestandForm::ResultCancel);
             }, QStringLiteral("TeileBestandForm"));
             asked(QStringLiteral("Teil „Anker A 8“, Bestand 5 → 0: Der aktuelle Bestand wird gelöscht, sicher?"));
             platform::interaction().execDialog(dialog);
         }},
        {"clearing on the info board", [&](QString& record) {
             const int mid = placedOrder();
             db->exec(QStringLiteral("update mandate set status = 1, bins = '41, 42, 43', bincount = 3 where id = %1").arg(mid));
             const int slid = insert("statuslisten", "locid, typ, status", QStringLiteral("%1, 0, 1").arg(site));
             const int entry = insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(slid).arg(mid));
             // status = 0 in the condition shows that the entry was not confirmed.
             record = QStringLiteral("statuslistentry where id = %1 and status = 0").arg(entry);
             CurrentUser.remptyd = 1;
             auto* info = form->findChild<uMainTabInfo*>();
             ASSERT_TRUE(info);
             info->OpenEmptyingOrders();
             ASSERT_TRUE(data->ZQuery_InboxEmptying.locate("sleid", entry));
             // The question gives the hall and row, the bins and their count, on lines split by
             // \n\r.
             asked(QStringLiteral("Halle 2 - 7\n\r41, 42, 43\n\r3 gemeldete Fächer komplett beräumt?"));
             info->ToolButton_InboxEmptyingClick();
         }},
        {"empty report list", [&](QString& record) {
             const int slid = insert("statuslisten", "locid, typ, status", QStringLiteral("%1, 1, 0").arg(site));
             const QString question = QStringLiteral("Leere Liste %1 löschen?").arg(slid);
             record = QStringLiteral("statuslisten where id = %1").arg(slid);
             asked(question);
             // An empty list has no entry to locate.
             deleteOnListsPage(slid, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString record;
        c.press(record);
        // Every question was answered No, so exactly one record must still match.
        EXPECT_EQ(count(record), 1);
        // Each case used every prompt it expected.
        EXPECT_EQ(prompts.pendingExpectations(), 0u);
    }
}

}  // namespace
