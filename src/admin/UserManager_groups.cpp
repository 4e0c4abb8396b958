// The groups and departments tabs of the user manager: named rights templates and plain names.

#include "admin/UserManager.h"

#include "admin/UserManager_lists.h"
#include "admin/UserManager_resstrings.h"

#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace UserManagerTexts;
using platform::named;
using usermanager::toolButton;

namespace {


// Re-reads a list keeping its record, or positions it on the given key.
void reread(platform::Query& list, const char* keyField, int key)
{
    // A closed list is left alone, so calling this before the tab first opened its query neither
    // opens it nor moves it.
    if (!list.active())
        return;
    list.refresh();
    // With key 0 or less no locate happens and the position is whatever refresh leaves; showNamed
    // passes 0 and an empty field name for that reason.
    if (key > 0)
        list.locate(QLatin1String(keyField), key);
}

int currentKey(const platform::Query& list, const char* keyField)
{
    // Returns 0 for a closed or empty list; callers take a key of 0 or less as "no row selected"
    // and return early.
    return list.active() && !list.isEmpty() ? list.fieldByName(QLatin1String(keyField)).asInteger() : 0;
}

}  // namespace

// Puts the toolbar and search box above, with the grid on the left and the rights pages on the
// right, each row half stretched equally.
void TUserManagerForm::buildGroupTab()
{
    auto* column = new QVBoxLayout(TabSheet_Groups);
    auto* bar = new QHBoxLayout();
    ToolBar_Groups = named(new QToolBar(TabSheet_Groups), "ToolBar_Groups");
    ToolButton_GroupNew = toolButton(ToolBar_Groups, "ToolButton_GroupNew", QStyle::SP_FileDialogNewFolder);
    ToolButton_GroupSave = toolButton(ToolBar_Groups, "ToolButton_GroupSave", QStyle::SP_DialogSaveButton);
    ToolButton_GroupEdit = toolButton(ToolBar_Groups, "ToolButton_GroupEdit", QStyle::SP_FileDialogDetailedView);
    ToolButton_GroupDelete = toolButton(ToolBar_Groups, "ToolButton_GroupDelete", QStyle::SP_TrashIcon);
    bar->addWidget(ToolBar_Groups);
    bar->addStretch(1);
    Label_GroupSearch = named(new QLabel(TabSheet_Groups), "Label_GroupSearch");
    SearchGroup_Edit = named(new QLineEdit(TabSheet_Groups), "SearchGroup_Edit");
    bar->addWidget(Label_GroupSearch);
    bar->addWidget(SearchGroup_Edit);
    Label_GroupSearch->setBuddy(SearchGroup_Edit);
    column->addLayout(bar);
    auto* row = new QHBoxLayout();
    DBGrid_Groups = named(new platform::DBGrid(TabSheet_Groups), "DBGrid_Groups");
    // The grid shows ZQuery_Groups directly, so every scroll in the grid moves that query and
    // fires the after-scroll hook set below.
    DBGrid_Groups->setDataSet(&ZQuery_Groups);
    row->addWidget(DBGrid_Groups, 1);
    GroupBox2 = named(new QGroupBox(TabSheet_Groups), "GroupBox2");
    auto* details = new QVBoxLayout(GroupBox2);
    PageControl_UserGroups = named(new QTabWidget(GroupBox2), "PageControl_UserGroups");
    TabSheet_Admin = named(new QWidget(PageControl_UserGroups), "TabSheet_Admin");
    TabSheet_Mods = named(new QWidget(PageControl_UserGroups), "TabSheet_Mods");
    TabSheet_Stamm = named(new QWidget(PageControl_UserGroups), "TabSheet_Stamm");
    buildRightPages(PageControl_UserGroups, TabSheet_Admin, TabSheet_Mods, TabSheet_Stamm, true);
    details->addWidget(PageControl_UserGroups);
    row->addWidget(GroupBox2, 1);
    column->addLayout(row, 1);

    // Every change of the current group row refreshes the snapshots, buttons and right checkboxes
    // through ZQuery_GroupsAfterScroll.
    ZQuery_Groups.setAfterScroll([this](platform::DataSet&) { ZQuery_GroupsAfterScroll(); });
    connect(SearchGroup_Edit, &QLineEdit::textChanged, this, guarded(&TUserManagerForm::SearchGroup_EditChange));
    connect(ToolButton_GroupNew, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_GroupNewClick));
    connect(ToolButton_GroupSave, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_GroupSaveClick));
    // The edit button and a double-click on the grid both lead to the same rename handler.
    connect(ToolButton_GroupEdit, &QToolButton::clicked, this, guarded(&TUserManagerForm::EditGroup));
    connect(DBGrid_Groups, &platform::DBGrid::dblClick, this, guarded(&TUserManagerForm::EditGroup));
    connect(ToolButton_GroupDelete, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_GroupDeleteClick));
}

// Same layout as the group tab but without rights pages: toolbar and search in a group box above a
// full-width grid.
void TUserManagerForm::buildAreaTab()
{
    auto* column = new QVBoxLayout(TabSheet_Areas);
    GroupBox1 = named(new QGroupBox(TabSheet_Areas), "GroupBox1");
    auto* bar = new QHBoxLayout(GroupBox1);
    ToolBar_Areas = named(new QToolBar(GroupBox1), "ToolBar_Areas");
    ToolButton_AreaNew = toolButton(ToolBar_Areas, "ToolButton_AreaNew", QStyle::SP_FileDialogNewFolder);
    ToolButton_AreaDel = toolButton(ToolBar_Areas, "ToolButton_AreaDel", QStyle::SP_TrashIcon);
    ToolButton_AreaEdit = toolButton(ToolBar_Areas, "ToolButton_AreaEdit", QStyle::SP_FileDialogDetailedView);
    bar->addWidget(ToolBar_Areas);
    bar->addStretch(1);
    Label_AreaSearch = named(new QLabel(GroupBox1), "Label_AreaSearch");
    SearchArea_Edit = named(new QLineEdit(GroupBox1), "SearchArea_Edit");
    bar->addWidget(Label_AreaSearch);
    bar->addWidget(SearchArea_Edit);
    Label_AreaSearch->setBuddy(SearchArea_Edit);
    column->addWidget(GroupBox1);
    DBGrid_Areas = named(new platform::DBGrid(TabSheet_Areas), "DBGrid_Areas");
    DBGrid_Areas->setDataSet(&ZQuery_Areas);
    column->addWidget(DBGrid_Areas, 1);

    // Each change of the current department row refreshes its snapshot and the edit and delete
    // buttons.
    ZQuery_Areas.setAfterScroll([this](platform::DataSet&) { ZQuery_AreasAfterScroll(); });
    connect(SearchArea_Edit, &QLineEdit::textChanged, this, guarded(&TUserManagerForm::SearchArea_EditChange));
    connect(ToolButton_AreaNew, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_AreaNewClick));
    connect(ToolButton_AreaEdit, &QToolButton::clicked, this, guarded(&TUserManagerForm::EditArea));
    connect(DBGrid_Areas, &platform::DBGrid::dblClick, this, guarded(&TUserManagerForm::EditArea));
    connect(ToolButton_AreaDel, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_AreaDelClick));
}

// Names of groups and departments.

QString TUserManagerForm::askName(const QString& title, const QString& prompt, const QString& current, bool renaming)
{
    // An empty result means "do nothing" to every caller: it is returned on cancel, on empty input
    // (after a warning) and on a rename to the same name.
    const platform::InputResult answer = platform::interaction().inputText(title, prompt + u':', current);
    if (!answer.accepted)
        return {};
    if (answer.text.isEmpty()) {
        platform::interaction().warning(rsuc_noinputabort);
        return {};
    }
    // A rename to the unchanged name would be a write with no effect, so it is turned into the
    // same empty answer as a cancel.
    if (renaming && answer.text == current)
        return {};
    return answer.text;
}

namespace {

// Inside a write: refuses with "Datensatz bereits vorhanden" when another row of the site's groups
// or departments has the name. The site's unique key holds it when two workstations store the
// same name at once; this check gives the answer otherwise.
void requireNameFree(platform::Connection& connection, const QString& table, int locid, const QString& name, int exceptId)
{
    platform::Query q(&connection);
    // The table name is pasted into the SQL text; callers pass only the fixed names of the groups
    // or departments table.
    q.sql().add(QStringLiteral("select t.name from ") + table + QStringLiteral(" t"));
    // Without a lock: a locking read of a missing name takes a gap lock, on which two workstations
    // storing the same name deadlock each other; the key holds the name.
    q.sql().add(QStringLiteral("where locid = :locid and name = :uInsert and id <> :id"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(locid);
    q.paramByName(QStringLiteral("uInsert")).setAsString(name);
    q.paramByName(QStringLiteral("id")).setAsInteger(exceptId);
    q.open();
    // Any hit, even a single row, aborts the whole write with the "record already exists" message.
    if (!q.isEmpty())
        throw StaleRecord(rsuc_recordalreadyexists);
}

// Inside a write, after the group's or department's row was checked under its lock: the number
// of users that belong to it, under their locks.
int lockedMembers(const char* userColumn, int id)
{
    platform::Query members(&DataModul->ZConnection);
    // The user column is pasted into the SQL; the two callers pass group_id or area_id.
    members.sql().add(QStringLiteral("select count(*) as members from users where locid = :locid and ")
                      + QLatin1String(userColumn) + QStringLiteral(" = :id for update"));
    members.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    members.paramByName(QStringLiteral("id")).setAsInteger(id);
    members.open();
    // A result other than 0 makes both delete handlers throw StaleRecord, so the delete is not
    // run.
    return members.fieldByName(QStringLiteral("members")).asInteger();
}

}  // namespace

// Groups.

void TUserManagerForm::TabSheet_GroupsShow()
{
    // The list is reopened on every show, so counts and rights reflect the database at that
    // moment.
    OpenGroupList();
    // The default columns are set only when no saved layout could be loaded.
    if (!LoadGridLayout(DBGrid_Groups))
        DBGrid_Groups->setColumns({{"Gruppe", rstabgroups, 200, true}, {"Count_UserAccounts", rstabuser, 80, true}});
    // Returns to the group that was current when the tab was last left; m_groupId is 0 on first
    // show, so no locate happens.
    if (m_groupId > 0)
        ZQuery_Groups.locate(QStringLiteral("gid"), m_groupId);
    // Called explicitly because a locate onto the row already current, or no locate at all, may
    // not move the cursor, and the snapshots and buttons must still match the row.
    ZQuery_GroupsAfterScroll();
}

void TUserManagerForm::TabSheet_GroupsExit()
{
    // Stores 0 when the list is empty, which TabSheet_GroupsShow treats as "nothing to restore".
    m_groupId = currentKey(ZQuery_Groups, "gid");
}

void TUserManagerForm::OpenGroupList()
{
    platform::Query& q = ZQuery_Groups;
    q.close();
    q.sql().clear();
    QStringList columns;
    // One selected column per right; for two rights with group columns r_a and r_b this builds
    // "g.r_a, g.r_b".
    for (const Right& right : rights())
        columns << QStringLiteral("g.") + QLatin1String(right.groupColumn);
    // The name is selected twice: as Gruppe for the grid and search, and under its own name.
    q.sql().add(QStringLiteral("select g.id as gid, g.name as Gruppe, g.name,"));
    // The :locid parameter appears in both the subquery and the outer where, and one paramByName
    // call fills it for both.
    q.sql().add(QStringLiteral("(select count(group_id) from users u where u.locid = :locid and u.group_id = g.id) "
                               "as Count_UserAccounts,"));
    q.sql().add(columns.join(QStringLiteral(", ")));
    q.sql().add(QStringLiteral("from `groups` g"));
    q.sql().add(QStringLiteral("where locid = :locid"));
    q.sql().add(QStringLiteral("order by name ASC"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
}

void TUserManagerForm::RefreshGroupList()
{
    // Key 0 means no locate, so the position is what refresh leaves; the explicit after-scroll
    // call keeps buttons and snapshots in step even when no scroll event fires.
    reread(ZQuery_Groups, "gid", 0);
    ZQuery_GroupsAfterScroll();
}

int usermanager::insertNamedRow(platform::Connection& connection, const QString& table, int locid, const QString& name)
{
    // The check gives the readable refusal in the common case; ExecUnique below maps a unique-key
    // violation from a concurrent insert of the same name to the same message.
    requireNameFree(connection, table, locid, name, 0);
    platform::Query insert(&connection);
    insert.sql().add(QStringLiteral("insert into ") + table + QStringLiteral(" (locid, name) values (:locid, :uInsert)"));
    insert.paramByName(QStringLiteral("locid")).setAsInteger(locid);
    insert.paramByName(QStringLiteral("uInsert")).setAsString(name);
    ExecUnique(insert, rsuc_recordalreadyexists);
    // The new id is returned so the caller can position the list on the inserted row.
    return int(insert.lastInsertId());
}

namespace {

// Inside a write: renames the group or department the snapshot read, when it is unchanged and no
// other row of the site has the name.
void renameNamedRow(RecordSnapshot& read, const QString& table, const QString& name)
{
    // The row is locked and checked against the snapshot first, so the name check and update run
    // on a row that still matches what the user saw.
    read.lockUnchanged();
    // The row's own id is excluded, so the check only looks at other rows of the site.
    requireNameFree(DataModul->ZConnection, table, AppConfig.LocationId, name, read.key().toInt());
    platform::Query update(&DataModul->ZConnection);
    update.sql().add(QStringLiteral("update ") + table + QStringLiteral(" set name = :name where id = :id"));
    update.paramByName(QStringLiteral("name")).setAsString(name);
    update.paramByName(QStringLiteral("id")).setAsInteger(read.key().toInt());
    ExecUnique(update, rsuc_recordalreadyexists);
}

// After a new name was refused: the list read again, on the row that has the name now.
void showNamed(platform::Query& list, const char* nameField, const QString& name)
{
    reread(list, "", 0);
    // Positions on the row that now holds the refused name, typically the one another workstation
    // stored; if none has it, locate finds nothing.
    list.locate(QLatin1String(nameField), name);
}

}  // namespace

void TUserManagerForm::ZQuery_GroupsAfterScroll()
{
    const platform::Query& q = ZQuery_Groups;
    const bool hasRow = q.active() && !q.isEmpty();
    // m_groupNameRead backs rename and delete, m_groupRightsRead backs saving rights; both follow
    // the current row or are cleared together.
    for (RecordSnapshot* read : {&m_groupNameRead, &m_groupRightsRead}) {
        if (hasRow)
            read->take(q, currentKey(q, "gid"));
        else
            read->clear();
    }
    ToolButton_GroupEdit->setEnabled(hasRow);
    ToolButton_GroupSave->setEnabled(hasRow);
    // Delete is offered only for a group with zero users by the list's count; the write rechecks
    // under locks.
    ToolButton_GroupDelete->setEnabled(hasRow && q.fieldByName(QStringLiteral("Count_UserAccounts")).asInteger() == 0);
    for (const Right& right : rights()) {
        QCheckBox* box = this->*right.groupBox;
        box->setEnabled(hasRow);
        // A checkbox is ticked only for the value 1; 0 or any other value leaves it unticked, and
        // with no row all are unticked and disabled.
        box->setChecked(hasRow && q.fieldByName(QLatin1String(right.groupColumn)).asInteger() == 1);
    }
    // Runs after the checkboxes were filled, so it sees the state loaded from the row.
    m_unsavedGroup.remember();
}

void TUserManagerForm::SearchGroup_EditChange()
{
    usermanager::applySearch(ZQuery_Groups, QStringLiteral("gruppe"), SearchGroup_Edit->text());
}

// Creating a group needs the user-manager right; a cancelled or empty name stops before any write.
void TUserManagerForm::ToolButton_GroupNewClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    const QString name = askName(rsnewgroup, rsgroupname, QString(), false);
    if (name.isEmpty())
        return;
    int newId = 0;
    // newId is set inside the write; on success the list is positioned on the new row, on failure
    // on the row holding that name.
    if (RunWrite([&] { newId = usermanager::insertNamedRow(DataModul->ZConnection, QStringLiteral("`groups`"), AppConfig.LocationId, name); }))
        reread(ZQuery_Groups, "gid", newId);
    else
        showNamed(ZQuery_Groups, "Gruppe", name);
    ZQuery_GroupsAfterScroll();
}

void TUserManagerForm::EditGroup()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    // With no current group the handler stops before asking for a name.
    const int gid = currentKey(ZQuery_Groups, "gid");
    if (gid <= 0)
        return;
    const QString name = askName(rseditgroup, rsgroupname, ZQuery_Groups.fieldByName(QStringLiteral("Gruppe")).asString(), true);
    if (name.isEmpty())
        return;
    RunWrite([&] { renameNamedRow(m_groupNameRead, QStringLiteral("`groups`"), name); });
    // The list is reread whether or not the rename succeeded, so it shows the names as stored.
    RefreshGroupList();
}

void TUserManagerForm::ToolButton_GroupSaveClick()
{
    SaveGroup();
}

void TUserManagerForm::SaveGroup()
{
    // Saving rights needs the user-manager right and a current group.
    if (!RequireRight(&TUser::ruserm))
        return;
    const int gid = currentKey(ZQuery_Groups, "gid");
    if (gid <= 0)
        return;
    const bool saved = RunWrite([&] {
        // Order inside the write: site users locked, then the group row checked against its
        // snapshot, then the group's rights updated, then copied to its members, and last the
        // count taken at the start handed to requireUserManagerLeft.
        const int managers = usermanager::lockSiteUsers();
        m_groupRightsRead.lockUnchanged();
        platform::Query update(&DataModul->ZConnection);
        update.sql().add(QStringLiteral("update `groups` set"));
        QStringList assignments;
        for (const Right& right : rights())
            assignments << QLatin1String(right.groupColumn) + QStringLiteral(" = :") + QLatin1String(right.groupColumn);
        update.sql().add(assignments.join(QStringLiteral(", ")));
        update.sql().add(QStringLiteral("where id = :gid"));
        for (const Right& right : rights())
            update.paramByName(QLatin1String(right.groupColumn)).setAsInteger((this->*right.groupBox)->isChecked() ? 1 : 0);
        update.paramByName(QStringLiteral("gid")).setAsInteger(gid);
        update.execSql();
        // userId 0 copies the group's new rights to every user of the site in this group.
        ApplyGroupRights(gid, 0);
        usermanager::requireUserManagerLeft(managers);
    });
    // The list is reread on failure as well, so the checkboxes fall back to the stored rights
    // through the after-scroll call below.
    reread(ZQuery_Groups, "gid", gid);
    // The users list is reread only after a successful save, since only then have the members'
    // rights changed.
    if (saved)
        showGroupRightsApplied();
    if (gid > 0)
        ZQuery_Groups.locate(QStringLiteral("gid"), gid);
    ZQuery_GroupsAfterScroll();
}

void TUserManagerForm::ToolButton_GroupDeleteClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    const platform::Query& q = ZQuery_Groups;
    // The cheap check on the list's count comes first; the write repeats it under locks because
    // the list can be stale.
    if (!q.active() || q.isEmpty() || q.fieldByName(QStringLiteral("Count_UserAccounts")).asInteger() != 0)
        return;
    if (!platform::interaction().confirm(rsuc_reallydeletegroup.text().arg(q.fieldByName(QStringLiteral("Gruppe")).asString())))
        return;
    const int gid = currentKey(q, "gid");
    // The snapshot check and locked member count come before the delete, so a renamed, removed or
    // newly used group aborts it.
    RunWrite([&] {
        // A group is deleted only while no user belongs to it, and only the one the list named.
        m_groupNameRead.lockUnchanged();
        if (lockedMembers("group_id", gid) != 0)
            throw StaleRecord();
        platform::Query remove(&DataModul->ZConnection);
        remove.sql().add(QStringLiteral("delete from `groups` where id = :gid"));
        remove.paramByName(QStringLiteral("gid")).setAsInteger(gid);
        remove.execSql();
    });
    RefreshGroupList();
}

void TUserManagerForm::showGroupRightsApplied()
{
    // The users list is reread on the current user, so its detail view shows the rights just
    // copied from the group.
    reread(ZQuery_Users, "uid", currentKey(ZQuery_Users, "uid"));
    ZQuery_UsersAfterScroll();
}

void TUserManagerForm::ApplyGroupRights(int groupId, int userId)
{
    platform::Query group(&DataModul->ZConnection);
    group.sql().add(QStringLiteral("select * from `groups`"));
    group.sql().add(QStringLiteral("where locid = :locid and id = :groupid"));
    group.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    group.paramByName(QStringLiteral("groupid")).setAsInteger(groupId);
    // The group is read again inside the caller's write, so its rights are the ones just stored.
    group.open();

    platform::Query update(&DataModul->ZConnection);
    update.sql().add(QStringLiteral("update users set"));
    QStringList assignments;
    for (const Right& right : rights())
        assignments << QLatin1String(right.userColumn) + QStringLiteral(" = :") + QLatin1String(right.userColumn);
    update.sql().add(assignments.join(QStringLiteral(", ")));
    // A non-zero userId updates just that user by id; 0 updates every user of the site whose
    // group_id is this group.
    if (userId != 0) {
        update.sql().add(QStringLiteral("where id = :userid"));
        update.paramByName(QStringLiteral("userid")).setAsInteger(userId);
    } else {
        update.sql().add(QStringLiteral("where locid = :locid and group_id = :gid"));
        update.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
        update.paramByName(QStringLiteral("gid")).setAsInteger(groupId);
    }
    for (const Right& right : rights())
        update.paramByName(QLatin1String(right.userColumn))
            .setAsInteger(group.isEmpty() ? 0 : group.fieldByName(QLatin1String(right.groupColumn)).asInteger());
    update.execSql();
}

// Departments.

void TUserManagerForm::TabSheet_AreasShow()
{
    OpenAreaList();
    // The default department columns are set only when no saved layout could be loaded.
    if (!LoadGridLayout(DBGrid_Areas))
        DBGrid_Areas->setColumns({{"Abteilung", rstabareas, 200, true}, {"Count_UserAccounts", rstabuser, 80, true}});
    // Returns to the department stored by TabSheet_AreasExit; 0 on first show means no locate.
    if (m_areaId > 0)
        ZQuery_Areas.locate(QStringLiteral("aid"), m_areaId);
    ZQuery_AreasAfterScroll();
}

void TUserManagerForm::TabSheet_AreasExit()
{
    // Stores 0 when the department list is empty.
    m_areaId = currentKey(ZQuery_Areas, "aid");
}

void TUserManagerForm::OpenAreaList()
{
    platform::Query& q = ZQuery_Areas;
    q.close();
    q.sql().clear();
    q.sql().add(QStringLiteral("select a.id as aid, a.name as Abteilung, a.name,"));
    // The user count is taken by area_id alone, without the site condition the group count uses.
    q.sql().add(QStringLiteral("(select count(area_id) from users u where u.area_id = a.id) as Count_UserAccounts"));
    q.sql().add(QStringLiteral("from areas a"));
    q.sql().add(QStringLiteral("where locid = :locid"));
    q.sql().add(QStringLiteral("order by name ASC"));
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
}

void TUserManagerForm::RefreshAreaList()
{
    // Key 0 means no locate; the explicit after-scroll call keeps the buttons and snapshot in
    // step.
    reread(ZQuery_Areas, "aid", 0);
    ZQuery_AreasAfterScroll();
}

void TUserManagerForm::ZQuery_AreasAfterScroll()
{
    const platform::Query& q = ZQuery_Areas;
    const bool hasRow = q.active() && !q.isEmpty();
    // Departments carry only a name snapshot, used by rename and delete; they have no rights to
    // save.
    if (hasRow)
        m_areaNameRead.take(q, currentKey(q, "aid"));
    else
        m_areaNameRead.clear();
    ToolButton_AreaEdit->setEnabled(hasRow);
    // Delete is offered only when the list counts zero users; the write rechecks under locks.
    ToolButton_AreaDel->setEnabled(hasRow && q.fieldByName(QStringLiteral("Count_UserAccounts")).asInteger() == 0);
}

void TUserManagerForm::SearchArea_EditChange()
{
    // Searches the list on its Abteilung column, given here in lower case.
    usermanager::applySearch(ZQuery_Areas, QStringLiteral("abteilung"), SearchArea_Edit->text());
}

void TUserManagerForm::ToolButton_AreaNewClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    const QString name = askName(rsnewarea, rsareaname, QString(), false);
    if (name.isEmpty())
        return;
    int newId = 0;
    // On success the list goes to the new department, on failure to the row that holds the name.
    if (RunWrite([&] { newId = usermanager::insertNamedRow(DataModul->ZConnection, QStringLiteral("areas"), AppConfig.LocationId, name); }))
        reread(ZQuery_Areas, "aid", newId);
    else
        showNamed(ZQuery_Areas, "Abteilung", name);
    ZQuery_AreasAfterScroll();
}

void TUserManagerForm::EditArea()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    const int aid = currentKey(ZQuery_Areas, "aid");
    if (aid <= 0)
        return;
    const QString name = askName(rseditarea, rsareaname, ZQuery_Areas.fieldByName(QStringLiteral("Abteilung")).asString(), true);
    if (name.isEmpty())
        return;
    // The list is reread whatever the outcome, so it shows the stored names.
    RunWrite([&] { renameNamedRow(m_areaNameRead, QStringLiteral("areas"), name); });
    RefreshAreaList();
}

void TUserManagerForm::ToolButton_AreaDelClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    const platform::Query& q = ZQuery_Areas;
    // The list's count is checked before asking; the write repeats the check under locks.
    if (!q.active() || q.isEmpty() || q.fieldByName(QStringLiteral("Count_UserAccounts")).asInteger() != 0)
        return;
    if (!platform::interaction().confirm(rsuc_reallydeletearea.text().arg(q.fieldByName(QStringLiteral("Abteilung")).asString())))
        return;
    const int aid = currentKey(q, "aid");
    // The snapshot check and locked member count come before the delete, so a renamed, removed or
    // newly used department aborts it.
    RunWrite([&] {
        // A department is deleted only while no user belongs to it, and only the one the list named.
        m_areaNameRead.lockUnchanged();
        if (lockedMembers("area_id", aid) != 0)
            throw StaleRecord();
        platform::Query remove(&DataModul->ZConnection);
        remove.sql().add(QStringLiteral("delete from areas where id = :aid"));
        remove.paramByName(QStringLiteral("aid")).setAsInteger(aid);
        remove.execSql();
    });
    RefreshAreaList();
}
