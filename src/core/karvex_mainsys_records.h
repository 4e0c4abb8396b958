#pragma once

// The records of the running program: configuration, connection settings, the current user,
// list filters, mail settings and the command line. Below every other module of the main system.

#include <QString>
#include <QStringList>

// The program's configuration and paths.
struct TAppConfig {
    bool DbModFile = false;
    bool DeveloperMode = false;
    QString SystemID;
    QString PendingSystemID;
    QString AppName;
    QString ConfigDir;   // "inc/" of the program folder, with trailing "/"
    QString UsersDir;    // with trailing "/"
    QString AppVersion;  // "%d.%d.%d"
    QString DBVersion;
    QString Language;
    QString ProgramLanguage;
    QString HelpMode;
    QString HelpURL;
    QString Standort;
    QString Domain;
    QString TicketUrl;
    int LocationId = 0;
    int ValidAccount = 0;
    QString Homepage;
    QString SuperAdminPassword;
    QString RowColor1;
    QString RowColor2;
    QString SelectionColor;
    int InBoxEntry = 0;
    int InboxView = 0;
    int InboxEmpty = 0;
    int ObservInAudit = 0;
};

// The connection settings; user and password plain in memory.
struct TDBConfig {
    QString Protokoll;
    QString Server;
    QString Zeitzone;
    int Port = 0;
    QString Datenbank;
    QString User;
    QString Passwort;
};

// The current user of the session.
struct TUser {
    bool SuperAdmin = false;
    int radmin = 0;
    int Id = 0;
    QString Name;
    QString Area;
    int Account = -1;
    bool IsExpert = false;
    int TrainingCount = -1;
    int ActiveInspectionId = -1;
    int ActiveInspectionOsva = -1;
    bool LoggedIn = false;
    int ruserm = 0;
    int rstamm = 0;
    int rfrmdsgn = 0;
    int rconstrv = 0;
    int rconstre = 0;
    int rauditv = 0;
    int raudite = 0;
    int rinbox = 0;
    int rrepv = 0;
    int rrepe = 0;
    int remptyd = 0;
    int rpartsv = 0;
    int rpartse = 0;
    int rmailtempl = 0;
};

// The main window's list-filter fragments.
struct TFilter {
    QString InboxInstallationFilter;
    QString InboxUserFilter;
    QString RepairFilter;
    QString MailLogFilter;
};

// The mail settings of the running program. The mail system fills it; the record lives here
// because the settings reader writes its archive fields before the mail system has run.
struct TMailSystem {
    bool Active = false;
    int Archiv = 0;
    int Dauer = 0;
    QString LocationMail;
    QString InboxMail;
    QString AuditMail;
};

extern TAppConfig AppConfig;
extern TDBConfig DBConfig;
extern TUser CurrentUser;
extern TFilter ListFilter;
extern TMailSystem MailSettings;

// The command line, program path first; main sets it, tests replace it.
extern QStringList StartParameters;
