#pragma once

#include "platform/text/AtomicFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>
#include <QStringList>

// File helpers. None throws; each says whether it worked.
namespace platform {

bool fileExists(const QString& path);      // a file (or a link to one), not a folder
bool directoryExists(const QString& path);

// Creates the folder with all missing parents; true when it exists afterwards.
bool forceDirectories(const QString& path);

// Hidden folders are the dot-names the callers choose; nothing else to do.
inline void hidePath(const QString&) {}

// Moves a file; an existing target is not replaced (false). Across file
// systems it copies and removes the source.
bool moveFile(const QString& from, const QString& to);
// Copies a file (through a temporary beside the target, so the target is never
// half-written); with failIfExists an existing target gives false.
bool copyFile(const QString& from, const QString& to, bool failIfExists = false);
bool deleteFile(const QString& path);

// Windows-style masks: "*" any run, "?" one character, matched without regard
// to case; several masks separated by ";" ("*.ini;*.cfg;dbdmod.src").
bool matchesMask(const QString& fileName, const QString& masks);

// Deletes every file (links included, folders not) in the folder whose name
// matches the mask; what cannot be deleted stays, silently.
void deleteFiles(const QString& folder, const QString& mask);
// Names (without folder) of the files in the folder matching the mask, sorted
// by name; folders and links to files outside the folder are skipped.
QStringList listFiles(const QString& folder, const QString& mask);
// Full paths of the files matching the mask in the folder and, with
// `recursive`, all its subfolders (links to folders are not followed, links
// to files only when the file lies inside the folder); sorted by path
// relative to the folder.
QStringList findFiles(const QString& folder, const QString& mask, bool recursive = true);

// The file's times in UTC. `created` is the birth time where the file system
// records one, else the last status change. False when the file cannot be
// read; the outputs are then left as they were.
struct FileTimes {
    QDateTime created;
    QDateTime accessed;
    QDateTime written;
};
bool getFileTimes(const QString& path, FileTimes& times);
// Last modification in UTC; invalid when the file is missing.
QDateTime fileModifiedUtc(const QString& path);
// A UTC time moved by the local time zone's standard offset (no daylight
// saving), as the program compares file dates.
QDateTime utcToLocalStandardTime(const QDateTime& utc);

} // namespace platform
