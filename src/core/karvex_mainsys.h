#pragma once

// Configuration, session records and the start-up routines of the program, with the shared
// routines every subsystem calls.

#include "core/karvex_mainsys_cipher.h"
#include "core/karvex_mainsys_config.h"
#include "core/karvex_mainsys_records.h"
#include "core/karvex_mainsys_routines.h"

#include <QString>
#include <QStringList>

// Start-up.
void LoadConfigAndConnect();
// Puts the program folder back as it was before an update that was cut short while its files were
// replaced, and says so; reports a journal of one that cannot be read. Removes the staging folders
// such an update left and names those that could not be removed. Nothing while an update runs.
void RestoreInterruptedUpdate();
// The start of the main system once the window is shown: users folder, version, and with a
// connection the language, help, site, housekeeping and the automatic login. No widget.
void StartMainSystem();
void ReadProgramVersion();
void ApplyDeveloperParameter();

// The version compiled in, "%d.%d.%d".
QString ProgramVersionText();
