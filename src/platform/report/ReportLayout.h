#pragma once

#include "ReportDataSource.h"
#include "ReportExpression.h"
#include "ReportPrepared.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <array>

// Prepares a report: walks the bound data sets, fills the bands and places
// them on pages. The master data band prints once per row of its data set as
// its cursor and filter stand; each detail data band walks its whole data set
// for every master row; an unbound detail prints nothing, an unbound master
// data band prints once. The data sets are walked once; texts with [#Pages]
// get the count when every page is placed.
//
// Field values: a band shows the row its data set stands on; when that data
// set has run past its last row (footers, the summary) it shows the last row
// placed. A page footer shows the last row placed on its page, a page header
// the row its page starts with.
namespace platform::report {

struct ReportBindings {
    ReportDataSource* master = nullptr;
    std::array<ReportDataSource*, 3> details{};
};

// Report variables by name; names compare without case.
class ReportVariables {
public:
    void clear() { m_values.clear(); }
    void set(const QString& name, const QVariant& value);
    std::optional<QVariant> value(const QString& name) const;
    QStringList names() const;

private:
    QHash<QString, std::pair<QString, QVariant>> m_values;  // lower-case key -> name as set, value
};

struct PrepareOptions {
    QString title;
    QSizeF printerPaper;        // used by templates that take the printer's paper
    QLocale locale = reportLocale();
    QDateTime now = QDateTime::currentDateTime();
    // A runaway report fails instead of filling the disk, the memory or the afternoon.
    int maxPages = 20000;
    qint64 maxBytes = qint64(512) * 1024 * 1024;  // the prepared pages, as estimated while placing
    qint64 maxMilliseconds = 120000;
};

// False (`out` empty, the reason in `error`) when there is nothing to lay out,
// the page leaves no room between its margins and page bands, or the report
// passes a limit of the options. Shows nothing.
bool prepareReport(const ReportTemplate& report, const ReportBindings& bindings, const ReportVariables& variables,
                   const PrepareOptions& options, PreparedReport& out, QString* error = nullptr);

}  // namespace platform::report
