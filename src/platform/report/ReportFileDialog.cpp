/*
 * Asks the interaction for a path of one extension, building the filter from the caption and
 * extension; an empty result means cancelled or no path.
 */
#include "ReportFileDialog.h"

namespace platform::report {

QString chooseReportFile(FileDialogKind kind, const QString& title, const QString& startFolder,
                         const QString& filterText, const QString& extension, const QString& proposedName)
{
    FileDialogRequest request;
    request.kind = kind;
    request.title = title;
    request.startFolder = startFolder;
    // "Text|*.ext": the dialog adds the pattern to the text itself.
    request.filter = filterText + QStringLiteral("|*.") + extension;
    request.defaultExtension = extension;
    if (kind == FileDialogKind::Save)
        request.proposedName = proposedName;
    const FileDialogResult result = interaction().fileDialog(request);
    if (!result.accepted || result.path.isEmpty())
        return {};
    const QString suffix = u'.' + extension;
    // Only saved names get the suffix, matched without case: "Report" becomes "Report.pdf", while
    // "REPORT.PDF" stays as chosen.
    if (kind == FileDialogKind::Save && !result.path.endsWith(suffix, Qt::CaseInsensitive))
        return result.path + suffix;
    return result.path;
}

}  // namespace platform::report
