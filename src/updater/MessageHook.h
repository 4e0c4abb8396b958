#pragma once

#include "platform/ui/QtInteraction.h"

// For automated runs (UPDRIFT_AUTOCLOSE_MESSAGES=1): every message box and
// modal dialog is written to standard output as one line instead of shown,
// and answered with its default button (OK). Line breaks in a text appear as
// "\n", backslashes as "\\".
//   UPDRIFT-MESSAGE <kind>: <text>
//   UPDRIFT-DIALOG: <window title>
// Once the window is shown and waits for the user, "UPDRIFT-WAITING" follows.
class AutoCloseInteraction : public platform::QtInteraction {
public:
    static bool requested();

    platform::Answer message(const platform::MessageRequest& request) override;
    int execDialog(QDialog& dialog) override;

    static void reportWaiting();
};
