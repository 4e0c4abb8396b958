/*
 * Tests how Connection, Transaction and runTransaction behave when a server session is killed
 * during a transaction, when deadlocks or other DbErrors are thrown, and when transactions nest.
 * Sessions are lost by sending KILL from the suite's main connection to a separate connection. A
 * lost transaction reports lostText on every later statement and on commit, and it is neither
 * repeated nor reconnected until it is rolled back. A deadlock (1213 or SQLSTATE 40001) is run
 * once more by the outermost runTransaction. SetUp empties t and resets r to two rows with v = 0;
 * tests that loop call SetUp themselves for each case.
 */
#include "platform/db/DbTexts.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using platform::Connection;
using platform::DbError;
using platform::Transaction;

namespace {

// This exact message is expected from every statement, commit or scalar that meets a session lost
// inside a transaction.
const QString lostText = QString::fromUtf8(
    "Die Verbindung zur Datenbank wurde während einer Transaktion unterbrochen; nichts davon wurde gespeichert.");

// Returns the message of a DbError thrown by the statement, or an empty string when nothing was
// thrown. Other exception types pass through.
QString errorOf(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const DbError& e) {
        return e.message();
    }
    return QString();
}

class TransactionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = std::make_unique<TestDatabase>(QStringLiteral("Transaction"), false);
        // InnoDB tables are needed for the transactions and row locks these tests rely on.
        db->exec("create table t (i int primary key) engine=InnoDB");
        db->exec("create table r (id int primary key, v int not null) engine=InnoDB");
    }
    static void TearDownTestSuite() { db.reset(); }
    void SetUp() override
    {
        db->exec("delete from t");
        db->exec("delete from r");
        // Rows 1 and 2 are the two rows the deadlock test locks in opposite order.
        db->exec("insert into r values (1, 0), (2, 0)");
    }
    static int rows() { return db->scalar("select count(*) from t").toInt(); }
    // group_concat over no rows yields NULL, so coalesce turns an empty table into "".
    static QString kept() { return db->scalar("select coalesce(group_concat(i order by i), '') from t").toString(); }
    // Waits until another session runs the statement (which can only wait for a lock of ours).
    static void waitForStatement(const QString& statement)
    {
        // Polls the process list up to 500 times, 10 ms apart, for about five seconds in all.
        // quoteSqlText makes the statement a literal to compare with info.
        for (int i = 0; i < 500; ++i) {
            if (db->scalar(QStringLiteral("select count(*) from information_schema.processlist where info = %1")
                               .arg(platform::quoteSqlText(statement))).toInt() > 0)
                return;
            QThread::msleep(10);
        }
        // Only records the failure; the test carries on and fails later on its own expectations.
        ADD_FAILURE() << "no session ran " << statement.toStdString();
    }
    static inline std::unique_ptr<TestDatabase> db;
};

TEST_F(TransactionTest, SessionLostInsideATransactionLosesAllOfIt)
{
    // The loss is found by a later statement, or only by the commit.
    for (const bool foundByStatement : {true, false}) {
        SCOPED_TRACE(foundByStatement ? "found by a statement" : "found by the commit");
        SetUp();
        // A separate connection, so KILL never ends the session the checks below use.
        auto victim = db->newConnection();
        {
            Transaction transaction(*victim);
            victim->exec("insert into t values (501)");
            // The session id is kept to show further down that no reconnect happened.
            const unsigned long session = victim->connectionId();
            db->exec(QStringLiteral("KILL %1").arg(session));
            if (foundByStatement) {
                EXPECT_EQ(errorOf([&] { victim->exec("insert into t values (502)"); }), lostText);
                EXPECT_FALSE(victim->connected());
                // Nothing more is sent, so nothing runs in autocommit on a new session.
                EXPECT_EQ(errorOf([&] { victim->exec("insert into t values (503)"); }), lostText);
                EXPECT_EQ(errorOf([&] { victim->scalar("select count(*) from t"); }), lostText);
            }
            EXPECT_EQ(errorOf([&] { transaction.commit(); }), lostText);
            // A failed commit leaves the transaction open, so the caller still has to roll it
            // back.
            EXPECT_TRUE(victim->inTransaction());
            // The server discarded the uncommitted insert of 501 when the session was killed.
            EXPECT_EQ(rows(), 0);
            EXPECT_EQ(victim->connectionId(), session); // not reconnected before the rollback
            // Rolling back a lost transaction raises no error and ends it.
            EXPECT_EQ(errorOf([&] { transaction.rollback(); }), QString());
            EXPECT_FALSE(victim->inTransaction());
        }
        EXPECT_EQ(rows(), 0);
        // After the rollback the next statement reconnects and commits on its own again.
        victim->exec("insert into t values (504)");
        EXPECT_TRUE(victim->connected());
        EXPECT_EQ(kept(), "504");
    }
}

TEST_F(TransactionTest, RawRollbackEndsALostTransactionAndPlainStatementsStillReconnect)
{
    auto victim = db->newConnection();
    victim->exec("begin");
    victim->exec("insert into t values (1)");
    db->exec(QStringLiteral("KILL %1").arg(victim->connectionId()));
    // A raw "commit" counts as a transaction statement, so it reports the loss like
    // Transaction::commit.
    EXPECT_EQ(errorOf([&] { victim->exec("commit"); }), lostText);
    EXPECT_EQ(errorOf([&] { victim->exec("ROLLBACK;"); }), QString());
    EXPECT_EQ(victim->scalar("select count(*) from t").toInt(), 0);

    // Outside a transaction a loss costs only the statement that found it.
    db->exec(QStringLiteral("KILL %1").arg(victim->connectionId()));
    // Outside a transaction the error is the ordinary one, not lostText. Insert 2 is lost, and
    // insert 3 reconnects, leaving only "3".
    const QString plain = errorOf([&] { victim->exec("insert into t values (2)"); });
    EXPECT_FALSE(plain.isEmpty());
    EXPECT_NE(plain, lostText);
    victim->exec("insert into t values (3)");
    EXPECT_EQ(kept(), "3");
}

TEST_F(TransactionTest, RunTransactionDoesNotRepeatALostTransaction)
{
    auto victim = db->newConnection();
    int runs = 0;
    const QString error = errorOf([&] {
        platform::runTransaction(*victim, [&] {
            ++runs;
            victim->exec("insert into t values (1)");
            if (runs == 1)
                db->exec(QStringLiteral("KILL %1").arg(victim->connectionId()));
            victim->exec("insert into t values (2)");
            return true;
        });
    });
    EXPECT_EQ(error, lostText);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(victim->inTransaction());
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(platform::runTransaction(*victim, [&] {
        victim->exec("insert into t values (3)");
        return true;
    }));
    EXPECT_EQ(kept(), "3");
}

// Two connections lock rows 1 and 2 in opposite order. The other workstation has written more, so
// the server rolls back this one, whose runTransaction runs it again once the other committed.
// swallow: the work catches the deadlock and goes on, as careless code would; its next statement
// must not run in autocommit.
TEST_F(TransactionTest, RealDeadlockRunsTheWholeTransactionAgain)
{
    for (const bool swallow : {false, true}) {
        SCOPED_TRACE(swallow ? "work swallows the deadlock" : "work lets it through");
        SetUp();
        auto mine = db->newConnection();
        auto other = db->newConnection();
        std::thread otherWorkstation;
        std::atomic<bool> otherDone{false};
        int runs = 0;
        QString firstError;
        const bool committed = platform::runTransaction(*mine, [&] {
            ++runs;
            mine->exec("update r set v = v + 1 where id = 2");
            if (runs == 1) {
                // The other workstation is started only on the first run; it inserts 20 rows, then
                // locks row 1 and waits for row 2.
                otherWorkstation = std::thread([&] {
                    try {
                        platform::runTransaction(*other, [&] {
                            for (int i = 100; i < 120; ++i)
                                other->exec(QStringLiteral("insert into t values (%1)").arg(i));
                            other->exec("update r set v = v + 10 where id = 1");
                            other->exec("update r set v = v + 10 where id = 2");
                            return true;
                        });
                        otherDone = true;
                    } catch (const DbError&) {
                    }
                });
                // Mine asks for row 1 only after the other session is waiting on row 2, which
                // makes the deadlock certain.
                waitForStatement("update r set v = v + 10 where id = 2");
            }
            try {
                mine->exec("update r set v = v + 1 where id = 1");
            } catch (const DbError& e) {
                if (!swallow)
                    throw;
                // The swallowed error is 1213; the insert that follows must still fail rather than
                // commit on its own.
                firstError = QString::number(e.errorNumber());
            }
            mine->exec("insert into t values (1)");
            return true;
        });
        // The thread is joined before otherDone and the table contents are read.
        otherWorkstation.join();
        EXPECT_TRUE(committed);
        EXPECT_TRUE(otherDone);
        EXPECT_EQ(runs, 2);
        if (swallow) {
            EXPECT_EQ(firstError, "1213");
        }
        // The other adds 10 to each row and the rerun of mine adds 1 to each, so both rows end at
        // 11. In t, the other's 20 rows plus mine's one give 21.
        EXPECT_EQ(db->scalar("select group_concat(v order by id) from r").toString(), "11,11");
        EXPECT_EQ(db->scalar("select count(*) from t where i = 1").toInt(), 1);
        EXPECT_EQ(rows(), 21);
        EXPECT_FALSE(mine->inTransaction());
    }
}

TEST_F(TransactionTest, SecondConflictAndOtherErrorsAreThrownAfterTheRollback)
{
    struct Case {
        const char* what;
        int errorNumber;
        const char* sqlState;
        int expectedRuns;
    };
    // 1213 and SQLSTATE 40001 lead to exactly one repeat, then the second conflict is thrown.
    // Duplicate key and lock wait timeout are thrown after one run.
    const Case cases[] = {
        {"deadlock twice", 1213, "40001", 2},
        {"certification conflict (SQLSTATE only)", 0, "40001", 2},
        {"duplicate key", 1062, "23000", 1},
        {"lock wait timeout", 1205, "HY000", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        int runs = 0;
        try {
            platform::runTransaction(db->connection(), [&]() -> bool {
                ++runs;
                db->exec(QStringLiteral("insert into t values (%1)").arg(runs));
                // The throw comes after the insert, so rows() == 0 proves the rollback ran before
                // the error left runTransaction.
                throw DbError(QStringLiteral("conflict"), c.errorNumber, QLatin1String(c.sqlState));
            });
            ADD_FAILURE() << "not thrown";
        } catch (const DbError& e) {
            EXPECT_EQ(e.errorNumber(), c.errorNumber);
        }
        EXPECT_EQ(runs, c.expectedRuns);
        EXPECT_EQ(rows(), 0);
        EXPECT_FALSE(db->connection().inTransaction());
    }
    // false from the work rolls back without an error.
    EXPECT_FALSE(platform::runTransaction(db->connection(), [] {
        db->exec("insert into t values (9)");
        return false;
    }));
    EXPECT_EQ(rows(), 0);
}

// Run 1 inserts 10 and 11, then the inner conflict unwinds to the outer runTransaction. It rolls
// both back and runs again with 20 and 21, and this time the inner work returns true.
TEST_F(TransactionTest, InnerTransactionsJoinTheOuterOne)
{
    int innerRuns = 0;
    int outerRuns = 0;
    const QString error = errorOf([&] {
        platform::runTransaction(db->connection(), [&] {
            ++outerRuns;
            db->exec(QStringLiteral("insert into t values (%1)").arg(outerRuns * 10));
            {
                // An inner transaction's commit does not end the outer one.
                Transaction inner(db->connection());
                db->exec(QStringLiteral("insert into t values (%1)").arg(outerRuns * 10 + 1));
                inner.commit();
            }
            EXPECT_TRUE(db->connection().inTransaction());
            // An inner conflict is left to the outermost transaction to repeat.
            platform::runTransaction(db->connection(), [&]() -> bool {
                ++innerRuns;
                if (outerRuns == 1)
                    throw DbError(QStringLiteral("conflict"), 1213, QStringLiteral("40001"));
                return true;
            });
            return true;
        });
    });
    EXPECT_EQ(error, QString());
    EXPECT_EQ(outerRuns, 2);
    EXPECT_EQ(innerRuns, 2);
    EXPECT_EQ(kept(), "20,21");
}

TEST(TransactionStatementTest, TransactionStatementsAreRecognised)
{
    using Kind = Connection::StatementKind;
    // Kinds are recognised by the leading keywords, ignoring case, leading spaces and a trailing
    // semicolon. Savepoint rollbacks, compound blocks, longer words and quoted text count as
    // Other.
    const std::pair<const char*, Kind> cases[] = {
        {"start transaction", Kind::Begin},       {"START TRANSACTION READ WRITE", Kind::Begin},
        {"  begin ;", Kind::Begin},               {"BEGIN WORK", Kind::Begin},
        {"commit", Kind::Commit},                 {"COMMIT;", Kind::Commit},
        {"rollback", Kind::Rollback},             {"Rollback Work", Kind::Rollback},
        {"rollback to savepoint a", Kind::Other}, {"begin not atomic select 1; end", Kind::Other},
        {"committed", Kind::Other},               {"select 'commit'", Kind::Other},
    };
    for (const auto& [sql, kind] : cases)
        EXPECT_EQ(int(Connection::statementKind(sql)), int(kind)) << sql;
}

} // namespace
