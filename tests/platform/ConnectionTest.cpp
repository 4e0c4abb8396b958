/*
 * Tests for the database Connection and the loadable client library, run against the test server
 * that TestDatabase describes. The helpers fill in a Connection's server address and credentials,
 * and turn a failed connect or statement into the DbError's message so tests can check the text.
 * The tests cover failed connects, files that are not client libraries, a session the server
 * kills, a reconnect that fails for good, switching database, autocommit and quoting of SQL text.
 */
#include "platform/db/ClientLibrary.h"
#include "platform/db/Query.h"

#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using platform::ClientLibrary;
using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

// Sets only the server address and credentials and no database, so each caller overrides one field
// to get the failure it wants.
void configure(Connection& c)
{
    c.setHostName(TestDatabase::host());
    c.setPort(TestDatabase::port());
    c.setUser(TestDatabase::user());
    c.setPassword(TestDatabase::password());
}

// Gives the message of the DbError that connect throws, or an empty string when connect succeeds;
// any other exception type passes through and fails the test.
QString connectError(Connection& c)
{
    try {
        c.connect();
    } catch (const DbError& e) {
        return e.message();
    }
    return QString();
}

TEST(ConnectionTest, ConnectFailuresCarryTheServersText)
{
    Connection refused;
    configure(refused);
    // Nothing listens on port 1, so the attempt fails before any login and the text is only
    // checked for the word "connect".
    refused.setPort(1); // nothing listens there
    const QString refusedText = connectError(refused);
    EXPECT_TRUE(refusedText.contains("connect", Qt::CaseInsensitive)) << refusedText.toStdString();
    EXPECT_FALSE(refused.connected());

    Connection denied;
    configure(denied);
    // The server refuses a user it does not know, and its own "Access denied" text has to reach
    // the DbError unchanged.
    denied.setUser("karvex_no_such_user");
    denied.setPassword("x");
    const QString deniedText = connectError(denied);
    EXPECT_TRUE(deniedText.contains("Access denied")) << deniedText.toStdString();

    Connection noDatabase;
    configure(noDatabase);
    noDatabase.setDatabase("karvex_no_such_database");
    const QString unknownText = connectError(noDatabase);
    EXPECT_TRUE(unknownText.contains("karvex_no_such_database")) << unknownText.toStdString();
    // After a failed connect there is no session, so exec has to throw rather than run without
    // one.
    EXPECT_THROW(noDatabase.exec("select 1"), DbError);
}

TEST(ConnectionTest, ClientLibraryThatIsNoLibrary)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath("libmysql.so");
    // The file has the name of a client library but holds text, so loadability has to be judged by
    // the content and not by the name.
    testsupport::writeFile(fake, "this is a text file, not a library\n");

    EXPECT_FALSE(ClientLibrary::IsLibraryLoadable(fake));
    EXPECT_FALSE(ClientLibrary::IsLibraryLoadable(dir.filePath("missing.so")));
    // A bare soname is resolved through the system loader's search path, so this check needs the
    // client library installed on the host.
    EXPECT_TRUE(ClientLibrary::IsLibraryLoadable("libmariadb.so.3"));

    // A library without the client functions is refused too.
    EXPECT_FALSE(ClientLibrary().load("libz.so.1"));

    Connection c;
    configure(c);
    c.setLibraryLocation(fake);
    const QString text = connectError(c);
    // The error text names the path that was tried, so the rejected library can be identified from
    // the message.
    EXPECT_TRUE(text.contains(fake)) << text.toStdString();
    EXPECT_FALSE(c.connected());

    ClientLibrary lib;
    EXPECT_FALSE(lib.load(fake));
    EXPECT_TRUE(lib.errorText().contains(fake));
    // load() with no argument uses the system library name, and the failed load of the fake file
    // just before does not prevent it.
    EXPECT_TRUE(lib.load());
    EXPECT_EQ(lib.path(), ClientLibrary::systemLibraryName());
}

TEST(ConnectionTest, ExplicitSystemLibraryPathWorks)
{
    const QString path = "/usr/lib/x86_64-linux-gnu/libmariadb.so.3";
    // The path is specific to one architecture's library directory, so the test is skipped where
    // the file does not exist.
    if (!QFile::exists(path))
        GTEST_SKIP() << "no " << path.toStdString();
    Connection c;
    configure(c);
    c.setLibraryLocation(path);
    c.connect();
    EXPECT_EQ(c.scalar("select 1 + 1").toInt(), 2);
}

// The text of the DbError the statement throws; empty when it runs.
QString statementError(Connection& c, const QString& sql)
{
    try {
        c.exec(sql);
    } catch (const DbError& e) {
        return e.message();
    }
    return QString();
}

TEST(ConnectionTest, LostSessionIsNoticedAndTheNextStatementReconnects)
{
    TestDatabase db("LostConnection", false);
    db.exec("create table t (i int) engine=InnoDB");
    auto victim = db.newConnection();
    // The session state the program sets after connecting.
    victim->exec("SET SESSION sql_mode=(SELECT REPLACE(@@sql_mode,\"ONLY_FULL_GROUP_BY\",\"\"))");
    // These session settings are what a reconnect has to restore; the checks after the kill
    // compare against them.
    victim->exec("SET lc_time_names = 'de_DE'");
    victim->exec("SET NAMES \"utf8\"");
    const QString sqlMode = victim->scalar("select @@session.sql_mode").toString();
    ASSERT_FALSE(sqlMode.contains("ONLY_FULL_GROUP_BY"));
    victim->exec("insert into t values (1)");
    // The query is opened before the kill, and its fetched rows have to stay readable after the
    // session is lost.
    Query list(victim.get(), "select i from t");
    list.open();
    const unsigned long id = victim->connectionId();

    // The kill runs on the other connection and ends the victim's session on the server; the
    // victim only notices at its next statement.
    db.exec(QString("KILL %1").arg(id));
    // The first statement after the kill fails and reports it instead of being retried on a new
    // session, which the count below confirms.
    EXPECT_FALSE(statementError(*victim, "insert into t values (2)").isEmpty());
    EXPECT_FALSE(victim->connected());
    EXPECT_EQ(db.scalar("select count(*) from t").toInt(), 1); // the failed insert was not sent again
    EXPECT_EQ(list.recordCount(), 1);

    // The next statement reconnects without being asked: it gets a new connection id, and the
    // earlier session settings are set again.
    EXPECT_EQ(victim->scalar("select count(*) from t").toInt(), 1);
    EXPECT_TRUE(victim->connected());
    EXPECT_NE(victim->connectionId(), id);
    EXPECT_EQ(victim->scalar("select @@session.sql_mode").toString(), sqlMode);
    EXPECT_EQ(victim->scalar("select @@lc_time_names").toString(), "de_DE");
    // The server reports the charset set by SET NAMES utf8 as utf8mb3.
    EXPECT_EQ(victim->scalar("select @@character_set_client").toString(), "utf8mb3");
    // A German month name shows that lc_time_names really takes effect on the new session, not
    // just that the variable reads back.
    EXPECT_EQ(victim->scalar("select date_format('2024-03-01', '%M')").toString(), QString::fromUtf8("März"));
    EXPECT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.fieldByName("i").asInteger(), 1);
    // An explicit connect starts from the server's defaults.
    victim->connect();
    // An explicit connect starts a fresh session, so the server default comes back and nothing is
    // replayed.
    EXPECT_EQ(victim->scalar("select @@lc_time_names").toString(), "en_US");
}

TEST(ConnectionTest, FailedReconnectLeavesTheConnectionClosedWithAClearText)
{
    TestDatabase db("LostForGood", false);
    auto victim = db.newConnection();
    Query list(victim.get(), "select 7 as x");
    list.open();
    db.exec(QString("KILL %1").arg(victim->connectionId()));
    const QString database = db.name();
    // Dropping the database makes any reconnect fail, because the victim's connection names that
    // database.
    db.drop();
    EXPECT_FALSE(statementError(*victim, "select 1").isEmpty());
    // This second statement attempts the reconnect; its message is the fixed German prefix
    // followed by the server's own text.
    const QString failed = statementError(*victim, "select 2");
    EXPECT_TRUE(failed.startsWith(QString::fromUtf8("Die Verbindung zur Datenbank war unterbrochen und konnte nicht wiederhergestellt werden: ")))
        << failed.toStdString();
    EXPECT_TRUE(failed.contains(database)) << failed.toStdString(); // the server's text
    EXPECT_FALSE(victim->connected());
    // After one failed reconnect the connection stays closed, and later statements get a fixed
    // text without trying again.
    EXPECT_EQ(statementError(*victim, "select 3"), "Keine Verbindung zur Datenbank"); // no second attempt
    EXPECT_EQ(list.fieldByName("x").asInteger(), 7);
}

TEST(ConnectionTest, SwitchingDatabaseNeedsReconnect)
{
    TestDatabase a("SwitchA", false);
    TestDatabase b("SwitchB", false);
    a.exec("create table only_in_a (i int)");
    auto c = a.newConnection();
    EXPECT_EQ(c->scalar("select database()").toString(), a.name());
    // setDatabase only records the name; the open session keeps its database until the next
    // connect.
    c->setDatabase(b.name());
    EXPECT_EQ(c->scalar("select database()").toString(), a.name());
    c->connect();
    EXPECT_EQ(c->scalar("select database()").toString(), b.name());
    EXPECT_THROW(c->exec("select * from only_in_a"), DbError);
}

TEST(ConnectionTest, EveryStatementCommitsOnItsOwn)
{
    TestDatabase db("Autocommit", false);
    db.exec("create table t (i int) engine=InnoDB");
    db.exec("insert into t values (1)");
    auto other = db.newConnection();
    EXPECT_EQ(other->scalar("select count(*) from t").toInt(), 1);
    // The TestDatabase connection runs with autocommit on, which is why the other connection
    // already saw the insert.
    EXPECT_EQ(db.scalar("select @@autocommit").toInt(), 1);
    // Without SET NAMES the client charset is utf8mb4, unlike the session in the lost-session
    // test.
    EXPECT_EQ(db.scalar("select @@character_set_client").toString(), "utf8mb4");
}

TEST(ConnectionTest, QuoteWithoutSession)
{
    // quoteSqlText needs no session: it doubles each single quote and wraps the text in quotes.
    EXPECT_EQ(platform::quoteSqlText("O'Brien"), "'O''Brien'");
    // Backslashes are doubled too, so a backslash in the text cannot escape the closing quote.
    EXPECT_EQ(platform::quoteSqlText("a\\'b"), "'a\\\\''b'");
    // Quoted texts read back unchanged as literals.
    TestDatabase db("Quote", false);
    // The texts include a lone backslash, text that would end the statement if left unquoted,
    // non-ASCII letters and line break characters; both quoting paths have to give literals that
    // the server reads back unchanged.
    for (const QString& s : {QString("O'Brien"), QString("\\"), QString("x\\'; drop table t; --"), QString::fromUtf8("Grün\n\r")}) {
        EXPECT_EQ(db.scalar("select " + platform::quoteSqlText(s)).toString(), s);
        EXPECT_EQ(db.scalar("select " + db.connection().quote(s)).toString(), s);
    }
}

} // namespace
