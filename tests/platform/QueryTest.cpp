/*
 * Runs Query and its connection against a real database from TestDatabase. Table t has one column
 * per value type, and table victim holds two rows that no test may change. Parameters are named
 * with a colon in the SQL text and set by setParam or paramByName. open reads rows; execSql runs a
 * statement without keeping rows. The tests check typed reading, NULL handling, refusal of unset
 * or non-finite parameters and over-long statements, exact storage of arbitrary text and bytes,
 * refresh keeping the current record, master-detail links, and behaviour after errors and
 * disconnects.
 */
#include "support/TestDatabase.h"

#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::DataSetError;
using platform::DbError;
using platform::FieldType;
using platform::Query;

namespace {

class QueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One database serves the whole suite. The tables are created once here and dropped with
        // the TestDatabase in TearDownTestSuite.
        db = std::make_unique<TestDatabase>("QueryTest", false);
        db->exec("create table t (id int not null auto_increment primary key, i int, b bigint, d double, dec_ decimal(10,2),"
                 " txt varchar(200), memo mediumtext, bin longblob, dt datetime, da date, ti time, ts timestamp null)"
                 " engine=InnoDB default charset=utf8mb4 collate utf8mb4_unicode_ci");
        db->exec("create table victim (id int primary key)");
        db->exec("insert into victim values (1), (2)");
    }
    static void TearDownTestSuite() { db.reset(); }
    // Emptying t before each test lets every test count its own rows. It also restarts the
    // auto-increment ids, which the linked-detail test relies on to get ids 1 to 3000.
    void SetUp() override { db->exec("truncate table t"); }

    static std::unique_ptr<TestDatabase> db;
};
// The static member needs this one definition outside the class.
std::unique_ptr<TestDatabase> QueryTest::db;

TEST_F(QueryTest, ValuesComeBackTyped)
{
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    const QString text = QString::fromUtf8("Größe Ä ö ü ß – 😀 漢字");
    const QDateTime dt(QDate(2023, 12, 31), QTime(23, 59, 59));

    Query ins(&db->connection());
    ins.sql().add("insert into t (i, b, d, dec_, txt, memo, bin, dt, da, ti)");
    ins.sql().add("values (:i, :b, :d, :dec, :txt, :memo, :bin, :dt, :da, :ti)");
    ins.setParam("i", -2147483647 - 1);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Reading it back unchanged,
    // as a LongLong variant, shows the value never passed through floating point.
    ins.setParam("b", Q_INT64_C(9007199254740993));
    ins.setParam("d", 0.1);
    ins.setParam("dec", 12.5);
    ins.setParam("txt", text);
    ins.setParam("memo", text.repeated(1000));
    ins.setParam("bin", allBytes);
    ins.setParam("dt", dt);
    ins.setParam("da", QDate(2024, 2, 29));
    ins.setParam("ti", QTime(7, 8, 9));
    ins.execSql();
    const quint64 id = ins.lastInsertId();
    ASSERT_GT(id, 0u);

    Query q(&db->connection());
    q.setSql("select * from t where id = :id");
    q.setParam("id", id);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("i").dataType(), FieldType::Integer);
    EXPECT_EQ(q.fieldByName("i").asInteger(), -2147483647 - 1);
    EXPECT_EQ(q.fieldByName("b").dataType(), FieldType::LargeInt);
    EXPECT_EQ(q.fieldByName("b").asInt64(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(q.fieldByName("b").asVariant().typeId(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(q.fieldByName("d").asDouble(), 0.1);
    EXPECT_EQ(q.fieldByName("dec_").dataType(), FieldType::Float);
    // A decimal(10,2) column is typed Float but its text keeps the column's two decimals: 12.5
    // reads as "12.50".
    EXPECT_EQ(q.fieldByName("dec_").asString(), "12.50");
    EXPECT_EQ(q.fieldByName("txt").dataType(), FieldType::String);
    EXPECT_EQ(q.fieldByName("txt").size(), 200);
    EXPECT_EQ(q.fieldByName("txt").asString(), text);
    EXPECT_EQ(q.fieldByName("memo").dataType(), FieldType::Memo);
    EXPECT_EQ(q.fieldByName("memo").asString(), text.repeated(1000));
    EXPECT_EQ(q.fieldByName("bin").dataType(), FieldType::Blob);
    EXPECT_EQ(q.fieldByName("bin").asBytes(), allBytes);
    EXPECT_EQ(q.fieldByName("bin").asVariant().toByteArray(), allBytes);
    EXPECT_EQ(q.fieldByName("dt").dataType(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName("dt").asDateTime(), dt);
    EXPECT_EQ(q.fieldByName("dt").asVariant().toDateTime(), dt);
    // asString of a datetime includes seconds; displayText stops at minutes.
    EXPECT_EQ(q.fieldByName("dt").asString(), "31.12.2023 23:59:59");
    EXPECT_EQ(q.fieldByName("dt").displayText(), "31.12.2023 23:59");
    EXPECT_EQ(q.fieldByName("da").asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(q.fieldByName("da").asString(), "29.02.2024");
    EXPECT_EQ(q.fieldByName("ti").asTime(), QTime(7, 8, 9));
    // The ts column was not in the insert and was declared null, so it reads as null.
    EXPECT_TRUE(q.fieldByName("ts").isNull());
}

TEST_F(QueryTest, BigBinaryBlobsKeepEveryByte)
{
    // Random bytes: invalid UTF-8, quotes, backslashes and NUL in every combination.
    QByteArray blob(4 * 1024 * 1024, Qt::Uninitialized);
    // A linear congruential generator with a fixed seed fills the blob with the top byte of each
    // step. Every run therefore sends the same 4 MiB of bytes.
    quint32 x = 12345;
    for (char& c : blob) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    Query ins(&db->connection(), "insert into t (bin) values (:b)");
    ins.setParam("b", blob);
    ins.execSql();
    Query q(&db->connection(), "select bin, length(bin) as n from t where id = :id");
    q.setParam("id", ins.lastInsertId());
    q.open();
    EXPECT_EQ(q.fieldByName("n").asInt64(), blob.size());
    EXPECT_TRUE(q.fieldByName("bin").asBytes() == blob);
}

TEST_F(QueryTest, NullsOfEveryKind)
{
    Query ins(&db->connection(), "insert into t (i, b, d, dec_, txt, memo, bin, dt, da, ti) values (:i, :b, :d, :c, :t, :m, :bin, :dt, :da, :ti)");
    // Null variants, cleared parameters and invalid dates and times all go as NULL.
    ins.setParam("i", QVariant());
    // Clearing a parameter sends NULL, the same as a null variant or an invalid date or time.
    for (const char* name : {"b", "d", "c", "t", "m", "bin"})
        ins.paramByName(name).clear();
    ins.setParam("dt", QDateTime());
    ins.setParam("da", QDate());
    ins.setParam("ti", QTime());
    ins.execSql();
    Query q(&db->connection(), "select i, b, d, dec_, txt, memo, bin, dt, da, ti from t");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // Each null field reads as an invalid variant, empty string, 0, an invalid date-time and empty
    // bytes, whatever its column type.
    for (int f = 0; f < q.fieldCount(); ++f) {
        SCOPED_TRACE(q.field(f).fieldName().toStdString());
        EXPECT_TRUE(q.field(f).isNull());
        EXPECT_FALSE(q.field(f).asVariant().isValid());
        EXPECT_EQ(q.field(f).asString(), QString());
        EXPECT_EQ(q.field(f).asInteger(), 0);
        EXPECT_FALSE(q.field(f).asDateTime().isValid());
        EXPECT_TRUE(q.field(f).asBytes().isEmpty());
    }
}

TEST_F(QueryTest, ParameterNeverSetIsRefusedBeforeAnythingIsSent)
{
    Query upd(&db->connection(), "update victim set id = :newid where id = :id");
    upd.setName("ZQuery_tmp");
    upd.setParam("id", 1);
    // newid was never set, so execSql must throw before contacting the server. The message names
    // the query and the parameter.
    try {
        upd.execSql();
        FAIL() << "sent with a parameter never set";
    } catch (const DataSetError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("ZQuery_tmp: Dem Parameter \"newid\" wurde kein Wert zugewiesen"));
    }
    // The victim rows are unchanged: row 1 still exists and no id became NULL.
    EXPECT_EQ(db->scalar("select count(*) from victim where id = 1").toInt(), 1);
    EXPECT_EQ(db->scalar("select count(*) from victim where id is null").toInt(), 0);

    // A value kept over a new text counts; one of a name the old text did not have does not.
    upd.setParam("newid", 1);
    // The new text keeps the value of :id, a name it shares with the old text. :other is new and
    // has no value, so open refuses it until setParam supplies one.
    upd.setSql("select :id as a, :other as b");
    EXPECT_THROW(upd.open(), DataSetError);
    upd.setParam("other", 2);
    upd.open();
    EXPECT_EQ(upd.fieldByName("a").asInteger(), 1);
}

TEST_F(QueryTest, NumbersAtTheEdgesAreExactOrRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and both infinities are refused before sending, with the parameter name in quotes in the
    // message. Afterwards t still has no rows.
    for (const double bad : {std::nan(""), inf, -inf}) {
        SCOPED_TRACE(bad);
        Query ins(&db->connection(), "insert into t (d) values (:d)");
        ins.setParam("d", bad);
        try {
            ins.execSql();
            FAIL() << "sent";
        } catch (const DataSetError& e) {
            EXPECT_TRUE(e.message().contains("\"d\"")) << e.message().toStdString();
        }
    }
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 0);

    Query u(&db->connection(), "select cast(18446744073709551615 as unsigned) as top, cast(9223372036854775808 as unsigned) as mid,"
                               " cast(-9223372036854775808 as signed) as low, '-0' as negzero");
    u.open();
    // The largest unsigned 64-bit value arrives as an unsigned variant, and its text is exact.
    EXPECT_EQ(u.fieldByName("top").asVariant(), QVariant(Q_UINT64_C(18446744073709551615)));
    EXPECT_EQ(u.fieldByName("top").asString(), "18446744073709551615");
    EXPECT_EQ(u.fieldByName("mid").asVariant().toULongLong(), Q_UINT64_C(9223372036854775808));
    // Read as a signed 64-bit value, the unsigned maximum comes out positive.
    EXPECT_GT(u.fieldByName("top").asInt64(), 0); // at most the largest signed value, never negative
    EXPECT_EQ(u.fieldByName("low").asVariant(), QVariant(qlonglong(std::numeric_limits<qint64>::min())));
    // The text '-0' read as a double keeps its sign bit.
    EXPECT_TRUE(std::signbit(u.fieldByName("negzero").asDouble()));
}

TEST_F(QueryTest, StatementOverThePacketLimitIsRefusedBeforeSending)
{
    // The server's max_allowed_packet is read at run time, so the test fits whatever the server is
    // set to.
    const qint64 limit = db->scalar("select @@max_allowed_packet").toLongLong();
    ASSERT_GT(limit, 0);
    // Zero bytes double when escaped: the blob fits the limit, the statement does not.
    const QByteArray blob(limit / 2 + 64, '\0');
    // With a limit of 1000, the blob is 564 NUL bytes, which escape to 1128 characters. The
    // statement is then over the limit although the blob alone is not.
    Query ins(&db->connection(), "insert into t (bin) values (:bin)");
    ins.setName("ZQuery_tmp");
    ins.paramByName("bin").setAsBlob(blob);
    try {
        ins.execSql();
        FAIL() << "sent";
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.message().startsWith("ZQuery_tmp: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("max_allowed_packet = " + QString::number(limit))) << e.message().toStdString();
        // The message gives the name, the limit and the expanded statement's size in UTF-8 bytes.
        EXPECT_TRUE(e.message().contains(QString::number(ins.expandedSql().toUtf8().size()) + " Bytes"));
    }
    EXPECT_TRUE(db->connection().connected()); // the session is still the same
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 0);
    // A quarter of the limit, which is half once escaped, passes on the same query and connection.
    ins.paramByName("bin").setAsBlob(QByteArray(limit / 4, '\0'));
    ins.execSql();
    EXPECT_EQ(db->scalar("select length(bin) from t").toLongLong(), limit / 4);
}

TEST_F(QueryTest, DateTextsAgreeWithTheDateValues)
{
    // ALLOW_INVALID_DATES lets the server store February 30, the zero date and month zero, which
    // it would otherwise reject.
    db->exec("set session sql_mode = 'ALLOW_INVALID_DATES'");
    for (const char* value : {"2024-05-06 07:08:09", "0999-01-02 00:00:00", "2024-12-31 23:59:59", "2024-02-30 10:00:00",
                              "2024-02-29 00:00:00", "0000-00-00 00:00:00", "2024-00-10 12:00:00"})
        db->exec(QString("insert into t (dt, da) values ('%1', '%2')").arg(value).arg(QString(value).left(10)));
    // This puts the session back on the global mode minus ONLY_FULL_GROUP_BY, so later statements
    // run under the usual rules.
    db->exec("SET SESSION sql_mode=(SELECT REPLACE(@@global.sql_mode,\"ONLY_FULL_GROUP_BY\",\"\"))");
    Query q(&db->connection(), "select dt, da, cast(dt as char) as raw from t order by id");
    q.open();
    ASSERT_EQ(q.recordCount(), 7);
    QStringList shown;
    for (q.first(); !q.eof(); q.next()) {
        SCOPED_TRACE(q.fieldByName("raw").asString().toStdString());
        const QDateTime dt = q.fieldByName("dt").asDateTime();
        const QDate da = q.fieldByName("da").asDate();
        // Display and string texts are derived from the same date values. Any value that does not
        // make a valid QDateTime shows as an empty string.
        EXPECT_EQ(q.fieldByName("dt").displayText(), dt.isValid() ? dt.toString("dd.MM.yyyy hh:mm") : QString());
        EXPECT_EQ(q.fieldByName("dt").asString(), dt.isValid() ? dt.toString("dd.MM.yyyy hh:mm:ss") : QString());
        EXPECT_EQ(q.fieldByName("da").displayText(), da.isValid() ? da.toString("dd.MM.yyyy") : QString());
        EXPECT_EQ(q.fieldByName("da").asString(), q.fieldByName("da").displayText());
        shown << q.fieldByName("dt").displayText();
    }
    // Rows 4, 6 and 7 are February 30, the zero date and month zero. All three show blank; year
    // 0999 is shown as it is.
    EXPECT_EQ(shown, QStringList({"06.05.2024 07:08", "02.01.0999 00:00", "31.12.2024 23:59", "", "29.02.2024 00:00", "", ""}));
}

TEST_F(QueryTest, ZeroDatesReadAsNull)
{
    // An empty sql_mode lets the zero date be stored. Reading it gives invalid values, as for
    // NULL.
    db->exec("set session sql_mode = ''");
    db->exec("insert into t (dt, da) values ('0000-00-00 00:00:00', '0000-00-00')");
    db->exec("SET SESSION sql_mode=(SELECT REPLACE(@@global.sql_mode,\"ONLY_FULL_GROUP_BY\",\"\"))");
    Query q(&db->connection(), "select dt, da from t");
    q.open();
    EXPECT_FALSE(q.fieldByName("dt").asDateTime().isValid());
    EXPECT_FALSE(q.fieldByName("da").asDate().isValid());
    EXPECT_FALSE(q.fieldByName("dt").asVariant().isValid());
    EXPECT_EQ(q.fieldByName("dt").displayText(), QString());
}

TEST_F(QueryTest, HostileValuesAreStoredAsTheyAre)
{
    const QString nul = QString(QChar(0));
    const QStringList values = {
        "'", "''", "\"", "\\", "\\'", "'\\", "a'b\"c\\d", "--", "-- comment", "#", "/*", "*/", ";", "; select 1",
        "'); DROP TABLE victim; --", "\\'); DROP TABLE victim; --", "' or '1'='1", ":id", "::x", ":=", "x" + nul + "y", nul,
        "\r\n\t\x1a", QString::fromUtf8("😀👍🏽"), QString::fromUtf8("Ölprüfung «ß»"), QString(1024 * 1024, QChar('x')),
        "", " ", "NULL",
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.left(40).toStdString());
        // :v appears twice in one statement. txt gets at most 200 characters of it, memo the whole
        // value, and bin its UTF-8 bytes.
        Query ins(&db->connection(), "insert into t (txt, memo, bin) values (left(:v, 200), :v, :raw)");
        ins.setParam("v", value);
        ins.setParam("raw", value.toUtf8());
        ins.execSql();
        Query q(&db->connection(), "select txt, memo, bin from t where id = :id");
        q.setParam("id", ins.lastInsertId());
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.fieldByName("memo").asString(), value);
        EXPECT_EQ(q.fieldByName("bin").asBytes(), value.toUtf8());
        EXPECT_FALSE(q.fieldByName("memo").isNull());
        // Found again by the same value as a parameter.
        Query find(&db->connection(), "select count(*) from t where memo = :v and id = :id");
        find.setParam("v", value);
        find.setParam("id", ins.lastInsertId());
        find.open();
        EXPECT_EQ(find.field(0).asInteger(), 1);
    }
    // victim still has both rows, and t has exactly one row per value: no value ran as SQL.
    EXPECT_EQ(db->scalar("select count(*) from victim").toInt(), 2);
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), values.size());
}

TEST_F(QueryTest, NamedParameters)
{
    Query r(&db->connection());
    r.sql().add("select :dbg as a, :DBG + 1 as b, ':dbg' as quoted, \":dbg\" as dq, `:x`.y as bt -- :notaparam");
    r.sql().add("/* :nor this */ , @v := 5 as assigned, :Other as other # :comment");
    r.sql().add(", cast('12:30:00' as time) as t from (select 7 as y) `:x`");
    // :dbg and :DBG are one parameter under the first spelling, and setParam("OTHER") finds
    // "Other", so parameter names ignore case.
    EXPECT_EQ(r.paramNames(), QStringList({"dbg", "Other"}));
    // paramByName throws for an unknown name, where findParam returns nullptr.
    EXPECT_THROW(r.paramByName("notaparam"), DataSetError);
    EXPECT_EQ(r.findParam("comment"), nullptr);
    r.paramByName("dbg").setValue(41);
    r.setParam("OTHER", "o'k");
    r.open();
    EXPECT_EQ(r.fieldByName("a").asInteger(), 41);
    // Both spellings received 41, so b is 41 + 1.
    EXPECT_EQ(r.fieldByName("b").asInteger(), 42);
    EXPECT_EQ(r.fieldByName("quoted").asString(), ":dbg");
    EXPECT_EQ(r.fieldByName("dq").asString(), ":dbg");
    EXPECT_EQ(r.fieldByName("bt").asInteger(), 7);
    EXPECT_EQ(r.fieldByName("assigned").asInteger(), 5);
    EXPECT_EQ(r.fieldByName("other").asString(), "o'k");
    EXPECT_EQ(r.fieldByName("t").asTime(), QTime(12, 30));

    // Values survive a new text with the same names.
    r.sql().clear();
    // Clearing and rewriting the text keeps the value of a parameter whose name appears again.
    r.sql().add("select :dbg as again");
    r.open();
    EXPECT_EQ(r.field(0).asInteger(), 41);
}

TEST_F(QueryTest, ExecSqlDrainsRowsSoTheNextStatementRuns)
{
    Query q(&db->connection(), "select 1 union all select 2");
    // execSql on a query that returns rows reads them all, so the next statement on the same
    // connection can run.
    q.execSql();
    Query next(&db->connection(), "select 3 as x");
    next.open();
    EXPECT_EQ(next.field(0).asInteger(), 3);

    // A statement with rows through exec, then a write on the same connection.
    db->connection().exec("SELECT * FROM victim");
    // Rows from connection().exec are also consumed, and affectedRows reports the following
    // insert.
    db->connection().exec("insert into t (i) values (1)");
    EXPECT_EQ(db->connection().affectedRows(), 1u);
    EXPECT_EQ(db->scalar("select count(*) from t").toInt(), 1);

    // A query that opens a statement without rows says so, and the connection stays usable.
    Query noRows(&db->connection(), "update t set i = 2");
    // open refuses a statement without rows, yet the update still ran, as i reads 2 afterwards.
    EXPECT_THROW(noRows.open(), DataSetError);
    EXPECT_EQ(db->scalar("select i from t").toInt(), 2);
}

TEST_F(QueryTest, NewIdsBothWays)
{
    Query ins(&db->connection(), "insert into t (i) values (:i)");
    ins.setParam("i", 5);
    ins.execSql();
    const quint64 id = ins.lastInsertId();
    Query last(&db->connection(), "SELECT LAST_INSERT_ID()");
    last.open();
    // The id from the query, LAST_INSERT_ID() on the server and the connection's lastInsertId all
    // agree.
    EXPECT_EQ(last.field(0).asInt64(), qint64(id));
    EXPECT_EQ(db->connection().lastInsertId(), id);
}

TEST_F(QueryTest, SessionStatementsAndDoubleQuotedStrings)
{
    auto& c = db->connection();
    c.exec("SET NAMES utf8mb4");
    c.exec("SET SESSION sql_mode=(SELECT REPLACE(@@sql_mode,\"ONLY_FULL_GROUP_BY\",\"\"))");
    EXPECT_FALSE(c.scalar("select @@session.sql_mode").toString().contains("ONLY_FULL_GROUP_BY"));
    // Double quotes act as string quotes in this session's mode.
    EXPECT_EQ(c.scalar("select \"abc\"").toString(), "abc");
    // The connection dialog's statement ends with a semicolon.
    Query q(&db->connection(), "SELECT @@global.time_zone as Global,\n@@SESSION.time_zone as Session,\nCURRENT_TIME as Serverzeit;");
    q.open();
    EXPECT_EQ(q.fieldCount(), 3);
    EXPECT_EQ(q.fieldNames(), QStringList({"Global", "Session", "Serverzeit"}));
    // quote wraps the text in single quotes and escapes the quote and backslash with a backslash
    // each.
    EXPECT_EQ(c.quote("it's \\ fine"), "'it\\'s \\\\ fine'");
}

TEST_F(QueryTest, StatementErrorsCarryTheServerText)
{
    Query q(&db->connection(), "select nosuchcolumn from t");
    try {
        q.open();
        FAIL();
    } catch (const DbError& e) {
        // The server's error number and text are passed on in the DbError.
        EXPECT_EQ(e.errorNumber(), 1054);
        EXPECT_TRUE(e.message().contains("nosuchcolumn")) << e.message().toStdString();
    }
    // The failed query stays closed, but the connection remains usable for the next statement.
    EXPECT_FALSE(q.active());
    EXPECT_TRUE(db->connection().connected());
    Query bad(&db->connection(), "this is not sql");
    EXPECT_THROW(bad.execSql(), DbError);
    EXPECT_EQ(db->scalar("select 1").toInt(), 1);
}

TEST_F(QueryTest, FieldsByNameWithoutRegardToCase)
{
    Query q(&db->connection(), "select 1 as Login, 'x' as name");
    q.open();
    EXPECT_EQ(q.fieldByName("LOGIN").asInteger(), 1);
    // Lookup ignores case, but the field keeps the name the server returned.
    EXPECT_EQ(q.fieldByName("login").fieldName(), "Login");
    EXPECT_EQ(q.findField("nix"), nullptr);
    EXPECT_THROW(q.fieldByName("nix"), DataSetError);
    q.close();
    // Closing the query drops its fields, so findField returns nullptr again.
    EXPECT_EQ(q.findField("login"), nullptr);
}

TEST_F(QueryTest, RefreshKeepsTheCurrentRecord)
{
    db->exec("insert into t (i, txt) values (10, 'a'), (20, 'b'), (30, 'c'), (40, 'd')");
    Query q(&db->connection(), "select id, i, txt from t order by i");
    q.open();
    // Ordered by i as 10, 20, 30, 40, the row with i = 30 is record 3.
    ASSERT_TRUE(q.locate("i", 30));
    const int id30 = q.fieldByName("id").asInteger();
    db->exec("insert into t (i, txt) values (5, 'first')");
    int scrolls = 0;
    q.setAfterScroll([&](platform::DataSet&) { ++scrolls; });
    q.refresh();
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_EQ(q.fieldByName("id").asInteger(), id30);
    // The new i = 5 row sorts first, so the same record, found by its id, is now record 4.
    // afterScroll fired exactly once for the refresh.
    EXPECT_EQ(q.recNo(), 4);
    EXPECT_EQ(scrolls, 1);

    // The current row gone: the same record number stays current.
    db->exec(QString("delete from t where id = %1").arg(id30));
    q.refresh();
    // With id30 deleted, record number 4 now holds i = 40.
    EXPECT_EQ(q.recNo(), 4);
    EXPECT_EQ(q.fieldByName("i").asInteger(), 40);

    // A bookmark finds its record again after a refresh by its key.
    q.first();
    const platform::Bookmark mark = q.bookmark();
    db->exec("insert into t (i) values (1)");
    // The bookmark was taken on i = 5, which is no longer first after i = 1 is added. gotoBookmark
    // still lands on it by key, not by position.
    q.refresh();
    EXPECT_TRUE(q.bookmarkValid(mark));
    q.last();
    EXPECT_TRUE(q.gotoBookmark(mark));
    EXPECT_EQ(q.fieldByName("i").asInteger(), 5);
}

// A detail query linked to a master query: rows of many lengths over several blocks of memory
// come back whole, each master row shows its own, and a refresh of either keeps the record and
// shows the rows as they are now.
TEST_F(QueryTest, LinkedDetailFollowsItsMasterThroughRefreshes)
{
    // Every eleventh row is NULL. The others repeat one letter n % 37 times and add the number, so
    // text(1) is "b1" and text(3007) is ten r's followed by "3007".
    auto text = [](int n) { return n % 11 ? QString(n % 37, QChar(u'a' + n % 26)) + QString::number(n) : QString(); };
    QStringList values;
    for (int n = 1; n <= 3000; ++n)
        values << QString("(%1, %2)").arg(n % 50).arg(n % 11 ? "'" + text(n) + "'" : QString("NULL"));
    // The 3000 rows get ids 1 to 3000 in insert order, because SetUp reset the counter. The key i
    // is id % 50.
    db->exec("insert into t (i, txt) values " + values.join(','));

    Query master(&db->connection(), "select i as k from t group by i order by i");
    Query detail(&db->connection(), "select id, i, txt from t order by id");
    master.open();
    detail.open();
    // The detail now shows only rows whose i equals the master's current k.
    detail.setMasterLink(&master, "k", "i");
    auto shown = [&] {
        QList<int> ids;
        for (detail.first(); !detail.eof(); detail.next()) {
            const int id = detail.fieldByName("id").asInteger();
            EXPECT_EQ(detail.fieldByName("txt").isNull(), id % 11 == 0) << id;
            EXPECT_EQ(detail.fieldByName("txt").asString(), text(id)) << id;
            ids.append(id);
        }
        return ids;
    };
    auto expected = [](int k, int last) {
        QList<int> ids;
        // Key 0 belongs to ids 50, 100 and so on; key 7 belongs to 7, 57, 107 up to 2957.
        for (int n = k ? k : 50; n <= last; n += 50)
            ids.append(n);
        return ids;
    };
    for (const int k : {0, 7, 49}) {
        ASSERT_TRUE(master.locate("k", k));
        EXPECT_EQ(shown(), expected(k, 3000)) << k;
    }

    // New and removed rows show after a refresh of the detail, its record kept.
    ASSERT_TRUE(master.locate("k", 7));
    ASSERT_TRUE(detail.locate("id", 1507));
    // 3007 % 11 is 4, so row 3007 gets text rather than NULL, and it joins key 7.
    db->exec("insert into t (id, i, txt) values (3007, 7, '" + text(3007) + "')");
    db->exec("delete from t where id = 57");
    detail.refresh();
    EXPECT_EQ(detail.fieldByName("id").asInteger(), 1507);
    QList<int> now = expected(7, 3000);
    now.removeOne(57);
    now.append(3007);
    EXPECT_EQ(shown(), now);

    // A refresh of the master keeps its record and the detail follows it.
    db->exec("insert into t (i, txt) values (50, 'x')");
    master.refresh();
    EXPECT_EQ(master.fieldByName("k").asInteger(), 7);
    EXPECT_EQ(shown(), now);
    ASSERT_TRUE(master.locate("k", 50));
    // A master key added by the refresh has no detail rows until the detail itself is refreshed.
    EXPECT_TRUE(detail.isEmpty());  // not read yet
    detail.refresh();
    EXPECT_EQ(detail.recordCount(), 1);
}

TEST_F(QueryTest, DisconnectClosesQueries)
{
    auto c = db->newConnection();
    Query q(c.get());
    q.setSql("select 1");
    q.open();
    // Disconnecting closes every open query on that connection, and open throws until connect is
    // called again.
    c->disconnect();
    EXPECT_FALSE(q.active());
    EXPECT_THROW(q.open(), DbError);
    c->connect();
    q.open();
    EXPECT_TRUE(q.active());
}

} // namespace
