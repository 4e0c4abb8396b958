/*
 * Runs the info board's clearing work list. It loads the open entries of reported clearing lists
 * for this site into the data module's emptying query and shows them in a grid, where a user with
 * the clearing right confirms one row at a time. Each confirmation runs in one write transaction:
 * it rechecks the row under a lock, sets the entry done, moves the order to done and puts it on an
 * open status list, whose id and count are kept in EmptyingListID and EmptyingConfirmCount.
 * Closing that list marks it reported and mails it when due; this happens on the button, after the
 * last row is confirmed, at logout or at program close. Button states follow the query's
 * after-scroll hook, which the constructor attaches and the destructor removes.
 */
#include "repairs/uMainTabInfo.h"

#include "repairs/InboxList.h"
#include "repairs/RepairRecords.h"
#include "repairs/RepairRecords_resstrings.h"
#include "repairs/RepairsUi.h"
#include "repairs/uMainTabInfo_resstrings.h"
#include "repairs/uMainTabRepMeldeList.h"
#include "repairs/uMainTabRepMeldeList_resstrings.h"

#include "documents/DruckenDialog.h"
#include "documents/uMainMailSystem.h"

#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Session.h"
#include "core/ToolIcons.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_resstrings.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGroupBox>
#include <QPalette>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

int EmptyingConfirmCount = 0;
int EmptyingListID = 0;
// Set by the constructor; the destructor clears it only while it still points at that instance.
uMainTabInfo* MainTabInfo = nullptr;

// Expands the string list with KARVEX_RS_POINTER, giving one pointer per declared text in list
// order.
std::vector<const platform::ResourceString*> umaintabinfo_ResourceStrings()
{
    return {KARVEX_UMAINTABINFO_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

using platform::Query;

// Every clearing method reads and moves this one shared query, so its cursor is the row selected
// in the grid.
Query& emptyingOrders()
{
    return DataModul->ZQuery_InboxEmptying;
}

// A closed or empty query, or a current row whose mandat_id is null, counts as no row; the buttons
// and the confirmation check this before they read any field.
bool hasRow(const Query& q)
{
    return q.active() && !q.isEmpty() && !q.fieldByName(QStringLiteral("mandat_id")).isNull();
}

// Puts the widget into the splitter in the place of `inPlaceOf`.
void replaceInSplitter(QWidget* inPlaceOf, QWidget* widget)
{
    auto* holder = qobject_cast<QSplitter*>(inPlaceOf->parentWidget());
    // The new widget goes in at the old one's index; the caller must do this while the old widget
    // is still in the splitter, because indexOf no longer finds it once it has moved into a
    // layout. Outside a splitter nothing is inserted.
    if (holder)
        holder->insertWidget(holder->indexOf(inPlaceOf), widget);
}

// The list type as the clearing grid shows it, without the word "Beräumung" the column title
// already carries.
QString clearingCallTypeText(const QString& column)
{
    // Builds an SQL case expression that maps each list type code in the given column to its text;
    // OpenEmptyingOrders selects the result as the CallTyp_SetText column that the clearing grid
    // shows.
    return CodeTextCase(column,
                        {{RepairCodes::ListTypeClearingNeeded, rsemptyingnecessary},
                         {RepairCodes::ListTypeClearingDone, rsemptyingsucess},
                         {RepairCodes::ListTypeClearingAgain, rsemptyingagain},
                         {3, rsblocked},
                         {RepairCodes::ListTypeRepaired, rsrepdone},
                         {5, rsunhand}},
                        "CallTyp_SetText");
}

// What the clearing question names of a row: the order, its installation and row, its bins and
// their count.
struct ClearingShown {
    int order = 0;
    QString anlage;
    QString rowname;
    QString bins;
    QString bincount;
    // The defaulted equality compares all five fields, so any change to the order, installation,
    // row, bins or count makes a locked reread differ from what the user was asked.
    bool operator==(const ClearingShown&) const = default;
};

// Works on any data set with these field names: on the shared clearing query before asking, and on
// the locked query inside the transaction.
ClearingShown clearingShown(const platform::DataSet& row)
{
    auto text = [&row](const char* field) { return row.fieldByName(QLatin1String(field)).asString(); };
    return {row.fieldByName(QStringLiteral("mandat_id")).asInteger(), text("anlage"), text("rowname"), text("bins"),
            text("bincount")};
}

QString clearingQuestion(const ClearingShown& shown)
{
    const QString lineBreak = QStringLiteral("\n\r");
    // Only a bincount of exactly "1" picks the singular text. With anlage "H1", rowname "R2", bins
    // "4-6" and bincount "3", the question has three lines: "H1 - R2", "4-6" and "3 " followed by
    // the plural text and "?".
    const platform::ResourceString& cleared =
        shown.bincount == QLatin1String("1") ? rsregisteredbincompletelycleared : rsregisteredbinsccmpletelycleared;
    return shown.anlage + QStringLiteral(" - ") + shown.rowname + lineBreak + shown.bins + lineBreak + shown.bincount + u' '
           + cleared.text() + u'?';
}

// The entry's order as the question names it, read with the entry and the order locked; nullopt
// when the entry is gone.
std::optional<ClearingShown> lockedClearing(platform::Connection& connection, int sleid)
{
    Query entry(&connection);
    // "for update" locks the entry and the rows it joins until the caller's transaction ends, so
    // no other workstation can change them between this check and the updates that follow. A
    // deleted entry gives nullopt, which never equals a shown row, so the caller throws.
    entry.sql() << QStringLiteral("select sle.mandat_id, a.Bezeichnung as anlage, ar.rowname, m.bins, m.bincount")
                << QStringLiteral("from statuslistentry sle") << QStringLiteral("left join mandate m on m.id = sle.mandat_id")
                << QStringLiteral("left join anlagen a on a.id = m.anlage_id")
                << QStringLiteral("left join anlagenrows ar on ar.id = m.row_id") << QStringLiteral("where sle.id = :sleid")
                << QStringLiteral("for update");
    entry.setParam(QStringLiteral("sleid"), sleid);
    entry.open();
    if (entry.isEmpty())
        return std::nullopt;
    return clearingShown(entry);
}

}  // namespace

// Moves one entry from open (0) to done (1). The status = 0 condition makes a second confirmation
// of the same entry change no row, and the statuslist_id condition refuses an entry that belongs
// to another list.
bool SetStatusListEntryDone(platform::Connection& connection, int listId, int entryId)
{
    Query entry(&connection);
    entry.sql() << QStringLiteral("update statuslistentry set status = 1")
                << QStringLiteral("where id = :sleid and statuslist_id = :slid and status = 0");
    entry.setParam(QStringLiteral("sleid"), entryId);
    entry.setParam(QStringLiteral("slid"), listId);
    entry.execSql();
    return entry.rowsAffected() == 1;
}

namespace {

// The list reported inside the caller's transaction.
bool markReportedIn(platform::Connection& connection, int listId)
{
    // Sets every entry of the list done whatever its state, then sets the list itself only while
    // it is still unreported. The result comes from the list update alone. CloseEmptyingList
    // throws when it is false, so the entry update is rolled back with the rest of the
    // transaction.
    Query entries(&connection);
    entries.sql() << QStringLiteral("update statuslistentry set status = 1 where statuslist_id = :slid");
    entries.setParam(QStringLiteral("slid"), listId);
    entries.execSql();
    Query list(&connection);
    list.sql() << QStringLiteral("update statuslisten set status = 1, update_date = :now")
               << QStringLiteral("where id = :slid and status = 0");
    // The report time is the workstation's clock, not the database's.
    list.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    list.setParam(QStringLiteral("slid"), listId);
    list.execSql();
    return list.rowsAffected() == 1;
}

}  // namespace

bool MarkStatusListReported(platform::Connection& connection, int listId)
{
    bool reported = false;
    // The result leaves the lambda through the capture; the lambda returns true whether or not the
    // list changed.
    platform::runTransaction(connection, [&] {
        reported = markReportedIn(connection, listId);
        return true;
    });
    return reported;
}

uMainTabInfo::uMainTabInfo(TKarvex_MainForm& mainForm) : QObject(&mainForm), m_form(mainForm)
{
    setObjectName(QStringLiteral("MainTabInfo"));
    MainTabInfo = this;
    // Constructing the board resets both pending-report counters to 0.
    EmptyingConfirmCount = 0;
    EmptyingListID = 0;
    // The controls must exist before the hooks and connections below use them.
    buildControls(mainForm);

    // The hook keeps the buttons in step with the current row; the destructor takes it off again.
    emptyingOrders().setAfterScroll([this](platform::DataSet&) { ZQuery_InboxEmptyingAfterScroll(); });
    DBGrid_InboxEmptying->setPaintHook([this](platform::CellPaint& cell) { DBGrid_InboxEmptyingPrepareCanvas(cell); });
    DBGrid_AdminInfo->setPaintHook([this](platform::CellPaint& cell) { DBGrid_AdminInfoPrepareCanvas(cell); });

    connect(ToolButton_InboxEmptying, &QToolButton::clicked, this,
            guarded(this, &uMainTabInfo::ToolButton_InboxEmptyingClick));
    connect(ToolButton_InboxEmptyListDone, &QToolButton::clicked, this,
            guarded(this, &uMainTabInfo::ToolButton_InboxEmptyListDoneClick));
    connect(ToolButton_InboxEmptyPrint, &QToolButton::clicked, this,
            guarded(this, &uMainTabInfo::ToolButton_InboxEmptyPrintClick));
    connect(DBGrid_InboxEmptying, &platform::DBGrid::dblClick, this,
            guarded(this, &uMainTabInfo::DBGrid_InboxEmptyingDblClick));
    SetInfoCaptions();
    // The first screen shows before the database is there: its captions follow the language.
    connect(&session(), &Session::languageChanged, this, &uMainTabInfo::SetInfoCaptions);
    // Sets the first button states; with no open rows, confirm and print start disabled.
    ZQuery_InboxEmptyingAfterScroll();
}

uMainTabInfo::~uMainTabInfo()
{
    // The query belongs to the data module, so the hook is removed only while that module still
    // exists; this stops the query from calling into a destroyed board.
    if (DataModul)
        emptyingOrders().setAfterScroll({});
    if (MainTabInfo == this)
        MainTabInfo = nullptr;
}

void uMainTabInfo::buildControls(TKarvex_MainForm& mainForm)
{
    QWidget* page = mainForm.TabSheet_Info;
    DBGrid_InboxEmptying = mainForm.DBGrid_InboxEmptying;
    DBGrid_AdminInfo = mainForm.DBGrid_AdminInfo;
    ToolButton_InboxEmptying = mainForm.PageControl<QToolButton>("ToolButton_InboxEmptying");
    ToolButton_InboxEmptyListDone = mainForm.PageControl<QToolButton>("ToolButton_InboxEmptyListDone");
    ToolButton_InboxEmptyPrint = mainForm.PageControl<QToolButton>("ToolButton_InboxEmptyPrint");
    Panel73 = mainForm.PageControl<QToolBar>("Panel73");
    auto* inboxBar = mainForm.PageControl<QToolBar>("ToolBar_Inbox");
    // This is the inbox bar's old parent. It is hidden once the bar has moved into the report
    // group.
    QWidget* topRow = inboxBar->parentWidget();

    // The damage reports with their tool bar, and the clearings with theirs, each in its group.
    QWidget* reports = InboxList ? static_cast<QWidget*>(InboxList->Panel47) : mainForm.DBGrid_Inbox;
    GroupBox1 = named(new QGroupBox(page), "GroupBox1");
    // This runs before the list moves into the group's layout, so the splitter still knows the
    // list's index.
    replaceInSplitter(reports, GroupBox1);
    auto* reportColumn = new QVBoxLayout(GroupBox1);
    reportColumn->addWidget(inboxBar, 0, Qt::AlignTop);  // stays on top while the list is hidden
    reportColumn->addWidget(reports, 1);

    GroupBox_Emptying = named(new QGroupBox(page), "GroupBox_Emptying");
    // Same order as for the reports: the group takes the grid's splitter place before the grid
    // moves into it.
    replaceInSplitter(DBGrid_InboxEmptying, GroupBox_Emptying);
    auto* emptyingColumn = new QVBoxLayout(GroupBox_Emptying);
    emptyingColumn->addWidget(Panel73, 0, Qt::AlignTop);
    emptyingColumn->addWidget(DBGrid_InboxEmptying, 1);
    topRow->hide();

    // Confirming one clearing is a tick; closing the clearing list saves nothing, so no disk.
    ToolButton_InboxEmptying->setIcon(ToolIcon(QStringLiteral("object-select")));
    ToolButton_InboxEmptyListDone->setIcon(platform::standardIcon(QStyle::SP_DialogApplyButton));
    DBGrid_InboxEmptying->setRowSelect(true);
    DBGrid_AdminInfo->setRowSelect(true);
    // The group starts hidden; showEmptyingGroup shows it once the query has rows.
    GroupBox_Emptying->hide();
}

// Runs on every language change and each time the tab is shown; the inbox list's own captions are
// refreshed along with it.
void uMainTabInfo::SetInfoCaptions()
{
    GroupBox1->setTitle(rsinforeports);
    GroupBox_Emptying->setTitle(rsemptyingorders);
    ToolButton_InboxEmptying->setToolTip(rsconfirmemptying);
    ToolButton_InboxEmptyListDone->setToolTip(rscloseemptyinglist);
    ToolButton_InboxEmptyPrint->setToolTip(rsprintemptying);
    if (InboxList)
        InboxList->SetCaptions();
}

void uMainTabInfo::ShowInfoTab()
{
    // Without a database connection nothing is loaded and the tab keeps its current state.
    if (!DataModul->connected())
        return;
    // The filter position is applied after the inbox list is shown and before the clearings open;
    // the group's visibility is decided last, from the freshly opened rows.
    SetInfoCaptions();
    if (InboxList)
        InboxList->ShowInboxList();
    applyUserFilterPosition();
    OpenEmptyingOrders();
    showEmptyingGroup();
}

// The user filter's saved position; a position beyond the entries the user has now keeps the first.
void uMainTabInfo::applyUserFilterPosition()
{
    if (!InboxList)
        return;
    Query& sets = DataModul->ZQuery_UserSets;
    // Without user settings, or with none saved for the inbox grid, the box keeps its current
    // entry.
    if (!sets.active() || !sets.locate(QStringLiteral("dbg"), InboxGridId))
        return;
    const int position = sets.fieldByName(QStringLiteral("flt")).asInteger();
    QComboBox* box = InboxList->ComboBox_InBoxUserFilter;
    // Position 0 is already the first entry. In a box of four entries a saved 4 lies outside 0 to
    // 3, so it is ignored as well.
    if (position <= 0 || position >= box->count())
        return;
    {
        // The blocker stops the change signal while the index is set, so the filter handler runs
        // exactly once, called explicitly below.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(position);
    }
    InboxList->ComboBox_InBoxUserFilterChange();
}

void uMainTabInfo::showEmptyingGroup()
{
    if (!hasRow(emptyingOrders())) {
        GroupBox_Emptying->hide();
        return;
    }
    // A worker holds the clearing right, the repair right or expert status. mayConfirm is
    // narrower, so a worker with only the repair right sees the tool bar with confirm disabled.
    const bool worker = CurrentUser.remptyd == 1 || CurrentUser.rrepe == 1 || CurrentUser.IsExpert;
    // With InboxEmpty 2 only workers see the group at all; with any other setting everyone sees
    // the orders and only workers get the tool bar.
    if (AppConfig.InboxEmpty == 2) {
        GroupBox_Emptying->setVisible(worker);
        Panel73->setVisible(worker);
    } else {
        GroupBox_Emptying->show();
        Panel73->setVisible(worker);
    }
}

void uMainTabInfo::SetInfoGridColumns()
{
    // The default columns below are used only when no saved layout for the grid is loaded.
    const platform::GridColors colors = ConfiguredGridColors();
    DBGrid_InboxEmptying->setColors(colors);
    if (InboxList && !LoadUserGridLayout(InboxList->DBGrid_Inbox))
        InboxList->DBGrid_Inbox->setColumns({{QStringLiteral("risiko"), rsinfocolrisk.text(), 0, true},
                                             {QStringLiteral("ibid"), rsinfocolentry.text(), 0, true},
                                             {QStringLiteral("erstellt"), rsinfocolcreated.text(), 0, true},
                                             {QStringLiteral("anlage"), rsinfocolinstallation.text(), 0, true},
                                             {QStringLiteral("reihe"), rsinfocolrow.text(), 0, true},
                                             {QStringLiteral("level"), rsinfocollevel.text(), 0, true},
                                             {QStringLiteral("position"), rsinfocolposition.text(), 0, true},
                                             {QStringLiteral("Emptying_SetText"), rsinfocolemptying.text(), 0, true},
                                             {QStringLiteral("pgroup"), rsinfocolgroup.text(), 0, true},
                                             {QStringLiteral("bauteil"), rsinfocolpart.text(), 0, true},
                                             {QStringLiteral("ticket"), rsinfocolticket.text(), 0, true}});
    if (!LoadUserGridLayout(DBGrid_InboxEmptying))
        DBGrid_InboxEmptying->setColumns({{QStringLiteral("risiko"), rsinfocolrisk.text(), 0, true},
                                          {QStringLiteral("mandat_id"), rsinfocolentry.text(), 0, true},
                                          {QStringLiteral("updated"), rsinfocolupdated.text(), 0, true},
                                          {QStringLiteral("anlage"), rsinfocolinstallation.text(), 0, true},
                                          {QStringLiteral("rowname"), rsinfocolrow.text(), 0, true},
                                          {QStringLiteral("level"), rsinfocollevel.text(), 0, true},
                                          {QStringLiteral("position"), rsinfocolposition.text(), 0, true},
                                          {QStringLiteral("bincount"), rsinfocolbins.text(), 0, true},
                                          {QStringLiteral("CallTyp_SetText"), rsinfocolemptying.text(), 0, true},
                                          {QStringLiteral("groupname"), rsinfocolgroup.text(), 0, true},
                                          {QStringLiteral("bauteil"), rsinfocolpart.text(), 0, false},
                                          {QStringLiteral("ticket"), rsinfocolticket.text(), 0, true}});
}

void uMainTabInfo::SaveInfoTabSettings()
{
    // Nothing is saved without a connection or a real user id (above 0).
    if (!DataModul->connected() || CurrentUser.Id <= 0)
        return;
    if (InboxList)
        SaveUserGridLayout(InboxList->DBGrid_Inbox);
    SaveUserGridLayout(DBGrid_InboxEmptying);
    // currentIndex is -1 for an empty box, and qMax stores 0 then; applyUserFilterPosition ignores
    // 0.
    const int position = InboxList ? InboxList->ComboBox_InBoxUserFilter->currentIndex() : 0;
    SaveUserSet(InboxGridId, 0, 0, 0, 0, qMax(0, position));
}

void uMainTabInfo::OpenEmptyingOrders()
{
    Query& q = emptyingOrders();
    q.close();
    // Rows are keyed by the status list entry, so refresh and positioning follow entries, not
    // orders.
    q.setKeyField(QStringLiteral("sleid"));
    q.sql().clear();
    // Selects open entries (sle.status 0) of reported lists (sl.status 1) of types 0 and 2, for
    // orders at this location that still need clearing (emptying 2) and have a status below 3.
    // These are the same conditions the order update in SetEmptyingOrderStatus requires.
    q.sql() << QStringLiteral("select sl.id as slid, sle.id as sleid, m.id as mid, sle.statuslist_id, sle.mandat_id,")
            << QStringLiteral("sl.status as ListStatus,")
            << clearingCallTypeText(QStringLiteral("sl.typ")) + u','
            << Risiko_SetText(QStringLiteral("m.risiko")) + u','
            << Status_SetText(StatusCodes::Order, QStringLiteral("m.status")) + u','
            << QStringLiteral("m.emptying, ") + Emptying_SetText(QStringLiteral("m.emptying")) + u','
            << QStringLiteral("a.Bezeichnung as anlage, ar.rowname, m.level, m.position, m.bins, m.bincount,")
            << QStringLiteral("date_format(m.laststatus_date, '%d.%m.%Y - %H:%i') as updated,")
            << UserDisplayNameSql(QStringLiteral("uu")) + QStringLiteral(" as Updated_Mitarbeiter,")
            << QStringLiteral("case when m.bauteil_id = -1 then m.partbezeichnung else t.bezeichnung end as bauteil,")
            << QStringLiteral("m.ticket, m.risiko, m.status as AuftragStatus, tg.bezeichnung as groupname")
            << QStringLiteral("from mandate m")
            << QStringLiteral("join statuslistentry sle on sle.mandat_id = m.id")
            << QStringLiteral("join statuslisten sl on sl.id = sle.statuslist_id")
            << QStringLiteral("left join anlagen a on a.id = m.anlage_id")
            << QStringLiteral("left join anlagenrows ar on ar.id = m.row_id")
            << QStringLiteral("left join teile t on t.id = m.bauteil_id")
            << QStringLiteral("left join teilegroups tg on tg.id = m.group_id")
            << QStringLiteral("left join users uu on uu.id = m.laststatus_user")
            << QStringLiteral("where m.locid = :locid and sl.status = 1 and sle.status = 0")
            << QStringLiteral("and sl.typ in (0, 2) and m.emptying = 2 and m.status < 3")
            << QStringLiteral("order by anlage, rowname, position, m.laststatus_date desc");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();
    // Recomputes the buttons for the new result.
    ZQuery_InboxEmptyingAfterScroll();
}

void uMainTabInfo::RefreshEmptyingOrders()
{
    Query& q = emptyingOrders();
    // An open query is refreshed in place; a closed one is opened fresh.
    if (q.active())
        q.refresh();
    else
        OpenEmptyingOrders();
    // This only hides the group; showing it again is left to showEmptyingGroup through
    // ShowInfoTab.
    if (!hasRow(q))
        GroupBox_Emptying->hide();
    ZQuery_InboxEmptyingAfterScroll();
}

bool uMainTabInfo::mayConfirm() const
{
    // Only the clearing right allows confirming; the repair right and expert status do not.
    return CurrentUser.remptyd == 1;
}

void uMainTabInfo::ToolButton_InboxEmptyingClick()
{
    if (mayConfirm())
        ConfirmEmptying();
}

void uMainTabInfo::DBGrid_InboxEmptyingDblClick()
{
    // A double click takes the same path as the button.
    if (mayConfirm())
        ToolButton_InboxEmptyingClick();
}

void uMainTabInfo::ConfirmEmptying()
{
    // Checked again here because ConfirmEmptying is public and can be reached without the button
    // handlers.
    if (!RequireRight(&TUser::remptyd))
        return;
    Query& q = emptyingOrders();
    if (!hasRow(q))
        return;
    // The question's values are taken before asking, so the locked reread can be compared with
    // exactly what the user saw.
    const ClearingShown shown = clearingShown(q);
    if (!platform::interaction().confirm(clearingQuestion(shown)))
        return;
    const int slid = q.fieldByName(QStringLiteral("slid")).asInteger();
    const int sleid = q.fieldByName(QStringLiteral("sleid")).asInteger();
    const int mid = shown.order;

    // The entry moves only while it is still open: of two workstations confirming the same
    // clearing, the second finds it done and changes nothing. The order goes onto the open list in
    // the same transaction.
    platform::Connection& connection = DataModul->ZConnection;
    int listId = 0;
    const bool confirmed = RunWrite(connection, [&] {
        // The order and bins the question named, as they are under the lock.
        if (lockedClearing(connection, sleid) != shown)
            throw StaleRecord(rsemptyingchangedsinceasked);
        // A false from either update means another workstation changed the entry or the order
        // after the lock check. Both cases throw, so neither change is kept.
        if (!SetStatusListEntryDone(connection, slid, sleid)
            || !SetEmptyingOrderStatus(RepairCodes::OrderClearingDone, RepairCodes::EmptyingDone, mid))
            throw StaleRecord(rsemptyingchangedelsewhere);
        // The id of the open list the order joined, kept for closing it later.
        listId = PutOnOpenStatusList(RepairCodes::ListTypeClearingDone, mid);
    });
    // When RunWrite reports failure, for example after a StaleRecord, the list and the notice are
    // reloaded so the user sees the current state.
    if (!confirmed) {
        RefreshEmptyingOrders();
        RefreshStatusListNotice();
        return;
    }
    // Each confirmation overwrites the list id, adds one to the count and enables the close
    // button.
    EmptyingListID = listId;
    ++EmptyingConfirmCount;
    ToolButton_InboxEmptyListDone->setEnabled(true);
    RefreshEmptyingOrders();
    // When this was the last open row, the list is closed and reported at once.
    if (!hasRow(q))
        CloseEmptyingList(listId);
    RefreshStatusListNotice();
}

bool uMainTabInfo::SetEmptyingOrderStatus(int status, int emptying, int orderId)
{
    // Runs on the data module's connection, the same one ConfirmEmptying's transaction uses. The
    // where clause matches OpenEmptyingOrders, so only an order still waiting for clearing
    // changes, and exactly one changed row means success.
    Query order(&DataModul->ZConnection);
    order.sql() << QStringLiteral("update mandate set status = :status, emptying = :emptying,")
                << QStringLiteral("laststatus_date = :now, laststatus_user = :userid")
                << QStringLiteral("where id = :mid and emptying = 2 and status < 3");
    order.setParam(QStringLiteral("status"), status);
    order.setParam(QStringLiteral("emptying"), emptying);
    order.setParam(QStringLiteral("now"), QDateTime::currentDateTime());
    order.setParam(QStringLiteral("userid"), CurrentUser.Id);
    order.setParam(QStringLiteral("mid"), orderId);
    order.execSql();
    return order.rowsAffected() == 1;
}

void uMainTabInfo::CloseEmptyingList(int listId)
{
    // With nothing confirmed since the last report there is nothing to close. The check reads the
    // globals, while the update uses listId.
    if (EmptyingConfirmCount < 1 || EmptyingListID < 1)
        return;
    // A list reported on another workstation meanwhile was mailed there; it is not mailed again,
    // and the user is told that his clearings were reported there.
    bool reportedHere = false;
    bool reportedElsewhere = false;
    // There are three outcomes. Reported here commits and goes on. Reported elsewhere throws,
    // which rolls back the entry update, but still goes on to clear the counters without mailing.
    // Any other failure returns early and keeps the counters, so the list can be closed later.
    if (!RunWrite([&] {
            reportedHere = markReportedIn(DataModul->ZConnection, listId);
            reportedElsewhere = !reportedHere;
            if (reportedElsewhere)
                throw StaleRecord(rslistchangedelsewhere);
        })
        && !reportedElsewhere)
        return;
    EmptyingConfirmCount = 0;
    EmptyingListID = 0;
    ToolButton_InboxEmptyListDone->setEnabled(false);
    RefreshStatusListNotice();
    // The mail goes out only for a list reported here, and only when a status report mail is due.
    if (reportedHere && documents::MailDue(MailCodes::StatusReport))
        MailEmptyingList(listId);
}

void uMainTabInfo::MailEmptyingList(int listId)
{
    // Without the report list tab nothing is mailed.
    if (!MainTabRepMeldeList)
        return;
    TDataModul& d = *DataModul;
    // Refreshing first makes the newly reported list appear in the report queries before it is
    // looked up.
    if (d.ZQuery_RepStatusMeldungList.active()) {
        d.ZQuery_RepStatusMeldungList.refresh();
        if (d.ZQuery_RepStatusMeldungEntry.active())
            d.ZQuery_RepStatusMeldungEntry.refresh();
    }
    // withListAlone supplies a filter that narrows the report lists to this one list; it is handed
    // on through DruckenListFilter before the mail is sent.
    MainTabRepMeldeList->withListAlone(listId, [&](const QString& filter) {
        Query& lists = d.ZQuery_RepStatusMeldungList;
        // If the list cannot be found, no mail is sent.
        if (!lists.active() || !lists.locate(QStringLiteral("slid"), listId))
            return;
        DruckenListFilter = filter;
        documents::SendStatusListMail(listId, lists.fieldByName(QStringLiteral("CallTyp_SetText")).asString());
    });
}

void uMainTabInfo::ToolButton_InboxEmptyListDoneClick()
{
    if (!RequireRight(&TUser::remptyd))
        return;
    // Closes the list recorded by the last confirmation.
    CloseEmptyingList(EmptyingListID);
}

void uMainTabInfo::ToolButton_InboxEmptyPrintClick()
{
    Query& q = emptyingOrders();
    if (!hasRow(q))
        return;
    // The hook is taken off while the print dialog runs, so moves of the query during printing do
    // not toggle the buttons. The scope guard puts it back and recomputes the buttons even if the
    // dialog throws.
    const platform::DataSet::AfterScroll handler = q.afterScroll();
    q.setAfterScroll({});
    const auto reattach = qScopeGuard([&] {
        q.setAfterScroll(handler);
        ZQuery_InboxEmptyingAfterScroll();
    });
    documents::ShowPrintDialog(ReportKinds::Emptying, q.fieldByName(QStringLiteral("mid")).asInteger(), q.filter(),
                               {DBGrid_InboxEmptying});
}

void uMainTabInfo::ZQuery_InboxEmptyingAfterScroll()
{
    // When there is no data module, no row is assumed.
    const bool row = DataModul && hasRow(emptyingOrders());
    const bool pending = EmptyingConfirmCount != 0;
    ToolButton_InboxEmptyPrint->setEnabled(row);
    if (!row) {
        ToolButton_InboxEmptying->setEnabled(false);
        // Without rows the close button depends only on pending confirmations, so a list can still
        // be closed after its last row is gone; with rows it also needs the clearing right.
        ToolButton_InboxEmptyListDone->setEnabled(pending);
    } else {
        ToolButton_InboxEmptying->setEnabled(mayConfirm());
        ToolButton_InboxEmptyListDone->setEnabled(mayConfirm() && pending);
    }
}

void uMainTabInfo::DBGrid_InboxEmptyingPrepareCanvas(platform::CellPaint& cell) const
{
    if (cell.fieldName != QLatin1String("risiko"))
        return;
    // A positive risk shows its picture instead of the number; 0 or less keeps the text.
    const int risiko = cell.value().toInt();
    if (risiko > 0) {
        cell.picture = RiskPicture(risiko);
        cell.text.clear();
    }
}

void uMainTabInfo::DBGrid_AdminInfoPrepareCanvas(platform::CellPaint& cell) const
{
    // Selected cells are painted with red text on the palette's button colour; other cells keep
    // the grid's normal painting.
    if (!cell.selected)
        return;
    cell.textColor = QColor(255, 0, 0);
    cell.background = QApplication::palette().color(QPalette::Button);
}

bool uMainTabInfo::ConfirmLogoutWithUnreportedClearings()
{
    // With nothing pending, logout goes ahead without asking.
    if (EmptyingConfirmCount <= 0 || EmptyingListID <= 0)
        return true;
    // Answering no returns false and keeps the user logged in. Answering yes closes the list, and
    // logout goes ahead whatever the close achieved.
    if (!platform::interaction().confirm(rsclearingsnotreported.text() + QStringLiteral("\n\r") + rsclosereportsnow.text()))
        return false;
    CloseEmptyingList(EmptyingListID);
    return true;
}

void uMainTabInfo::ReportPendingClearings()
{
    // Same condition as the logout question, but without asking.
    if (EmptyingConfirmCount > 0 && EmptyingListID > 0)
        CloseEmptyingList(EmptyingListID);
}
