/*
 * Shows the site's part groups in a grid, each with its number of parts, and lets the user add,
 * rename and delete them. The dialog owns one query. OpenPartGroups refills it on every show.
 * ZQuery_PartGroupAfterScroll resets the tool buttons after each open, filter, reread and row
 * move. Each write first checks the right rpartse and runs through RunWrite. It then ends in
 * reread, which refreshes the query and puts the cursor back on the affected row. StorePartGroup
 * does the insert or rename on a connection and site it is given. Closing the dialog saves the
 * user's grid layout.
 */
#include "repairs/PartGroupList.h"

#include "repairs/PartGroupList_resstrings.h"
#include "repairs/RepairsUi.h"

#include "core/DialogOnDemand.h"
#include "core/Guarded.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/RecordSnapshot.h"
#include "core/ToolIcons.h"
#include "core/karvex_mainsys.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The constructor sets this and the destructor clears it, but only while it still points at that
// instance. PartGroupListDialog hands it to OnFirstUse.
TPartGroupListForm* PartGroupListForm = nullptr;

std::vector<const platform::ResourceString*> partgrouplist_ResourceStrings()
{
    // Expands the string list with the pointer macro, giving one pointer per entry of the header's
    // list, in that order.
    return {KARVEX_PARTGROUPLIST_STRINGS(KARVEX_RS_POINTER)};
}

TPartGroupListForm::TPartGroupListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PartGroupListForm"));
    PartGroupListForm = this;
    ZQuery_PartGroup.setName(QStringLiteral("ZQuery_PartGroup"));
    // pgid is the alias the select gives pg.id. RereadKeepingRow and the edit and delete handlers
    // find rows by it.
    ZQuery_PartGroup.setKeyField(QStringLiteral("pgid"));

    auto* column = new QVBoxLayout(this);
    ToolButton_AddGroup = toolButton(this, "ToolButton_AddGroup", AddIcon());
    ToolButton_EditGroup = toolButton(this, "ToolButton_EditGroup", EditIcon());
    ToolButton_DelGroup = toolButton(this, "ToolButton_DelGroup", DeleteIcon());
    Label_Search = named(new QLabel(this), "Label_Search");
    Edit_Search = named(new QLineEdit(this), "Edit_Search");
    column->addLayout(ToolAndSearchRow(this, {ToolButton_AddGroup, ToolButton_EditGroup, ToolButton_DelGroup},
                                       Label_Search, Edit_Search));

    DBGrid_PartGroup = named(new platform::DBGrid(this), "DBGrid_PartGroup");
    DBGrid_PartGroup->setGridId(GridId);
    DBGrid_PartGroup->setRowSelect(true);
    DBGrid_PartGroup->setDataSet(&ZQuery_PartGroup);
    // Only the part-count column is centred; other cells keep the grid's default alignment.
    DBGrid_PartGroup->setPaintHook([](platform::CellPaint& cell) {
        if (cell.fieldName == QLatin1String("AnzahlTeile"))
            cell.alignment = Qt::AlignCenter;
    });
    column->addWidget(DBGrid_PartGroup, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    BitBtn1 = named(new QPushButton(this), "BitBtn1");
    buttons->addWidget(BitBtn1);
    column->addLayout(buttons);
    resize(380, 440);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(ToolButton_AddGroup, &QToolButton::clicked, this, guarded(this, &TPartGroupListForm::ToolButton_AddGroupClick));
    connect(ToolButton_EditGroup, &QToolButton::clicked, this, guarded(this, &TPartGroupListForm::ToolButton_EditGroupClick));
    // A double click on a row renames it, going through the same right check as the edit button.
    connect(DBGrid_PartGroup, &platform::DBGrid::dblClick, this, guarded(this, &TPartGroupListForm::ToolButton_EditGroupClick));
    connect(ToolButton_DelGroup, &QToolButton::clicked, this, guarded(this, &TPartGroupListForm::ToolButton_DelGroupClick));
    connect(Edit_Search, &QLineEdit::textChanged, this, [this] { Edit_SearchChange(); });
    ZQuery_PartGroup.setAfterScroll([this](platform::DataSet&) { ZQuery_PartGroupAfterScroll(); });
}

TPartGroupListForm::~TPartGroupListForm()
{
    // A newer instance may already have replaced the global pointer, so only the instance it names
    // clears it.
    if (PartGroupListForm == this)
        PartGroupListForm = nullptr;
}

TPartGroupListForm& PartGroupListDialog()
{
    return OnFirstUse(PartGroupListForm);
}

void TPartGroupListForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

void TPartGroupListForm::FormShow()
{
    setWindowTitle(rsfpartgrouplist);
    BitBtn1->setText(rsclose);
    Label_Search->setText(rssearch);
    ToolButton_AddGroup->setToolTip(rsaddgroup);
    ToolButton_EditGroup->setToolTip(rseditgroup);
    ToolButton_DelGroup->setToolTip(rsdelgroup);
    // Clearing with signals blocked keeps textChanged from filtering the previous result before
    // OpenPartGroups replaces it.
    Edit_Search->blockSignals(true);
    Edit_Search->clear();
    Edit_Search->blockSignals(false);
    DBGrid_PartGroup->setColors(ConfiguredGridColors());
    OpenPartGroups();
    // When no saved layout loads, two default columns are set: the name, 240 wide, and the part
    // count, 70 wide.
    if (!LoadUserGridLayout(DBGrid_PartGroup))
        DBGrid_PartGroup->setColumns({{QStringLiteral("bezeichnung"), rsgroups.text(), 240, true},
                                      {QStringLiteral("AnzahlTeile"), rsteile.text(), 70, true}});
    ZQuery_PartGroupAfterScroll();
}

void TPartGroupListForm::OpenPartGroups()
{
    platform::Query& q = ZQuery_PartGroup;
    q.close();
    q.setConnection(&DataModul->ZConnection);
    q.sql().clear();
    // The correlated subquery counts parts per group, so a group without parts gets AnzahlTeile 0
    // rather than no row. Rows come sorted by name.
    q.sql() << QStringLiteral("select pg.id as pgid, pg.bezeichnung,")
            << QStringLiteral("(select count(id) from teile t where t.partgroup = pg.id) as AnzahlTeile")
            << QStringLiteral("from teilegroups pg")
            << QStringLiteral("where pg.locid = :locid")
            << QStringLiteral("order by bezeichnung");
    q.setParam(QStringLiteral("locid"), AppConfig.LocationId);
    q.open();
    ZQuery_PartGroupAfterScroll();
}

void TPartGroupListForm::ZQuery_PartGroupAfterScroll()
{
    // row is false for a closed or empty query, which disables edit and delete. Delete also needs
    // a part count of 0: a group listed with 3 parts can be renamed, but its Delete stays grey.
    const bool row = ZQuery_PartGroup.active() && !ZQuery_PartGroup.isEmpty();
    ToolButton_AddGroup->setEnabled(true);
    ToolButton_EditGroup->setEnabled(row);
    ToolButton_DelGroup->setEnabled(row && ZQuery_PartGroup.fieldByName(QStringLiteral("AnzahlTeile")).asInteger() == 0);
}

void TPartGroupListForm::Edit_SearchChange()
{
    // The filter runs first and the buttons are checked after, because the filter can empty the
    // query or move the cursor.
    ApplySearchFilter(ZQuery_PartGroup, QStringLiteral("bezeichnung"), Edit_Search->text());
    ZQuery_PartGroupAfterScroll();
}

std::optional<QString> TPartGroupListForm::askName(const QString& title, const QString& current)
{
    const platform::InputResult entry =
        platform::interaction().inputText(title, rspartgroupname.text() + u':', current);
    if (!entry.accepted)
        return std::nullopt;
    // Only input made of blanks counts as empty. Accepted text is returned untrimmed, so leading
    // or trailing blanks are stored and count toward MaxNameLength.
    if (entry.text.trimmed().isEmpty()) {
        platform::interaction().warning(rsuc_noinputabort);
        return std::nullopt;
    }
    if (entry.text.size() > MaxNameLength) {
        platform::interaction().warning(rsgroupnametoolong);
        return std::nullopt;
    }
    return entry.text;
}

int StorePartGroup(platform::Connection& c, int locid, int groupId, const QString& name)
{
    // This check runs before the write. ExecUnique gets the same message for a name that another
    // workstation stores between this check and the write.
    RequireFreeName(c, QStringLiteral("teilegroups"), QStringLiteral("bezeichnung"), locid, name, 0,
                    rsuc_recordalreadyexists);
    platform::Query q(&c);
    // A groupId of 0 or less inserts with the site id. Otherwise only the name of that id is
    // updated, and locid is not bound.
    if (groupId <= 0) {
        q.sql() << QStringLiteral("insert into teilegroups (locid, bezeichnung) values (:locid, :uInsert)");
        q.setParam(QStringLiteral("locid"), locid);
    } else {
        q.sql() << QStringLiteral("update teilegroups set") << QStringLiteral("bezeichnung = :uInsert")
                << QStringLiteral("where id = :pgid");
        q.setParam(QStringLiteral("pgid"), groupId);
    }
    q.setParam(QStringLiteral("uInsert"), name);
    ExecUnique(q, rsuc_recordalreadyexists);
    // A rename returns the id it was given. An insert asks the same connection for the generated
    // key; for example, a new group might return 17 while a rename of group 5 returns 5.
    return groupId > 0 ? groupId : c.scalar(QStringLiteral("SELECT LAST_INSERT_ID()")).toInt();
}

void TPartGroupListForm::reread(int currentId)
{
    RereadKeepingRow(ZQuery_PartGroup, QStringLiteral("pgid"), currentId);
    ZQuery_PartGroupAfterScroll();
}

void TPartGroupListForm::ToolButton_AddGroupClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    const std::optional<QString> name = askName(rsnewpartgroup, QString());
    if (!name)
        return;
    // added stays 0 when RunWrite refuses the name. reread(0) then keeps the cursor's row position
    // instead of locating a group.
    int added = 0;
    RunWrite([&] { added = StorePartGroup(DataModul->ZConnection, AppConfig.LocationId, 0, *name); });
    // Also after a refusal: a group another workstation stored under the name meanwhile shows.
    reread(added);
}

void TPartGroupListForm::ToolButton_EditGroupClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::Query& q = ZQuery_PartGroup;
    if (!q.active() || q.isEmpty())
        return;
    const int group = q.fieldByName(QStringLiteral("pgid")).asInteger();
    const QString current = q.fieldByName(QStringLiteral("bezeichnung")).asString();
    // The name as the list showed it: a rename made meanwhile elsewhere is not renamed again.
    RecordSnapshot shown(QStringLiteral("teilegroups"), {QStringLiteral("bezeichnung")});
    shown.take(q, group);
    const std::optional<QString> name = askName(rseditgroup, current);
    if (!name || *name == current)
        return;
    RunWrite([&] {
        // lockUnchanged runs inside the write, so the check against the shown name and the update
        // happen in one transaction.
        shown.lockUnchanged();
        StorePartGroup(DataModul->ZConnection, AppConfig.LocationId, group, *name);
    });
    reread(group);
}

int TPartGroupListForm::GroupUseCount(int groupId)
{
    // The three counts are summed into one column; for example, 2 parts and 1 order give 3, and a
    // group used nowhere gives 0.
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("select (select count(*) from teile where partgroup = :pgid)")
            << QStringLiteral("+ (select count(*) from inbox where group_id = :pgid)")
            << QStringLiteral("+ (select count(*) from mandate where group_id = :pgid) as uses");
    q.setParam(QStringLiteral("pgid"), groupId);
    q.open();
    return q.field(0).asInteger();
}

void TPartGroupListForm::ToolButton_DelGroupClick()
{
    if (!RequireRight(&TUser::rpartse))
        return;
    platform::Query& q = ZQuery_PartGroup;
    // The question gets the group's name in place of %1. Cancelling it, or an empty list, ends
    // without writing.
    if (!q.active() || q.isEmpty() || !platform::interaction().confirm(rsuc_deletethisrecord.text().arg(q.fieldByName(QStringLiteral("bezeichnung")).asString())))
        return;
    const int group = q.fieldByName(QStringLiteral("pgid")).asInteger();
    // The button follows the list as read; the database decides.
    const bool deleted = DeleteListedRow(q, QStringLiteral("pgid"), QStringLiteral("teilegroups"),
                                         {QStringLiteral("bezeichnung")}, GroupUseCount, rsgroupinuse.text());
    // After a delete the row is gone, so reread(0) keeps the old position. A refused delete
    // locates the same group again.
    reread(deleted ? 0 : group);
}

void TPartGroupListForm::done(int result)
{
    // Every way QDialog closes (accept, reject, done) passes through here, so the layout is saved
    // whichever button or key closed the dialog.
    RunGuarded([this] { SaveUserGridLayout(DBGrid_PartGroup); });
    QDialog::done(result);
}
