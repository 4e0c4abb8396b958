#include "core/InstallationSettings.h"

#include "platform/text/IniFile.h"

#include <QFile>
#include <QRandomGenerator>

TInstallationSettings InstallationSettings;

namespace {

constexpr int PassPhrase1Length = 19;
constexpr int PassPhrase2Length = 33;

QString randomDigits(int count)
{
    QString digits;
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + int(QRandomGenerator::system()->bounded(10))));
    return digits;
}

// Written under another name and renamed, so no half-made file ever stands under the real name.
bool createInstallationFile(const QString& path)
{
    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    bool ok;
    {
        platform::IniFile ini(temporary);
        ok = ini.writeString(InstallationSection, "PassPhrase1", QString::fromLatin1(MakeRandomPassPhrase(PassPhrase1Length)))
             && ini.writeString(InstallationSection, "PassPhrase2", QString::fromLatin1(MakeRandomPassPhrase(PassPhrase2Length)))
             && ini.writeString(InstallationSection, "DefaultAdminPassword", randomDigits(6))
             && ini.writeString(InstallationSection, "Homepage", QString());
    }
    if (!ok || !QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

}  // namespace

QByteArray MakeRandomPassPhrase(int length)
{
    QByteArray phrase;
    for (int i = 0; i < length; ++i)
        phrase.append(char(0x21 + QRandomGenerator::system()->bounded(0x7F - 0x21)));
    return phrase;
}

bool LoadInstallationSettings(const QString& configDir)
{
    const QString path = configDir + QLatin1String(InstallationFileName);
    if (!QFile::exists(path) && !createInstallationFile(path))
        return false;
    platform::IniFile ini(path);
    InstallationSettings.PassPhrase1 = ini.readString(InstallationSection, "PassPhrase1").toUtf8();
    InstallationSettings.PassPhrase2 = ini.readString(InstallationSection, "PassPhrase2").toUtf8();
    InstallationSettings.DefaultAdminPassword = ini.readString(InstallationSection, "DefaultAdminPassword");
    InstallationSettings.Homepage = ini.readString(InstallationSection, "Homepage");
    return true;
}
