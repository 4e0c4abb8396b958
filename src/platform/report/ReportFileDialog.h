#pragma once

#include "platform/ui/Interaction.h"

#include <QString>

namespace platform::report {

// A file of one kind chosen through the interaction: `filterText` names the files of
// `extension` ("pdf", "lrf"); a saved name gets the extension when it has none.
// Empty when cancelled.
QString chooseReportFile(FileDialogKind kind, const QString& title, const QString& startFolder,
                         const QString& filterText, const QString& extension, const QString& proposedName = {});

}  // namespace platform::report
