/*
 * Tests drive the report-lists page of the repairs module through its widgets and check the
 * outcome in the database and in the data module's queries. The fixture seeds a site with a hall,
 * a row and users with different rights, and it has helpers that insert orders, lists and entries
 * with raw SQL. Each test builds the rows it needs, starts the main form as one user, shows the
 * page, then sets controls or clicks buttons. The prompts object is queued beforehand with each
 * expected message or dialog and its answer, and most tests check afterwards that no expectation
 * is left over. Creation times are written as text, so a test can place a list inside or outside
 * the picked date range.
 */
#include "core/SessionFixture.h"

#include "repairs/Module.h"
#include "repairs/uMainTabRepMeldeList.h"

#include "documents/DruckenDialog.h"
#include "documents/uMainMailSystem.h"

#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"
#include "support/StarterTemplates.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using testsupport::ScriptedInteraction;

namespace {

// The exact question text expected when a user who may close pending lists logs out, compared
// character for character, so the \n\r order must stay as written.
const QString PendingLogout = QStringLiteral("Es sind noch Aufgaben zu erledigen\n\rWollen sie sich wirklich abmelden");
// The matching question on closing the program; the test answers No to check the form stays open
// and connected.
const QString PendingClose = QStringLiteral("Es sind noch Aufgaben zu erledigen\n\rMöchten Sie das Programm beenden?");

// The report lists page of the running program, with a logged-in user.
class uMainTabRepMeldeListTab : public SessionFixture {
protected:
    // Every test gets the same seed: three users, plus a hall and row at the fixture site, so
    // every order lands at one place and the removal questions can name it.
    void SetUp() override
    {
        SessionFixture::SetUp();
        // Added without a password and without a rights string; startAs logs in with "pw", so
        // tests only start as the two users below.
        addUser("tester", "", {}, -1);
        // This user holds rrepv and rrepe, and the button test expects close and delete enabled
        // only for them; the next user has rrepv only and may still print.
        anna = addUser("anna", "pw", "rrepv = 1, rrepe = 1");
        addUser("otto", "pw", "rrepv = 1");
        // The hall name and the row name 7, together with each order's level B and position B4,
        // form the place text the removal questions compare against.
        hall = insert("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Süd'").arg(site));
        row = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 7").arg(hall));
    }
    // Builds a fresh data module and main form on each call, so starting a second user means
    // resetting form and data first, as the button test does between users.
    void startAs(const QString& login)
    {
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        new TLoginForm(form.get());
        // The repairs module must be registered before the start, or the page's tab would not be
        // among the form's children for the lookup below.
        repairs::registerModule(*form);
        ASSERT_TRUE(startLikeTheProgram(*form));
        this->login(prompts, login, "pw");
        tab = form->findChild<uMainTabRepMeldeList*>();
        ASSERT_TRUE(tab);
    }
    // The report lists page shown, as the side bar and the inner tab show it.
    void showPage()
    {
        // Sets the outer page first and then the inner tab, in the order a user's clicks would
        // take.
        form->ShowPage(form->TabSheet_Reparaturen);
        form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_CallList);
    }
    // Returns max(id) after the insert, which is the new row only while ids grow; a row inserted
    // with an explicit id below the current maximum gets a different number back, which is why
    // list returns a given id itself.
    int insert(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    // Every order sits in the fixture hall and row at level B, position B4, on vlist 1 with risiko
    // 2; emptying is 2 unless given, as in order(2, 3) for an order whose clearing is done.
    int order(int status, int emptying = 2)
    {
        return insert("mandate", "locid, anlage_id, row_id, level, position, vlist, status, emptying, risiko",
                      QStringLiteral("%1, %2, %3, 'B', 'B4', 1, %4, %5, 2").arg(site).arg(hall).arg(row).arg(status).arg(emptying));
    }
    // A list with its id given (0: the next), created at the time, with entries for the orders.
    int list(int typ, int status, const QString& created, const QList<int>& orders = {}, int id = 0, int locid = -1)
    {
        // A zero id writes NULL so the database assigns one; the creation time also fills
        // update_date, and update_user is the user with both rights. A negative locid means the
        // fixture site, site + 1 puts the list at another site.
        const int slid = insert("statuslisten", "id, locid, typ, status, erstellt_date, update_date, update_user",
                                QStringLiteral("%1, %2, %3, %4, '%5', '%5', %6")
                                    .arg(id > 0 ? QString::number(id) : QStringLiteral("NULL"))
                                    .arg(locid < 0 ? site : locid)
                                    .arg(typ)
                                    .arg(status)
                                    .arg(created)
                                    .arg(anna));
        // One statuslistentry row per order, left with its default status; the entry status is
        // only changed by a test itself, as in the elsewhere-closed case.
        for (int m : orders)
            insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(slid).arg(m));
        // For id 12 inserted after list 112, insert would report 112, so the given id is returned
        // instead.
        return id > 0 ? id : slid;
    }
    // The ids the list grid shows, ascending.
    QList<int> shown() const
    {
        // Reads the list query's records rather than the grid widget; an inactive query gives an
        // empty list, and sorting makes the comparison independent of the grid's order.
        QList<int> ids;
        platform::Query& q = data->ZQuery_RepStatusMeldungList;
        if (!q.active())
            return ids;
        for (int r = 0; r < q.recordCount(); ++r)
            ids << q.valueAt(r, q.fieldIndex("slid")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Moving the from-date to 2000 first means setting the to-date cannot drag the from-date along
    // (a to-date before it moves it, see the picker test). Example: with the page on May, setting
    // the to-date 2026-03-31 would first pull the from-date down to that day; with 2000 in place
    // nothing moves, and the from-date is set last.
    void range(const QDate& from, const QDate& to)
    {
        tab->DateTimePicker3->setDate(QDate(2000, 1, 1));
        tab->DateTimePicker4->setDate(to);
        tab->DateTimePicker3->setDate(from);
    }
    // Moves the list query's current record, which the tab's buttons and entry query follow; false
    // when no loaded record has that id.
    bool select(int slid) { return data->ZQuery_RepStatusMeldungList.locate("slid", slid); }
    // One "first: second" string per MemDataset row, joined with " | "; an empty string means
    // there is no notice row left.
    QString notices() const
    {
        QStringList rows;
        for (int r = 0; r < data->MemDataset.recordCount(); ++r)
            rows << data->MemDataset.valueAt(r, 0).toString() + ": " + data->MemDataset.valueAt(r, 1).toString();
        return rows.join(" | ");
    }
    // toInt turns concatenated values into numbers, so a status -1 with emptying 1 reads as -11
    // and status 3 with emptying 2 as 32.
    static int scalar(const QString& sql) { return db->scalar(sql).toInt(); }

    // Shared by the login in startAs and by every click of a test, so expectations are consumed in
    // the order the code shows them.
    ScriptedInteraction prompts;
    uMainTabRepMeldeList* tab = nullptr;
    int anna = 0;
    int hall = 0;
    int row = 0;
};

// March 2026 with six lists: the expected sets show the status filters acting on the site's lists
// in the range, open lists from earlier months too, and never another site's list.
TEST_F(uMainTabRepMeldeListTab, StatusFilterShowsTheSitesListsOfTheRangeAndEveryOpenOne)
{
    const int reportedIn = list(0, 1, "2026-03-10 09:00:00");
    const int openOld = list(1, 0, "2025-01-01 09:00:00");
    list(0, 1, "2025-01-01 09:00:00");
    const int openIn = list(4, 0, "2026-03-12 09:00:00");
    list(2, 1, "2026-03-31 08:00:00");  // on the to-day, after midnight
    list(0, 0, "2026-03-10 09:00:00", {}, 0, site + 1);
    startAs("anna");
    showPage();
    range(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Index 0 shows the in-range reported list and both open lists; index 1 shows only the open
    // list created in the range, not the one from 2025; index 2 shows the reported list in the
    // range. The list on 2026-03-31 at 08:00 is in none, and the other site's open list never
    // shows.
    const std::pair<int, QList<int>> filters[] = {
        {0, {reportedIn, openOld, openIn}}, {1, {openIn}}, {2, {reportedIn}}};
    for (const auto& [index, ids] : filters) {
        tab->ComboBox_RepMessageFilter->setCurrentIndex(index);
        EXPECT_EQ(shown(), ids) << "status filter " << index;
    }
    tab->ComboBox_RepMessageFilter->setCurrentIndex(0);
    // Type index 4 becomes the query filter "typ = 4", applied on top of the status filter reset
    // to index 0.
    tab->ComboBox_ListenTypFilter->setCurrentIndex(4);
    EXPECT_EQ(data->ZQuery_RepStatusMeldungList.filter(), "typ = 4");
    EXPECT_EQ(shown(), QList<int>{openIn});
}

// List ids are given so the search text can match parts of them: 12 and 112 lie outside the range,
// 5 inside, and 120 belongs to another site.
TEST_F(uMainTabRepMeldeListTab, SearchFindsAListOutsideTheRangeAndBadTextsEmptyTheGrid)
{
    list(0, 1, "2025-01-01 09:00:00", {}, 12);
    list(0, 0, "2025-01-01 09:00:00", {}, 112);
    list(1, 0, "2026-03-10 09:00:00", {}, 5);
    list(0, 1, "2025-01-01 09:00:00", {}, 120, site + 1);
    startAs("anna");
    showPage();
    range(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Only open lists come in from outside the range, so reported list 12 is absent before the
    // search.
    EXPECT_EQ(shown(), (QList<int>{5, 112}));

    // Searching "12" fetches list 12 though it lies outside the range, keeps loaded list 112 whose
    // id contains 12, makes 12 current, and never shows list 120 of the other site.
    tab->RepList_Search_Edit->setText("12");
    EXPECT_EQ(shown(), (QList<int>{12, 112})) << "list 12 and the loaded lists whose id contains 12";
    EXPECT_EQ(data->ZQuery_RepStatusMeldungList.fieldByName("slid").asInteger(), 12);
    // Text with a letter, or a number too long, empties the grid and disables print and close, as
    // no list is then current.
    for (const char* bad : {"12x", "abc", "123456789012345"}) {
        tab->RepList_Search_Edit->setText(bad);
        EXPECT_TRUE(shown().isEmpty()) << bad;
        EXPECT_FALSE(tab->ToolButton_RepMessageListPrint->isEnabled()) << bad;
        EXPECT_FALSE(tab->ToolButton_RepMessageListDone->isEnabled()) << bad;
    }
    // Clearing the search brings back the range and status result from before.
    tab->RepList_Search_Edit->clear();
    EXPECT_EQ(shown(), (QList<int>{5, 112}));
}

// The pickers open on the first and last day of the current month, and moving one past the other
// drags the other to the same day.
TEST_F(uMainTabRepMeldeListTab, DatePickersNeverCrossAndStartAtTheCurrentMonth)
{
    startAs("anna");
    showPage();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(tab->DateTimePicker3->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(tab->DateTimePicker4->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    range(QDate(2026, 3, 1), QDate(2026, 3, 31));
    tab->DateTimePicker3->setDate(QDate(2026, 4, 2));
    EXPECT_EQ(tab->DateTimePicker4->date(), QDate(2026, 4, 2));
    tab->DateTimePicker4->setDate(QDate(2026, 2, 1));
    EXPECT_EQ(tab->DateTimePicker3->date(), QDate(2026, 2, 1));
}

// However narrow the window, the search field's label stands on the line of its field.
TEST_F(uMainTabRepMeldeListTab, SearchLabelWrapsWithItsField)
{
    startAs("anna");
    form->show();
    showPage();
    // Widths from 1366 down to 706 in steps of 12, 56 sizes in all; five rounds of events let the
    // layout settle after each resize.
    for (int width = 1366; width >= 700; width -= 12) {
        form->resize(width, 700);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // Both points are the widgets' left edges at half height, mapped into form coordinates so
        // label and field are compared on one scale.
        const QPoint label = tab->Label_RepListSearch->mapTo(form.get(), QPoint(0, tab->Label_RepListSearch->height() / 2));
        const QPoint field = tab->RepList_Search_Edit->mapTo(form.get(), QPoint(0, tab->RepList_Search_Edit->height() / 2));
        // The vertical centres may differ by less than half the field's height, and the label must
        // stay left of the field; the width in the message shows which size failed.
        ASSERT_LT(std::abs(label.y() - field.y()), tab->RepList_Search_Edit->height() / 2) << width;
        ASSERT_LT(label.x(), field.x()) << width;
    }
}

TEST_F(uMainTabRepMeldeListTab, ButtonsFollowTheListsTypeEntriesStateAndTheRight)
{
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    // typ and status describe the list, withEntry whether it has one order, and done and del
    // whether close and delete should be enabled for a user with the right.
    struct Case {
        int typ, status;
        bool withEntry;
        bool done, del;
    };
    // An open list with an entry can be closed; an empty open list can only be deleted; delete
    // with an entry is expected only on type 0, and a reported list allows neither.
    const Case cases[] = {
        {0, 0, true, true, true},   {0, 0, false, false, true},  {1, 0, true, true, false}, {2, 0, true, true, false},
        {4, 0, true, true, false},  {4, 0, false, false, true},  {4, 1, true, false, false}, {0, 1, true, false, false},
    };
    // A site has one open list per type: the open lists without entries come in a second pass.
    for (const bool withEntries : {true, false}) {
        // Each pass starts with no lists; entries are not deleted, so earlier rows stay without a
        // list.
        db->exec("delete from statuslisten");
        QList<int> ids;
        for (const Case& c : cases)
            ids << (c.withEntry == withEntries || c.status == 1
                        ? list(c.typ, c.status, now, c.withEntry ? QList<int>{order(0)} : QList<int>{})
                        : 0);
        for (const char* user : {"anna", "otto"}) {
            SCOPED_TRACE(user);
            startAs(user);
            showPage();
            // Only the user with both rights gets close and delete; print is expected enabled for
            // either user on every list.
            const bool right = QLatin1String(user) == QLatin1String("anna");
            for (size_t i = 0; i < std::size(cases); ++i) {
                if (ids[int(i)] == 0)
                    continue;
                ASSERT_TRUE(select(ids[int(i)]));
                EXPECT_TRUE(tab->ToolButton_RepMessageListPrint->isEnabled()) << i;
                EXPECT_EQ(tab->ToolButton_RepMessageListDone->isEnabled(), right && cases[i].done) << i;
                EXPECT_EQ(tab->ToolButton_RepMessageListDel->isEnabled(), right && cases[i].del) << i;
            }
            // Form and data go before the next user's startAs builds new ones, and the hooks are
            // cleared with them.
            form.reset();
            data.reset();
            hooks().clear();
        }
    }
}

TEST_F(uMainTabRepMeldeListTab, RemovingAnEntryResetsItsOrderAndAnEmptiedListGoes)
{
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    // A site has one open list per type: the second type-0 list comes once the first is gone.
    const int only = order(0);
    const int single = list(0, 0, now, {only});
    const int kept = order(0);
    const int removed = order(0);
    const int waiting = order(1);
    const int empty = list(4, 0, now);
    startAs("anna");
    showPage();
    // Selects the list and, for a positive order id, that order's entry, then queues the question
    // with Yes before clicking delete; order id 0 means the empty list's question.
    auto remove = [&](int slid, int mandat) {
        ASSERT_TRUE(select(slid));
        if (mandat > 0) {
            ASSERT_TRUE(data->ZQuery_RepStatusMeldungEntry.locate("mandat_id", mandat));
        }
        // The question names the entry's order, or the empty list.
        prompts.expectMessage(mandat > 0 ? QStringLiteral("Auftrag %1 (Hochregal Süd - 7 (B) - B4) von Liste %2 nehmen?").arg(mandat).arg(slid)
                                         : QStringLiteral("Leere Liste %1 löschen?").arg(slid),
                              platform::Answer::Yes);
        tab->ToolButton_RepMessageListDel->click();
    };
    remove(single, only);
    // The removed order ends with status -1 and emptying 1, read as -11, and its laststatus_user
    // is the acting user.
    EXPECT_EQ(scalar(QStringLiteral("select concat(status, emptying) from mandate where id = %1").arg(only)), -11);
    EXPECT_EQ(scalar(QStringLiteral("select laststatus_user from mandate where id = %1").arg(only)), anna);
    // Taking the only entry off a list deletes the list itself.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from statuslisten where id = %1").arg(single)), 0);

    // A second open type-0 list may only exist once the first is gone; OpenStatusLists reloads the
    // page so the new list can be selected.
    const int pair = list(0, 0, now, {kept, removed});
    tab->OpenStatusLists();
    remove(pair, removed);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from statuslisten where id = %1").arg(pair)), 1);
    // group_concat of the one remaining entry gives just the kept order's id, so it compares as a
    // number.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(mandat_id) from statuslistentry where statuslist_id = %1").arg(pair)), kept);
    EXPECT_EQ(scalar(QStringLiteral("select status from mandate where id = %1").arg(kept)), 0);

    // An order with status 1 goes on the list directly in the database; removing it brings no
    // question, only a message that it stays, and the list is shown as it is.
    insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(pair).arg(waiting));
    tab->OpenStatusLists();
    ASSERT_TRUE(select(pair));
    ASSERT_TRUE(data->ZQuery_RepStatusMeldungEntry.locate("mandat_id", waiting));
    prompts.expectMessage(QStringLiteral("Auftrag %1 bleibt auf Liste %2: nur ein Auftrag im Status „Auftrag zur Beräumung "
                                         "erstellt“ wird von der Liste genommen, dieser hat den Status „wartet auf Beräumung“. "
                                         "Die Liste wird jetzt so gezeigt, wie sie ist.")
                              .arg(waiting)
                              .arg(pair));
    tab->ToolButton_RepMessageListDel->click();
    EXPECT_EQ(scalar(QStringLiteral("select status from mandate where id = %1").arg(waiting)), 1) << "waits for its clearing";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from statuslistentry where statuslist_id = %1").arg(pair)), 2);

    // Deleting the empty type-4 list leaves no row, and every queued prompt has been used.
    remove(empty, 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from statuslisten where id = %1").arg(empty)), 0);
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

// The list closed on another workstation and its order put on a new clearing list, while this
// one still shows the entry open: the order and both entries stay as they are.
TEST_F(uMainTabRepMeldeListTab, RemovingAnEntryClosedAndReorderedElsewhereChangesNothing)
{
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    const int m = order(0);
    const int first = list(0, 0, now, {m});
    startAs("anna");
    showPage();
    ASSERT_TRUE(select(first));
    ASSERT_TRUE(data->ZQuery_RepStatusMeldungEntry.locate("mandat_id", m));
    ASSERT_TRUE(tab->ToolButton_RepMessageListDel->isEnabled());
    // These three writes stand for another workstation: the list and its entries closed, then the
    // order put on a new type-2 list while this page still shows the old entry open.
    db->exec(QStringLiteral("update statuslisten set status = 1 where id = %1").arg(first));
    db->exec(QStringLiteral("update statuslistentry set status = 1 where statuslist_id = %1").arg(first));
    const int again = list(2, 0, now, {m});
    // Gives status/emptying/entries of the order, the entries as list:status in id order, so one
    // string shows whether anything moved.
    const QString state = QStringLiteral("select concat(m.status, '/', m.emptying, '/', "
                                         "(select group_concat(concat(statuslist_id, ':', status) order by id) "
                                         "from statuslistentry where mandat_id = m.id)) from mandate m where m.id = %1")
                              .arg(m);
    const QString before = db->scalar(state).toString();
    // Before the click the order is 0/2, closed on the first list and open on the new one.
    EXPECT_EQ(before, QStringLiteral("0/2/%1:1,%2:0").arg(first).arg(again));
    prompts.expectMessage(QStringLiteral("Auftrag %1 (Hochregal Süd - 7 (B) - B4) von Liste %2 nehmen?").arg(m).arg(first),
                          platform::Answer::Yes);
    // After Yes the page only reports the edit from elsewhere, and the state string must come back
    // unchanged.
    prompts.expectMessage(QStringLiteral("Die Meldeliste wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde "
                                         "nichts gespeichert."));
    tab->ToolButton_RepMessageListDel->click();
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
    EXPECT_EQ(db->scalar(state).toString(), before);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from statuslisten where id = %1").arg(first)), 1);
}

// An order that moved on stays on its list, and the user is told why with its status as it is
// now: at once when the page shows that status, after the question when it changed meanwhile.
TEST_F(uMainTabRepMeldeListTab, AnEntryWhoseOrderMovedOnStaysAndTheMessageNamesItsStatus)
{
    struct Case {
        int shownStatus;
        int statusNow;  // set on another workstation while the question is open
        const char* statusText;
    };
    // The first three cases already show the moved-on status on the page; the last two show 0 and
    // change the order inside the question's callback, so the refusal comes only after Yes.
    const Case cases[] = {
        {1, 1, "wartet auf Beräumung"},
        {2, 2, "Beräumung abgeschlossen"},
        {4, 4, "repariert"},
        {0, 3, "gesperrt"},
        {0, 5, "freigegeben"},
    };
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    startAs("anna");
    showPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusText);
        // Entries go before lists, and each case starts with an order and a second order on a
        // fresh type-0 list.
        db->exec("delete from statuslistentry");
        db->exec("delete from statuslisten");
        const int m = order(c.shownStatus);
        const int other = order(0);
        const int slid = list(0, 0, now, {m, other});
        tab->OpenStatusLists();
        ASSERT_TRUE(select(slid));
        ASSERT_TRUE(data->ZQuery_RepStatusMeldungEntry.locate("mandat_id", m));
        const QString stays = QStringLiteral("Auftrag %1 bleibt auf Liste %2: nur ein Auftrag im Status „Auftrag zur Beräumung "
                                             "erstellt“ wird von der Liste genommen, dieser hat den Status „%3“. Die Liste "
                                             "wird jetzt so gezeigt, wie sie ist.")
                                  .arg(m)
                                  .arg(slid)
                                  .arg(QString::fromUtf8(c.statusText));
        // A question is queued only when the status changes during it; when the page already shows
        // the status, the message comes at once.
        if (c.shownStatus != c.statusNow) {
            prompts.expectMessage(QStringLiteral("Auftrag %1 (Hochregal Süd - 7 (B) - B4) von Liste %2 nehmen?").arg(m).arg(slid),
                                  platform::Answer::Yes, [&] {
                                      db->exec(QStringLiteral("update mandate set status = %1 where id = %2").arg(c.statusNow).arg(m));
                                  });
        }
        prompts.expectMessage(stays);
        tab->ToolButton_RepMessageListDel->click();
        EXPECT_EQ(prompts.pendingExpectations(), 0u);
        // emptying stays 2, so status 3 reads as 32 and status 5 as 52.
        EXPECT_EQ(scalar(QStringLiteral("select concat(status, emptying) from mandate where id = %1").arg(m)),
                  c.statusNow * 10 + 2);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from statuslistentry where statuslist_id = %1").arg(slid)), 2);
        // The page shows the entry as it is now.
        const platform::Query& entry = data->ZQuery_RepStatusMeldungEntry;
        EXPECT_EQ(entry.fieldByName("mandat_id").asInteger(), m);
        EXPECT_EQ(entry.fieldByName("mstatus").asInteger(), c.statusNow);
    }
}

// A repair list with two orders and a clearing list with one give a notice for two open lists and
// a visible notice panel at start.
TEST_F(uMainTabRepMeldeListTab, ClosePrintsTheJustClosedListByIdAndTheNoticeFollows)
{
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    const int repair = list(4, 0, now, {order(4), order(4)});
    const int clearing = list(0, 0, now, {order(0)});
    startAs("anna");
    EXPECT_EQ(notices(), "Meldelisten: 2 Benachrichtigungs Berichte nicht abgeschlossen");
    EXPECT_TRUE(form->Panel31->isVisible());
    showPage();
    // Open lists only: the closed list leaves the grid, the print still finds it.
    tab->ComboBox_RepMessageFilter->setCurrentIndex(1);
    ASSERT_TRUE(select(repair));

    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1500, 1510, "Status Report");
    TDruckenDialogForm printDialog;
    const QString pdf = AppConfig.ConfigDir + QStringLiteral("liste.pdf");
    prompts.expectMessageContaining(QStringLiteral("Liste %1 abschließen?").arg(repair), platform::Answer::Yes);
    prompts.expectMessage("Meldungs Liste abgeschlossen, das Protkoll drucken?", platform::Answer::Yes);
    // Inside the dialog the report kind and record id must name the closed list, and the list
    // query holds that one record; choosing the first group and PDF then writes the file to the
    // path given to the save prompt.
    prompts.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TDruckenDialogForm&>(d);
        EXPECT_EQ(DruckenReportKind, 1500);
        EXPECT_EQ(DruckenRecordID, repair);
        EXPECT_EQ(data->ZQuery_RepStatusMeldungList.recordCount(), 1);
        f.ComboBox_GroupName->setCurrentIndex(0);
        prompts.expectSaveFile(pdf);
        f.BitBtn_PDF->click();
    }, "DruckenDialogForm");
    tab->ToolButton_RepMessageListDone->click();
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
    // Afterwards the grid shows only the remaining open list, the query filter is empty again, the
    // notice counts one list, and the progress panel is hidden.
    EXPECT_EQ(shown(), QList<int>{clearing});
    EXPECT_EQ(data->ZQuery_RepStatusMeldungList.filter(), "");
    EXPECT_EQ(notices(), "Meldelisten: 1 Benachrichtigungs Bericht nicht abgeschlossen");
    EXPECT_FALSE(form->Panel_ProgressBar->isVisible());

    // pdftotext reads the written file back, so the checks look at the printed text: the list's
    // heading with its id and type text, and the hall name.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(printed.contains(QStringLiteral("Meldeliste Nr. %1: Reparatur durchgeführt").arg(repair))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("gemeldet"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Hochregal Süd"))) << printed.toStdString();

    // The last open list: the notice row goes, and with it the panel.
    ASSERT_TRUE(select(clearing));
    // Closing the last open list with No to printing removes the notice row and panel and leaves
    // the open-only grid empty.
    prompts.expectMessageContaining(QStringLiteral("Liste %1 abschließen?").arg(clearing), platform::Answer::Yes);
    prompts.expectMessage("Meldungs Liste abgeschlossen, das Protkoll drucken?", platform::Answer::No);
    tab->ToolButton_RepMessageListDone->click();
    EXPECT_EQ(notices(), "");
    EXPECT_FALSE(form->Panel31->isVisible());
    EXPECT_EQ(shown(), QList<int>{});
}

TEST_F(uMainTabRepMeldeListTab, CloseAsksWithWhatItChangesAndNoLeavesListOrdersAndStock)
{
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    // Stock 20 and 1; the first order uses 2 frames, the second 1 frame and 3 beams, so the repair
    // question sums to 3 of each: 20 → 17 and 1 → -2, stock being allowed below zero.
    const int frame = insert("teile", "locid, bezeichnung, bestand", QStringLiteral("%1, 'Stütze S 100', 20").arg(site));
    const int beam = insert("teile", "locid, bezeichnung, bestand", QStringLiteral("%1, 'Traverse', 1").arg(site));
    const int first = order(4);
    const int second = order(4);
    insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 2").arg(first).arg(frame));
    insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 1").arg(second).arg(frame));
    insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 3").arg(second).arg(beam));
    const int repaired = list(4, 0, now, {first, second});
    // The cleared list's order has status 2 and emptying 3, its clearing done.
    const int clearing = list(0, 0, now, {order(0), order(0)});
    const int cleared = list(1, 0, now, {order(2, 3)});
    const QString tail = QStringLiteral("\n\nDie Liste wird gemeldet und kann nicht wieder geöffnet werden.");
    const struct {
        int slid;
        QString question;
    } cases[] = {
        {repaired, QStringLiteral("Liste %1 abschließen?\n\nAufträge, die freigegeben werden: 2\n"
                                  "Bauteile, die aus dem Bestand gebucht werden:\n"
                                  "3 x Stütze S 100 (Bestand 20 → 17)\n3 x Traverse (Bestand 1 → -2)").arg(repaired) + tail},
        {clearing, QStringLiteral("Liste %1 abschließen?\n\nAufträge, die auf „wartet auf Beräumung“ gehen: 2").arg(clearing) + tail},
        {cleared, QStringLiteral("Liste %1 abschließen?\n\nEinträge, die als erledigt markiert werden: 1").arg(cleared) + tail},
    };
    // One string with every list's status and update date, every order's status, emptying and
    // repdone, every entry's status and every stock, so No can be checked to change nothing at
    // all.
    const QString state = QStringLiteral("select concat((select group_concat(concat(id, ':', status, ':', update_date) order by id) from statuslisten),"
                                         " '|', (select group_concat(concat(status, ':', emptying, ':', coalesce(repdone, '-')) order by id) from mandate),"
                                         " '|', (select group_concat(status order by id) from statuslistentry),"
                                         " '|', (select group_concat(bestand order by id) from teile))");
    startAs("anna");
    showPage();
    // Each list type gets its own question: orders released with their parts for repairs, orders
    // moved to waiting for clearing, entries marked done.
    for (const auto& c : cases) {
        ASSERT_TRUE(select(c.slid)) << c.slid;
        const QString before = db->scalar(state).toString();
        prompts.expectMessage(c.question, platform::Answer::No);
        tab->ToolButton_RepMessageListDone->click();
        EXPECT_EQ(prompts.pendingExpectations(), 0u) << c.slid;
        EXPECT_EQ(db->scalar(state).toString(), before) << c.slid;
    }

    // Yes closes as the question said; a reported list then closes without a word.
    ASSERT_TRUE(select(repaired));
    prompts.expectMessage(cases[0].question, platform::Answer::Yes);
    prompts.expectMessage("Meldungs Liste abgeschlossen, das Protkoll drucken?", platform::Answer::No);
    tab->ToolButton_RepMessageListDone->click();
    // Yes books the summed parts exactly as the question said.
    EXPECT_EQ(db->scalar(QStringLiteral("select group_concat(bestand order by id) from teile")).toString(), "17,-2");
    // With all lists shown the closed repair list is selected again; no prompt is queued, and the
    // check afterwards expects none was used for the second close.
    tab->ComboBox_RepMessageFilter->setCurrentIndex(0);
    ASSERT_TRUE(select(repaired));
    tab->ToolButton_RepMessageListDone->click();
    EXPECT_EQ(prompts.pendingExpectations(), 0u);

    // The next repair list, its order without parts.
    const int withoutParts = list(4, 0, now, {order(4)});
    tab->OpenStatusLists();
    ASSERT_TRUE(select(withoutParts));
    prompts.expectMessage(QStringLiteral("Liste %1 abschließen?\n\nAufträge, die freigegeben werden: 1\n"
                                         "Es werden keine Bauteile aus dem Bestand gebucht.").arg(withoutParts) + tail,
                          platform::Answer::No);
    tab->ToolButton_RepMessageListDone->click();
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
    EXPECT_EQ(scalar(QStringLiteral("select status from statuslisten where id = %1").arg(withoutParts)), 0);
}

TEST_F(uMainTabRepMeldeListTab, ClosedListsAreMailedByIdWithTheirTypeTextButNotClearingDoneLists)
{
    // The mail system and the archive are switched on in the config, and the site gets a mail
    // address so the mail process has a recipient.
    writeConfig("[E-Mail]\nMailSystem=1\nArchiv=1\n");
    db->exec(QStringLiteral("update standorte set email = 'lager@werk-nord.de' where id = %1").arg(site));
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    const int clearing = list(0, 0, now, {order(0)});
    const int done = list(1, 0, now, {order(2, 3)});
    startAs("anna");
    LoadMailSettings();
    ASSERT_TRUE(documents::MailDue(MailCodes::StatusReport));
    testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1500, 1510, "Status Report");
    showPage();
    // Open lists of type index 1, which the query shows as "typ = 0", so closing must restore that
    // filter afterwards.
    tab->ComboBox_RepMessageFilter->setCurrentIndex(1);
    tab->ComboBox_ListenTypFilter->setCurrentIndex(1);

    ASSERT_TRUE(select(clearing));
    prompts.expectMessageContaining(QStringLiteral("Liste %1 abschließen?").arg(clearing), platform::Answer::Yes);
    prompts.expectMessage("Meldungs Liste abgeschlossen, das Protkoll drucken?", platform::Answer::No);
    tab->ToolButton_RepMessageListDone->click();
    // Closing starts one process whose second argument is the site's address; the mail log stores
    // the list's type text as context and its id as sqlid.
    ASSERT_EQ(prompts.startedProcesses().size(), 1u);
    EXPECT_EQ(prompts.startedProcesses()[0].arguments.at(1), "lager@werk-nord.de");
    EXPECT_EQ(db->scalar("select context from maillog order by id desc limit 1").toString(), "Beräumung notwendig");
    EXPECT_EQ(db->scalar("select sqlid from maillog order by id desc limit 1").toInt(), clearing);
    // The attachment file in the mail directory names the PDF, whose text must carry the list id
    // with the type text.
    QFile attachments(MailDir() + "/tmp_attach.oms");
    ASSERT_TRUE(attachments.open(QIODevice::ReadOnly));
    const QString pdf = QString::fromLocal8Bit(attachments.readAll()).trimmed();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).simplified().contains(
        QStringLiteral("Meldeliste Nr. %1: Beräumung notwendig").arg(clearing)))
        << pdf.toStdString();
    EXPECT_EQ(data->ZQuery_RepStatusMeldungList.filter(), "typ = 0") << "the filter is back";

    // Type index 3 selects the clearing-done lists; closing one marks it reported but starts no
    // further process.
    tab->ComboBox_ListenTypFilter->setCurrentIndex(3);
    ASSERT_TRUE(select(done));
    prompts.expectMessageContaining(QStringLiteral("Liste %1 abschließen?").arg(done), platform::Answer::Yes);
    prompts.expectMessage("Meldungs Liste abgeschlossen, das Protkoll drucken?", platform::Answer::No);
    tab->ToolButton_RepMessageListDone->click();
    EXPECT_EQ(prompts.startedProcesses().size(), 1u) << "a clearing-done list is not mailed";
    EXPECT_EQ(scalar(QStringLiteral("select status from statuslisten where id = %1").arg(done)), 1);
}

TEST_F(uMainTabRepMeldeListTab, PrintKeepsFilterListAndEntry)
{
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    const int other = list(0, 0, now, {order(0)});
    const int second = order(0);
    const int printed = list(2, 0, now, {order(0), second});
    startAs("anna");
    showPage();
    // Type index 2 becomes "typ = 2"; a list of another type and an entry other than the first
    // make the kept selection visible.
    tab->ComboBox_ListenTypFilter->setCurrentIndex(2);
    ASSERT_TRUE(select(printed));
    ASSERT_TRUE(data->ZQuery_RepStatusMeldungEntry.locate("mandat_id", second));
    TDruckenDialogForm printDialog;
    // While the dialog is open the page's filter is handed over for the print, the query is
    // narrowed to the printed list, and the grid does not repaint.
    prompts.expectDialog([&](QDialog&) {
        EXPECT_EQ(DruckenListFilter, "typ = 2");
        EXPECT_EQ(data->ZQuery_RepStatusMeldungList.filter(), QStringLiteral("slid = %1").arg(printed));
        EXPECT_FALSE(tab->DBGrid_RepStatusMeldeList->updatesEnabled());
    }, "DruckenDialogForm");
    tab->ToolButton_RepMessageListPrint->click();
    // After the dialog the type filter, the current list, the current entry and repainting are all
    // back as before.
    EXPECT_EQ(data->ZQuery_RepStatusMeldungList.filter(), "typ = 2");
    EXPECT_EQ(shown(), QList<int>{printed});
    EXPECT_NE(shown(), QList<int>{other});
    EXPECT_EQ(data->ZQuery_RepStatusMeldungEntry.fieldByName("mandat_id").asInteger(), second);
    EXPECT_TRUE(tab->DBGrid_RepStatusMeldeList->updatesEnabled());
}

TEST_F(uMainTabRepMeldeListTab, PendingListsAskBeforeLogoutAndCloseForUsersWhoCanCloseThem)
{
    // One open clearing list at the site gives a notice row for whichever user logs in.
    list(0, 0, QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), {order(0)});
    startAs("otto");
    EXPECT_EQ(notices(), "Meldelisten: 1 Benachrichtigungs Bericht nicht abgeschlossen");
    // The rrepv-only user sees the notice row but it does not count as pending for them, so logout
    // asks nothing and clears the notice.
    EXPECT_FALSE(HasStatusListNotice()) << "no repair-edit right, no expert";
    EXPECT_TRUE(LogoutUser()) << "no question";
    EXPECT_EQ(notices(), "");

    login(prompts, "anna", "pw");
    EXPECT_TRUE(HasStatusListNotice());
    // For the user with both rights No keeps the session on logout, No keeps the program open and
    // connected, and Yes logs out and hides the notice panel.
    prompts.expectMessage(PendingLogout, platform::Answer::No);
    EXPECT_FALSE(LogoutUser());
    EXPECT_TRUE(CurrentUser.LoggedIn);
    prompts.expectMessage(PendingClose, platform::Answer::No);
    EXPECT_FALSE(form->FormCloseQuery());
    EXPECT_TRUE(data->connected());
    prompts.expectMessage(PendingLogout, platform::Answer::Yes);
    EXPECT_TRUE(LogoutUser());
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(notices(), "");
    EXPECT_FALSE(form->Panel31->isVisible());
    EXPECT_EQ(prompts.pendingExpectations(), 0u);
}

TEST_F(uMainTabRepMeldeListTab, SettingsAreStoredOnLeavingAndRestoredOnShowing)
{
    startAs("anna");
    showPage();
    // Status index 2, type index 3 and hidden details are the values expected back on showing the
    // page again.
    tab->ComboBox_RepMessageFilter->setCurrentIndex(2);
    tab->ComboBox_ListenTypFilter->setCurrentIndex(3);
    tab->ToolButton_RepMessageListDetailsVisibleOff->click();
    EXPECT_FALSE(tab->Panel53->isVisible());
    // Leaving the inner tab writes the page's user settings row, which holds these choices.
    form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_Mandate);
    EXPECT_EQ(db->scalar(QStringLiteral("select concat(idx, src, srt, srto, flt) from usersets where users_id = %1 and dbg = 1500").arg(anna))
                  .toString(),
              "02003");

    // Changes made while the page is left are replaced by the stored settings when the page shows
    // again: both combo boxes, the query filter "typ = 1" and hidden details.
    tab->ComboBox_RepMessageFilter->setCurrentIndex(0);
    tab->ToolButton_RepMessageListDetailsVisible->click();
    form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_CallList);
    EXPECT_EQ(tab->ComboBox_RepMessageFilter->currentIndex(), 2);
    EXPECT_EQ(tab->ComboBox_ListenTypFilter->currentIndex(), 3);
    EXPECT_EQ(data->ZQuery_RepStatusMeldungList.filter(), "typ = 1");
    EXPECT_TRUE(tab->ToolButton_RepMessageListDetailsVisibleOff->isChecked());
    EXPECT_FALSE(tab->Panel53->isVisible());
}

TEST_F(uMainTabRepMeldeListTab, ALongListMovesTheProgressAndLetsTheWindowRepaint)
{
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    // One order copied into itself nine times gives 2^9 = 512 orders, all on one repair list.
    const int first = order(4);
    for (int i = 0; i < 9; ++i)
        db->exec(QStringLiteral("insert into mandate (locid, anlage_id, row_id, level, position, vlist, status, emptying) "
                                "select locid, anlage_id, row_id, level, position, vlist, status, emptying from mandate"));
    const int orders = scalar("select count(*) from mandate");
    ASSERT_EQ(orders, 512);
    const int slid = list(4, 0, now, {first});
    // Entries for all other orders are added in one statement, so the list holds 512 entries.
    db->exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) select %1, id from mandate where id <> %2").arg(slid).arg(first));
    startAs("anna");
    showPage();
    ASSERT_TRUE(select(slid));
    int highest = 0;
    // The highest progress value seen must reach the order count, and the bar's maximum must equal
    // it.
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int v) { highest = std::max(highest, v); });
    int ticks = 0;
    // A zero-interval timer only ticks when events are processed, so ticks above zero show events
    // ran while closing.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    prompts.expectMessageContaining(QStringLiteral("Liste %1 abschließen?").arg(slid), platform::Answer::Yes);
    prompts.expectMessage("Meldungs Liste abgeschlossen, das Protkoll drucken?", platform::Answer::No);
    tab->ToolButton_RepMessageListDone->click();
    EXPECT_EQ(form->ProgressBar->maximum(), orders);
    EXPECT_EQ(highest, orders);
    EXPECT_GT(ticks, 0) << "events ran during the close";
    EXPECT_FALSE(form->Panel_ProgressBar->isVisible());
    // Closing the repair list sets every order to status 5 with repdone 1.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from mandate where status = 5 and repdone = 1")), orders);
}

}  // namespace
