#pragma once

#include "updater/UrlDownload.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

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
    // Downloads one address to a local file, replacing it only when the
    // download completed and its signature holds; else `failure` says why.
    bool DownloadURLToFile(const QString& URL, const QString& FileName, QString* failure = nullptr);

    // A file of the run that did not arrive, and why.
    struct Failure {
        QString name;
        QString reason;
    };
    const QList<Failure>& failures() const { return m_failures; }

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
    bool FetchProgramFile(const QString& name, QString* failure);
    bool FetchExtra(const QString& name, QString* failure);
    // Runs one fetch; an exception counts as a failure with its text.
    bool Attempt(const QString& name, bool (TSDIAppForm::*fetch)(const QString&, QString*));

    QStringList m_arguments;
    DownloadLimits m_limits;
    std::unique_ptr<VerifiedDownloader> m_downloader;
    QList<Failure> m_failures;
};

extern TSDIAppForm* SDIAppForm;
