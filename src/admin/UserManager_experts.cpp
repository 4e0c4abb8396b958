// The experts tab of the user manager: experts, their trainings and certificates.

#include "admin/UserManager.h"

#include "admin/Schulung.h"
#include "admin/UserManager_lists.h"
#include "admin/UserManager_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/files/Paths.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Legibility.h"
#include "platform/ui/Named.h"
#include "platform/ui/SortDirectionToggle.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace UserManagerTexts;
using platform::named;
using usermanager::toolButton;

namespace {

// Builds and runs the experts tab: a grid of the location's experts and, linked to it, a grid of
// the selected expert's trainings, with buttons to switch an expert on or off, delete an expert,
// and add, edit, delete trainings or attach, remove and download a PDF certificate. OpenExpertList
// rebuilds both queries from the sort, direction and filter controls, and the after-scroll
// handlers of both queries then set every button and hint for the current rows. Switching,
// deleting and certificate changes run inside RunWrite, re-read the affected rows under row locks
// and throw StaleRecord when they differ from what the list showed. RefreshExpertList then reloads
// and keeps the selected training. Showing the tab restores the saved control indices and the
// expert last selected, and leaving it stores them.
const char* const ExpertSortFields[] = {"datum", "login", "vorname", "nachname"};
// One column per ComboBox_ExpertSearchField entry, in the order its items are added, just as
// ExpertSortFields follows the order of ComboBox_ExpertSort's items (date, login, first name, last
// name).
const char* const ExpertSearchFields[] = {"login", "vorname", "nachname"};

// The expert of the list's row as a question names it: first and last name, else the login.
QString expertName(const platform::DataSet& row)
{
    // Trimming makes a missing half harmless: "Anna" plus an empty last name gives "Anna " and
    // then "Anna". Two empty names leave only the space, which trims to empty, so the login is
    // used.
    const QString name = (row.fieldByName(QStringLiteral("vorname")).asString() + u' '
                          + row.fieldByName(QStringLiteral("nachname")).asString())
                             .trimmed();
    return name.isEmpty() ? row.fieldByName(QStringLiteral("login")).asString() : name;
}


// Whether the file, escaped as the client library sends bytes (one more byte for each of NUL, LF, CR,
// backslash, both quotes and Ctrl-Z), fits into one statement the server accepts; a statement over
// the limit would cost the connection.
bool fitsIntoStatement(const QString& path)
{
    // A file that cannot be opened is let through so that the write which stores it reports the
    // failure.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;  // the store reports what cannot be read
    // Counting starts from the raw size and adds one for each byte that escaping doubles. A
    // 10-byte file with two line feeds and one quote counts as 13.
    qint64 size = file.size();
    while (!file.atEnd()) {
        // The file is read in 1 MiB chunks, so a large certificate is never held in memory whole.
        const QByteArray chunk = file.read(1 << 20);
        for (const char c : chunk)
            if (c == '\0' || c == '\n' || c == '\r' || c == '\\' || c == '\'' || c == '"' || c == '\x1a')
                ++size;
    }
    // The server's limit is read fresh on each call over the main connection, so a changed server
    // setting takes effect at once.
    platform::Query q(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select @@max_allowed_packet as packet"));
    q.open();
    // With a packet limit of 16777216 bytes, the escaped file may take at most 16777216 - 65536 =
    // 16711680 bytes.
    constexpr qint64 statementRoom = 64 * 1024;  // the statement's text around the bytes
    return size + statementRoom <= q.fieldByName(QStringLiteral("packet")).asInt64();
}

}  // namespace

// Creates the tab's widgets in two group boxes that share the height 3:2. The upper box holds the
// expert bar, the expert grid and two texts bound to fields of ZQuery_Experts, and the lower one
// holds the training toolbar, the status label and the training grid. It then ties the trainings
// to the expert row and hooks both queries' after-scroll to the button-state handlers. Each
// control signal goes through guarded, and both grids get paint hooks.
void TUserManagerForm::buildExpertTab()
{
    auto* column = new QVBoxLayout(TabSheet_Experts);
    GroupBox_ExpertList = named(new QGroupBox(TabSheet_Experts), "GroupBox_ExpertList");
    auto* listColumn = new QVBoxLayout(GroupBox_ExpertList);
    auto* bar = new QHBoxLayout();
    SpeedButton_DeleteExperte = named(new QToolButton(GroupBox_ExpertList), "SpeedButton_DeleteExperte");
    SpeedButton_DeleteExperte->setIcon(platform::standardIcon(QStyle::SP_TrashIcon));
    ToolButton_ExpertDisable = named(new QToolButton(GroupBox_ExpertList), "ToolButton_ExpertDisable");
    ToolButton_ExpertDisable->setIcon(platform::standardIcon(QStyle::SP_DialogYesButton));
    Label_ExpertSwitchNeeds = named(new QLabel(GroupBox_ExpertList), "Label_ExpertSwitchNeeds");
    Label_ExpertSwitchNeeds->setTextFormat(Qt::PlainText);
    Label_ExpertSearch = named(new QLabel(GroupBox_ExpertList), "Label_ExpertSearch");
    ComboBox_ExpertSearchField = named(new QComboBox(GroupBox_ExpertList), "ComboBox_ExpertSearchField");
    SearchExpert_Edit = named(new QLineEdit(GroupBox_ExpertList), "SearchExpert_Edit");
    ComboBox_ExpertSort = named(new QComboBox(GroupBox_ExpertList), "ComboBox_ExpertSort");
    CheckBox_ExpertSortOption = named(new QCheckBox(GroupBox_ExpertList), "CheckBox_ExpertSortOption");
    platform::showAsSortDirectionToggle(CheckBox_ExpertSortOption);
    ComboBox_ExpertFilter = named(new QComboBox(GroupBox_ExpertList), "ComboBox_ExpertFilter");
    platform::fitToContents(ComboBox_ExpertSearchField);
    platform::fitToContents(ComboBox_ExpertSort);
    platform::fitToContents(ComboBox_ExpertFilter);
    // Delete, switch and the switch hint sit at the left, the stretch pushes search, sort and
    // filter to the right.
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton_DeleteExperte, ToolButton_ExpertDisable, Label_ExpertSwitchNeeds})
        bar->addWidget(w);
    bar->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{Label_ExpertSearch, ComboBox_ExpertSearchField, SearchExpert_Edit,
                                                      ComboBox_ExpertSort, CheckBox_ExpertSortOption, ComboBox_ExpertFilter})
        bar->addWidget(w);
    listColumn->addLayout(bar);
    auto* listRow = new QHBoxLayout();
    DBGrid_Experts = named(new platform::DBGrid(GroupBox_ExpertList), "DBGrid_Experts");
    DBGrid_Experts->setDataSet(&ZQuery_Experts);
    listRow->addWidget(DBGrid_Experts, 1);
    auto* values = new QGridLayout();
    Label_Schulungen = named(new QLabel(GroupBox_ExpertList), "Label_Schulungen");
    DBText_Schulungen = named(new platform::DBText(GroupBox_ExpertList), "DBText_Schulungen");
    DBText_Schulungen->setDataSet(&ZQuery_Experts);
    DBText_Schulungen->setFieldName(QStringLiteral("schulungen"));
    Label_Letzte = named(new QLabel(GroupBox_ExpertList), "Label_Letzte");
    DBText_LastSeminar = named(new platform::DBText(GroupBox_ExpertList), "DBText_LastSeminar");
    DBText_LastSeminar->setDataSet(&ZQuery_Experts);
    DBText_LastSeminar->setFieldName(QStringLiteral("LastSeminar"));
    values->addWidget(Label_Schulungen, 0, 0);
    values->addWidget(DBText_Schulungen, 0, 1);
    values->addWidget(Label_Letzte, 1, 0);
    values->addWidget(DBText_LastSeminar, 1, 1);
    // The stretch in the empty third row keeps the two value rows at the top beside the grid.
    values->setRowStretch(2, 1);
    listRow->addLayout(values);
    listColumn->addLayout(listRow, 1);
    column->addWidget(GroupBox_ExpertList, 3);

    GroupBox3 = named(new QGroupBox(TabSheet_Experts), "GroupBox3");
    auto* trainings = new QVBoxLayout(GroupBox3);
    auto* trainingBar = new QHBoxLayout();
    ToolBar_Schulung = named(new QToolBar(GroupBox3), "ToolBar_Schulung");
    ToolButton_SchulungNew = toolButton(ToolBar_Schulung, "ToolButton_SchulungNew", QStyle::SP_FileDialogNewFolder);
    ToolButton_SchulungDelete = toolButton(ToolBar_Schulung, "ToolButton_SchulungDelete", QStyle::SP_TrashIcon);
    ToolButton_SchulungEdit = toolButton(ToolBar_Schulung, "ToolButton_SchulungEdit", QStyle::SP_FileDialogDetailedView);
    ToolButton_SchulungAddFile = toolButton(ToolBar_Schulung, "ToolButton_SchulungAddFile", QStyle::SP_DialogOpenButton);
    ToolButton_SchulungDownloadFile = toolButton(ToolBar_Schulung, "ToolButton_SchulungDownloadFile", QStyle::SP_FileIcon);
    ToolButton_SchulungRemoveFile = toolButton(ToolBar_Schulung, "ToolButton_SchulungRemoveFile", QStyle::SP_DialogDiscardButton);
    trainingBar->addWidget(ToolBar_Schulung);
    Label_Status = named(new QLabel(GroupBox3), "Label_Status");
    Label_Status->setTextFormat(Qt::PlainText);
    QFont bold = Label_Status->font();
    bold.setBold(true);
    Label_Status->setFont(bold);
    // The status line is bold and blue so the training's state stands out beside the toolbar.
    platform::setTextColor(Label_Status, QColor(0, 0, 255));
    trainingBar->addWidget(Label_Status, 1);
    trainings->addLayout(trainingBar);
    DBGrid_Schulung = named(new platform::DBGrid(GroupBox3), "DBGrid_Schulung");
    DBGrid_Schulung->setDataSet(&ZQuery_Schulungen);
    trainings->addWidget(DBGrid_Schulung, 1);
    column->addWidget(GroupBox3, 2);

    // The training query follows the expert row: the expert query's "expert" column (ex.user_id)
    // is matched against the trainings' "expert_id".
    ZQuery_Schulungen.setMasterLink(&ZQuery_Experts, QStringLiteral("expert"), QStringLiteral("expert_id"));
    // Both hooks recompute the buttons whenever either query moves to another row. The expert hook
    // also ends in the training hook.
    ZQuery_Experts.setAfterScroll([this](platform::DataSet&) { ZQuery_ExpertsAfterScroll(); });
    ZQuery_Schulungen.setAfterScroll([this](platform::DataSet&) { ZQuery_SchulungenAfterScroll(); });

    connect(SearchExpert_Edit, &QLineEdit::textChanged, this, guarded(&TUserManagerForm::SearchExpert_EditChange));
    connect(ComboBox_ExpertSearchField, &QComboBox::currentIndexChanged, this,
            guarded(&TUserManagerForm::ComboBox_ExpertSearchFieldChange));
    connect(ComboBox_ExpertSort, &QComboBox::currentIndexChanged, this, guarded(&TUserManagerForm::ComboBox_ExpertSortChange));
    connect(CheckBox_ExpertSortOption, &QCheckBox::toggled, this, guarded(&TUserManagerForm::CheckBox_ExpertSortOptionChange));
    connect(ComboBox_ExpertFilter, &QComboBox::currentIndexChanged, this, guarded(&TUserManagerForm::ComboBox_ExpertFilterChange));
    connect(ToolButton_ExpertDisable, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_ExpertDisableClick));
    connect(SpeedButton_DeleteExperte, &QToolButton::clicked, this, guarded(&TUserManagerForm::SpeedButton_DeleteExperteClick));
    connect(ToolButton_SchulungNew, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_SchulungNewClick));
    connect(ToolButton_SchulungEdit, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_SchulungEditClick));
    // A double-click on a training takes the same path as the edit button, including its right and
    // expiry checks.
    connect(DBGrid_Schulung, &platform::DBGrid::dblClick, this, guarded(&TUserManagerForm::ToolButton_SchulungEditClick));
    connect(ToolButton_SchulungDelete, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_SchulungDeleteClick));
    connect(ToolButton_SchulungAddFile, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_SchulungAddFileClick));
    connect(ToolButton_SchulungRemoveFile, &QToolButton::clicked, this,
            guarded(&TUserManagerForm::ToolButton_SchulungRemoveFileClick));
    connect(ToolButton_SchulungDownloadFile, &QToolButton::clicked, this,
            guarded(&TUserManagerForm::ToolButton_SchulungDownloadFileClick));

    DBGrid_Experts->setPaintHook([](platform::CellPaint& cell) {
        // Selected cells keep the grid's selection colours, and an empty data set has no row whose
        // values could be read.
        if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
            return;
        // The condition is the one the "deactivated experts" filter uses: an expert switched off
        // (ex_active 0) or a deactivated user (disact 1) is drawn in the palette's dark colour.
        if (cell.value(QStringLiteral("ex_active")).toInt() == 0 || cell.value(QStringLiteral("disact")).toInt() == 1)
            cell.textColor = QApplication::palette().color(QPalette::Dark);
    });
    DBGrid_Schulung->setPaintHook([](platform::CellPaint& cell) {
        if (cell.selected || !cell.dataSet || cell.dataSet->isEmpty())
            return;
        // The training's colour comes from its confirm state and whether it has a certificate.
        cell.textColor = usermanager::trainingColour(cell.value(QStringLiteral("confirm")).toInt(),
                                                     cell.value(QStringLiteral("hasfile")).toInt() == 1);
    });
}

void TUserManagerForm::TabSheet_ExpertsShow()
{
    using namespace usermanager;
    // Every delete and training button starts disabled. The after-scroll call at the end of
    // OpenExpertList enables only what the current rows allow.
    SpeedButton_DeleteExperte->setEnabled(false);
    for (QToolButton* b : {ToolButton_SchulungNew, ToolButton_SchulungDelete, ToolButton_SchulungEdit,
                           ToolButton_SchulungAddFile, ToolButton_SchulungDownloadFile, ToolButton_SchulungRemoveFile})
        b->setEnabled(false);
    {
        // The blocker keeps restoring the saved direction from firing
        // CheckBox_ExpertSortOptionChange, which would reopen the list before the combos are
        // filled.
        const QSignalBlocker block(CheckBox_ExpertSortOption);
        CheckBox_ExpertSortOption->setChecked(userSetValue(ExpertsGridId, "srto") == 1);
        setSortDirectionCaption(CheckBox_ExpertSortOption);
    }
    {
        // Clearing, filling and selecting would each fire a change handler that reopens the list
        // or clears the search. With the signals blocked, the list opens once below with
        // everything restored.
        const QSignalBlocker b1(ComboBox_ExpertSearchField), b2(ComboBox_ExpertSort), b3(ComboBox_ExpertFilter);
        ComboBox_ExpertSearchField->clear();
        ComboBox_ExpertSearchField->addItems({rslogin, rsfirstname, rslastname});
        selectSavedIndex(ComboBox_ExpertSearchField, userSetValue(ExpertsGridId, "src"));
        ComboBox_ExpertSort->clear();
        ComboBox_ExpertSort->addItems({rscoldate, rslogin, rsfirstname, rslastname});
        selectSavedIndex(ComboBox_ExpertSort, userSetValue(ExpertsGridId, "srt"));
        ComboBox_ExpertFilter->clear();
        // Index 1 shows only switched-off experts or deactivated users (see
        // ComboBox_ExpertFilterChange), and index 0 shows all.
        ComboBox_ExpertFilter->addItems({rsallrecords, rsdeactivatedexperts});
        selectSavedIndex(ComboBox_ExpertFilter, userSetValue(ExpertsGridId, "flt"));
    }
    OpenExpertList();
    // These default columns are used only when no stored layout exists for the grid.
    if (!LoadGridLayout(DBGrid_Experts))
        DBGrid_Experts->setColumns({{"datum", rscoldate, 120, true}, {"login", rslogin, 120, true},
                                    {"vorname", rsfirstname, 120, true}, {"nachname", rslastname, 120, true},
                                    {"intern", rscolintern, 60, true}, {"extern", rscolextern, 60, true}});
    if (!LoadGridLayout(DBGrid_Schulung))
        DBGrid_Schulung->setColumns({{"sdatum", rscoldate, 100, true}, {"name", rscoldescription, 300, true}});
    // m_expertId is set when the tab is left, so a value above zero reselects that expert after
    // the reopen.
    if (m_expertId > 0)
        ZQuery_Experts.locate(QStringLiteral("exid"), m_expertId);
}

void TUserManagerForm::TabSheet_ExpertsExit()
{
    // The id is taken only from a real row, so an empty or closed list keeps the expert remembered
    // earlier.
    if (ZQuery_Experts.active() && !ZQuery_Experts.isEmpty())
        m_expertId = ZQuery_Experts.fieldByName(QStringLiteral("exid")).asInteger();
    saveExpertListSettings();
}

void TUserManagerForm::saveExpertListSettings()
{
    using usermanager::savedIndex;
    // Stores the search field, sort field, direction (1 for descending) and filter indices that
    // TabSheet_ExpertsShow reads back as "src", "srt", "srto" and "flt".
    SaveUserSet(ExpertsGridId, 0, savedIndex(ComboBox_ExpertSearchField), savedIndex(ComboBox_ExpertSort),
                CheckBox_ExpertSortOption->isChecked() ? 1 : 0, savedIndex(ComboBox_ExpertFilter));
}

// Closes and rebuilds the expert query for the configured location with its per-expert counts. It
// also reopens the training query with SQL from usermanager::setTrainingsSql, then reapplies the
// filter and recomputes the buttons. Every change of sort field or direction comes through here.
void TUserManagerForm::OpenExpertList()
{
    platform::Query& q = ZQuery_Experts;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select u.id as uid, u.login, u.vorname, u.nachname, u.disact,"));
    q.sql().add(QStringLiteral("ex.id as exid, ex.user_id as expert, ex.datum, ex.ex_active,"));
    // "schulungen" counts the trainings that qualify, those with a certificate (fanlage set) or
    // confirm = 1. lockedCountedTrainings counts by the same condition under lock, and the switch
    // button needs it above zero.
    q.sql().add(QStringLiteral("(select count(confirm) from schulungen s where ex.user_id = s.expert_id "
                               "and (fanlage is not null or confirm = 1)) as schulungen,"));
    // The latest training date of any kind, whether it counts or not.
    q.sql().add(QStringLiteral("(select max(sdatum) from schulungen s where ex.user_id = s.expert_id) as LastSeminar,"));
    // Two subqueries count the valid (validity 1) inspections with status 2 the expert took part
    // in: typ 0 as "intern", typ 1 as "extern". Only the first gets a trailing comma, because
    // "extern" is the last column before "from".
    for (const auto& [typ, name] : {std::pair{0, "intern"}, {1, "extern"}})
        q.sql().add(QStringLiteral("(select count(*) from kontrollusers ku join kontrollen k on k.id = ku.kontroll_id "
                                   "where ku.users_id = ex.user_id and ku.validity = 1 and k.typ = %1 and k.status = 2) as %2")
                        .arg(typ)
                        .arg(QLatin1String(name))
                    + (typ == 0 ? QStringLiteral(",") : QString()));
    q.sql().add(QStringLiteral("from experts ex"));
    q.sql().add(QStringLiteral("left join users u on ex.user_id = u.id"));
    // Filtering on u.locid also drops experts without a user row, since the left join leaves locid
    // NULL and the comparison fails.
    q.sql().add(QStringLiteral("where u.locid = :locid"));
    // An index outside the table, such as -1 for an empty combo, adds no "order by", and the
    // server's order applies.
    const int sort = ComboBox_ExpertSort->currentIndex();
    if (sort >= 0 && sort < int(std::size(ExpertSortFields)))
        q.sql().add(QStringLiteral("order by ") + QLatin1String(ExpertSortFields[sort])
                    + (CheckBox_ExpertSortOption->isChecked() ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);

    // Whether a training has a certificate; the bytes are read only when one is shown.
    platform::Query& t = ZQuery_Schulungen;
    t.close();
    usermanager::setTrainingsSql(t, QStringLiteral("u.locid = :locid"));
    t.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    {
        // The expert query opens before the training query that depends on its row.
        // ZQuery_ExpertsAfterScroll does nothing until both are open, which is why it is called
        // explicitly below.
        q.disableControls();
        q.open();
        t.open();
        q.enableControls();
    }
    // The filter is reapplied after every reopen in which it selects deactivated experts.
    if (ComboBox_ExpertFilter->currentIndex() > 0)
        ComboBox_ExpertFilterChange();
    ZQuery_ExpertsAfterScroll();
}

void TUserManagerForm::RefreshExpertList()
{
    // The current training is remembered by its id so the refresh can return to it. When no
    // training row exists, no locate is tried.
    const QVariant training = ZQuery_Schulungen.active() && !ZQuery_Schulungen.isEmpty()
                                  ? ZQuery_Schulungen.fieldByName(QStringLiteral("sid")).asVariant()
                                  : QVariant();
    ZQuery_Experts.refresh();
    ZQuery_Schulungen.refresh();
    if (training.isValid())
        ZQuery_Schulungen.locate(QStringLiteral("sid"), training);
    // The rows may have changed under the refresh, so every button and hint is recomputed.
    ZQuery_ExpertsAfterScroll();
}

void TUserManagerForm::ComboBox_ExpertFilterChange()
{
    // The filter text matches the grid's grey rows: not switched on, or the user deactivated. Any
    // other index clears the filter.
    ZQuery_Experts.setFilter(ComboBox_ExpertFilter->currentIndex() == 1 ? QStringLiteral("ex_active = 0 or disact =1")
                                                                         : QString());
    ZQuery_Experts.setFiltered(true);
    ZQuery_Experts.first();
}

void TUserManagerForm::SearchExpert_EditChange()
{
    const int field = ComboBox_ExpertSearchField->currentIndex();
    // An index outside 0..2, such as -1 for an empty combo, searches by login.
    usermanager::applySearch(ZQuery_Experts, QLatin1String(ExpertSearchFields[field >= 0 && field < 3 ? field : 0]),
                             SearchExpert_Edit->text());
}

void TUserManagerForm::ComboBox_ExpertSearchFieldChange()
{
    // Clearing the text fires textChanged when text was present, which reruns the search empty and
    // lifts the old field's search.
    SearchExpert_Edit->clear();
    SearchExpert_Edit->setFocus();
}

void TUserManagerForm::ComboBox_ExpertSortChange()
{
    OpenExpertList();
}

void TUserManagerForm::CheckBox_ExpertSortOptionChange()
{
    usermanager::setSortDirectionCaption(CheckBox_ExpertSortOption);
    OpenExpertList();
}

void TUserManagerForm::ZQuery_ExpertsAfterScroll()
{
    if (!ZQuery_Experts.active() || !ZQuery_Schulungen.active())
        return;
    // With neither query holding a row, everything is disabled and the hints reset. With only one
    // of them empty, the code below decides per button.
    if (ZQuery_Experts.isEmpty() && ZQuery_Schulungen.isEmpty()) {
        for (QToolButton* b : {ToolButton_ExpertDisable, SpeedButton_DeleteExperte, ToolButton_SchulungNew,
                               ToolButton_SchulungDelete, ToolButton_SchulungEdit, ToolButton_SchulungAddFile,
                               ToolButton_SchulungDownloadFile, ToolButton_SchulungRemoveFile})
            b->setEnabled(false);
        ToolButton_ExpertDisable->setToolTip(rsswitchexpert);
        Label_ExpertSwitchNeeds->clear();
        Label_Status->clear();
        return;
    }
    SpeedButton_DeleteExperte->setEnabled(!ZQuery_Experts.isEmpty());
    ToolButton_SchulungNew->setEnabled(!ZQuery_Experts.isEmpty());
    // The switch is offered only for a user not deactivated whose expert has at least one counted
    // training. SetExpertActive repeats both checks under lock.
    const bool deactivated = !ZQuery_Experts.isEmpty() && ZQuery_Experts.fieldByName(QStringLiteral("disact")).asInteger() == 1;
    const bool trained = !ZQuery_Experts.isEmpty() && ZQuery_Experts.fieldByName(QStringLiteral("schulungen")).asInteger() > 0;
    const bool switchable = !ZQuery_Experts.isEmpty() && !deactivated && trained;
    ToolButton_ExpertDisable->setEnabled(switchable);
    // The hint is the button's own; what a disabled switch lacks stands beside it.
    Label_ExpertSwitchNeeds->setText(ZQuery_Experts.isEmpty() || switchable ? QString()
                                     : deactivated                         ? rsexpertswitchneedsuser.text()
                                                                           : rsexpertswitchneedstraining.text());
    // An enabled button's tooltip names the action it will take: an active expert (1) gets the
    // deactivate text, any other value the activate text.
    if (!switchable)
        ToolButton_ExpertDisable->setToolTip(rsswitchexpert);
    else
        ToolButton_ExpertDisable->setToolTip(ZQuery_Experts.fieldByName(QStringLiteral("ex_active")).asInteger() == 1
                                                 ? rsexpertactivedeactivate
                                                 : rsexpertinactiveactivate);
    ZQuery_SchulungenAfterScroll();
}

void TUserManagerForm::ZQuery_SchulungenAfterScroll()
{
    const platform::Query& t = ZQuery_Schulungen;
    // A new training needs only an expert row, even when the expert has no trainings yet.
    ToolButton_SchulungNew->setEnabled(ZQuery_Experts.active() && !ZQuery_Experts.isEmpty());
    for (QToolButton* b : {ToolButton_SchulungEdit, ToolButton_SchulungDelete, ToolButton_SchulungAddFile})
        b->setEnabled(false);
    // The current training row is recorded by its id for m_trainingRead.lockUnchanged in later
    // writes, and the record is dropped when no training row exists.
    if (t.active() && !t.isEmpty())
        m_trainingRead.take(t, t.fieldByName(QStringLiteral("sid")).asInteger());
    else
        m_trainingRead.clear();
    if (!t.active() || t.isEmpty()) {
        Label_Status->clear();
        ToolButton_SchulungDownloadFile->setEnabled(false);
        ToolButton_SchulungRemoveFile->setEnabled(false);
        return;
    }
    const bool withFile = t.fieldByName(QStringLiteral("hasfile")).asInteger() == 1;
    // confirm 2 marks an expired training. It can still be downloaded but not edited, deleted, or
    // given or stripped of a certificate.
    const bool expired = t.fieldByName(QStringLiteral("confirm")).asInteger() == 2;
    ToolButton_SchulungEdit->setEnabled(!expired);
    ToolButton_SchulungDelete->setEnabled(!expired);
    // Attach is offered only without a certificate and remove only with one, so a row never offers
    // both.
    ToolButton_SchulungAddFile->setEnabled(!withFile && !expired);
    ToolButton_SchulungRemoveFile->setEnabled(withFile && !expired);
    ToolButton_SchulungDownloadFile->setEnabled(withFile);

    Label_Status->setText(usermanager::trainingStatusText(t));
}

namespace {

// Inside a write: the expert's `ex_active` under its lock; refuses when the expert is gone.
int lockExpert(int expertId)
{
    // "for update" locks the expert's row until the surrounding write ends. A missing row throws
    // StaleRecord with its default message.
    platform::Query row(&DataModul->ZConnection);
    row.sql().add(QStringLiteral("select ex_active from experts where id = :exid for update"));
    row.paramByName(QStringLiteral("exid")).setAsInteger(expertId);
    row.open();
    if (row.isEmpty())
        throw StaleRecord();
    return row.fieldByName(QStringLiteral("ex_active")).asInteger();
}

// Inside a write: the training's `confirm` under its lock; refuses when the training is gone.
int lockTraining(int trainingId)
{
    platform::Query row(&DataModul->ZConnection);
    // Unlike lockExpert, a missing training is reported with rsuc_traininggone.
    row.sql().add(QStringLiteral("select confirm from schulungen where id = :sid for update"));
    row.paramByName(QStringLiteral("sid")).setAsInteger(trainingId);
    row.open();
    if (row.isEmpty())
        throw StaleRecord(rsuc_traininggone);
    return row.fieldByName(QStringLiteral("confirm")).asInteger();
}

// Inside a write: the expert's trainings that count for his qualification, under their locks.
int lockedCountedTrainings(int userId)
{
    // The condition matches the "schulungen" count of OpenExpertList, so what the list showed and
    // what is checked under lock are counted alike. The matching training rows stay locked.
    platform::Query q(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select count(*) as counted from schulungen"));
    q.sql().add(QStringLiteral("where expert_id = :userid and (fanlage is not null or confirm = 1) for update"));
    q.paramByName(QStringLiteral("userid")).setAsInteger(userId);
    q.open();
    return q.fieldByName(QStringLiteral("counted")).asInteger();
}

// Inside a write: refuses when the user behind the expert was deactivated or is gone.
void requireUserActive(int userId)
{
    platform::Query row(&DataModul->ZConnection);
    // The users row is locked too, so the user cannot be deactivated while the write goes on.
    row.sql().add(QStringLiteral("select disact from users where id = :uid for update"));
    row.paramByName(QStringLiteral("uid")).setAsInteger(userId);
    row.open();
    if (row.isEmpty() || row.fieldByName(QStringLiteral("disact")).asInteger() == 1)
        throw StaleRecord();
}

// The expert's trainings as a list shows them (id, state and certificate), one entry each, sorted.
QStringList trainingStates(platform::DataSet& trainings)
{
    // Each entry reads "sid|confirm|filesum", for example "12|1|" followed by the certificate
    // checksum. Sorting makes two reads compare equal whatever their row order. The walk moves the
    // data set's cursor, so callers on a shown grid restore the position.
    QStringList states;
    for (trainings.first(); !trainings.eof(); trainings.next())
        states << trainings.fieldByName(QStringLiteral("sid")).asString() + u'|'
                      + trainings.fieldByName(QStringLiteral("confirm")).asString() + u'|'
                      + trainings.fieldByName(QStringLiteral("filesum")).asString();
    states.sort();
    return states;
}

void setExpertActiveFlag(int expertId, int active)
{
    // The query takes no lock itself. Every caller has locked the expert row with lockExpert
    // first.
    platform::Query update(&DataModul->ZConnection);
    update.sql().add(QStringLiteral("update experts set ex_active = :active where id = :exid"));
    update.paramByName(QStringLiteral("active")).setAsInteger(active);
    update.paramByName(QStringLiteral("exid")).setAsInteger(expertId);
    update.execSql();
}

}  // namespace

void TUserManagerForm::ToolButton_ExpertDisableClick()
{
    // Without the user-management right nothing is written and the list is not refreshed.
    if (!RequireRight(&TUser::ruserm))
        return;
    SetExpertActive();
    RefreshExpertList();
}

void TUserManagerForm::SetExpertActive()
{
    if (!ZQuery_Experts.active() || ZQuery_Experts.isEmpty())
        return;
    // Only the two known states are toggled, and a row with any other value is left alone.
    const int active = ZQuery_Experts.fieldByName(QStringLiteral("ex_active")).asInteger();
    if (active != 0 && active != 1)
        return;
    // Both ids come from the row the user saw, before the write starts.
    const int expertId = ZQuery_Experts.fieldByName(QStringLiteral("exid")).asInteger();
    const int userId = ZQuery_Experts.fieldByName(QStringLiteral("expert")).asInteger();
    RunWrite([&] {
        // The button toggles what the list showed, offered for a user not deactivated whose
        // expert has counted trainings.
        if (lockExpert(expertId) != active)
            throw StaleRecord();
        // Throws when the user was deactivated or removed since the list was read.
        requireUserActive(userId);
        // Refuses when the expert no longer has a counted training, for example after its only
        // certificate was removed elsewhere.
        if (lockedCountedTrainings(userId) == 0)
            throw StaleRecord();
        // The new value is the opposite of the one the list showed and the lock confirmed: 0
        // becomes 1 and 1 becomes 0.
        setExpertActiveFlag(expertId, active == 0 ? 1 : 0);
    });
}

void TUserManagerForm::SpeedButton_DeleteExperteClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    if (ZQuery_Experts.active() && !ZQuery_Experts.isEmpty()
        && platform::interaction().confirm(rsreallydeleteexpert.text().arg(expertName(ZQuery_Experts)))) {
        const int userId = ZQuery_Experts.fieldByName(QStringLiteral("expert")).asInteger();
        const int expertId = ZQuery_Experts.fieldByName(QStringLiteral("exid")).asInteger();
        // The trainings the question was about: one added, confirmed or given a certificate
        // meanwhile is not deleted unseen.
        QStringList shown;
        if (ZQuery_Schulungen.active()) {
            // The walk in trainingStates moves the grid's cursor, so the row number is saved and
            // restored with controls disabled around it.
            const int recNo = ZQuery_Schulungen.recNo();
            ZQuery_Schulungen.disableControls();
            shown = trainingStates(ZQuery_Schulungen);
            ZQuery_Schulungen.moveTo(recNo);
            ZQuery_Schulungen.enableControls();
        }
        RunWrite([&] {
            // The result is ignored. The call only locks the expert row and refuses when the
            // expert is gone.
            lockExpert(expertId);
            platform::Query locked(&DataModul->ZConnection);
            // The columns carry the aliases the training list uses (sid, confirm, filesum), so
            // trainingStates builds entries in the same form for both reads.
            locked.sql().add(QStringLiteral("select id as sid, confirm, md5(fanlage) as filesum from schulungen"));
            locked.sql().add(QStringLiteral("where expert_id = :userid for update"));
            locked.paramByName(QStringLiteral("userid")).setAsInteger(userId);
            locked.open();
            if (trainingStates(locked) != shown)
                throw StaleRecord();
            platform::Query trainings(&DataModul->ZConnection);
            // Trainings are deleted before the expert row, by the expert's user id, and both
            // deletes run in the same write as the check above.
            trainings.sql().add(QStringLiteral("delete s"));
            trainings.sql().add(QStringLiteral("from schulungen as s"));
            trainings.sql().add(QStringLiteral("join experts as ex on s.expert_id = ex.user_id"));
            trainings.sql().add(QStringLiteral("where ex.user_id = :userid"));
            trainings.paramByName(QStringLiteral("userid")).setAsInteger(userId);
            trainings.execSql();
            platform::Query expert(&DataModul->ZConnection);
            expert.sql().add(QStringLiteral("delete from experts where user_id = :userid"));
            expert.paramByName(QStringLiteral("userid")).setAsInteger(userId);
            expert.execSql();
        });
        RefreshExpertList();
    }
    // This runs also when the question was declined. Once no expert remains, the view moves to the
    // user tab and the experts tab is hidden.
    if (!HasExperts()) {
        PageControl->setCurrentWidget(TabSheet_User);
        PageControl->setTabVisible(PageControl->indexOf(TabSheet_Experts), false);
    }
}

void TUserManagerForm::ToolButton_SchulungNewClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    if (!ZQuery_Experts.active() || ZQuery_Experts.isEmpty())
        return;
    // -1 as training id asks the form for a new training of this expert's user id, and only a
    // result of 1 reloads the lists.
    if (ShowSchulungForm(-1, ZQuery_Experts.fieldByName(QStringLiteral("expert")).asInteger()) == 1)
        RefreshExpertList();
}

void TUserManagerForm::ToolButton_SchulungEditClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    // The expiry check is repeated here because the grid's double-click reaches this handler
    // whatever the edit button's state.
    if (!ZQuery_Schulungen.active() || ZQuery_Schulungen.isEmpty()
        || ZQuery_Schulungen.fieldByName(QStringLiteral("confirm")).asInteger() == 2)
        return;
    // A training deleted elsewhere is reported and the list reloaded instead of opening an empty
    // form.
    if (!selectedTrainingExists())
        return;
    if (ShowSchulungForm(ZQuery_Schulungen.fieldByName(QStringLiteral("sid")).asInteger(), -1) == 1)
        RefreshExpertList();
}

// Looks the current training up by id, without a lock. If it is gone, the warning is shown and the
// lists are reloaded, so callers only need to stop on false.
bool TUserManagerForm::selectedTrainingExists()
{
    platform::Query q(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select count(*) as found from schulungen where id = :sid"));
    q.paramByName(QStringLiteral("sid")).setAsInteger(ZQuery_Schulungen.fieldByName(QStringLiteral("sid")).asInteger());
    q.open();
    if (q.fieldByName(QStringLiteral("found")).asInteger() > 0)
        return true;
    platform::interaction().warning(rsuc_traininggone);
    RefreshExpertList();
    return false;
}

void TUserManagerForm::ToolButton_SchulungDeleteClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    if (!ZQuery_Schulungen.active() || ZQuery_Schulungen.isEmpty()
        || ZQuery_Schulungen.fieldByName(QStringLiteral("confirm")).asInteger() == 2)
        return;
    const int sid = ZQuery_Schulungen.fieldByName(QStringLiteral("sid")).asInteger();
    // The three checks run in this order: the training still exists and is not expired, the
    // recorded row is unchanged, and the certificate is the one shown.
    RunWrite([&] {
        // An expired training (2) stays, also when it expired since the list was read; one
        // confirmed or given another certificate meanwhile is not deleted unseen.
        if (lockTraining(sid) == 2)
            throw StaleRecord();
        m_trainingRead.lockUnchanged(rsuc_traininggone);
        usermanager::requireShownCertificate(ZQuery_Schulungen);
        platform::Query remove(&DataModul->ZConnection);
        remove.sql().add(QStringLiteral("delete from schulungen where id = :sid"));
        remove.paramByName(QStringLiteral("sid")).setAsInteger(sid);
        remove.execSql();
    });
    RefreshExpertList();
}

void TUserManagerForm::ToolButton_SchulungAddFileClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    if (!ZQuery_Schulungen.active() || ZQuery_Schulungen.isEmpty())
        return;
    // The dialog starts in the user's documents folder and offers PDF files only.
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.startFolder = platform::specialFolder(platform::SpecialFolder::Documents);
    request.filter = rspdffilter;
    request.defaultExtension = QStringLiteral(".pdf");
    const platform::FileDialogResult chosen = platform::interaction().fileDialog(request);
    // Existence is checked after the dialog closes, since the training may have been deleted while
    // it was open.
    if (chosen.accepted && selectedTrainingExists()) {
        const qint64 size = QFileInfo(chosen.path).size();
        // QFileInfo reports 0 also for a file that does not exist, so this warning covers that
        // case too.
        if (size == 0) {
            platform::interaction().warning(rsemptycertificate);
        } else if (!fitsIntoStatement(chosen.path)) {
            platform::interaction().warning(rscertificatetoolarge);
        } else {
            // The ids are taken from the rows the user saw before the write starts, and the lambda
            // uses these copies.
            const int sid = ZQuery_Schulungen.fieldByName(QStringLiteral("sid")).asInteger();
            const int expertId = ZQuery_Experts.fieldByName(QStringLiteral("exid")).asInteger();
            const int userId = ZQuery_Experts.fieldByName(QStringLiteral("expert")).asInteger();
            RunWrite([&] {
                m_trainingRead.lockUnchanged(rsuc_traininggone);
                // Another workstation's certificate is not written over unseen.
                usermanager::requireShownCertificate(ZQuery_Schulungen);
                // The counted trainings are read before the certificate is stored. If none counted
                // and the expert was off, this certificate becomes the first counted training and
                // switches the expert on: a count of 0 with ex_active 0 ends with ex_active 1.
                const int active = lockExpert(expertId);
                const bool firstTraining = lockedCountedTrainings(userId) == 0;
                SaveDocumentBlob(DocumentColumn::SchulungenCertificate, chosen.path, sid);
                platform::Query confirm(&DataModul->ZConnection);
                // Storing a certificate always sets confirm to -1, whatever value the training had
                // before.
                confirm.sql().add(QStringLiteral("update schulungen set confirm = -1 where id = :sid"));
                confirm.paramByName(QStringLiteral("sid")).setAsInteger(sid);
                confirm.execSql();
                if (firstTraining && active == 0)
                    setExpertActiveFlag(expertId, 1);
            });
        }
    }
    // The reload runs on every path, also after a cancelled dialog, a warning or a refused write.
    RefreshExpertList();
}

void TUserManagerForm::ToolButton_SchulungRemoveFileClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    if (!ZQuery_Schulungen.active() || ZQuery_Schulungen.isEmpty() || !selectedTrainingExists())
        return;
    const int sid = ZQuery_Schulungen.fieldByName(QStringLiteral("sid")).asInteger();
    const int expertId = ZQuery_Experts.fieldByName(QStringLiteral("exid")).asInteger();
    const int userId = ZQuery_Experts.fieldByName(QStringLiteral("expert")).asInteger();
    RunWrite([&] {
        m_trainingRead.lockUnchanged(rsuc_traininggone);
        // Only the certificate the list showed is removed: not one stored meanwhile, nor is an
        // already removed one removed again.
        usermanager::requireShownCertificate(ZQuery_Schulungen);
        const int active = lockExpert(expertId);
        // A count of 1 before the removal means the expert loses his last counted training, since
        // clearing fanlage and setting confirm to -1 takes this one out of the count. An active
        // expert is then switched off.
        const bool onlyTraining = lockedCountedTrainings(userId) == 1;
        platform::Query remove(&DataModul->ZConnection);
        remove.sql().add(QStringLiteral("update schulungen set fanlage = NULL, confirm = :confirm where id = :sid"));
        remove.paramByName(QStringLiteral("confirm")).setAsInteger(-1);
        remove.paramByName(QStringLiteral("sid")).setAsInteger(sid);
        remove.execSql();
        if (onlyTraining && active == 1)
            setExpertActiveFlag(expertId, 0);
    });
    RefreshExpertList();
}

QString TUserManagerForm::CertificateFileName(int trainingId, const QString& firstName, const QString& lastName,
                                              const QString& title, const QDate& date)
{
    // The number, names, title and date in dd.MM.yyyy form make up the name, for example
    // "7-Anna_Berg-First aid(" followed by the date and ").pdf".
    QString name = QString::number(trainingId) + u'-' + firstName + u'_' + lastName + u'-' + title + u'('
                   + date.toString(QStringLiteral("dd.MM.yyyy")) + u')';
    // Stored texts never choose the folder, nor carry control characters into a file name.
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    return name + QStringLiteral(".pdf");
}

void TUserManagerForm::ToolButton_SchulungDownloadFileClick()
{
    const platform::Query& t = ZQuery_Schulungen;
    // Only a training whose list row reports a certificate (hasfile 1) is fetched. The bytes are
    // read by the training's id when it is saved and opened.
    if (!t.active() || t.isEmpty() || t.fieldByName(QStringLiteral("hasfile")).asInteger() != 1)
        return;
    const int sid = t.fieldByName(QStringLiteral("sid")).asInteger();
    usermanager::saveAndOpenCertificate(
        sid, CertificateFileName(sid, ZQuery_Experts.fieldByName(QStringLiteral("vorname")).asString(),
                                 ZQuery_Experts.fieldByName(QStringLiteral("nachname")).asString(),
                                 t.fieldByName(QStringLiteral("name")).asString(),
                                 t.fieldByName(QStringLiteral("sdatum")).asDate()));
}
