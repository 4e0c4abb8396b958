#include "support/TestFiles.h"

#include "platform/text/Translation.h"

#include <QFile>

#include <gtest/gtest.h>

namespace testsupport {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << f.errorString().toStdString();
}

void expectEnglishTexts(const std::vector<const platform::ResourceString*>& strings)
{
    EXPECT_FALSE(strings.empty()) << "no texts listed";
    const QString langFolder = QStringLiteral(KARVEX_SOURCE_DIR "/lang");
    for (const platform::ResourceString* missing : platform::Translation::missing(langFolder, QStringLiteral("en"), strings))
        ADD_FAILURE() << "no English text for " << missing->key().toStdString() << ": " << missing->source;
}

} // namespace testsupport
