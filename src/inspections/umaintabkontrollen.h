#pragma once

#include "core/Hooks.h"

#include <QObject>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TKarvex_MainForm;

namespace platform {
class DBGrid;
class Query;
struct CellPaint;
}  // namespace platform

// The inspections page of the main window: the site's inspections with their installations,
// staff and orders, the filter bar, the display of the current inspection, the button states and
// the delete command. Takes the page, grids and buttons the main window holds.
class MainTabKontrollen : public QObject {
    Q_OBJECT
public:
    explicit MainTabKontrollen(TKarvex_MainForm& form);
    ~MainTabKontrollen() override;

    // The main window's controls.
    QWidget* TabSheet_Kontrollen = nullptr;
    platform::DBGrid* DBGrid_Kontrollen = nullptr;
    platform::DBGrid* DBGrid_KontrollAnlagen = nullptr;
    platform::DBGrid* DBGrid_KontrollUsers = nullptr;
    platform::DBGrid* DBGrid_KontrollList = nullptr;
    QComboBox* ComboBox_KontrollenFilter = nullptr;
    QLineEdit* Edit_KontrollenFilterID = nullptr;
    QToolButton* ToolButton_KontrollenAdd = nullptr;
    QToolButton* ToolButton_KontrollenEdit = nullptr;
    QToolButton* ToolButton_KontrollenDelete = nullptr;
    QToolButton* ToolButton_KontrollenDone = nullptr;
    QToolButton* ToolButton_KontrollenPrint = nullptr;
    QToolButton* ToolButton_ViewPDF = nullptr;
    QToolButton* ToolButton_KontrollAnlageAdd = nullptr;
    QToolButton* ToolButton_KontrollAnlageDelete = nullptr;
    QToolButton* ToolButton_KontrollenExpertAdd = nullptr;
    QToolButton* ToolButton_KontrollenExpertDelete = nullptr;
    QToolButton* ToolButton_KontrollenExpertValidity = nullptr;

    // Built here.
    QDateEdit* DateTimePicker1 = nullptr;  // from
    QDateEdit* DateTimePicker2 = nullptr;  // to
    QLabel* Label_KontrollID = nullptr;
    QLabel* StaticText_KontrollenTyp = nullptr;
    QLabel* StaticText_KontrollenStatus = nullptr;

    // Run at the end of the inspection handler: the staff and firm controls follow the inspection.
    Hook<> inspectionShown;

    // Routines of the module.
    void SetKontrollenCaptions();
    void OpenKontrollenQueries();
    void RefreshKontrollenTab();
    void UpdateKontrolleStatus();
    void DisableKontrollenButtons();
    void DeleteKontrolle();

    // Handlers.
    void TabSheet_KontrollenShow();
    void DateTimePicker1Change();
    void DateTimePicker2Change();
    void ComboBox_KontrollenFilterChange();
    void Edit_KontrollenFilterIDChange();
    void ZQuery_KontrollenAfterScroll();
    void ToolButton_KontrollenDeleteClick();
    void ToolButton_KontrollenAddClick();
    void ToolButton_KontrollenEditClick();

private:
    void buildFilterBar();
    void applyTypeFilter();
    void paintKontrollen(platform::CellPaint& cell) const;
    bool hasRight() const;
    bool inspectionSelected() const;
    void refreshKeeping(platform::Query& q);

    platform::Query& m_kontrollen;
    platform::Query& m_anlagen;
    platform::Query& m_users;
    platform::Query& m_orders;
    bool m_opening = false;
};

// The statements of the detail lists, for the site bound as :locid.
void SetKontrollAnlagenSql(platform::Query& q);
void SetKontrollUsersSql(platform::Query& q);
void SetKontrollDetailsSql(platform::Query& q);

// Removes an inspection that is not closed and has no orders, with its installation and staff
// rows, and clears the inspection of the damage reports that carry it, in one transaction.
// False (nothing changed) when it is closed, has orders or is gone.
bool DeleteKontrolleRows(int kid);

// The inspections page of the running program, once the module is registered.
extern MainTabKontrollen* MainTabKontrollenModule;
