#pragma once

// Configuration, session records and the start-up routines of the program, with the shared
// routines every subsystem calls.

#include "core/karvex_mainsys_cipher.h"
#include "core/karvex_mainsys_config.h"
#include "core/karvex_mainsys_records.h"
#include "core/karvex_mainsys_routines.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace platform {
struct InterruptedPlacement;
}

// Start-up.
void LoadConfigAndConnect();
// Puts the program folder back as it was before an update that was cut short while its files were
// replaced, and says so; reports a journal of one that cannot be read. Removes the staging folders
// such an update left and names those that could not be removed. Nothing while an update runs.
void RestoreInterruptedUpdate();

// A list for a message box: its first 20 lines (each shortened to a line's width), then "und N
// weitere"; the whole list, after `heading`, goes to the program's log (Qt's message log).
QString ScreenfulList(const QString& heading, const QStringList& lines);

// What a restore of interrupted updates found, as one message; empty: nothing to say.
struct TRestoreReport {
    QString text;
    bool trouble = false;      // something is left that the user must look at
    bool journalLeft = false;  // a journal is still on disk
};
// `namingSpent`: also a journal that stays with nothing left to put back (the start that put its
// files back named it; an update, which cannot go on while it is there, names it again).
TRestoreReport DescribeRestore(const std::vector<platform::InterruptedPlacement>& found, bool namingSpent);
// The start of the main system once the window is shown: users folder, version, and with a
// connection the language, help, site, housekeeping and the automatic login. No widget.
void StartMainSystem();
void ReadProgramVersion();
void ApplyDeveloperParameter();

// The version compiled in, "%d.%d.%d".
QString ProgramVersionText();
