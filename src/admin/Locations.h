#pragma once

#include "platform/db/Query.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace platform {
class DBGrid;
}

// The sites of the current system id. Manage mode creates and edits sites, makes one the default
// site and switches the running program to another one; choose mode only hands back the site the
// user picked for the change of site.
class TLocationsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultChosen = 1;
    static constexpr int ResultCancel = 2;
    static constexpr int ResultClosed = 11;
    static constexpr int GridId = 100;
    enum Mode { Manage = 0, Choose = 1 };

    explicit TLocationsForm(QWidget* parent = nullptr);
    ~TLocationsForm() override;

    QLabel* Label_Search = nullptr;
    QLineEdit* Edit_Search = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton_Add = nullptr;
    QToolButton* ToolButton_Edit = nullptr;
    QToolButton* ToolButton_SetStd = nullptr;
    QToolButton* ToolButton_ChangeLoc = nullptr;
    platform::DBGrid* DBGrid_Standorte = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "Schließen" (manage) or "wechseln" (choose)
    QPushButton* BitBtn2 = nullptr;  // "Abbrechen", choose mode only
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;  // the selected site's id
    platform::Query ZQuery_Standorte;

    void FormShow();
    void SetLocationsCaptions();
    void OpenLocations();
    void ZQuery_StandorteAfterScroll();
    void Edit_SearchChange();
    void ToolButton_AddClick();
    void ToolButton_EditClick();
    void ToolButton_SetStdClick();
    void ToolButton_ChangeLocClick();
    void BitBtn1Click();
    void DBGrid_StandorteDblClick();
    void FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseCurrentRow();
    int selectedId() const;
};

extern TLocationsForm* LocationsForm;

// The window of the program, created on first use.
TLocationsForm& LocationsDialog();

// 0 manage the sites, 1 choose a site.
extern int LocationsMode;
// The chosen site's id in choose mode (the opener sets -1 before).
extern int LocationsResultID;

// Shows the sites dialog in the mode (made on its first use); its result.
int ShowLocationsForm(int mode);
// The sites dialog in choose mode: the chosen site's id, -1 when none was chosen.
int ChooseLocation();
