#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct zip;
struct zip_source;

// ZIP archives as a test needs them, names and attributes as given (also names no packer writes).
namespace testsupport {

struct ZipItem {
    QString name;
    QByteArray data;
    int unixMode = 0100644;  // file type and permission bits, as stored in the entry's attributes
    bool stored = false;     // not compressed
};

// Writes the archive; a failure fails the running test.
void writeZip(const QString& path, const QList<ZipItem>& items);

// A libzip source over a copy of the bytes; the source owns the copy (none for no bytes).
zip_source* zipBufferSource(zip* archive, const QByteArray& data);
// The bytes of the archive with the uncompressed size of the entry named `name` set to `size`
// in its local header and in the central directory.
QByteArray withDeclaredSize(QByteArray zipBytes, const QByteArray& name, quint32 size);

} // namespace testsupport
