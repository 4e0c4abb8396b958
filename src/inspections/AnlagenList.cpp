/*
 * The installation picker of an inspection and the page's add and remove installation commands.
 * The Add command stores the current inspection's id in AnlagenListKontrollID and runs the picker.
 * On show, the picker opens ZQuery with the site's installations that are not yet linked to that
 * inspection; the search box narrows that list. OK calls InsertKontrollAnlage, which runs
 * StoreKontrollAnlage inside RunWrite, and the page is refreshed only when the picker returns
 * ResultOk. Remove goes straight to DeleteKontrollAnlage. Both writes lock the open inspection
 * before any row, and both reset the confirmations of every staff member.
 */
#include "inspections/AnlagenList.h"

#include "inspections/AnlagenList_resstrings.h"
#include "inspections/ExpertsList.h"
#include "inspections/InspectionsUi.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/umaintabkontrollen.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_routines.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace anlagenlist;
using platform::named;

// OpenAnlagenList and BitBtn1Click both read this, so the opener must set it before the dialog is
// shown. It holds -1 until the first Add.
int AnlagenListKontrollID = -1;
// The constructor sets this and the destructor clears it. AnlagenListDialog hands it to
// OnFirstUse.
TAnlagenListForm* AnlagenListForm = nullptr;

// The string list macro expands with KARVEX_RS_POINTER, giving one pointer for each X(...) entry
// of ANLAGENLIST_STRINGS.
std::vector<const platform::ResourceString*> anlagenlist_ResourceStrings()
{
    return {ANLAGENLIST_STRINGS(KARVEX_RS_POINTER)};
}

TAnlagenListForm::TAnlagenListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AnlagenListForm"));
    AnlagenListForm = this;
    SetHelpKeyword(this, QStringLiteral("html/Anlagensuchen.html"));
    ZQuery.setName(QStringLiteral("ZQuery"));
    // "aid" is the alias the select gives a.id, so the key field must match that alias.
    ZQuery.setKeyField(QStringLiteral("aid"));

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    Label_Search = named(new QLabel(this), "Label_Search");
    Search_Edit = named(new QLineEdit(this), "Search_Edit");
    top->addWidget(Label_Search);
    top->addWidget(Search_Edit, 1);
    Label_Search->setBuddy(Search_Edit);
    column->addLayout(top);

    DBGrid_AnlagenList = named(new platform::DBGrid(this), "DBGrid_AnlagenList");
    DBGrid_AnlagenList->setGridId(GridId);
    DBGrid_AnlagenList->setRowSelect(true);
    DBGrid_AnlagenList->setDataSet(&ZQuery);
    column->addWidget(DBGrid_AnlagenList, 1);

    column->addLayout(platform::okCancelRow(this, BitBtn1, "BitBtn1", BitBtn2, "BitBtn2"));
    setFixedSize(400, 480);

    // A double click in the grid takes the same guarded path as OK.
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TAnlagenListForm::BitBtn1Click));
    // Abbruch goes through done, so the grid layout is saved here too.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultCancel); });
    connect(DBGrid_AnlagenList, &platform::DBGrid::dblClick, this, guarded(this, &TAnlagenListForm::BitBtn1Click));
    connect(Search_Edit, &QLineEdit::textChanged, this, guarded(this, &TAnlagenListForm::Search_EditChange));
}

TAnlagenListForm::~TAnlagenListForm()
{
    // Cleared only when the global still points to this instance, so a newer picker stays
    // registered.
    if (AnlagenListForm == this)
        AnlagenListForm = nullptr;
}

TAnlagenListForm& AnlagenListDialog()
{
    return OnFirstUse(AnlagenListForm);
}

void TAnlagenListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    inspectionsui::centreOnOpener(this);
    RunGuarded([this] { FormShow(); });
}

void TAnlagenListForm::SetAnlagenListCaptions()
{
    setWindowTitle(rsfanlagenlist);
    Label_Search->setText(rssearch);
    BitBtn2->setText(rsabort);
}

void TAnlagenListForm::FormShow()
{
    SetAnlagenListCaptions();
    DBGrid_AnlagenList->setColors(ConfiguredGridColors());
    {
        // Without the blocker, clearing would run Search_EditChange against the list of the
        // previous show, which is still open at this point.
        const QSignalBlocker block(Search_Edit);
        Search_Edit->clear();
    }
    OpenAnlagenList();
    // With no saved layout, the grid shows a single name column 350 wide in the 400-wide dialog.
    if (!inspectionsui::loadUserLayout(DBGrid_AnlagenList))
        DBGrid_AnlagenList->setColumns({{QStringLiteral("bezeichnung"), rsanlage, 350}});
    // OK is disabled when no installation is left to add. A double click can still reach
    // BitBtn1Click, which is why that method checks for an empty list itself.
    BitBtn1->setEnabled(!ZQuery.isEmpty());
    Search_Edit->setFocus();
}

void TAnlagenListForm::OpenAnlagenList()
{
    // The query is closed and its filter reset first, so a search from an earlier show does not
    // carry over into the new list.
    ZQuery.close();
    ZQuery.setConnection(&DataModul->ZConnection);
    ZQuery.setFilter(QString());
    ZQuery.setFiltered(false);
    ZQuery.sql().clear();
    // The not-exists clause leaves out installations already linked to the inspection. Month_Jahr
    // formats as month then year: a due date in March gives "03." followed by the year.
    ZQuery.sql() << QStringLiteral("select a.id as aid, a.bezeichnung, a.hu_date as a_hudate,")
                 << QStringLiteral("CONCAT(DATE_FORMAT(a.hu_date, '%m'), '.', YEAR(a.hu_date)) as Month_Jahr,")
                 << QStringLiteral("a.hu_lastdate as a_hulastdate,")
                 << QStringLiteral("CONCAT(DATE_FORMAT(a.hu_lastdate, '%m'), '.', YEAR(a.hu_lastdate)) as LastMonth_Jahr")
                 << QStringLiteral("from anlagen a")
                 << QStringLiteral("where a.locid = :locid")
                 << QStringLiteral("and not exists (select 1 from kontrollanlagen ka where ka.anlage_id = a.id and ka.kontroll_id = :SQLID)")
                 << QStringLiteral("order by bezeichnung asc");
    ZQuery.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    ZQuery.setParam(QStringLiteral("SQLID"), AnlagenListKontrollID);
    ZQuery.open();
}

void TAnlagenListForm::Search_EditChange()
{
    // Until FormShow has opened the query, typing changes nothing.
    if (!ZQuery.active())
        return;
    const QString text = Search_Edit->text();
    // The filter is applied first and the cursor is then moved to the first match. Empty text
    // lifts the filter and skips the locate.
    inspectionsui::filterBySearchText(ZQuery, QStringLiteral("bezeichnung"), text);
    if (!text.isEmpty())
        ZQuery.locate(QStringLiteral("bezeichnung"), text);
}

void TAnlagenListForm::BitBtn1Click()
{
    // The rights check comes before the empty check, so a user without the right gets its message
    // even on an empty list.
    if (!inspectionsui::requireKontrollenRight())
        return;
    if (!ZQuery.active() || ZQuery.isEmpty())
        return;
    // Closed with OK also when the inspection was closed meanwhile (after the message): the page
    // then shows it as it is.
    InsertKontrollAnlage(ZQuery.fieldByName(QStringLiteral("aid")).asInteger(), AnlagenListKontrollID);
    done(ResultOk);
}

void TAnlagenListForm::FormCloseQuery()
{
    RunGuarded([this] { inspectionsui::saveUserLayout(DBGrid_AnlagenList); });
}

void TAnlagenListForm::done(int result)
{
    // Each close path passes through here, including Escape, because QDialog::reject calls done.
    FormCloseQuery();
    QDialog::done(result);
}

bool InsertKontrollAnlage(int aid, int kid)
{
    return RunWrite([&] { StoreKontrollAnlage(DataModul->ZConnection, aid, kid); });
}

void StoreKontrollAnlage(platform::Connection& connection, int aid, int kid)
{
    // The inspection is locked before the installation and the link row, the same order
    // DeleteKontrollAnlage uses. Concurrent adds to one inspection therefore wait at this point.
    LockOpenKontrolle(connection, kid);
    platform::Query installation(&connection);
    // The lock holds the installation, so the due dates copied by the insert below are the ones of
    // this moment.
    installation.sql() << QStringLiteral("select a.id from anlagen a where a.id = :anlage_id for update");
    installation.setParam(QStringLiteral("anlage_id"), aid);
    installation.open();
    if (installation.isEmpty())
        throw StaleRecord();
    platform::Query there(&connection);
    there.sql() << QStringLiteral("select ka.id from kontrollanlagen ka")
                << QStringLiteral("where ka.anlage_id = :anlage_id and ka.kontroll_id = :kontroll_id for update");
    there.setParam(QStringLiteral("anlage_id"), aid);
    there.setParam(QStringLiteral("kontroll_id"), kid);
    there.open();
    if (!there.isEmpty())
        throw StaleRecord();  // added by another workstation: nothing changes, the confirmations stay
    platform::Query q(&connection);
    // insert-select copies hu_date and hu_lastdate from the installation row itself rather than
    // from the picker's list.
    q.sql() << QStringLiteral("insert into kontrollanlagen")
            << QStringLiteral("(anlage_id, kontroll_id, hu_date, hu_lastdate)")
            << QStringLiteral("select a.id, :kontroll_id, a.hu_date, a.hu_lastdate")
            << QStringLiteral("from anlagen a")
            << QStringLiteral("where a.id = :anlage_id");
    q.setParam(QStringLiteral("anlage_id"), aid);
    q.setParam(QStringLiteral("kontroll_id"), kid);
    ExecUnique(q, QString());  // added by another workstation at this moment: the same as above
    // Any change to the inspection's installations sets every member back to unconfirmed.
    ResetKontrollUsersValidity(connection, kid);
}

bool DeleteKontrollAnlage(int kaid, int kid)
{
    return RunWrite([&] {
        // This is the overload without a connection, working on DataModul->ZConnection like the
        // rest of this write.
        LockOpenKontrolle(kid);
        platform::Query row(&DataModul->ZConnection);
        // Matching kontroll_id as well means a kaid belonging to another inspection is refused.
        row.sql() << QStringLiteral("select ka.id from kontrollanlagen ka where ka.id = :kaid and ka.kontroll_id = :kid for update");
        row.setParam(QStringLiteral("kaid"), kaid);
        row.setParam(QStringLiteral("kid"), kid);
        row.open();
        if (row.isEmpty())
            throw StaleRecord();
        platform::Query q(&DataModul->ZConnection);
        // Deleting by id alone is enough, because the locked select above has already tied the row
        // to `kid`.
        q.sql() << QStringLiteral("delete from kontrollanlagen") << QStringLiteral("where id = :kaid");
        q.setParam(QStringLiteral("kaid"), kaid);
        q.execSql();
        ResetKontrollUsersValidity(kid);
    });
}

// --- the page's installation buttons ---

AnlagenListTab::AnlagenListTab(MainTabKontrollen& tab) : QObject(&tab), m_tab(tab)
{
    connect(tab.ToolButton_KontrollAnlageAdd, &QToolButton::clicked, this, guarded(this, &AnlagenListTab::ToolButton_KontrollAnlageAddClick));
    // A double click in the inspection's installation grid opens the picker; it does not remove
    // anything.
    connect(tab.DBGrid_KontrollAnlagen, &platform::DBGrid::dblClick, this, guarded(this, &AnlagenListTab::ToolButton_KontrollAnlageAddClick));
    connect(tab.ToolButton_KontrollAnlageDelete, &QToolButton::clicked, this,
            guarded(this, &AnlagenListTab::ToolButton_KontrollAnlageDeleteClick));
}

void AnlagenListTab::ToolButton_KontrollAnlageAddClick()
{
    platform::Query& list = DataModul->ZQuery_Kontrollen;
    // Nothing happens for a closed inspection. Status is checked before rights, so no rights
    // message appears in that case.
    if (!list.active() || list.isEmpty() || list.fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed)
        return;
    if (!inspectionsui::requireKontrollenRight())
        return;
    AnlagenListKontrollID = list.fieldByName(QStringLiteral("kid")).asInteger();
    // The page is refreshed only after OK.
    if (platform::interaction().execDialog(AnlagenListDialog()) != TAnlagenListForm::ResultOk)
        return;
    m_tab.RefreshKontrollenTab();
}

void AnlagenListTab::ToolButton_KontrollAnlageDeleteClick()
{
    if (!inspectionsui::requireKontrollenRight())
        return;
    platform::Query& list = DataModul->ZQuery_Kontrollen;
    platform::Query& rows = DataModul->ZQuery_KontrollAnlagen;
    // A selected installation row is needed besides an open inspection.
    if (!list.active() || list.isEmpty() || list.fieldByName(QStringLiteral("status")).asInteger() == KontrollCodes::Closed
        || !rows.active() || rows.isEmpty())
        return;
    // The result is not checked: the page is refreshed either way and then shows the current
    // state.
    DeleteKontrollAnlage(rows.fieldByName(QStringLiteral("kaid")).asInteger(), list.fieldByName(QStringLiteral("kid")).asInteger());
    m_tab.RefreshKontrollenTab();
}
