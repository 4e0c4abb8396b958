#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TKarvex_MainForm;

namespace platform {
class Connection;
class DBGrid;
}  // namespace platform

// What a close shows while it runs: a caption, a label and a bar from 0 to the maximum.
class StatusListProgress {
public:
    virtual ~StatusListProgress() = default;
    virtual void begin(const QString& caption, const QString& label, int maximum) = 0;
    // One item, before the statement that changes them all; an empty text keeps the one shown.
    virtual void show(const QString& caption, const QString& label) = 0;
    virtual void advance() = 0;
    virtual void end() = 0;
};

enum class StatusListClose {
    Closed,           // reported, its orders moved and (type 4) its parts booked
    AlreadyReported,  // reported before (here or on another workstation): nothing changed
    Unchanged,        // a type without a close step (3, 5), or no such list of the site
    ChangedSinceAsked,  // entries, orders or parts differ from what the question named: nothing changed
};

// What the close question of a list named: its entries, the orders the close moves and (type 4)
// each part it books with the amount and the stock before. The close compares it under its lock.
struct StatusListCloseState {
    struct Part {
        int id = 0;
        QString name;
        int total = 0;
        int stock = 0;
        bool operator==(const Part&) const = default;
    };
    int type = -1;
    QList<int> entries;  // statuslistentry ids
    QList<int> orders;   // mandate ids
    QList<Part> parts;   // by part id
    bool operator==(const StatusListCloseState&) const = default;
};

// Closes the site's list by its type in one transaction: types 0 and 2 send their orders to
// "waiting for clearing", type 1 marks its entries done, type 4 releases its orders, marks its
// entries done and lowers each part's stock by the amount booked on the list's orders (relative to
// the stock at that moment, so a correction made meanwhile stays). The list row is locked first,
// so a list reported meanwhile is never closed twice. A deadlock or cluster conflict re-runs the
// whole close once from its start; a failing statement, a lost connection included, leaves the
// list and everything on it as it was. With `asked`, the state its question named: a list that
// differs from it under the lock is not closed (ChangedSinceAsked).
StatusListClose CloseStatusList(platform::Connection& connection, int locationId, int userId, int slid,
                                StatusListProgress* progress = nullptr, const StatusListCloseState* asked = nullptr);

// The question asked before the site's list closes: what closing it changes, by its type (the
// orders it moves, the entries it marks done, each part it books out of stock with the stock
// before and after). Empty when closing changes nothing (no such list, reported, a type without a
// close step). `asked` receives the state the text names.
QString StatusListCloseQuestion(platform::Connection& connection, int locationId, int slid,
                                StatusListCloseState* asked = nullptr);

// The list id of a search text; none for a text that is no whole number of the id's range.
std::optional<int> SearchRepListID(const QString& text);

// The notice text for n open lists with entries.
QString StatusListNoticeMessage(int n);

// The notice row of the site's open lists that hold entries, refreshed from the database; the
// notice panel is shown while the notice table has rows and hidden when it has none.
void RefreshStatusListNotice();
// Whether the open-list notice matters for the current user (logout and the program's close).
bool HasStatusListNotice();

// The repairs page's report lists: date range, status and type filters, search by list id, the
// entries of the selected list, closing, removing entries and printing, and the settings of grid
// 1500.
class uMainTabRepMeldeList : public QObject {
    Q_OBJECT
public:
    static constexpr int GridId = 1500;

    explicit uMainTabRepMeldeList(TKarvex_MainForm& mainForm);
    ~uMainTabRepMeldeList() override;

    QDateEdit* DateTimePicker3 = nullptr;  // from
    QDateEdit* DateTimePicker4 = nullptr;  // to
    QComboBox* ComboBox_RepMessageFilter = nullptr;
    QComboBox* ComboBox_ListenTypFilter = nullptr;
    QLabel* Label_RepListSearch = nullptr;
    QLineEdit* RepList_Search_Edit = nullptr;
    platform::DBGrid* DBGrid_RepStatusMeldeList = nullptr;
    platform::DBGrid* DBGrid_RepStatusMeldeListEntry = nullptr;
    QFrame* Panel53 = nullptr;  // holds the entries
    QGroupBox* GroupBox2 = nullptr;
    QToolButton* ToolButton_RepMessageListDone = nullptr;
    QToolButton* ToolButton_RepMessageListDel = nullptr;
    QToolButton* ToolButton_RepMessageListPrint = nullptr;
    QToolButton* ToolButton_RepMessageListDetailsVisible = nullptr;
    QToolButton* ToolButton_RepMessageListDetailsVisibleOff = nullptr;
    QLabel* GroupBox_ListProgessLabel = nullptr;  // caption of the main window's progress panel

    void TabSheet_CallListShow() { ShowCallListTab(); }
    void TabSheet_CallListExit() { SaveCallListSettings(); }
    void ShowCallListTab();
    void SetCallListCaptions();
    void SetCallListGridColumns();
    void SaveCallListSettings();
    void OpenStatusLists();
    void ZQuery_RepStatusMeldungListAfterScroll();

    void DateTimePicker3Change();
    void DateTimePicker4Change();
    void ComboBox_RepMessageFilterChange();
    void ComboBox_ListenTypFilterChange();
    void RepList_Search_EditChange();
    void ToolButton_RepMessageListDetailsVisibleClick();
    void ToolButton_RepMessageListDetailsVisibleOffClick();

    // Inside the caller's transaction. Mode 0 takes the selected entry off its list when its order
    // waits for the clearing order alone (status 0); mode 1 deletes the selected list when it
    // holds no entry. Both re-read the list, the entry and the order under their locks and throw
    // StaleRecord when the list is no longer open, the entry no longer on it or the order moved on.
    void DeleteStatusListItem(int mode);
    void ToolButton_RepMessageListDelClick();
    void ToolButton_RepMessageListPrintClick();
    void ToolButton_RepMessageListDoneClick();
    // With `asked`, the state the close question named; a list changed since is not closed.
    void CloseSelectedStatusList(int slid, const StatusListCloseState* asked = nullptr);
    // The status report of the list (found by its id whatever the range and filters show) mailed
    // with its type text as context; lists of type 1 are not mailed.
    void MailStatusList(int slid);
    // Runs the step with the list query filtered to the list alone (the filter before handed to
    // it), and puts filter, list and entry back afterwards, also when the step fails.
    void withListAlone(int slid, const std::function<void(const QString& filter)>& step);

private:
    void buildControls(TKarvex_MainForm& mainForm);
    int selectedListId() const;
    // The print dialog for the list, found by its id also when the date range or a filter hide it.
    void printStatusList(int slid);
    // The list query opened again with the list shown whatever the range and status filter say.
    void openStatusLists(std::optional<int> alsoShow);
    void refreshLists(int slid);
    bool m_filling = false;
};

extern uMainTabRepMeldeList* MainTabRepMeldeList;
