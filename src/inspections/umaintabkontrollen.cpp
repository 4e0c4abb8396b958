#include "inspections/umaintabkontrollen.h"

#include "inspections/InspectionsUi.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Kontrolle.h"
#include "inspections/umaintabkontrollen_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Karvex_MainPrg_resstrings.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace umaintabkontrollen;
using inspectionsui::named;

MainTabKontrollen* MainTabKontrollenModule = nullptr;

namespace {

const QColor Red(0xFF, 0, 0);
const QColor Blue(0, 0, 0xFF);
const QColor Green(0, 0x80, 0);
const QColor Brown(0x80, 0x40, 0);

QString field(const platform::DataSet& q, const char* name)
{
    return q.fieldByName(QLatin1String(name)).asString();
}

}  // namespace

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
            << QStringLiteral("m.status, m.risiko, m.kontroll_id, m.emptying")
            << QStringLiteral("from mandate m")
            << QStringLiteral("left join anlagen a on (a.id = m.anlage_id)")
            << QStringLiteral("left join anlagenrows ar on (ar.id = m.row_id)")
            << QStringLiteral("left join teile t on (t.id = m.bauteil_id)")
            << QStringLiteral("left join users u on (u.id = m.erstellt_user)")
            << QStringLiteral("left join teilegroups pg on (pg.id = m.group_id)")
            << QStringLiteral("where m.locid = :locid")
            << QStringLiteral("order by anlage, rowname, level, position, erstellt");
}

bool DeleteKontrolleRows(int kid)
{
    platform::Connection& c = DataModul->ZConnection;
    c.exec(QStringLiteral("START TRANSACTION"));
    try {
        platform::Query check(&c);
        check.sql() << QStringLiteral("select k.status, (select count(*) from mandate m where m.kontroll_id = k.id) as orders")
                    << QStringLiteral("from kontrollen k where k.id = :kid for update");
        check.setParam(QStringLiteral("kid"), kid);
        check.open();
        if (check.isEmpty() || check.fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed
            || check.fieldByName(QStringLiteral("orders")).asInteger() > 0) {
            c.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        for (const char* sql : {"update inbox set kontroll_id = NULL where kontroll_id = :kid",
                                "delete from kontrollanlagen where kontroll_id = :kid",
                                "delete from kontrollusers where kontroll_id = :kid", "delete from kontrollen where id = :kid"}) {
            platform::Query q(&c, QLatin1String(sql));
            q.setParam(QStringLiteral("kid"), kid);
            q.execSql();
        }
        c.exec(QStringLiteral("COMMIT"));
        return true;
    } catch (...) {
        c.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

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
    ToolButton_KontrollenAdd = form.PageControl<QToolButton>("ToolButton_KontrollenAdd");
    ToolButton_KontrollenEdit = form.PageControl<QToolButton>("ToolButton_KontrollenEdit");
    ToolButton_KontrollenDelete = form.PageControl<QToolButton>("ToolButton_KontrollenDelete");
    ToolButton_KontrollenDone = form.PageControl<QToolButton>("ToolButton_KontrollenDone");
    ToolButton_KontrollenPrint = form.PageControl<QToolButton>("ToolButton_KontrollenPrint");
    ToolButton_ViewPDF = form.PageControl<QToolButton>("ToolButton_ViewPDF");
    ToolButton_KontrollAnlageAdd = form.PageControl<QToolButton>("ToolButton_KontrollAnlageAdd");
    ToolButton_KontrollAnlageDelete = form.PageControl<QToolButton>("ToolButton_KontrollAnlageDelete");
    ToolButton_KontrollenExpertAdd = form.PageControl<QToolButton>("ToolButton_KontrollenExpertAdd");
    ToolButton_KontrollenExpertDelete = form.PageControl<QToolButton>("ToolButton_KontrollenExpertDelete");
    ToolButton_KontrollenExpertValidity = form.PageControl<QToolButton>("ToolButton_KontrollenExpertValidity");

    m_kontrollen.setKeyField(QStringLiteral("kid"));
    m_anlagen.setKeyField(QStringLiteral("kaid"));
    m_users.setKeyField(QStringLiteral("kuid"));
    m_orders.setKeyField(QStringLiteral("mid"));
    buildFilterBar();
    for (platform::DBGrid* grid : {DBGrid_Kontrollen, DBGrid_KontrollAnlagen, DBGrid_KontrollUsers, DBGrid_KontrollList})
        grid->setRowSelect(true);
    DBGrid_Kontrollen->setPaintHook([this](platform::CellPaint& cell) { paintKontrollen(cell); });

    m_kontrollen.setAfterScroll([this](platform::DataSet&) {
        if (!m_opening)
            ZQuery_KontrollenAfterScroll();
    });
    auto guarded = [](auto handler) { return [handler] { RunGuarded(handler); }; };
    connect(ToolButton_KontrollenDelete, &QToolButton::clicked, this, guarded([this] { ToolButton_KontrollenDeleteClick(); }));
    connect(ToolButton_KontrollenAdd, &QToolButton::clicked, this, guarded([this] { ToolButton_KontrollenAddClick(); }));
    connect(ToolButton_KontrollenEdit, &QToolButton::clicked, this, guarded([this] { ToolButton_KontrollenEditClick(); }));
    connect(DBGrid_Kontrollen, &platform::DBGrid::dblClick, this, guarded([this] { ToolButton_KontrollenEditClick(); }));
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, guarded([this] { DateTimePicker1Change(); }));
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, guarded([this] { DateTimePicker2Change(); }));
    connect(ComboBox_KontrollenFilter, &QComboBox::activated, this, guarded([this] { ComboBox_KontrollenFilterChange(); }));
    connect(Edit_KontrollenFilterID, &QLineEdit::textEdited, this, guarded([this] { Edit_KontrollenFilterIDChange(); }));
}

MainTabKontrollen::~MainTabKontrollen()
{
    m_kontrollen.setAfterScroll({});
    if (MainTabKontrollenModule == this)
        MainTabKontrollenModule = nullptr;
}

void MainTabKontrollen::buildFilterBar()
{
    QWidget* bar = ComboBox_KontrollenFilter->parentWidget();
    auto* row = qobject_cast<QHBoxLayout*>(bar ? bar->layout() : nullptr);
    DateTimePicker1 = named(new QDateEdit(bar), "DateTimePicker1");
    DateTimePicker2 = named(new QDateEdit(bar), "DateTimePicker2");
    Label_KontrollID = named(new QLabel(bar), "Label_KontrollID");
    StaticText_KontrollenTyp = named(new QLabel(TabSheet_Kontrollen), "StaticText_KontrollenTyp");
    StaticText_KontrollenStatus = named(new QLabel(TabSheet_Kontrollen), "StaticText_KontrollenStatus");
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    Edit_KontrollenFilterID->setValidator(inspectionsui::digitsOnly(Edit_KontrollenFilterID));
    Edit_KontrollenFilterID->setMaxLength(10);
    for (QLabel* label : {Label_KontrollID, StaticText_KontrollenTyp, StaticText_KontrollenStatus})
        label->setTextFormat(Qt::PlainText);
    QFont bold = StaticText_KontrollenTyp->font();
    bold.setBold(true);
    StaticText_KontrollenTyp->setFont(bold);
    StaticText_KontrollenTyp->setStyleSheet(QStringLiteral("color: blue"));
    if (row) {
        row->insertWidget(0, DateTimePicker1);
        row->insertWidget(1, DateTimePicker2);
        row->insertWidget(row->indexOf(Edit_KontrollenFilterID), Label_KontrollID);
        row->addWidget(StaticText_KontrollenTyp);
        row->addWidget(StaticText_KontrollenStatus);
    }
}

bool MainTabKontrollen::hasRight() const
{
    return CurrentUser.raudite == 1 || CurrentUser.IsExpert;
}

bool MainTabKontrollen::inspectionSelected() const
{
    return m_kontrollen.active() && !m_kontrollen.isEmpty();
}

void MainTabKontrollen::SetKontrollenCaptions()
{
    Label_KontrollID->setText(rskontrollid);
    ComboBox_KontrollenFilter->setToolTip(rsfilter);
    const int index = std::max(0, ComboBox_KontrollenFilter->currentIndex());
    ComboBox_KontrollenFilter->clear();
    ComboBox_KontrollenFilter->addItems({rsallrecords, rsinternaudits, rsexternaudits});
    ComboBox_KontrollenFilter->setCurrentIndex(index);
    ToolButton_KontrollenAdd->setToolTip(rsaddaudit);
    ToolButton_KontrollenDelete->setToolTip(rsdelaudit);
    ToolButton_KontrollenEdit->setToolTip(rseditaudit);
    ToolButton_KontrollenDone->setToolTip(rsdoneaudit);
    ToolButton_ViewPDF->setToolTip(rsviewpdf);
    ToolButton_KontrollenPrint->setToolTip(rsprintaudits);
}

void MainTabKontrollen::TabSheet_KontrollenShow()
{
    SetKontrollenCaptions();
    const QDate today = QDate::currentDate();
    {
        const QSignalBlocker b1(DateTimePicker1), b2(DateTimePicker2);
        DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
        DateTimePicker2->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    }
    OpenKontrollenQueries();
    DisableKontrollenButtons();
    ZQuery_KontrollenAfterScroll();
}

void MainTabKontrollen::OpenKontrollenQueries()
{
    m_opening = true;
    const std::optional<int> searchId = KontrollSearchId(Edit_KontrollenFilterID->text());
    SetKontrollenListSql(m_kontrollen, searchId.has_value());
    m_kontrollen.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    m_kontrollen.setParam(QStringLiteral("von"), DateTimePicker1->date());
    m_kontrollen.setParam(QStringLiteral("bis"), DateTimePicker2->date());
    if (searchId)
        m_kontrollen.setParam(QStringLiteral("SearchKontrollID"), *searchId);
    m_kontrollen.open();

    const struct {
        platform::Query& q;
        void (*sql)(platform::Query&);
        const char* link;
    } details[] = {{m_anlagen, SetKontrollAnlagenSql, "kakid"},
                   {m_users, SetKontrollUsersSql, "kontroll_id"},
                   {m_orders, SetKontrollDetailsSql, "kontroll_id"}};
    for (const auto& d : details) {
        d.q.setMasterLink(&m_kontrollen, QStringLiteral("kid"), QLatin1String(d.link));
        d.sql(d.q);
        d.q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
        d.q.open();
    }
    if (ComboBox_KontrollenFilter->currentIndex() > 0)
        applyTypeFilter();
    if (searchId)
        m_kontrollen.locate(QStringLiteral("kid"), *searchId);
    m_opening = false;
}

void MainTabKontrollen::applyTypeFilter()
{
    const int index = ComboBox_KontrollenFilter->currentIndex();
    m_kontrollen.setFilter(index == 1 ? QStringLiteral("typ = 0") : index == 2 ? QStringLiteral("typ = 1") : QString());
    m_kontrollen.setFiltered(index > 0);
    m_kontrollen.first();
}

void MainTabKontrollen::DateTimePicker1Change()
{
    DateTimePicker2Change();
}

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

void MainTabKontrollen::ComboBox_KontrollenFilterChange()
{
    Edit_KontrollenFilterID->clear();
    applyTypeFilter();
    ZQuery_KontrollenAfterScroll();
}

void MainTabKontrollen::Edit_KontrollenFilterIDChange()
{
    if (!Edit_KontrollenFilterID->text().isEmpty()) {
        ComboBox_KontrollenFilter->setCurrentIndex(0);
        m_kontrollen.setFiltered(false);
    }
    OpenKontrollenQueries();
    ZQuery_KontrollenAfterScroll();
}

void MainTabKontrollen::ZQuery_KontrollenAfterScroll()
{
    StaticText_KontrollenTyp->clear();
    StaticText_KontrollenStatus->clear();
    if (!inspectionSelected() || !m_users.active()) {
        DisableKontrollenButtons();
        inspectionShown.run();
        return;
    }
    const int kid = m_kontrollen.fieldByName(QStringLiteral("kid")).asInteger();
    m_orders.setFilter(QStringLiteral("kontroll_id = ") + QString::number(kid));
    m_orders.setFiltered(true);
    StaticText_KontrollenTyp->setText(KontrollTypText(m_kontrollen.fieldByName(QStringLiteral("typ")).asInteger()));
    const int status = m_kontrollen.fieldByName(QStringLiteral("status")).asInteger();
    StaticText_KontrollenStatus->setText(KontrollStatusText(status));
    const QColor statusColor = status == KontrollCodes::NotEnoughData ? Red
                               : status == KontrollCodes::InWork     ? Blue
                               : status == KontrollCodes::Closed     ? Green
                                                                     : QColor(Qt::black);
    StaticText_KontrollenStatus->setStyleSheet(QStringLiteral("color: ") + statusColor.name());

    // Button states.
    DisableKontrollenButtons();
    const bool userRow = m_users.active() && !m_users.isEmpty();
    const bool unconfirmed = userRow && m_users.fieldByName(QStringLiteral("validity")).asInteger() == 0;
    ToolButton_KontrollenExpertValidity->setEnabled(unconfirmed);
    if (hasRight()) {
        const bool closed = status == KontrollCodes::Closed;
        ToolButton_KontrollAnlageAdd->setEnabled(!closed);
        ToolButton_KontrollAnlageDelete->setEnabled(!closed && m_anlagen.active() && !m_anlagen.isEmpty());
        ToolButton_KontrollenExpertAdd->setEnabled(!closed);
        ToolButton_KontrollenExpertDelete->setEnabled(!closed && userRow);
        ToolButton_KontrollenExpertValidity->setEnabled(!closed && unconfirmed);
        ToolButton_KontrollenEdit->setEnabled(!closed);
        ToolButton_KontrollenDelete->setEnabled(!closed && m_orders.recordCount() == 0);
        ToolButton_KontrollenDone->setEnabled(status == KontrollCodes::InWork);
    }
    ToolButton_KontrollenPrint->setEnabled(true);
    ToolButton_ViewPDF->setEnabled(!m_kontrollen.fieldByName(QStringLiteral("fanlage")).isNull());
    inspectionShown.run();
}

void MainTabKontrollen::DisableKontrollenButtons()
{
    ToolButton_KontrollenAdd->setEnabled(hasRight());
    for (QToolButton* b : {ToolButton_KontrollenEdit, ToolButton_KontrollenDelete, ToolButton_KontrollenDone,
                           ToolButton_KontrollenPrint, ToolButton_ViewPDF, ToolButton_KontrollAnlageAdd,
                           ToolButton_KontrollAnlageDelete, ToolButton_KontrollenExpertAdd,
                           ToolButton_KontrollenExpertDelete, ToolButton_KontrollenExpertValidity})
        b->setEnabled(false);
}

void MainTabKontrollen::paintKontrollen(platform::CellPaint& cell) const
{
    if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
        return;
    switch (cell.value(QStringLiteral("status")).toInt()) {
    case KontrollCodes::NotEnoughData:
        cell.textColor = cell.value(QStringLiteral("count_anlagen")).toInt() == 0 ? Red : QColor(Qt::black);
        break;
    case KontrollCodes::Paused:
        cell.textColor = DBGrid_Kontrollen->palette().color(QPalette::Dark);
        break;
    case KontrollCodes::InWork:
        cell.textColor = Blue;
        break;
    case KontrollCodes::Closed:
        cell.textColor = cell.value(QStringLiteral("fanlage")).isNull() ? Green : Brown;
        break;
    default:
        break;
    }
}

void MainTabKontrollen::refreshKeeping(platform::Query& q)
{
    const platform::Bookmark mark = q.bookmark();
    q.refresh();
    if (q.bookmarkValid(mark))
        q.gotoBookmark(mark);
}

void MainTabKontrollen::UpdateKontrolleStatus()
{
    StoreKontrolleStatus(m_kontrollen);
    for (platform::Query* q : {&m_kontrollen, &m_anlagen, &m_users})
        refreshKeeping(*q);
    FindActiveKontrolle();
}

void MainTabKontrollen::RefreshKontrollenTab()
{
    const int kid = inspectionSelected() ? m_kontrollen.fieldByName(QStringLiteral("kid")).asInteger() : -1;
    refreshKeeping(m_users);
    refreshKeeping(m_anlagen);
    refreshKeeping(m_kontrollen);
    if (kid > 0)
        m_kontrollen.locate(QStringLiteral("kid"), kid);
    m_orders.refresh();
    UpdateKontrolleStatus();
    ZQuery_KontrollenAfterScroll();
}

void MainTabKontrollen::DeleteKontrolle()
{
    if (!inspectionSelected())
        return;
    DeleteKontrolleRows(m_kontrollen.fieldByName(QStringLiteral("kid")).asInteger());
}

void MainTabKontrollen::ToolButton_KontrollenDeleteClick()
{
    if (!hasRight()) {
        platform::interaction().error(rsuc_younothaveauthorizatioforthisfunction);
        return;
    }
    DeleteKontrolle();
    RefreshKontrollenTab();
}

// Opens the inspection dialog for `kid` (-1 for a new one); true when it stored.
static bool execKontrolleForm(QWidget* page, int kid)
{
    if (!KontrolleForm)
        new TKontrolleForm(page->window());
    KontrolleEditID = kid;
    return platform::interaction().execDialog(*KontrolleForm) == TKontrolleForm::ResultStored;
}

void MainTabKontrollen::ToolButton_KontrollenAddClick()
{
    if (!hasRight()) {
        platform::interaction().error(rsuc_younothaveauthorizatioforthisfunction);
        return;
    }
    if (!execKontrolleForm(TabSheet_Kontrollen, -1))
        return;
    RefreshKontrollenTab();
    m_kontrollen.locate(QStringLiteral("kid"), KontrolleResultID);
}

void MainTabKontrollen::ToolButton_KontrollenEditClick()
{
    if (!inspectionSelected())
        return;
    if (!hasRight()) {
        platform::interaction().error(rsuc_younothaveauthorizatioforthisfunction);
        return;
    }
    if (execKontrolleForm(TabSheet_Kontrollen, m_kontrollen.fieldByName(QStringLiteral("kid")).asInteger()))
        RefreshKontrollenTab();
}
