#include "core/Housekeeping.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"

namespace {

void prepare(platform::Query& q)
{
    q.close();
    q.sql().clear();
}

// Accounts without an administrator's right whose last login lies before the lease month.
void deactivateIdleAccounts(const QDateTime& now)
{
    if (AppConfig.ValidAccount <= 0)
        return;
    platform::Query& q = DataModul->ZQuery_tmp;
    prepare(q);
    q.sql().add(QStringLiteral("update users set disact = 1 where locid = :locid and radmin = 0 and LastLogin < :LeaseMonth"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.paramByName(QStringLiteral("LeaseMonth")).setAsDateTime(LeaseMonthBefore(now, AppConfig.ValidAccount));
    q.execSql();
}

void purgeMailLog(const QDateTime& now)
{
    if (MailSettings.Archiv != 1 || MailSettings.Dauer <= 0)
        return;
    platform::Query& q = DataModul->ZQuery_tmp;
    prepare(q);
    q.sql().add(QStringLiteral("delete from maillog"));
    q.sql().add(QStringLiteral("where locid = :locid and senddate < :MailLogDate"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.paramByName(QStringLiteral("MailLogDate")).setAsDateTime(now.addDays(-MailSettings.Dauer));
    q.execSql();
}

// Trainings without an alternative expire by the server's clock.
void expireTrainingsWithoutAlternative()
{
    platform::Query& q = DataModul->ZQuery_tmp;
    prepare(q);
    q.sql().add(QStringLiteral("UPDATE schulungen s"));
    q.sql().add(QStringLiteral("join users u on (u.id = s.expert_id)"));
    q.sql().add(QStringLiteral("SET s.confirm = 2"));
    q.sql().add(QStringLiteral("WHERE"));
    q.sql().add(QStringLiteral("u.locid = :locid"));
    q.sql().add(QStringLiteral("and expired is not NULL"));
    q.sql().add(QStringLiteral("and confirm < 2"));
    q.sql().add(QStringLiteral("and  now() >= s.expired"));
    q.sql().add(QStringLiteral("and cancelexpired = -1"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.execSql();
}

// Trainings whose alternative is an internal (0) or external (1) inspection: they expire at their
// date unless the confirmed expert took part, validly, in such an inspection within the period.
void expireTrainingsWithoutHeldAlternative(const QDateTime& now)
{
    const QString countInPeriod = QStringLiteral(
        "sum(case when k.typ = %1 and k.status > 0 and ku.validity = 1"
        " and ku.datum between s.sdatum and s.expired"
        " and s.confirm = 1 and s.cancelexpired > -1 then 1 else 0 end) as %2,");
    platform::Query& q = DataModul->ZQuery;
    prepare(q);
    q.sql().add(QStringLiteral("select s.id as sid, s.Name, s.sdatum, s.expired, s.confirm, s.cancelexpired,"));
    q.sql().add(QStringLiteral("u.id as uid, u.vorname, u.nachname,"));
    q.sql().add(countInPeriod.arg(0).arg(QStringLiteral("intern")));
    q.sql().add(countInPeriod.arg(1).arg(QStringLiteral("extern")).chopped(1));
    q.sql().add(QStringLiteral("from schulungen s"));
    q.sql().add(QStringLiteral("left join users u on (u.id = s.expert_id)"));
    q.sql().add(QStringLiteral("left join kontrollusers ku on (ku.users_id = s.expert_id)"));
    q.sql().add(QStringLiteral("left join kontrollen k on (k.id = ku.kontroll_id)"));
    q.sql().add(QStringLiteral("where s.cancelexpired in (0, 1)"));
    q.sql().add(QStringLiteral("or (u.locid = :locid and k.status > 0 and ku.datum between s.sdatum and s.expired)"));
    q.sql().add(QStringLiteral("group by s.id"));
    q.sql().add(QStringLiteral("order by s.id"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();

    QList<int> expiring;
    for (q.first(); !q.eof(); q.next()) {
        const QDate expired = q.fieldByName(QStringLiteral("expired")).asDate();
        // A training without a date has nothing to expire at.
        if (!expired.isValid() || expired.startOfDay() > now)
            continue;
        const int cancelExpired = q.fieldByName(QStringLiteral("cancelexpired")).asInteger();
        const int intern = q.fieldByName(QStringLiteral("intern")).asInteger();
        const int extern_ = q.fieldByName(QStringLiteral("extern")).asInteger();
        if ((cancelExpired == 0 && intern == 0) || (cancelExpired == 1 && extern_ == 0))
            expiring << q.fieldByName(QStringLiteral("sid")).asInteger();
    }
    q.close();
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
    platform::Query& q = DataModul->ZQuery_tmp;
    prepare(q);
    q.sql().add(QStringLiteral("UPDATE schulungen s"));
    q.sql().add(QStringLiteral("SET s.confirm = 2"));
    q.sql().add(QStringLiteral("WHERE"));
    q.sql().add(QStringLiteral("id = :sid"));
    q.paramByName(QStringLiteral("sid")).setAsInteger(trainingId);
    q.execSql();
}

void RunStartupHousekeepingAt(const QDateTime& now)
{
    RunGuarded([&now] {
        deactivateIdleAccounts(now);
        purgeMailLog(now);
        expireTrainingsWithoutAlternative();
        expireTrainingsWithoutHeldAlternative(now);
    });
}

void RunStartupHousekeeping()
{
    RunStartupHousekeepingAt(QDateTime::currentDateTime());
}
