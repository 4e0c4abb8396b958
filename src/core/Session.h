#pragma once

#include <QObject>
#include <QString>

struct TMailSystem;

// The changes of the session, signalled by the session routines (karvex_mainsys_session and the
// site routines), which are the only writers of CurrentUser, the site id and the mail state.
// Nothing here knows a widget: the main window shows the session by reacting to these signals,
// and a session runs without any window. Every signal is emitted after the state it names has
// changed, synchronously, at its place in the routine that changed it.
class Session : public QObject {
    Q_OBJECT
public:
    // The only writers besides the session routines' own assignments.
    void setSuperAdmin();                                    // the super-admin password was given
    void setSite(int siteId, const QString& shownName = {});  // AppConfig.LocationId
    void setDeveloperMode(bool on);                          // AppConfig.DeveloperMode
    void setMailSettings(const TMailSystem& settings);       // MailSettings
    void setActiveInspection(int inspectionId, int observationOption);

Q_SIGNALS:
    // The Windows user is logged in automatically, without rights (start-up, logout, change of
    // site, account application, saved options).
    void automaticLoginDone();
    // The explicit login loaded the user's expert state and training count.
    void expertStateChanged();
    // The explicit login is in force: rights, name and account state are loaded.
    void loggedIn();
    // The explicit login with its questions is complete.
    void loginComplete();
    // A logout began: the rights are cleared, the automatic login follows.
    void rightsCleared();
    // The logout is complete (the automatic login is back).
    void loggedOut();
    // AppConfig.Language changed and the translated texts were read again.
    void languageChanged();
    // The help was set up again (AppConfig.HelpURL for the help mode and language).
    void helpChanged();
    // AppConfig.LocationId changed; shownName is the site's name where the status bar shows it
    // (a site other than the configured one), empty otherwise.
    void siteChanged(int siteId, const QString& shownName);
    void developerModeChanged(bool on);
    // The notice table gained its first rows (shown) or lost its last (hidden).
    void noticesChanged(bool shown);
    void mailStateChanged();
    // Yes to the login's training or account-applications question: the window of that menu command.
    void accountSettingsRequested();
    void userManagerRequested();
    void activeInspectionChanged();
};

// The program's one session.
Session& session();
