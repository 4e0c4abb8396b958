/*
 * Tests closing of report lists with CloseStatusList against a live database, and the notice and
 * search texts of the same unit. The fixture inserts one hall, one row in it and a separate user
 * who stands as the last changer; small helpers then add orders, lists with entries, parts and
 * bookings. close() runs the close on the data module's own connection with the fixture's site and
 * current user. StepProgress counts show() calls during a close and runs a callback at a chosen
 * one, so a test can change rows or kill the session in the middle of a close. Results are read
 * back with single-value queries on orders, entries, lists and stock.
 */
#include "RepairsFixture.h"

#include "repairs/uMainTabRepMeldeList.h"
#include "repairs/uMainTabRepMeldeList_resstrings.h"

#include "platform/db/Query.h"

#include "support/TestFiles.h"

#include <functional>

namespace {

// Closing report lists on the data module's connection, against the real server.
class uMainTabRepMeldeListCloseTest : public RepairsFixture {
protected:
    // Builds the hall and the row that order() uses by default, and a user other than the current
    // one, so a list's update_user shows whether a close rewrote it.
    void SetUp() override
    {
        RepairsFixture::SetUp();
        hall = insert("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Halle 1'").arg(Site));
        row = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 3").arg(hall));
        changer = addUser(QStringLiteral("vorher"));
    }
    // A negative rowId picks the fixture's row; any other value is stored as given, so a row id
    // that has no row can be stored. repdone always starts at 0.
    int order(int status, int emptying, int rowId = -1)
    {
        return insert("mandate", "locid, anlage_id, row_id, level, position, vlist, status, emptying, repdone",
                      QStringLiteral("%1, %2, %3, 'A', 'A1', 1, %4, %5, 0")
                          .arg(Site)
                          .arg(hall)
                          .arg(rowId < 0 ? row : rowId)
                          .arg(status)
                          .arg(emptying));
    }
    // The list gets status 0 and a fixed creation and update stamp by the changer, then one entry
    // per id in the order given. An id given twice gives two entries.
    int list(int typ, const QList<int>& orders, int site = Site)
    {
        const int id = insert("statuslisten", "locid, typ, status, erstellt_date, update_date, update_user",
                              QStringLiteral("%1, %2, 0, '2026-01-05 10:00:00', '2026-01-05 10:00:00', %3").arg(site).arg(typ).arg(changer));
        for (int m : orders)
            insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(id).arg(m));
        return id;
    }
    // A part name is unique per site.
    int part(int stock, const char* name = "Stütze")
    {
        return insert("teile", "locid, bezeichnung, bestand",
                      QStringLiteral("%1, '%2', %3").arg(Site).arg(QString::fromUtf8(name)).arg(stock));
    }
    // One mandatparts row per call.
    void book(int mandat, int partId, int amount)
    {
        insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, %3").arg(mandat).arg(partId).arg(amount));
    }
    // Uses data->ZConnection, the same session whose id the lost-connection test kills.
    StatusListClose close(int slid, StatusListProgress* progress = nullptr)
    {
        return CloseStatusList(data->ZConnection, Site, CurrentUser.Id, slid, progress);
    }
    // "status emptying repdone" of an order.
    static QString orderState(int id)
    {
        return value(QStringLiteral("select concat(status, ' ', emptying, ' ', repdone) from mandate where id = %1").arg(id)).toString();
    }
    // Entry statuses in id order joined by commas. For example, three closed entries read "1,1,1".
    static QString entryStates(int slid)
    {
        return value(QStringLiteral("select group_concat(status order by id separator ',') from statuslistentry where statuslist_id = %1").arg(slid))
            .toString();
    }
    static int stock(int partId) { return value(QStringLiteral("select bestand from teile where id = %1").arg(partId)).toInt(); }

    int hall = 0;
    int row = 0;
    int changer = 0;
};

// Runs a callback at the n-th step of a close (orders first, then parts).
class StepProgress : public StatusListProgress {
public:
    // at counts from 1. If the close never reaches that many show() calls, the action never runs.
    StepProgress(int at, std::function<void()> action) : m_at(at), m_action(std::move(action)) {}
    // Records one caption and maximum per begin(); the repair-list test reads them as one begin
    // for orders and one for parts.
    void begin(const QString& caption, const QString&, int maximum) override { captions << caption; maxima << maximum; }
    // Every show() counts as a step, with or without a label, but only non-empty labels are kept.
    // The action runs once, at exactly the at-th call.
    void show(const QString&, const QString& label) override
    {
        if (!label.isEmpty())
            labels << label;
        if (++m_steps == m_at)
            m_action();
    }
    void advance() override {}
    void end() override {}
    QStringList captions;
    QStringList labels;
    QList<int> maxima;

private:
    int m_at;
    int m_steps = 0;
    std::function<void()> m_action;
};

// Each case inserts fresh orders, puts them on one list of its typ, closes it and compares every
// order, the entries, and the list's status, update stamp and update user.
TEST_F(uMainTabRepMeldeListCloseTest, EachListTypeMovesItsOrdersEntriesAndListState)
{
    struct Case {
        int typ;
        QList<std::pair<int, int>> orders;  // status, emptying before
        QStringList ordersAfter;            // "status emptying repdone"
        QString entriesAfter;
        bool reportedByUser;                // update_user becomes the closing user
    };
    // In these rows, typ 0 and 2 set status 1 and emptying 2, from 3 as well as from 1. Typ 1
    // leaves the order as it was but marks the entry 1 and keeps the changer. Typ 4 sets status 5
    // and repdone 1, turns emptying 2 into 3 and keeps 1 and 3.
    const Case cases[] = {
        {0, {{0, 2}, {0, 3}}, {"1 2 0", "1 2 0"}, "0,0", true},
        {2, {{0, 2}, {2, 1}}, {"1 2 0", "1 2 0"}, "0,0", true},
        {1, {{2, 3}}, {"2 3 0"}, "1", false},
        {4, {{4, 1}, {4, 2}, {4, 3}}, {"5 1 1", "5 3 1", "5 3 1"}, "1,1,1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typ);
        QList<int> ids;
        for (const auto& [status, emptying] : c.orders)
            ids << order(status, emptying);
        const int slid = list(c.typ, ids);
        EXPECT_EQ(close(slid), StatusListClose::Closed);
        for (int i = 0; i < ids.size(); ++i)
            EXPECT_EQ(orderState(ids[i]), c.ordersAfter[i]) << "order " << i;
        EXPECT_EQ(entryStates(slid), c.entriesAfter);
        EXPECT_EQ(value(QStringLiteral("select status from statuslisten where id = %1").arg(slid)).toInt(), 1);
        // The update stamp must move past the fixed stamp that list() wrote.
        EXPECT_EQ(value(QStringLiteral("select update_date > '2026-01-05 10:00:00' from statuslisten where id = %1").arg(slid)).toInt(), 1);
        // For typ 1 the list still names the changer after a successful close.
        EXPECT_EQ(value(QStringLiteral("select update_user from statuslisten where id = %1").arg(slid)).toInt(),
                  c.reportedByUser ? CurrentUser.Id : changer);
    }
}

TEST_F(uMainTabRepMeldeListCloseTest, ListsWithoutACloseStepAndOrdersWithoutTheirRowStayAsTheyAre)
{
    // Typs 3 and 5 report Unchanged and leave both the order and the list at status 0.
    for (int typ : {3, 5}) {
        const int m = order(3, 2);
        const int slid = list(typ, {m});
        EXPECT_EQ(close(slid), StatusListClose::Unchanged);
        EXPECT_EQ(orderState(m), "3 2 0");
        EXPECT_EQ(value(QStringLiteral("select status from statuslisten where id = %1").arg(slid)).toInt(), 0);
    }
    // A typ 0 list stored under OtherSite is not closed through this site.
    const int foreign = list(0, {order(0, 2)}, OtherSite);
    EXPECT_EQ(close(foreign), StatusListClose::Unchanged) << "a list of another site";
    EXPECT_EQ(value(QStringLiteral("select status from statuslisten where id = %1").arg(foreign)).toInt(), 0);

    const int withRow = order(0, 2);
    // Row id 9999 has no row. That order keeps status 0, its neighbour on the same list still
    // moves, and the list counts as Closed.
    const int rowGone = order(0, 2, 9999);
    const int slid = list(0, {withRow, rowGone});
    EXPECT_EQ(close(slid), StatusListClose::Closed);
    EXPECT_EQ(orderState(withRow), "1 2 0");
    EXPECT_EQ(orderState(rowGone), "0 2 0");
}

TEST_F(uMainTabRepMeldeListCloseTest, RepairListBooksSummedAmountsOnceAgainstTheStockOfThatMoment)
{
    const int frame = part(4);
    const int beam = part(10, "Traverse");
    const int unused = part(7, "Anker");
    const int first = order(4, 2);
    const int second = order(4, 3);
    const int noParts = order(4, 1);
    book(first, frame, 2);
    book(second, frame, 3);
    book(second, beam, 1);
    // The second order is on the list twice; its parts still count once.
    const int slid = list(4, {first, second, noParts, second});

    // A stock correction on another workstation while the orders are being moved.
    StepProgress correction(2, [&] { db->exec(QStringLiteral("update teile set bestand = 20 where id = %1").arg(frame)); });
    // The correction runs at the second show(), while orders are moved and before stock is booked.
    // The frame is booked from 20: 20 - (2 + 3) = 15. The beam is booked 10 - 1 = 9.
    EXPECT_EQ(close(slid, &correction), StatusListClose::Closed);
    EXPECT_EQ(stock(frame), 15) << "20 corrected, 2 + 3 booked";
    EXPECT_EQ(stock(beam), 9);
    EXPECT_EQ(stock(unused), 7);
    // Four entries but three distinct orders, then two parts, because the unused part has no
    // booking.
    EXPECT_EQ(correction.maxima, (QList<int>{3, 2})) << "three orders, then two parts";
    // The part's label carries the amount summed over its bookings, 2 + 3 = 5.
    EXPECT_TRUE(correction.labels.contains(QStringLiteral("5 x Stütze")));

    // Below zero without a question.
    const int third = order(4, 1);
    book(third, beam, 12);
    EXPECT_EQ(close(list(4, {third})), StatusListClose::Closed);
    // 9 left after the first close, minus 12, gives -3.
    EXPECT_EQ(stock(beam), -3);

    // An empty stock counts as 0, as the stock correction counts it.
    const int empty = part(0, "Leerer Bestand");
    // A null stock is stored before booking 2 against it.
    db->exec(QStringLiteral("update teile set bestand = null where id = %1").arg(empty));
    const int fourth = order(4, 1);
    book(fourth, empty, 2);
    EXPECT_EQ(close(list(4, {fourth})), StatusListClose::Closed);
    const QVariant booked = value(QStringLiteral("select bestand from teile where id = %1").arg(empty));
    // 0 - 2 = -2 must be written; the stock must not stay null.
    EXPECT_FALSE(booked.isNull());
    EXPECT_EQ(booked.toInt(), -2);
}

// Another workstation changes an order's clearing and a booked amount while the close shows its
// first order: the close moves and books what is stored when it writes, not what it read first.
TEST_F(uMainTabRepMeldeListCloseTest, ChangesMadeWhileTheListClosesAreTheOnesItApplies)
{
    const int frame = part(10);
    const int beam = part(10, "Traverse");
    const int first = order(4, 2);
    const int second = order(4, 2);
    book(first, frame, 2);
    book(second, frame, 1);
    book(second, beam, 3);
    const int slid = list(4, {first, second});
    // At the first show(), the test's connection sets the second order's emptying to 1 and raises
    // its beam booking from 3 to 5.
    StepProgress elsewhere(1, [&] {
        db->exec(QStringLiteral("update mandate set emptying = 1 where id = %1").arg(second));
        db->exec(QStringLiteral("update mandatparts set menge = 5 where mandat_id = %1 and part_id = %2").arg(second).arg(beam));
    });
    EXPECT_EQ(close(slid, &elsewhere), StatusListClose::Closed);
    // The first order's emptying goes from 2 to 3. The second order was changed to 1 and stays at
    // 1.
    EXPECT_EQ(orderState(first), "5 3 1");
    EXPECT_EQ(orderState(second), "5 1 1") << "clearing not needed stays";
    // 10 - (2 + 1) = 7, each order's frame booking counted once.
    EXPECT_EQ(stock(frame), 7) << "2 + 1 from two orders, once";
    // 10 - 5 = 5, the new amount, not 10 - 3.
    EXPECT_EQ(stock(beam), 5) << "the amount booked when the stock is lowered";
    EXPECT_EQ(entryStates(slid), "1,1");
}

TEST_F(uMainTabRepMeldeListCloseTest, ReportedListIsNeverClosedAgain)
{
    const int frame = part(10);
    const int m = order(4, 2);
    book(m, frame, 4);
    const int slid = list(4, {m});
    // Closed on another workstation first.
    platform::Connection other;
    other.setHostName(TestDatabase::host());
    other.setPort(TestDatabase::port());
    other.setUser(TestDatabase::user());
    other.setPassword(TestDatabase::password());
    other.setDatabase(db->name());
    other.connect();
    // The first close runs on a second connection as the changer. It is Closed and books 4 off 10.
    EXPECT_EQ(CloseStatusList(other, Site, changer, slid), StatusListClose::Closed);
    // Resetting laststatus_user to 0 makes any write to the order by the second close visible.
    db->exec(QStringLiteral("update mandate set laststatus_user = 0 where id = %1").arg(m));

    // The second close finds the list already reported. It leaves the stock at 6, the order's
    // laststatus_user at 0 and the list's update_user at the changer.
    EXPECT_EQ(close(slid), StatusListClose::AlreadyReported);
    EXPECT_EQ(stock(frame), 6) << "booked once";
    EXPECT_EQ(value(QStringLiteral("select laststatus_user from mandate where id = %1").arg(m)).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select update_user from statuslisten where id = %1").arg(slid)).toInt(), changer);
}

TEST_F(uMainTabRepMeldeListCloseTest, LostConnectionInTheMiddleLeavesNothingHalfDone)
{
    const int frame = part(10);
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        ids << order(4, 2);
        book(ids.last(), frame, 1);
    }
    const int slid = list(4, ids);
    // Lost while the orders move (step 2), and while the stock is booked (step 4).
    for (int at : {2, 4}) {
        SCOPED_TRACE(at);
        // Read before each run, so KILL from the test's own connection ends exactly the session
        // close() uses.
        const unsigned long session = data->ZConnection.connectionId();
        StepProgress loss(at, [&] { db->exec(QStringLiteral("KILL %1").arg(session)); });
        // After the DbError, the list, every order, every entry and the stock must read as before
        // the close.
        EXPECT_THROW(close(slid, &loss), platform::DbError);
        EXPECT_EQ(value(QStringLiteral("select status from statuslisten where id = %1").arg(slid)).toInt(), 0);
        for (int m : ids)
            EXPECT_EQ(orderState(m), "4 2 0");
        EXPECT_EQ(entryStates(slid), "0,0,0");
        EXPECT_EQ(stock(frame), 10);
    }
    // The connection comes back and the close can be done again, once.
    EXPECT_EQ(close(slid), StatusListClose::Closed);
    EXPECT_EQ(stock(frame), 7);
}

// Singular text for 1 and plural for 2. The search accepts digits with spaces around them and
// gives nullopt for letters, a fifteen-digit number and empty text.
TEST(uMainTabRepMeldeListTexts, NoticeSearchAndEnglish)
{
    EXPECT_EQ(StatusListNoticeMessage(1), "1 Benachrichtigungs Bericht nicht abgeschlossen");
    EXPECT_EQ(StatusListNoticeMessage(2), "2 Benachrichtigungs Berichte nicht abgeschlossen");
    const std::pair<const char*, std::optional<int>> searches[] = {
        {"12", 12}, {" 7 ", 7}, {"12a", std::nullopt}, {"abc", std::nullopt}, {"123456789012345", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, id] : searches)
        EXPECT_EQ(SearchRepListID(QLatin1String(text)), id) << text;
    // Every resource string of the unit must have an English entry.
    testsupport::expectEnglishTexts(umaintabrepmeldelist_ResourceStrings());
}

}  // namespace
