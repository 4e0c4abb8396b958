/*
 * Maps inspection type, status and observation codes to display texts, builds the inspections list
 * SQL, and decides and stores the status an inspection should have. The list query and the locking
 * query yield the same columns, so KontrollCompletenessOf feeds the one rule
 * (KontrolleStatusAfterRule over IsKontrolleComplete) from a list row or from the row locked
 * inside StoreKontrolleStatus's write. The lock helpers read a row for update and belong inside a
 * write's transaction. FindActiveKontrolle sets the user's active inspection and mirrors it in the
 * main window.
 */
#include "inspections/KontrollenRecords.h"

#include "inspections/umaintabkontrollen_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/StandardIcons.h"

#include <QLabel>
#include <QStyle>

#include <initializer_list>
#include <limits>
#include <utility>

using namespace umaintabkontrollen;

// Expands the module's string list with KARVEX_RS_POINTER, giving one pointer per declared string
// in declaration order.
std::vector<const platform::ResourceString*> umaintabkontrollen_ResourceStrings()
{
    return {UMAINTABKONTROLLEN_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

using CodeText = std::pair<int, const platform::ResourceString*>;


// Scans the pairs in order and the first matching code wins; an unknown code gives an empty
// string, e.g. typ 5 has no pair and shows nothing.
QString codeText(int code, std::initializer_list<CodeText> codes)
{
    for (const CodeText& c : codes)
        if (c.first == code)
            return c.second->text();
    return QString();
}

// Resolves every text before the SQL is built, so the CASE expression from CodeTextCase carries
// the texts as they read at that moment, under the alias `name`.
QString caseOf(const QString& column, std::initializer_list<CodeText> codes, const char* name)
{
    QList<std::pair<int, QString>> texts;
    for (const CodeText& code : codes)
        texts.append({code.first, code.second->text()});
    return CodeTextCase(column, texts, name);
}

const std::initializer_list<CodeText>& typCodes()
{
    static const std::initializer_list<CodeText> codes{{KontrollCodes::Internal, &rsinternaudit},
                                                       {KontrollCodes::External, &rsexternaudit}};
    return codes;
}
const std::initializer_list<CodeText>& statusCodes()
{
    static const std::initializer_list<CodeText> codes{{KontrollCodes::NotEnoughData, &rsnotenoughdata},
                                                       {KontrollCodes::Paused, &rsauditwait},
                                                       {KontrollCodes::InWork, &rsauditinwork},
                                                       {KontrollCodes::Closed, &rsclosed}};
    return codes;
}
const std::initializer_list<CodeText>& osvaCodes()
{
    static const std::initializer_list<CodeText> codes{{1, &rsobservationentryinaudits}, {2, &rsnotobservationentryinaudits}};
    return codes;
}

}  // namespace

// Complete means no unconfirmed staff row while staff exist, at least one staff row for an
// internal inspection, both company columns set for an external one, and at least one
// installation. E.g. internal with internUsers 2, wrongUsers 0 and countAnlagen 3 is complete; the
// same with wrongUsers 1 is not.
bool IsKontrolleComplete(const KontrollCompleteness& k)
{
    if (k.internUsers > 0 && k.wrongUsers > 0)
        return false;
    if (k.typ == KontrollCodes::Internal && k.internUsers == 0)
        return false;
    if (k.typ == KontrollCodes::External && (!k.hasFirma || !k.hasFirmam))
        return false;
    return k.countAnlagen > 0;
}

// Closed is final. Otherwise an incomplete inspection gets NotEnoughData (-1), a complete one at
// -1 moves to InWork (1), and Paused (0) or InWork stay. E.g. -1 with all data gives 1; 0 that
// loses its last installation gives -1.
int KontrolleStatusAfterRule(int status, const KontrollCompleteness& k)
{
    if (status == KontrollCodes::Closed)
        return status;
    if (!IsKontrolleComplete(k))
        return KontrollCodes::NotEnoughData;
    return status == KontrollCodes::NotEnoughData ? KontrollCodes::InWork : status;
}

KontrollCompleteness KontrollCompletenessOf(const platform::DataSet& list)
{
    KontrollCompleteness k;
    if (!list.active() || list.isEmpty())
        return k;
    k.typ = list.fieldByName(QStringLiteral("typ")).asInteger();
    k.internUsers = list.fieldByName(QStringLiteral("intern_users")).asInteger();
    k.wrongUsers = list.fieldByName(QStringLiteral("wrong_users")).asInteger();
    k.countAnlagen = list.fieldByName(QStringLiteral("count_anlagen")).asInteger();
    k.hasFirma = !list.fieldByName(QStringLiteral("firma")).isNull();
    k.hasFirmam = !list.fieldByName(QStringLiteral("firmam")).isNull();
    return k;
}

QString KontrollTypText(int typ) { return codeText(typ, typCodes()); }
QString KontrollStatusText(int status) { return codeText(status, statusCodes()); }
QString KontrollOsvaText(int osva) { return codeText(osva, osvaCodes()); }

namespace {

// The columns of an inspections list and its table, without a condition.
void setKontrollenColumns(platform::Query& q)
{
    q.close();
    auto& sql = q.sql();
    sql.clear();
    // Week numbers use MySQL week mode 1, in which weeks start on Monday. dauer counts both ends:
    // start and datum on the same day give 1, a day apart give 2. Each CASE column needs the comma
    // appended after it, and the count subqueries supply what KontrollCompletenessOf reads, plus
    // count_orders.
    sql << QStringLiteral("select k.id as kid, k.locid, k.osva, k.start,")
        << QStringLiteral("WEEK(k.start, 1) as KW, DATE_FORMAT(k.start, '%Y') as JAHR,")
        << QStringLiteral("DATE_FORMAT(k.start, '%m') as Monat_Nr, DATE_FORMAT(k.start, '%M') as Monat_Name,")
        << QStringLiteral("CONCAT(WEEK(k.start, 1), '.', YEAR(k.start)) as KW_Jahr, DAYNAME(k.start) as Wochentag,")
        << QStringLiteral("k.datum, DATEDIFF(k.datum, k.start) + 1 as dauer,")
        << QStringLiteral("k.typ, k.status, k.firma, k.firmam, k.hu, k.huneu,")
        << caseOf(QStringLiteral("k.typ"), typCodes(), "Typ_SetText") + u','
        << caseOf(QStringLiteral("k.status"), statusCodes(), "Status_SetText") + u','
        << caseOf(QStringLiteral("k.osva"), osvaCodes(), "OSVA_SetText") + u','
        << QStringLiteral("k.fanlage, k.anmerkung, k.plaintext,")
        << QStringLiteral("(select count(*) from kontrollusers ku where ku.kontroll_id = k.id) as intern_users,")
        << QStringLiteral("(select count(*) from kontrollusers ku where ku.kontroll_id = k.id and ku.validity = 0) as wrong_users,")
        << QStringLiteral("(select count(*) from kontrollanlagen ka where ka.kontroll_id = k.id) as count_anlagen,")
        << QStringLiteral("(select count(*) from mandate m where m.kontroll_id = k.id) as count_orders")
        << QStringLiteral("from kontrollen k");
}

}  // namespace

// The date window is bracketed together with `k.status < 2` (NotEnoughData, Paused, InWork), so
// unfinished inspections show whatever their start. The closing parenthesis comes from either
// branch, which keeps the brackets balanced. Newest start comes first, and at an equal start
// external (1) comes before internal (0).
void SetKontrollenListSql(platform::Query& q, bool withIdSearch)
{
    setKontrollenColumns(q);
    q.sql() << QStringLiteral("where k.locid = :locid")
        << QStringLiteral("and (DATE(k.start) between DATE(:von) and DATE(:bis) or k.status < 2")
        << (withIdSearch ? QStringLiteral("or k.id = :SearchKontrollID)") : QStringLiteral(")"))
        << QStringLiteral("order by k.start desc, k.typ desc");
}

void SetKontrolleSql(platform::Query& q)
{
    setKontrollenColumns(q);
    q.sql() << QStringLiteral("where k.locid = :locid and k.id = :kid");
}

// Text longer than 10 characters is dropped before parsing, but 10 digits can still exceed int, so
// the 64-bit value is checked. "2147483647" gives that id; "2147483648", "" and "12a" give
// nothing.
std::optional<int> KontrollSearchId(const QString& text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(id);
}

std::optional<int> StoreKontrolleStatus(const platform::DataSet& list)
{
    if (!list.active() || list.isEmpty())
        return std::nullopt;
    const int kid = list.fieldByName(QStringLiteral("kid")).asInteger();
    std::optional<int> stored;
    platform::Connection& c = DataModul->ZConnection;
    // The rule is applied by every workstation that shows the inspection, so it decides on the
    // stored state and leaves the row alone when another workstation just changed it.
    const bool committed = RunWrite(c, [&] {
        // Each run of the body starts without a result, so a run that stops at a missing row
        // leaves none from an earlier run.
        stored.reset();
        platform::Query state(&c);
        LockKontrolleState(state, kid);
        if (state.isEmpty())
            return;
        const KontrollCompleteness k = KontrollCompletenessOf(state);
        const int before = state.fieldByName(QStringLiteral("status")).asInteger();
        const int status = KontrolleStatusAfterRule(before, k);
        stored = status;
        // No update when the rule keeps the status, so an unchanged inspection is not written.
        if (status == before)
            return;
        platform::Query q(&c);
        q.sql() << QStringLiteral("update kontrollen set") << QStringLiteral("status = :status")
                << QStringLiteral("where id = :kid");
        q.setParam(QStringLiteral("status"), status);
        q.setParam(QStringLiteral("kid"), kid);
        q.execSql();
    });
    return committed ? stored : std::nullopt;
}

// Appends to the query's SQL, so `state` must be a fresh query. `for update` holds the row lock
// until the enclosing transaction ends. The column names match what KontrollCompletenessOf and
// StoreKontrolleStatus read.
void LockKontrolleState(platform::Query& state, int kid)
{
    state.sql() << QStringLiteral("select k.typ, k.status, k.firma, k.firmam,")
                << QStringLiteral("(select count(*) from kontrollusers ku where ku.kontroll_id = k.id) as intern_users,")
                << QStringLiteral("(select count(*) from kontrollusers ku where ku.kontroll_id = k.id and ku.validity = 0) as wrong_users,")
                << QStringLiteral("(select count(*) from kontrollanlagen ka where ka.kontroll_id = k.id) as count_anlagen")
                << QStringLiteral("from kontrollen k where k.id = :kid for update");
    state.setParam(QStringLiteral("kid"), kid);
    state.open();
}

int LockOpenKontrolle(int kid)
{
    return LockOpenKontrolle(DataModul->ZConnection, kid);
}

// Takes the row lock for update; the same StaleRecord is thrown for a missing row and for a closed
// one.
int LockOpenKontrolle(platform::Connection& connection, int kid)
{
    platform::Query q(&connection);
    q.sql() << QStringLiteral("select k.typ, k.status from kontrollen k where k.id = :kid for update");
    q.setParam(QStringLiteral("kid"), kid);
    q.open();
    if (q.isEmpty() || q.fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed)
        throw StaleRecord();
    return q.fieldByName(QStringLiteral("typ")).asInteger();
}

// E.g. kid 42 gives "[42]  |  " followed by the audit text and the start as dd.MM.yyyy in
// parentheses.
QString ActiveKontrolleText(int kid, const QDate& start)
{
    return u'[' + QString::number(kid) + QStringLiteral("]  |  ") + rsaudit.text() + QStringLiteral(" (")
           + start.toString(QStringLiteral("dd.MM.yyyy")) + u')';
}

void FindActiveKontrolle()
{
    // Experts see every in-work inspection of the site, others only those they are staff of. The
    // left joins can repeat an inspection once per staff row, but only the first row is read.
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select k.id as kid, k.osva, k.start from kontrollen k")
            << QStringLiteral("left join kontrollusers ku on (ku.kontroll_id = k.id)")
            << QStringLiteral("left join users u on (u.id = ku.users_id)")
            << QStringLiteral("where k.locid = :locid and status = :status");
    if (!CurrentUser.IsExpert)
        q.sql() << QStringLiteral("and ku.users_id = :userid");
    q.sql() << QStringLiteral("order by k.typ desc, k.start asc");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.setParam(QStringLiteral("status"), KontrollCodes::InWork);
    if (!CurrentUser.IsExpert)
        q.setParam(QStringLiteral("userid"), CurrentUser.Id);
    q.open();

    TKarvex_MainForm* form = Karvex_MainForm;
    // With no match the active id becomes -1 and the osva value keeps its last value; the window
    // part is skipped when no main form exists.
    if (q.isEmpty()) {
        CurrentUser.ActiveInspectionId = -1;
        if (!form)
            return;
        form->SetStatusPanel(TKarvex_MainForm::StatusPanel::ActiveInspection, QString());
        if (CurrentUser.IsExpert) {
            // Experts get a confirmation icon with their training count, using the singular text
            // only for exactly 1.
            const int trainings = CurrentUser.TrainingCount;
            form->Image_UserExpert->setPixmap(platform::standardIcon(QStyle::SP_DialogYesButton).pixmap(32, 32));
            form->Image_UserExpert->setToolTip(QString::number(trainings) + u' '
                                               + (trainings == 1 ? rsschulung.text() : rsschulungen.text()));
        } else {
            form->Image_UserExpert->clear();
            form->Image_UserExpert->setToolTip(QString());
        }
        return;
    }
    const int kid = q.fieldByName(QStringLiteral("kid")).asInteger();
    const QDate start = q.fieldByName(QStringLiteral("start")).asDate();
    CurrentUser.ActiveInspectionId = kid;
    CurrentUser.ActiveInspectionOsva = q.fieldByName(QStringLiteral("osva")).asInteger();
    if (!form)
        return;
    form->SetStatusPanel(TKarvex_MainForm::StatusPanel::ActiveInspection, ActiveKontrolleText(kid, start));
    form->Image_UserExpert->setPixmap(platform::standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    form->Image_UserExpert->setToolTip(QString::number(kid) + QStringLiteral(" : ") + rsaudit.text() + QStringLiteral(" (")
                                       + start.toString(QStringLiteral("dd.MM.yyyy")) + u')');
}

// True only for a duplicate-key error; success gives false, and any other database error is
// rethrown to the caller.
bool RefusedByUniqueKey(platform::Query& statement)
{
    try {
        statement.execSql();
        return false;
    } catch (const platform::DbError& error) {
        if (!platform::isDuplicateKey(error))
            throw;
        return true;
    }
}
