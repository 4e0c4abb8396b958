/*
 * Drives the parts page. It adds a search field and a panel below the grid that shows the selected
 * part's storage place and info. It loads the site's parts, with use counts, into the shared parts
 * query and narrows the list by search text and by a filter box. The sort, search field and filter
 * choices are restored from the user settings when the page shows and saved when it is left. The
 * editing commands need the parts right, and the handlers are connected through guarded together
 * with m_filling, which ShowPartsTab and FillPartsTabBoxes hold set with FlagGuard while they
 * change the boxes.
 */
#include "repairs/uMainTabParts.h"

#include "repairs/LieferantenList.h"
#include "repairs/PartGroupList.h"
#include "repairs/RepairsUi.h"
#include "repairs/TeileEdit.h"
#include "repairs/uMainTabParts_resstrings.h"

#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/FlagGuard.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/SortDirectionToggle.h"
#include "platform/ui/StandardIcons.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

std::vector<const platform::ResourceString*> umaintabparts_ResourceStrings()
{
    return {KARVEX_UMAINTABPARTS_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

// The grid, the detail texts and every method here share this one parts query.
platform::Query& parts()
{
    return DataModul->ZQuery_Parts;
}

// The search field box's entries: the field searched.
const char* const SearchFields[] = {"bezeichnung", "hersteller_nr"};

}  // namespace

// Rebuilds only the query text; the caller must set :locid and open it. UsedPart counts every
// reference in orders, inbox entries and order parts. Reserviert counts orders with status below 4
// plus inbox entries. Verwendet sums the quantities used on finished repairs and is null for a
// part never used.
void SetPartsListSql(platform::Query& q, int sortCode, bool descending)
{
    q.close();
    q.setKeyField(QStringLiteral("tid"));
    q.sql().clear();
    q.sql() << QStringLiteral("select t.id as tid, t.bezeichnung, t.kurztext, t.partgroup, pg.bezeichnung as groupname,")
            << QStringLiteral("t.info, t.lagerort, t.public, t.expert, t.bestand, t.hersteller_nr,")
            << QStringLiteral("t.lieferant_id, l.name as Lieferant,")
            << QStringLiteral("(select count(*) from mandate m where m.bauteil_id = t.id)")
            << QStringLiteral("+ (select count(*) from inbox i where i.bauteil_id = t.id)")
            << QStringLiteral("+ (select count(*) from mandatparts mp where mp.part_id = t.id) as UsedPart,")
            << QStringLiteral("(select count(*) from mandate m where m.bauteil_id = t.id and m.status < 4)")
            << QStringLiteral("+ (select count(*) from inbox i where i.bauteil_id = t.id) as Reserviert,")
            << QStringLiteral("(select sum(mp.menge) from mandatparts mp join mandate m on m.id = mp.mandat_id")
            << QStringLiteral("where mp.part_id = t.id and m.repdone = 1) as Verwendet")
            << QStringLiteral("from teile t")
            << QStringLiteral("left join lieferanten l on l.id = t.lieferant_id")
            << QStringLiteral("left join teilegroups pg on t.partgroup = pg.id")
            << QStringLiteral("where t.locid = :locid");
    const QString dir = descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // Codes 0 to 2 follow the sort box entries: name, supplier, stock. Any other code adds no
    // order clause.
    switch (sortCode) {
    case 0: q.sql() << QStringLiteral("order by bezeichnung") + dir; break;
    case 1: q.sql() << QStringLiteral("order by lieferant") + dir; break;
    case 2: q.sql() << QStringLiteral("order by bestand") + dir; break;
    default: break;
    }
}

// Indices follow the filter box: 1 stock, 2 reserved, 3 public parts, 4 special parts. Index 0 and
// any unknown index give an empty filter.
QString PartsFilterText(int filterIndex)
{
    switch (filterIndex) {
    // Parts that have something in stock.
    case 1: return QStringLiteral("bestand > 0");
    case 2: return QStringLiteral("reserviert > 0");
    case 3: return QStringLiteral("public = 1");
    case 4: return QStringLiteral("expert = 1");
    default: return {};
    }
}

int PartUseCount(int partId)
{
    // Counts the same references as UsedPart, but reads them fresh from the database, so the
    // delete decision rests on the current state and not on the listed row.
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select (select count(*) from mandate where bauteil_id = :tid)")
            << QStringLiteral("+ (select count(*) from inbox where bauteil_id = :tid)")
            << QStringLiteral("+ (select count(*) from mandatparts where part_id = :tid) as uses");
    q.setParam(QStringLiteral("tid"), partId);
    q.open();
    return q.field(0).asInteger();
}

uMainTabParts::uMainTabParts(TKarvex_MainForm& mainForm) : QObject(&mainForm)
{
    ComboBox_TeileSearchField = mainForm.PageControl<QComboBox>("ComboBox_TeileSearchField");
    ComboBox_TeileSort = mainForm.PageControl<QComboBox>("ComboBox_TeileSort");
    ComboBox_TeileFilter = mainForm.PageControl<QComboBox>("ComboBox_TeileFilter");
    CheckBox_TeileSortOption = mainForm.PageControl<QCheckBox>("CheckBox_TeileSortOption");
    platform::showAsSortDirectionToggle(CheckBox_TeileSortOption);
    ToolButton_PartAdd = mainForm.PageControl<QToolButton>("ToolButton_PartAdd");
    ToolButton_PartEdit = mainForm.PageControl<QToolButton>("ToolButton_PartEdit");
    ToolButton_PartDel = mainForm.PageControl<QToolButton>("ToolButton_PartDel");
    ToolButton_LieferantList = mainForm.PageControl<QToolButton>("ToolButton_LieferantList");
    ToolButton_PartGroupList = mainForm.PageControl<QToolButton>("ToolButton_PartGroupList");
    DBGrid_Teile = mainForm.DBGrid_Teile;
    // The buttons keep the icons the main window gives every page's commands by what they do:
    // adding, editing and deleting look as on the other pages, the supplier list and the part
    // groups each have their own.
    QWidget* page = mainForm.TabSheet_Teile;

    // The search in the row of the page's controls, after its tool bar.
    QWidget* row = ComboBox_TeileFilter->parentWidget();
    // The static_cast requires the row's layout to be a FlowLayout; the search label and field go
    // in at indices 1 and 2, directly after the tool bar.
    auto* rowLayout = static_cast<platform::FlowLayout*>(row->layout());
    Label_TeileSearch = named(new QLabel(row), "Label_TeileSearch");
    Teile_Search_Edit = named(new QLineEdit(row), "Teile_Search_Edit");
    rowLayout->insertWidget(1, Label_TeileSearch);
    rowLayout->insertWidget(2, Teile_Search_Edit);
    Label_TeileSearch->setBuddy(Teile_Search_Edit);
    platform::fitToContents(ComboBox_TeileFilter);
    platform::fitToContents(ComboBox_TeileSort);
    platform::fitToContents(ComboBox_TeileSearchField);

    // The selected part's storage place and info below the grid.
    auto* details = named(new QWidget(page), "Panel_TeileDetails");
    auto* grid = new QGridLayout(details);
    grid->setContentsMargins(0, 0, 0, 0);
    Label_Lagerort = named(new QLabel(details), "Label_Lagerort");
    Label_Info = named(new QLabel(details), "Label_Info");
    // Both texts show the fields of the parts query's current row.
    DBText_Lagerort = named(new platform::DBText(details), "DBText_Lagerort");
    DBText_Lagerort->setDataSet(&parts());
    DBText_Lagerort->setFieldName(QStringLiteral("lagerort"));
    DBText_Info = named(new platform::DBText(details), "DBText_Info");
    DBText_Info->setDataSet(&parts());
    DBText_Info->setFieldName(QStringLiteral("info"));
    DBText_Info->setWordWrap(true);
    grid->addWidget(Label_Lagerort, 0, 0, Qt::AlignTop);
    grid->addWidget(DBText_Lagerort, 0, 1);
    grid->addWidget(Label_Info, 1, 0, Qt::AlignTop);
    grid->addWidget(DBText_Info, 1, 1);
    grid->setColumnStretch(1, 1);
    page->layout()->addWidget(details);

    connect(Teile_Search_Edit, &QLineEdit::textChanged, this, guarded(this, &uMainTabParts::Teile_Search_EditChange, m_filling));
    connect(ComboBox_TeileSearchField, &QComboBox::currentIndexChanged, this,
            guarded(this, &uMainTabParts::ComboBox_TeileSearchFieldChange, m_filling));
    connect(ComboBox_TeileSort, &QComboBox::currentIndexChanged, this, guarded(this, &uMainTabParts::OpenParts, m_filling));
    connect(CheckBox_TeileSortOption, &QCheckBox::toggled, this, guarded(this, &uMainTabParts::CheckBox_TeileSortOptionChange, m_filling));
    connect(ComboBox_TeileFilter, &QComboBox::currentIndexChanged, this, guarded(this, &uMainTabParts::ComboBox_TeileFilterChange, m_filling));
    connect(ToolButton_PartAdd, &QToolButton::clicked, this, guarded(this, &uMainTabParts::ToolButton_PartAddClick, m_filling));
    connect(ToolButton_PartEdit, &QToolButton::clicked, this, guarded(this, &uMainTabParts::ToolButton_PartEditClick, m_filling));
    connect(ToolButton_PartDel, &QToolButton::clicked, this, guarded(this, &uMainTabParts::DeletePart, m_filling));
    connect(ToolButton_LieferantList, &QToolButton::clicked, this, guarded(this, &uMainTabParts::ToolButton_LieferantListClick, m_filling));
    connect(ToolButton_PartGroupList, &QToolButton::clicked, this, guarded(this, &uMainTabParts::ToolButton_PartGroupListClick, m_filling));
    connect(DBGrid_Teile, &platform::DBGrid::dblClick, this, guarded(this, &uMainTabParts::DBGrid_TeileDblClick, m_filling));
    // Every move to another row recomputes the button states.
    parts().setAfterScroll([this](platform::DataSet&) { ZQuery_PartsAfterScroll(); });
}

void uMainTabParts::setSortArrow()
{
    // A checked box means descending order, which is how OpenParts uses it, and the text shows the
    // arrow for the current direction.
    CheckBox_TeileSortOption->setText(CheckBox_TeileSortOption->isChecked() ? QStringLiteral("\u25BC")
                                                                            : QStringLiteral("\u25B2"));
}

void uMainTabParts::ShowPartsTab()
{
    {
        // The flag stays set for all the box changes below and is dropped before OpenParts, which
        // then loads once with the final choices.
        const platform::FlagGuard filling(m_filling);
        platform::Query& sets = DataModul->ZQuery_UserSets;
        const bool settings = sets.active();
        int src = 0, srt = 0, flt = 0;
        if (settings) {
            // A saved row is reread by reopening the settings, then located again in the reopened
            // query before its fields are read.
            if (sets.locate(QStringLiteral("dbg"), GridId)) {
                DataModul->Open_UserSets();
                sets.locate(QStringLiteral("dbg"), GridId);
                CheckBox_TeileSortOption->setChecked(sets.fieldByName(QStringLiteral("srto")).asInteger() == 1);
                src = sets.fieldByName(QStringLiteral("src")).asInteger();
                srt = sets.fieldByName(QStringLiteral("srt")).asInteger();
                flt = sets.fieldByName(QStringLiteral("flt")).asInteger();
            } else {
                // No saved row yet: defaults are stored and the settings are reopened so they
                // include them.
                SaveUserSet(GridId, 0, 0, 0, 0, 0);
                DataModul->Open_UserSets();
            }
        }
        setSortArrow();
        SetPartsTabCaptions();
        // Without active settings the boxes keep what they already hold.
        if (settings)
            FillPartsTabBoxes(src, srt, flt);
        Teile_Search_Edit->clear();
    }
    OpenParts();
    // OpenParts does not apply the filter box, so a choice other than 0 is applied afterwards.
    if (ComboBox_TeileFilter->currentIndex() > 0)
        ComboBox_TeileFilterChange();
    setGridColumns();
}

void uMainTabParts::SetPartsTabCaptions()
{
    ToolButton_PartAdd->setToolTip(rsadd);
    ToolButton_PartEdit->setToolTip(rsedit);
    ToolButton_PartDel->setToolTip(rsdelete);
    ToolButton_LieferantList->setToolTip(rssupplierlist);
    ToolButton_PartGroupList->setToolTip(rspartgroups);
    Label_TeileSearch->setText(rssearch);
    ComboBox_TeileSearchField->setToolTip(rssearchby);
    ComboBox_TeileSort->setToolTip(rssortby);
    CheckBox_TeileSortOption->setToolTip(rsreversesort);
    ComboBox_TeileFilter->setToolTip(rsfilterdata);
    Label_Lagerort->setText(rsstorage);
    Label_Info->setText(rsinfo);
}

void uMainTabParts::FillPartsTabBoxes(int src, int srt, int flt)
{
    {
        const platform::FlagGuard filling(m_filling);
        auto fill = [](QComboBox* box, std::initializer_list<const platform::ResourceString*> entries, int selected) {
            box->clear();
            for (const platform::ResourceString* entry : entries)
                box->addItem(*entry);
            // An out-of-range saved index falls back to the first entry; for example, a saved sort
            // of 5 with three entries selects 0.
            box->setCurrentIndex(selected >= 0 && selected < box->count() ? selected : 0);
        };
        fill(ComboBox_TeileSearchField, {&rsname, &rsmanufacturerno}, src);
        fill(ComboBox_TeileSort, {&rsname, &rssupplier, &rsstock}, srt);
        fill(ComboBox_TeileFilter, {&rsallrecords, &rspartswithstock, &rspartsreserved, &rspublicparts, &rsspecialparts}, flt);
    }
}

void uMainTabParts::setGridColumns()
{
    DBGrid_Teile->setColors(ConfiguredGridColors());
    // The default columns and widths are used only when no saved layout is loaded.
    if (!LoadUserGridLayout(DBGrid_Teile))
        DBGrid_Teile->setColumns({{QStringLiteral("bezeichnung"), rsname.text(), 200, true},
                                  {QStringLiteral("kurztext"), rsshorttext.text(), 180, true},
                                  {QStringLiteral("groupname"), rsgroup.text(), 120, true},
                                  {QStringLiteral("hersteller_nr"), rsmanufacturerno.text(), 110, true},
                                  {QStringLiteral("Lieferant"), rssupplier.text(), 170, true},
                                  {QStringLiteral("bestand"), rsstock.text(), 70, true},
                                  {QStringLiteral("Reserviert"), rsreserved.text(), 80, true},
                                  {QStringLiteral("Verwendet"), rsreplaced.text(), 70, true}});
}

void uMainTabParts::OpenParts()
{
    platform::Query& q = parts();
    SetPartsListSql(q, ComboBox_TeileSort->currentIndex(), CheckBox_TeileSortOption->isChecked());
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();
    ZQuery_PartsAfterScroll();
}

void uMainTabParts::RefreshParts()
{
    platform::Query& q = parts();
    // A closed query stays closed.
    if (!q.active())
        return;
    // The current row is kept across the refresh while its bookmark is still valid; otherwise the
    // cursor stays where the refresh left it.
    const platform::Bookmark mark = q.bookmark();
    q.refresh();
    if (q.bookmarkValid(mark))
        q.gotoBookmark(mark);
    ZQuery_PartsAfterScroll();
}

void uMainTabParts::DisablePartButtons()
{
    for (QToolButton* b : {ToolButton_PartAdd, ToolButton_PartEdit, ToolButton_PartDel, ToolButton_LieferantList,
                           ToolButton_PartGroupList})
        b->setEnabled(false);
}

void uMainTabParts::EnablePartButtons()
{
    platform::Query& q = parts();
    // Without an open query or the parts right, every button stays disabled from
    // DisablePartButtons.
    if (!q.active() || CurrentUser.rpartse != 1)
        return;
    ToolButton_PartAdd->setEnabled(true);
    ToolButton_LieferantList->setEnabled(true);
    ToolButton_PartGroupList->setEnabled(true);
    // Adding and the two lists need no row; editing needs one.
    if (q.isEmpty())
        return;
    ToolButton_PartEdit->setEnabled(true);
    // Delete is offered only for a part with no references in the list as read; DeletePart still
    // checks the database before deleting.
    ToolButton_PartDel->setEnabled(q.fieldByName(QStringLiteral("UsedPart")).asInteger() == 0);
}

void uMainTabParts::ZQuery_PartsAfterScroll()
{
    // Disabling everything first means any button that EnablePartButtons skips ends up off.
    DisablePartButtons();
    EnablePartButtons();
}

void uMainTabParts::TabSheet_TeileExit()
{
    // The arguments after GridId and 0 are search field, sort, direction and filter, matching the
    // src, srt, srto and flt fields that ShowPartsTab reads; an index of -1 is stored as 0.
    SaveUserSet(GridId, 0, qMax(0, ComboBox_TeileSearchField->currentIndex()), qMax(0, ComboBox_TeileSort->currentIndex()),
                CheckBox_TeileSortOption->isChecked() ? 1 : 0, qMax(0, ComboBox_TeileFilter->currentIndex()));
}

void uMainTabParts::Teile_Search_EditChange()
{
    // Index 1 searches manufacturer numbers; every other index, including -1, searches names.
    const int field = ComboBox_TeileSearchField->currentIndex() == 1 ? 1 : 0;
    ApplySearchFilter(parts(), QLatin1String(SearchFields[field]), Teile_Search_Edit->text());
    ZQuery_PartsAfterScroll();
}

void uMainTabParts::ComboBox_TeileSearchFieldChange()
{
    // Clearing the text fires textChanged, so the search runs again on the new field with empty
    // text.
    Teile_Search_Edit->clear();
}

void uMainTabParts::ComboBox_TeileFilterChange()
{
    platform::Query& q = parts();
    if (!q.active())
        return;
    // Index 0 sets an empty filter while filtering stays on; the cursor then moves to the first
    // remaining row.
    q.setFilter(PartsFilterText(ComboBox_TeileFilter->currentIndex()));
    q.setFiltered(true);
    q.first();
    ZQuery_PartsAfterScroll();
}

void uMainTabParts::CheckBox_TeileSortOptionChange()
{
    setSortArrow();
    // Reopens the query so the new direction goes into the SQL order clause.
    OpenParts();
}

void uMainTabParts::ToolButton_PartAddClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    // -1 tells the edit dialog to create a new part. After OK, the row whose tid equals
    // TeileEditID is selected.
    TeileEditID = -1;
    const bool added = platform::interaction().execDialog(TeileEditDialog()) == TTeileEditForm::ResultOk;
    // Also after a refusal: a part another workstation stored under the name meanwhile shows.
    RefreshParts();
    if (added) {
        parts().locate(QStringLiteral("tid"), TeileEditID);
        ZQuery_PartsAfterScroll();
    }
}

void uMainTabParts::ToolButton_PartEditClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::Query& q = parts();
    if (!q.active() || q.isEmpty())
        return;
    // The dialog edits the part whose id it finds in TeileEditID.
    TeileEditID = q.fieldByName(QStringLiteral("tid")).asInteger();
    platform::interaction().execDialog(TeileEditDialog());
    RefreshParts();
}

void uMainTabParts::DBGrid_TeileDblClick()
{
    // A double click opens the editor only when there is a row and the user holds the parts right.
    if (parts().active() && !parts().isEmpty() && HasRight(&TUser::rpartse))
        ToolButton_PartEditClick();
}

void uMainTabParts::DeletePart()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::Query& q = parts();
    // The confirmation names the part by its bezeichnung.
    if (!q.active() || q.isEmpty() || !platform::interaction().confirm(rsreallydeleterecord.text().arg(q.fieldByName(QStringLiteral("bezeichnung")).asString())))
        return;
    // The button follows the list as read; the database decides.
    DeleteListedRow(q, QStringLiteral("tid"), QStringLiteral("teile"), {QStringLiteral("bezeichnung")}, PartUseCount,
                    rspartinuse.text());
    // The refresh shows the list as the database now has it, whether or not the row was deleted.
    RefreshParts();
}

void uMainTabParts::ToolButton_LieferantListClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    LieferantenListMode = 0;
    platform::interaction().execDialog(LieferantenListDialog());
    // Refreshed so that supplier names changed in the dialog appear in the grid's Lieferant
    // column.
    RefreshParts();
}

void uMainTabParts::ToolButton_PartGroupListClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::interaction().execDialog(PartGroupListDialog());
    // Refreshed so that group names changed in the dialog appear in the grid's groupname column.
    RefreshParts();
}
