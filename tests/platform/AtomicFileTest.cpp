/*
 * Checks writeFileAtomic. It creates missing parent folders, and a second write replaces the
 * content whole without leaving any other file, hidden ones included, beside it. A path below a
 * plain file fails and fills the error text.
 */
#include "platform/text/AtomicFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::writeFileAtomic;

TEST(AtomicFileTest, CreatesFoldersAndReplacesWhole)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a/b/c.txt");
    ASSERT_TRUE(writeFileAtomic(file, "eins"));
    ASSERT_TRUE(writeFileAtomic(file, "zwei"));
    EXPECT_EQ(testsupport::readFile(file), "zwei");
    EXPECT_EQ(QDir(dir.filePath("a/b")).entryList(QDir::Files | QDir::Hidden), QStringList({"c.txt"}));
    testsupport::writeFile(dir.filePath("blocker"), "x");
    QString error;
    EXPECT_FALSE(writeFileAtomic(dir.filePath("blocker/c.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
