// Karvex-Mail: sends the mail that the main program left in its mail folder. Started detached
// with the script path and the recipient; the sendmail command comes from the program's
// settings file beside it.
#include "mailer/MailSender.h"

#include "platform/files/Paths.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 1;
    mailer::SenderOptions options;
    options.sendmailCommand = mailer::SendmailCommandFromSettings(platform::configFolder() + QStringLiteral("config.cfg"));
    // A site (or a test) may shorten or lengthen the wait for a slow command.
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("KARVEX_MAIL_TIMEOUT_MS", &ok);
    if (ok && timeout > 0)
        options.timeoutMs = timeout;
    return mailer::SendHandoffMail(args.at(1), args.at(2), options);
}
