/*
 * Gives a test suite one shared TestDatabase, created in SetUpTestSuite and dropped in
 * TearDownTestSuite. Before each test, SetUp connects a fresh data module to it, opens its
 * MemDataset, sets the configured location to Site and makes a newly added user the current user.
 * The static helpers splice literal SQL text into statements and read single values back through
 * the same database. insert relies on the new row holding the highest id, which is how the id it
 * returns is found.
 */
#pragma once

#include "core/CoreFixture.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "support/TestDatabase.h"

#include <QString>
#include <QVariant>

// A data module on the suite's test database, site 1 and a user; rows are added per test.
class RepairsFixture : public CoreFixture {
protected:
    static constexpr int Site = 1;
    static constexpr int OtherSite = 2;

    // Static, so every test of the suite works on the same database object; only the per-test data
    // module is rebuilt in SetUp.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("Repairs")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        // A fatal assertion here ends SetUp, and gtest then skips the test body, so no test runs
        // without a data module.
        ASSERT_TRUE(data);
        data->MemDataset.open();
        AppConfig.LocationId = Site;
        // Each test logs in as a user row added just now, so CurrentUser.Id differs from test to
        // test.
        CurrentUser.Id = addUser(QStringLiteral("tester"));
    }
    void TearDown() override
    {
        data.reset();
        CoreFixture::TearDown();
    }

    // Inserts a row and hands back its id; values are SQL literals ("'text'", "12", "NULL").
    static int insert(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        // The returned id is that of the row just inserted only while no other insert into the
        // same table comes in between.
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    static int addUser(const QString& login, const QString& rights = {}, int site = Site)
    {
        // The login is written both as login and as surname. The user belongs to the given site,
        // with account 1 and disact 0.
        const int id = insert(QStringLiteral("users"), QStringLiteral("locid, login, vorname, nachname, account, disact"),
                              QStringLiteral("%1, '%2', 'Vor', '%2', 1, 0").arg(site).arg(login));
        // rights is a SQL set list such as "radmin = 1, disact = 1", applied to the new row after
        // the insert.
        if (!rights.isEmpty())
            db->exec(QStringLiteral("update users set %1 where id = %2").arg(rights).arg(id));
        return id;
    }
    static QVariant value(const QString& sql) { return db->scalar(sql); }
    static int count(const QString& tableAndCondition)
    {
        // The argument follows "from" directly, e.g. "mandate where id = 5" counts that one order.
        return db->scalar(QStringLiteral("select count(*) from ") + tableAndCondition).toInt();
    }

    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
};
