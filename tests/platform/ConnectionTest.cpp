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

void configure(Connection& c)
{
    c.setHostName(TestDatabase::host());
    c.setPort(TestDatabase::port());
    c.setUser(TestDatabase::user());
    c.setPassword(TestDatabase::password());
}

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
    refused.setPort(1); // nothing listens there
    const QString refusedText = connectError(refused);
    EXPECT_TRUE(refusedText.contains("connect", Qt::CaseInsensitive)) << refusedText.toStdString();
    EXPECT_FALSE(refused.connected());

    Connection denied;
    configure(denied);
    denied.setUser("karvex_no_such_user");
    denied.setPassword("x");
    const QString deniedText = connectError(denied);
    EXPECT_TRUE(deniedText.contains("Access denied")) << deniedText.toStdString();

    Connection noDatabase;
    configure(noDatabase);
    noDatabase.setDatabase("karvex_no_such_database");
    const QString unknownText = connectError(noDatabase);
    EXPECT_TRUE(unknownText.contains("karvex_no_such_database")) << unknownText.toStdString();
    EXPECT_THROW(noDatabase.exec("select 1"), DbError);
}

TEST(ConnectionTest, ClientLibraryThatIsNoLibrary)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath("libmysql.so");
    testsupport::writeFile(fake, "this is a text file, not a library\n");

    EXPECT_FALSE(ClientLibrary::IsLibraryLoadable(fake));
    EXPECT_FALSE(ClientLibrary::IsLibraryLoadable(dir.filePath("missing.so")));
    EXPECT_TRUE(ClientLibrary::IsLibraryLoadable("libmariadb.so.3"));

    // A library without the client functions is refused too.
    EXPECT_FALSE(ClientLibrary().load("libz.so.1"));

    Connection c;
    configure(c);
    c.setLibraryLocation(fake);
    const QString text = connectError(c);
    EXPECT_TRUE(text.contains(fake)) << text.toStdString();
    EXPECT_FALSE(c.connected());

    ClientLibrary lib;
    EXPECT_FALSE(lib.load(fake));
    EXPECT_TRUE(lib.errorText().contains(fake));
    EXPECT_TRUE(lib.load());
    EXPECT_EQ(lib.path(), ClientLibrary::systemLibraryName());
}

TEST(ConnectionTest, ExplicitSystemLibraryPathWorks)
{
    const QString path = "/usr/lib/x86_64-linux-gnu/libmariadb.so.3";
    if (!QFile::exists(path))
        GTEST_SKIP() << "no " << path.toStdString();
    Connection c;
    configure(c);
    c.setLibraryLocation(path);
    c.connect();
    EXPECT_EQ(c.scalar("select 1 + 1").toInt(), 2);
}

TEST(ConnectionTest, LostConnectionIsReportedNotRepaired)
{
    TestDatabase db("LostConnection", false);
    auto victim = db.newConnection();
    const unsigned long id = victim->connectionId();
    ASSERT_GT(id, 0u);
    Query open(victim.get(), "select 1 as x");
    open.open();

    db.exec(QString("KILL %1").arg(id));
    try {
        victim->exec("select 1");
        FAIL() << "a killed session must not run statements";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_NE(e.errorNumber(), 0);
    }
    EXPECT_FALSE(victim->connected());
    // The rows read before stay readable; new statements fail with a clear text.
    EXPECT_EQ(open.fieldByName("x").asInteger(), 1);
    try {
        Query q(victim.get(), "select 2");
        q.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "Keine Verbindung zur Datenbank");
    }
    // An explicit connect starts a new session.
    victim->connect();
    EXPECT_NE(victim->connectionId(), id);
    EXPECT_EQ(victim->scalar("select 3").toInt(), 3);
}

TEST(ConnectionTest, SwitchingDatabaseNeedsReconnect)
{
    TestDatabase a("SwitchA", false);
    TestDatabase b("SwitchB", false);
    a.exec("create table only_in_a (i int)");
    auto c = a.newConnection();
    EXPECT_EQ(c->scalar("select database()").toString(), a.name());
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
    EXPECT_EQ(db.scalar("select @@autocommit").toInt(), 1);
    EXPECT_EQ(db.scalar("select @@character_set_client").toString(), "utf8mb4");
}

TEST(ConnectionTest, QuoteWithoutSession)
{
    EXPECT_EQ(platform::quoteSqlText("O'Brien"), "'O''Brien'");
    EXPECT_EQ(platform::quoteSqlText("a\\'b"), "'a\\\\''b'");
    // Quoted texts read back unchanged as literals.
    TestDatabase db("Quote", false);
    for (const QString& s : {QString("O'Brien"), QString("\\"), QString("x\\'; drop table t; --"), QString::fromUtf8("Grün\n\r")}) {
        EXPECT_EQ(db.scalar("select " + platform::quoteSqlText(s)).toString(), s);
        EXPECT_EQ(db.scalar("select " + db.connection().quote(s)).toString(), s);
    }
}

} // namespace
