/*
 * Drives the inbox page, all through the one shared query DataModul->ZQuery_Inbox. OpenData_Inbox
 * rebuilds that query's SQL from the user's rights and the configuration. TInboxList moves the
 * grid and two filter combo boxes into one panel. A combo choice becomes an SQL fragment in
 * ListFilter, which applyFilter sets as the open query's filter. The scroll hook enables editing
 * per record, and the handlers open the report dialog and refresh lists afterwards. The
 * constructor registers the object in the global InboxList, which the free functions use to update
 * the button and panel, and the destructor clears it. m_filling is set while the combos are
 * refilled and is handed to their guarded handlers.
 */
#include "repairs/InboxList.h"

#include "repairs/InboxList_resstrings.h"
#include "repairs/RepairRecords.h"
#include "repairs/RepairsUi.h"
#include "repairs/inbox.h"

#include "documents/DruckenDialog.h"

#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

// Null while no list object exists, so the free functions below check it before use.
TInboxList* InboxList = nullptr;

std::vector<const platform::ResourceString*> inboxlist_ResourceStrings()
{
    return {KARVEX_INBOXLIST_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

platform::Query& inbox()
{
    return DataModul->ZQuery_Inbox;
}

}  // namespace

// Ids of 0 or less, such as the empty first combo item, give no fragment. Example: 12 gives
// "anlage_id = 12".
QString InboxInstallationFragment(int installationId)
{
    return installationId > 0 ? QStringLiteral("anlage_id = ") + QString::number(installationId) : QString();
}

// Reads CurrentUser at the time of the call. None or any unknown code gives an empty fragment, so
// the user does not narrow the list.
QString InboxUserFragment(int code)
{
    switch (code) {
    case InboxUserFilterCodes::OwnRecords:
        return QStringLiteral("erstellt_user = ") + QString::number(CurrentUser.Id);
    case InboxUserFilterCodes::ActiveInspection:
        return QStringLiteral("kontroll_id =") + QString::number(CurrentUser.ActiveInspectionId);
    case InboxUserFilterCodes::AllInspections:
        return QStringLiteral("kontroll_id > 0");
    default:
        return {};
    }
}

// Example: "anlage_id = 12" and "kontroll_id > 0" give "anlage_id = 12 and kontroll_id > 0". If
// one is empty the other is returned, and if both are empty the filter is empty.
QString InboxFilterText(const QString& installationFragment, const QString& userFragment)
{
    if (!installationFragment.isEmpty() && !userFragment.isEmpty())
        return installationFragment + QStringLiteral(" and ") + userFragment;
    return installationFragment.isEmpty() ? userFragment : installationFragment;
}

// Each line but the last ends in a comma. The last closes the select list because OpenData_Inbox
// follows it directly with the from clause.
QStringList InboxChangeColumns()
{
    return {QStringLiteral("date_format(ib.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt,"),
            QStringLiteral("date_format(ib.laststatus_date, '%d.%m.%Y - %H:%i') as updated,"),
            UserDisplayNameSql(QStringLiteral("uc")) + QStringLiteral(" as Created_Login,"),
            UserDisplayNameSql(QStringLiteral("uu")) + QStringLiteral(" as Updated_Login")};
}

// Left joins keep inbox rows whose related records are missing. The aliases uc and uu are the ones
// InboxChangeColumns reads.
QStringList InboxFromJoins()
{
    return {QStringLiteral("from inbox ib"),
            QStringLiteral("left join anlagen a on a.id = ib.anlage_id"),
            QStringLiteral("left join anlagenrows ar on ar.id = ib.row_id"),
            QStringLiteral("left join teile t on t.id = ib.bauteil_id"),
            QStringLiteral("left join teilegroups tg on tg.id = ib.group_id"),
            QStringLiteral("left join kontrollen k on k.id = ib.kontroll_id"),
            QStringLiteral("left join users uc on uc.id = ib.erstellt_user"),
            QStringLiteral("left join users uu on uu.id = ib.laststatus_user")};
}

// The SQL is rebuilt on every call because its conditions depend on the current user and the
// configuration.
void OpenData_Inbox()
{
    platform::Query& q = inbox();
    q.close();
    q.setKeyField(QStringLiteral("ibid"));
    q.sql().clear();
    q.sql() << QStringLiteral("select ib.id as ibid, ib.anlage_id, a.bezeichnung as anlage, ib.row_id, ar.rowname as reihe,")
            << QStringLiteral("ib.level, ib.position, ib.bins, ib.bincount, ib.group_id, tg.bezeichnung as pgroup, ib.bauteil_id,")
            << QStringLiteral("case when ib.bauteil_id = -1 then ib.partbezeichnung else t.bezeichnung end as bauteil,")
            << QStringLiteral("ib.risiko, ") + Risiko_SetText(QStringLiteral("ib.risiko")) + u','
            << QStringLiteral("ib.emptying, ") + Emptying_SetText(QStringLiteral("ib.emptying")) + u','
            << QStringLiteral("ib.beschreibung, ib.plaintext, ib.ticket,")
            << QStringLiteral("DAYNAME(ib.erstellt_date) as Wochentag, WEEKOFYEAR (ib.erstellt_date) as KW,")
            << QStringLiteral("ib.del_flag, ib.status, ") + Storno_SetText(QStringLiteral("ib.del_flag")) + u','
            << Status_SetText(StatusCodes::Report, QStringLiteral("ib.status")) + u','
            << QStringLiteral("ib.kontroll_id, k.start as kstart, k.status as kstatus,")
            << QStringLiteral("case k.typ when 0 then ") + DataModul->ZConnection.quote(rsinternalaudit)
                   + QStringLiteral(" when 1 then ") + DataModul->ZConnection.quote(rsexternalaudit)
                   + QStringLiteral(" else '' end as Kontroll_Typ,")
            << QStringLiteral("ib.erstellt_date, ib.erstellt_user, ib.laststatus_date, ib.laststatus_user,");
    for (const QString& line : InboxChangeColumns())
        q.sql() << line;
    for (const QString& line : InboxFromJoins())
        q.sql() << line;
    q.sql() << QStringLiteral("where ib.locid = :locid");
    // A user who is not logged in, with InboxView 1, sees only records created under
    // CurrentUser.Id. The parameter is bound only when its line was added.
    const bool ownOnly = !CurrentUser.LoggedIn && AppConfig.InboxView == 1;
    if (ownOnly)
        q.sql() << QStringLiteral("and ib.erstellt_user = :userid");
    // Inbox reviewers and experts see status −1 and 0, cancelled records included. Everyone else
    // sees only status −1 records that are not cancelled.
    if (CurrentUser.rinbox == 1 || CurrentUser.IsExpert)
        q.sql() << QStringLiteral("and ib.status in (-1, 0)");
    else
        q.sql() << QStringLiteral("and ib.status = -1 and ib.del_flag = 0");
    q.sql() << QStringLiteral("order by ib.risiko desc, a.bezeichnung, ib.row_id, ib.level, ib.position, ib.erstellt_date desc");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    if (ownOnly)
        q.setParam(QStringLiteral("userid"), CurrentUser.Id);
    q.open();
    // Calls the scroll handler directly so the edit button matches the record the freshly opened
    // query stands on.
    if (InboxList) {
        InboxList->ZQuery_InboxAfterScroll();
        InboxList->UpdatePanelVisibility();
    }
}

// Reloads the query and tries to stay on the same record. The bookmark is tried first. The id, if
// the record is still present, then takes precedence through locate. An empty list gives no id, so
// only the bookmark is tried.
void RefreshInboxKeepPosition()
{
    platform::Query& q = inbox();
    if (!q.active()) {
        OpenData_Inbox();
        return;
    }
    const platform::Bookmark mark = q.bookmark();
    const QVariant id = q.isEmpty() ? QVariant() : q.fieldByName(QStringLiteral("ibid")).asVariant();
    q.refresh();
    if (q.bookmarkValid(mark))
        q.gotoBookmark(mark);
    if (id.isValid())
        q.locate(QStringLiteral("ibid"), id);
    if (InboxList)
        InboxList->UpdatePanelVisibility();
}

// Takes the page's widgets from the form and moves the grid into a new panel with the filter row
// above it. That panel takes the grid's former place in the splitter.
TInboxList::TInboxList(TKarvex_MainForm& form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("InboxList"));
    InboxList = this;
    DBGrid_Inbox = form.DBGrid_Inbox;
    ToolButton_InboxEdit = form.PageControl<QToolButton>("ToolButton_InboxEdit");
    ToolButton_InboxPrint = form.PageControl<QToolButton>("ToolButton_InboxPrint");
    ComboBox_InBoxAnlagenFilter = form.PageControl<QComboBox>("ComboBox_InBoxAnlagenFilter");
    ComboBox_InBoxUserFilter = form.PageControl<QComboBox>("ComboBox_InBoxUserFilter");
    for (QComboBox* box : {ComboBox_InBoxAnlagenFilter, ComboBox_InBoxUserFilter})
        platform::fitToContents(box);

    // The list and its filters share one panel, in the grid's place on the page.
    auto* holder = qobject_cast<QSplitter*>(DBGrid_Inbox->parentWidget());
    Panel47 = new QFrame(form.TabSheet_Info);
    Panel47->setObjectName(QStringLiteral("Panel47"));
    auto* column = new QVBoxLayout(Panel47);
    column->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QHBoxLayout();
    Label1 = new QLabel(Panel47);
    Label1->setObjectName(QStringLiteral("Label1"));
    filters->addWidget(Label1);
    filters->addWidget(ComboBox_InBoxAnlagenFilter);
    Panel_InBox_UserFilter = new QFrame(Panel47);
    Panel_InBox_UserFilter->setObjectName(QStringLiteral("Panel_InBox_UserFilter"));
    auto* user = new QHBoxLayout(Panel_InBox_UserFilter);
    user->setContentsMargins(0, 0, 0, 0);
    user->addWidget(ComboBox_InBoxUserFilter);
    filters->addWidget(Panel_InBox_UserFilter);
    filters->addStretch(1);
    column->addLayout(filters);
    // The index must be read before addWidget moves the grid out of the splitter. Read afterwards,
    // indexOf would give −1.
    const int place = holder ? holder->indexOf(DBGrid_Inbox) : -1;
    column->addWidget(DBGrid_Inbox, 1);
    if (holder)
        holder->insertWidget(place, Panel47);
    ComboBox_InBoxAnlagenFilter->setMinimumContentsLength(18);
    ComboBox_InBoxUserFilter->setMinimumContentsLength(18);

    DBGrid_Inbox->setPaintHook([this](platform::CellPaint& cell) { DBGrid_InboxPrepareCanvas(cell); });
    inbox().setAfterScroll([this](platform::DataSet&) { ZQuery_InboxAfterScroll(); });
    // Stays disabled until the scroll handler has checked a current record.
    ToolButton_InboxEdit->setEnabled(false);
    // A double click on an empty list reaches no record; the viewport reports it.
    m_gridViewport = DBGrid_Inbox->viewport();
    m_gridViewport->installEventFilter(this);

    connect(ToolButton_InboxEdit, &QToolButton::clicked, this, guarded(this, &TInboxList::ToolButton_InboxEditClick));
    connect(ToolButton_InboxPrint, &QToolButton::clicked, this, guarded(this, &TInboxList::ToolButton_InboxPrintClick));
    connect(DBGrid_Inbox, &platform::DBGrid::dblClick, this, guarded(this, &TInboxList::DBGrid_InboxDblClick));
    // Both combo handlers also receive m_filling, which the Fill methods set while they rebuild
    // the items.
    connect(ComboBox_InBoxAnlagenFilter, &QComboBox::currentIndexChanged, this, guarded(this, &TInboxList::ComboBox_InBoxAnlagenFilterChange, m_filling));
    connect(ComboBox_InBoxUserFilter, &QComboBox::currentIndexChanged, this, guarded(this, &TInboxList::ComboBox_InBoxUserFilterChange, m_filling));
    SetCaptions();
}

TInboxList::~TInboxList()
{
    // DataModul can already be gone at shutdown. Otherwise the hook is cleared so the query no
    // longer calls into this destroyed object.
    if (DataModul)
        inbox().setAfterScroll({});
    // Clears the global only if it still points to this object.
    if (InboxList == this)
        InboxList = nullptr;
}

bool TInboxList::eventFilter(QObject* watched, QEvent* event)
{
    // Only when there is no current report. The event is routed to DBGrid_InboxDblClick and
    // consumed, so it is handled once. A user with full rights then reaches openReport(−1), the
    // call ToolButton_Add_InboxClick uses, and other users get the no-rights message. With a
    // record, the event passes on to the grid.
    if (watched == m_gridViewport && event->type() == QEvent::MouseButtonDblClick && currentReportId() <= 0) {
        RunGuarded([this] { DBGrid_InboxDblClick(); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TInboxList::SetCaptions()
{
    Label1->setText(rsfilter);
    ToolButton_InboxEdit->setToolTip(rseditreport);
    ToolButton_InboxPrint->setToolTip(rsprint);
}

// Both stored fragments and the query filter are cleared before reopening. The refill then puts
// both combos on their empty item while m_filling is set.
void TInboxList::ShowInboxList()
{
    SetCaptions();
    DBGrid_Inbox->setColors(ConfiguredGridColors());
    ListFilter.InboxInstallationFilter.clear();
    ListFilter.InboxUserFilter.clear();
    inbox().setFilter(QString());
    inbox().setFiltered(false);
    OpenData_Inbox();
    FillInboxAnlagenFilter();
    FillInboxUserFilter();
    UpdatePanelVisibility();
}

// Lists only installations at this location that have inbox entries. The empty first item carries
// 0, which InboxInstallationFragment turns into no condition.
void TInboxList::FillInboxAnlagenFilter()
{
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select distinct a.id as aid, a.bezeichnung from inbox ib")
            << QStringLiteral("join anlagen a on a.id = ib.anlage_id")
            << QStringLiteral("where a.locid = :locid")
            << QStringLiteral("order by a.bezeichnung");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();
    m_filling = true;
    ComboBox_InBoxAnlagenFilter->clear();
    ComboBox_InBoxAnlagenFilter->addItem(QString(), 0);
    for (q.first(); !q.eof(); q.next())
        ComboBox_InBoxAnlagenFilter->addItem(q.fieldByName(QStringLiteral("bezeichnung")).asString(),
                                             q.fieldByName(QStringLiteral("aid")).asInteger());
    ComboBox_InBoxAnlagenFilter->setCurrentIndex(0);
    m_filling = false;
}

// The items and the panel's visibility depend on login, InboxView and rights. Logged in with view
// 1: the all-audits item appears only for a reviewer who is also an inspector, and the panel shows
// only for reviewers. With view 2 the panel is shown. Not logged in with view 1 it is hidden. Any
// other InboxView value leaves the visibility as it was.
void TInboxList::FillInboxUserFilter()
{
    using namespace InboxUserFilterCodes;
    m_filling = true;
    QComboBox* box = ComboBox_InBoxUserFilter;
    box->clear();
    box->addItem(QString(), None);
    box->addItem(rsownrecords, OwnRecords);
    if (CurrentUser.LoggedIn && CurrentUser.ActiveInspectionId > 0)
        box->addItem(rsopenactiveaudit, ActiveInspection);
    const bool inspector = CurrentUser.raudite == 1 || CurrentUser.IsExpert;
    if (CurrentUser.LoggedIn && AppConfig.InboxView == 1) {
        const bool reviewer = CurrentUser.rinbox == 1 || CurrentUser.rrepe == 1 || CurrentUser.IsExpert;
        if (reviewer && inspector)
            box->addItem(rsallauditentries, AllInspections);
        Panel_InBox_UserFilter->setVisible(reviewer);
    } else if (CurrentUser.LoggedIn && AppConfig.InboxView == 2) {
        if (inspector)
            box->addItem(rsallauditentries, AllInspections);
        Panel_InBox_UserFilter->setVisible(true);
    } else if (!CurrentUser.LoggedIn && AppConfig.InboxView == 1) {
        Panel_InBox_UserFilter->setVisible(false);
    } else if (!CurrentUser.LoggedIn && AppConfig.InboxView == 2) {
        Panel_InBox_UserFilter->setVisible(true);
    }
    box->setCurrentIndex(0);
    m_filling = false;
}

void TInboxList::UpdatePanelVisibility()
{
    // The panel hides only when there are no rows and both filters are empty. A filter that
    // matches nothing still leaves the combos reachable.
    const bool rows = inbox().active() && !inbox().isEmpty();
    Panel47->setVisible(rows || !ComboBox_InBoxAnlagenFilter->currentText().isEmpty()
                        || !ComboBox_InBoxUserFilter->currentText().isEmpty());
}

// Filters the open query on the client without reloading. first() moves to the first record that
// matches.
void TInboxList::applyFilter()
{
    platform::Query& q = inbox();
    q.setFilter(InboxFilterText(ListFilter.InboxInstallationFilter, ListFilter.InboxUserFilter));
    q.setFiltered(true);
    q.first();
    UpdatePanelVisibility();
}

void TInboxList::ComboBox_InBoxAnlagenFilterChange()
{
    ListFilter.InboxInstallationFilter = InboxInstallationFragment(SelectedCode(ComboBox_InBoxAnlagenFilter));
    applyFilter();
}

void TInboxList::ComboBox_InBoxUserFilterChange()
{
    ListFilter.InboxUserFilter = InboxUserFragment(SelectedCode(ComboBox_InBoxUserFilter));
    applyFilter();
}

// Returns −1 for a closed or empty query. Callers test for a value above 0.
int TInboxList::currentReportId() const
{
    platform::Query& q = inbox();
    return q.active() && !q.isEmpty() ? q.fieldByName(QStringLiteral("ibid")).asInteger() : -1;
}

void ShowNoReportRightMessage()
{
    ShowNoRightMessage({&TUser::rinbox, &TUser::raudite, &TUser::rrepe}, true);
}

bool TInboxList::mayEditEveryReport() const
{
    return CurrentUser.rinbox == 1 || CurrentUser.raudite == 1 || CurrentUser.rrepe == 1 || CurrentUser.IsExpert;
}

// A report of one's own that is not cancelled (del_flag ≤ 0) and still new (status < 0).
bool TInboxList::isOwnNewReport() const
{
    platform::Query& q = inbox();
    return currentReportId() > 0 && q.fieldByName(QStringLiteral("erstellt_user")).asInteger() == CurrentUser.Id
           && q.fieldByName(QStringLiteral("del_flag")).asInteger() <= 0 && q.fieldByName(QStringLiteral("status")).asInteger() < 0;
}

void TInboxList::ZQuery_InboxAfterScroll()
{
    ToolButton_InboxEdit->setEnabled(currentReportId() > 0 && (mayEditEveryReport() || isOwnNewReport()));
}

// The id reaches the dialog through the global InboxEditID, and −1 asks for a new report. Returns
// true only when the dialog returns ResultSaved.
bool TInboxList::openReport(int id)
{
    InboxEditID = id;
    return platform::interaction().execDialog(InBoxDialog()) == TInBoxForm::ResultSaved;
}

// A user with full rights is moved afterwards to InboxResultID, when the dialog set one above 0.
// The author of a new report returns to the same id. Anyone else gets nothing.
void TInboxList::ToolButton_InboxEditClick()
{
    const int id = currentReportId();
    if (mayEditEveryReport()) {
        if (openReport(id)) {
            RefreshInboxKeepPosition();
            if (InboxResultID > 0)
                inbox().locate(QStringLiteral("ibid"), InboxResultID);
        }
    } else if (isOwnNewReport()) {
        if (openReport(id)) {
            RefreshInboxKeepPosition();
            inbox().locate(QStringLiteral("ibid"), id);
        }
    }
}

void TInboxList::DBGrid_InboxDblClick()
{
    if (mayEditEveryReport()) {
        ToolButton_InboxEditClick();
        return;
    }
    // A user without full rights gets the message on someone else's record. On their own record
    // they fall through to ToolButton_InboxEditClick, which still requires isOwnNewReport, so a
    // cancelled or processed own report does nothing.
    if (currentReportId() <= 0 || inbox().fieldByName(QStringLiteral("erstellt_user")).asInteger() != CurrentUser.Id) {
        ShowNoReportRightMessage();
        return;
    }
    ToolButton_InboxEditClick();
}

void TInboxList::ToolButton_Add_InboxClick()
{
    // With InBoxEntry 1, only logged-in users may add reports.
    if (AppConfig.InBoxEntry == 1 && !CurrentUser.LoggedIn)
        return;
    if (!openReport(-1))
        return;
    // Only lists on pages that are shown are refreshed, and only while their queries are open.
    if (m_form.PageShown(m_form.TabSheet_Info)) {
        RefreshInboxKeepPosition();
        inbox().locate(QStringLiteral("ibid"), InboxResultID);
    }
    // The lists of the other pages that show reports and orders, where they are open.
    TDataModul& d = *DataModul;
    auto refreshOpen = [](platform::Query& q) {
        if (q.active())
            q.refresh();
    };
    if (m_form.PageShown(m_form.TabSheet_Kontrollen))
        refreshOpen(d.ZQuery_KontrollDetails);
    if (m_form.PageShown(m_form.TabSheet_Reparaturen)) {
        for (platform::Query* q : {&d.ZQuery_MandateMeldeList, &d.ZQuery_MandatePartList, &d.ZQuery_Mandate,
                                   &d.ZQuery_RepStatusMeldungList, &d.ZQuery_RepStatusMeldungEntry})
            refreshOpen(*q);
        if (d.ZQuery_Mandate.active()) {
            // The scroll handler is called by hand so that lists depending on the refreshed
            // mandate record follow it before moving to InboxOrderID.
            if (d.ZQuery_Mandate.afterScroll())
                d.ZQuery_Mandate.afterScroll()(d.ZQuery_Mandate);
            if (InboxOrderID > 0)
                d.ZQuery_Mandate.locate(QStringLiteral("mid"), InboxOrderID);
        }
    }
}

void TInboxList::ToolButton_InboxPrintClick()
{
    if (currentReportId() <= 0)
        return;
    // Passes the current client filter and the grid, so the print can follow what the list shows.
    documents::ShowPrintDialog(ReportKinds::Inbox, currentReportId(), inbox().filter(), {DBGrid_Inbox});
}

void TInboxList::DBGrid_InboxPrepareCanvas(platform::CellPaint& cell) const
{
    const int status = cell.value(QStringLiteral("status")).toInt();
    const int cancelled = cell.value(QStringLiteral("del_flag")).toInt();
    // Selected cells keep their selection colours. Otherwise a cancelled record is drawn in the
    // palette's dark colour, which overrides the blue used for any status other than ReportNew.
    if (!cell.selected) {
        cell.textColor = Qt::black;
        if (status != RepairCodes::ReportNew)
            cell.textColor = QColor(0, 0, 255);
        if (cancelled == 1)
            cell.textColor = QApplication::palette().color(QPalette::Dark);
    }
    if (cell.fieldName == QLatin1String("risiko")) {
        const int risiko = cell.value().toInt();
        // Risk values 1 to 3 become a picture with no text. Any other value stays as text.
        if (risiko >= 1 && risiko <= 3) {
            cell.picture = RiskPicture(risiko);
            cell.text.clear();
        }
    }
}
