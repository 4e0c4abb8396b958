/*
 * Helpers for tests that read and write whole files, record a folder tree as sorted lines to
 * compare before and after, set the Linux immutable flag through ioctl, look up login names, and
 * check English translations. fileTree and fileStates share describedTree, which walks the folder
 * with hidden and system entries and lets a callback write one line per entry.
 */
#include "TestPaths.h"
#include "support/TestFiles.h"

#include "platform/text/Translation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A short write counts as a failure too. ADD_FAILURE does not stop the test.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        ADD_FAILURE() << "cannot write " << path.toStdString() << ": " << f.errorString().toStdString();
}

namespace {

// `describe` of every entry below the folder (its path relative to it, and its path), sorted.
QStringList describedTree(const QString& folder, const std::function<QString(const QString&, const QString&)>& describe)
{
    QStringList entries;
    // Symbolic links are listed, but they are not followed into the folders they point to.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries << describe(QDir(folder).relativeFilePath(path), path);
    }
    // Sorting makes the result independent of the order in which the folder is read.
    entries.sort();
    return entries;
}

}  // namespace

QStringList fileTree(const QString& folder)
{
    return describedTree(folder, [](const QString& relative, const QString& path) {
        struct stat st {};
        // stat follows links, so a link to a plain file shows the target's content. Folders, FIFOs
        // and broken links get nothing after "=".
        const bool plain = ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);  // a FIFO is never read
        return relative + u'=' + (plain ? QString::fromUtf8(readFile(path)) : QString());
    });
}

QStringList fileStates(const QString& folder)
{
    return describedTree(folder, [](const QString& relative, const QString& path) {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        // lstat reports the link itself. A plain file with mode 0644 owned by uid 1000 gives
        // "a.txt 100644 1000=hello".
        QString entry = relative + QString::asprintf(" %o %u", unsigned(st.st_mode), unsigned(st.st_uid));
        if (S_ISREG(st.st_mode))
            entry += u'=' + QString::fromUtf8(readFile(path));
        return entry;
    });
}

bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes. If reading them
    // fails, the flags are not set.
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

QString userNameOf(unsigned uid)
{
    const passwd* entry = ::getpwuid(uid);
    // A uid with no password entry gives its number, such as "1234".
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

void expectEnglishTexts(const std::vector<const platform::ResourceString*>& strings)
{
    // An empty list fails, but the check still goes on.
    EXPECT_FALSE(strings.empty()) << "no texts listed";
    const QString langFolder = QStringLiteral(KARVEX_SOURCE_DIR "/lang");
    // Each text that Translation::missing returns adds one failure with its key and source text.
    for (const platform::ResourceString* missing : platform::Translation::missing(langFolder, QStringLiteral("en"), strings))
        ADD_FAILURE() << "no English text for " << missing->key().toStdString() << ": " << missing->source;
}

} // namespace testsupport
