#pragma once

#include "admin/U_Updates.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TKarvex_MainForm;

// The updates window of the super administrator: one button reads the installed versions, starts
// the update tool and waits for it, then installs what the tool fetched (U_Updates.h).
class TUpdatesForm : public QDialog, public UpdateRunView {
    Q_OBJECT
public:
    explicit TUpdatesForm(QWidget* parent = nullptr);
    ~TUpdatesForm() override;

    QPushButton* BitBtn_updates = nullptr;  // "auf Updates prüfen"
    QPushButton* BitBtn_dbupgrade = nullptr; // "Datenbank aktualisieren" (SchemaUpgrade.h)
    QGroupBox* GroupBox = nullptr;          // the versions checked
    QListWidget* ListBox3 = nullptr;        // the run's log
    QProgressBar* ProgressBar1 = nullptr;   // the statements run
    QLabel* Label35 = nullptr;              // the outcome of a run
    QPushButton* BitBtn1 = nullptr;         // "Schließen"

    void FormShow();
    void BitBtn_updatesClick();
    void BitBtn_dbupgradeClick();

    // The outcome line: shown, bold, in the colour given (empty: the default colour).
    void ShowResult(const QString& text, const QString& color = {}) override;
    void ClearResult();  // hides the result text until a run gives one
    // The log list shows these lines instead of its own.
    void ShowLines(const QStringList& lines) override;
    void AddLine(const QString& line) override;
    QStringList Lines() const override;
    void ShowProgressRange(int steps) override;
    void SetProgress(int done) override;

    bool running() const { return m_running; }
    // Escape and the close box end the dialog only between runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_running = false;  // a run is under way: the window stays open until it ends
};

extern TUpdatesForm* UpdatesForm;

// The window of the program, created on first use.
TUpdatesForm& UpdatesDialog();

// Program version (the greatest `appversion` value with a ".") and database version (the greatest
// `dbversion` value) into AppConfig.
void ReadUpdateVersions();

// Connects the main menu's updates command to ShowUpdatesForm, after the main window's own handler, which checks the command first.
void RegisterUpdatesCommand(TKarvex_MainForm& mainForm);

// The menu command's target, after the main window's own check of the command: the window, modal.
// Nothing without a database connection or outside a super-admin session.
void ShowUpdatesForm();
