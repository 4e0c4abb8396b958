/*
 * Checks the MIME message that BuildMimeMessage makes from a MailMessage by handing it to a Python
 * parser script and comparing what the parser reports with what was composed. The helper writes
 * the bytes to a temporary file, runs python3 on it and reads one JSON object from its standard
 * output. If that object is empty, the test fails and shows the parser's error stream. The cases
 * cover non-ASCII subjects and bodies, overlong lines, binary attachments, header values that
 * carry line breaks, and how encoded header words are split.
 */
#include "TestPaths.h"
#include "mailer/MailMessage.h"

#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mailer;

namespace {

// The message as Python's mail parser reads it.
QJsonObject parsed(const QByteArray& message)
{
    QTemporaryDir dir;
    testsupport::writeFile(dir.path() + "/m.eml", message);
    QProcess p;
    p.start("python3", {QStringLiteral(KARVEX_TEST_DATA_DIR "/support/mail_parse.py"), dir.path() + "/m.eml"});
    // The wait is capped at 30000 ms. If python3 is missing or too slow, the output is empty or
    // cut off, fromJson yields an empty object, and the EXPECT below reports the parser's error
    // stream.
    p.waitForFinished(30000);
    const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_FALSE(out.isEmpty()) << p.readAllStandardError().toStdString();
    return out;
}

}  // namespace

TEST(MailMessage, SubjectBodyAndAttachmentsArriveAsComposed)
{
    MailMessage mail;
    mail.recipient = "lager@werk-sued.de";
    // The subject mixes brackets, a dash, umlauts, a character outside the BMP and 120 trailing x.
    // That is far more than one encoded word can hold, so the header has to be folded.
    mail.subject = QString::fromUtf8("Karvex-Tool: Eingang [neu ID.17] – Stütze verbogen, Größe ÄÖÜ äöü ß \xf0\x9f\x98\x80 ")
                   + QString(120, u'x');
    // The program's own line break (LF CR), CR LF, and a line far longer than a mail line may be.
    mail.body = "Karvex-Tool: Eingang [ID.17]\n\r\n\rneu\n\r\n\r\n\ra.pdf\r\nMüller " + QString(5000, u'y') + "\r\n";
    mail.attachments = {{"Karvex-Tool_Eingang-[neu ID.17]-16.12.26-14.05.pdf", QByteArray(70000, '\x01')},
                        {QString::fromUtf8("Bericht \"Süd\".bin"), QByteArray("abc")}};
    const QByteArray message = BuildMimeMessage(mail);
    const QJsonObject m = parsed(message);
    EXPECT_EQ(m["to"].toString(), mail.recipient);
    EXPECT_EQ(m["subject"].toString(), mail.subject);
    // Each LF CR pair of the program arrives as one CR LF and CR LF stays as it is. The
    // 5000-character line comes back whole even though long_lines below must be 0, so the transfer
    // encoding has to restore it.
    EXPECT_EQ(m["body"].toString(), "Karvex-Tool: Eingang [ID.17]\r\n\r\nneu\r\n\r\n\r\na.pdf\r\nMüller " + QString(5000, u'y') + "\r\n");
    const QJsonArray attachments = m["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].toObject()["name"].toString(), mail.attachments[0].fileName);
    // The 70000 bytes are all 0x01 and not PDF data, yet the type must be application/pdf. So the
    // type is not taken from the content.
    EXPECT_EQ(attachments[0].toObject()["type"].toString(), "application/pdf");
    EXPECT_EQ(attachments[0].toObject()["size"].toInt(), 70000);
    EXPECT_EQ(attachments[1].toObject()["name"].toString(), mail.attachments[1].fileName);
    EXPECT_EQ(attachments[1].toObject()["size"].toInt(), 3);
    // The parser must find no structural defect, no line over the limit and no LF without a CR
    // anywhere in the message.
    EXPECT_TRUE(m["defects"].toArray().isEmpty());
    EXPECT_EQ(m["long_lines"].toInt(), 0);
    EXPECT_EQ(m["bare_lf"].toInt(), 0);
}

TEST(MailMessage, HeaderValuesStayOneLine)
{
    MailMessage mail;
    mail.recipient = "a@b.de";
    mail.subject = "Betreff\r\nBcc: x@y.de";
    const QByteArray message = BuildMimeMessage(mail);
    // This checks the raw bytes, not only the parsed result. No line of the message may start a
    // Bcc header.
    EXPECT_FALSE(message.contains("\r\nBcc:"));
    const QJsonObject m = parsed(message);
    // The CR and LF are dropped, not replaced, so the two parts of the subject join directly.
    EXPECT_EQ(m["subject"].toString(), "BetreffBcc: x@y.de");
    EXPECT_TRUE(m["attachments"].toArray().isEmpty());
    EXPECT_EQ(m["body"].toString(), "");
}

TEST(MailMessage, EncodedWordsNeverSplitACharacter)
{
    // Each word is decodable on its own: 45 bytes of whole characters at most.
    const QString subject = QString(100, QChar(0x00FC)) + QString::fromUtf8("\xf0\x9f\x98\x80\xf0\x9f\x98\x80");
    // The subject is 100 ü of 2 UTF-8 bytes each plus two 4-byte characters, 208 bytes in all. A
    // split at an odd place would cut a character in two.
    const QByteArray header = EncodeHeaderText(subject);
    for (const QByteArray& line : header.split('\n')) {
        const QByteArray word = line.trimmed();
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
        // With 45 bytes, the base64 payload is 60 characters, plus the 10-character prefix and the
        // 2-character suffix, which makes 72. That stays within 75.
        EXPECT_LE(word.size(), 75);
        // mid(10, size - 12) strips the "=?UTF-8?B?" prefix and the "?=" suffix, leaving only the
        // base64 payload.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // A split character would decode to replacement characters, and then the round trip
        // through QString would not give back the same bytes.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);  // valid UTF-8 by itself
    }
    // Pure ASCII text is returned unchanged, not encoded.
    EXPECT_EQ(EncodeHeaderText("Plain subject"), QByteArray("Plain subject"));
}
