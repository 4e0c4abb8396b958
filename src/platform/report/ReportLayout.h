#pragma once

#include "ReportDataSource.h"
#include "ReportPrepared.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <array>

// Prepares a report: walks the bound data sets, fills the bands and places
// them on pages. The master data band prints once per row of its data set as
// its cursor and filter stand; each detail data band walks its whole data set
// for every master row; an unbound detail prints nothing, an unbound master
// data band prints once. When a text uses [#Pages], a second pass places the
// pages with the count of the first.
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
    QLocale locale;
    QDateTime now = QDateTime::currentDateTime();
    int maxPages = 20000;       // a runaway report fails instead of filling the disk
};

// False (and `out` empty) when there is nothing to lay out, the page leaves no
// room between its margins, or the report runs past maxPages. Shows nothing.
bool prepareReport(const ReportTemplate& report, const ReportBindings& bindings, const ReportVariables& variables,
                   const PrepareOptions& options, PreparedReport& out);

}  // namespace platform::report
