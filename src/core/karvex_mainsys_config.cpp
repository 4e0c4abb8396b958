/*
 * Reads and writes the program's INI config file and the separate encrypted module file, and
 * manages the super-admin password stored encrypted in that INI. ReadConfig fills AppConfig,
 * DBConfig and the session's mail settings. When AppConfig.DbModFile is set, the server keys come
 * from the module file instead. CreateDefaultConfig asks for a system id and a location on first
 * start and writes the first keys. Every write goes through WriteConfigKeys, which edits a copy
 * and replaces the file only when every key was written; ConfigDir and DbModFile must be set
 * before any of this runs.
 */
#include "core/karvex_mainsys.h"

#include "core/InstallationSettings.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/Session.h"

#include "platform/text/AtomicFile.h"
#include "platform/text/IniFile.h"
#include "platform/ui/Interaction.h"

#include <QFile>

#include <limits>
#include <QHash>

#include <cstdio>

using platform::IniFile;
using platform::interaction;

namespace {

QString readText(const IniFile& ini, const ConfigKey& key)
{
    return ini.readString(key.section, key.key);
}

int readInt(const IniFile& ini, const ConfigKey& key, int def)
{
    return ini.readInteger(key.section, key.key, def);
}

// An empty stored entry leaves the field as it was.
void readEncrypted(const IniFile& ini, const ConfigKey& key, QString& field)
{
    const QString stored = readText(ini, key);
    if (!stored.isEmpty())
        field = DecryptText(stored);
}

// The last "lang=en" or "lang=de" wins, other values are ignored, and the default is "de"; e.g.
// "lang=en lang=fr" gives "en".
QString lastLanguageParameter()
{
    QString language = QStringLiteral("de");
    for (const QString& parameter : StartParameters) {
        if (parameter == QLatin1String("lang=en"))
            language = QStringLiteral("en");
        else if (parameter == QLatin1String("lang=de"))
            language = QStringLiteral("de");
    }
    return language;
}

bool writeNewConfig(const QString& standort)
{
    using namespace ConfigKeys;
    // The admin password is stored encrypted, the form ReadConfig's readEncrypted expects.
    QList<ConfigValue> values{{Admin, EncryptText(InstallationSettings.DefaultAdminPassword)},
                              {Standort, standort},
                              {Domain, QString()},
                              {ValidAccount, QString::number(NewConfigValues::ValidAccount)},
                              {Hilfe, NewConfigValues::Hilfe},
                              {Sprache, lastLanguageParameter()}};
    // Empty server keys are written only when no module file supplies them.
    if (!AppConfig.DbModFile) {
        values << ConfigValue{Protokoll, NewConfigValues::Protokoll} << ConfigValue{Server, QString()}
               << ConfigValue{Zeitzone, NewConfigValues::Zeitzone}
               << ConfigValue{Port, QString::number(NewConfigValues::Port)} << ConfigValue{Datenbank, QString()}
               << ConfigValue{User, QString()} << ConfigValue{Passwort, QString()};
    }
    values << ConfigValue{Zeile1, NewConfigValues::Zeile1} << ConfigValue{Zeile2, NewConfigValues::Zeile2}
           << ConfigValue{Auswahl, NewConfigValues::Auswahl} << ConfigValue{Homepage, InstallationSettings.Homepage};
    return WriteConfigKeys(values);
}

}  // namespace

QString ConfigFilePath()
{
    return AppConfig.ConfigDir + QLatin1String(ConfigFileName);
}

bool WriteConfigKeys(const QList<ConfigValue>& values)
{
    const QString path = ConfigFilePath();
    const QString temporary = path + QStringLiteral(".new");
    // Any existing .new file is removed so the copy starts fresh.
    QFile::remove(temporary);
    QString error;
    // The file holds stored passwords: its copy is owner-only from the start, and so is the result.
    bool ok = true;
    // An existing file is copied whole, so keys not in values survive; a failed read stops the
    // write.
    if (QFile current(path); current.exists()) {
        ok = current.open(QIODevice::ReadOnly);
        const QByteArray content = ok ? current.readAll() : QByteArray();
        ok = ok && current.error() == QFileDevice::NoError
             && platform::writeOwnerOnlyFileAtomic(temporary, content, &error);
    }
    if (ok) {
        // Keys go into the copy one by one; the first failure stops and keeps the INI's error
        // text.
        IniFile ini(temporary);
        ini.setOwnerOnly();
        for (const ConfigValue& v : values) {
            if (!ini.writeString(v.key.section, v.key.key, v.value)) {
                ok = false;
                error = ini.lastError();
                break;
            }
        }
    }
    // rename() does not replace; the old file goes only once the new one is complete.
    if (ok && QFile::exists(path))
        ok = std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
    else if (ok)
        ok = QFile::rename(temporary, path);
    // On failure the copy is removed and the old file keeps its content; the error names the path
    // and, when known, the reason.
    if (!ok) {
        QFile::remove(temporary);
        interaction().error(rsconfignotwritten.text() + QStringLiteral(": ") + path + (error.isEmpty() ? QString() : QStringLiteral(" (") + error + u')'));
    }
    return ok;
}

bool CreateDefaultConfig()
{
    const QString path = ConfigFilePath();
    if (QFile::exists(path))
        return true;

    // The system id keeps its first twelve characters, so only a line break is refused.
    const QString systemIdPrompt = rssystemidnewsite.text() + u'\n' + rssystemidjoin.text() + QStringLiteral("\n\n")
                                   + rsyoursystemid.text() + u':';
    // Any length may be typed. Only 12 or more characters give a pending system id, cut to its
    // first 12; a shorter or cancelled entry leaves it empty.
    const platform::InputResult systemId =
        InputSingleLine(rssystemidtitle, systemIdPrompt, rsfieldsystemid, std::numeric_limits<int>::max());
    const QString typedId = systemId.accepted ? systemId.text : QString();
    AppConfig.PendingSystemID = typedId.size() >= 12 ? typedId.left(12) : QString();

    // Unlike the system id, the location is required: cancelling or leaving it empty ends the
    // program.
    const platform::InputResult location =
        InputSingleLine(rsnoconfigyet.text(), rsenteryourlocation.text() + QStringLiteral(":"),
                        rsfieldsite, SiteNameLimit);
    if (!location.accepted || location.text.isEmpty()) {
        interaction().error(rsnoconfigwithoutlocation);
        interaction().requestEnd();
        return false;
    }
    // Nothing goes on as if the file had been written (the writer showed why it was not).
    if (!writeNewConfig(location.text)) {
        interaction().requestEnd();
        return false;
    }
    return true;
}

bool ReadConfig()
{
    using namespace ConfigKeys;
    const QString path = ConfigFilePath();
    // Without the file every field keeps its value, but the module file is still read when
    // DbModFile is set.
    if (QFile::exists(path)) {
        const IniFile ini(path);
        AppConfig.SystemID = readText(ini, System);
        readEncrypted(ini, Admin, AppConfig.SuperAdminPassword);
        AppConfig.Standort = readText(ini, Standort);
        AppConfig.Domain = readText(ini, Domain);
        AppConfig.ValidAccount = readInt(ini, ValidAccount, ReadConfigDefaults::ValidAccount);
        AppConfig.TicketUrl = readText(ini, TicketUrl);
        AppConfig.Language = readText(ini, Sprache);
        AppConfig.ProgramLanguage = AppConfig.Language;
        AppConfig.HelpMode = readText(ini, Hilfe);
        AppConfig.InBoxEntry = readInt(ini, InBoxEntry, ReadConfigDefaults::InBoxEntry);
        AppConfig.InboxView = readInt(ini, InboxView, ReadConfigDefaults::InboxView);
        AppConfig.InboxEmpty = readInt(ini, InboxEmpty, ReadConfigDefaults::InboxEmpty);
        AppConfig.ObservInAudit = readInt(ini, ObservInAudit, ReadConfigDefaults::ObservInAudit);
        if (!AppConfig.DbModFile) {
            DBConfig.Protokoll = readText(ini, Protokoll);
            DBConfig.Server = readText(ini, Server);
            DBConfig.Zeitzone = readText(ini, Zeitzone);
            DBConfig.Port = readInt(ini, Port, ReadConfigDefaults::Port);
            DBConfig.Datenbank = readText(ini, Datenbank);
            readEncrypted(ini, User, DBConfig.User);
            readEncrypted(ini, Passwort, DBConfig.Passwort);
        }
        AppConfig.RowColor1 = readText(ini, Zeile1);
        AppConfig.RowColor2 = readText(ini, Zeile2);
        AppConfig.SelectionColor = readText(ini, Auswahl);
        AppConfig.Homepage = readText(ini, Homepage);
        // The current mail settings are copied, so fields other than Archiv and Dauer reach the
        // session unchanged.
        TMailSystem mail = MailSettings;
        mail.Archiv = readInt(ini, Archiv, ReadConfigDefaults::Archiv);
        mail.Dauer = readInt(ini, Dauer, ReadConfigDefaults::Dauer);
        session().setMailSettings(mail);
    }
    // With a module file, a failure to read it makes ReadConfig fail even though the INI was read.
    return !AppConfig.DbModFile || ReadModuleConfig();
}

bool ReadModuleConfig()
{
    QFile file(AppConfig.ConfigDir + QLatin1String(ModuleConfigFileName));
    if (!file.open(QIODevice::ReadOnly)) {
        interaction().error(file.errorString() + QStringLiteral(": ") + file.fileName());
        return false;
    }
    QHash<QString, QString> values;  // first "=" separates name and value; names without case
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& rawLine : lines) {
        // Each line is decrypted on its own with pass phrase 2 before it is split; a blank line
        // decrypts to empty and is skipped.
        const QString line = DecryptModuleText(QString::fromLatin1(rawLine.trimmed()));
        const qsizetype separator = line.indexOf(u'=');
        // Lines without "=", or starting with it, are skipped.
        if (separator <= 0)
            continue;
        const QString name = line.left(separator).toLower();
        // Names are compared without case and the first occurrence wins, e.g. "Server=a" then
        // "SERVER=b" keeps "a".
        if (!values.contains(name))
            values.insert(name, line.mid(separator + 1));
    }
    // All seven names must be present, even with empty values; the first missing one is named and
    // DBConfig stays unchanged.
    static const char* const names[] = {"protokoll", "server", "zeitzone", "port", "datenbank", "user", "passwort"};
    for (const char* name : names) {
        if (!values.contains(QLatin1String(name))) {
            interaction().error(rsmoduleconfigentrymissing.text() + QStringLiteral(" \"") + QLatin1String(name) + u'"');
            return false;
        }
    }
    bool portOk = false;
    // Only the port is parsed: spaces around it are allowed, and any other non-numeric text is
    // refused.
    const int port = values.value(QStringLiteral("port")).trimmed().toInt(&portOk);
    if (!portOk) {
        interaction().error(rsmoduleconfigbadport.text() + QStringLiteral(": \"") + values.value(QStringLiteral("port")) + u'"');
        return false;
    }
    DBConfig.Protokoll = values.value(QStringLiteral("protokoll"));
    DBConfig.Server = values.value(QStringLiteral("server"));
    DBConfig.Zeitzone = values.value(QStringLiteral("zeitzone"));
    DBConfig.Port = port;
    DBConfig.Datenbank = values.value(QStringLiteral("datenbank"));
    // User and password are already plain here, because the whole line was decrypted; in the INI
    // they are decrypted key by key.
    DBConfig.User = values.value(QStringLiteral("user"));
    DBConfig.Passwort = values.value(QStringLiteral("passwort"));
    return true;
}

QString SuperAdminPasswordWhere()
{
    // Names the installation file's key and section holding the default password, the file's path,
    // and the menu path to change the password.
    return rssuperadminpasswordfrom.text().arg(QLatin1String(DefaultAdminPasswordKey), QLatin1String(InstallationSection))
           + u'\n' + AppConfig.ConfigDir + QLatin1String(InstallationFileName) + u'\n'
           + rssuperadminpasswordchange.text().arg(AdminMenuPath(AdminMenuItem::SuperAdminPassword));
}

QString InputSuperAdminPassword()
{
    const QString prompt = SuperAdminPasswordWhere() + QStringLiteral("\n\n") + rsinputpassword.text();
    return interaction().inputPassword(rsentersuperadminpassword, prompt);
}

bool AskSuperAdminPassword()
{
    // With no stored password nobody becomes super admin this way, and no prompt is shown.
    if (AppConfig.SuperAdminPassword.isEmpty())
        return false;
    if (InputSuperAdminPassword() == AppConfig.SuperAdminPassword) {
        session().setSuperAdmin();
        return true;
    }
    interaction().warning(rswrongpasswordaccessdenied);
    return false;
}

void ChangeSuperAdminPassword()
{
    // Changing requires an existing password; with none stored nothing happens and no message is
    // shown.
    if (AppConfig.SuperAdminPassword.isEmpty())
        return;
    if (InputSuperAdminPassword() != AppConfig.SuperAdminPassword) {
        interaction().warning(rswrongpasswordaccessdenied);
        return;
    }
    const platform::InputResult first = interaction().input({rsenternewsuperadminpassword, rsinputpassword, {}, true});
    if (!first.accepted)
        return;
    const platform::InputResult second = interaction().input(
        {rsrepeatpasswordforsafety, rsinputpassword.text() + QStringLiteral("  ") + rsrepetition.text(), {}, true});
    if (!second.accepted)
        return;
    if (first.text != second.text) {
        interaction().warning(rspasswordmismatch);
        return;
    }
    // An empty entry would count as a removed password at the next start and lock the program.
    if (first.text.isEmpty()) {
        interaction().warning(rsemptysuperadminpassword);
        return;
    }
    // Only the Admin key is rewritten; other keys come along from the copied file.
    if (!WriteConfigKeys({{ConfigKeys::Admin, EncryptText(first.text)}}))
        return;
    // Memory and session change only after the file was written.
    AppConfig.SuperAdminPassword = first.text;
    session().setSuperAdmin();
    interaction().information(rssuperadminpasswordsaved);
}
