#pragma once

#include <QColor>
#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QToolButton;
class TKarvex_MainForm;

namespace platform {
class DBGrid;
class Query;
}  // namespace platform

// The repairs page's orders list: list choice, field filter, sort, the order's lists and parts,
// edit, delete and refresh, and the settings of grid 1400.
class uMainTabReparatur : public QObject {
    Q_OBJECT
public:
    static constexpr int GridId = 1400;

    explicit uMainTabReparatur(TKarvex_MainForm& mainForm);

    QComboBox* ComboBox_RepFilter = nullptr;
    QComboBox* ComboBox_RepUserFilter = nullptr;
    QComboBox* ComboBox_SortOrder = nullptr;
    QCheckBox* CheckBox_SortOrderOption = nullptr;
    QToolButton* ToolButton_RepEdit = nullptr;
    QToolButton* ToolButton_RepDel = nullptr;
    QToolButton* ToolButton_RepRefresh = nullptr;
    QToolButton* ToolButton_RepPrint = nullptr;
    platform::DBGrid* DBGrid_Mandate = nullptr;
    platform::DBGrid* DBGrid_MandatParts = nullptr;
    platform::DBGrid* DBGrid_MandatListen = nullptr;

    void ShowMandateTab();
    void LeaveMandateTab();
    void OpenMandates();
    void RefreshMandates();
    void SaveMandateTabSettings();
    // A typed text of the field filter (codes 2, 7, 8, 9, 10), applied to the rows read.
    void SetTypedFilter(int fieldCode, const QString& typed);
    void ToolButton_RepEditClick();
    void ToolButton_RepDelClick();
    void ToolButton_RepPrintClick();
    void ZQuery_MandateAfterScroll();

private:
    void fillChoices();
    void setGridColumns();
    int m_lastOrder = 0;
    bool m_filling = false;
};

// The text colour of an order's row by its status, clearing option and repaired flag; invalid for
// the grid's default.
QColor MandateTextColor(int status, int emptying, int repdone);

// The SQL data-set filter for a typed value of the field: fragment, " LIKE " and the text between
// "*" wildcards, quoted; empty for an empty text.
QString TypedMandateFilter(int fieldCode, const QString& typed);
