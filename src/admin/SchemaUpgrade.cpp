/*
 * Builds an ordered list of database schema steps and runs them. Each step has a pending query
 * that returns a row only while its change is still missing, an optional blockers query listing
 * rows that would break a new unique key, optional merge statements run in one transaction, and
 * the statements that make the change. UpgradeSchema walks the steps in order, skips those that
 * are done and stops at the first step whose blockers return rows. RunSchemaUpgrade, started from
 * the updates window, asks first, shows each statement as it runs and records in appversion any
 * run that changed the database. Every table, column, key and collation name passes the identifier
 * check before it enters SQL.
 */
#include "admin/SchemaUpgrade.h"

#include "admin/SchemaUpgrade_resstrings.h"
#include "admin/prg_updates.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>

#include <stdexcept>

using namespace SchemaUpgradeTexts;

// Built through KARVEX_RS_POINTER in the same way as the other texts lists, so it always follows
// SCHEMA_UPGRADE_STRINGS.
std::vector<const platform::ResourceString*> SchemaUpgrade_ResourceStrings()
{
    return {SCHEMA_UPGRADE_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

const QString NameCollation = QStringLiteral("utf8mb4_uca1400_as_ci");  // names: letter case aside, every character counts
const QString ExactCollation = QStringLiteral("utf8mb4_nopad_bin");     // logins, file names: byte for byte

// Table, column and key names of the steps are our own constants; anything else is a fault here.
QString identifier(const QString& name)
{
    // A plain name starts with a lowercase letter or underscore and continues with lowercase
    // letters, digits or underscores. "open_flag" passes, while "Locid" or "open-flag" throw. The
    // pattern is compiled once.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw std::logic_error("schema step: not a plain name: " + name.toStdString());
    return name;
}

QString quoted(const QString& name)
{
    // Only names that pass identifier() reach the backticks, so no escaping is done here.
    return u'`' + identifier(name) + u'`';
}

QString literal(const QString& name)
{
    // Used as a string value in information_schema comparisons; for example "anlagen" becomes
    // 'anlagen'.
    return u'\'' + identifier(name) + u'\'';
}

QStringList columnList(const QString& columns)
{
    // For example "locid, bezeichnung" gives locid and bezeichnung after trimming. An empty part,
    // as in "a,,b", fails the identifier check.
    QStringList names = columns.split(u',');
    for (QString& name : names)
        name = identifier(name.trimmed());
    return names;
}

QString quotedColumns(const QString& columns)
{
    QStringList names = columnList(columns);
    for (QString& name : names)
        name = quoted(name);
    return names.join(QStringLiteral(", "));
}

QString whereColumn(const QString& table, const QString& column)
{
    // database() limits the lookup to the connection's current database.
    return QStringLiteral("where table_schema = database() and table_name = %1 and column_name = %2")
        .arg(literal(table), literal(column));
}

QString withoutIndex(const QString& table, const QString& name)
{
    // This returns a row only while the index is missing, which is the form a pending query needs.
    return QStringLiteral("select 1 from dual where not exists (select 1 from information_schema.statistics "
                          "where table_schema = database() and table_name = %1 and index_name = %2)")
        .arg(literal(table), literal(name));
}

// Rows whose key columns are all set: only those can meet each other in a unique key.
QString allSet(const QString& columns)
{
    // For example "locid, typ, open_flag" gives "`locid` is not null and `typ` is not null and
    // `open_flag` is not null". Closed status lists, whose open_flag is NULL, therefore never
    // count as duplicates.
    QStringList notNull;
    for (const QString& c : columnList(columns))
        notNull << quoted(c) + QStringLiteral(" is not null");
    return notNull.join(QStringLiteral(" and "));
}

// "a, b desc" as an order of quoted columns, the id last.
QString orderBy(const QString& keepOrder)
{
    // For example "validity desc" becomes "`validity` desc, `id`". "a asc" or an empty part
    // throws, because the only allowed second word is desc.
    QStringList parts;
    for (const QString& part : keepOrder.split(u',')) {
        const QStringList words = part.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2 || (words.size() == 2 && words[1] != QStringLiteral("desc")))
            throw std::logic_error("schema step: not an order: " + keepOrder.toStdString());
        parts << quoted(words[0]) + (words.size() == 2 ? QStringLiteral(" desc") : QString());
    }
    // id is added as the last sort key so that ties always rank the same way and each run keeps
    // the same row. The check matches only an ascending id that is already in the list.
    if (!parts.contains(QStringLiteral("`id`")))
        parts << QStringLiteral("`id`");
    return parts.join(QStringLiteral(", "));
}

QString addUniqueKey(const QString& table, const QString& name, const QString& columns)
{
    // "if not exists" lets the statement run again without failing once the key exists.
    return QStringLiteral("alter table %1 add unique key if not exists %2 (%3)").arg(quoted(table), quoted(name), quotedColumns(columns));
}

bool returnsRow(platform::Connection& connection, const QString& sql)
{
    platform::Query q(&connection, sql);
    q.open();
    // True as soon as the query returns any row at all.
    return !q.isEmpty();
}

QStringList texts(platform::Connection& connection, const QString& sql)
{
    platform::Query q(&connection, sql);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << q.field(0).asString();
    return rows;
}

// Restores the cursor however the run ends.
struct WaitCursor {
    // A WaitCursor kept on the stack restores the cursor even when an exception leaves the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

SchemaStep TextColumn(const QString& table, const QString& column, const QString& type, const QString& collation)
{
    SchemaStep step;
    // Returns a row while the collation differs. A column that does not exist yet returns no row,
    // so the step is skipped.
    step.pending = QStringLiteral("select 1 from information_schema.columns %1 and collation_name <> %2")
                       .arg(whereColumn(table, column), literal(collation));
    // MODIFY states the column's whole definition again: here type, character set, collation and
    // that it accepts NULL.
    step.statements << QStringLiteral("alter table %1 modify %2 %3 character set utf8mb4 collate %4 null")
                           .arg(quoted(table), quoted(column), type, identifier(collation));
    return step;
}

SchemaStep NewColumn(const QString& table, const QString& column, const QString& definition)
{
    SchemaStep step;
    // Pending while the column is missing from the current database.
    step.pending = QStringLiteral("select 1 from dual where not exists (select 1 from information_schema.columns %1)")
                       .arg(whereColumn(table, column));
    step.statements << QStringLiteral("alter table %1 add column if not exists %2 %3").arg(quoted(table), quoted(column), definition);
    return step;
}

SchemaStep NewIndex(const QString& table, const QString& name, const QString& columns)
{
    SchemaStep step;
    step.pending = withoutIndex(table, name);
    step.statements << QStringLiteral("alter table %1 add key if not exists %2 (%3)")
                           .arg(quoted(table), quoted(name), quotedColumns(columns));
    return step;
}

SchemaStep NewUniqueKey(const QString& table, const QString& name, const QString& columns, const QString& blockers)
{
    SchemaStep step;
    step.pending = withoutIndex(table, name);
    step.statements << addUniqueKey(table, name, columns);
    step.table = table;
    step.key = name;
    // The columns without quotes, for example "locid, bezeichnung", used in the refusal text.
    step.columns = columnList(columns).join(QStringLiteral(", "));
    if (!blockers.isEmpty()) {
        // A caller's own blockers query replaces the generated one.
        step.blockers = blockers;
        return step;
    }
    // Grouped under the columns' own collations: exactly the rows the key would refuse.
    step.blockers = QStringLiteral("select concat(concat_ws(' / ', %1), ' (', count(*), ')') from %2 where %3 "
                                   "group by %1 having count(*) > 1 order by %1")
                        .arg(quotedColumns(columns), quoted(table), allSet(columns));
    return step;
}

SchemaStep MergedUniqueKey(const QString& table, const QString& name, const QString& columns, const QString& keepOrder,
                           const std::vector<std::pair<QString, QString>>& combined)
{
    SchemaStep step;
    // There is no blockers query: the merge statements remove the duplicates before the key is
    // added.
    step.pending = withoutIndex(table, name);
    step.table = table;
    step.key = name;
    step.columns = columnList(columns).join(QStringLiteral(", "));
    // Each row's place in its group; the derived table is read whole before any row changes.
    const QString group = QStringLiteral("partition by %1").arg(quotedColumns(columns));
    // For kontrollusers this gives "partition by `kontroll_id`, `users_id` order by `validity`
    // desc, `id`". Position 1 is the row with the highest validity, and among equal values the
    // lowest id.
    const QString ranked = QStringLiteral("row_number() over (%1 order by %2) as pos").arg(group, orderBy(keepOrder));
    if (!combined.empty()) {
        QStringList values;
        QStringList sets;
        for (const auto& [column, aggregate] : combined) {
            // For example {"menge", "sum"} gives "sum(`menge`) over (partition by `mandat_id`,
            // `part_id`) as `menge`". The total then comes from every row of the group.
            values << QStringLiteral("%1(%2) over (%3) as %2").arg(identifier(aggregate), quoted(column), group);
            sets << QStringLiteral("keep.%1 = r.%1").arg(quoted(column));
        }
        // Only the row at position 1 of a group with more than one row is updated, so rows without
        // duplicates are never written. Rows with a NULL key column are left out, because they
        // never collide in a unique key.
        step.merge << QStringLiteral("update %1 keep join (select id, count(*) over (%2) as n, %3, %4 from %1 where %5) r "
                                     "on r.id = keep.id and r.pos = 1 and r.n > 1 set %6")
                          .arg(quoted(table), group, ranked, values.join(QStringLiteral(", ")), allSet(columns),
                               sets.join(QStringLiteral(", ")));
    }
    // Every row after the first in its group is deleted; rows with a NULL key column stay.
    step.merge << QStringLiteral("delete extra from %1 extra join (select id, %2 from %1 where %3) r on r.id = extra.id where r.pos > 1")
                      .arg(quoted(table), ranked, allSet(columns));
    // The key is added only after the merge statements, once no duplicates remain.
    step.statements << addUniqueKey(table, name, columns);
    return step;
}

const std::vector<SchemaStep>& SchemaSteps()
{
    // The list is built once, on the first call; its order is the order in which the steps run.
    static const std::vector<SchemaStep> steps = [] {
        std::vector<SchemaStep> s;
        // Logins compare exactly: no letter case, accent or trailing blank is ignored.
        s.push_back(TextColumn("users", "login", "varchar(128)", ExactCollation));
        // Names that are unique within a site.
        s.push_back(TextColumn("standorte", "standort", "varchar(255)", NameCollation));
        s.push_back(TextColumn("groups", "name", "varchar(255)", NameCollation));
        s.push_back(TextColumn("areas", "name", "varchar(255)", NameCollation));
        s.push_back(TextColumn("anlagen", "bezeichnung", "varchar(255)", NameCollation));
        s.push_back(TextColumn("teile", "bezeichnung", "varchar(255)", NameCollation));
        s.push_back(TextColumn("teilegroups", "bezeichnung", "varchar(255)", NameCollation));
        s.push_back(TextColumn("lieferanten", "name", "varchar(255)", NameCollation));
        s.push_back(TextColumn("mailtemplates", "bezeichnung", "varchar(255)", NameCollation));
        // Report templates are files; their names compare as the file system does.
        s.push_back(TextColumn("templates", "template", "varchar(255)", ExactCollation));
        // The server stamps each version row. Rows from before keep no time rather than the
        // time of this update: the column comes without a default, then gets it.
        SchemaStep stamp;
        // Pending until moddate shows an "on update" extra. If the column already exists without
        // one, the first statement does nothing because of "if not exists", and the second adds
        // the default.
        stamp.pending = QStringLiteral("select 1 from dual where not exists (select 1 from information_schema.columns %1 "
                                       "and extra like 'on update%')")
                            .arg(whereColumn("dbversion", "moddate"));
        stamp.statements << QStringLiteral("alter table `dbversion` add column if not exists `moddate` datetime null")
                         << QStringLiteral("alter table `dbversion` modify `moddate` datetime null "
                                           "default current_timestamp on update current_timestamp");
        s.push_back(stamp);
        // The parts list counts reports and orders per part.
        s.push_back(NewIndex("inbox", "idx_inbox_bauteil_id", "bauteil_id"));
        s.push_back(NewIndex("mandate", "idx_mandate_bauteil_status", "bauteil_id, status"));
        // What two workstations must not store twice: installation names per site, generated
        // rows per installation.
        s.push_back(NewUniqueKey("anlagen", "uq_anlagen_locid_bezeichnung", "locid, bezeichnung"));
        s.push_back(NewUniqueKey("anlagenrows", "uq_anlagenrows_anlagen_rowname", "anlagen_id, rowname"));
        // One open report list per site and type. Lists a race opened twice before are merged into
        // the oldest one first: their entries move there, none is lost.
        SchemaStep mergeOpenLists;
        // This shares its pending query with the uq_statuslisten_open key below, so the merge
        // keeps running on each upgrade until that key exists.
        mergeOpenLists.pending = withoutIndex("statuslisten", "uq_statuslisten_open");
        // For each site and type, the lowest id among the open lists (status 0).
        const QString keep = QStringLiteral("(select locid, typ, min(id) as keep from statuslisten where status = 0 group by locid, typ) k");
        // Entries move to the kept list before the other lists are deleted; in the opposite order
        // the entries would point at lists that no longer exist.
        mergeOpenLists.statements
            << QStringLiteral("update statuslistentry sle join statuslisten extra on extra.id = sle.statuslist_id and extra.status = 0 "
                              "join %1 on k.locid = extra.locid and k.typ = extra.typ and extra.id <> k.keep "
                              "set sle.statuslist_id = k.keep").arg(keep)
            << QStringLiteral("delete extra from statuslisten extra join %1 on k.locid = extra.locid and k.typ = extra.typ "
                              "and extra.id <> k.keep where extra.status = 0").arg(keep);
        s.push_back(mergeOpenLists);
        // A stored generated column: 1 for an open list and NULL otherwise. The unique key on it
        // therefore binds only open lists, because NULL values never collide.
        s.push_back(NewColumn("statuslisten", "open_flag", "tinyint as (case when status = 0 then 1 end) stored"));
        s.push_back(NewUniqueKey("statuslisten", "uq_statuslisten_open", "locid, typ, open_flag"));
        // Links stored twice are merged first, so that a run refused at a name below has merged
        // them all. Of an inspection's staff the confirmed row stays; a part booked twice on an
        // order keeps the sum of its amounts; a template file bound twice in a kind keeps its
        // default and public flags.
        s.push_back(MergedUniqueKey("kontrollusers", "uq_kontrollusers_kontroll_user", "kontroll_id, users_id", "validity desc"));
        s.push_back(MergedUniqueKey("kontrollanlagen", "uq_kontrollanlagen_kontroll_anlage", "kontroll_id, anlage_id", "id"));
        s.push_back(MergedUniqueKey("experts", "uq_experts_user_id", "user_id", "id"));
        s.push_back(MergedUniqueKey("mandatparts", "uq_mandatparts_mandat_part", "mandat_id, part_id", "id", {{"menge", "sum"}}));
        s.push_back(MergedUniqueKey("templates", "uq_templates_locid_kind_template", "locid, hgroup, ugroup, template", "id",
                                    {{"std", "max"}, {"public", "max"}}));
        // Names and logins that are unique per site (sites: per system id), as the checks compare them.
        s.push_back(NewUniqueKey("standorte", "uq_standorte_systemid_standort", "systemid, standort"));
        s.push_back(NewUniqueKey("users", "uq_users_locid_login", "locid, login"));
        s.push_back(NewUniqueKey("groups", "uq_groups_locid_name", "locid, name"));
        s.push_back(NewUniqueKey("areas", "uq_areas_locid_name", "locid, name"));
        s.push_back(NewUniqueKey("teile", "uq_teile_locid_bezeichnung", "locid, bezeichnung"));
        s.push_back(NewUniqueKey("teilegroups", "uq_teilegroups_locid_bezeichnung", "locid, bezeichnung"));
        s.push_back(NewUniqueKey("lieferanten", "uq_lieferanten_locid_name", "locid, name"));
        s.push_back(NewUniqueKey("mailtemplates", "uq_mailtemplates_locid_bezeichnung", "locid, hgroup, bezeichnung"));
        return s;
    }();
    return steps;
}

SchemaUpgradeResult UpgradeSchema(platform::Connection& connection, const std::vector<SchemaStep>& steps,
                                  const std::function<void(const QString&)>& ran)
{
    SchemaUpgradeResult result;
    for (const SchemaStep& step : steps) {
        // Steps that are already done are skipped, so the whole list can run again; after a
        // complete run nothing is pending.
        if (!returnsRow(connection, step.pending))
            continue;
        if (!step.blockers.isEmpty()) {
            const QStringList rows = texts(connection, step.blockers);
            if (!rows.isEmpty()) {
                result.refusal =
                    rsduplicatesblock.text().arg(step.key, step.table, step.columns, rows.join(QStringLiteral("; ")));
                // The run stops before any part of this step and of every later step runs, while
                // the changes of earlier steps stay in place.
                return result;
            }
        }
        auto run = [&](const QString& statement) {
            // A statement is recorded and reported only after exec succeeds. A DbError leaves it
            // out of result.statements and the callback never sees it.
            const quint64 affected = connection.exec(statement);
            result.statements << statement;
            if (ran)
                ran(statement);
            return affected;
        };
        if (!step.merge.isEmpty()) {
            // All or nothing: a run that stopped half-way must not combine the same rows twice.
            quint64 removed = 0;
            platform::Transaction transaction(connection);
            for (const QString& statement : step.merge)
                removed = run(statement);
            // The key statements below run after the commit, outside the transaction.
            transaction.commit();
            if (removed > 0)
                result.merged << rslinksmerged.text().arg(step.table).arg(removed).arg(step.columns);
        }
        for (const QString& statement : step.statements)
            run(statement);
    }
    return result;
}

namespace {

// The row of `appversion` that records a run which changed the database.
void RecordSchemaUpgrade(const QStringList& statements)
{
    ReadUpdateVersions();
    platform::Query record(&DataModul->ZConnection);
    record.sql().add(QStringLiteral("insert into appversion (appversion, dbversion, lastuser, lastupdate, dbupdate)"));
    record.sql().add(QStringLiteral("values (:appversion, :dbversion, :LastUser, :lastupdate, :dbupdate)"));
    record.paramByName(QStringLiteral("appversion")).setAsString(QStringLiteral("Update"));
    record.paramByName(QStringLiteral("dbversion")).setAsString(AppConfig.DBVersion);
    // LastUser is stored as NULL when there is no user id above zero.
    if (CurrentUser.Id > 0)
        record.paramByName(QStringLiteral("LastUser")).setAsInteger(CurrentUser.Id);
    else
        record.paramByName(QStringLiteral("LastUser")).clear();
    record.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
    // The log prefix, the date as dd.MM.yyyy, then "\n\r" and the statements one per line.
    record.paramByName(QStringLiteral("dbupdate"))
        .setAsString(rsdatabaseupgradedlog.text() + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))
                     + QStringLiteral("\n\r") + statements.join(u'\n'));
    record.execSql();
}

} // namespace

void RunSchemaUpgrade(TUpdatesForm& form, const std::vector<SchemaStep>& steps)
{
    // Nothing runs without a connection or outside a super-admin session.
    if (!DataModul || !DataModul->connected() || !CurrentUser.SuperAdmin)
        return;
    // The question defaults to No, so an accidental confirmation leaves the database untouched.
    if (!platform::interaction().confirm(rsupgradequestion, platform::Answer::No))
        return;
    form.ShowLines({});
    form.Label35->setVisible(false);
    QStringList ran;
    SchemaUpgradeResult result;
    // The merged rows' counts are listed and recorded with the statements.
    auto finish = [&] {
        for (const QString& line : result.merged)
            form.AddLine(line);
        // Merged rows always come with statements that ran, so an empty ran means nothing changed
        // at all.
        if (!ran.isEmpty())
            RecordSchemaUpgrade(ran + result.merged);
    };
    try {
        // The cursor lives inside the try block, so it is restored before the catch handler shows
        // the error.
        const WaitCursor cursor;
        result = UpgradeSchema(DataModul->ZConnection, steps, [&](const QString& statement) {
            ran << statement;
            form.AddLine(statement);
        });
    } catch (const platform::DbError& e) {
        // The statements that ran before the failure are still recorded. The error is then
        // rethrown so the caller's guard reports it, and the merge counts are not listed.
        form.AddLine(e.message());
        form.ShowResult(rsupgradestopped.text() + e.message(), QStringLiteral("#c00000"));
        if (!ran.isEmpty())
            RecordSchemaUpgrade(ran);
        throw;
    }
    finish();
    // On a refusal, finish has already recorded the steps before it. The refusal is shown in the
    // list, as the result and as an error message.
    if (!result.refusal.isEmpty()) {
        form.AddLine(result.refusal);
        form.ShowResult(result.refusal, QStringLiteral("#c00000"));
        platform::interaction().error(result.refusal);
    } else if (ran.isEmpty()) {
        // Nothing was pending, so the database is already current.
        form.ShowResult(rsdatabasecurrent);
    } else {
        form.ShowResult(rsdatabaseupgraded, QStringLiteral("#008000"));
    }
}
