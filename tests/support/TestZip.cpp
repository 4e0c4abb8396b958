/*
 * Builds ZIP archives with libzip, one entry per ZipItem with the given name, Unix mode and
 * compression. withDeclaredSize patches the raw bytes of an archive so that an entry claims
 * another uncompressed size.
 */
#include "support/TestZip.h"

#include <QFile>

#include <gtest/gtest.h>

#include <zip.h>

namespace testsupport {

zip_source_t* zipBufferSource(zip_t* archive, const QByteArray& data)
{
    // libzip copies nothing: the bytes must live until zip_close, and it frees them with the source.
    void* copy = data.isEmpty() ? nullptr : ::malloc(size_t(data.size()));
    if (copy)
        ::memcpy(copy, data.constData(), size_t(data.size()));
    // The final 1 lets the source free the buffer. Empty data passes a null buffer of length 0.
    return zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
}

void writeZip(const QString& path, const QList<ZipItem>& items)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_TRUE(za) << "cannot create " << path.toStdString();
    for (const ZipItem& item : items) {
        // A name ending in "/" is a folder only when it has no data. With data it becomes a file
        // of that name.
        const bool directory = item.name.endsWith(u'/') && item.data.isEmpty();
        zip_source_t* source = directory ? nullptr : zipBufferSource(za, item.data);
        const zip_int64_t index = directory ? zip_dir_add(za, item.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8)
                                            : zip_file_add(za, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // A source the archive did not take is still ours and is freed here. For a folder the
        // source is null.
        if (index < 0)
            zip_source_free(source);
        ASSERT_GE(index, 0) << item.name.toStdString() << ": " << zip_strerror(za);
        // The mode goes in the upper 16 bits: 0100644 becomes 0x81A40000.
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(item.unixMode) << 16);
        if (item.stored)
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The archive is written only at zip_close.
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

QByteArray withDeclaredSize(QByteArray bytes, const QByteArray& name, quint32 size)
{
    // Patches every header whose name matches, writing the size little-endian: 0x01020304 is
    // stored as 04 03 02 01.
    const auto patch = [&](const QByteArray& signature, int nameLengthAt, int nameAt, int sizeAt) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 1)) {
            const int nameLength = quint8(bytes[at + nameLengthAt]) | quint8(bytes[at + nameLengthAt + 1]) << 8;
            if (bytes.mid(at + nameAt, nameLength) != name)
                continue;
            for (int i = 0; i < 4; ++i)
                bytes[at + sizeAt + i] = char((size >> (8 * i)) & 0xff);
        }
    };
    // Local header: name length at 26, name at 30, uncompressed size at 22.
    patch(QByteArray("PK\x03\x04", 4), 26, 30, 22);
    // Central directory header: name length at 28, name at 46, uncompressed size at 24.
    patch(QByteArray("PK\x01\x02", 4), 28, 46, 24);
    return bytes;
}

} // namespace testsupport
