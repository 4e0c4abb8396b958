#pragma once

#include <QString>

// Starts the update tool (configuration folder + "Updrift") with its six arguments, blank-separated
// on its command line: "config.cfg", the mode, the user placeholder, the program version, "-1" to
// keep the tool's window open or "0", and the extra placeholder; waits until it has ended, taking
// no input meanwhile while the windows keep painting. A tool that cannot be started throws the
// platform's reason.
void LaunchUpdater(const QString& Mode, const QString& User, const QString& Version, bool KeepOpen,
                   const QString& Extra);
