#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

class IniFile;

// The release manifest: section `Signatur` of "update.cfg", written by
// scripts/sign-update.sh, which then signs the whole file ("update.cfg.sig").
//   [Signatur]
//   Release=17                 grows with every publication
//   Expires=2026-06-30         last day on which the description is accepted
//   File_1=3.0.0 data.txt 1234 <SHA-256, 64 hex digits>
//   File_2=Extras manual.pdf 99 <SHA-256>
// Every file line names the section that lists the file (a version, or
// `Extras`), the file name, its size in bytes and its SHA-256, separated by
// single blanks. Only files that match their line are placed.

inline constexpr const char* ManifestSection = "Signatur";

// The values of a section of "update.cfg" in file order (each the text after the first "=" of its
// line), each key once, as the update tool and the installer read the file lists.
QStringList SectionValues(const IniFile& description, const QString& section);

struct ManifestEntry {
    QString section; // the version, or "Extras"
    QString name;
    qint64 size = 0;
    QByteArray sha256; // raw, 32 bytes
};

struct ReleaseManifest {
    qint64 release = 0;
    QDate expires;
    QList<ManifestEntry> entries;

    // The line of the file as listed in that section (exact spelling), or null.
    const ManifestEntry* find(const QString& section, const QString& name) const;
};

// The manifest of a description, or nothing with the reason in `problem` when
// the section is missing or any of its lines is not as above (a key twice
// included).
std::optional<ReleaseManifest> ReadReleaseManifest(const IniFile& description, QString* problem);

// The first key that stands twice in one of the version sections (keys are
// compared without regard to case, as the file's readers do): the problem
// text, or empty when there is none.
QString DuplicateVersionKey(const IniFile& description, const QStringList& versions);

// Why the description must not be used today, given the release placed last
// (0: none yet); empty when it may.
QString ManifestRefusal(const ReleaseManifest& manifest, qint64 lastPlacedRelease, const QDate& today);

// The release placed last, kept in the update folder (0 when none is recorded),
// and recording a newly placed one (false with the reason when it cannot be
// written).
qint64 LastPlacedRelease(const QString& updatesFolder);
bool RecordPlacedRelease(const QString& updatesFolder, qint64 release, QString* failure);

} // namespace platform
