#include "TestPaths.h"
#include "mailer/MailHandoff.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace mailer;

TEST(MailHandoff, ScriptIsTheEightyGoldenLines)
{
    const QString folder = QStringLiteral("/home/tester/.local/share/Karvex-Tool/tmp");
    EXPECT_EQ(SendMailScriptLines(folder).size(), 80);
    const QByteArray golden = testsupport::readFile(QStringLiteral(KARVEX_TEST_DATA_DIR "/mailer/golden/SendMail.vbs"));
    ASSERT_FALSE(golden.isEmpty());
    const QByteArray written = SendMailScriptBytes(folder);
    // Line by line first, so a difference names its line.
    const QList<QByteArray> expectedLines = golden.split('\n');
    const QList<QByteArray> writtenLines = written.split('\n');
    ASSERT_EQ(writtenLines.size(), expectedLines.size());
    for (qsizetype i = 0; i < expectedLines.size(); ++i)
        EXPECT_EQ(writtenLines[i], expectedLines[i]) << "line " << i + 1;
    EXPECT_EQ(written, golden);
}

// The sender and the program take recipients through one check (tests/platform/MailAddressTest).
TEST(MailHandoff, RefusedRecipientIsLoggedOnOneLine)
{
    EXPECT_EQ(PrintableRecipient("a@b.de\nBcc: x@y"), "\"a@b.de?Bcc: x@y\"");
    EXPECT_EQ(PrintableRecipient(QString(300, u'a')).size(), 256);
}

TEST(MailHandoff, FolderWithQuoteLineBreakOrForeignCharacterCannotGoIntoTheScript)
{
    EXPECT_TRUE(IsScriptSafeFolder("/home/jörg/.local/share/Karvex-Tool/tmp"));
    EXPECT_FALSE(IsScriptSafeFolder("/home/a\"b/tmp"));
    EXPECT_FALSE(IsScriptSafeFolder("/home/a\nb/tmp"));
    EXPECT_FALSE(IsScriptSafeFolder("/home/a\rb/tmp"));
    EXPECT_FALSE(IsScriptSafeFolder(QString::fromUtf8("/home/\xd0\x96/tmp")));  // Cyrillic, no 1252 code
    EXPECT_FALSE(IsScriptSafeFolder(""));
}

TEST(MailHandoff, FilesAreWindows1252WithCrLfAndReadBackAsTheScriptReadsThem)
{
    EXPECT_EQ(HandoffText(QStringLiteral("Prüfung fällig")), QByteArray("Pr\xfc" "fung f\xe4llig\r\n"));
    EXPECT_EQ(HandoffLines({}), QByteArray());
    EXPECT_EQ(HandoffLines({"/t/a.pdf", "/t/b.pdf"}), QByteArray("/t/a.pdf\r\n/t/b.pdf\r\n"));
    // Characters without a 1252 code become "?".
    EXPECT_EQ(HandoffText(QString::fromUtf8("ok \xf0\x9f\x98\x80")), QByteArray("ok ?\r\n"));

    // The subject is the last line read; the final line end makes no empty line.
    EXPECT_EQ(SubjectFromHandoff("eins\r\nzwei\r\n"), QStringLiteral("zwei"));
    EXPECT_EQ(SubjectFromHandoff("Gr\xfc\xdf" "e\r\n"), QStringLiteral("Grüße"));
    EXPECT_EQ(SubjectFromHandoff(""), QString());
    // The body is the whole file.
    EXPECT_EQ(BodyFromHandoff("a\n\rb\r\n"), QStringLiteral("a\n\rb\r\n"));
    // Attachments: trimmed, empty lines skipped.
    EXPECT_EQ(AttachmentsFromHandoff("  /t/a.pdf \r\n\r\n   \r\n/t/b.pdf\r\n"), QStringList({"/t/a.pdf", "/t/b.pdf"}));
}
