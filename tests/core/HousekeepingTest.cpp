/*
 * Checks the housekeeping run at start-up against a real test database: idle accounts are
 * deactivated, the mail log is pruned, trainings expire, and a database error is shown and skips
 * the remaining steps. The suite shares one TestDatabase; each test gets a freshly emptied,
 * connected data module with site 1 as the current site. The helpers insert rows through SQL built
 * from literals and read single values back. Most tests pass a fixed moment to
 * RunStartupHousekeepingAt, so that month and day edges are exact.
 */
#include "CoreFixture.h"

#include "core/Housekeeping.h"
#include "core/Karvex_MainData.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QDateTime>

using testsupport::ScriptedInteraction;

namespace {

// Rows of OtherSite show which steps keep to the current site.
constexpr int Site = 1;
constexpr int OtherSite = 2;

class HousekeepingTest : public CoreFixture {
protected:
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("Housekeeping")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        AppConfig.LocationId = Site;
    }
    void TearDown() override
    {
        data.reset();
        CoreFixture::TearDown();
    }

    // A quoted literal in the date-time form MySQL accepts.
    static QString sqlTime(const QDateTime& t) { return u'\'' + t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'\''; }
    // An invalid date becomes an unquoted NULL, as for a training without an end date.
    static QString sqlDate(const QDate& d)
    {
        return d.isValid() ? u'\'' + d.toString(QStringLiteral("yyyy-MM-dd")) + u'\'' : QStringLiteral("NULL");
    }

    // New users always get account 1 and disact 0; the new id is read back as the table's highest
    // id.
    int addUser(const QString& login, int site, const QDateTime& lastLogin, int radmin = 0)
    {
        db->exec(QStringLiteral("insert into users (locid, login, lastlogin, radmin, account, disact) values (%1, '%2', %3, %4, 1, 0)")
                     .arg(site)
                     .arg(login, lastLogin.isValid() ? sqlTime(lastLogin) : QStringLiteral("NULL"))
                     .arg(radmin));
        return db->scalar(QStringLiteral("select max(id) from users")).toInt();
    }
    int disact(const QString& login)
    {
        return db->scalar(QStringLiteral("select disact from users where login = '%1'").arg(login)).toInt();
    }

    int addTraining(int expertId, const QDate& from, const QDate& until, int confirm, int cancelExpired)
    {
        db->exec(QStringLiteral("insert into schulungen (expert_id, name, sdatum, expired, confirm, cancelexpired) "
                                "values (%1, 'Regalprüfung', %2, %3, %4, %5)")
                     .arg(expertId)
                     .arg(sqlDate(from), sqlDate(until))
                     .arg(confirm)
                     .arg(cancelExpired));
        return db->scalar(QStringLiteral("select max(id) from schulungen")).toInt();
    }
    int confirmOf(int trainingId)
    {
        return db->scalar(QStringLiteral("select confirm from schulungen where id = %1").arg(trainingId)).toInt();
    }
    // An inspection of the given type and status at the current site, with the user linked to it
    // as expert with the given validity.
    void addParticipation(int userId, int typ, int status, int validity, const QDateTime& when)
    {
        db->exec(QStringLiteral("insert into kontrollen (locid, typ, status, datum) values (%1, %2, %3, %4)")
                     .arg(Site)
                     .arg(typ)
                     .arg(status)
                     .arg(sqlTime(when)));
        const int inspection = db->scalar(QStringLiteral("select max(id) from kontrollen")).toInt();
        db->exec(QStringLiteral("insert into kontrollusers (kontroll_id, users_id, expert, validity, datum) values (%1, %2, 1, %3, %4)")
                     .arg(inspection)
                     .arg(userId)
                     .arg(validity)
                     .arg(sqlTime(when)));
    }

    static std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
};

std::unique_ptr<TestDatabase> HousekeepingTest::db;

// Traced: 31 May 2024 minus 3 months lands in February, whose last day in 2024 is the 29th and in
// 2023 the 28th; 10 Feb 2024 minus 14 months is 10 Dec 2022.
TEST(LeaseMonth, KeepsDayAndTimeAndClampsToTheMonthsLastDay)
{
    struct Case {
        QDateTime now;
        int months;
        QDateTime expected;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 15), QTime(8, 30, 5)), 1, QDateTime(QDate(2024, 2, 15), QTime(8, 30, 5))},
        {QDateTime(QDate(2024, 5, 31), QTime(10, 0)), 3, QDateTime(QDate(2024, 2, 29), QTime(10, 0))},
        {QDateTime(QDate(2023, 5, 31), QTime(10, 0)), 3, QDateTime(QDate(2023, 2, 28), QTime(10, 0))},
        {QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)), 2, QDateTime(QDate(2023, 11, 30), QTime(23, 59, 59))},
        {QDateTime(QDate(2024, 2, 10), QTime(0, 0)), 14, QDateTime(QDate(2022, 12, 10), QTime(0, 0))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeaseMonthBefore(c.now, c.months), c.expected) << c.now.toString().toStdString();
}

TEST_F(HousekeepingTest, IdleAccountsAreDeactivatedFromTheLeaseMonthOn)
{
    const QDateTime now(QDate(2024, 5, 31), QTime(10, 0));
    // The lease month of now with three months, as in the trace above.
    const QDateTime lease(QDate(2024, 2, 29), QTime(10, 0));
    // A login one second before the lease is idle, while a login exactly on it keeps the account.
    addUser("idle", Site, lease.addSecs(-1));
    addUser("justInTime", Site, lease);
    addUser("recent", Site, now.addDays(-1));
    addUser("neverLoggedIn", Site, QDateTime());
    addUser("idleAdmin", Site, lease.addYears(-2), 1);
    addUser("otherSite", OtherSite, lease.addYears(-2));

    AppConfig.ValidAccount = 0;
    ScriptedInteraction ui;
    RunStartupHousekeepingAt(now);
    EXPECT_EQ(db->scalar("select count(*) from users where disact = 1").toInt(), 0) << "0 months never deactivates";

    // Only the idle user of the current site is deactivated; users without a login, administrators
    // and other sites' users keep their accounts.
    AppConfig.ValidAccount = 3;
    RunStartupHousekeepingAt(now);
    EXPECT_EQ(disact("idle"), 1);
    EXPECT_EQ(disact("justInTime"), 0);
    EXPECT_EQ(disact("recent"), 0);
    EXPECT_EQ(disact("neverLoggedIn"), 0);
    EXPECT_EQ(disact("idleAdmin"), 0);
    EXPECT_EQ(disact("otherSite"), 0);
}

TEST_F(HousekeepingTest, MailLogKeepsDauerDaysOnlyWhileArchiving)
{
    const QDateTime now(QDate(2024, 5, 31), QTime(10, 0));
    const QDate dates[] = {QDate(2024, 4, 30), QDate(2024, 5, 1), QDate(2024, 5, 2), QDate(2024, 5, 31)};
    int id = 0;
    for (const QDate& d : dates)
        db->exec(QStringLiteral("insert into maillog (id, locid, senddate) values (%1, %2, %3)").arg(++id).arg(Site).arg(sqlDate(d)));
    // The same id 1 at another site, with an old date: it must survive every run.
    db->exec(QStringLiteral("insert into maillog (id, locid, senddate) values (1, %1, '2020-01-01')").arg(OtherSite));
    // Ordered by site, then id, so the other site's row comes last.
    auto kept = [&] { return db->scalar("select group_concat(id order by locid, id) from maillog").toString(); };

    ScriptedInteraction ui;
    struct Setting {
        int archiv;
        int dauer;
    };
    // Without archiving, or with 0 days, nothing is deleted.
    for (const Setting s : {Setting{1, 0}, Setting{0, 30}, Setting{0, 0}}) {
        MailSettings.Archiv = s.archiv;
        MailSettings.Dauer = s.dauer;
        RunStartupHousekeepingAt(now);
        EXPECT_EQ(kept(), "1,2,3,4,1") << "Archiv " << s.archiv << " Dauer " << s.dauer;
    }

    // 30 days before 31 May 10:00 is 1 May 10:00: a mail of 1 May is older, one of 2 May is not.
    MailSettings.Archiv = 1;
    MailSettings.Dauer = 30;
    RunStartupHousekeepingAt(now);
    // Mails 1 and 2 of the current site go, while the other site's mail of 2020 stays.
    EXPECT_EQ(kept(), "3,4,1");
}

TEST_F(HousekeepingTest, TrainingsWithoutAlternativeExpireOnTheirDayByTheServersClock)
{
    // Today by the server's clock, which the expiry goes by, so the dates do not depend on the
    // test machine's clock.
    const QDate today = db->scalar("select curdate()").toDate();
    const int expert = addUser("expert", Site, QDateTime::currentDateTime());
    const int foreign = addUser("foreignExpert", OtherSite, QDateTime::currentDateTime());
    // cancelexpired -1 marks a training without an alternative; confirm is 1 except for the one
    // due today.
    const int yesterday = addTraining(expert, today.addYears(-1), today.addDays(-1), 1, -1);
    const int dueToday = addTraining(expert, today.addYears(-1), today, 0, -1);
    const int tomorrow = addTraining(expert, today.addYears(-1), today.addDays(1), 1, -1);
    const int open = addTraining(expert, today.addYears(-1), QDate(), 1, -1);
    const int otherSite = addTraining(foreign, today.addYears(-1), today.addDays(-1), 1, -1);

    ScriptedInteraction ui;
    RunStartupHousekeeping();
    EXPECT_EQ(confirmOf(yesterday), 2);
    EXPECT_EQ(confirmOf(dueToday), 2);
    EXPECT_EQ(confirmOf(tomorrow), 1);
    EXPECT_EQ(confirmOf(open), 1);
    // A training whose expert belongs to another site is left alone by this rule, unlike the rule
    // with an alternative below.
    EXPECT_EQ(confirmOf(otherSite), 1);
}

TEST_F(HousekeepingTest, TrainingsWithAlternativeExpireUnlessTheConfirmedExpertTookPartInThePeriod)
{
    const QDateTime now(QDate(2024, 6, 1), QTime(9, 0));
    const QDate from(2024, 1, 1);
    const QDate until(2024, 5, 31);
    const QDateTime inPeriod(QDate(2024, 3, 1), QTime(8, 0));

    // One expert per case, so that participations do not mix.
    auto expert = [&](const QString& name, int site = Site) { return addUser(name, site, QDateTime::currentDateTime()); };
    struct Case {
        const char* name;
        int confirm;
        int cancelExpired;
        int typ;       // -1: no participation
        int status;
        int validity;
        QDateTime when;
        QDate expired;
        int expectedConfirm;
    };
    // Read off the cases: only confirm 1 can keep a training; cancelExpired picks the inspection
    // type that counts (0 for type 0, 1 for type 1); and the participation must be valid, started
    // (status 1 or 2) and inside the period. Without such a participation the training expires
    // once its date is now's date or earlier.
    const Case cases[] = {
        {"internHeld", 1, 0, 0, 1, 1, inPeriod, until, 1},
        {"externHeld", 1, 1, 1, 2, 1, inPeriod, until, 1},
        {"unconfirmed", 0, 0, 0, 1, 1, inPeriod, until, 2},
        {"notYetConfirmed", -1, 0, 0, 1, 1, inPeriod, until, 2},
        {"wrongKind", 1, 1, 0, 1, 1, inPeriod, until, 2},
        {"notValid", 1, 0, 0, 1, 0, inPeriod, until, 2},
        {"inspectionNotStarted", 1, 0, 0, 0, 1, inPeriod, until, 2},
        {"beforePeriod", 1, 0, 0, 1, 1, QDateTime(QDate(2023, 12, 31), QTime(12, 0)), until, 2},
        {"none", 1, 0, -1, 0, 0, {}, until, 2},
        {"dueOnNowsDate", 1, 0, -1, 0, 0, {}, now.date(), 2},
        {"notYetDue", 1, 0, -1, 0, 0, {}, now.date().addDays(1), 1},
        {"noDate", 1, 0, -1, 0, 0, {}, QDate(), 1},
    };
    // Each case's address is kept with its training id, for the messages of the checks below.
    QList<QPair<const Case*, int>> trainings;
    for (const Case& c : cases) {
        const int user = expert(QLatin1String(c.name));
        if (c.typ >= 0)
            addParticipation(user, c.typ, c.status, c.validity, c.when);
        trainings.append({&c, addTraining(user, from, c.expired, c.confirm, c.cancelExpired)});
    }
    // The rule holds for trainings of every site.
    const int foreign = addTraining(expert("foreign", OtherSite), from, until, 1, 0);

    ScriptedInteraction ui;
    RunStartupHousekeepingAt(now);
    for (const auto& [c, id] : trainings)
        EXPECT_EQ(confirmOf(id), c->expectedConfirm) << c->name;
    // The same expired training of another site's expert expires too.
    EXPECT_EQ(confirmOf(foreign), 2);
    // Expiry says nothing to the user.
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(HousekeepingTest, ADatabaseErrorIsShownAndSkipsTheRemainingSteps)
{
    const QDate today = db->scalar("select curdate()").toDate();
    const int expert = addUser("expert", Site, QDateTime::currentDateTime());
    const int training = addTraining(expert, today.addYears(-1), today.addDays(-1), 1, -1);
    MailSettings.Archiv = 1;
    MailSettings.Dauer = 30;
    // With the mail-log table renamed, the mail-log step fails with an error naming that table.
    db->exec("rename table maillog to maillog_away");
    {
        ScriptedInteraction ui;
        ui.expectMessageContaining("maillog");
        RunStartupHousekeeping();
        // Every scripted message was used; the ScriptedInteraction ends with the block, before the
        // table is renamed back.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    db->exec("rename table maillog_away to maillog");
    // The expired training keeps confirm 1: its step comes after the failed one and was skipped.
    EXPECT_EQ(confirmOf(training), 1);
}

}  // namespace
