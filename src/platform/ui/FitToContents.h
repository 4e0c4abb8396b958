#pragma once

class QComboBox;

namespace platform {

// Lets the combo box's width follow its entries (QComboBox::AdjustToContents) from its first
// show on. Until then its width is already measured from its entries on the first show, and Qt
// makes the popup list when the policy is set, which a page that is never opened does not need.
// A window short of room does not cut the box below its longest entry (up to 40 characters), nor
// below the minimum width the box had when this was called.
void fitToContents(QComboBox* box);

} // namespace platform
