#include "platform/ui/SortDirectionToggle.h"

#include <QCheckBox>

namespace platform {

void showAsSortDirectionToggle(QCheckBox* box)
{
    // The caption keeps the palette's colours: the sheet sets no colour.
    box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 0px; } QCheckBox::indicator { width: 0px; height: 0px; }"));
}

} // namespace platform
