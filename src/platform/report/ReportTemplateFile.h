#pragma once

#include "ReportModel.h"

#include <QByteArray>
#include <QString>

// Template files (".lrf"): our own versioned XML. They describe layout only;
// no SQL, no script. Loading checks every element and value and refuses a
// broken file with a message that names line and column; the template passed
// in is changed only when loading succeeds.
namespace platform::report {

inline constexpr int ReportTemplateVersion = 1;
inline constexpr char ReportTemplateExtension[] = ".lrf";
inline constexpr qint64 MaxTemplateFileBytes = 64 * 1024 * 1024;

QByteArray reportTemplateToXml(const ReportTemplate& report);
// `source` names the file in messages.
bool reportTemplateFromXml(ReportTemplate& report, const QByteArray& xml, const QString& source, QString* error);

bool saveReportTemplate(const ReportTemplate& report, const QString& path, QString* error);
bool loadReportTemplate(ReportTemplate& report, const QString& path, QString* error);

}  // namespace platform::report
