#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TKarvex_MainForm;

namespace platform {
class DBGrid;
class DBText;
class Query;
}  // namespace platform

// The statement of the parts list of a site (parameter :locid) in the order of the sort code
// (0 name, 1 supplier, 2 stock; no order for another code).
void SetPartsListSql(platform::Query& q, int sortCode, bool descending);

// The filter text of the parts tab's filter box entry; empty for "alle Datensätze".
QString PartsFilterText(int filterIndex);

// Records that refer to a part: orders naming it as damaged part, damage reports naming it and
// its bookings.
int PartUseCount(int partId);

// The parts page: the site's spare parts with supplier, group, stock and use; search, filter and
// sort; add, edit and delete; the supplier list and the part groups; the settings of grid 1300.
class uMainTabParts : public QObject {
    Q_OBJECT
public:
    static constexpr int GridId = 1300;

    explicit uMainTabParts(TKarvex_MainForm& mainForm);

    QLabel* Label_TeileSearch = nullptr;
    QLineEdit* Teile_Search_Edit = nullptr;
    QComboBox* ComboBox_TeileSearchField = nullptr;
    QComboBox* ComboBox_TeileSort = nullptr;
    QComboBox* ComboBox_TeileFilter = nullptr;
    QCheckBox* CheckBox_TeileSortOption = nullptr;
    platform::DBGrid* DBGrid_Teile = nullptr;
    QToolButton* ToolButton_PartAdd = nullptr;
    QToolButton* ToolButton_PartEdit = nullptr;
    QToolButton* ToolButton_PartDel = nullptr;
    QToolButton* ToolButton_LieferantList = nullptr;
    QToolButton* ToolButton_PartGroupList = nullptr;
    QLabel* Label_Lagerort = nullptr;
    QLabel* Label_Info = nullptr;
    platform::DBText* DBText_Lagerort = nullptr;
    platform::DBText* DBText_Info = nullptr;

    void ShowPartsTab();
    void SetPartsTabCaptions();
    void FillPartsTabBoxes(int src, int srt, int flt);
    void OpenParts();
    void RefreshParts();
    void DisablePartButtons();
    void EnablePartButtons();
    void ZQuery_PartsAfterScroll();
    void TabSheet_TeileExit();
    void Teile_Search_EditChange();
    void ComboBox_TeileSearchFieldChange();
    void ComboBox_TeileFilterChange();
    void CheckBox_TeileSortOptionChange();
    void ToolButton_PartAddClick();
    void ToolButton_PartEditClick();
    void DBGrid_TeileDblClick();
    void DeletePart();
    void ToolButton_LieferantListClick();
    void ToolButton_PartGroupListClick();

private:
    void setGridColumns();
    void setSortArrow();
    bool m_filling = false;
};
