#pragma once

class QCheckBox;

namespace platform {

// Shows the check box as a sort-direction toggle: no check mark box, only its caption (the
// triangle its owner sets for the direction) in the palette's text colour, so it reads on a dark
// palette as on a light one.
void showAsSortDirectionToggle(QCheckBox* box);

} // namespace platform
