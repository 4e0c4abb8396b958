#include "repairs/uMainTabReparatur.h"

#include "repairs/RepairRecords.h"
#include "repairs/RepairRecords_resstrings.h"
#include "repairs/RepairsUi.h"
#include "repairs/ReparaturClosed.h"
#include "repairs/uMainTabReparatur_resstrings.h"

#include "documents/DruckenDialog.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QToolButton>

std::vector<const platform::ResourceString*> umaintabreparatur_ResourceStrings()
{
    return {KARVEX_UMAINTABREPARATUR_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

platform::Query& mandates()
{
    return DataModul->ZQuery_Mandate;
}

const char* const TypedFragments[] = {nullptr, nullptr, "rowname ", nullptr, nullptr, nullptr,
                                      nullptr, "position ", "ticket ", "plaintext ", "mid "};

}  // namespace

QColor MandateTextColor(int status, int emptying, int repdone)
{
    const QColor blue(0, 0, 255), brown(128, 64, 0), green(0, 128, 0), red(255, 0, 0);
    if (repdone == 1)
        return QApplication::palette().color(QPalette::Dark);
    switch (status) {
    case 0: return emptying == 0 ? blue : (emptying >= 1 && emptying <= 3 ? brown : QColor());
    case 1: return emptying == 2 ? blue : QColor();
    case 2: return emptying == 3 ? green : brown;
    case 3: return red;
    case -1: return emptying == 0 || emptying == 1 ? green : QColor();
    default: return {};
    }
}

QString TypedMandateFilter(int fieldCode, const QString& typed)
{
    if (fieldCode < 0 || fieldCode > 10 || !TypedFragments[fieldCode] || typed.isEmpty())
        return {};
    return QLatin1String(TypedFragments[fieldCode]) + QStringLiteral(" LIKE ") + FilterLiteral(u'*' + typed + u'*');
}

uMainTabReparatur::uMainTabReparatur(TKarvex_MainForm& mainForm) : QObject(&mainForm)
{
    ComboBox_RepFilter = mainForm.PageControl<QComboBox>("ComboBox_RepFilter");
    ComboBox_RepUserFilter = mainForm.PageControl<QComboBox>("ComboBox_RepUserFilter");
    ComboBox_SortOrder = mainForm.PageControl<QComboBox>("ComboBox_SortOrder");
    CheckBox_SortOrderOption = mainForm.PageControl<QCheckBox>("CheckBox_SortOrderOption");
    ToolButton_RepEdit = mainForm.PageControl<QToolButton>("ToolButton_RepEdit");
    ToolButton_RepDel = mainForm.PageControl<QToolButton>("ToolButton_RepDel");
    ToolButton_RepRefresh = mainForm.PageControl<QToolButton>("ToolButton_RepRefresh");
    ToolButton_RepPrint = mainForm.PageControl<QToolButton>("ToolButton_RepPrint");
    DBGrid_Mandate = mainForm.DBGrid_Mandate;
    DBGrid_MandatParts = mainForm.DBGrid_MandatParts;
    DBGrid_MandatListen = mainForm.DBGrid_MandatListen;
    DBGrid_Mandate->setPaintHook([](platform::CellPaint& cell) {
        if (!cell.selected) {
            const QColor text = MandateTextColor(cell.value(QStringLiteral("status")).toInt(),
                                                 cell.value(QStringLiteral("emptying")).toInt(),
                                                 cell.value(QStringLiteral("repdone")).toInt());
            if (text.isValid())
                cell.textColor = text;
        }
        if (cell.fieldName == QLatin1String("risiko")) {
            const int risiko = cell.value().toInt();
            if (risiko >= 1 && risiko <= 3) {
                cell.picture = RiskPicture(risiko);
                cell.text.clear();
            }
        }
    });
    DBGrid_MandatListen->setPaintHook([](platform::CellPaint& cell) {
        if (cell.selected)
            return;
        const int status = cell.value(QStringLiteral("status")).toInt();
        if (status == 0)
            cell.textColor = QColor(0, 0, 255);
        else if (status == 1)
            cell.textColor = QApplication::palette().color(QPalette::Dark);
    });

    auto guarded = [this](void (uMainTabReparatur::*handler)()) {
        return [this, handler] {
            if (!m_filling)
                RunGuarded([this, handler] { (this->*handler)(); });
        };
    };
    connect(ComboBox_RepFilter, &QComboBox::currentIndexChanged, this, guarded(&uMainTabReparatur::OpenMandates));
    connect(ComboBox_SortOrder, &QComboBox::currentIndexChanged, this, guarded(&uMainTabReparatur::OpenMandates));
    connect(CheckBox_SortOrderOption, &QCheckBox::toggled, this, guarded(&uMainTabReparatur::OpenMandates));
    connect(ToolButton_RepEdit, &QToolButton::clicked, this, guarded(&uMainTabReparatur::ToolButton_RepEditClick));
    connect(DBGrid_Mandate, &platform::DBGrid::dblClick, this, guarded(&uMainTabReparatur::ToolButton_RepEditClick));
    connect(ToolButton_RepDel, &QToolButton::clicked, this, guarded(&uMainTabReparatur::ToolButton_RepDelClick));
    connect(ToolButton_RepRefresh, &QToolButton::clicked, this, guarded(&uMainTabReparatur::RefreshMandates));
    connect(ToolButton_RepPrint, &QToolButton::clicked, this, guarded(&uMainTabReparatur::ToolButton_RepPrintClick));
    mandates().setAfterScroll([this](platform::DataSet&) { ZQuery_MandateAfterScroll(); });
}

void uMainTabReparatur::fillChoices()
{
    ComboBox_RepFilter->clear();
    ComboBox_RepFilter->addItem(QString(), -1);
    ComboBox_RepFilter->addItem(rsopenrepairorders, 1);
    ComboBox_RepFilter->addItem(rsobservationlist, 0);
    ComboBox_RepFilter->addItem(rsclosedrepairs, 2);
    ComboBox_RepUserFilter->clear();
    ComboBox_RepUserFilter->addItem(QString(), -1);
    const std::pair<const platform::ResourceString*, int> fields[] = {
        {&rsentry, 10}, {&rsinstallation, 0}, {&rsrow, 2}, {&rsposition, 7}, {&rslevel, 3}, {&rsticket, 8},
        {&rsdescription, 9}, {&rsemptying, 1}, {&rsrisk, 4}, {&rsgroup, 5}, {&rspart, 6}};
    for (const auto& [text, code] : fields)
        ComboBox_RepUserFilter->addItem(*text, code);
    ComboBox_SortOrder->clear();
    const std::pair<const platform::ResourceString*, int> sorts[] = {
        {&rsentry, 0}, {&rsposition, 1}, {&rsrisk, 2}, {&rscreated, 3}, {&rsupdated, 4}};
    for (const auto& [text, code] : sorts)
        ComboBox_SortOrder->addItem(*text, code);
}

void uMainTabReparatur::ShowMandateTab()
{
    m_filling = true;
    fillChoices();
    platform::Query sets(&DataModul->ZConnection);
    sets.sql() << QStringLiteral("select idx, flt, srt, srto, src from usersets where users_id = :uid and dbg = :dbg");
    sets.setParam(QStringLiteral("uid"), CurrentUser.Id);
    sets.setParam(QStringLiteral("dbg"), GridId);
    sets.open();
    if (!sets.isEmpty()) {
        ComboBox_RepFilter->setCurrentIndex(sets.fieldByName(QStringLiteral("idx")).asInteger());
        ComboBox_RepUserFilter->setCurrentIndex(sets.fieldByName(QStringLiteral("flt")).asInteger());
        ComboBox_SortOrder->setCurrentIndex(sets.fieldByName(QStringLiteral("srt")).asInteger());
        CheckBox_SortOrderOption->setChecked(sets.fieldByName(QStringLiteral("srto")).asInteger() == 1);
    }
    CheckBox_SortOrderOption->setText(CheckBox_SortOrderOption->isChecked() ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"));
    m_filling = false;
    OpenMandates();
    setGridColumns();
    if (m_lastOrder > 0)
        mandates().locate(QStringLiteral("mid"), m_lastOrder);
    ZQuery_MandateAfterScroll();
}

void uMainTabReparatur::setGridColumns()
{
    const platform::GridColors colors = ConfiguredGridColors();
    for (platform::DBGrid* grid : {DBGrid_Mandate, DBGrid_MandatParts, DBGrid_MandatListen})
        grid->setColors(colors);
    if (!LoadUserGridLayout(DBGrid_Mandate))
        DBGrid_Mandate->setColumns({{QStringLiteral("risiko"), rsrisk.text(), 0, true},
                                    {QStringLiteral("mid"), rsentry.text(), 0, true},
                                    {QStringLiteral("erstellt"), rscreated.text(), 0, true},
                                    {QStringLiteral("anlage"), rsinstallation.text(), 0, true},
                                    {QStringLiteral("rowname"), rsrow.text(), 0, true},
                                    {QStringLiteral("level"), rslevel.text(), 0, true},
                                    {QStringLiteral("position"), rsposition.text(), 0, true},
                                    {QStringLiteral("Emptying_SetText"), rsemptying.text(), 0, true},
                                    {QStringLiteral("pgroup"), rsgroup.text(), 0, true},
                                    {QStringLiteral("bauteil"), rspart.text(), 0, true},
                                    {QStringLiteral("ticket"), rsticket.text(), 0, true}});
    if (!LoadUserGridLayout(DBGrid_MandatParts))
        DBGrid_MandatParts->setColumns({{QStringLiteral("menge"), rsamount.text(), 0, true},
                                        {QStringLiteral("bauteil"), rspart.text(), 0, true},
                                        {QStringLiteral("pgroup"), rsgroup.text(), 0, true}});
    if (!LoadUserGridLayout(DBGrid_MandatListen))
        DBGrid_MandatListen->setColumns({{QStringLiteral("slid"), rslist.text(), 0, true},
                                         {QStringLiteral("sleid"), rsentry.text(), 0, true},
                                         {QStringLiteral("CallTyp_SetText"), rslisttype.text(), 0, true},
                                         {QStringLiteral("Status_SetText"), rsstatus.text(), 0, true},
                                         {QStringLiteral("erstellt_date"), rscreated.text(), 0, true}});
}

void uMainTabReparatur::LeaveMandateTab()
{
    if (mandates().active()) {
        SaveUserGridLayout(DBGrid_Mandate);
        if (DataModul->ZQuery_MandatePartList.active())
            SaveUserGridLayout(DBGrid_MandatParts);
        if (DataModul->ZQuery_MandateMeldeList.active())
            SaveUserGridLayout(DBGrid_MandatListen);
        if (!mandates().isEmpty())
            m_lastOrder = mandates().fieldByName(QStringLiteral("mid")).asInteger();
    }
    SaveMandateTabSettings();
}

void uMainTabReparatur::SaveMandateTabSettings()
{
    auto index = [](const QComboBox* box) { return qMax(0, box->currentIndex()); };
    SaveUserSet(GridId, index(ComboBox_RepFilter), 1, index(ComboBox_SortOrder),
                CheckBox_SortOrderOption->isChecked() ? 1 : 0, index(ComboBox_RepUserFilter));
}

void uMainTabReparatur::OpenMandates()
{
    CheckBox_SortOrderOption->setText(CheckBox_SortOrderOption->isChecked() ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"));
    platform::Query& q = mandates();
    q.close();
    q.setKeyField(QStringLiteral("mid"));
    q.sql().clear();
    q.sql() << QStringLiteral("select m.id as mid, m.vlist, m.anlage_id, a.bezeichnung as anlage, m.row_id, ar.rowname, m.bay_index,")
            << QStringLiteral("m.level, m.position, m.bins, m.bincount, m.bauteil_id, m.group_id, pg.bezeichnung as pgroup,")
            << QStringLiteral("if (m.bauteil_id = -1, m.partbezeichnung, t.bezeichnung) as bauteil, m.beschreibung, m.ticket,")
            << QStringLiteral("m.plaintext, DATE_FORMAT(m.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt, m.erstellt_date,")
            << QStringLiteral("m.erstellt_user, ") + UserDisplayNameSql(QStringLiteral("uc")) + QStringLiteral(" as Created_Login,")
            << QStringLiteral("DATE_FORMAT(m.laststatus_date, '%d.%m.%Y - %H:%i') as updated, m.laststatus_date, m.laststatus_user,")
            << UserDisplayNameSql(QStringLiteral("uu")) + QStringLiteral(" as Updated_Login,")
            << QStringLiteral("m.status, m.risiko, m.repdone, sl.status as sl_status, le.status as sle_status, sl.typ as sl_typ,")
            << List_SetText(QStringLiteral("m.vlist")) + u',' << Risiko_SetText(QStringLiteral("m.risiko")) + u','
            << Status_SetText(StatusCodes::Order, QStringLiteral("m.status")) + u','
            << QStringLiteral("m.emptying, ") + Emptying_SetText(QStringLiteral("m.emptying")) + u','
            << QStringLiteral("m.kontroll_id, k.start as kstart, k.status as kstatus, ") + Kontroll_Typ(QStringLiteral("k.typ")) + u','
            << QStringLiteral("(select count(*) from statuslistentry c where c.mandat_id = m.id) as ListEntrys")
            << QStringLiteral("from mandate m")
            << QStringLiteral("left join anlagen a on a.id = m.anlage_id")
            << QStringLiteral("left join anlagenrows ar on ar.id = m.row_id")
            << QStringLiteral("left join teile t on t.id = m.bauteil_id")
            << QStringLiteral("left join teilegroups pg on pg.id = m.group_id")
            << QStringLiteral("left join users uc on uc.id = m.erstellt_user")
            << QStringLiteral("left join users uu on uu.id = m.laststatus_user")
            << QStringLiteral("left join kontrollen k on k.id = m.kontroll_id")
            // The order's latest list entry, so the list state is the same on every run.
            << QStringLiteral("left join statuslistentry le on le.id = (select max(x.id) from statuslistentry x where x.mandat_id = m.id)")
            << QStringLiteral("left join statuslisten sl on sl.id = le.statuslist_id")
            << QStringLiteral("where m.locid = :locid");
    const int list = SelectedCode(ComboBox_RepFilter);
    const bool any = ComboBox_RepFilter->currentIndex() <= 0;
    if (!any && list == 0)
        q.sql() << QStringLiteral("and m.vlist = 0");
    else if (!any && list == 1)
        q.sql() << QStringLiteral("and m.vlist = 1 and m.status <= 3");
    else if (!any && list == 2)
        q.sql() << QStringLiteral("and ((m.vlist = 1 and m.status > 3) or m.repdone = 1)");
    const QString dir = CheckBox_SortOrderOption->isChecked() ? QStringLiteral(" desc") : QStringLiteral(" asc");
    switch (ComboBox_SortOrder->currentIndex() < 0 ? -1 : SelectedCode(ComboBox_SortOrder)) {
    case 0: q.sql() << QStringLiteral("order by m.id") + dir; break;
    case 1: q.sql() << QStringLiteral("order by a.bezeichnung%1, m.row_id%1, m.level%1, m.position%1").arg(dir); break;
    case 2: q.sql() << QStringLiteral("order by m.risiko") + dir; break;
    case 3: q.sql() << QStringLiteral("order by m.erstellt_date") + dir; break;
    case 4: q.sql() << QStringLiteral("order by m.laststatus_date") + dir; break;
    default:
        q.sql() << QStringLiteral("order by m.risiko desc, a.bezeichnung, m.row_id, m.level, m.position, m.erstellt_date desc");
    }
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();

    platform::Query& parts = DataModul->ZQuery_MandatePartList;
    parts.close();
    parts.sql().clear();
    parts.sql() << QStringLiteral("select rpl.id as rplid, rpl.mandat_id, rpl.part_id, rpl.menge, t.bezeichnung as bauteil,")
                << QStringLiteral("t.bestand, tg.id as group_id, tg.bezeichnung as pgroup from mandatparts rpl")
                << QStringLiteral("left join teile t on t.id = rpl.part_id left join teilegroups tg on tg.id = t.partgroup")
                << QStringLiteral("order by rpl.id");
    parts.open();
    parts.setMasterLink(&q, QStringLiteral("mid"), QStringLiteral("mandat_id"));

    platform::Query& lists = DataModul->ZQuery_MandateMeldeList;
    lists.close();
    lists.sql().clear();
    lists.sql() << QStringLiteral("select sle.mandat_id as slmid, sl.id as slid, sle.id as sleid, sl.typ, sl.status,")
                << QStringLiteral("DATE_FORMAT(sl.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt_date,")
                << QStringLiteral("DATE_FORMAT(sl.update_date, '%d.%m.%Y - %H:%i') as update_date,")
                << Status_SetText(StatusCodes::StatusList, QStringLiteral("sl.status")) + u','
                << CallTyp_SetText(QStringLiteral("sl.typ"))
                << QStringLiteral("from statuslistentry sle left join mandate m on m.id = sle.mandat_id")
                << QStringLiteral("left join statuslisten sl on sl.id = sle.statuslist_id where sl.locid = :locid")
                << QStringLiteral("order by sl.update_date desc");
    lists.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    lists.open();
    lists.setMasterLink(&q, QStringLiteral("mid"), QStringLiteral("slmid"));
    ZQuery_MandateAfterScroll();
}

void uMainTabReparatur::SetTypedFilter(int fieldCode, const QString& typed)
{
    const QString filter = TypedMandateFilter(fieldCode, typed);
    mandates().setFilter(filter);
    mandates().setFiltered(!filter.isEmpty());
    mandates().first();
}

void uMainTabReparatur::RefreshMandates()
{
    const platform::Bookmark mark = mandates().bookmark();
    mandates().refresh();
    DataModul->ZQuery_MandatePartList.refresh();
    DataModul->ZQuery_MandateMeldeList.refresh();
    if (mandates().bookmarkValid(mark))
        mandates().gotoBookmark(mark);
    ZQuery_MandateAfterScroll();
}

void uMainTabReparatur::ZQuery_MandateAfterScroll()
{
    platform::Query& q = mandates();
    const bool row = q.active() && !q.isEmpty();
    ToolButton_RepEdit->setEnabled(row);
    ToolButton_RepPrint->setEnabled(row);
    ToolButton_RepDel->setEnabled(false);
    if (!row || !(CurrentUser.rrepe == 1 || CurrentUser.IsExpert))
        return;
    ToolButton_RepDel->setEnabled(q.fieldByName(QStringLiteral("kstatus")).asInteger() != 2
                                  && q.fieldByName(QStringLiteral("ListEntrys")).asInteger() == 0
                                  && q.fieldByName(QStringLiteral("status")).asInteger() <= 2
                                  && q.fieldByName(QStringLiteral("repdone")).asInteger() != 1);
}

// The print dialog for the order and the list; afterwards the order, its booking and its list
// entry are current again, and the details follow the orders list again.
void uMainTabReparatur::ToolButton_RepPrintClick()
{
    platform::Query& q = mandates();
    if (!q.active() || q.isEmpty())
        return;
    platform::Query& parts = DataModul->ZQuery_MandatePartList;
    platform::Query& lists = DataModul->ZQuery_MandateMeldeList;
    auto current = [](platform::Query& d, const char* field) {
        return d.active() && !d.isEmpty() ? d.fieldByName(QLatin1String(field)).asInteger() : 0;
    };
    const int booking = current(parts, "rplid");
    const int listOrder = current(lists, "slmid");
    const platform::DataSet::AfterScroll afterScroll = q.afterScroll();
    q.setAfterScroll({});
    const auto reattach = qScopeGuard([&] {
        if (booking > 0)
            parts.locate(QStringLiteral("rplid"), booking);
        if (listOrder > 0)
            lists.locate(QStringLiteral("slmid"), listOrder);
        q.setAfterScroll(afterScroll);
    });
    TKarvex_MainForm& form = *static_cast<TKarvex_MainForm*>(parent());
    documents::ShowPrintDialog(ReportKinds::Mandate, q.fieldByName(QStringLiteral("mid")).asInteger(), q.filter(),
                               {DBGrid_Mandate, form.DBGrid_MandatParts, form.DBGrid_MandatListen});
}

void uMainTabReparatur::ToolButton_RepEditClick()
{
    platform::Query& q = mandates();
    if (!q.active() || q.isEmpty())
        return;
    const int order = q.fieldByName(QStringLiteral("mid")).asInteger();
    ReparaturMandateID = order;
    if (platform::interaction().execDialog(ReparaturClosedDialog()) == TReparaturClosedForm::ResultSaved) {
        q.refresh();
        q.locate(QStringLiteral("mid"), order);
    }
    DataModul->ZQuery_MandatePartList.refresh();
    DataModul->ZQuery_MandateMeldeList.refresh();
    ZQuery_MandateAfterScroll();
}

void uMainTabReparatur::ToolButton_RepDelClick()
{
    platform::Query& q = mandates();
    if (!q.active() || q.isEmpty() || !platform::interaction().confirm(rsreallydeleterecord))
        return;
    DeleteMandate(q.fieldByName(QStringLiteral("mid")).asInteger());
    RefreshMandates();
}
