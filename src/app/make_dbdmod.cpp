// Writes the encrypted server-settings file "dbdmod.src" into a configuration folder, the way an
// installation supplies it. The installation settings ("installation.cfg") are made first when
// the folder has none, as the program makes them.
//
//   make_dbdmod <configuration folder> <server> <port> <database> <user> <password> [time zone]

#include "core/InstallationSettings.h"
#include "core/karvex_mainsys_cipher.h"
#include "core/karvex_mainsys_config.h"

#include "platform/files/Files.h"
#include "platform/text/AtomicFile.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 7 || args.size() > 8) {
        err << "usage: make_dbdmod <configuration folder> <server> <port> <database> <user> <password> [time zone]\n";
        return 2;
    }
    bool portOk = false;
    args.at(3).toInt(&portOk);
    if (!portOk) {
        err << "the port must be an integer: " << args.at(3) << "\n";
        return 2;
    }
    QString folder = args.at(1);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!platform::forceDirectories(folder) || !LoadInstallationSettings(folder)) {
        err << "cannot read or create " << folder << InstallationFileName << "\n";
        return 1;
    }
    const QList<QPair<QString, QString>> entries{
        {"protokoll", "MySQL"}, {"server", args.at(2)},   {"zeitzone", args.value(7, "0:00")},
        {"port", args.at(3)},   {"datenbank", args.at(4)}, {"user", args.at(5)},
        {"passwort", args.at(6)}};
    QByteArray content;
    for (const auto& [name, value] : entries)
        content += EncryptWithPassPhrase(InstallationSettings.PassPhrase2, name + u'=' + value).toLatin1() + "\r\n";
    if (!platform::writeOwnerOnlyFileAtomic(folder + QLatin1String(ModuleConfigFileName), content)) {
        err << "cannot write " << folder << ModuleConfigFileName << "\n";
        return 1;
    }
    return 0;
}
