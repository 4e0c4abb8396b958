#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>

namespace platform {

// Writes a file through a temporary beside it that is renamed into place at
// commit, so readers see the old or the new file, never a part. Every write
// is checked (a full disk or a size limit fails the commit). Missing folders
// are created; a link is followed and its target replaced. A replaced file
// keeps its permissions; a new one gets the usual ones (umask). The temporary
// is owner-only (0600) from its creation, so an owner-only file is never
// readable by others at any moment.
// It sits in the text layer, the lowest one, because the settings files are written through it.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile(); // an uncommitted temporary is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    void setPermissions(QFileDevice::Permissions permissions); // instead of the kept or usual ones
    void setOwnerOnly() { m_mode = 0600; }                      // a file that holds a secret
    void setModified(const QDateTime& time);                   // instead of now
    bool commit();
    QString errorString() const { return m_error; }

private:
    bool fail(int err);
    QString m_target;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_failed = false;
    int m_mode = -1;
    QDateTime m_modified;
    QString m_error;
};

// The whole file through AtomicFile.
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);
// The same for a file that holds a secret: owner-only (0600) whatever stood there before.
bool writeOwnerOnlyFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);

// Takes group and other permissions off an existing file (a link: the file it names). True when
// the file is missing or owner-only afterwards; false with the reason otherwise.
bool restrictToOwner(const QString& path, QString* error = nullptr);

} // namespace platform
