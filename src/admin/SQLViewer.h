#pragma once

#include "platform/db/Query.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

// The administrator's console on the program's database server (not modal): databases, tables
// and columns, any SQL text run on the program's one connection, results shown in the result
// window. While it is the active window the connection may point at the database chosen here;
// when another window of the program becomes active it is switched back to the configured one.
class TSQLViewerForm : public QWidget {
    Q_OBJECT
public:
    // A top-level window of its own (in the task bar); destroyed with `owner`.
    explicit TSQLViewerForm(QWidget* owner = nullptr);
    ~TSQLViewerForm() override;

    QGroupBox* GroupBox_Server = nullptr;
    QLabel* Label_Databases = nullptr;    // "Datenbanken"
    QComboBox* ComboBox_Database = nullptr;
    QListWidget* ListBox1 = nullptr;      // tables of the chosen database
    QLabel* Label_Tables = nullptr;       // "Tabellen"
    QComboBox* ComboBox_Tables = nullptr;
    QListWidget* ListBox2 = nullptr;      // columns of the chosen table
    QGroupBox* GroupBox_SQL = nullptr;
    QPlainTextEdit* SQLCommandEdit = nullptr;
    QPushButton* BitBtn4 = nullptr;       // "öffnen"
    QPushButton* BitBtn3 = nullptr;       // "speichern"
    QPushButton* BitBtn2 = nullptr;       // "ausführen"
    QPushButton* BitBtn1 = nullptr;       // "Schließen"
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel_Protocol = nullptr;
    QLabel* StatusPanel_Server = nullptr;
    QLabel* StatusPanel_Database = nullptr;

    platform::Query ZQuery;       // the user's statements; the result window shows it
    platform::Query ZQuery_Base;  // catalogue statements

    void FormShow();
    void FormActivate();
    void FormDeactivate();
    void ComboBox_DatabaseChange();
    void ComboBox_TablesChange();
    void SQLCommandEditChange();
    void BitBtn2Click();  // execute
    void BitBtn3Click();  // save the SQL text
    void BitBtn4Click();  // open an SQL file

    void LoadDatabaseList();
    void LoadTableList();
    void LoadColumnList();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool connectedMySql() const;
    // Points the shared connection at the database unless "SELECT DATABASE()" already names it.
    void selectDatabase(const QString& name);
    // Runs one of the viewer's own modal steps (result window, file dialogs): the viewer counts
    // as active meanwhile, and afterwards the rule applies to whichever window is active.
    void runOwnModal(const std::function<void()>& step);
    // After a failed statement: a lost connection is opened again on the chosen database.
    void recoverLostConnection();

    int m_ownModal = 0;
};

extern TSQLViewerForm* SQLViewerForm;

// The viewer of the program (a window of its own, owned by the main window), created on first use.
TSQLViewerForm& SQLViewerWindow();

// A text runs as a query with a result when it contains "select" or "show", case-sensitive.
bool IsResultQuery(const QString& text);

// A name as a quoted SQL identifier: in backticks, inner backticks doubled.
QString QuoteIdentifier(const QString& name);

// The menu command's target, after the main window's own check of the command: shows the viewer
// (made on its first use) and brings it to the front. Nothing without a database
// connection or outside a super-admin session; in developer mode, where the menu does not ask,
// the super-admin password is asked here.
void ShowSQLViewer();
// Closes the viewer when it is shown (at logout).
void CloseSQLViewer();
