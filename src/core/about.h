#pragma once

#include "platform/db/Query.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace platform {
class DBGrid;
class DBMemo;
class DBNavigator;
class DBRichMemo;
}

// The about box: program facts for everybody; for administrators also the program's change
// history and the table of applied program and database versions.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    QToolBar* ToolBar1 = nullptr;  // the navigator of the history pages
    platform::DBNavigator* DBNavigator1 = nullptr;  // first, previous, next, last
    QToolButton* DBNavigator1_Refresh = nullptr;    // and refresh
    QTabWidget* PageControl1 = nullptr;  // the three pages below

    QWidget* TabSheet1 = nullptr;  // "Programm"
    QLabel* Label1 = nullptr;      // "Programm"
    QLabel* Label2 = nullptr;      // the program's name
    QLabel* Label3 = nullptr;      // "Version" and the four-part version
    QLabel* Label4 = nullptr;      // "System-ID"
    QLabel* Label5 = nullptr;      // the system id
    QLabel* Label6 = nullptr;      // "Datenbank"
    QLabel* Label7 = nullptr;      // the connection's protocol
    QLabel* Label10 = nullptr;     // "Version", schema version and modification date
    QLabel* Label8 = nullptr;      // "Hompage"
    QLabel* Label9 = nullptr;      // the home page, a link
    QLabel* Label11 = nullptr;     // user-interface library of the build
    QLabel* Label12 = nullptr;     // compiler of the build
    QLabel* Image1 = nullptr;      // "inc/logo.jpg"

    QWidget* TabSheet3 = nullptr;  // "Programm Historie"
    platform::DBRichMemo* RichMemo1 = nullptr;  // the program history

    QWidget* TabSheet2 = nullptr;  // "Datenbank Historie"
    platform::DBGrid* DBGrid1 = nullptr;  // the rows of appversion
    QGroupBox* GroupBox1 = nullptr;  // "Datenbank Update"
    platform::DBMemo* DBMemo1 = nullptr;  // the update text of the current row

    QPushButton* BitBtn1 = nullptr;  // OK

    platform::Query ZQuery_AppVersion;

    void FormCreate();
    void FormShow();
    void FormClose();
    void TabSheet1Show();
    void TabSheet2Show();
    void TabSheet3Show();
    void Label9Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageChanged(int index);
};

extern TAboutForm* AboutForm;

// The about box of the program, created on first use.
TAboutForm& AboutDialog();

// Opens the about box modally (the menu item "Über").
void ShowAboutBox();

// "%d.%d.%d.%d" of the program's own version.
QString ProgramFourPartVersion();

// The database server as its version string names it: "MariaDB 10.11.6" for
// "10.11.6-MariaDB-0+deb12u1", "MySQL 8.0.36" for a MySQL server; the protocol setting when the
// server gave no version.
QString DatabaseServerName(const QString& serverVersion, const QString& protocol);
