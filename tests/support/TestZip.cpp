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
    return zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
}

void writeZip(const QString& path, const QList<ZipItem>& items)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_TRUE(za) << "cannot create " << path.toStdString();
    for (const ZipItem& item : items) {
        const bool directory = item.name.endsWith(u'/') && item.data.isEmpty();
        zip_source_t* source = directory ? nullptr : zipBufferSource(za, item.data);
        const zip_int64_t index = directory ? zip_dir_add(za, item.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8)
                                            : zip_file_add(za, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(source);
        ASSERT_GE(index, 0) << item.name.toStdString() << ": " << zip_strerror(za);
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(item.unixMode) << 16);
        if (item.stored)
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

} // namespace testsupport
