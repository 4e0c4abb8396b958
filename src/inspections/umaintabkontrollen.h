#pragma once

#include <QObject>

#include <optional>

class QButtonGroup;
class QComboBox;
class QDate;
class QDateEdit;
class QDateTime;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QToolButton;
class QWidget;
class TKarvex_MainForm;

namespace platform {
class DBGrid;
class DBRichMemo;
class DBText;
class Query;
struct CellPaint;
}  // namespace platform

// The user's saved settings of the inspections page (usersets row of grid 1100); a user without a
// row reads the defaults: all records, no id search, orders list off.
struct KontrollenPageSettings {
    int idx = 0;  // id search number, 0 for none
    int src = 0;  // 1: orders list shown
    int flt = 0;  // type filter index
};
KontrollenPageSettings ReadKontrollenPageSettings();

// The inspections page of the main window: the site's inspections with their installations,
// staff, firm, remarks and orders, the filter bar, the display of the current inspection, the
// button states and the page's commands. Takes the page, grids and buttons the main window holds
// and lays them out on the page.
class MainTabKontrollen : public QObject {
    Q_OBJECT
public:
    static constexpr int GridId = 1100;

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
    QLineEdit* Edit_Firma = nullptr;
    QLineEdit* Edit_FirmaMitarbeiter = nullptr;
    QToolButton* ToolButton_KontrollenAdd = nullptr;
    QToolButton* ToolButton_KontrollenEdit = nullptr;
    QToolButton* ToolButton_KontrollenDelete = nullptr;
    QToolButton* ToolButton_KontrollenDone = nullptr;
    QToolButton* ToolButton_KontrollenPrint = nullptr;
    QToolButton* ToolButton_KontrollenRefresh = nullptr;
    QToolButton* ToolButton_Kontrollen_ViewDetails = nullptr;
    QToolButton* ToolButton_Kontrollen_ViewDetailsOff = nullptr;
    QToolButton* ToolButton_ViewPDF = nullptr;
    QToolButton* ToolButton_ViewKontrollDetails = nullptr;
    QToolButton* ToolButton_PrintKontrollDetails = nullptr;
    QToolButton* ToolButton_KontrollAnlageAdd = nullptr;
    QToolButton* ToolButton_KontrollAnlageDelete = nullptr;
    QToolButton* ToolButton_KontrollenExpertAdd = nullptr;
    QToolButton* ToolButton_KontrollenExpertDelete = nullptr;
    QToolButton* ToolButton_KontrollenExpertValidity = nullptr;
    QToolButton* ToolButton_KontrollenExternSave = nullptr;
    QToolButton* ToolButton_KontrollenExternClear = nullptr;
    QToolButton* ToolButton_KontrolleAnmerkungOffice = nullptr;

    // Built here.
    QWidget* Panel_TabKontrolle_TopFilter = nullptr;
    QWidget* Panel_TabKontrolle_Top = nullptr;
    QWidget* Panel_TabKontrolle_TopLeft = nullptr;
    QWidget* Panel_TabKontrolle_TopRight = nullptr;
    QWidget* Panel_TabKontrolle_AllBottom = nullptr;
    QWidget* Panel13 = nullptr;  // tool bar of the orders list, always hidden
    QDateEdit* DateTimePicker1 = nullptr;  // from
    QDateEdit* DateTimePicker2 = nullptr;  // to
    QLabel* Label_KontrollID = nullptr;
    QTabWidget* PageControl_Kontrollen = nullptr;
    QWidget* TabSheet_KontrollenDetails = nullptr;
    QWidget* TabSheet_KontrollenIntern = nullptr;
    QWidget* TabSheet_KontrollenExtern = nullptr;
    QWidget* TabSheet_KontrollenAnmerkungen = nullptr;
    QLabel* StaticText_KontrollenTyp = nullptr;
    QLabel* StaticText_KontrollenStatus = nullptr;
    platform::DBText* DBText2 = nullptr;  // the inspection's id
    QLabel* Label_Firma = nullptr;
    QLabel* Label_FirmaMitarbeiter = nullptr;
    QListWidget* ListBox_FirmaMitarbeiter = nullptr;
    platform::DBRichMemo* RichMemo1 = nullptr;  // the remarks, read-only

    // Routines of the module.
    void SetKontrollenCaptions();
    void SetKontrollenGridColumns();
    void OpenKontrollenQueries();
    void RefreshKontrollen();
    void RefreshKontrollUsers();
    void RefreshKontrollAnlagen();
    void RefreshKontrollenTab();
    void UpdateKontrolleStatus();
    void DisableKontrollenButtons();
    void DeleteKontrolle();
    void ViewKontrollPDF();
    void OpenKontrollAnmerkungOffice();

    // Handlers.
    void TabSheet_KontrollenShow();
    void BeforeKontrollenExitTab();
    void DateTimePicker1Change();
    void DateTimePicker2Change();
    void ComboBox_KontrollenFilterChange();
    void Edit_KontrollenFilterIDChange();
    void ToolButton_Kontrollen_ViewDetailsClick();
    void ToolButton_Kontrollen_ViewDetailsOffClick();
    void ZQuery_KontrollenAfterScroll();
    void ZQuery_KontrollAnlagenAfterScroll();
    void ZQuery_KontrollusersAfterScroll();
    void ToolButton_KontrollenDeleteClick();
    void ToolButton_KontrollenAddClick();
    void ToolButton_KontrollenEditClick();
    void ToolButton_KontrollenRefreshClick();
    void ToolButton_KontrollenPrintClick();

private:
    void buildPage(TKarvex_MainForm& form);
    void connectControls();
    void applyTypeFilter();
    void showOrdersList(bool show);
    void enableButtons();
    void paintKontrollen(platform::CellPaint& cell) const;
    bool hasRight() const;
    bool inspectionSelected() const;
    int currentKid() const;
    int currentStatus() const;
    void refreshKeeping(platform::Query& q);
    QString typeFilterText() const;

    platform::Query& m_kontrollen;
    platform::Query& m_anlagen;
    platform::Query& m_users;
    platform::Query& m_orders;
    QButtonGroup* m_ordersSwitch = nullptr;
    int m_lastKontrollID = -1;
    bool m_opening = false;
};

// The statements of the detail lists, for the site bound as :locid.
void SetKontrollAnlagenSql(platform::Query& q);
void SetKontrollUsersSql(platform::Query& q);
void SetKontrollDetailsSql(platform::Query& q);

// The four lists of the page: the site's inspections started between `von` and `bis`, still open,
// or with the searched id, and their installations, staff and orders linked to them.
struct KontrollenLists {
    platform::Query& kontrollen;
    platform::Query& anlagen;
    platform::Query& users;
    platform::Query& orders;
};
void OpenKontrollenLists(const KontrollenLists& lists, const QDate& von, const QDate& bis, std::optional<int> searchId);

// Removes an inspection that is not closed and has no orders, with its installation and staff
// rows, and clears the inspection of the damage reports that carry it, in one transaction.
// False (nothing changed) when it is closed, has orders or is gone.
bool DeleteKontrolleRows(int kid);

// The proposed file names of the stored report and of the remarks of inspection `kid` at `now`.
QString KontrollPdfFileName(int kid, const QDateTime& now);
QString KontrollAnmerkungFileName(int kid);

// The inspections page of the running program, once the module is registered.
extern MainTabKontrollen* MainTabKontrollenModule;
