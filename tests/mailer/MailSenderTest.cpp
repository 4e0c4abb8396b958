/*
 * Exercises SendHandoffMail. It reads the subject, body and attachment-list files that lie beside
 * the hand-off script, checks the script and the recipient, and then pipes a built message into a
 * configurable sendmail command. The fixture writes these files in their Windows-1252 CR LF form
 * under a temporary directory, together with the script for exactly this folder. It also points
 * the options at a shell script that saves its arguments and standard input. The tests then check
 * the delivered message through the Python parser, which hand-off files remain, and the sender's
 * log. Every refusal or command failure leaves all four files in place, while a success removes
 * them but keeps the attached file.
 */
#include "TestPaths.h"
#include "mailer/MailHandoff.h"
#include "mailer/MailSender.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mailer;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A mail folder with the hand-off files of one mail and a recording sendmail command beside it.
class MailSender : public ::testing::Test {
public:
    void SetUp() override
    {
        // Nothing below can work if the temporary directory could not be created.
        ASSERT_TRUE(dir.isValid());
        // cleanPath gives one normalised spelling of the folder, and the attachment list and the
        // script both use it.
        folder = QDir::cleanPath(dir.path() + "/Karvex-Tool/tmp");
        QDir().mkpath(folder);
        writeFile(folder + "/Bericht.pdf", "%PDF-1.4 Bericht");
        // This PDF lies outside the mail folder. The list below names it directly and also through
        // a ../tmp/../ path.
        writeFile(dir.path() + "/outside.pdf", "%PDF-1.4 fremd");
        writeFile(folder + "/" + SubjectFileName, HandoffText("Karvex-Tool: Eingang [neu ID.17]"));
        writeFile(folder + "/" + BodyFileName, HandoffText("Zeile 1\n\rStütze verbogen"));
        // There are four entries: a real file in the folder, a file that does not exist, the
        // outside file, and a path that only reaches the outside file once its ".." parts are
        // resolved. Only the first may be attached.
        writeFile(folder + "/" + AttachFileName,
                  HandoffLines({folder + "/Bericht.pdf", folder + "/fehlt.pdf", dir.path() + "/outside.pdf",
                                folder + "/../tmp/../outside.pdf"}));
        // The script must be exactly the bytes the hand-off writes for this folder. The refusal
        // test alters it to show that any change is refused.
        writeFile(script(), SendMailScriptBytes(folder));
        // By default the command ends with exit code 0. Tests that need a failure replace it.
        options.sendmailCommand = recorder(0);
        // There is no delay before deletion, so the tests can check at once that the files are
        // gone.
        options.deleteDelayMs = 0;
    }

    QString script() const { return folder + "/" + ScriptFileName; }

    // A sendmail stand-in that records its arguments and its input and ends with the code.
    QString recorder(int exitCode, const QString& extra = {}, const QString& name = "sendmail")
    {
        const QString path = dir.path() + "/" + name;
        // %1 is the temporary directory and %2 an extra shell line run after the input is read;
        // the first arg call fills both. The second arg call fills %3 with the exit code.
        // Arguments are saved one per line in args, and standard input goes to message.
        writeFile(path, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/args'\ncat > '%1/message'\n%2\nexit %3\n")
                            .arg(dir.path(), extra)
                            .arg(exitCode)
                            .toUtf8());
        // The owner needs the execute bit, or the sender cannot start the file as a command.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QStringList handoffFiles() const
    {
        QStringList present;
        // The names are checked in the fixed order subject, body, list, script. Comparing with
        // AllHandoffFiles therefore confirms that all four are there.
        for (const char* name : {SubjectFileName, BodyFileName, AttachFileName, ScriptFileName})
            if (QFileInfo::exists(folder + "/" + name))
                present << name;
        return present;
    }
    QString senderLog() const { return QString::fromUtf8(readFile(folder + "/" + SenderLogFileName)); }
    // The fixture never writes args itself, so the file exists only if some recorder ran.
    bool commandRan() const { return QFileInfo::exists(dir.path() + "/args"); }

    QJsonObject receivedMail() const
    {
        QProcess p;
        p.start("python3", {QStringLiteral(KARVEX_TEST_DATA_DIR "/support/mail_parse.py"), dir.path() + "/message"});
        p.waitForFinished(30000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

    QTemporaryDir dir;
    QString folder;
    SenderOptions options;
};

const QStringList AllHandoffFiles = {SubjectFileName, BodyFileName, AttachFileName, ScriptFileName};

}  // namespace

TEST_F(MailSender, SendsTheHandoffMailAndDeletesItsFourFiles)
{
    EXPECT_EQ(SendHandoffMail(script(), "lager@werk-sued.de", options), 0);
    // -oi is passed, and "--" ends option parsing before the recipient, so the recipient cannot be
    // read as an option.
    EXPECT_EQ(QString::fromUtf8(readFile(dir.path() + "/args")), "-oi\n--\nlager@werk-sued.de\n");
    const QJsonObject mail = receivedMail();
    EXPECT_EQ(mail["to"].toString(), "lager@werk-sued.de");
    EXPECT_EQ(mail["subject"].toString(), "Karvex-Tool: Eingang [neu ID.17]");
    // The body file's LF CR arrives as CR LF, and the line end that HandoffText appends is kept.
    EXPECT_EQ(mail["body"].toString(), "Zeile 1\r\nStütze verbogen\r\n");
    // Only the file inside the folder; the missing one and the ones outside are left out.
    const QJsonArray attachments = mail["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject()["name"].toString(), "Bericht.pdf");
    // After a success all four hand-off files are gone, while the attached PDF remains.
    EXPECT_TRUE(handoffFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder + "/Bericht.pdf"));
    // The log names the outside file left out by its direct path.
    EXPECT_TRUE(senderLog().contains("not attached: " + dir.path() + "/outside.pdf"));
}

TEST_F(MailSender, WithoutAttachmentListTheMailGoesWithoutAttachments)
{
    // A missing attachment list is not an error. The mail is still sent with status 0.
    QFile::remove(folder + "/" + AttachFileName);
    EXPECT_EQ(SendHandoffMail(script(), "lager@werk-sued.de", options), 0);
    EXPECT_TRUE(receivedMail()["attachments"].toArray().isEmpty());
}

TEST_F(MailSender, RefusesAForeignScriptOrRecipientAndKeepsTheFiles)
{
    const struct {
        const char* what;
        std::function<void(MailSender&)> change;
        QString recipient;
    } cases[] = {
        {"one byte changed", [](MailSender& t) {
             QByteArray s = readFile(t.script());
             // Replacing the space after olMail.Send with an apostrophe changes a single byte,
             // which turns the rest of that line into a VBScript comment.
             s.replace("olMail.Send ", "olMail.Send'");
             writeFile(t.script(), s);
         }, "lager@werk-sued.de"},
        {"script of another folder", [](MailSender& t) { writeFile(t.script(), SendMailScriptBytes("/tmp/other")); },
         "lager@werk-sued.de"},
        {"option as recipient", [](MailSender&) {}, "-oX@a.de"},
        {"header in recipient", [](MailSender&) {}, "a@b.de\nBcc: x@y"},
        {"empty recipient", [](MailSender&) {}, ""},
        {"list with a comma", [](MailSender&) {}, "schaden@werk.de,spion@evil.test"},
        {"list with a semicolon", [](MailSender&) {}, "schaden@werk.de;spion@evil.test"},
        {"name and angle brackets", [](MailSender&) {}, "Schaden <spion@evil.test>"},
        {"quoted local part", [](MailSender&) {}, "\"a,b\"@werk.de"},
        {"comment", [](MailSender&) {}, "schaden@werk.de(spion@evil.test)"},
        {"route", [](MailSender&) {}, "@evil.test:schaden@werk.de"},
    };
    for (const auto& c : cases) {
        // SetUp runs again for each case to rewrite fresh hand-off files and a fresh script in the
        // same temporary directory. Every case must be refused before any command runs.
        SetUp();
        c.change(*this);
        EXPECT_NE(SendHandoffMail(script(), c.recipient, options), 0) << c.what;
        EXPECT_FALSE(commandRan()) << c.what;
        EXPECT_EQ(handoffFiles(), AllHandoffFiles) << c.what;
        EXPECT_TRUE(senderLog().contains("refused")) << c.what;
    }
}

// Started by hand as the program starts it, the sender takes no list either: it ends with the
// refusal code, runs no command and says why in its log.
TEST_F(MailSender, ProgramStartedByHandWithAListSendsNothing)
{
    QProcess sender;
    // The built program is started directly with the script and a two-address list as its
    // arguments.
    sender.start(QStringLiteral(KARVEX_PROGRAM_DIR "/Karvex-Mail"), {script(), "schaden@werk.de,spion@evil.test"});
    ASSERT_TRUE(sender.waitForFinished(30000));
    EXPECT_EQ(sender.exitCode(), 2);
    EXPECT_EQ(handoffFiles(), AllHandoffFiles);
    EXPECT_TRUE(senderLog().contains("refused: the recipient is not one plain mail address: "
                                     "\"schaden@werk.de,spion@evil.test\"")) << senderLog().toStdString();
}

TEST_F(MailSender, ACommandThatFailsHangsOrIsMissingLeavesTheFilesAndLogsWhy)
{
    // The command fails in three ways: a nonzero exit with text on standard error, running past
    // timeoutMs, or a path that does not exist. Each recorder gets its own file name so that none
    // overwrites another.
    const struct {
        const char* what;
        QString command;
        int timeoutMs;
        const char* logged;
    } cases[] = {
        {"fails", recorder(75, "echo 'connection refused by smtp.example' >&2", "failing"), 60000,
         "exit code 75: connection refused by smtp.example"},
        {"hangs", recorder(0, "sleep 20", "hanging"), 400, "did not finish within 400 ms"},
        {"missing", dir.path() + "/no-such-sendmail", 60000, "could not be started"},
    };
    for (const auto& c : cases) {
        // The log is removed each round so that the text checked comes from this case alone.
        QFile::remove(folder + "/" + SenderLogFileName);
        options.sendmailCommand = c.command;
        options.timeoutMs = c.timeoutMs;
        EXPECT_NE(SendHandoffMail(script(), "lager@werk-sued.de", options), 0) << c.what;
        EXPECT_EQ(handoffFiles(), AllHandoffFiles) << c.what;
        EXPECT_TRUE(senderLog().contains(c.logged)) << c.what << ": " << senderLog().toStdString();
    }
}

TEST_F(MailSender, CommandComesFromTheSettingsFile)
{
    const QString settings = dir.path() + "/config.cfg";
    // With no settings file, the command is /usr/sbin/sendmail.
    EXPECT_EQ(SendmailCommandFromSettings(settings), "/usr/sbin/sendmail");
    writeFile(settings, "[E-Mail]\nMailSystem=1\n");
    // An E-Mail group without a sendmail key also gives the default.
    EXPECT_EQ(SendmailCommandFromSettings(settings), "/usr/sbin/sendmail");
    writeFile(settings, "[e-mail]\nsendmail=/usr/bin/msmtp -a werk\n");
    // A lower-case e-mail group is read, and the whole value, arguments included, becomes the
    // command.
    EXPECT_EQ(SendmailCommandFromSettings(settings), "/usr/bin/msmtp -a werk");
}
