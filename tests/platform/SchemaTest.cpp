/*
 * Checks that the schema the test database builds matches what the program expects. The checks
 * cover tables and columns, engine and collation, column defaults, unique keys, case-sensitive
 * system ids, and how date-time and raw-byte parameters are stored, and they confirm that the
 * schema script can be run a second time. One TestDatabase is created per suite in SetUpTestSuite
 * and dropped in TearDownTestSuite. Nothing clears rows between tests, so each test picks its own
 * keys or deletes what it counts, as the report-list test does with statuslisten.
 */
#include "platform/db/Query.h"

#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

using platform::DbError;
using platform::Query;

namespace {

// Every table with every column the program reads or writes.
const QMap<QString, QStringList>& expectedTables()
{
    // Built once, on the first call, as a function-local static. Its keys are lowercase, to match
    // the lowercased names the column test collects. It holds 25 tables, the number that test
    // asserts.
    static const QMap<QString, QStringList> tables = {
        {"standorte", {"id", "systemid", "standort", "std", "email", "inbox_mailaddr", "kontroll_mailaddr", "mailcount", "lastuser", "lastupdate"}},
        {"users", {"id", "locid", "login", "vorname", "nachname", "email", "passwrd", "area_id", "group_id", "account", "disact",
                   "lastlogin", "ulanguage", "radmin", "ruserm", "rstamm", "rfrmdsgn", "rconstrv", "rconstre", "rauditv",
                   "raudite", "rinbox", "rrepv", "rrepe", "remptyd", "rpartsv", "rpartse", "rmailtempl"}},
        {"groups", {"id", "locid", "name", "gadmin", "guserm", "gstamm", "gfrmdsgn", "gconstrv", "gconstre", "gauditv", "gaudite",
                    "ginbox", "grepv", "grepe", "gemptyd", "gpartsv", "gpartse", "gmailtempl"}},
        {"areas", {"id", "locid", "name"}},
        {"experts", {"id", "user_id", "ex_active", "datum"}},
        {"schulungen", {"id", "expert_id", "name", "sdatum", "expired", "cancelexpired", "confirm", "fanlage"}},
        {"usersets", {"id", "users_id", "dbg", "idx", "src", "srt", "srto", "flt"}},
        {"anlagen", {"id", "locid", "bezeichnung", "asystem", "prefix", "firstrow", "lastrow", "gaprow", "firstbay", "lastbay",
                     "incbay", "gapbay", "bins", "highlevel", "hu_date", "hu_lastdate", "description", "plaintext"}},
        {"anlagenrows", {"id", "anlagen_id", "rowname", "rowfirstbay", "rowlastbay", "rowbincount"}},
        {"kontrollen", {"id", "locid", "start", "datum", "typ", "status", "osva", "firma", "firmam", "hu", "huneu", "anmerkung",
                        "plaintext", "fanlage"}},
        {"kontrollanlagen", {"id", "kontroll_id", "anlage_id", "hu_date", "hu_lastdate"}},
        {"kontrollusers", {"id", "kontroll_id", "users_id", "expert", "validity", "datum"}},
        {"inbox", {"id", "locid", "anlage_id", "row_id", "bay_index", "level", "position", "bins", "bincount", "group_id",
                   "bauteil_id", "partbezeichnung", "ticket", "risiko", "emptying", "beschreibung", "plaintext", "picture",
                   "kontroll_id", "erstellt_date", "erstellt_user", "laststatus_date", "laststatus_user", "status", "del_flag"}},
        {"mandate", {"id", "locid", "anlage_id", "row_id", "bay_index", "level", "position", "bins", "bincount", "group_id",
                     "bauteil_id", "partbezeichnung", "ticket", "beschreibung", "plaintext", "picture", "risiko", "emptying",
                     "kontroll_id", "erstellt_date", "erstellt_user", "laststatus_date", "laststatus_user", "vlist", "status",
                     "repdone"}},
        {"mandatparts", {"id", "mandat_id", "part_id", "menge"}},
        {"statuslisten", {"id", "locid", "typ", "status", "erstellt_date", "update_date", "update_user", "open_flag"}},
        {"statuslistentry", {"id", "statuslist_id", "mandat_id", "status"}},
        {"teile", {"id", "locid", "bezeichnung", "kurztext", "hersteller_nr", "lagerort", "info", "bestand", "lieferant_id",
                   "partgroup", "expert", "public", "image"}},
        {"teilegroups", {"id", "locid", "bezeichnung"}},
        {"lieferanten", {"id", "locid", "name", "adresse", "telefon", "mail", "partner"}},
        {"templates", {"id", "locid", "hgroup", "ugroup", "template", "public", "std"}},
        {"mailtemplates", {"id", "locid", "hgroup", "bezeichnung", "subject", "body", "public", "std", "last_update", "last_user"}},
        {"maillog", {"id", "locid", "func", "sqlid", "context", "subject", "mail", "mailadresse", "username", "usergroup", "tool",
                     "files_attached", "senddate", "sendtime"}},
        {"appversion", {"id", "appversion", "dbversion", "lastuser", "lastupdate", "dbupdate"}},
        {"dbversion", {"id", "version", "moddate"}},
    };
    // This returns a reference to the one static map, so the begin() and end() from separate calls
    // in the column test belong to the same container.
    return tables;
}

// All tests share the suite-wide database held in db.
class SchemaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>("SchemaTest"); }
    static void TearDownTestSuite() { db.reset(); }
    static std::unique_ptr<TestDatabase> db;
};
// The static member still needs this definition outside the class.
std::unique_ptr<TestDatabase> SchemaTest::db;

TEST_F(SchemaTest, HasEveryTableWithEveryColumn)
{
    Query q(&db->connection());
    // database() restricts the rows to the connection's current schema, so tables of other schemas
    // on the same server are not counted.
    q.setSql("select table_name, column_name from information_schema.columns where table_schema = database()");
    q.open();
    QMap<QString, QSet<QString>> actual;
    for (; !q.eof(); q.next())
        actual[q.field(0).asString().toLower()].insert(q.field(1).asString().toLower());

    // The loop below only visits expected tables, so this count is what catches a table the
    // program does not know.
    EXPECT_EQ(actual.size(), 25);
    for (auto it = expectedTables().begin(); it != expectedTables().end(); ++it) {
        // This stops the test for a missing table before actual[it.key()] would quietly insert an
        // empty set.
        ASSERT_TRUE(actual.contains(it.key())) << it.key().toStdString();
        const QStringList& columns = it.value();
        // Comparing as sets ignores column order, and an extra column fails just as a missing one
        // does.
        const QSet<QString> expected(columns.begin(), columns.end());
        EXPECT_EQ(actual[it.key()], expected) << it.key().toStdString();
    }
}

TEST_F(SchemaTest, TablesAreInnoDbUtf8mb4)
{
    Query q(&db->connection());
    // Counts the tables that break either rule, so one query covers both the engine and the
    // collation.
    q.setSql("select count(*) from information_schema.tables where table_schema = database()"
             " and (engine <> 'InnoDB' or table_collation <> 'utf8mb4_unicode_ci')");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 0);
}

// Inserts rows that name only a few columns and reads back the values the server filled in for the
// rest.
TEST_F(SchemaTest, ColumnDefaultsTheProgramReliesOn)
{
    auto& c = db->connection();
    // Only locid, anlage_id and erstellt_date are given, so status, del_flag and laststatus_date
    // take their defaults.
    c.exec("insert into inbox (locid, anlage_id, erstellt_date) values (1, 2, now())");
    const quint64 report = c.lastInsertId();
    c.exec("insert into mandate (locid, anlage_id, status) values (1, 2, 1)");
    const quint64 order = c.lastInsertId();
    c.exec("insert into statuslistentry (statuslist_id, mandat_id) values (1, 2)");
    const quint64 entry = c.lastInsertId();
    c.exec("insert into users (locid, login, lastlogin) values (1, 'neu', now())");
    const quint64 user = c.lastInsertId();
    // The table name is backquoted because GROUPS is a reserved word in MySQL 8.
    c.exec("insert into `groups` (locid, name) values (1, 'G')");
    const quint64 group = c.lastInsertId();

    // A new report starts with status -1.
    EXPECT_EQ(c.scalar(QString("select status from inbox where id = %1").arg(report)).toInt(), -1);
    EXPECT_EQ(c.scalar(QString("select del_flag from inbox where id = %1").arg(report)).toInt(), 0);
    EXPECT_EQ(c.scalar(QString("select repdone from mandate where id = %1").arg(order)).toInt(), 0);
    EXPECT_EQ(c.scalar(QString("select status from statuslistentry where id = %1").arg(entry)).toInt(), 0);
    // A Windows user recorded at start has no account and no rights.
    EXPECT_EQ(c.scalar(QString("select account from users where id = %1").arg(user)).toInt(), -1);
    // All fifteen rights flags are summed in one query; a total of 0 is expected for a fresh user.
    EXPECT_EQ(c.scalar(QString("select radmin + ruserm + rstamm + rfrmdsgn + rconstrv + rconstre + rauditv + raudite"
                               " + rinbox + rrepv + rrepe + remptyd + rpartsv + rpartse + rmailtempl from users where id = %1")
                           .arg(user)).toInt(), 0);
    EXPECT_EQ(c.scalar(QString("select gadmin + guserm + gstamm + gfrmdsgn + gconstrv + gconstre + gauditv + gaudite"
                               " + ginbox + grepv + grepe + gemptyd + gpartsv + gpartse + gmailtempl from `groups` where id = %1")
                           .arg(group)).toInt(), 0);
    // laststatus_date stays unset (NULL), which the scalar reports as an invalid value.
    EXPECT_FALSE(c.scalar(QString("select laststatus_date from inbox where id = %1").arg(report)).isValid());
}

// maillog ids repeat across sites but stay unique within a site, so the key covers (id, locid).
TEST_F(SchemaTest, MailNumbersAreKeyedPerSite)
{
    auto& c = db->connection();
    c.exec("insert into maillog (id, locid, subject) values (1, 1, 'a')");
    c.exec("insert into maillog (id, locid, subject) values (1, 2, 'b')");
    // The same id under locid 1 and locid 2 gives two rows.
    EXPECT_EQ(c.scalar("select count(*) from maillog where id = 1").toInt(), 2);
    try {
        c.exec("insert into maillog (id, locid, subject) values (1, 1, 'c')");
        // FAIL() is reached only if the duplicate insert for (1, 1) was accepted.
        FAIL() << "a site's mail number must stay unique";
    } catch (const DbError& e) {
        // 1062 is the server's duplicate-entry error.
        EXPECT_EQ(e.errorNumber(), 1062) << e.message().toStdString();
    }
}

TEST_F(SchemaTest, OneOpenReportListPerSiteAndType)
{
    auto& c = db->connection();
    // Returns true only when the statement fails with a duplicate key. A statement that succeeds
    // returns false, and any other DbError also returns false.
    auto refused = [&](const QString& sql) {
        try {
            c.exec(sql);
        } catch (const DbError& e) {
            return e.errorNumber() == 1062;
        }
        return false;
    };
    // The table is emptied first, because the shared database may already hold lists.
    c.exec("delete from statuslisten");
    // This gives site 1 type 0 one open list and two reported ones, plus open lists for (1, 1) and
    // (2, 0). Several reported lists of the same kind are allowed.
    c.exec("insert into statuslisten (locid, typ, status) values (1, 0, 0), (1, 1, 0), (2, 0, 0), (1, 0, 1), (1, 0, 1)");
    EXPECT_TRUE(refused("insert into statuslisten (locid, typ, status) values (1, 0, 0)"));
    // Reopening a reported list beside the open one is refused too.
    EXPECT_TRUE(refused("update statuslisten set status = 0 where locid = 1 and typ = 0 and status = 1 limit 1"));
    // Once reported, the next open list of the type can be created.
    c.exec("update statuslisten set status = 1 where locid = 1 and typ = 0 and status = 0");
    c.exec("insert into statuslisten (locid, typ, status) values (1, 0, 0)");
    EXPECT_EQ(c.scalar("select count(*) from statuslisten where locid = 1 and typ = 0 and status = 0").toInt(), 1);
    // Three reported lists remain: the two inserted above plus the one just closed.
    EXPECT_EQ(c.scalar("select count(*) from statuslisten where locid = 1 and typ = 0 and status = 1").toInt(), 3);
    // open_flag is 1 on the open lists only: (1,1), (2,0) and the new (1,0), giving 3.
    EXPECT_EQ(c.scalar("select count(*) from statuslisten where open_flag = 1").toInt(), 3);
    // Emptied again, so later tests start without report lists.
    c.exec("delete from statuslisten");
}

// systemid compares case-sensitively, unlike the case-insensitive utf8mb4_unicode_ci used for the
// tables.
TEST_F(SchemaTest, SystemIdsDifferingInCaseAreDifferentSystems)
{
    auto& c = db->connection();
    c.exec("insert into standorte (systemid, standort, std) values ('KarvexAB12', 'Nord', 1)");
    c.exec("insert into standorte (systemid, standort, std) values ('karvexab12', 'Sued', 1)");
    Query q(&c);
    q.setSql("select standort from standorte where systemid = :sid");
    q.setParam("sid", "karvexab12");
    q.open();
    // Exactly one row matches, so equality on systemid did not fold case.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("standort").asString(), "Sued");
    // The site list groups by system id.
    EXPECT_EQ(c.scalar("select count(*) from (select systemid from standorte where lower(systemid) = 'karvexab12'"
                       " group by systemid) g").toInt(), 2);
}

TEST_F(SchemaTest, DateTimeValuesBindIntoDateAndTimeColumns)
{
    // The mail log binds the send time as a date-time into both its date and its time column.
    Query q(&db->connection());
    // The one named parameter :t appears twice, and both places take the same bound value.
    q.setSql("insert into maillog (id, locid, senddate, sendtime) values (7, 9, :t, :t)");
    q.setParam("t", QDateTime(QDate(2024, 3, 31), QTime(23, 59, 58)));
    q.execSql();
    Query r(&db->connection());
    r.setSql("select senddate, sendtime from maillog where id = 7 and locid = 9");
    r.open();
    // senddate keeps only the date part of the bound date-time, and sendtime below keeps only the
    // time.
    EXPECT_EQ(r.fieldByName("senddate").asDate(), QDate(2024, 3, 31));
    EXPECT_EQ(r.fieldByName("sendtime").asTime(), QTime(23, 59, 58));
}

TEST_F(SchemaTest, AnsiTemplateTextsKeepTheirBytes)
{
    // The literal is split after \xfc because a hex escape would otherwise also swallow the hex
    // digit f of "fung". The length of 16 is given explicitly: 3 + 13 bytes.
    const QByteArray subject("Pr\xfc" "fung f\xe4llig \x80", 16); // Windows-1252, not UTF-8
    Query q(&db->connection());
    q.setSql("insert into mailtemplates (locid, hgroup, bezeichnung, subject, body) values (1, 1000, 'T', :s, :b)");
    q.setParam("s", subject);
    // The body gets the doubled 32-byte value, so a longer text is checked as well.
    q.setParam("b", subject + subject);
    q.execSql();
    Query r(&db->connection());
    r.setSql("select subject, body from mailtemplates where id = :id");
    r.setParam("id", q.lastInsertId());
    r.open();
    // These bytes are not valid UTF-8, so any conversion on the way in or out would make them
    // differ.
    EXPECT_EQ(r.field(0).asBytes(), subject);
    EXPECT_EQ(r.field(1).asBytes(), subject + subject);
}

// Checks the version row, then runs the whole schema script again on the filled database; the
// script must succeed and still leave one version row.
TEST_F(SchemaTest, DatabaseVersionRowAndRerunnableScript)
{
    EXPECT_EQ(db->scalar("select version from dbversion").toString(), "1.0.0");
    const QByteArray script = testsupport::readFile(TestDatabase::schemaFile());
    // Guards against an empty script, which would make the rerun pass without testing anything.
    ASSERT_FALSE(script.isEmpty());
    db->execScript(QString::fromUtf8(script));
    EXPECT_EQ(db->scalar("select count(*) from dbversion").toInt(), 1);
}

} // namespace
