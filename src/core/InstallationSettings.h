#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
inline constexpr const char* DefaultAdminPasswordKey = "DefaultAdminPassword";

// Why the file could not be used.
struct TInstallationProblem {
    enum Kind { None, Unreadable, NotWritten, KeyMissing };
    Kind kind = None;
    QString file;  // the full path
    QString key;   // KeyMissing: the first missing key
};

// Reads the file of the folder (with trailing "/") into InstallationSettings; when it is missing
// it is created first with random pass phrases (19 and 33 printable ASCII characters), a random
// six-digit password and an empty home page, owner-only (0600) whatever stands beside it. A file that lacks a pass phrase or the default password gets random values for what is
// missing only while the folder holds no settings made with them ("config.cfg", "dbdmod.src");
// otherwise it is refused, since new pass phrases would make the stored passwords unreadable.
// False when the file cannot be used; `problem` then says why.
bool LoadInstallationSettings(const QString& configDir, TInstallationProblem* problem = nullptr);

// Printable ASCII without the blank (blanks at the ends of an INI value would not survive).
QByteArray MakeRandomPassPhrase(int length);

// The files of the folder that hold secrets ("installation.cfg", "dbdmod.src", "config.cfg") are
// made owner-only where they are wider. The ones that could not be narrowed, each with the reason.
QStringList RestrictSecretFiles(const QString& configDir);
