#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class TUpdatesForm;

namespace platform {
class Connection;
}

// Brings a database created with older definitions up to those of db/schema.sql: one list of
// steps, each with the check that says whether it is still to do. Every statement is harmless
// when it runs again, so a run that stopped half-way is simply started again, and on a database
// that is already current no statement runs at all.
//
// A step that cannot run while some rows stand as they are (a unique key over names that occur
// twice) is refused with those rows named; nothing is deleted or renamed. Rows that only link two
// records, stored twice, are merged into one before their key is added.
struct SchemaStep {
    QString pending;         // a query that returns a row while the step is still to do
    QStringList merge;       // run first, in one transaction; its last statement deletes the rows merged away
    QStringList statements;  // run in order when it is
    QString blockers;        // empty, or a query whose rows (one text each) keep the step from running
    QString table;           // the table and key named when the step is refused
    QString key;
    QString columns;         // what the blockers' texts show
};

// The column `table`.`column` as `type` with the collation, while it has another collation.
SchemaStep TextColumn(const QString& table, const QString& column, const QString& type, const QString& collation);
// A column added with its whole definition, while the table lacks it.
SchemaStep NewColumn(const QString& table, const QString& column, const QString& definition);
// An index over the comma-separated columns, while the table lacks an index of that name.
SchemaStep NewIndex(const QString& table, const QString& name, const QString& columns);
// A unique key over the comma-separated columns, while the table lacks it; refused while rows
// share a value of it. `blockers` replaces the default search (rows with equal values in all the
// columns, none of them NULL) where the columns alone do not tell a user which rows these are,
// e.g. for a generated column: one text per row, e.g. "select concat(...) from ... having ...".
SchemaStep NewUniqueKey(const QString& table, const QString& name, const QString& columns, const QString& blockers = {});
// A unique key over link columns: of the rows that share a value of it, the first in `keepOrder`
// (comma-separated columns, each optionally followed by "desc"; the id decides last) stays, the
// others are deleted; `combined` (column, aggregate) first gives the staying row e.g. the sum or
// the maximum of the group.
SchemaStep MergedUniqueKey(const QString& table, const QString& name, const QString& columns, const QString& keepOrder,
                           const std::vector<std::pair<QString, QString>>& combined = {});

// The steps from the first released definitions to the current ones, in the order they run.
const std::vector<SchemaStep>& SchemaSteps();

struct SchemaUpgradeResult {
    QStringList statements;  // the statements that ran, in order
    QStringList merged;      // per merging step that merged rows: how many, in which table
    QString refusal;         // the text of a refused step (the run stopped there); empty otherwise
};

// Runs every step still to do, in order, on the connection; stops at a refused step, whose text
// names its key, table and the rows in the way. `ran` hears of each statement once it ran.
// Statements that ran stay applied (each commits by itself); a statement the server rejects
// throws its platform::DbError.
SchemaUpgradeResult UpgradeSchema(platform::Connection& connection, const std::vector<SchemaStep>& steps = SchemaSteps(),
                                  const std::function<void(const QString&)>& ran = {});

// "Datenbank aktualisieren" of the updates window (super administrator, connected): asks, runs
// UpgradeSchema on the data module's connection, lists the statements and shows the outcome;
// when anything ran, a row "Update" in `appversion` records it, with the merged rows' counts.
void RunSchemaUpgrade(TUpdatesForm& form, const std::vector<SchemaStep>& steps = SchemaSteps());
