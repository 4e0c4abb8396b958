#pragma once

// The one way the program's dialogs come to exist: on their first use. Each dialog's constructor
// sets its global instance and its destructor clears it; the accessor of a dialog (InBoxDialog(),
// UserManagerDialog(), ...) makes it when the global is still empty, as a child of the main window
// (or a window of its own when there is none, as in a test of one dialog), so it lives as long as
// the main window. Code that must not make the dialog (a destructor, a fallback) reads the global.

class QWidget;

// The main window, or nullptr before it exists or after it is gone.
QWidget* DialogOwner();

template <class Dialog>
Dialog& OnFirstUse(Dialog*& instance)
{
    if (!instance)
        new Dialog(DialogOwner());
    return *instance;
}
