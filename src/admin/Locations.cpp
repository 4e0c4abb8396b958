/*
 * Site list dialog with two modes, chosen by the shared LocationsMode. In Manage mode a toolbar
 * adds, edits, marks as default and switches to sites; in Choose mode the dialog lists the
 * system's other sites and returns one through LocationsResultID. ShowLocationsForm sets the mode
 * and runs the single instance, and showEvent sets up the grid and opens ZQuery_Standorte. Every
 * open, filter, refresh or scroll ends in ZQuery_StandorteAfterScroll, which sets the buttons for
 * the current row. Writes run in RunWrite with the system's sites locked, and done saves the grid
 * layout.
 */
#include "admin/Locations.h"

#include "admin/LocationEdit.h"
#include "admin/Locations_resstrings.h"
#include "admin/UserManager_lists.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_language.h"
#include "core/karvex_mainsys_session.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/FilterExpression.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LocationsTexts;
using platform::named;

// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
TLocationsForm* LocationsForm = nullptr;
// Read by almost every handler; ShowLocationsForm sets it before each showing.
int LocationsMode = TLocationsForm::Manage;
// Stays -1 until a row is chosen, and ShowLocationsForm resets it for Choose mode.
int LocationsResultID = -1;

std::vector<const platform::ResourceString*> locations_ResourceStrings()
{
    return {LOCATIONS_STRINGS(KARVEX_RS_POINTER)};
}

TLocationsForm::TLocationsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LocationsForm"));
    LocationsForm = this;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetHelpKeyword(this, QStringLiteral("html/Standorte.html"));
    ZQuery_Standorte.setName(QStringLiteral("ZQuery_Standorte"));
    ZQuery_Standorte.setKeyField(QStringLiteral("sid"));
    // The connection is attached only when DataModul exists at construction time.
    if (DataModul)
        ZQuery_Standorte.setConnection(&DataModul->ZConnection);

    auto* column = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    ToolBar1 = named(new QToolBar(this), "ToolBar1");
    ToolButton_Add = usermanager::toolButton(ToolBar1, "ToolButton_Add", QStyle::SP_FileDialogNewFolder);
    ToolButton_Edit = usermanager::toolButton(ToolBar1, "ToolButton_Edit", QStyle::SP_FileDialogDetailedView);
    ToolButton_SetStd = usermanager::toolButton(ToolBar1, "ToolButton_SetStd", QStyle::SP_DialogApplyButton);
    ToolButton_ChangeLoc = usermanager::toolButton(ToolBar1, "ToolButton_ChangeLoc", QStyle::SP_BrowserReload);
    bar->addWidget(ToolBar1);
    bar->addStretch(1);
    Label_Search = named(new QLabel(this), "Label_Search");
    Edit_Search = named(new QLineEdit(this), "Edit_Search");
    Label_Search->setBuddy(Edit_Search);
    bar->addWidget(Label_Search);
    bar->addWidget(Edit_Search);
    column->addLayout(bar);

    DBGrid_Standorte = named(new platform::DBGrid(this), "DBGrid_Standorte");
    DBGrid_Standorte->setGridId(GridId);
    DBGrid_Standorte->setRowSelect(true);
    DBGrid_Standorte->setDataSet(&ZQuery_Standorte);
    column->addWidget(DBGrid_Standorte, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BitBtn1 = named(new QPushButton(this), "BitBtn1");
    BitBtn1->setAutoDefault(false);
    BitBtn2 = named(new QPushButton(this), "BitBtn2");
    BitBtn2->setIcon(platform::standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn2->setAutoDefault(false);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    column->addLayout(buttons);
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = named(new QLabel(StatusBar1), "StatusPanel0");
    StatusPanel0->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(StatusPanel0, 1);
    column->addWidget(StatusBar1);
    resize(520, 380);

    // Every scroll of the query updates the button states and the status panel.
    ZQuery_Standorte.setAfterScroll([this](platform::DataSet&) { ZQuery_StandorteAfterScroll(); });
    connect(Edit_Search, &QLineEdit::textChanged, this, guarded(this, &TLocationsForm::Edit_SearchChange));
    connect(ToolButton_Add, &QToolButton::clicked, this, guarded(this, &TLocationsForm::ToolButton_AddClick));
    connect(ToolButton_Edit, &QToolButton::clicked, this, guarded(this, &TLocationsForm::ToolButton_EditClick));
    connect(ToolButton_SetStd, &QToolButton::clicked, this, guarded(this, &TLocationsForm::ToolButton_SetStdClick));
    connect(ToolButton_ChangeLoc, &QToolButton::clicked, this, guarded(this, &TLocationsForm::ToolButton_ChangeLocClick));
    connect(DBGrid_Standorte, &platform::DBGrid::dblClick, this, guarded(this, &TLocationsForm::DBGrid_StandorteDblClick));
    // Enter chooses a row only in Choose mode; in Manage mode this handler does nothing.
    connect(DBGrid_Standorte, &platform::DBGrid::enterPressed, this, [this] {
        if (LocationsMode == Choose)
            chooseCurrentRow();
    });
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TLocationsForm::BitBtn1Click));
    // Cancel is visible only in Choose mode.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    // Rows are coloured by std: blue for 1 and red for -1. Among the others, the row whose id is
    // the configured LocationId but whose name differs from AppConfig.Standort is green. Selected
    // rows and an empty query keep the default colours.
    DBGrid_Standorte->setPaintHook([](platform::CellPaint& cell) {
        if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
            return;
        const int std = cell.value(QStringLiteral("std")).toInt();
        if (std == 1)
            cell.textColor = QColor(0, 0, 255);
        else if (std == -1)
            cell.textColor = QColor(255, 0, 0);
        else if (cell.value(QStringLiteral("sid")).toInt() == AppConfig.LocationId
                 && cell.value(QStringLiteral("standort")).toString() != AppConfig.Standort)
            cell.textColor = QColor(0, 0x80, 0);
    });
}

TLocationsForm::~TLocationsForm()
{
    if (LocationsForm == this)
        LocationsForm = nullptr;
}

TLocationsForm& LocationsDialog()
{
    return OnFirstUse(LocationsForm);
}

void TLocationsForm::SetLocationsCaptions()
{
    setWindowTitle(LocationsMode == Choose ? rsflocationschange : rsflocations);
    BitBtn1->setText(LocationsMode == Choose ? rschangeloc : rsclose);
    BitBtn1->setIcon(platform::standardIcon(LocationsMode == Choose ? QStyle::SP_DialogOkButton : QStyle::SP_DialogCloseButton));
    BitBtn2->setText(rscancel);
    Label_Search->setText(rssearch);
    ToolButton_Add->setToolTip(rsaddstandort);
    ToolButton_Edit->setToolTip(reseditstandort);
    ToolButton_SetStd->setToolTip(rssetstandort);
    ToolButton_ChangeLoc->setToolTip(rschangelocation);
}

void TLocationsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TLocationsForm::FormShow()
{
    usermanager::setUpGrid(DBGrid_Standorte, GridId);
    const bool manage = LocationsMode == Manage;
    ToolButton_Edit->setVisible(manage);
    ToolButton_ChangeLoc->setVisible(manage);
    // Stays off until ZQuery_StandorteAfterScroll decides for the current row.
    ToolButton_ChangeLoc->setEnabled(false);
    // Add and mark-as-default need radmin equal to 1 as well as Manage mode.
    ToolButton_Add->setVisible(manage && CurrentUser.radmin == 1);
    ToolButton_SetStd->setVisible(manage && CurrentUser.radmin == 1);
    ToolBar1->setVisible(manage);
    BitBtn2->setVisible(!manage);
    StatusBar1->setVisible(manage);
    SetLocationsCaptions();
    {
        // Blocked so that clearing the search does not run Edit_SearchChange on the query before
        // it is reopened.
        const QSignalBlocker block(Edit_Search);
        Edit_Search->clear();
    }
    OpenLocations();
    // The layout is loaded after the query opens, and the default columns apply only when no saved
    // layout could be loaded.
    if (!LoadGridLayout(DBGrid_Standorte))
        DBGrid_Standorte->setColumns({{"standort", rsstandorte, 260, true}, {"email", rsemail, 200, true}});
    Edit_Search->setFocus();
}

// Choose mode leaves out the current site, since changing to it would change nothing. Ordering by
// std DESC puts the default site (1) first and rows with -1 last.
void TLocationsForm::OpenLocations()
{
    platform::Query& q = ZQuery_Standorte;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select id as sid, systemid, standort, std, email from standorte"));
    q.sql().add(QStringLiteral("where BINARY systemid = :systemid"));
    if (LocationsMode == Choose)
        q.sql().add(QStringLiteral("and id <> :locid"));
    q.sql().add(QStringLiteral("order by std DESC"));
    q.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
    if (LocationsMode == Choose)
        q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    // Case-insensitive, so the search filter matches names in any case.
    q.setFilterOptions(platform::FilterOption::CaseInsensitive);
    q.open();
    // Called directly so that the buttons match the freshly opened query.
    ZQuery_StandorteAfterScroll();
}

// Returns -1 when the query is closed or has no row, and callers take that as no selection.
int TLocationsForm::selectedId() const
{
    if (!ZQuery_Standorte.active() || ZQuery_Standorte.isEmpty())
        return -1;
    return ZQuery_Standorte.fieldByName(QStringLiteral("sid")).asInteger();
}

void TLocationsForm::ZQuery_StandorteAfterScroll()
{
    const platform::Query& q = ZQuery_Standorte;
    // With no row, only Add can be enabled, and only for an administrator in Manage mode.
    if (!q.active() || q.isEmpty()) {
        for (QToolButton* b : {ToolButton_Edit, ToolButton_SetStd, ToolButton_ChangeLoc})
            b->setEnabled(false);
        ToolButton_Add->setEnabled(CurrentUser.radmin == 1 && LocationsMode == Manage);
        StatusPanel0->clear();
        return;
    }
    // In Choose mode the toolbar is hidden and none of its buttons may act.
    if (LocationsMode == Choose) {
        for (QToolButton* b : {ToolButton_Add, ToolButton_Edit, ToolButton_SetStd, ToolButton_ChangeLoc})
            b->setEnabled(false);
        return;
    }
    const int id = selectedId();
    StatusPanel0->setText(QString::number(id));
    if (CurrentUser.radmin == 1) {
        ToolButton_Add->setEnabled(true);
        // Only a site with std 0 can become the default, so neither the current default nor a row
        // with -1 can be marked.
        ToolButton_SetStd->setEnabled(q.fieldByName(QStringLiteral("std")).asInteger() == 0);
    }
    ToolButton_Edit->setEnabled(true);
    // Switching needs another site to move to and must not target the site already in use; with a
    // single row the button stays off.
    ToolButton_ChangeLoc->setEnabled(q.recordCount() >= 2 && id != AppConfig.LocationId);
}

// Narrows the rows to names containing the typed text, then tries to put the cursor on that name,
// and lets the buttons follow the new current row.
void TLocationsForm::Edit_SearchChange()
{
    platform::Query& q = ZQuery_Standorte;
    const QString text = Edit_Search->text();
    if (text.isEmpty()) {
        // An empty filter string with Filtered set shows every row.
        q.setFilter(QString());
    } else {
        q.setFilter(QStringLiteral("standort LIKE ") + platform::filterContains(text, platform::SearchText::Wildcards));
    }
    q.setFiltered(true);
    if (!text.isEmpty())
        q.locate(QStringLiteral("standort"), text);
    ZQuery_StandorteAfterScroll();
}

void TLocationsForm::ToolButton_AddClick()
{
    if (!RequireRight(&TUser::radmin))
        return;
    // Read again also after a refusal: a site stored meanwhile under the name typed is shown.
    const bool saved = ShowLocationEditForm(-1) == TLocationEditForm::ResultSaved;
    // Read at once: LocationEditID holds the new site's id only after a successful insert.
    const int newId = LocationEditID;
    ZQuery_Standorte.refresh();
    // Locates only after a save, when newId is a stored row.
    if (saved)
        ZQuery_Standorte.locate(QStringLiteral("sid"), newId);
    ZQuery_StandorteAfterScroll();
}

void TLocationsForm::ToolButton_EditClick()
{
    if (!RequireRight(&TUser::rstamm))
        return;
    const int id = selectedId();
    if (id < 0)
        return;
    if (ShowLocationEditForm(id) != TLocationEditForm::ResultSaved)
        return;
    // Refreshes and locates again only after a save; a cancel leaves the grid as it was.
    ZQuery_Standorte.refresh();
    ZQuery_Standorte.locate(QStringLiteral("sid"), id);
    ZQuery_StandorteAfterScroll();
}

void TLocationsForm::DBGrid_StandorteDblClick()
{
    if (LocationsMode == Choose)
        chooseCurrentRow();
    else
        ToolButton_EditClick();
}

void TLocationsForm::ToolButton_SetStdClick()
{
    if (!RequireRight(&TUser::radmin))
        return;
    const int id = selectedId();
    if (id < 0)
        return;
    const QString name = ZQuery_Standorte.fieldByName(QStringLiteral("standort")).asString();
    // The question names the site as the grid shows it, and the write below refuses if that name
    // has changed since.
    if (!platform::interaction().confirm(rsderstandort.text() + QStringLiteral(" \"") + name + QStringLiteral("\" ")
                                         + rswirdalsstandarddefiniertwirklich.text()))
        return;
    RunWrite([&] {
        // The sites of the system under their locks: the chosen one must still be there, under
        // the name asked about, and not be the default already.
        platform::Query sites(&DataModul->ZConnection);
        sites.sql().add(QStringLiteral("select id, standort, std from standorte"));
        sites.sql().add(QStringLiteral("where BINARY systemid = :systemid for update"));
        sites.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
        sites.open();
        if (!sites.locate(QStringLiteral("id"), id) || sites.fieldByName(QStringLiteral("standort")).asString() != name
            || sites.fieldByName(QStringLiteral("std")).asInteger() != 0)
            throw StaleRecord();
        // Sets std to 0 on every site of the system, rows with -1 included, so after the second
        // update exactly one site of the system has std 1.
        platform::Query clear(&DataModul->ZConnection);
        clear.sql().add(QStringLiteral("update standorte set"));
        clear.sql().add(QStringLiteral("std = :std"));
        clear.sql().add(QStringLiteral("where BINARY systemid = :systemid"));
        clear.paramByName(QStringLiteral("std")).setAsInteger(0);
        clear.paramByName(QStringLiteral("systemid")).setAsString(AppConfig.SystemID);
        clear.execSql();
        platform::Query mark(&DataModul->ZConnection);
        mark.sql().add(QStringLiteral("update standorte set"));
        mark.sql().add(QStringLiteral("std = :std, lastuser = :lastuser, lastupdate = :lastupdate"));
        mark.sql().add(QStringLiteral("where id = :sid"));
        mark.paramByName(QStringLiteral("std")).setAsInteger(1);
        mark.paramByName(QStringLiteral("lastuser")).setAsInteger(CurrentUser.Id);
        mark.paramByName(QStringLiteral("lastupdate")).setAsDateTime(QDateTime::currentDateTime());
        mark.paramByName(QStringLiteral("sid")).setAsInteger(id);
        mark.execSql();
        // The configured site takes effect at the next start; the running program keeps its
        // site. The file is written before the commit: when it cannot be, the database keeps
        // its default too.
        if (QFile::exists(ConfigFilePath()) && !WriteConfigKeys({{ConfigKeys::Standort, name}}))
            throw StaleRecord(rsstandardnotchanged);
    });
    // Refreshed whether the write succeeded or was refused, so the grid shows the stored state
    // either way.
    ZQuery_Standorte.refresh();
    ZQuery_Standorte.locate(QStringLiteral("sid"), id);
    ZQuery_StandorteAfterScroll();
}

void TLocationsForm::ToolButton_ChangeLocClick()
{
    // Repeats the button's enable rule, so a click does nothing where the button should be off.
    const int id = selectedId();
    if (id < 0 || LocationsMode != Manage || id == AppConfig.LocationId)
        return;
    // Only a completed logout changes the site; a kept login keeps the window and the site.
    if (!SwitchToLocation(id))
        return;
    // LocationsResultID is set only after SwitchToLocation succeeds.
    LocationsResultID = id;
    done(ResultChosen);
}

void TLocationsForm::chooseCurrentRow()
{
    const int id = selectedId();
    if (id < 0)
        return;
    LocationsResultID = id;
    done(ResultChosen);
}

void TLocationsForm::BitBtn1Click()
{
    if (LocationsMode == Choose)
        chooseCurrentRow();
    else
        done(ResultClosed);
}

void TLocationsForm::FormClose()
{
    SaveGridLayout(DBGrid_Standorte);
}

// QDialog::reject also ends in done, so Escape saves the grid layout too. The isVisible test skips
// saving for a dialog that is not on screen.
void TLocationsForm::done(int result)
{
    if (isVisible())
        RunGuarded([this] { FormClose(); });
    QDialog::done(result);
}

int ShowLocationsForm(int mode)
{
    // Managing the sites needs a connection and the master-data right; choosing one at a change
    // of site does not.
    if (mode == TLocationsForm::Manage && !DataModul->connected()) {
        ShowNoConnectionRefusal();
        return TLocationsForm::ResultCancel;
    }
    if (mode == TLocationsForm::Manage && !RequireRight(&TUser::rstamm))
        return TLocationsForm::ResultCancel;
    // Set before the dialog runs, because showEvent and every handler read the mode.
    LocationsMode = mode;
    // Cleared so that a cancelled choice does not return an id from an earlier one.
    if (mode == TLocationsForm::Choose)
        LocationsResultID = -1;
    return platform::interaction().execDialog(LocationsDialog());
}

int ChooseLocation()
{
    // Returns -1 for Cancel or for any other way of closing that is not a choice.
    if (ShowLocationsForm(TLocationsForm::Choose) != TLocationsForm::ResultChosen)
        return -1;
    return LocationsResultID;
}
