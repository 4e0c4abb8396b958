#pragma once

#include "platform/text/IniFile.h"
#include "platform/update/UpdateManifest.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>
#include <optional>

namespace platform {

// A fetched update description whose signature held: the bytes that were checked, kept in a
// private copy that `ini` reads, so a later change of "update.cfg" on disk changes nothing here.
struct VerifiedDescription {
    std::unique_ptr<QTemporaryFile> copy;
    std::unique_ptr<IniFile> ini;
    ReleaseManifest manifest;
};

// Reads "update.cfg" and "update.cfg.sig" of the folder and checks them as the update tool does:
// the Ed25519 signature under the raw public key, the manifest, its expiry on `today` and its
// release against the one placed last in the folder. Nothing, with the reason in `problem`, when
// any check fails.
std::optional<VerifiedDescription> LoadVerifiedDescription(const QString& updatesFolder, const QByteArray& publicKey,
                                                           const QDate& today, QString* problem);

// The first key that stands twice in one of the sections (see DuplicateVersionKey); empty when
// none does.
inline QString DuplicateKeyIn(const VerifiedDescription& description, const QStringList& sections)
{
    return DuplicateVersionKey(*description.ini, sections);
}

// Copies the regular file `source` (a link is refused) into a new temporary in `folder` (a dot
// name, on the file system of its later place), hashing while it copies. The staged copy, or null with the reason
// when the source is no regular file or its size or SHA-256 differ from the manifest line.
std::unique_ptr<QTemporaryFile> StageVerifiedCopy(const QString& source, const QString& folder,
                                                  const ManifestEntry& entry, QString* problem);

// True when the file's permission bits let its owner run it.
bool IsExecutableFile(const QString& path);

} // namespace platform
