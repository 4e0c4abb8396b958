/*
 * Tidies the site's rows in the database at start-up in four steps that run in one RunGuarded
 * block. Idle non-administrator accounts are deactivated, old mail-log rows are deleted when
 * archiving is on, and trainings past their expiry are marked with confirm 2. Every step works on
 * the data module's connection and is limited to AppConfig.LocationId. The first three steps each
 * need a single statement. The last one reads the candidate rows, decides row by row in C++ and
 * then calls ExpireTraining for each id it collected. RunStartupHousekeeping passes the program's
 * current time, and RunStartupHousekeepingAt takes that time as a parameter.
 */
#include "core/Housekeeping.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"

namespace {

// Accounts without an administrator's right whose last login lies before the lease month.
void deactivateIdleAccounts(const QDateTime& now)
{
    // A ValidAccount of zero or less switches the step off. With ValidAccount 3 and now on 31 May,
    // LeaseMonthBefore gives 28 or 29 February at the same time of day, and accounts last logged
    // in before that are deactivated.
    if (AppConfig.ValidAccount <= 0)
        return;
    platform::Query deactivate(&DataModul->ZConnection);
    // radmin = 0 leaves administrators active, and locid keeps other sites' accounts untouched.
    deactivate.sql().add(QStringLiteral("update users set disact = 1 where locid = :locid and radmin = 0 and LastLogin < :LeaseMonth"));
    deactivate.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    deactivate.paramByName(QStringLiteral("LeaseMonth")).setAsDateTime(LeaseMonthBefore(now, AppConfig.ValidAccount));
    deactivate.execSql();
}

void purgeMailLog(const QDateTime& now)
{
    // The step runs only when Archiv is exactly 1 and Dauer is a positive number of days. Dauer 30
    // with now at 15 April, 10:00 deletes the rows sent before 16 March, 10:00.
    if (MailSettings.Archiv != 1 || MailSettings.Dauer <= 0)
        return;
    platform::Query purge(&DataModul->ZConnection);
    purge.sql().add(QStringLiteral("delete from maillog"));
    purge.sql().add(QStringLiteral("where locid = :locid and senddate < :MailLogDate"));
    purge.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    purge.paramByName(QStringLiteral("MailLogDate")).setAsDateTime(now.addDays(-MailSettings.Dauer));
    purge.execSql();
}

// Trainings without an alternative expire by the server's clock.
void expireTrainingsWithoutAlternative()
{
    // The comparison uses the database's now(), so the server's clock decides here even when
    // RunStartupHousekeepingAt is given another time.
    platform::Query expireAll(&DataModul->ZConnection);
    expireAll.sql().add(QStringLiteral("UPDATE schulungen s"));
    expireAll.sql().add(QStringLiteral("join users u on (u.id = s.expert_id)"));
    // confirm 2 is the same expired mark that ExpireTraining sets; the condition confirm < 2
    // leaves rows that are already expired unchanged.
    expireAll.sql().add(QStringLiteral("SET s.confirm = 2"));
    expireAll.sql().add(QStringLiteral("WHERE"));
    expireAll.sql().add(QStringLiteral("u.locid = :locid"));
    expireAll.sql().add(QStringLiteral("and expired is not NULL"));
    expireAll.sql().add(QStringLiteral("and confirm < 2"));
    expireAll.sql().add(QStringLiteral("and  now() >= s.expired"));
    // Only rows with cancelexpired -1 are handled here. Rows with 0 or 1 have an alternative and
    // are left to the next step.
    expireAll.sql().add(QStringLiteral("and cancelexpired = -1"));
    expireAll.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    expireAll.execSql();
}

// Trainings whose alternative is an internal (0) or external (1) inspection: they expire at their
// date unless the confirmed expert took part, validly, in such an inspection within the period.
void expireTrainingsWithoutHeldAlternative(const QDateTime& now)
{
    // %1 is the inspection type (0 or 1) and %2 the column alias. A joined row counts 1 only for a
    // valid inspection of the expert with status above 0, dated within sdatum..expired, and only
    // for a training with confirm 1 and cancelexpired above -1.
    const QString countInPeriod = QStringLiteral(
        "sum(case when k.typ = %1 and k.status > 0 and ku.validity = 1"
        " and ku.datum between s.sdatum and s.expired"
        " and s.confirm = 1 and s.cancelexpired > -1 then 1 else 0 end) as %2,");
    platform::Query trainings(&DataModul->ZConnection);
    trainings.sql().add(QStringLiteral("select s.id as sid, s.Name, s.sdatum, s.expired, s.confirm, s.cancelexpired,"));
    trainings.sql().add(QStringLiteral("u.id as uid, u.vorname, u.nachname,"));
    trainings.sql().add(countInPeriod.arg(0).arg(QStringLiteral("intern")));
    // chopped(1) drops the template's trailing comma, because extern is the last column before
    // from.
    trainings.sql().add(countInPeriod.arg(1).arg(QStringLiteral("extern")).chopped(1));
    trainings.sql().add(QStringLiteral("from schulungen s"));
    trainings.sql().add(QStringLiteral("left join users u on (u.id = s.expert_id)"));
    // The left joins keep trainings whose expert has no inspections. Their sums are 0, so such
    // trainings expire once their date has passed.
    trainings.sql().add(QStringLiteral("left join kontrollusers ku on (ku.users_id = s.expert_id)"));
    trainings.sql().add(QStringLiteral("left join kontrollen k on (k.id = ku.kontroll_id)"));
    trainings.sql().add(QStringLiteral("where s.cancelexpired in (0, 1)"));
    trainings.sql().add(QStringLiteral("or (u.locid = :locid and k.status > 0 and ku.datum between s.sdatum and s.expired)"));
    // Grouping by s.id gives one row per training, with both sums taken over all the inspections
    // joined to its expert.
    trainings.sql().add(QStringLiteral("group by s.id"));
    trainings.sql().add(QStringLiteral("order by s.id"));
    trainings.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    trainings.open();

    // The ids are collected first and updated only after the read query is closed, so no update
    // runs while its result set is being walked.
    QList<int> expiring;
    for (trainings.first(); !trainings.eof(); trainings.next()) {
        // Only the date part is used. startOfDay makes it local midnight, so a training with
        // expired on 5 June counts as due from 5 June 00:00.
        const QDate expired = trainings.fieldByName(QStringLiteral("expired")).asDate();
        // A training without a date has nothing to expire at.
        if (!expired.isValid() || expired.startOfDay() > now)
            continue;
        const int cancelExpired = trainings.fieldByName(QStringLiteral("cancelexpired")).asInteger();
        const int intern = trainings.fieldByName(QStringLiteral("intern")).asInteger();
        const int extern_ = trainings.fieldByName(QStringLiteral("extern")).asInteger();
        // cancelexpired chooses the alternative that has to have taken place: 0 needs at least one
        // internal inspection, 1 at least one external one. For example, cancelexpired 1 with
        // intern 2 and extern 0 still expires. Any other cancelexpired value is skipped here.
        if ((cancelExpired == 0 && intern == 0) || (cancelExpired == 1 && extern_ == 0))
            expiring << trainings.fieldByName(QStringLiteral("sid")).asInteger();
    }
    trainings.close();
    // Each id gets an update of its own through ExpireTraining.
    for (const int id : expiring)
        ExpireTraining(id);
}

}  // namespace

QDateTime LeaseMonthBefore(const QDateTime& now, int months)
{
    return now.addMonths(-months);  // Qt clamps the day to the target month's last day
}

void ExpireTraining(int trainingId)
{
    // The update selects by id alone, with no location filter and no check of the current confirm
    // value.
    platform::Query expire(&DataModul->ZConnection);
    expire.sql().add(QStringLiteral("UPDATE schulungen s"));
    expire.sql().add(QStringLiteral("SET s.confirm = 2"));
    expire.sql().add(QStringLiteral("WHERE"));
    expire.sql().add(QStringLiteral("id = :sid"));
    expire.paramByName(QStringLiteral("sid")).setAsInteger(trainingId);
    expire.execSql();
}

void RunStartupHousekeepingAt(const QDateTime& now)
{
    // The steps run in this order: accounts, mail log, trainings without an alternative, then
    // trainings with one. The third and fourth steps expire disjoint sets of rows, because
    // cancelexpired -1 is never 0 or 1.
    RunGuarded([&now] {
        deactivateIdleAccounts(now);
        purgeMailLog(now);
        expireTrainingsWithoutAlternative();
        expireTrainingsWithoutHeldAlternative(now);
    });
}

void RunStartupHousekeeping()
{
    // currentDateTime is local time, the same local time as the midnight that the fourth step
    // compares the expiry dates with.
    RunStartupHousekeepingAt(QDateTime::currentDateTime());
}
