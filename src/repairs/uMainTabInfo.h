#pragma once

#include <QObject>
#include <QString>

class QFrame;
class QGroupBox;
class QToolButton;
class TKarvex_MainForm;

namespace platform {
class Connection;
class DBGrid;
struct CellPaint;
}  // namespace platform

// Clearings confirmed on the info board since the last report, and the open type-1 list that
// collects them; both 0 after a report. Written only by uMainTabInfo, read by logout and the
// close of the program.
extern int EmptyingConfirmCount;
extern int EmptyingListID;

// The entry of the order on the reported list set done; false when it was done already (confirmed
// on another workstation meanwhile) or is no entry of that list.
bool SetStatusListEntryDone(platform::Connection& connection, int listId, int entryId);
// Every entry of the list done and the list reported now, together; false when the list was
// reported already (on another workstation) or does not exist.
bool MarkStatusListReported(platform::Connection& connection, int listId);

// The info board: the damage reports with their filters (TInboxList), the clearing work list whose
// rows users with the clearing right confirm one by one onto the site's open type-1 list, which is
// reported with a status mail when closed, and the notices.
class uMainTabInfo : public QObject {
    Q_OBJECT
public:
    static constexpr int InboxGridId = 1000;

    explicit uMainTabInfo(TKarvex_MainForm& mainForm);
    ~uMainTabInfo() override;

    QGroupBox* GroupBox1 = nullptr;  // "Meldungen": the damage reports
    QGroupBox* GroupBox_Emptying = nullptr;
    QWidget* Panel73 = nullptr;  // the clearing tool bar
    QToolButton* ToolButton_InboxEmptying = nullptr;
    QToolButton* ToolButton_InboxEmptyListDone = nullptr;
    QToolButton* ToolButton_InboxEmptyPrint = nullptr;
    platform::DBGrid* DBGrid_InboxEmptying = nullptr;
    platform::DBGrid* DBGrid_AdminInfo = nullptr;

    void SetInfoCaptions();
    void ShowInfoTab();
    void SetInfoGridColumns();
    void SaveInfoTabSettings();
    void OpenEmptyingOrders();
    void RefreshEmptyingOrders();
    void ConfirmEmptying();
    // The selected clearing row's order gets the status and clearing, now and by the current user,
    // while it still waits for that clearing (clearing needed, status below "blocked"); false when
    // it was changed meanwhile.
    bool SetEmptyingOrderStatus(int status, int emptying, int orderId);
    void CloseEmptyingList(int listId);
    void MailEmptyingList(int listId);

    void ToolButton_InboxEmptyingClick();
    void DBGrid_InboxEmptyingDblClick();
    void ToolButton_InboxEmptyListDoneClick();
    void ToolButton_InboxEmptyPrintClick();
    void ZQuery_InboxEmptyingAfterScroll();
    void DBGrid_InboxEmptyingPrepareCanvas(platform::CellPaint& cell) const;
    void DBGrid_AdminInfoPrepareCanvas(platform::CellPaint& cell) const;

    // Logout's question about clearings not yet reported; Yes reports them. False keeps the user.
    bool ConfirmLogoutWithUnreportedClearings();
    // The close of the program reports them without asking.
    void ReportPendingClearings();

private:
    void buildControls(TKarvex_MainForm& mainForm);
    void applyUserFilterPosition();
    void showEmptyingGroup();
    bool mayConfirm() const;

    TKarvex_MainForm& m_form;
};

extern uMainTabInfo* MainTabInfo;
