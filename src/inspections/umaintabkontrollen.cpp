/*
 * Builds and drives the inspections page of the main window. It takes the frame's grids, edits and
 * buttons and lays them into a filter bar, the inspection list beside four inner pages, and an
 * orders list below. The inspection query is the master: OpenKontrollenLists opens it for a date
 * range or a searched id, then links the installations, staff and orders queries to it by kid, and
 * the orders query is also filtered to the current kid. Scroll callbacks refill the labels and
 * buttons; m_opening mutes them while the lists reopen. The filter index, orders switch and
 * searched id are read from usersets under GridId and saved back there.
 */
#include "inspections/umaintabkontrollen.h"

#include "inspections/InspectionsUi.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/umaintabkontrollen_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/OrderCodes.h"
#include "core/ToolIcons.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/Query.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/StandardIcons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace umaintabkontrollen;
using platform::named;

// Set by the constructor; the destructor clears it only while it still points at that instance.
MainTabKontrollen* MainTabKontrollenModule = nullptr;

namespace {

// Text colours for the status label (ZQuery_KontrollenAfterScroll) and the inspection rows
// (paintKontrollen).
const QColor Red(0xFF, 0, 0);
const QColor Blue(0, 0, 0xFF);
const QColor Green(0, 0x80, 0);
const QColor Brown(0x80, 0x40, 0);

// Creates a named child widget that takes ownership of the layout, with zero margins so nested
// panels add no space around their contents.
QWidget* panel(QWidget* parent, const char* name, QBoxLayout* layout)
{
    auto* w = named(new QWidget(parent), name);
    w->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

}  // namespace

// Returns the current user's saved settings for this grid. When no usersets row exists, the
// defaults of KontrollenPageSettings are returned unchanged.
KontrollenPageSettings ReadKontrollenPageSettings()
{
    KontrollenPageSettings settings;
    platform::Query sets(&DataModul->ZConnection);
    sets.sql() << QStringLiteral("select idx, src, flt from usersets where users_id = :uid and dbg = :dbg");
    sets.setParam(QStringLiteral("uid"), CurrentUser.Id);
    sets.setParam(QStringLiteral("dbg"), MainTabKontrollen::GridId);
    sets.open();
    if (!sets.isEmpty()) {
        settings.idx = sets.fieldByName(QStringLiteral("idx")).asInteger();
        settings.src = sets.fieldByName(QStringLiteral("src")).asInteger();
        // flt becomes the filter combo box index, and that box holds three entries (see
        // SetKontrollenCaptions). Clamping to 0..2 keeps a stored value out of range from
        // selecting a missing entry.
        settings.flt = std::clamp(sets.fieldByName(QStringLiteral("flt")).asInteger(), 0, 2);
    }
    return settings;
}

// Installations of each inspection. kakid is the column that OpenKontrollenLists links to the
// master's kid. Month_Jahr and LastMonth_Jahr show the two dates as a two-digit month, a dot and
// the year.
void SetKontrollAnlagenSql(platform::Query& q)
{
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral("select a.bezeichnung, a.hu_date as a_hudate, a.hu_lastdate as a_hulastdate,")
            << QStringLiteral("k.datum, k.typ, k.status, k.hu, k.huneu,")
            << QStringLiteral("ka.id as kaid, ka.anlage_id as ka_anlage_id, ka.kontroll_id as kakid,")
            << QStringLiteral("ka.hu_date as ka_hudate, ka.hu_lastdate as ka_hulastdate,")
            << QStringLiteral("CONCAT(DATE_FORMAT(ka.hu_date, '%m'), '.', YEAR(ka.hu_date)) as Month_Jahr,")
            << QStringLiteral("CONCAT(DATE_FORMAT(ka.hu_lastdate, '%m'), '.', YEAR(ka.hu_lastdate)) as LastMonth_Jahr")
            << QStringLiteral("from kontrollanlagen ka")
            << QStringLiteral("left join kontrollen k on (k.id = ka.kontroll_id)")
            << QStringLiteral("left join anlagen a on (a.id = ka.anlage_id)")
            << QStringLiteral("where k.locid = :locid")
            << QStringLiteral("order by bezeichnung asc");
}

// Staff of each inspection, linked by kontroll_id. Null name parts are replaced by empty strings,
// so a missing first or last name does not turn the whole Mitarbeiter into null. Expert_SetText is
// an asterisk for experts and empty otherwise.
void SetKontrollUsersSql(platform::Query& q)
{
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral("select u.id as uid, u.login, u.vorname, u.nachname, u.disact,")
            << QStringLiteral("CONCAT(COALESCE(u.vorname, ''), ' ', COALESCE(u.nachname, '')) as Mitarbeiter,")
            << QStringLiteral("ku.id as kuid, ku.kontroll_id, ku.datum, ku.validity, ku.expert,")
            << QStringLiteral("case ku.expert when 1 then '*' else '' end as Expert_SetText")
            << QStringLiteral("from kontrollusers ku")
            << QStringLiteral("left join users u on (ku.users_id = u.id)")
            << QStringLiteral("where u.locid = :locid")
            << QStringLiteral("order by Mitarbeiter ASC");
}

// Orders of the site, linked to the inspection by kontroll_id. A bauteil_id of -1 shows the
// free-text partbezeichnung instead of the part table's name. A user with neither first nor last
// name is shown by login.
void SetKontrollDetailsSql(platform::Query& q)
{
    q.close();
    q.sql().clear();
    q.sql() << QStringLiteral("select m.id as mid, m.anlage_id, a.bezeichnung as anlage, m.row_id, ar.rowname,")
            << QStringLiteral("m.bay_index, m.level, m.position, m.bins, m.bauteil_id, pg.bezeichnung as pgroup,")
            << QStringLiteral("case when m.bauteil_id = -1 then m.partbezeichnung else t.bezeichnung end as bauteil,")
            << QStringLiteral("m.beschreibung, m.plaintext, m.ticket, m.erstellt_user, u.login,")
            << QStringLiteral("case when COALESCE(u.vorname, '') = '' and COALESCE(u.nachname, '') = '' then u.login")
            << QStringLiteral("else CONCAT(COALESCE(u.vorname, ''), ' ', COALESCE(u.nachname, '')) end as Mitarbeiter,")
            << QStringLiteral("DATE_FORMAT(m.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt,")
            << QStringLiteral("m.status, m.risiko, m.kontroll_id,")
            << List_SetText(QStringLiteral("m.vlist")) + u','
            << Risiko_SetText(QStringLiteral("m.risiko")) + u','
            << OrderStatus_SetText(QStringLiteral("m.status")) + u','
            << QStringLiteral("m.emptying,")
            << Emptying_SetText(QStringLiteral("m.emptying"))
            << QStringLiteral("from mandate m")
            << QStringLiteral("left join anlagen a on (a.id = m.anlage_id)")
            << QStringLiteral("left join anlagenrows ar on (ar.id = m.row_id)")
            << QStringLiteral("left join teile t on (t.id = m.bauteil_id)")
            << QStringLiteral("left join users u on (u.id = m.erstellt_user)")
            << QStringLiteral("left join teilegroups pg on (pg.id = m.group_id)")
            << QStringLiteral("where m.locid = :locid")
            << QStringLiteral("order by anlage, rowname, level, position, erstellt");
}

// Binds the data module's four shared queries, registers this instance, and takes the form's
// controls. Then it sets each query's key column, builds the page and connects the handlers.
MainTabKontrollen::MainTabKontrollen(TKarvex_MainForm& form)
    : QObject(&form),
      m_kontrollen(DataModul->ZQuery_Kontrollen),
      m_anlagen(DataModul->ZQuery_KontrollAnlagen),
      m_users(DataModul->ZQuery_Kontrollusers),
      m_orders(DataModul->ZQuery_KontrollDetails)
{
    MainTabKontrollenModule = this;
    TabSheet_Kontrollen = form.TabSheet_Kontrollen;
    DBGrid_Kontrollen = form.DBGrid_Kontrollen;
    DBGrid_KontrollAnlagen = form.DBGrid_KontrollAnlagen;
    DBGrid_KontrollUsers = form.DBGrid_KontrollUsers;
    DBGrid_KontrollList = form.DBGrid_KontrollList;
    ComboBox_KontrollenFilter = form.PageControl<QComboBox>("ComboBox_KontrollenFilter");
    Edit_KontrollenFilterID = form.PageControl<QLineEdit>("Edit_KontrollenFilterID");
    Edit_Firma = form.PageControl<QLineEdit>("Edit_Firma");
    Edit_FirmaMitarbeiter = form.PageControl<QLineEdit>("Edit_FirmaMitarbeiter");
    // Each entry holds a reference to the member pointer, so the loop below stores the found
    // button in the member itself.
    const struct {
        QToolButton*& button;
        const char* name;
    } buttons[] = {{ToolButton_KontrollenAdd, "ToolButton_KontrollenAdd"},
                   {ToolButton_KontrollenEdit, "ToolButton_KontrollenEdit"},
                   {ToolButton_KontrollenDelete, "ToolButton_KontrollenDelete"},
                   {ToolButton_KontrollenDone, "ToolButton_KontrollenDone"},
                   {ToolButton_KontrollenPrint, "ToolButton_KontrollenPrint"},
                   {ToolButton_KontrollenRefresh, "ToolButton_KontrollenRefresh"},
                   {ToolButton_Kontrollen_ViewDetails, "ToolButton_Kontrollen_ViewDetails"},
                   {ToolButton_Kontrollen_ViewDetailsOff, "ToolButton_Kontrollen_ViewDetailsOff"},
                   {ToolButton_ViewPDF, "ToolButton_ViewPDF"},
                   {ToolButton_ViewKontrollDetails, "ToolButton_ViewKontrollDetails"},
                   {ToolButton_PrintKontrollDetails, "ToolButton_PrintKontrollDetails"},
                   {ToolButton_KontrollAnlageAdd, "ToolButton_KontrollAnlageAdd"},
                   {ToolButton_KontrollAnlageDelete, "ToolButton_KontrollAnlageDelete"},
                   {ToolButton_KontrollenExpertAdd, "ToolButton_KontrollenExpertAdd"},
                   {ToolButton_KontrollenExpertDelete, "ToolButton_KontrollenExpertDelete"},
                   {ToolButton_KontrollenExpertValidity, "ToolButton_KontrollenExpertValidity"},
                   {ToolButton_KontrollenExternSave, "ToolButton_KontrollenExternSave"},
                   {ToolButton_KontrollenExternClear, "ToolButton_KontrollenExternClear"},
                   {ToolButton_KontrolleAnmerkungOffice, "ToolButton_KontrolleAnmerkungOffice"}};
    for (const auto& b : buttons)
        b.button = form.PageControl<QToolButton>(b.name);

    // Key columns are the id aliases that the statements select (kid, kaid, kuid, mid).
    m_kontrollen.setKeyField(QStringLiteral("kid"));
    m_anlagen.setKeyField(QStringLiteral("kaid"));
    m_users.setKeyField(QStringLiteral("kuid"));
    m_orders.setKeyField(QStringLiteral("mid"));
    // buildPage moves the controls taken above, and connectControls uses the date pickers that
    // buildPage creates, so this order is required.
    buildPage(form);
    connectControls();
}

// Removes the scroll callbacks from the three queries that got one. These callbacks capture this,
// and the queries are held by the data module rather than by this object.
MainTabKontrollen::~MainTabKontrollen()
{
    for (platform::Query* q : {&m_kontrollen, &m_anlagen, &m_users})
        q->setAfterScroll({});
    if (MainTabKontrollenModule == this)
        MainTabKontrollenModule = nullptr;
}

// The page: the filter bar on top; below it the inspections (tool bar above the list) beside the
// four inner pages; the orders list at the bottom. The frame's tool bars and lists are moved in.
void MainTabKontrollen::buildPage(TKarvex_MainForm& form)
{
    auto toolBar = [&form](const char* name) { return form.PageControl<QToolBar>(name); };
    // The frame's own containers for the filter row and the list splitter. The controls are moved
    // out of them, and both containers are deleted at the end of this method.
    QWidget* frameRow = ComboBox_KontrollenFilter->parentWidget();
    QWidget* frameSplitter = DBGrid_Kontrollen->parentWidget();
    // The page's layout must be a QVBoxLayout, since page is used below without a check.
    auto* page = qobject_cast<QVBoxLayout*>(TabSheet_Kontrollen->layout());

    auto* filterRow = new QHBoxLayout;
    Panel_TabKontrolle_TopFilter = panel(TabSheet_Kontrollen, "Panel_TabKontrolle_TopFilter", filterRow);
    DateTimePicker1 = named(new QDateEdit(Panel_TabKontrolle_TopFilter), "DateTimePicker1");
    DateTimePicker2 = named(new QDateEdit(Panel_TabKontrolle_TopFilter), "DateTimePicker2");
    Label_KontrollID = named(new QLabel(Panel_TabKontrolle_TopFilter), "Label_KontrollID");
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        filterRow->addWidget(picker);
    }
    filterRow->addWidget(ComboBox_KontrollenFilter);
    filterRow->addSpacing(12);
    filterRow->addWidget(Label_KontrollID);
    filterRow->addWidget(Edit_KontrollenFilterID);
    Label_KontrollID->setBuddy(Edit_KontrollenFilterID);
    filterRow->addStretch(1);
    // The id filter accepts digits only, ten at most; KontrollSearchId reads the text back as the
    // searched id.
    Edit_KontrollenFilterID->setValidator(inspectionsui::digitsOnly(Edit_KontrollenFilterID));
    Edit_KontrollenFilterID->setMaxLength(10);
    Edit_KontrollenFilterID->setMaximumWidth(100);
    platform::fitToContents(ComboBox_KontrollenFilter);

    auto* left = new QVBoxLayout;
    Panel_TabKontrolle_TopLeft = panel(TabSheet_Kontrollen, "Panel_TabKontrolle_TopLeft", left);
    left->addWidget(toolBar("ToolBar_Kontrollen"));
    left->addWidget(DBGrid_Kontrollen, 1);

    auto* right = new QVBoxLayout;
    Panel_TabKontrolle_TopRight = panel(TabSheet_Kontrollen, "Panel_TabKontrolle_TopRight", right);
    PageControl_Kontrollen = named(new QTabWidget(Panel_TabKontrolle_TopRight), "PageControl_Kontrollen");
    right->addWidget(PageControl_Kontrollen);

    // Details: type, installations, id and status.
    auto* details = new QVBoxLayout;
    TabSheet_KontrollenDetails = panel(PageControl_Kontrollen, "TabSheet_KontrollenDetails", details);
    StaticText_KontrollenTyp = named(new QLabel(TabSheet_KontrollenDetails), "StaticText_KontrollenTyp");
    // The same bold font is reused for DBText2, which shows the current inspection's kid.
    QFont bold = StaticText_KontrollenTyp->font();
    bold.setBold(true);
    StaticText_KontrollenTyp->setFont(bold);
    platform::setTextColor(StaticText_KontrollenTyp, Blue);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(toolBar("ToolBar_KontrollenAnlagen"));
    typeRow->addWidget(StaticText_KontrollenTyp, 1);
    details->addLayout(typeRow);
    details->addWidget(DBGrid_KontrollAnlagen, 1);
    DBText2 = named(new platform::DBText(TabSheet_KontrollenDetails), "DBText2");
    DBText2->setFont(bold);
    DBText2->setDataSet(&m_kontrollen);
    DBText2->setFieldName(QStringLiteral("kid"));
    StaticText_KontrollenStatus = named(new QLabel(TabSheet_KontrollenDetails), "StaticText_KontrollenStatus");
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(DBText2);
    statusRow->addWidget(StaticText_KontrollenStatus, 1);
    details->addLayout(statusRow);

    // Intern: the staff.
    auto* intern = new QVBoxLayout;
    TabSheet_KontrollenIntern = panel(PageControl_Kontrollen, "TabSheet_KontrollenIntern", intern);
    intern->addWidget(toolBar("ToolBar_KontrollenExperts"));
    intern->addWidget(DBGrid_KontrollUsers, 1);

    // Extern: the firm and its employees.
    auto* extern_ = new QVBoxLayout;
    TabSheet_KontrollenExtern = panel(PageControl_Kontrollen, "TabSheet_KontrollenExtern", extern_);
    extern_->addWidget(toolBar("ToolBar_KontrollenExtern"));
    auto* firm = new QFormLayout;
    Label_Firma = named(new QLabel(TabSheet_KontrollenExtern), "Label_Firma");
    Label_FirmaMitarbeiter = named(new QLabel(TabSheet_KontrollenExtern), "Label_FirmaMitarbeiter");
    ListBox_FirmaMitarbeiter = named(new QListWidget(TabSheet_KontrollenExtern), "ListBox_FirmaMitarbeiter");
    auto* employees = new QVBoxLayout;
    employees->addWidget(Edit_FirmaMitarbeiter);
    employees->addWidget(ListBox_FirmaMitarbeiter, 1);
    firm->addRow(Label_Firma, Edit_Firma);
    firm->addRow(Label_FirmaMitarbeiter, employees);
    extern_->addLayout(firm, 1);

    // Anmerkungen: the remarks, read-only.
    auto* remarks = new QVBoxLayout;
    TabSheet_KontrollenAnmerkungen = panel(PageControl_Kontrollen, "TabSheet_KontrollenAnmerkungen", remarks);
    remarks->addWidget(toolBar("ToolBar_KontrolleAnmerkung"));
    RichMemo1 = named(new platform::DBRichMemo(TabSheet_KontrollenAnmerkungen), "RichMemo1");
    RichMemo1->setDataSet(&m_kontrollen);
    RichMemo1->setFieldName(QStringLiteral("anmerkung"));
    remarks->addWidget(RichMemo1, 1);
    // Tabs are added with empty titles; SetKontrollenCaptions names them by index 0 to 3, in this
    // order.
    for (QWidget* inner : {TabSheet_KontrollenDetails, TabSheet_KontrollenIntern, TabSheet_KontrollenExtern,
                           TabSheet_KontrollenAnmerkungen})
        PageControl_Kontrollen->addTab(inner, QString());

    auto* top = new QHBoxLayout;
    Panel_TabKontrolle_Top = panel(TabSheet_Kontrollen, "Panel_TabKontrolle_Top", top);
    auto* topSplitter = new QSplitter(Qt::Horizontal, Panel_TabKontrolle_Top);
    topSplitter->addWidget(Panel_TabKontrolle_TopLeft);
    topSplitter->addWidget(Panel_TabKontrolle_TopRight);
    // The list and the inner pages share the width 3:2.
    topSplitter->setStretchFactor(0, 3);
    topSplitter->setStretchFactor(1, 2);
    top->addWidget(topSplitter);

    auto* bottom = new QVBoxLayout;
    Panel_TabKontrolle_AllBottom = panel(TabSheet_Kontrollen, "Panel_TabKontrolle_AllBottom", bottom);
    Panel13 = toolBar("Panel13");
    bottom->addWidget(Panel13);
    bottom->addWidget(DBGrid_KontrollList, 1);

    // With the orders list hidden the top part takes the whole height.
    auto* parts = new QSplitter(Qt::Vertical, TabSheet_Kontrollen);
    parts->addWidget(Panel_TabKontrolle_Top);
    parts->addWidget(Panel_TabKontrolle_AllBottom);
    parts->setStretchFactor(0, 3);
    parts->setStretchFactor(1, 2);
    // Adding the filter panel and splitter to the page reparents every control that the frame's
    // containers held.
    page->addWidget(Panel_TabKontrolle_TopFilter);
    page->addWidget(parts, 1);
    // Must come after the moves above; a grid or the combo box still inside these containers would
    // be deleted along with them.
    delete frameSplitter;
    delete frameRow;

    // Plain text, so values taken from the database are never interpreted as rich text.
    for (QLabel* label : {Label_KontrollID, StaticText_KontrollenTyp, StaticText_KontrollenStatus, Label_Firma,
                          Label_FirmaMitarbeiter, static_cast<QLabel*>(DBText2)})
        label->setTextFormat(Qt::PlainText);
    RichMemo1->setReadOnly(true);

    const struct {
        QToolButton* button;
        QIcon icon;
    } icons[] = {{ToolButton_KontrollenAdd, AddIcon()},
                 {ToolButton_KontrollenEdit, EditIcon()},
                 {ToolButton_KontrollenDelete, DeleteIcon()},
                 {ToolButton_KontrollenDone, platform::standardIcon(QStyle::SP_DialogApplyButton)},
                 {ToolButton_KontrollenPrint, PrintIcon()},
                 {ToolButton_KontrollenRefresh, RefreshIcon()},
                 {ToolButton_Kontrollen_ViewDetails, ShowDetailsIcon()},
                 {ToolButton_Kontrollen_ViewDetailsOff, HideDetailsIcon()},
                 {ToolButton_ViewKontrollDetails, ShowDetailsIcon()},
                 {ToolButton_PrintKontrollDetails, PrintIcon()},
                 {ToolButton_ViewPDF, platform::standardIcon(QStyle::SP_FileIcon)},
                 {ToolButton_KontrollAnlageAdd, AddIcon()},
                 {ToolButton_KontrollAnlageDelete, DeleteIcon()},
                 {ToolButton_KontrollenExpertAdd, AddIcon()},
                 {ToolButton_KontrollenExpertDelete, DeleteIcon()},
                 {ToolButton_KontrollenExpertValidity, platform::standardIcon(QStyle::SP_DialogYesButton)},
                 {ToolButton_KontrollenExternSave, platform::standardIcon(QStyle::SP_DialogSaveButton)},
                 {ToolButton_KontrollenExternClear, platform::standardIcon(QStyle::SP_DialogDiscardButton)},
                 {ToolButton_KontrolleAnmerkungOffice, platform::standardIcon(QStyle::SP_DialogOpenButton)}};
    for (const auto& i : icons)
        i.button->setIcon(i.icon);

    // The exclusive group makes the two view buttons an on/off switch for the orders list,
    // starting at off.
    m_ordersSwitch = new QButtonGroup(this);
    m_ordersSwitch->setExclusive(true);
    for (QToolButton* b : {ToolButton_Kontrollen_ViewDetails, ToolButton_Kontrollen_ViewDetailsOff}) {
        b->setCheckable(true);
        m_ordersSwitch->addButton(b);
    }
    ToolButton_Kontrollen_ViewDetailsOff->setChecked(true);

    for (platform::DBGrid* grid : {DBGrid_Kontrollen, DBGrid_KontrollAnlagen, DBGrid_KontrollUsers, DBGrid_KontrollList})
        grid->setRowSelect(true);
    DBGrid_Kontrollen->setPaintHook([this](platform::CellPaint& cell) { paintKontrollen(cell); });
    // Builds a paint hook that centres the listed fields, matching field names without regard to
    // case.
    auto centred = [](std::initializer_list<const char*> fields) {
        QStringList names;
        for (const char* f : fields)
            names << QLatin1String(f);
        return [names](platform::CellPaint& cell) {
            if (names.contains(cell.fieldName, Qt::CaseInsensitive))
                cell.alignment = Qt::AlignCenter;
        };
    };
    DBGrid_KontrollAnlagen->setPaintHook(centred({"Month_Jahr", "LastMonth_Jahr"}));
    // The staff grid's paint hook belongs to its module (ExpertsListTab).
    DBGrid_KontrollList->setPaintHook([centre = centred({"risiko"})](platform::CellPaint& cell) {
        centre(cell);
        // Returns before reading the value when the cell belongs to another field or there is no
        // record.
        if (cell.fieldName.compare(QLatin1String("risiko"), Qt::CaseInsensitive) != 0 || !cell.dataSet
            || cell.dataSet->isEmpty())
            return;
        const int risiko = cell.value().toInt();
        if (risiko >= 1 && risiko <= 3) {
            cell.picture = RiskPicture(risiko, std::max(8, std::min(cell.rect.height() - 2, 16)));
            cell.text.clear();
        }
    });
}

void MainTabKontrollen::connectControls()
{
    // m_opening mutes these callbacks while OpenKontrollenQueries reopens the lists. That method
    // calls the three handlers itself once everything is open.
    m_kontrollen.setAfterScroll([this](platform::DataSet&) {
        if (!m_opening)
            ZQuery_KontrollenAfterScroll();
    });
    m_anlagen.setAfterScroll([this](platform::DataSet&) {
        if (!m_opening)
            ZQuery_KontrollAnlagenAfterScroll();
    });
    m_users.setAfterScroll([this](platform::DataSet&) {
        if (!m_opening)
            ZQuery_KontrollusersAfterScroll();
    });
    // Wraps each handler so it runs through RunGuarded. The handler is copied into the lambda, so
    // it outlives the commands table below.
    auto guarded = [](auto handler) { return [handler] { RunGuarded(handler); }; };
    const struct {
        QToolButton* button;
        std::function<void()> command;
    } commands[] = {{ToolButton_KontrollenDelete, [this] { ToolButton_KontrollenDeleteClick(); }},
                    {ToolButton_KontrollenAdd, [this] { ToolButton_KontrollenAddClick(); }},
                    {ToolButton_KontrollenEdit, [this] { ToolButton_KontrollenEditClick(); }},
                    {ToolButton_KontrollenRefresh, [this] { ToolButton_KontrollenRefreshClick(); }},
                    {ToolButton_KontrollenPrint, [this] { ToolButton_KontrollenPrintClick(); }},
                    {ToolButton_KontrollenDone, [this] { ToolButton_KontrollenDoneClick(); }},
                    {ToolButton_ViewPDF, [this] { ViewKontrollPDF(); }},
                    {ToolButton_KontrolleAnmerkungOffice, [this] { OpenKontrollAnmerkungOffice(); }},
                    {ToolButton_Kontrollen_ViewDetails, [this] { ToolButton_Kontrollen_ViewDetailsClick(); }},
                    {ToolButton_Kontrollen_ViewDetailsOff, [this] { ToolButton_Kontrollen_ViewDetailsOffClick(); }}};
    for (const auto& c : commands)
        connect(c.button, &QToolButton::clicked, this, guarded(c.command));
    // A double click on an inspection opens the same edit as the edit button.
    connect(DBGrid_Kontrollen, &platform::DBGrid::dblClick, this, guarded([this] { ToolButton_KontrollenEditClick(); }));
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, guarded([this] { DateTimePicker1Change(); }));
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, guarded([this] { DateTimePicker2Change(); }));
    // activated is emitted only for a choice the user makes, so the setCurrentIndex calls
    // elsewhere in this file do not run the filter handler.
    connect(ComboBox_KontrollenFilter, &QComboBox::activated, this, guarded([this] { ComboBox_KontrollenFilterChange(); }));
    // textEdited fires only for user input, so setText and clear in code do not reopen the lists.
    connect(Edit_KontrollenFilterID, &QLineEdit::textEdited, this, guarded([this] { Edit_KontrollenFilterIDChange(); }));
}

// Inspection rights: the raudite flag set to 1, or the user is an expert.
bool MainTabKontrollen::hasRight() const
{
    return CurrentUser.raudite == 1 || CurrentUser.IsExpert;
}

bool MainTabKontrollen::inspectionSelected() const
{
    return m_kontrollen.active() && !m_kontrollen.isEmpty();
}

// Returns -1 when the list is inactive or empty; the orders filter then becomes kontroll_id = -1.
int MainTabKontrollen::currentKid() const
{
    return inspectionSelected() ? m_kontrollen.fieldByName(QStringLiteral("kid")).asInteger() : -1;
}

// Does not check for a record; the caller in this file tests inspectionSelected first.
int MainTabKontrollen::currentStatus() const
{
    return m_kontrollen.fieldByName(QStringLiteral("status")).asInteger();
}

// Index 1 (internal) selects typ 0 and index 2 (external) selects typ 1. Index 0 (all) and no
// selection give an empty filter.
QString MainTabKontrollen::typeFilterText() const
{
    switch (ComboBox_KontrollenFilter->currentIndex()) {
    case 1:
        return QStringLiteral("typ = 0");
    case 2:
        return QStringLiteral("typ = 1");
    default:
        return QString();
    }
}

void MainTabKontrollen::SetKontrollenCaptions()
{
    // Renames the page's tab in the main page control, when the main form exists.
    if (QTabWidget* pages = Karvex_MainForm ? Karvex_MainForm->MainPageControl : nullptr)
        pages->setTabText(pages->indexOf(TabSheet_Kontrollen), rsaudits);
    PageControl_Kontrollen->setTabText(0, rsnicety);
    PageControl_Kontrollen->setTabText(1, rsinternally);
    PageControl_Kontrollen->setTabText(2, rsexternally);
    PageControl_Kontrollen->setTabText(3, rsremarks);
    Label_KontrollID->setText(rskontrollid);
    Label_Firma->setText(rsextcompany);
    Label_FirmaMitarbeiter->setText(rsextemployees);
    const struct {
        QToolButton* button;
        const platform::ResourceString& hint;
    } hints[] = {{ToolButton_KontrollenAdd, rsaddaudit},
                 {ToolButton_KontrollenDelete, rsdelaudit},
                 {ToolButton_KontrollenEdit, rseditaudit},
                 {ToolButton_KontrollenDone, rsdoneaudit},
                 {ToolButton_ViewPDF, rsviewpdf},
                 {ToolButton_KontrollenPrint, rsprintaudits},
                 {ToolButton_Kontrollen_ViewDetails, rsviewdetails},
                 {ToolButton_Kontrollen_ViewDetailsOff, rsviewdetailsoff},
                 {ToolButton_KontrollenRefresh, rsrefresh},
                 {ToolButton_KontrollAnlageAdd, rsaddanlage},
                 {ToolButton_KontrollAnlageDelete, rsdelanlage},
                 {ToolButton_KontrollenExpertAdd, rsadduser},
                 {ToolButton_KontrollenExpertDelete, rsdeluser},
                 {ToolButton_KontrollenExpertValidity, rsuservalidity},
                 {ToolButton_KontrollenExternSave, rscompanysave},
                 {ToolButton_KontrollenExternClear, rscompanyclear},
                 {ToolButton_KontrolleAnmerkungOffice, rsofficeremarks}};
    for (const auto& h : hints)
        h.button->setToolTip(h.hint);
    ComboBox_KontrollenFilter->setToolTip(rsfilter);
    ComboBox_KontrollenFilter->clear();
    // The three entries in the order of the indexes used by typeFilterText and clamped in
    // ReadKontrollenPageSettings.
    ComboBox_KontrollenFilter->addItems({rsallrecords, rsinternaudits, rsexternaudits});

    const KontrollenPageSettings settings = ReadKontrollenPageSettings();
    ComboBox_KontrollenFilter->setCurrentIndex(settings.flt);
    // A restored id search shows all records, as typing it would.
    Edit_KontrollenFilterID->setText(settings.idx > 0 ? QString::number(settings.idx) : QString());
    // Checked after the filter index was restored, so a saved id overrides the saved filter.
    if (settings.idx > 0)
        ComboBox_KontrollenFilter->setCurrentIndex(0);
}

void MainTabKontrollen::SetKontrollenGridColumns()
{
    using Column = platform::DBGrid::Column;
    const platform::GridColors colors = ConfiguredGridColors();
    // A saved layout is only looked up with a users directory configured and a user id above 0.
    const bool userFiles = !AppConfig.UsersDir.isEmpty() && CurrentUser.Id > 0;
    const struct {
        platform::DBGrid* grid;
        QList<Column> columns;
    } grids[] = {
        {DBGrid_Kontrollen,
         {{QStringLiteral("kid"), rskontrollid, 100},
          {QStringLiteral("KW_Jahr"), rskwofyear, 80},
          {QStringLiteral("Wochentag"), rsweekday, 120},
          {QStringLiteral("start"), rsopening, 120},
          {QStringLiteral("dauer"), rsdays, 50},
          {QStringLiteral("Typ_SetText"), rsaudit, 130}}},
        {DBGrid_KontrollAnlagen,
         {{QStringLiteral("bezeichnung"), rsanlage, 200},
          {QStringLiteral("Month_Jahr"), rsbadge, 70},
          {QStringLiteral("LastMonth_Jahr"), rslast, 70}}},
        {DBGrid_KontrollUsers,
         {{QStringLiteral("datum"), rsdatum, 120},
          {QStringLiteral("Mitarbeiter"), rsmitarbeiter, 300},
          {QStringLiteral("Expert_SetText"), rsexpert, 80}}},
        {DBGrid_KontrollList,
         {{QStringLiteral("risiko"), rsrisiko, 40},
          {QStringLiteral("erstellt"), rscreate, 110},
          {QStringLiteral("mid"), rseintrag, 60},
          {QStringLiteral("anlage"), rsanlage, 120},
          {QStringLiteral("rowname"), rsrow, 60},
          {QStringLiteral("level"), rslevel, 60},
          {QStringLiteral("position"), rsposition, 200},
          {QStringLiteral("Emptying_SetText"), rsemptying, 100},
          {QStringLiteral("pgroup"), rsgroup, 160},
          {QStringLiteral("bauteil"), rspart, 350},
          {QStringLiteral("ticket"), rsticket, 100}}},
    };
    for (const auto& g : grids) {
        g.grid->setColors(colors);
        // When the lookup is skipped or LoadGridLayout fails, the default columns above are used;
        // colours are applied in every case.
        if (!userFiles || !LoadGridLayout(g.grid))
            g.grid->setColumns(g.columns);
    }
}

void MainTabKontrollen::TabSheet_KontrollenShow()
{
    // Panel13 is hidden on every showing of the page.
    Panel13->hide();
    SetKontrollenCaptions();
    ToolButton_ViewKontrollDetails->setEnabled(false);
    RichMemo1->setReadOnly(true);
    RichMemo1->setEnabled(false);
    // src 1 means the orders list was on; BeforeKontrollenExitTab stores 1 whenever the off button
    // is not checked.
    const bool ordersOn = ReadKontrollenPageSettings().src == 1;
    if (ordersOn) {
        ToolButton_Kontrollen_ViewDetails->setChecked(true);
        ToolButton_Kontrollen_ViewDetailsClick();
    } else {
        ToolButton_Kontrollen_ViewDetailsOff->setChecked(true);
        ToolButton_Kontrollen_ViewDetailsOffClick();
    }
    const QDate today = QDate::currentDate();
    {
        // With signals blocked, setting both dates does not reopen the lists twice; they are
        // opened once below, for the first to the last day of the current month.
        const QSignalBlocker b1(DateTimePicker1), b2(DateTimePicker2);
        DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
        DateTimePicker2->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    }
    // Queries are opened before the columns are set. DisableKontrollenButtons runs before
    // ZQuery_KontrollenAfterScroll, whose enableButtons call then sets the buttons for the current
    // record.
    OpenKontrollenQueries();
    SetKontrollenGridColumns();
    DisableKontrollenButtons();
    PageControl_Kontrollen->setCurrentIndex(0);
    ZQuery_KontrollenAfterScroll();
}

void MainTabKontrollen::BeforeKontrollenExitTab()
{
    // Settings are saved only for a logged-in user with an account above 0.
    if (!CurrentUser.LoggedIn || CurrentUser.Account <= 0)
        return;
    const std::optional<int> searchId = KontrollSearchId(Edit_KontrollenFilterID->text());
    // Stores the searched id (0 when none), 1 for orders on or 0 for off, and the filter index.
    // The index is raised to 0 when the box has no current item (-1).
    SaveUserSet(GridId, searchId.value_or(0), ToolButton_Kontrollen_ViewDetailsOff->isChecked() ? 0 : 1, 0, 0,
                std::max(0, ComboBox_KontrollenFilter->currentIndex()));
}

// Opens the master with the site and date range, and binds SearchKontrollID only when an id is
// given; SetKontrollenListSql builds its statement according to that flag. Each detail query is
// then linked to the master's kid through its own column, given its statement and site, and
// opened.
void OpenKontrollenLists(const KontrollenLists& lists, const QDate& von, const QDate& bis, std::optional<int> searchId)
{
    SetKontrollenListSql(lists.kontrollen, searchId.has_value());
    lists.kontrollen.setKeyField(QStringLiteral("kid"));
    lists.kontrollen.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    lists.kontrollen.setParam(QStringLiteral("von"), von);
    lists.kontrollen.setParam(QStringLiteral("bis"), bis);
    if (searchId)
        lists.kontrollen.setParam(QStringLiteral("SearchKontrollID"), *searchId);
    // Clears a type filter left from an earlier opening; OpenKontrollenQueries applies it again
    // when one is chosen.
    lists.kontrollen.setFiltered(false);
    lists.kontrollen.open();
    const struct {
        platform::Query& q;
        void (*sql)(platform::Query&);
        const char* link;
    } details[] = {{lists.anlagen, SetKontrollAnlagenSql, "kakid"},
                   {lists.users, SetKontrollUsersSql, "kontroll_id"},
                   {lists.orders, SetKontrollDetailsSql, "kontroll_id"}};
    for (const auto& d : details) {
        d.q.setMasterLink(&lists.kontrollen, QStringLiteral("kid"), QLatin1String(d.link));
        d.sql(d.q);
        d.q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        d.q.open();
    }
}

void MainTabKontrollen::OpenKontrollenQueries()
{
    {
        m_opening = true;
        // The scope guard resets m_opening even if opening throws, so the callbacks are not left
        // muted.
        const auto done = qScopeGuard([this] { m_opening = false; });
        const std::optional<int> searchId = KontrollSearchId(Edit_KontrollenFilterID->text());
        OpenKontrollenLists({m_kontrollen, m_anlagen, m_users, m_orders}, DateTimePicker1->date(),
                            DateTimePicker2->date(), searchId);
        // Set after opening, when the master stands on its first record, so the orders show only
        // that inspection.
        m_orders.setFilter(QStringLiteral("kontroll_id = ") + QString::number(currentKid()));
        m_orders.setFiltered(true);
        // The type filter moves to the first visible record, so the locate below runs on the
        // filtered list.
        if (ComboBox_KontrollenFilter->currentIndex() > 0)
            applyTypeFilter();
        if (searchId)
            m_kontrollen.locate(QStringLiteral("kid"), *searchId);
    }
    // Now run with callbacks live: details first, and the inspection last, so its labels and
    // buttons see the final state.
    ZQuery_KontrollAnlagenAfterScroll();
    ZQuery_KontrollusersAfterScroll();
    ZQuery_KontrollenAfterScroll();
}

// Applies the combo box's type filter and moves to the first record that passes it.
void MainTabKontrollen::applyTypeFilter()
{
    m_kontrollen.setFilter(typeFilterText());
    m_kontrollen.setFiltered(true);
    m_kontrollen.first();
}

// Either date change takes the same path.
void MainTabKontrollen::DateTimePicker1Change()
{
    DateTimePicker2Change();
}

// Any date change clears the id search and keeps the end no earlier than the start. For example,
// moving the start past the end sets the end to the start, with signals blocked so this handler
// does not run again.
void MainTabKontrollen::DateTimePicker2Change()
{
    Edit_KontrollenFilterID->clear();
    if (DateTimePicker2->date() < DateTimePicker1->date()) {
        const QSignalBlocker block(DateTimePicker2);
        DateTimePicker2->setDate(DateTimePicker1->date());
    }
    OpenKontrollenQueries();
    ZQuery_KontrollenAfterScroll();
}

// Changing the type clears the id search but filters the open list without reopening it.
void MainTabKontrollen::ComboBox_KontrollenFilterChange()
{
    Edit_KontrollenFilterID->clear();
    applyTypeFilter();
    ZQuery_KontrollenAfterScroll();
}

void MainTabKontrollen::Edit_KontrollenFilterIDChange()
{
    // With an id typed, the type filter is set to all and cleared, so the searched inspection is
    // not hidden. With the text emptied, the saved filter index returns.
    if (!Edit_KontrollenFilterID->text().isEmpty()) {
        ComboBox_KontrollenFilter->setCurrentIndex(0);
        m_kontrollen.setFilter(QString());
    } else {
        ComboBox_KontrollenFilter->setCurrentIndex(ReadKontrollenPageSettings().flt);
    }
    OpenKontrollenQueries();
    ZQuery_KontrollenAfterScroll();
}

void MainTabKontrollen::showOrdersList(bool show)
{
    Panel_TabKontrolle_AllBottom->setVisible(show);
}

void MainTabKontrollen::ToolButton_Kontrollen_ViewDetailsClick()
{
    ToolButton_Kontrollen_ViewDetails->setChecked(true);
    // The button stays checked, but the list is only shown when an inspection is selected and it
    // has orders.
    showOrdersList(inspectionSelected() && m_orders.active() && m_orders.recordCount() > 0);
}

void MainTabKontrollen::ToolButton_Kontrollen_ViewDetailsOffClick()
{
    ToolButton_Kontrollen_ViewDetailsOff->setChecked(true);
    showOrdersList(false);
}

void MainTabKontrollen::ZQuery_KontrollenAfterScroll()
{
    const int kid = currentKid();
    // Keeps the orders filter on the current kid after every move; with no inspection this is
    // kontroll_id = -1.
    if (m_orders.active()) {
        m_orders.setFilter(QStringLiteral("kontroll_id = ") + QString::number(kid));
        m_orders.setFiltered(true);
    }
    // Everything is cleared first, so an empty list leaves no values from the previous record.
    StaticText_KontrollenTyp->clear();
    StaticText_KontrollenStatus->clear();
    Edit_Firma->clear();
    ListBox_FirmaMitarbeiter->clear();
    Edit_FirmaMitarbeiter->clear();
    if (inspectionSelected()) {
        const int typ = m_kontrollen.fieldByName(QStringLiteral("typ")).asInteger();
        StaticText_KontrollenTyp->setText(KontrollTypText(typ));
        Edit_Firma->setText(m_kontrollen.fieldByName(QStringLiteral("firma")).asString());
        const QString firmam = m_kontrollen.fieldByName(QStringLiteral("firmam")).asString();
        if (!firmam.isEmpty())
            ListBox_FirmaMitarbeiter->addItems(firmam.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts));
    }
    enableButtons();
    // Without an inspection, or with the staff query closed, the orders list and status keep their
    // state and the status stays empty.
    if (!inspectionSelected() || !m_users.active())
        return;
    showOrdersList(ToolButton_Kontrollen_ViewDetails->isChecked() && m_orders.recordCount() > 0);
    // An empty type text means no status is shown.
    if (StaticText_KontrollenTyp->text().isEmpty())
        return;
    const int status = currentStatus();
    StaticText_KontrollenStatus->setText(KontrollStatusText(status));
    // NotEnoughData is red, InWork blue and Closed green. Any other status gets an invalid QColor,
    // passed on to setTextColor.
    const QColor statusColor = status == KontrollCodes::NotEnoughData ? Red
                               : status == KontrollCodes::InWork     ? Blue
                               : status == KontrollCodes::Closed     ? Green
                                                                     : QColor();
    platform::setTextColor(StaticText_KontrollenStatus, statusColor);
}

void MainTabKontrollen::paintKontrollen(platform::CellPaint& cell) const
{
    static const QStringList centredFields{QStringLiteral("KW_Jahr"), QStringLiteral("start"), QStringLiteral("dauer")};
    if (centredFields.contains(cell.fieldName, Qt::CaseInsensitive))
        cell.alignment = Qt::AlignCenter;
    // Selected rows keep the grid's selection colours; rows are also skipped when there is no
    // record.
    if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
        return;
    switch (cell.value(QStringLiteral("status")).toInt()) {
    case KontrollCodes::NotEnoughData:
        // NotEnoughData is red only when the inspection has no installations, and black otherwise.
        cell.textColor = cell.value(QStringLiteral("count_anlagen")).toInt() == 0 ? Red : QColor(Qt::black);
        break;
    case KontrollCodes::Paused:
        cell.textColor = DBGrid_Kontrollen->palette().color(QPalette::Dark);
        break;
    case KontrollCodes::InWork:
        cell.textColor = Blue;
        break;
    case KontrollCodes::Closed:
        // A closed inspection is brown when fanlage is not null, and green otherwise.
        cell.textColor = cell.value(QStringLiteral("fanlage")).isNull() ? Green : Brown;
        break;
    default:
        break;
    }
}

// Re-reads an open query and returns to the same record when its bookmark still exists after the
// refresh; otherwise the query stays where the refresh left it. A closed query is left alone.
void MainTabKontrollen::refreshKeeping(platform::Query& q)
{
    if (!q.active())
        return;
    const platform::Bookmark mark = q.bookmark();
    q.refresh();
    if (q.bookmarkValid(mark))
        q.gotoBookmark(mark);
}

// The kid is kept as well as the bookmark, so after the refresh the list returns to the same
// inspection by id when one was selected.
void MainTabKontrollen::RefreshKontrollen()
{
    m_lastKontrollID = currentKid();
    refreshKeeping(m_kontrollen);
    if (m_lastKontrollID > 0)
        m_kontrollen.locate(QStringLiteral("kid"), m_lastKontrollID);
}

void MainTabKontrollen::RefreshKontrollUsers()
{
    refreshKeeping(m_users);
    ZQuery_KontrollusersAfterScroll();
}

void MainTabKontrollen::RefreshKontrollAnlagen()
{
    refreshKeeping(m_anlagen);
}

// Stores the status of the current inspection, re-reads the three lists that show it, then calls
// FindActiveKontrolle.
void MainTabKontrollen::UpdateKontrolleStatus()
{
    StoreKontrolleStatus(m_kontrollen);
    for (platform::Query* q : {&m_kontrollen, &m_anlagen, &m_users})
        refreshKeeping(*q);
    FindActiveKontrolle();
}

// Full refresh: the details and orders, then the inspection, then the status. The three scroll
// handlers run last, details before the inspection as in OpenKontrollenQueries.
void MainTabKontrollen::RefreshKontrollenTab()
{
    RefreshKontrollUsers();
    RefreshKontrollAnlagen();
    refreshKeeping(m_orders);
    RefreshKontrollen();
    UpdateKontrolleStatus();
    ZQuery_KontrollAnlagenAfterScroll();
    ZQuery_KontrollusersAfterScroll();
    ZQuery_KontrollenAfterScroll();
}

// The button re-reads installations, staff and inspections only; orders, the status update and the
// scroll handlers are not run here.
void MainTabKontrollen::ToolButton_KontrollenRefreshClick()
{
    RefreshKontrollAnlagen();
    RefreshKontrollUsers();
    RefreshKontrollen();
}
