/*
 * Runs the installations page: a grid of the site's installations (m_anlagen) with their rows
 * linked below it by aid, and four inner tabs for details, the RTF description, the matrix
 * configuration and row bay editing. The constructor takes the frame's controls, builds the tabs
 * and hooks up the scroll callbacks and buttons. Showing the page sets captions, reopens both
 * queries, lays out grid columns and sets button states. A description or row save snapshots the
 * shown values, writes inside RunWrite under the row's lock, then refreshes what changed. Editing
 * needs rconstre 1, and nothing is deleted.
 */
#include "inspections/umaintabanlagen.h"

#include "inspections/Anlagen.h"
#include "core/AnlagenMatrix.h"
#include "inspections/InspectionsUi.h"
#include "inspections/umaintabanlagen_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/RecordSnapshot.h"
#include "core/ToolIcons.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/db/FilterExpression.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/files/Paths.h"
#include "platform/ui/ColorText.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/StandardIcons.h"

#include <QFile>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <limits>

using namespace umaintabanlagen;

// Set by the constructor; the destructor clears it only while it still points at that instance.
MainTabAnlagen* MainTabAnlagenModule = nullptr;

std::vector<const platform::ResourceString*> umaintabanlagen_ResourceStrings()
{
    // One pointer per string of the page's list, in declaration order.
    return {UMAINTABANLAGEN_STRINGS(KARVEX_RS_POINTER)};
}

namespace {

using platform::named;

// Takes a control out of the tool bar or layout the frame put it in, for a place of its own.
template <typename W>
W* take(W* widget, QWidget* newParent)
{
    // A widget placed in a tool bar sits behind an action, so that action is removed to take the
    // widget out of the bar before it is reparented.
    if (auto* bar = qobject_cast<QToolBar*>(widget->parentWidget())) {
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == widget) {
                bar->removeAction(action);
                break;
            }
    }
    // setParent hides a widget, so it is shown again in its new place.
    widget->setParent(newParent);
    widget->show();
    return widget;
}

// Returns a data-aware text bound to `field` of `data`, bold on request; every value on the
// details and matrix tabs is one of these.
platform::DBText* dbText(QWidget* parent, const char* name, platform::DataSet* data, const char* field, bool bold = false)
{
    auto* text = named(new platform::DBText(parent), name);
    text->setDataSet(data);
    text->setFieldName(QLatin1String(field));
    if (bold) {
        QFont font = text->font();
        font.setBold(true);
        text->setFont(font);
    }
    return text;
}

}  // namespace

// The queries are DataModul's shared ones; their key fields must match the aliases aid and arid of
// the SQL below.
MainTabAnlagen::MainTabAnlagen(TKarvex_MainForm& form)
    : QObject(&form), m_anlagen(DataModul->ZQuery_Anlagen), m_rows(DataModul->ZQuery_AnlagenRows)
{
    MainTabAnlagenModule = this;
    TabSheet_Anlagen = form.TabSheet_Anlagen;
    DBGrid_Anlagen = form.DBGrid_Anlagen;
    DBGrid_AnlagenRows = form.DBGrid_AnlagenRows;
    ToolBar_EditAnlagen = form.PageControl<QToolBar>("ToolBar_EditAnlagen");
    ToolButton_AnlagenAdd = form.PageControl<QToolButton>("ToolButton_AnlagenAdd");
    ToolButton_AnlagenDel = form.PageControl<QToolButton>("ToolButton_AnlagenDel");
    ToolButton_AnlagenEdit = form.PageControl<QToolButton>("ToolButton_AnlagenEdit");
    ToolButton_Anlagen_DeskSave = form.PageControl<QToolButton>("ToolButton_Anlagen_DeskSave");
    ToolButton_Anlagen_DeskOffice = form.PageControl<QToolButton>("ToolButton_Anlagen_DeskOffice");
    ToolButton_AnlagenRowSave = form.PageControl<QToolButton>("ToolButton_AnlagenRowSave");
    ToolButton_AnlagenRowDel = form.PageControl<QToolButton>("ToolButton_AnlagenRowDel");
    Edit_SearchAnlagenRow = form.PageControl<QLineEdit>("Edit_SearchAnlagenRow");
    Edit_AnlagenRowStart = form.PageControl<QLineEdit>("Edit_AnlagenRowStart");
    Edit_AnlagenRowEnde = form.PageControl<QLineEdit>("Edit_AnlagenRowEnde");

    m_anlagen.setKeyField(QStringLiteral("aid"));
    m_rows.setKeyField(QStringLiteral("arid"));
    // buildPages must come before the connections, because RichMemo2 and the moved controls exist
    // only after it.
    buildPages();

    // Installations and rows are never deleted by the program.
    ToolButton_AnlagenDel->setEnabled(false);
    ToolButton_AnlagenRowDel->setEnabled(false);
    DBGrid_Anlagen->setRowSelect(true);
    DBGrid_AnlagenRows->setRowSelect(true);

    // The scroll callbacks keep edits, description and buttons in step with the current
    // installation and row.
    m_anlagen.setAfterScroll([this](platform::DataSet&) { ZQuery_AnlagenAfterScroll(); });
    m_rows.setAfterScroll([this](platform::DataSet&) { ZQuery_AnlagenRowsAfterScroll(); });
    auto guarded = [](auto handler) { return [handler] { RunGuarded(handler); }; };
    connect(ToolButton_AnlagenAdd, &QToolButton::clicked, this, guarded([this] { ToolButton_AnlagenAddClick(); }));
    connect(ToolButton_AnlagenEdit, &QToolButton::clicked, this, guarded([this] { ToolButton_AnlagenEditClick(); }));
    connect(DBGrid_Anlagen, &platform::DBGrid::dblClick, this, guarded([this] { DBGrid_AnlagenDblClick(); }));
    connect(ToolButton_AnlagenRowSave, &QToolButton::clicked, this, guarded([this] { ToolButton_AnlagenRowSaveClick(); }));
    connect(ToolButton_Anlagen_DeskSave, &QToolButton::clicked, this,
            guarded([this] { ToolButton_Anlagen_DeskSaveClick(); }));
    connect(ToolButton_Anlagen_DeskOffice, &QToolButton::clicked, this,
            guarded([this] { ToolButton_Anlagen_DeskOfficeClick(); }));
    connect(RichMemo2, &QTextEdit::textChanged, this, [this] { RichMemo2Change(); });
    connect(Edit_SearchAnlagenRow, &QLineEdit::textChanged, this, guarded([this] { Edit_SearchAnlagenRowChange(); }));
}

// Detaches from the shared queries first, so no scroll reaches a destroyed page.
MainTabAnlagen::~MainTabAnlagen()
{
    m_anlagen.setAfterScroll({});
    m_rows.setAfterScroll({});
    if (MainTabAnlagenModule == this)
        MainTabAnlagenModule = nullptr;
}

// The page: the frame's tool bar above, the installations grid on the left and the four inner
// pages on the right, in the splitter the frame made for the two grids.
void MainTabAnlagen::buildPages()
{
    // The splitter is null when the grid's parent is not one; the tab control then goes into the
    // page's column layout with stretch 1. Tab texts stay empty until SetAnlagenCaptions.
    auto* splitter = qobject_cast<QSplitter*>(DBGrid_Anlagen->parentWidget());
    PageControl_Anlagen = named(new QTabWidget(TabSheet_Anlagen), "PageControl_Anlagen");
    TabSheet_AnlagenDetails = buildDetails();
    TabSheet_AnlagenDescription = buildDescription();
    // buildDetails runs before buildMatrix because SetAnlagenCaptions names the collected caption
    // labels in that order.
    TabSheet_AnlagenMatrix = buildMatrix();
    TabSheet_AnlagenRows = buildRows();
    for (QWidget* page : {TabSheet_AnlagenDetails, TabSheet_AnlagenDescription, TabSheet_AnlagenMatrix, TabSheet_AnlagenRows})
        PageControl_Anlagen->addTab(page, QString());
    auto* column = qobject_cast<QBoxLayout*>(TabSheet_Anlagen->layout());
    if (splitter) {
        splitter->addWidget(PageControl_Anlagen);
        // The first two panes of the splitter share extra width equally.
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 1);
        // The lists take the page's height; the tool bar row above keeps its own.
        if (column)
            column->setStretchFactor(splitter, 1);
    } else if (column) {
        column->addWidget(PageControl_Anlagen, 1);
    }
    // The Maximum vertical policy keeps the tool bar row from growing with the page.
    if (ToolBar_EditAnlagen && ToolBar_EditAnlagen->parentWidget())
        ToolBar_EditAnlagen->parentWidget()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // Icons for each tool button are set here once; tool tips come later, with the captions.
    const struct {
        QToolButton* button;
        QIcon icon;
    } icons[] = {{ToolButton_AnlagenAdd, AddIcon()},
                 {ToolButton_AnlagenEdit, EditIcon()},
                 {ToolButton_AnlagenDel, DeleteIcon()},
                 {ToolButton_Anlagen_DeskSave, platform::standardIcon(QStyle::SP_DialogSaveButton)},
                 {ToolButton_Anlagen_DeskOffice, platform::standardIcon(QStyle::SP_DialogOpenButton)},
                 {ToolButton_AnlagenRowSave, platform::standardIcon(QStyle::SP_DialogSaveButton)},
                 {ToolButton_AnlagenRowDel, DeleteIcon()}};
    for (const auto& i : icons)
        i.button->setIcon(i.icon);
}

QWidget* MainTabAnlagen::buildDetails()
{
    // Each page is created without a parent and becomes owned by the tab widget once added.
    auto* page = named(new QWidget(), "TabSheet_AnlagenDetails");
    auto* form = new QFormLayout(page);
    DBText_Bezeichnung = dbText(page, "DBText_Bezeichnung", &m_anlagen, "bezeichnung", true);
    DBText_System = dbText(page, "DBText_System", &m_anlagen, "asystem");
    Label_Anlagen_HU_MonthYear = named(new QLabel(page), "Label_Anlagen_HU_MonthYear");
    QFont bold = Label_Anlagen_HU_MonthYear->font();
    bold.setBold(true);
    Label_Anlagen_HU_MonthYear->setFont(bold);
    Label_Anlagen_HU_MonthYear->setTextFormat(Qt::PlainText);
    DBText_IntAudits = dbText(page, "DBText_IntAudits", &m_anlagen, "count_int_audits");
    DBText_ExtAudits = dbText(page, "DBText_ExtAudits", &m_anlagen, "count_ext_audits");
    // Five value widgets, each with a new caption label collected in m_captions; these are
    // captions 0 to 4.
    for (QWidget* value : {static_cast<QWidget*>(DBText_Bezeichnung), static_cast<QWidget*>(DBText_System),
                           static_cast<QWidget*>(Label_Anlagen_HU_MonthYear), static_cast<QWidget*>(DBText_IntAudits),
                           static_cast<QWidget*>(DBText_ExtAudits)}) {
        auto* label = new QLabel(page);
        m_captions.append(label);
        form->addRow(label, value);
    }
    return page;
}

QWidget* MainTabAnlagen::buildDescription()
{
    auto* page = named(new QWidget(), "TabSheet_AnlagenDescription");
    auto* column = new QVBoxLayout(page);
    auto* bar = named(new QToolBar(page), "ToolBar_AnlagenDescription");
    bar->addWidget(take(ToolButton_Anlagen_DeskSave, bar));
    bar->addWidget(take(ToolButton_Anlagen_DeskOffice, bar));
    column->addWidget(bar);
    RichMemo2 = named(new platform::DBRichMemo(page), "RichMemo2");
    column->addWidget(RichMemo2, 1);
    return page;
}

QWidget* MainTabAnlagen::buildMatrix()
{
    auto* page = named(new QWidget(), "TabSheet_AnlagenMatrix");
    auto* column = new QVBoxLayout(page);
    GroupBox_Konfiguration = named(new QGroupBox(page), "GroupBox_Konfiguration");
    auto* grid = new QGridLayout(GroupBox_Konfiguration);
    // Caption labels join m_captions after the five detail captions: eight are made here, 13 in
    // all, as many as SetAnlagenCaptions has texts.
    auto caption = [&](int row, int col) {
        auto* label = new QLabel(GroupBox_Konfiguration);
        m_captions.append(label);
        grid->addWidget(label, row, col);
    };
    auto value = [&](const char* field, int row, int col) {
        // Created without a name and then named after the field, e.g. "DBText_firstrow".
        auto* text = dbText(GroupBox_Konfiguration, "", &m_anlagen, field);
        text->setObjectName(QStringLiteral("DBText_") + QLatin1String(field));
        text->setFrameShape(QFrame::StyledPanel);
        text->setMinimumWidth(60);
        grid->addWidget(text, row, col);
    };
    caption(0, 1);  // von
    caption(0, 2);  // bis
    caption(0, 3);  // Schritte
    caption(1, 0);  // Reihen
    value("firstrow", 1, 1);
    value("lastrow", 1, 2);
    value("gaprow", 1, 3);
    caption(2, 0);  // Felder
    value("firstbay", 2, 1);
    value("lastbay", 2, 2);
    value("gapbay", 2, 3);
    caption(3, 0);  // Erhöhen
    value("incbay", 3, 1);
    caption(4, 0);  // Fächer
    value("bins", 4, 1);
    // Drawn by the page itself: from the installation's read, and after a row save from the rows'.
    Label_BinCountTotal = named(new QLabel(GroupBox_Konfiguration), "Label_BinCountTotal");
    Label_BinCountTotal->setTextFormat(Qt::PlainText);
    Label_BinCountTotal->setFrameShape(QFrame::StyledPanel);
    Label_BinCountTotal->setMinimumWidth(60);
    grid->addWidget(Label_BinCountTotal, 4, 2);
    caption(5, 0);  // Level
    value("highlevel", 5, 1);
    // The empty fifth column takes the spare width, keeping the values packed to the left.
    grid->setColumnStretch(4, 1);
    column->addWidget(GroupBox_Konfiguration);
    column->addStretch(1);
    return page;
}

QWidget* MainTabAnlagen::buildRows()
{
    auto* page = named(new QWidget(), "TabSheet_AnlagenRows");
    auto* column = new QVBoxLayout(page);
    auto* top = new QHBoxLayout();
    Label_SearchAnlagenRow = named(new QLabel(page), "Label_SearchAnlagenRow");
    top->addWidget(Label_SearchAnlagenRow);
    top->addWidget(take(Edit_SearchAnlagenRow, page));
    Label_SearchAnlagenRow->setBuddy(Edit_SearchAnlagenRow);
    auto* bar = named(new QToolBar(page), "ToolBar_AnlagenRows");
    bar->addWidget(take(ToolButton_AnlagenRowSave, bar));
    bar->addWidget(take(ToolButton_AnlagenRowDel, bar));
    top->addWidget(bar);
    top->addStretch(1);
    column->addLayout(top);
    // The rows grid moves into this tab and takes its spare height.
    column->addWidget(take(DBGrid_AnlagenRows, page), 1);
    auto* bottom = new QHBoxLayout();
    // One digits-only validator, parented to the page, serves both bay edits.
    QValidator* digitsOnly = inspectionsui::digitsOnly(page);
    Label_AnlagenRowStart = named(new QLabel(page), "Label_AnlagenRowStart");
    Label_AnlagenRowEnde = named(new QLabel(page), "Label_AnlagenRowEnde");
    for (auto [label, edit] : {std::pair{Label_AnlagenRowStart, Edit_AnlagenRowStart}, std::pair{Label_AnlagenRowEnde, Edit_AnlagenRowEnde}}) {
        bottom->addWidget(label);
        bottom->addWidget(take(edit, page));
        label->setBuddy(edit);
        edit->setValidator(digitsOnly);
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(90);
    }
    bottom->addStretch(1);
    column->addLayout(bottom);
    return page;
}

void MainTabAnlagen::SetAnlagenCaptions()
{
    ToolButton_AnlagenAdd->setToolTip(rsanlageadd);
    ToolButton_AnlagenDel->setToolTip(rsanlagedel);
    ToolButton_AnlagenEdit->setToolTip(rsanlageedit);
    ToolButton_Anlagen_DeskSave->setToolTip(rsdesksave);
    ToolButton_Anlagen_DeskOffice->setToolTip(rsdeskoffice);
    ToolButton_AnlagenRowSave->setToolTip(rsrowsave);
    ToolButton_AnlagenRowDel->setToolTip(rsrowdel);
    PageControl_Anlagen->setTabText(0, rsdetails);
    PageControl_Anlagen->setTabText(1, rsbeschreibung);
    PageControl_Anlagen->setTabText(2, rsmatrix);
    PageControl_Anlagen->setTabText(3, rsreihen);
    GroupBox_Konfiguration->setTitle(rskonfiguration);
    Label_SearchAnlagenRow->setText(rssearch);
    Label_AnlagenRowStart->setText(rsstart);
    Label_AnlagenRowEnde->setText(rsende);
    // Details, then the matrix lines, in the order the labels were made.
    const platform::ResourceString* texts[] = {&rsbezeichnung, &rssystem,  &rspruefung, &rsinternaudits,
                                               &rsexternaudits, &rsfrom,   &rsto,       &rssteps,
                                               &rsreihen,      &rsfelder,  &rsincbay,   &rsfaecher,
                                               &rslevel};
    // Bounded by both counts, so a missing label or text leaves the rest without error.
    for (int i = 0; i < m_captions.size() && i < int(std::size(texts)); ++i)
        m_captions[i]->setText(texts[i]->text());
}

// BinCountTotal sums the rows' bin counts and is NULL when there are no rows. The audit counts
// include only closed inspections (status 2), with typ 0 internal and 1 external as in
// KontrollCodes. hu_date_view shows month and year.
void SetAnlagenListSql(platform::Query& q)
{
    q.sql().clear();
    q.sql() << QStringLiteral("select a.id as aid, a.locid, a.bezeichnung, a.asystem, a.description, a.plaintext, a.prefix,")
            << QStringLiteral("a.firstrow, a.lastrow, a.gaprow, a.firstbay, a.lastbay, a.gapbay, a.bins, a.highlevel,")
            << QStringLiteral("a.incbay, a.hu_date, a.hu_lastdate,")
            << QStringLiteral("DATE_FORMAT(a.hu_date, '%m.%Y') as hu_date_view,")
            << QStringLiteral("DATE_FORMAT(a.hu_lastdate, '%m.%Y') as hu_lastdate_view,")
            << QStringLiteral("(select sum(ar.rowbincount) from anlagenrows ar where ar.anlagen_id = a.id) as BinCountTotal,")
            << QStringLiteral("(select count(*) from kontrollanlagen ka join kontrollen k on (k.id = ka.kontroll_id)")
            << QStringLiteral(" where ka.anlage_id = a.id and k.typ = 0 and k.status = 2) as count_int_audits,")
            << QStringLiteral("(select count(*) from kontrollanlagen ka join kontrollen k on (k.id = ka.kontroll_id)")
            << QStringLiteral(" where ka.anlage_id = a.id and k.typ = 1 and k.status = 2) as count_ext_audits")
            << QStringLiteral("from anlagen a")
            << QStringLiteral("where a.locid = :locid")
            << QStringLiteral("order by a.bezeichnung");
}

// Selects all rows of the site; the master link on aid narrows them to the current installation.
void SetAnlagenRowsSql(platform::Query& q)
{
    q.sql().clear();
    q.sql() << QStringLiteral("select ar.id as arid, ar.anlagen_id, ar.rowname, ar.rowfirstbay, ar.rowlastbay, ar.rowbincount")
            << QStringLiteral("from anlagenrows ar")
            << QStringLiteral("join anlagen a on (a.id = ar.anlagen_id)")
            << QStringLiteral("where a.locid = :locid")
            << QStringLiteral("order by ar.rowname");
}

void MainTabAnlagen::OpenAnlagenQueries()
{
    // The link is dropped first, so closing and reopening either query does not filter through a
    // stale master.
    m_rows.setMasterLink(nullptr, {}, {});
    m_anlagen.close();
    SetAnlagenListSql(m_anlagen);
    m_anlagen.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    m_rows.close();
    // A search filter from the previous visit is removed before reopening.
    m_rows.setFilter(QString());
    m_rows.setFiltered(false);
    SetAnlagenRowsSql(m_rows);
    m_rows.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    // Rows open first and the link is set before the installations open, so the first
    // installation's scroll finds its rows already linked.
    m_rows.open();
    m_rows.setMasterLink(&m_anlagen, QStringLiteral("aid"), QStringLiteral("anlagen_id"));
    m_anlagen.open();
}

void MainTabAnlagen::SetAnlagenGridColumns()
{
    using Column = platform::DBGrid::Column;
    const platform::GridColors colors = ConfiguredGridColors();
    // Both grids take the configured colours each time the page shows.
    DBGrid_Anlagen->setColors(colors);
    DBGrid_AnlagenRows->setColors(colors);
    // Layout files belong to a user; without one (or without the users folder) the default titles.
    const bool userFiles = !AppConfig.UsersDir.isEmpty() && CurrentUser.Id > 0;
    // LoadGridLayout is tried only with user files; when it fails, the default columns and widths
    // are set.
    if (!userFiles || !LoadGridLayout(DBGrid_Anlagen))
        DBGrid_Anlagen->setColumns({Column{QStringLiteral("bezeichnung"), rsbezeichnung, 180},
                                    Column{QStringLiteral("asystem"), rssystem, 120},
                                    Column{QStringLiteral("hu_date_view"), rsduehu, 100},
                                    Column{QStringLiteral("hu_lastdate_view"), rslasthu, 100}});
    if (!userFiles || !LoadGridLayout(DBGrid_AnlagenRows))
        DBGrid_AnlagenRows->setColumns({Column{QStringLiteral("rowname"), rsreihe, 70},
                                        Column{QStringLiteral("rowfirstbay"), rsstart, 70},
                                        Column{QStringLiteral("rowlastbay"), rsende, 70},
                                        Column{QStringLiteral("rowbincount"), rsfaecher, 70}});
}

// Active and non-empty; most button states and saves depend on this and on rowSelected.
bool MainTabAnlagen::installationSelected() const
{
    return m_anlagen.active() && !m_anlagen.isEmpty();
}

bool MainTabAnlagen::rowSelected() const
{
    return m_rows.active() && !m_rows.isEmpty();
}

int MainTabAnlagen::currentAid() const
{
    return installationSelected() ? m_anlagen.fieldByName(QStringLiteral("aid")).asInteger() : -1;
}

void MainTabAnlagen::enableRowFields(bool enabled)
{
    Edit_AnlagenRowStart->setEnabled(enabled);
    Edit_AnlagenRowEnde->setEnabled(enabled);
}

// editor means rconstre is 1. The description save button stays off until the text changes. The
// open-in-office button changes only when the editor holds text and otherwise keeps its previous
// state. Delete buttons are always off.
void MainTabAnlagen::SetAnlagenButtons()
{
    const bool editor = CurrentUser.rconstre == 1;
    ToolButton_AnlagenAdd->setEnabled(editor);
    ToolButton_AnlagenEdit->setEnabled(editor);
    // Only what is there can be edited: the description of a listed installation, a listed row.
    RichMemo2->setEnabled(editor && installationSelected());
    ToolButton_AnlagenRowSave->setEnabled(editor && rowSelected());
    enableRowFields(editor && rowSelected());
    ToolButton_Anlagen_DeskSave->setEnabled(false);
    if (!RichMemo2->toPlainText().isEmpty())
        ToolButton_Anlagen_DeskOffice->setEnabled(!RichMemo2->isBlank());
    ToolButton_AnlagenDel->setEnabled(false);
    ToolButton_AnlagenRowDel->setEnabled(false);
}

void MainTabAnlagen::ZQuery_AnlagenAfterScroll()
{
    {
        // Signals are blocked so that clearing the search does not run
        // Edit_SearchAnlagenRowChange, which would set a filter and locate again.
        const QSignalBlocker blocker(Edit_SearchAnlagenRow);
        Edit_SearchAnlagenRow->clear();
    }
    // The search filter goes with the cleared text, so the new installation shows all its rows.
    m_rows.setFiltered(false);
    m_rows.setFilter(QString());
    // The bay edits show the current linked row, or stay empty when the installation has none.
    Edit_AnlagenRowStart->setText(rowSelected() ? m_rows.fieldByName(QStringLiteral("rowfirstbay")).asString() : QString());
    Edit_AnlagenRowEnde->setText(rowSelected() ? m_rows.fieldByName(QStringLiteral("rowlastbay")).asString() : QString());

    // While the flag is set RichMemo2Change returns at once, so loading or clearing the
    // description does not enable the save buttons.
    m_loadingDescription = true;
    RichMemo2->clear();
    if (installationSelected())
        RichMemo2->loadRtf(m_anlagen.fieldByName(QStringLiteral("description")).asBytes());
    m_loadingDescription = false;
    ToolButton_Anlagen_DeskSave->setEnabled(false);
    ToolButton_Anlagen_DeskOffice->setEnabled(false);

    // Editors may edit the description and the current row's bays; others can only open a
    // non-blank description in an office program.
    if (installationSelected()) {
        const bool hasText = !RichMemo2->toPlainText().isEmpty();
        if (CurrentUser.rconstre == 1) {
            RichMemo2->setEnabled(true);
            if (hasText)
                ToolButton_Anlagen_DeskOffice->setEnabled(!RichMemo2->isBlank());
            ToolButton_AnlagenRowSave->setEnabled(rowSelected());
            enableRowFields(rowSelected());
        } else {
            RichMemo2->setEnabled(false);
            ToolButton_Anlagen_DeskSave->setEnabled(false);
            ToolButton_AnlagenRowSave->setEnabled(false);
            enableRowFields(false);
            ToolButton_Anlagen_DeskOffice->setEnabled(!RichMemo2->isBlank());
        }
    }
    // The total shown here comes from the installation's read; RefreshAnlagenRows later overwrites
    // it from its own query.
    Label_BinCountTotal->setText(installationSelected() ? m_anlagen.fieldByName(QStringLiteral("BinCountTotal")).displayText()
                                                        : QString());
    // An empty due date gives an invalid date time and an empty label; a valid one shows as month
    // and year, matching hu_date_view.
    const QDateTime due = m_anlagen.active() ? m_anlagen.fieldByName(QStringLiteral("hu_date")).asDateTime() : QDateTime();
    Label_Anlagen_HU_MonthYear->setText(due.isValid() ? due.toString(QStringLiteral("MM.yyyy")) : QString());
}

void MainTabAnlagen::ZQuery_AnlagenRowsAfterScroll()
{
    Edit_AnlagenRowStart->setText(rowSelected() ? m_rows.fieldByName(QStringLiteral("rowfirstbay")).asString() : QString());
    Edit_AnlagenRowEnde->setText(rowSelected() ? m_rows.fieldByName(QStringLiteral("rowlastbay")).asString() : QString());
    // Save and delete start off, and only an editor with a current installation and row gets save
    // back.
    ToolButton_AnlagenRowSave->setEnabled(false);
    ToolButton_AnlagenRowDel->setEnabled(false);
    if (installationSelected() && CurrentUser.rconstre == 1) {
        ToolButton_AnlagenRowSave->setEnabled(rowSelected());
        enableRowFields(rowSelected());
    }
}

void MainTabAnlagen::RichMemo2Change()
{
    // Only user edits reach past this check; they allow saving and opening the edited text.
    if (m_loadingDescription)
        return;
    ToolButton_Anlagen_DeskSave->setEnabled(true);
    ToolButton_Anlagen_DeskOffice->setEnabled(true);
}

// Captions come first, then the queries, then the grid columns; buttons come last because they
// read whether an installation and a row are current. The details tab is selected each time the
// page shows.
void MainTabAnlagen::TabSheet_AnlagenShow()
{
    SetAnlagenCaptions();
    PageControl_Anlagen->setCurrentWidget(TabSheet_AnlagenDetails);
    OpenAnlagenQueries();
    SetAnlagenGridColumns();
    SetAnlagenButtons();
}

void MainTabAnlagen::TabSheet_AnlagenExit()
{
    // Layouts are saved only for a logged-in user whose Account is 1, and only when a users folder
    // is configured.
    if (!CurrentUser.LoggedIn || CurrentUser.Account != 1 || AppConfig.UsersDir.isEmpty())
        return;
    SaveGridLayout(DBGrid_Anlagen);
    SaveGridLayout(DBGrid_AnlagenRows);
}

void MainTabAnlagen::RefreshAnlagen()
{
    if (m_anlagen.active())
        m_anlagen.refresh();
}

void MainTabAnlagen::RefreshAnlagenRows()
{
    if (!m_rows.active())
        return;
    // The rows and the installation's total in one read: the total is what the rows shown add up
    // to. The installation's own read stays, and with it the description as the editor loaded it.
    platform::Transaction reading(DataModul->ZConnection);
    // Rows are re-read first, then the total for the current aid comes from a separate query in
    // the same transaction.
    m_rows.refresh();
    if (installationSelected()) {
        platform::Query total(&DataModul->ZConnection);
        total.sql() << QStringLiteral("select sum(rowbincount) as BinCountTotal from anlagenrows where anlagen_id = :aid");
        total.paramByName(QStringLiteral("aid")).setAsInteger(currentAid());
        total.open();
        Label_BinCountTotal->setText(total.fieldByName(QStringLiteral("BinCountTotal")).displayText());
    }
    reading.commit();
}

// The dialog gets mode and id through AnlageEditMode and AnlageEditID, set before it runs: 0 with
// id -1 adds, 1 with the current aid edits. Both lists refresh only when the dialog reports
// ResultStored.
void MainTabAnlagen::editInstallation(int mode, int id)
{
    if (!RequireRight(&TUser::rconstre))
        return;
    AnlageEditID = id;
    AnlageEditMode = mode;
    if (platform::interaction().execDialog(AnlagenDialog()) != TAnlagenForm::ResultStored)
        return;
    RefreshAnlagen();
    RefreshAnlagenRows();
}

void MainTabAnlagen::ToolButton_AnlagenAddClick()
{
    editInstallation(0, -1);
}

void MainTabAnlagen::ToolButton_AnlagenEditClick()
{
    // Without an installation there is nothing to edit.
    if (CurrentUser.rconstre == 1 && !installationSelected())
        return;
    editInstallation(1, currentAid());
}

// Any rconstre other than 0 reaches the edit path, which calls RequireRight itself.
void MainTabAnlagen::DBGrid_AnlagenDblClick()
{
    if (CurrentUser.rconstre != 0)
        ToolButton_AnlagenEditClick();
}

void MainTabAnlagen::Edit_SearchAnlagenRowChange()
{
    // Nothing to filter before the rows query is open.
    if (!m_rows.active())
        return;
    const QString text = Edit_SearchAnlagenRow->text();
    // An empty text drops the filter; otherwise the rows are filtered on rowname with the pattern
    // filterContains builds, wildcards allowed.
    try {
        if (text.isEmpty()) {
            m_rows.setFilter(QString());
            m_rows.setFiltered(false);
        } else {
            m_rows.setFilter(QStringLiteral("rowname LIKE ") + platform::filterContains(text, platform::SearchText::Wildcards));
            m_rows.setFiltered(true);
        }
    } catch (const platform::FilterError&) {
        // An unusable pattern leaves the list as it was.
    }
    // Moves to the first rowname that matches the text partially and case-insensitively, even when
    // the filter could not be set.
    if (!text.isEmpty())
        m_rows.locate(QStringLiteral("rowname"), text,
                      platform::LocateOption::CaseInsensitive | platform::LocateOption::PartialKey);
}

void MainTabAnlagen::ToolButton_AnlagenRowSaveClick()
{
    // Needs the right and a current row; the grid is refreshed only after a save that committed
    // without a refusal.
    if (!RequireRight(&TUser::rconstre) || !rowSelected())
        return;
    if (SaveAnlagenRow(m_rows.fieldByName(QStringLiteral("arid")).asInteger()))
        RefreshAnlagenRows();
}

bool MainTabAnlagen::SaveAnlagenRow(int arid)
{
    // Checks the right itself as well, since it can be called apart from the button.
    if (!RequireRight(&TUser::rconstre))
        return false;
    int first = 0;
    int last = 0;
    // Both bays must parse; on failure the warning names the row input and focus goes to the start
    // field.
    if (!anlagenmatrix::parseNumber(Edit_AnlagenRowStart->text(), first)
        || !anlagenmatrix::parseNumber(Edit_AnlagenRowEnde->text(), last)) {
        platform::interaction().warning(rsrowinput);
        Edit_AnlagenRowStart->setFocus();
        return false;
    }
    // The row's bays as the grid shows them, and the installation's matrix as it is now, under
    // the row's lock.
    RecordSnapshot shown(QStringLiteral("anlagenrows"),
                         {QStringLiteral("rowfirstbay"), QStringLiteral("rowlastbay"), QStringLiteral("rowbincount")});
    if (!inspectionsui::takeShownRow(shown, m_rows, QStringLiteral("arid"), arid))
        return false;
    const platform::ResourceString* refusal = nullptr;
    const bool committed = RunWrite([&] {
        // Reset at the start of each run of the body, so only the run that committed decides the
        // warning.
        refusal = nullptr;
        // lockUnchanged runs before the row's own read, so the snapshot check comes first inside
        // the transaction.
        shown.lockUnchanged();
        platform::Query row(&DataModul->ZConnection);
        // The row is read with its installation's incbay, bins and highlevel under a row lock, so
        // the count uses the matrix as stored at this moment.
        row.sql() << QStringLiteral("select ar.id, ar.anlagen_id, a.incbay, a.bins, a.highlevel")
                  << QStringLiteral("from anlagenrows ar")
                  << QStringLiteral("join anlagen a on (a.id = ar.anlagen_id)")
                  << QStringLiteral("where ar.id = :arid")
                  << QStringLiteral("for update");
        row.paramByName(QStringLiteral("arid")).setAsInteger(arid);
        row.open();
        // A row deleted meanwhile ends the write with StaleRecord.
        if (row.isEmpty())
            throw StaleRecord();
        const int incbay = row.fieldByName(QStringLiteral("incbay")).asInteger();
        // An increment below 1 is refused before bayCount is called with it; the body returns
        // without writing.
        if (incbay < 1) {
            refusal = &rsrowincbay;
            return;
        }
        const qint64 count = anlagenmatrix::rowBinCount(row.fieldByName(QStringLiteral("bins")).asInteger(),
                                                         anlagenmatrix::bayCount(first, last, incbay),
                                                         row.fieldByName(QStringLiteral("highlevel")).asInteger());
        // The count is computed in 64 bits and must fit the int column: a result above 2147483647,
        // or a negative one, is refused.
        if (count > std::numeric_limits<int>::max() || count < 0) {
            refusal = &rsrowinput;
            return;
        }
        platform::Query update(&DataModul->ZConnection);
        update.sql() << QStringLiteral("update anlagenrows set")
                     << QStringLiteral("rowfirstbay = :rowfirstbay, rowlastbay = :rowlastbay, rowbincount = :rowbincount")
                     << QStringLiteral("where id = :arid");
        update.paramByName(QStringLiteral("rowfirstbay")).setAsInteger(first);
        update.paramByName(QStringLiteral("rowlastbay")).setAsInteger(last);
        update.paramByName(QStringLiteral("rowbincount")).setAsInteger(count);
        update.paramByName(QStringLiteral("arid")).setAsInteger(arid);
        update.execSql();
    });
    // When the snapshot was refused, the grid reloads so it shows the row as stored now.
    if (!committed) {
        if (shown.refused())
            RefreshAnlagenRows();
        return false;
    }
    if (refusal) {
        platform::interaction().warning(*refusal);
        // A count out of range points to the end field; the other refusal leaves focus where it
        // is.
        if (refusal == &rsrowinput)
            Edit_AnlagenRowEnde->setFocus();
        return false;
    }
    return true;
}

void MainTabAnlagen::ToolButton_Anlagen_DeskSaveClick()
{
    // After a save the installation is re-read, and the save button goes off until the next edit;
    // a failed save leaves it on.
    if (!RequireRight(&TUser::rconstre) || !installationSelected())
        return;
    if (!SaveAnlagenDescription(currentAid()))
        return;
    RefreshAnlagen();
    ToolButton_Anlagen_DeskSave->setEnabled(false);
}

bool MainTabAnlagen::SaveAnlagenDescription(int aid)
{
    if (!RequireRight(&TUser::rconstre))
        return false;
    // A blank editor stores NULL in both columns instead of an empty RTF document.
    const bool blank = RichMemo2->isBlank();
    const QByteArray rtf = blank ? QByteArray() : RichMemo2->rtf();
    const QString plain = blank ? QString() : RichMemo2->plainText();
    // The description as the page loaded it.
    RecordSnapshot shown(QStringLiteral("anlagen"), {QStringLiteral("description"), QStringLiteral("plaintext")});
    if (!inspectionsui::takeShownRow(shown, m_anlagen, QStringLiteral("aid"), aid))
        return false;
    // The body checks the snapshot through lockUnchanged, then writes both columns by aid.
    const bool saved = RunWrite([&] {
        shown.lockUnchanged();
        platform::Query update(&DataModul->ZConnection);
        update.sql() << QStringLiteral("update anlagen set")
                     << QStringLiteral("description = :description, plaintext = :plaintext")
                     << QStringLiteral("where id = :aid");
        if (blank) {
            update.paramByName(QStringLiteral("description")).clear();
            update.paramByName(QStringLiteral("plaintext")).clear();
        } else {
            update.paramByName(QStringLiteral("description")).setAsBlob(rtf);
            update.paramByName(QStringLiteral("plaintext")).setAsString(plain);
        }
        update.paramByName(QStringLiteral("aid")).setAsInteger(aid);
        update.execSql();
    });
    // Changed elsewhere: the page shows the description as it is now.
    if (!saved && shown.refused() && !shown.gone())
        RefreshAnlagen();
    return saved;
}

void MainTabAnlagen::ToolButton_Anlagen_DeskOfficeClick()
{
    // Opens only with a current installation; what is opened is the editor's current text.
    if (installationSelected())
        OpenAnlagenDescriptionOffice(currentAid());
}

// The file name joins the installations text, the id in parentheses and the description text, e.g.
// aid 7 gives "<installations> - (7) - <description>.rtf".
void MainTabAnlagen::OpenAnlagenDescriptionOffice(int aid)
{
    inspectionsui::openRtfWithOffice(*RichMemo2, rsanlagen.text() + QStringLiteral(" - (") + QString::number(aid)
                                                     + QStringLiteral(") - ") + rsbeschreibung.text() + QStringLiteral(".rtf"));
}
