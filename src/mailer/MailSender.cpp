/*
 * Sends one mail built from hand-off files in a script's folder by piping a MIME message into a
 * sendmail-compatible program. It refuses unless the script's bytes equal what SendMailScriptBytes
 * gives for that folder and the recipient is one plain address. Every refusal or failure is
 * appended with a timestamp to a log file in that folder and returned as a nonzero ExitCode. The
 * four hand-off files are removed only after the program exits normally with code 0.
 * SendmailCommandFromSettings supplies the command that SenderOptions carries into
 * SendHandoffMail.
 */
#include "mailer/MailSender.h"

#include "mailer/MailHandoff.h"
#include "mailer/MailMessage.h"

#include "platform/text/IniFile.h"
#include "platform/text/MailAddress.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace mailer {
namespace {

// Process results of SendHandoffMail; main uses 1 for missing arguments, so these values skip it.
enum ExitCode { Sent = 0, Refused = 2, Unreadable = 3, SendFailed = 4 };

// Opens the log file for append on every write and closes it again, so nothing is held between
// calls; when it cannot be opened the line is dropped.
class SenderLog {
public:
    explicit SenderLog(const QString& folder) : m_path(folder + u'/' + QLatin1String(SenderLogFileName)) {}
    void write(const QString& text) const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write((QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + text + u'\n').toUtf8());
    }

private:
    QString m_path;
};

// Returns false only when the file cannot be opened, and then leaves out untouched, which keeps
// attachFile empty when the attachment list is absent.
bool readWhole(const QString& path, QByteArray& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out = file.readAll();
    return true;
}

// The file when it is a regular file directly inside the folder (links resolved).
bool insideFolder(const QString& path, const QString& canonicalFolder)
{
    const QFileInfo info(path);
    // isFile follows links, so a dangling link or a folder fails here.
    if (!info.isFile())
        return false;
    // Compares the canonical parent of the resolved file, so a link inside the folder pointing at
    // /tmp/x gives /tmp and is rejected, as is any file in a subfolder.
    return QFileInfo(info.canonicalFilePath()).canonicalPath() == canonicalFolder;
}

}  // namespace

QString SendmailCommandFromSettings(const QString& settingsFile)
{
    const platform::IniFile ini(settingsFile);
    const QString command = ini.readString(QLatin1String(SettingsSection), QLatin1String(SendmailKey)).trimmed();
    // A whitespace-only value trims to empty and so also falls back to the default.
    return command.isEmpty() ? QLatin1String(DefaultSendmail) : command;
}

int SendHandoffMail(const QString& scriptPath, const QString& recipient, const SenderOptions& options)
{
    const QFileInfo script(scriptPath);
    // The cleaned absolute folder is both the input for the expected script bytes and the base of
    // every hand-off path, so a relative script path works too.
    const QString folder = QDir::cleanPath(script.absolutePath());
    const SenderLog log(folder);

    QByteArray scriptBytes;
    // A wrong file name short-circuits before reading; the byte comparison ties the script to this
    // exact folder, so a copy placed in another folder is refused.
    if (script.fileName() != QLatin1String(ScriptFileName) || !readWhole(scriptPath, scriptBytes)
        || scriptBytes != SendMailScriptBytes(folder)) {
        log.write(QStringLiteral("refused: ") + scriptPath + QStringLiteral(" is not the script written for this folder"));
        return Refused;
    }
    if (!platform::IsPlainMailAddress(recipient)) {
        log.write(QStringLiteral("refused: the recipient is not one plain mail address: ") + PrintableRecipient(recipient));
        return Refused;
    }

    QByteArray subjectFile, bodyFile, attachFile;
    // Subject and body are required; the attachment list is optional.
    if (!readWhole(folder + u'/' + QLatin1String(SubjectFileName), subjectFile)
        || !readWhole(folder + u'/' + QLatin1String(BodyFileName), bodyFile)) {
        log.write(QStringLiteral("failed: the subject or body file cannot be read"));
        return Unreadable;
    }
    readWhole(folder + u'/' + QLatin1String(AttachFileName), attachFile);  // none: no attachments

    MailMessage mail;
    mail.recipient = recipient;
    mail.subject = SubjectFromHandoff(subjectFile);
    mail.body = BodyFromHandoff(bodyFile);
    mail.date = QDateTime::currentDateTime();
    // Resolved once so insideFolder compares canonical paths with canonical paths.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (const QString& path : AttachmentsFromHandoff(attachFile)) {
        MailAttachment attachment;
        // A rejected or unreadable attachment is logged and skipped; the mail is still sent
        // without it.
        if (!insideFolder(path, canonicalFolder) || !readWhole(path, attachment.data)) {
            log.write(QStringLiteral("not attached: ") + path);
            continue;
        }
        attachment.fileName = QFileInfo(path).fileName();
        mail.attachments << attachment;
    }

    // splitCommand honours quotes but runs no shell; the first word is the program.
    QStringList arguments = QProcess::splitCommand(options.sendmailCommand);
    if (arguments.isEmpty()) {
        log.write(QStringLiteral("failed: no sendmail command"));
        return SendFailed;
    }
    const QString program = arguments.takeFirst();
    // "-oi" stops a lone dot line from ending the message early, and "--" keeps the recipient from
    // being read as an option.
    arguments << QStringLiteral("-oi") << QStringLiteral("--") << recipient;
    QProcess sendmail;
    // Keeps stderr separate so it can be quoted in the log on failure.
    sendmail.setProcessChannelMode(QProcess::SeparateChannels);
    sendmail.start(program, arguments);
    if (!sendmail.waitForStarted(10000)) {
        log.write(QStringLiteral("failed: ") + program + QStringLiteral(" could not be started: ") + sendmail.errorString());
        return SendFailed;
    }
    sendmail.write(BuildMimeMessage(mail));
    // Closing stdin signals end of message; without it the program would wait for more input until
    // the timeout.
    sendmail.closeWriteChannel();
    if (!sendmail.waitForFinished(options.timeoutMs)) {
        sendmail.kill();
        // Short wait so the killed process is reaped before returning.
        sendmail.waitForFinished(5000);
        log.write(QStringLiteral("failed: ") + program + QStringLiteral(" did not finish within %1 ms").arg(options.timeoutMs));
        return SendFailed;
    }
    if (sendmail.exitStatus() != QProcess::NormalExit || sendmail.exitCode() != 0) {
        // Only the first 1000 characters of stderr are logged.
        const QString errors = QString::fromLocal8Bit(sendmail.readAllStandardError()).trimmed().left(1000);
        log.write(QStringLiteral("failed: ") + program + QStringLiteral(" ended with exit code %1").arg(sendmail.exitCode())
                  + (errors.isEmpty() ? QString() : QStringLiteral(": ") + errors));
        return SendFailed;
    }

    // A negative delay is clamped to zero; attachment files themselves are never removed here.
    QThread::msleep(ulong(qMax(0, options.deleteDelayMs)));
    for (const char* name : {SubjectFileName, BodyFileName, AttachFileName, ScriptFileName})
        QFile::remove(folder + u'/' + QLatin1String(name));
    return Sent;
}

}  // namespace mailer
