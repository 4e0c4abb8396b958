#include "TestPaths.h"
#include "support/TestFiles.h"

#include "platform/text/Translation.h"

#include <QDir>
#include <QDirIterator>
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

QStringList fileTree(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries << QDir(folder).relativeFilePath(path) + u'=' + QString::fromUtf8(readFile(path));
    }
    entries.sort();
    return entries;
}

void expectEnglishTexts(const std::vector<const platform::ResourceString*>& strings)
{
    EXPECT_FALSE(strings.empty()) << "no texts listed";
    const QString langFolder = QStringLiteral(KARVEX_SOURCE_DIR "/lang");
    for (const platform::ResourceString* missing : platform::Translation::missing(langFolder, QStringLiteral("en"), strings))
        ADD_FAILURE() << "no English text for " << missing->key().toStdString() << ": " << missing->source;
}

} // namespace testsupport
