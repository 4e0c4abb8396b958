#pragma once

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace platform {

// How a dialog's OK and cancel buttons behave beside their names: OK is the default button (Enter
// presses it) unless `okDefault` is off; each button also takes Enter while it has the focus unless
// its auto-default is off; `icons` gives them the style's OK and cancel pictures.
struct OkCancelOptions {
    bool icons = false;
    bool okDefault = true;
    bool okAutoDefault = true;
    bool cancelAutoDefault = true;
};

// Adds the OK button (text "OK" until the captions set their own) and the cancel button (its text
// comes with the captions) to the end of `row`, named as the dialog names them, OK first, so the
// tab order runs from OK to cancel.
void addOkCancel(QBoxLayout* row, QWidget* parent, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                 const char* cancelName, const OkCancelOptions& options = {});

// The foot row of a dialog: a stretch, then OK and cancel as addOkCancel makes them.
QHBoxLayout* okCancelRow(QWidget* parent, QPushButton*& ok, const char* okName, QPushButton*& cancel,
                         const char* cancelName, const OkCancelOptions& options = {});

} // namespace platform
