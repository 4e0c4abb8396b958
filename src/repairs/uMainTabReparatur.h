#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QToolButton;
class TKarvex_MainForm;

namespace platform {
class DBGrid;
class DBRichMemo;
class Query;
}  // namespace platform

// The repairs page's orders list: list choice, field filter, sort, the order's lists and parts,
// edit, delete and refresh, and the settings of grid 1400.
class uMainTabReparatur : public QObject {
    Q_OBJECT
public:
    static constexpr int GridId = 1400;

    explicit uMainTabReparatur(TKarvex_MainForm& mainForm);
    ~uMainTabReparatur() override;

    QComboBox* ComboBox_RepFilter = nullptr;
    QComboBox* ComboBox_RepUserFilter = nullptr;
    QComboBox* ComboBox_RepUserFilterSets = nullptr;  // the field filter's value: a pick list or typed text
    QComboBox* ComboBox_SortOrder = nullptr;
    QCheckBox* CheckBox_SortOrderOption = nullptr;
    QToolButton* ToolButton_RepEdit = nullptr;
    QToolButton* ToolButton_RepDel = nullptr;
    QToolButton* ToolButton_RepRefresh = nullptr;
    QToolButton* ToolButton_RepPrint = nullptr;
    QToolButton* ToolButton_RepAdd = nullptr;
    QToolButton* ToolButton_RepDetailsVisible = nullptr;
    QToolButton* ToolButton_RepDetailsVisibleOff = nullptr;
    QFrame* Panel52 = nullptr;  // the detail area under the orders list
    QWidget* TabSheet_MandatDetailsInfo = nullptr;  // the detail page "Details"
    QLabel* Panel_MandatStatus = nullptr;
    QLabel* Label_MandatKontrolle = nullptr;
    QLabel* Label_MandatErstellt = nullptr;
    QLabel* DBText_MandatErstellt = nullptr;
    QLabel* Label_MandatUpdated = nullptr;
    QLabel* DBText_MandatUpdated = nullptr;
    QLabel* Label_MandatTicket = nullptr;
    QLabel* DBText_MandatTicket = nullptr;
    QLabel* Label_MandatBinCount = nullptr;
    QLabel* DBText_MandatBinCount = nullptr;
    QGroupBox* GroupBox_MandatBins = nullptr;
    QListWidget* ListBox_MandateBins = nullptr;
    QGroupBox* GroupBox_MandatBeschreibung = nullptr;
    platform::DBRichMemo* RichMemo_MandatBeschreibung = nullptr;
    platform::DBGrid* DBGrid_Mandate = nullptr;
    platform::DBGrid* DBGrid_MandatParts = nullptr;
    platform::DBGrid* DBGrid_MandatListen = nullptr;

    // The repairs page shown: the first page of both page controls, then the orders page.
    void TabSheet_ReparaturenShow();
    void ShowMandateTab();
    void LeaveMandateTab();
    void OpenMandates();
    void RefreshMandates();
    void SaveMandateTabSettings();
    // The field filter: the chosen field fills its values (a pick list, or a free edit field for
    // the typed fields) and clears the filter; a value sets it.
    void ComboBox_RepUserFilterChange();
    void FillRepFilterValues();
    void ComboBox_RepUserFilterSetsChange();
    void ToolButton_RepDetailsVisibleClick();
    void ToolButton_RepDetailsVisibleOffClick();
    void DBText_MandatTicketClick();
    void ToolButton_RepEditClick();
    void ToolButton_RepDelClick();
    void ToolButton_RepPrintClick();
    void ZQuery_MandateAfterScroll();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDetails(TKarvex_MainForm& mainForm);
    void setCaptions();
    void fillChoices();
    void setGridColumns();
    void setDetailsShown(bool shown);
    void applyFilter(const QString& filter);
    void innerPageChanged();
    void detailPageChanged();
    TKarvex_MainForm* m_form = nullptr;
    QWidget* m_innerPage = nullptr;
    QWidget* m_detailPage = nullptr;
    bool m_switching = false;
    QLabel* m_filterLabel = nullptr;
    QLabel* m_sortLabel = nullptr;
    int m_lastOrder = 0;
    bool m_filling = false;
};

// The text colour of an order's row by its status, clearing option and repaired flag; invalid for
// the grid's default.
QColor MandateTextColor(int status, int emptying, int repdone);

// The field filter's codes (the index of its fragment) and the code of the current clearings.
namespace RepFilterCodes {
inline constexpr int Installation = 0, Emptying = 1, Row = 2, Level = 3, Risk = 4, Group = 5, Part = 6,
                     Position = 7, Ticket = 8, Description = 9, Entry = 10, CurrentClearings = 11;
inline constexpr int CurrentClearingsValue = 4;  // the value of "aktuelle Beräumungs Aufträge"
}  // namespace RepFilterCodes

// Whether the field's value is typed text rather than chosen from a list.
bool IsTypedRepFilter(int fieldCode);

// The data-set filter for a value chosen from the field's pick list (an id, a code, or the level
// text); empty for an unknown field.
QString ChosenMandateFilter(int fieldCode, const QVariant& value);

// The data-set filter for a typed value of the field: fragment, " LIKE " and the text between
// "*" wildcards, quoted; empty for an empty text.
QString TypedMandateFilter(int fieldCode, const QString& typed);
