// Two workstations on two nodes of a MariaDB Galera cluster (scripts/dbcluster.sh): what must be
// exclusive holds across the nodes, and a conflict between them is run again, never shown raw.
// KARVEX_CLUSTER_PORT_A and KARVEX_CLUSTER_PORT_B name the client ports of the two nodes (host and
// login as for the other tests); without them every test here is skipped.
#include "admin/UserManager_resstrings.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "inspections/ExpertsList.h"
#include "repairs/RepairRecords.h"
#include "repairs/TeileEdit_resstrings.h"
#include "repairs/uMainTabRepMeldeList.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <iostream>
#include <set>
#include <thread>

namespace {

using platform::Connection;

int clusterPort(const char* name)
{
    return qEnvironmentVariableIntValue(name);
}

class TwoWorkstationsTest : public ::testing::Test {
protected:
    static constexpr int Site = 1;
    static constexpr int UserA = 11;
    static constexpr int UserB = 12;

    static void SetUpTestSuite()
    {
        if (clusterPort("KARVEX_CLUSTER_PORT_A") <= 0 || clusterPort("KARVEX_CLUSTER_PORT_B") <= 0)
            return;
        // The database is created on node A and reaches node B by the cluster.
        qputenv("KARVEX_TEST_DB_PORT", QByteArray::number(clusterPort("KARVEX_CLUSTER_PORT_A")));
        db = std::make_unique<TestDatabase>(QStringLiteral("Cluster"));
    }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        if (!db)
            GTEST_SKIP() << "KARVEX_CLUSTER_PORT_A and KARVEX_CLUSTER_PORT_B are not set: these tests need two nodes "
                            "of a Galera cluster (scripts/dbcluster.sh start; see the README)";
        a = db->newConnection();
        b = connectTo(clusterPort("KARVEX_CLUSTER_PORT_B"));
        ASSERT_NE(a->scalar("select @@wsrep_node_name").toString(), b->scalar("select @@wsrep_node_name").toString())
            << "the two ports must be two different nodes";
        ASSERT_GE(a->scalar("select variable_value from information_schema.global_status "
                            "where variable_name = 'wsrep_cluster_size'").toInt(), 2);
    }

    static std::unique_ptr<Connection> connectTo(int port)
    {
        auto c = std::make_unique<Connection>();
        c->setHostName(TestDatabase::host());
        c->setPort(port);
        c->setUser(TestDatabase::user());
        c->setPassword(TestDatabase::password());
        c->setDatabase(db->name());
        c->connect();
        return c;
    }

    // Node B has applied everything committed anywhere so far.
    void syncB()
    {
        b->exec("set session wsrep_sync_wait = 1");
        b->exec("select 1");
        b->exec("set session wsrep_sync_wait = 0");
    }
    QVariant value(const QString& sql)
    {
        syncB();
        return b->scalar(sql);
    }
    int insert(const QString& sql)
    {
        a->exec(sql);
        return int(a->lastInsertId());
    }

    // Both workstations at once, each from its own thread.
    static void together(const std::function<void()>& onA, const std::function<void()>& onB)
    {
        std::barrier start(2);
        std::thread other([&] {
            start.arrive_and_wait();
            onB();
        });
        start.arrive_and_wait();
        onA();
        other.join();
    }

    // An order of an installation row of the site, with a part booked on it.
    int addOrderWithPart(int status, int part, int amount)
    {
        const int anlage = insert(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, concat('Regal ', uuid()))").arg(Site));
        const int row = insert(QStringLiteral("insert into anlagenrows (anlagen_id, rowname) values (%1, 1)").arg(anlage));
        const int order = insert(QStringLiteral("insert into mandate (locid, vlist, anlage_id, row_id, position, level, status, emptying) "
                                                "values (%1, 1, %2, %3, '1', '1', %4, 2)")
                                     .arg(Site).arg(anlage).arg(row).arg(status));
        a->exec(QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values (%1, %2, %3)").arg(order).arg(part).arg(amount));
        return order;
    }

    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<Connection> a;
    std::unique_ptr<Connection> b;
};

// Both nodes change the same row and commit at the same moment: the one whose commit the cluster
// refuses (1213 at the commit) runs its transaction again; both changes are kept.
TEST_F(TwoWorkstationsTest, ConflictAtTheCommitRunsTheTransactionAgain)
{
    a->exec("create table counter (id int primary key, v int not null) engine=InnoDB");
    a->exec("insert into counter values (1, 0)");
    syncB();
    testsupport::ScriptedInteraction ui;
    int runsA = 0;
    int runsB = 0;
    std::barrier beforeCommit(2);
    // Each first run waits for the other one's change, so both commit at once.
    auto work = [&](Connection& c, int& runs) {
        return [&c, &runs, &beforeCommit] {
            c.scalar("select v from counter where id = 1 for update");
            c.exec("update counter set v = v + 1 where id = 1");
            if (runs++ == 0)
                beforeCommit.arrive_and_wait();
        };
    };
    bool committedA = false;
    bool committedB = false;
    together([&] { committedA = RunWrite(*a, work(*a, runsA)); }, [&] { committedB = RunWrite(*b, work(*b, runsB)); });
    EXPECT_TRUE(committedA);
    EXPECT_TRUE(committedB);
    EXPECT_EQ(value("select v from counter where id = 1").toInt(), 2);
    EXPECT_EQ(runsA + runsB, 3);
    EXPECT_TRUE(ui.messages().empty());
    a->exec("drop table counter");
}

TEST_F(TwoWorkstationsTest, OneOpenListUnderARace)
{
    testsupport::ScriptedInteraction ui;
    for (int round = 0; round < 20; ++round) {
        const int typ = 100 + round;
        int listA = 0;
        int listB = 0;
        auto add = [&](Connection& c, int user, int order, int& list) {
            return RunWrite(c, [&] {
                list = GetOpenStatusList(c, Site, user, typ);
                c.exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) values (%1, %2)").arg(list).arg(order));
            });
        };
        bool doneA = false;
        bool doneB = false;
        together([&] { doneA = add(*a, UserA, 1, listA); }, [&] { doneB = add(*b, UserB, 2, listB); });
        EXPECT_TRUE(doneA && doneB) << "round " << round;
        EXPECT_EQ(listA, listB) << "round " << round;
        EXPECT_EQ(value(QStringLiteral("select count(*) from statuslisten where typ = %1").arg(typ)).toInt(), 1) << "round " << round;
        EXPECT_EQ(value(QStringLiteral("select count(*) from statuslistentry where statuslist_id = %1").arg(listA)).toInt(), 2)
            << "round " << round;
    }
    EXPECT_TRUE(ui.messages().empty());
}

// The same repaired list reported from both nodes at once: reported once, its parts booked once.
TEST_F(TwoWorkstationsTest, CloseRacedAgainstCloseBooksStockOnce)
{
    testsupport::ScriptedInteraction ui;
    const int part = insert(QStringLiteral("insert into teile (locid, bezeichnung, bestand) values (%1, 'Traverse', 1000)").arg(Site));
    int expected = 1000;
    for (int round = 0; round < 10; ++round) {
        const int list = insert(QStringLiteral("insert into statuslisten (locid, typ, status) values (%1, 4, 0)").arg(Site));
        for (int i = 0; i < 2; ++i) {
            const int order = addOrderWithPart(RepairCodes::OrderRepaired, part, 3);
            a->exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) values (%1, %2)").arg(list).arg(order));
        }
        expected -= 6;
        syncB();
        StatusListClose resultA{};
        StatusListClose resultB{};
        bool doneA = false;
        bool doneB = false;
        together([&] { doneA = RunWrite(*a, [&] { resultA = CloseStatusList(*a, Site, UserA, list); }); },
                 [&] { doneB = RunWrite(*b, [&] { resultB = CloseStatusList(*b, Site, UserB, list); }); });
        EXPECT_TRUE(doneA && doneB) << "round " << round;
        const std::multiset<StatusListClose> results{resultA, resultB};
        EXPECT_EQ(results, (std::multiset<StatusListClose>{StatusListClose::Closed, StatusListClose::AlreadyReported}))
            << "round " << round;
        EXPECT_EQ(value(QStringLiteral("select bestand from teile where id = %1").arg(part)).toInt(), expected) << "round " << round;
        EXPECT_EQ(value(QStringLiteral("select status from statuslisten where id = %1").arg(list)).toInt(), 1);
        EXPECT_EQ(value(QStringLiteral("select count(*) from statuslistentry sle join mandate m on m.id = sle.mandat_id "
                                       "where sle.statuslist_id = %1 and m.status = %2 and sle.status = 1")
                            .arg(list).arg(RepairCodes::OrderReleased)).toInt(), 2);
    }
    EXPECT_TRUE(ui.messages().empty());
}

// A clearing list reported on one node while the other puts an order on the open list: the order
// is either on the list before it was reported (and moved by the report) or on a new open list,
// never on the reported list unmoved.
TEST_F(TwoWorkstationsTest, CloseRacedAgainstANewEntry)
{
    testsupport::ScriptedInteraction ui;
    const int part = insert(QStringLiteral("insert into teile (locid, bezeichnung, bestand) values (%1, 'Stütze', 0)").arg(Site));
    int onReportedList = 0;
    for (int round = 0; round < 12; ++round) {
        a->exec("delete from statuslisten where typ = 0");
        const int list = insert(QStringLiteral("insert into statuslisten (locid, typ, status) values (%1, 0, 0)").arg(Site));
        const int first = addOrderWithPart(RepairCodes::OrderClearingOrdered, part, 1);
        a->exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) values (%1, %2)").arg(list).arg(first));
        const int added = addOrderWithPart(RepairCodes::OrderClearingOrdered, part, 1);
        syncB();
        int usedList = 0;
        bool doneA = false;
        bool doneB = false;
        together([&] { doneA = RunWrite(*a, [&] { CloseStatusList(*a, Site, UserA, list); }); },
                 [&] {
                     doneB = RunWrite(*b, [&] {
                         usedList = GetOpenStatusList(*b, Site, UserB, RepairCodes::ListTypeClearingNeeded);
                         b->exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) values (%1, %2)")
                                     .arg(usedList).arg(added));
                     });
                 });
        EXPECT_TRUE(doneA && doneB) << "round " << round;
        const int addedStatus = value(QStringLiteral("select status from mandate where id = %1").arg(added)).toInt();
        if (usedList == list) {
            EXPECT_EQ(addedStatus, RepairCodes::OrderWaitingForClearing) << "round " << round << ": on the reported list, not moved";
        } else {
            EXPECT_EQ(addedStatus, RepairCodes::OrderClearingOrdered) << "round " << round;
            EXPECT_EQ(value(QStringLiteral("select status from statuslisten where id = %1").arg(usedList)).toInt(), 0);
        }
        EXPECT_EQ(value(QStringLiteral("select status from statuslisten where id = %1").arg(list)).toInt(), 1);
        EXPECT_EQ(value(QStringLiteral("select status from mandate where id = %1").arg(first)).toInt(),
                  RepairCodes::OrderWaitingForClearing);
        onReportedList += usedList == list ? 1 : 0;
    }
    EXPECT_TRUE(ui.messages().empty());
    std::cout << "the new entry was on the list before its report in " << onReportedList << " of 12 rounds\n";
}

// The same group, part or staff member added on both nodes at the same moment, each by the
// statements of the program's command (the check under its lock, then the insert; for the staff
// member the command's own routine): the check sees nothing on either node, the unique key holds
// across them. One row remains, the other
// workstation gets the rule's message (for a staff member already on the inspection the message of
// a record changed elsewhere), and no raw error is shown.
TEST_F(TwoWorkstationsTest, SameNameOrLinkAddedOnBothNodesIsStoredOnce)
{
    AppConfig.LocationId = Site;  // the workstations' site, whose users the staff picker offers
    const int inspection = insert(QStringLiteral("insert into kontrollen (locid, status) values (%1, 0)").arg(Site));
    const struct {
        const char* kind;
        const char* check;   // %1 the site or inspection, %2 the name or user
        const char* insert;  // nullptr: the staff picker's add
        QString message;     // what the workstation that adds nothing is told
    } kinds[] = {
        {"group", "select id from `groups` where locid = %1 and name = '%2' for update",
         "insert into `groups` (locid, name) values (%1, '%2')", UserManagerTexts::rsuc_recordalreadyexists.text()},
        {"part", "select id from teile where locid = %1 and bezeichnung = '%2' for update",
         "insert into teile (locid, bezeichnung) values (%1, '%2')", rsrecordexists.text()},
        {"staff", "select id from kontrollusers where kontroll_id = %1 and users_id = %2 for update",
         nullptr, rsrecordchangedelsewhere.text()},
    };
    for (const auto& k : kinds) {
        const int owner = QByteArray(k.kind) == "staff" ? inspection : Site;
        int conflicts = 0;
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(k.kind) + " round " + std::to_string(round));
            const QString name = k.insert ? QStringLiteral("Name %1").arg(round)
                                          : QString::number(insert(QStringLiteral("insert into users (locid, login, account, disact) "
                                                                                  "values (%1, 'staff%2', 1, 0)").arg(Site).arg(round)));
            const QString checkSql = QString::fromLatin1(k.check).arg(owner).arg(name);
            const QString insertSql = k.insert ? QString::fromLatin1(k.insert).arg(owner).arg(name) : QString();
            syncB();  // node B has the user and the inspection
            testsupport::ScriptedInteraction ui;
            ui.expectMessage(k.message);
            auto add = [&](Connection& c, bool& added, int& runs) {
                return RunWrite(c, [&] {
                    added = false;
                    ++runs;
                    if (!k.insert) {
                        StoreKontrollUser(c, inspection, name.toInt(), false);
                        added = true;
                        return;
                    }
                    platform::Query there(&c, checkSql);
                    there.open();
                    if (!there.isEmpty())
                        throw StaleRecord(k.message);
                    platform::Query q(&c, insertSql);
                    ExecUnique(q, k.message);
                    added = true;
                });
            };
            bool addedA = false;
            bool addedB = false;
            int runsA = 0;
            int runsB = 0;
            together([&] { add(*a, addedA, runsA); }, [&] { add(*b, addedB, runsB); });
            EXPECT_NE(addedA, addedB);
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            const QString count = QString(checkSql).replace("select id", "select count(*)").remove(" for update");
            EXPECT_EQ(value(count).toInt(), 1);
            EXPECT_EQ(a->scalar(count).toInt(), 1);
            conflicts += runsA + runsB - 2;
        }
        std::cout << k.kind << ": " << conflicts << " runs again after a conflict in 10 rounds\n";
    }
}

} // namespace
