#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// ZIP archives (libzip). Every function says whether it worked and puts a
// translated reason into *error when it did not.
namespace platform::zip {

struct Source {
    QString filePath;  // file on disk
    QString entryName; // name inside the archive, "/" separated
};

struct Entry {
    QString name;
    qint64 size = 0;          // uncompressed
    QDateTime modified;       // UTC
    bool isDirectory = false; // name ends with "/"
    bool isSymlink = false;   // Unix attributes say link
    bool isSpecial = false;   // device, pipe or socket
};

// Writes the archive (an existing one is replaced; written beside and renamed,
// so a failure leaves the old one). An empty list writes nothing and succeeds.
bool writeFiles(const QString& zipPath, const QList<Source>& files, QString* error = nullptr);

// Archives the files under baseFolder (with subfolders) whose names match the
// mask (";"-separated, see matchesMask) under their path relative to
// baseFolder, preceded by `prefix` ("help/" gives "help/de/a.rtf"). Sorted by
// path. *count gets the number of files; with none no archive is written.
bool writeFolder(const QString& zipPath, const QString& baseFolder, const QString& mask = QStringLiteral("*"),
                 const QString& prefix = QString(), int* count = nullptr, QString* error = nullptr);

bool list(const QString& zipPath, QList<Entry>* entries, QString* error = nullptr);
bool readEntry(const QString& zipPath, const QString& entryName, QByteArray* data, QString* error = nullptr);

// Unpacks every entry into targetFolder (created when missing), creating the
// archive's folders and replacing existing files. Before anything is written
// all entries are checked: an archive with an entry that is absolute, has a
// drive letter or a ".." part ("/" and "\" both count as separators), or is a
// link or device, is refused as a whole and nothing is written. Each file is
// written beside and renamed into place, so a file is never half-written.
bool extractAll(const QString& zipPath, const QString& targetFolder, QString* error = nullptr);

// The check extractAll applies to one entry name: the safe relative path
// ("a/b.txt", "\" turned into "/", "." parts dropped), or empty when unsafe.
QString safeEntryPath(const QString& entryName);

} // namespace platform::zip
