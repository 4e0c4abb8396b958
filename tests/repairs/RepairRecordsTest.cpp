/*
 * Checks the repair record helpers. They build server-side column expressions that turn codes into
 * texts, and they produce translated texts with quotes in them. They map risk groups to colours,
 * and find or create the open status list of a site and type, also when several workstations ask
 * at once. They add list entries and delete orders. textOnServer evaluates an expression against a
 * one-row derived table whose column c holds the code. addOrder stores an order on Site.
 */
#include "RepairsFixture.h"

#include "repairs/RepairRecords.h"
#include "repairs/RepairRecords_resstrings.h"

#include "platform/db/Transaction.h"
#include "platform/text/Translation.h"

#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <barrier>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace {

class RepairRecordsTest : public RepairsFixture {
protected:
    // The computed column for the code, as the server returns it.
    QString textOnServer(const QString& expression, const QString& code)
    {
        // For example, the query is select <expression> from (select 3 as c) t, so t.c is 3.
        return value(QStringLiteral("select ") + expression + QStringLiteral(" from (select ") + code + QStringLiteral(" as c) t"))
            .toString();
    }
    int addOrder(int status = 0)
    {
        return insert(QStringLiteral("mandate"), QStringLiteral("locid, status"), QStringLiteral("%1, %2").arg(Site).arg(status));
    }
};

TEST_F(RepairRecordsTest, CodeColumnsGiveTheirTextsAndEmptyForUnknownCodes)
{
    struct Case {
        std::function<QString(const QString&)> column;
        const char* code;
        const char* text;
    };
    const auto reportStatus = [](const QString& c) { return Status_SetText(StatusCodes::Report, c); };
    const auto orderStatus = [](const QString& c) { return Status_SetText(StatusCodes::Order, c); };
    const auto listStatus = [](const QString& c) { return Status_SetText(StatusCodes::StatusList, c); };
    // Codes outside each column's known set, NULL among them, give an empty text.
    const Case cases[] = {
        {Risiko_SetText, "1", "Grün"},           {Risiko_SetText, "3", "Rot"},
        {Risiko_SetText, "NULL", ""},             {Risiko_SetText, "0", ""},
        {Emptying_SetText, "2", "notwendig"},     {Emptying_SetText, "0", ""},
        {Storno_SetText, "1", "storniert"},       {Storno_SetText, "0", ""},
        {List_SetText, "0", "Beobachtung"},       {List_SetText, "1", "Reparatur"},
        {CallTyp_SetText, "0", "Beräumung notwendig"}, {CallTyp_SetText, "2", "Beräumung erneut durchführen"},
        {CallTyp_SetText, "5", "frei gegeben"},   {CallTyp_SetText, "6", ""},
        {reportStatus, "0", "zurück gestellt"},   {reportStatus, "-1", ""},
        {orderStatus, "-1", ""},                  {orderStatus, "0", "Auftrag zur Beräumung erstellt"},
        {orderStatus, "5", "freigegeben"},        {listStatus, "1", "gemeldet"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOnServer(c.column(QStringLiteral("t.c")), QLatin1String(c.code)), QString::fromUtf8(c.text))
            << c.column(QStringLiteral("t.c")).toStdString();
    // The generated expression carries its own alias as the column name.
    EXPECT_TRUE(Risiko_SetText(QStringLiteral("ib.risiko")).endsWith(QLatin1String(" as Risiko_SetText")));
}

TEST_F(RepairRecordsTest, TranslatedTextsWithQuotesStayTexts)
{
    QTemporaryDir lang;
    // The translations contain an apostrophe, a backslash, an SQL comment sequence, a double quote
    // and an emoji. All of them must come back from the server as plain text.
    testsupport::writeFile(lang.path() + QStringLiteral("/x.en.po"),
                           "#: ordercodes.rsred\nmsgid \"Rot\"\nmsgstr \"R'ed\\\\' or 1=1 -- \"\n\n"
                           "#: ordercodes.rsgreen\nmsgid \"Grün\"\nmsgstr \"Gr\\\"een 😀\"\n");
    ASSERT_TRUE(platform::Translation::loadLanguage(lang.path(), QStringLiteral("en")));
    EXPECT_EQ(textOnServer(Risiko_SetText(QStringLiteral("t.c")), QStringLiteral("3")), QStringLiteral("R'ed\\' or 1=1 -- "));
    EXPECT_EQ(textOnServer(Risiko_SetText(QStringLiteral("t.c")), QStringLiteral("1")), QStringLiteral("Gr\"een 😀"));
    // The C++ side gives the same translated text as the server expression.
    EXPECT_EQ(RiskText(3), QStringLiteral("R'ed\\' or 1=1 -- "));
}

TEST_F(RepairRecordsTest, RiskGroupsHaveTheirColours)
{
    EXPECT_EQ(RiskGroupColors(1).background, QColor(0, 128, 0));
    EXPECT_EQ(RiskGroupColors(1).text, QColor(Qt::white));
    EXPECT_EQ(RiskGroupColors(2).background, QColor(252, 179, 7));
    EXPECT_EQ(RiskGroupColors(2).text, QColor(Qt::black));
    EXPECT_EQ(RiskGroupColors(3).background, QColor(255, 0, 0));
    EXPECT_EQ(RiskGroupColors(3).text, QColor(Qt::white));
    for (int none : {0, 4, -1}) {
        EXPECT_FALSE(RiskGroupColors(none).background.isValid());
        EXPECT_FALSE(RiskGroupColors(none).text.isValid()) << "the control's own text colour";
    }
    // An emptying code without a choice text gives an empty string.
    EXPECT_EQ(EmptyingChoiceText(3), QStringLiteral("Beräumung durchgeführt"));
    EXPECT_EQ(EmptyingChoiceText(0), QString());
}

TEST_F(RepairRecordsTest, OpenListIsFoundAgainAndCreatedPerSiteAndType)
{
    const int first = GetOpenStatusList(0);
    ASSERT_GT(first, 0);
    const int other = addUser(QStringLiteral("other"));
    CurrentUser.Id = other;
    // An old update date shows below that finding the list again refreshes it.
    db->exec(QStringLiteral("update statuslisten set update_date = '2020-01-01' where id = %1").arg(first));
    EXPECT_EQ(GetOpenStatusList(0), first);
    // Finding the list again records the asking user and the current date on it.
    EXPECT_EQ(value(QStringLiteral("select update_user from statuslisten where id = %1").arg(first)).toInt(), other);
    EXPECT_GT(value(QStringLiteral("select year(update_date) from statuslisten where id = %1").arg(first)).toInt(), 2020);

    // Each type has its own open list, and so does each site.
    const int clearingDone = GetOpenStatusList(1);
    EXPECT_NE(clearingDone, first);
    AppConfig.LocationId = OtherSite;
    EXPECT_NE(GetOpenStatusList(0), first);
    AppConfig.LocationId = Site;

    // A reported list is not reused; the schema takes no second open list of a site and type.
    db->exec(QStringLiteral("update statuslisten set status = 1 where id = %1").arg(first));
    const int next = GetOpenStatusList(0);
    EXPECT_NE(next, first);
    // The insert of a second open list for the same site and type is refused by the database with
    // a DbError.
    EXPECT_THROW(insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status"), QStringLiteral("%1, 0, 0").arg(Site)),
                 platform::DbError);
    EXPECT_EQ(GetOpenStatusList(0), next);
    // The reported list and the new open one are the only two of type 0.
    EXPECT_EQ(count(QStringLiteral("statuslisten where locid = 1 and typ = 0")), 2);
}

TEST_F(RepairRecordsTest, WorkstationsAskingAtOnceGetOneOpenList)
{
    constexpr int Workstations = 6;
    constexpr int Rounds = 8;
    std::vector<std::unique_ptr<platform::Connection>> connections;
    for (int i = 0; i < Workstations; ++i)
        connections.push_back(db->newConnection());
    for (int round = 0; round < Rounds; ++round) {
        std::vector<int> ids(Workstations, 0);
        // The barrier releases all threads at the same moment, so their calls overlap.
        std::barrier start(Workstations);
        std::vector<std::thread> threads;
        for (int i = 0; i < Workstations; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // Each round uses a new type, 10 + round, so no open list exists at the start.
                ids[size_t(i)] = GetOpenStatusList(*connections[size_t(i)], Site, CurrentUser.Id, 10 + round);
            });
        for (std::thread& t : threads)
            t.join();
        // All six workstations must get the same id, and exactly one open list may exist.
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 1u) << "round " << round;
        EXPECT_EQ(count(QStringLiteral("statuslisten where status = 0 and typ = %1").arg(10 + round)), 1) << "round " << round;
    }
}

// Workstations adding an order each in one transaction: one open list, every entry on it.
TEST_F(RepairRecordsTest, WorkstationsAddingAtOnceInTransactionsShareOneOpenList)
{
    constexpr int Workstations = 4;
    constexpr int Rounds = 5;
    std::vector<std::unique_ptr<platform::Connection>> connections;
    for (int i = 0; i < Workstations; ++i)
        connections.push_back(db->newConnection());
    for (int round = 0; round < Rounds; ++round) {
        const int typ = 20 + round;
        std::vector<int> ids(Workstations, 0);
        std::vector<QString> errors(Workstations);
        std::barrier start(Workstations);
        std::vector<std::thread> threads;
        for (int i = 0; i < Workstations; ++i)
            threads.emplace_back([&, i] {
                platform::Connection& c = *connections[size_t(i)];
                start.arrive_and_wait();
                try {
                    platform::runTransaction(c, [&] {
                        ids[size_t(i)] = GetOpenStatusList(c, Site, CurrentUser.Id, typ);
                        // Order ids are unique per round and workstation, for example 20003 for
                        // type 20 and workstation 3.
                        c.exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) values (%1, %2)")
                                   .arg(ids[size_t(i)]).arg(1000 * typ + i));
                        return true;
                    });
                } catch (const platform::DbError& e) {
                    // A failed transaction leaves its message here, and the check below requires
                    // every message to be empty.
                    errors[size_t(i)] = e.message();
                }
            });
        for (std::thread& t : threads)
            t.join();
        for (const QString& error : errors)
            EXPECT_EQ(error, QString()) << "round " << round;
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 1u) << "round " << round;
        EXPECT_EQ(count(QStringLiteral("statuslisten where typ = %1").arg(typ)), 1) << "round " << round;
        // All four entries must land on the one shared list.
        EXPECT_EQ(count(QStringLiteral("statuslistentry where statuslist_id = %1").arg(ids[0])), Workstations) << "round " << round;
    }
}

// Another workstation holds the open list under its lock while it reports it. An order added in
// that moment goes onto a new open list, never onto the reported one.
TEST_F(RepairRecordsTest, OrderAddedWhileTheListIsReportedGoesOnANewList)
{
    auto closer = db->newConnection();
    for (int round = 0; round < 3; ++round) {
        const int list = GetOpenStatusList(0);
        const int order = addOrder();
        std::barrier locked(2);
        QString closeError;
        std::thread close([&] {
            try {
                platform::Transaction transaction(*closer);
                // The row lock holds the list while the closer reports it.
                closer->exec(QStringLiteral("select id from statuslisten where id = %1 for update").arg(list));
                // The main thread passes this barrier only once the lock is held, so its request
                // meets the locked list.
                locked.arrive_and_wait();
                // The lock is held for 300 ms, which leaves the main transaction time to arrive
                // while the list is still open.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                closer->exec(QStringLiteral("update statuslisten set status = 1 where id = %1").arg(list));
                transaction.commit();
            } catch (const platform::DbError& e) {
                closeError = e.message();
            }
        });
        locked.arrive_and_wait();
        int used = 0;
        EXPECT_TRUE(platform::runTransaction(DataModul->ZConnection, [&] {
            used = GetOpenStatusList(0);
            AddStatusListEntry(used, order);
            return true;
        }));
        close.join();
        EXPECT_EQ(closeError, QString()) << "round " << round;
        EXPECT_NE(used, list) << "round " << round;
        EXPECT_EQ(count(QStringLiteral("statuslistentry where statuslist_id = %1 and mandat_id = %2").arg(list).arg(order)), 0)
            << "round " << round;
        EXPECT_EQ(count(QStringLiteral("statuslistentry where statuslist_id = %1 and mandat_id = %2").arg(used).arg(order)), 1);
        // The list that took the order is still open after the other list was reported.
        EXPECT_EQ(value(QStringLiteral("select status from statuslisten where id = %1").arg(used)).toInt(), 0);
    }
}

TEST_F(RepairRecordsTest, EntriesAreAddedOpenWithoutAnyCheck)
{
    const int list = GetOpenStatusList(0);
    const int order = addOrder();
    // Zeroing update_user shows below that adding an entry stamps the list with the current user.
    db->exec(QStringLiteral("update statuslisten set update_user = 0 where id = %1").arg(list));
    AddStatusListEntry(list, order);
    // The same order is added twice and both entries are stored, since nothing checks for
    // duplicates.
    AddStatusListEntry(list, order);
    EXPECT_EQ(count(QStringLiteral("statuslistentry where statuslist_id = %1 and mandat_id = %2 and status = 0").arg(list).arg(order)), 2);
    EXPECT_EQ(value(QStringLiteral("select update_user from statuslisten where id = %1").arg(list)).toInt(), CurrentUser.Id);
}

TEST_F(RepairRecordsTest, DeletingAnOrderTakesItsPartsAndLeavesItsListEntries)
{
    const int withParts = addOrder();
    const int withoutParts = addOrder();
    const int kept = addOrder();
    // Three parts belong to the first order and one to the order that is kept.
    for (int part = 1; part <= 3; ++part)
        insert(QStringLiteral("mandatparts"), QStringLiteral("mandat_id, part_id, menge"), QStringLiteral("%1, %2, 1").arg(withParts).arg(part));
    insert(QStringLiteral("mandatparts"), QStringLiteral("mandat_id, part_id, menge"), QStringLiteral("%1, 9, 1").arg(kept));
    const int list = GetOpenStatusList(0);
    AddStatusListEntry(list, withParts);
    AddStatusListEntry(list, withoutParts);

    DeleteMandate(withParts);
    DeleteMandate(withoutParts);
    EXPECT_EQ(count(QStringLiteral("mandate")), 1);
    EXPECT_EQ(count(QStringLiteral("mandatparts")), 1);
    // Only the deleted orders' three parts are removed, and both list entries stay.
    EXPECT_EQ(count(QStringLiteral("statuslistentry")), 2);
}

TEST_F(RepairRecordsTest, EveryTextHasItsEnglishEntry)
{
    // Each resource string of the repair records must have an English translation.
    testsupport::expectEnglishTexts(repairrecords_ResourceStrings());
}

}  // namespace
