#pragma once

#include <QByteArray>
#include <QString>

// Settings of one installation that are secrets or addresses, never constants of the code:
// "installation.cfg" beside "config.cfg" in the configuration folder, section "Installation".
// Program folders that share one database must share this file. It is created once, when it is
// missing at start, and never written again by the program.
struct TInstallationSettings {
    QByteArray PassPhrase1;        // keys the stored passwords of "config.cfg" and users.passwrd
    QByteArray PassPhrase2;        // keys the lines of "dbdmod.src"
    QString DefaultAdminPassword;  // six digits, written encrypted into a new "config.cfg"
    QString Homepage;              // written into a new "config.cfg" (section Service)
};

extern TInstallationSettings InstallationSettings;

inline constexpr const char* InstallationFileName = "installation.cfg";
inline constexpr const char* InstallationSection = "Installation";

// Reads the file of the folder (with trailing "/") into InstallationSettings; when it is missing
// it is created first with random pass phrases (19 and 33 printable ASCII characters), a random
// six-digit password and an empty home page. False when the file could neither be read nor made.
bool LoadInstallationSettings(const QString& configDir);

// Printable ASCII without the blank (blanks at the ends of an INI value would not survive).
QByteArray MakeRandomPassPhrase(int length);
