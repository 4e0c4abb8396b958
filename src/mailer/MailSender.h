#pragma once

#include <QString>
#include <QStringList>

// The sender of the hand-off files (the program Karvex-Mail), in place of the script host.
namespace mailer {

inline constexpr char SettingsSection[] = "E-Mail";
inline constexpr char SendmailKey[] = "Sendmail";
inline constexpr char DefaultSendmail[] = "/usr/sbin/sendmail";

struct SenderOptions {
    // The sendmail-compatible command: a program with optional arguments (no shell); "-oi", "--"
    // and the recipient follow.
    QString sendmailCommand = QLatin1String(DefaultSendmail);
    int timeoutMs = 60000;        // the command is stopped after this
    int deleteDelayMs = 3000;     // wait after sending, before the files are deleted
};

// The command of section "E-Mail", key "Sendmail", of the settings file; the default when the
// file or key is missing or empty.
QString SendmailCommandFromSettings(const QString& settingsFile);

// Sends the mail of the script's folder to the recipient: only when the script is exactly the
// one written for that folder and the recipient is one plain address (platform::IsPlainMailAddress). The subject is the last line of
// "tmp_sub.oms", the body the whole of "tmp_mail.oms", the attachments the files of
// "tmp_attach.oms" that exist inside the folder. On success the four hand-off files are deleted
// after the delay (the attachments stay) and 0 is returned; otherwise nothing is deleted, the
// reason is appended to the folder's sender log and the result is not 0.
int SendHandoffMail(const QString& scriptPath, const QString& recipient, const SenderOptions& options);

}  // namespace mailer
