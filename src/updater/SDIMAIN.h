#pragma once

#include "platform/update/UpdateManifest.h"
#include "updater/UrlDownload.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QShowEvent;
class QStatusBar;
class QTabWidget;
class VerifiedDownloader;

namespace platform {
class IniFile;
}

// The command line and the update server's address, filled once while the
// main window is created.
struct TParameter {
    QString ConfigFile; // settings file, relative to the tool folder
    QString rAnwender;  // user placeholder; kept, not used
    QString rVersion;   // program version to compare against
    bool rAppVisu = false; // keep the window open after a run
    QString rDomain;    // base address of the update server
};

extern TParameter Parameter;

// The tool's window. Creating it evaluates the command line (the arguments after the program
// name) and, in mode "update", does the whole run.
class TSDIAppForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TSDIAppForm(const QStringList& arguments, const DownloadLimits& limits = {}, QWidget* parent = nullptr);
    ~TSDIAppForm() override;

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabUpdate = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* MenuItem1 = nullptr;
    QAction* Info2 = nullptr;

    void FormCreate();
    void FormShow();
    void BitBtn1Click();
    void BitBtn3Click();
    void Info2Click();

    void DownloadFiles();
    void UpdateExecute();
    void Appterminate();
    // Downloads the update description and its signature to a local file
    // (the signature beside it, as the installer checks them again), placing
    // both and recording the release only when the signature holds and the
    // manifest may be used today. On false `refusal` holds why a verified
    // description is not used, and stays empty when the download failed.
    bool DownloadURLToFile(const QString& URL, const QString& FileName, QString* refusal);

    // A file of the run that was refused, and why (in the window and the log).
    struct Refusal {
        QString name;
        QString reason;
    };
    const QList<Refusal>& refusals() const { return m_refusals; }
    // Why the last download of the description failed (the message box shows only its address).
    const QString& lastFailure() const { return m_lastFailure; }

    // Folders with a trailing "/": the tool's own, its "updates/" and "backup/".
    static QString ToolFolder();
    static QString UpdatesFolder();
    static QString BackupFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetupLanguage();
    void SetCaptions();
    bool ExtraIsPresent(const QString& name) const;
    // A file as "update.cfg" lists it: the section (its version, or "Extras") and the name.
    struct ListedFile {
        QString section;
        QString name;
    };
    // Fetches a listed file into `folder` and places it once it matches its
    // manifest line; the old copy is kept in "backup/" first when asked.
    bool FetchListedFile(const ListedFile& file, const QString& folder, bool keepBackup, QString* failure);
    // The same; an exception counts as a failure with its text.
    bool Attempt(const ListedFile& file, const QString& folder, bool keepBackup, QString* failure);
    // A write to the update log; the first that fails is shown, and the run ends there.
    bool WriteLog(platform::IniFile& log, const QString& section, const QString& key, const QString& value);
    static QString RefusalLine(const Refusal& refusal);

    QStringList m_arguments;
    DownloadLimits m_limits;
    std::unique_ptr<VerifiedDownloader> m_downloader;
    std::optional<platform::ReleaseManifest> m_manifest; // of the description placed in this run
    QList<Refusal> m_refusals;
    bool m_logBroken = false;
    QString m_lastFailure;
};

extern TSDIAppForm* SDIAppForm;
