#pragma once

#include <QList>
#include <QString>

// Every section and key of "config.cfg", and every reader's default, in one place. Names are
// matched without regard to case, so "InboxEntry" and "InBoxEntry" are one key.
struct ConfigKey {
    const char* section;
    const char* key;
};

namespace ConfigKeys {
inline constexpr ConfigKey System{"Anwendung", "System"};
inline constexpr ConfigKey Admin{"Anwendung", "Admin"};
inline constexpr ConfigKey Standort{"Anwendung", "Standort"};
inline constexpr ConfigKey Domain{"Anwendung", "Domain"};
inline constexpr ConfigKey ValidAccount{"Anwendung", "ValidAccount"};
inline constexpr ConfigKey TicketUrl{"Anwendung", "Ticket-Url"};
inline constexpr ConfigKey Sprache{"Anwendung", "Sprache"};
inline constexpr ConfigKey Hilfe{"Anwendung", "Hilfe"};
inline constexpr ConfigKey InBoxEntry{"Optionen", "InBoxEntry"};
inline constexpr ConfigKey InboxView{"Optionen", "InboxView"};
inline constexpr ConfigKey InboxEmpty{"Optionen", "InboxEmpty"};
inline constexpr ConfigKey ObservInAudit{"Optionen", "ObservInAudit"};
inline constexpr ConfigKey Protokoll{"Server", "Protokoll"};
inline constexpr ConfigKey Server{"Server", "Server"};
inline constexpr ConfigKey Zeitzone{"Server", "Zeitzone"};
inline constexpr ConfigKey Port{"Server", "Port"};
inline constexpr ConfigKey Datenbank{"Server", "Datenbank"};
inline constexpr ConfigKey User{"Server", "User"};
inline constexpr ConfigKey Passwort{"Server", "Passwort"};
inline constexpr ConfigKey Zeile1{"Datengitter", "Zeile1"};
inline constexpr ConfigKey Zeile2{"Datengitter", "Zeile2"};
inline constexpr ConfigKey Auswahl{"Datengitter", "Auswahl"};
inline constexpr ConfigKey Homepage{"Service", "Homepage"};
inline constexpr ConfigKey MailSystem{"E-Mail", "MailSystem"};
inline constexpr ConfigKey Archiv{"E-Mail", "Archiv"};
inline constexpr ConfigKey Dauer{"E-Mail", "Dauer"};
}  // namespace ConfigKeys

// Integer defaults of the readers that differ; a missing text key reads as empty everywhere.
namespace ReadConfigDefaults {  // ReadConfig, and the mail settings reader
inline constexpr int ValidAccount = 0;
inline constexpr int InBoxEntry = 0;
inline constexpr int InboxView = 1;
inline constexpr int InboxEmpty = 0;
inline constexpr int ObservInAudit = 1;
inline constexpr int Port = 0;
inline constexpr int MailSystem = 0;
inline constexpr int Archiv = 0;
inline constexpr int Dauer = 0;
}  // namespace ReadConfigDefaults

namespace OptionsDialogDefaults {  // the program options dialog
inline constexpr int ValidAccount = 0;
inline constexpr int InBoxEntry = 0;
inline constexpr int InboxView = 0;
inline constexpr int InboxEmpty = 0;
inline constexpr int ObservInAudit = 0;
inline constexpr int MailSystem = 0;
inline constexpr int Archiv = 1;
inline constexpr int Dauer = 90;
inline constexpr const char* SpracheShown = "de";  // an empty Sprache shows this
}  // namespace OptionsDialogDefaults

namespace ServerSettingsDefaults {  // the connection dialog
inline constexpr const char* PortShown = "3306";     // for a stored 0 or a missing port
inline constexpr const char* ZeitzoneShown = "0:00"; // for no stored time zone
inline constexpr const char* Protokoll = "MySQL";    // when none is stored
}  // namespace ServerSettingsDefaults

namespace NewConfigValues {  // what a newly created "config.cfg" holds
inline constexpr int ValidAccount = 3;
inline constexpr const char* Hilfe = "online";
inline constexpr const char* Protokoll = "MySQL";
inline constexpr const char* Zeitzone = "0:00";
inline constexpr int Port = 3306;
inline constexpr const char* Zeile1 = "clWhite";
inline constexpr const char* Zeile2 = "$00D7FFFF";
inline constexpr const char* Auswahl = "$00C08000";
}  // namespace NewConfigValues

inline constexpr const char* ConfigFileName = "config.cfg";
inline constexpr const char* ModuleConfigFileName = "dbdmod.src";

// AppConfig.ConfigDir + "config.cfg".
QString ConfigFilePath();

// Writes the keys into "config.cfg" all at once: the file is changed beside and renamed, so it
// never stands half-written. A missing file is created with only these keys. False after showing
// the error.
struct ConfigValue {
    ConfigKey key;
    QString value;
};
bool WriteConfigKeys(const QList<ConfigValue>& values);

// Asks for the system id and the site name and writes a new "config.cfg". False when no site
// name was given: the program is to end, nothing is written.
bool CreateDefaultConfig();
// Reads "config.cfg" into AppConfig, DBConfig and the mail archive fields; with "dbdmod.src"
// present its server settings instead of section Server. False when "dbdmod.src" could not be
// used (the error was shown).
bool ReadConfig();
bool ReadModuleConfig();

// Where an installation keeps the super-admin password and where it is changed (three lines).
QString SuperAdminPasswordWhere();
// The masked input box of the super-admin password; its prompt says where an installation keeps
// it (never the password). Cancel gives the empty text.
QString InputSuperAdminPassword();
// True when the super-admin password was given (CurrentUser.SuperAdmin is then set).
bool AskSuperAdminPassword();
void ChangeSuperAdminPassword();
