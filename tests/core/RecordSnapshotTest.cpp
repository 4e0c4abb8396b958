/*
 * Exercises RecordSnapshot's check of one lieferanten row shared by two connections. read() takes
 * the kept columns, and another connection may then change the row. A save runs through RunWrite:
 * it calls lockUnchanged, then writes, then keepWritten, and adoptWritten makes the kept values
 * the ones compared next. A refusal shows its message through ScriptedInteraction and makes
 * RunWrite return false with nothing written. The last test checks that ExecUnique turns a key
 * refusal into the given message and rolls back the whole write.
 */
#include "core/RecordSnapshot.h"
#include "core/WriteGuard.h"
#include "core/Karvex_MainPrg_resstrings.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using testsupport::ScriptedInteraction;

// Two workstations on one supplier row: A read it, B changes it, A saves.
class RecordSnapshotTest : public ::testing::Test {
protected:
    // One test database serves the whole suite. SetUp only empties its tables, so each test starts
    // from the single row inserted there.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("RecordSnapshot")); }
    static void TearDownTestSuite() { db.reset(); }
    void SetUp() override
    {
        db->clearTables();
        db->exec(QStringLiteral("insert into lieferanten (locid, name, telefon, mail) values (1, 'Alt', '111', NULL)"));
        // After clearTables the table holds just this row, so max(id) is its id.
        id = db->scalar(QStringLiteral("select max(id) from lieferanten")).toInt();
        // A second connection stands for workstation B; its statements run outside A's
        // transaction.
        other = db->newConnection();
    }

    // A's save of the telephone: the kept columns checked under the lock, then the update.
    bool saveTelephone(RecordSnapshot& read, const QString& telefon)
    {
        // RunWrite's result is what the tests compare against the expected refusal: true for a
        // save that went through, false for a refused one.
        return RunWrite(db->connection(), [&] {
            // "weg" is the message for a row that no longer exists, as the deletion test expects.
            read.lockUnchanged(db->connection(), QStringLiteral("weg"));
            platform::Query q(&db->connection());
            q.sql() << QStringLiteral("update lieferanten set telefon = :t where id = :id");
            q.setParam(QStringLiteral("t"), telefon);
            q.setParam(QStringLiteral("id"), id);
            q.execSql();
            // The kept values are read inside the transaction after the update, so they are what
            // this transaction stored.
            read.keepWritten(db->connection());
        });
    }
    // There is no where clause because the table holds one row in every test.
    QString stored(const QString& column) { return db->scalar(QStringLiteral("select %1 from lieferanten").arg(column)).toString(); }

    static std::unique_ptr<TestDatabase> db;
    std::unique_ptr<platform::Connection> other;
    int id = 0;
};
std::unique_ptr<TestDatabase> RecordSnapshotTest::db;

TEST_F(RecordSnapshotTest, AChangeOfAKeptColumnRefusesTheSaveAndOthersDoNot)
{
    struct Case {
        const char* what;
        const char* otherChange;  // what workstation B stores meanwhile
        bool refused;
    };
    // The comparison is by value and by letter case. 'alt' against 'Alt' refuses, while writing
    // 'Alt' over 'Alt' does not. adresse is not a kept column, so B may change it freely.
    const Case cases[] = {
        {"nothing changed", nullptr, false},
        {"a kept column renamed", "update lieferanten set name = 'Neu'", true},
        {"only the letter case of a kept column", "update lieferanten set name = 'alt'", true},
        {"a kept NULL filled", "update lieferanten set mail = 'a@b.de'", true},
        {"a kept column set to the same value", "update lieferanten set name = 'Alt'", false},
        {"a column the save does not write", "update lieferanten set adresse = 'Weg 1'", false},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case, so each starts from name 'Alt', telefon '111' and a NULL
        // mail, with a fresh connection for B.
        SetUp();
        RecordSnapshot read(QStringLiteral("lieferanten"), {QStringLiteral("name"), QStringLiteral("telefon"), QStringLiteral("mail")});
        ASSERT_TRUE(read.read(db->connection(), id)) << c.what;
        if (c.otherChange)
            other->exec(QString::fromLatin1(c.otherChange));
        const QString bName = stored(QStringLiteral("name"));
        ScriptedInteraction ui;
        if (c.refused)
            ui.expectMessage(rsrecordchangedelsewhere);
        // A refused save leaves telefon at '111'; an accepted one stores '222'.
        EXPECT_EQ(saveTelephone(read, QStringLiteral("222")), !c.refused) << c.what;
        EXPECT_EQ(read.refused(), c.refused) << c.what;
        EXPECT_FALSE(read.gone()) << c.what;
        EXPECT_EQ(stored(QStringLiteral("telefon")), c.refused ? QStringLiteral("111") : QStringLiteral("222")) << c.what;
        // Either way A never writes name, so B's value stays.
        EXPECT_EQ(stored(QStringLiteral("name")), bName) << c.what;
    }
}

TEST_F(RecordSnapshotTest, ADeletedRowGivesItsOwnMessageAndWhatWasWrittenAllowsTheNextSave)
{
    RecordSnapshot read(QStringLiteral("lieferanten"), {QStringLiteral("telefon")});
    ASSERT_TRUE(read.read(db->connection(), id));
    {
        ScriptedInteraction ui;
        EXPECT_TRUE(saveTelephone(read, QStringLiteral("222")));
        // The window's own first save does not refuse its second once adopted.
        read.adoptWritten();
        EXPECT_TRUE(saveTelephone(read, QStringLiteral("333")));
        read.adoptWritten();
    }
    // B deletes the row after A's two accepted saves.
    other->exec(QStringLiteral("delete from lieferanten"));
    ScriptedInteraction ui;
    ui.expectMessage(QStringLiteral("weg"));
    EXPECT_FALSE(saveTelephone(read, QStringLiteral("444")));
    EXPECT_TRUE(read.gone());
    // Reading a deleted row fails and leaves the snapshot empty.
    EXPECT_FALSE(read.read(db->connection(), id));
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(RecordSnapshotTest, AChangeCommittedRightAfterTheSaveIsNotTakenAsRead)
{
    RecordSnapshot read(QStringLiteral("lieferanten"), {QStringLiteral("name"), QStringLiteral("telefon")});
    ASSERT_TRUE(read.read(db->connection(), id));
    {
        ScriptedInteraction ui;
        ASSERT_TRUE(saveTelephone(read, QStringLiteral("222")));
    }
    // B commits between A's commit and A taking its new read values.
    other->exec(QStringLiteral("update lieferanten set name = 'B'"));
    // adoptWritten takes the values kept inside A's transaction, not the row as it is now. B's
    // later 'B' therefore still differs from the kept 'Alt', and the next save is refused.
    read.adoptWritten();
    ScriptedInteraction ui;
    ui.expectMessage(rsrecordchangedelsewhere);
    EXPECT_FALSE(saveTelephone(read, QStringLiteral("333")));
    EXPECT_TRUE(read.refused());
    EXPECT_EQ(stored(QStringLiteral("name")), QStringLiteral("B"));
    EXPECT_EQ(stored(QStringLiteral("telefon")), QStringLiteral("222"));
}

// What a window draws a row it wrote from: the values the save compares next, B's change made
// before A's save included (A's save did not write that column, and now shows it).
TEST_F(RecordSnapshotTest, TheKeptValuesAreWhatTheTransactionStored)
{
    RecordSnapshot read(QStringLiteral("lieferanten"), {QStringLiteral("name"), QStringLiteral("telefon"), QStringLiteral("mail")});
    ASSERT_TRUE(read.read(db->connection(), id));
    EXPECT_EQ(read.value(QStringLiteral("name")), QStringLiteral("Alt"));
    EXPECT_TRUE(read.value(QStringLiteral("mail")).isNull());
    other->exec(QStringLiteral("update lieferanten set mail = 'b@werk.de'"));
    ScriptedInteraction ui;
    ASSERT_TRUE(RunWrite(db->connection(), [&] {
        db->connection().exec(QStringLiteral("update lieferanten set telefon = 'Wähl 2'"));
        read.keepWritten(db->connection());
    }));
    // keepWritten alone changes nothing that value() returns.
    EXPECT_TRUE(read.value(QStringLiteral("mail")).isNull()) << "not before adoptWritten";
    read.adoptWritten();
    EXPECT_EQ(read.value(QStringLiteral("telefon")), QStringLiteral("Wähl 2"));
    EXPECT_EQ(read.value(QStringLiteral("mail")), QStringLiteral("b@werk.de"));
    // Asking for a column outside the kept set throws DataSetError.
    EXPECT_THROW(read.value(QStringLiteral("ort")), platform::DataSetError);
}

TEST_F(RecordSnapshotTest, AKeyRefusalBecomesTheRulesMessageAndNothingIsWritten)
{
    // A temporary table exists only on this connection. Its primary key on name makes the second
    // identical insert fail.
    db->exec(QStringLiteral("create temporary table uniq (name varchar(20) primary key)"));
    ScriptedInteraction ui;
    ui.expectMessage(QStringLiteral("Datensatz bereits vorhanden"));
    const bool saved = RunWrite(db->connection(), [&] {
        platform::Query q(&db->connection());
        q.sql() << QStringLiteral("insert into uniq (name) values ('a')");
        ExecUnique(q, QStringLiteral("Datensatz bereits vorhanden"));
        ExecUnique(q, QStringLiteral("Datensatz bereits vorhanden"));  // the same name again: the key refuses
    });
    EXPECT_FALSE(saved);
    // A count of 0 shows that the first, successful insert was rolled back together with the
    // failed one.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from uniq")).toInt(), 0);
}
