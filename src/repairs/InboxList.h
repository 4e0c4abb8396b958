#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QToolButton;
class TKarvex_MainForm;

namespace platform {
class DBGrid;
struct CellPaint;
}  // namespace platform

// The user-filter codes of the damage report list.
namespace InboxUserFilterCodes {
inline constexpr int None = 0;
inline constexpr int OwnRecords = 1;
inline constexpr int ActiveInspection = 5;
inline constexpr int AllInspections = 6;
}  // namespace InboxUserFilterCodes

// The refusal of a change to another user's or an already handled damage report: the rights that
// allow it (check-in, editing inspections or repairs; a qualified expert too).
void ShowNoReportRightMessage();

// (Re)builds and opens the damage report list (DataModul->ZQuery_Inbox) with the reports the
// user may see, then shows or hides the list's panel.
void OpenData_Inbox();
// Refreshes the list, returns to the same report and shows or hides the list's panel.
void RefreshInboxKeepPosition();

// The from clause of the report queries: inbox ib with its installation a, row ar, part t, part
// group tg, inspection k, creator uc and last changer uu; and the two formatted times and user
// names that go with them (erstellt, updated, Created_Login, Updated_Login).
QStringList InboxFromJoins();
QStringList InboxChangeColumns();

// The installation filter's fragment for an installation id (0: none), and the user filter's for
// a code; the filter text of both together.
QString InboxInstallationFragment(int installationId);
QString InboxUserFragment(int code);
QString InboxFilterText(const QString& installationFragment, const QString& userFragment);

// The damage report list on the info board: its panel with the two filters, the grid's colours
// and risk pictures, the edit and print buttons, the double click and the add command. It takes
// the main window's grid, buttons and filter lists and connects them.
class TInboxList : public QObject {
    Q_OBJECT
public:
    explicit TInboxList(TKarvex_MainForm& form);
    ~TInboxList() override;

    QFrame* Panel47 = nullptr;  // the list with its filters
    QLabel* Label1 = nullptr;   // "Filter"
    QComboBox* ComboBox_InBoxAnlagenFilter = nullptr;
    QFrame* Panel_InBox_UserFilter = nullptr;
    QComboBox* ComboBox_InBoxUserFilter = nullptr;
    QToolButton* ToolButton_InboxEdit = nullptr;
    QToolButton* ToolButton_InboxPrint = nullptr;
    platform::DBGrid* DBGrid_Inbox = nullptr;

    // The list as the info board shows it: opened, both filter lists filled.
    void ShowInboxList();
    void FillInboxAnlagenFilter();
    void FillInboxUserFilter();
    void SetCaptions();

    void ZQuery_InboxAfterScroll();
    void ToolButton_Add_InboxClick();
    void ToolButton_InboxEditClick();
    void DBGrid_InboxDblClick();
    void ToolButton_InboxPrintClick();
    void ComboBox_InBoxAnlagenFilterChange();
    void ComboBox_InBoxUserFilterChange();
    void DBGrid_InboxPrepareCanvas(platform::CellPaint& cell) const;

    // Shows the list's panel when the list has rows or a filter choice shows a text.
    void UpdatePanelVisibility();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mayEditEveryReport() const;
    bool isOwnNewReport() const;
    int currentReportId() const;
    void applyFilter();
    // Opens the dialog for the report; true on result 1.
    bool openReport(int id);

    TKarvex_MainForm& m_form;
    QObject* m_gridViewport = nullptr;  // watched; the grid may go before this list
    bool m_filling = false;
};

extern TInboxList* InboxList;
