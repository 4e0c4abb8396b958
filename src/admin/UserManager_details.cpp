// The detail area of the users tab: the selected user's data, account state, rights and actions.

#include "admin/UserManager.h"

#include "admin/UserManager_lists.h"
#include "admin/UserManager_resstrings.h"

#include "core/AccountApply.h"
#include "core/Karvex_MainData.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/FitToContents.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Named.h"
#include "platform/ui/StandardIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace UserManagerTexts;
using platform::named;

namespace {

// Lengths of the users columns the edit boxes go into.
constexpr int LoginLength = 128;
constexpr int NameLength = 100;
constexpr int MailLength = 255;

QToolButton* functionButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon)
{
    auto* button = named(new QToolButton(parent), name);
    button->setIcon(platform::standardIcon(icon));
    return button;
}

}  // namespace

// Lays the page out as a grid with six label/field rows in columns 0 and 1, and a side column
// holding the icons, id, last login and function buttons. It connects ToolButton_UserSave,
// _UserNew, _UserAccount and _UserExpert at the end, so those toolbar buttons must already exist
// when this runs.
void TUserManagerForm::buildUserDetails(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    // Each line edit gets its object name and is capped at the length of the users column it is
    // saved into.
    auto edit = [page](const char* name, int length) {
        auto* e = named(new QLineEdit(page), name);
        e->setMaxLength(length);
        return e;
    };
    Label_Login = named(new QLabel(page), "Label_Login");
    Edit_Login = edit("Edit_Login", LoginLength);
    Label_Vorname = named(new QLabel(page), "Label_Vorname");
    Edit_Vorname = edit("Edit_Vorname", NameLength);
    Label_Nachname = named(new QLabel(page), "Label_Nachname");
    Edit_Nachname = edit("Edit_Nachname", NameLength);
    Label_email = named(new QLabel(page), "Label_email");
    Edit_Email = edit("Edit_Email", MailLength);
    // Installing the form as event filter makes the mail box's events pass through this form's
    // eventFilter before the box handles them.
    Edit_Email->installEventFilter(this);
    Label_Area = named(new QLabel(page), "Label_Area");
    ComboBox_Areas = named(new QComboBox(page), "ComboBox_Areas");
    Label_Group = named(new QLabel(page), "Label_Group");
    ComboBox_Groups = named(new QComboBox(page), "ComboBox_Groups");
    for (QComboBox* box : {ComboBox_Areas, ComboBox_Groups})
        platform::fitToContents(box);
    // The order of this table is the order on screen, and its size (6) is the number of rows the
    // side column spans further down.
    const std::pair<QLabel*, QWidget*> rows[] = {{Label_Login, Edit_Login},       {Label_Vorname, Edit_Vorname},
                                                 {Label_Nachname, Edit_Nachname}, {Label_email, Edit_Email},
                                                 {Label_Area, ComboBox_Areas},    {Label_Group, ComboBox_Groups}};
    for (int row = 0; row < int(std::size(rows)); ++row) {
        // The buddy makes the label's mnemonic move the focus into its field.
        rows[row].first->setBuddy(rows[row].second);
        grid->addWidget(rows[row].first, row, 0);
        grid->addWidget(rows[row].second, row, 1);
    }

    auto* side = new QVBoxLayout();
    auto* ids = new QGridLayout();
    // The id and last-login texts are given the users query and a column name;
    // ZQuery_UsersAfterScroll never sets them itself.
    DBText2 = named(new platform::DBText(page), "DBText2");
    DBText2->setDataSet(&ZQuery_Users);
    DBText2->setFieldName(QStringLiteral("uid"));
    QFont bold = DBText2->font();
    bold.setBold(true);
    DBText2->setFont(bold);
    DBText1 = named(new platform::DBText(page), "DBText1");
    DBText1->setDataSet(&ZQuery_Users);
    DBText1->setFieldName(QStringLiteral("lastlogin"));
    Image_UserAccount = named(new QLabel(page), "Image_UserAccount");
    Image_UserExpert = named(new QLabel(page), "Image_UserExpert");
    // With a fixed size, clearing an icon in ZQuery_UsersAfterScroll leaves the row the same size.
    for (QLabel* icon : {Image_UserAccount, Image_UserExpert})
        icon->setFixedSize(28, 28);
    ids->addWidget(Image_UserAccount, 0, 0);
    ids->addWidget(Image_UserExpert, 0, 1);
    ids->addWidget(DBText2, 0, 2);
    ids->addWidget(DBText1, 1, 0, 1, 3);
    side->addLayout(ids);
    GroupBox_UserFunctions = named(new QGroupBox(page), "GroupBox_UserFunctions");
    auto* functions = new QHBoxLayout(GroupBox_UserFunctions);
    SpeedButton_DelUserSettings = functionButton(GroupBox_UserFunctions, "SpeedButton_DelUserSettings", QStyle::SP_TrashIcon);
    SpeedButton_DelUserPasswort = functionButton(GroupBox_UserFunctions, "SpeedButton_DelUserPasswort", QStyle::SP_BrowserStop);
    SpeedButton_DisableUser = functionButton(GroupBox_UserFunctions, "SpeedButton_DisableUser", QStyle::SP_DialogNoButton);
    for (QToolButton* b : {SpeedButton_DelUserSettings, SpeedButton_DelUserPasswort, SpeedButton_DisableUser})
        functions->addWidget(b);
    functions->addStretch(1);
    side->addWidget(GroupBox_UserFunctions);
    side->addStretch(1);
    // The side column spans all six field rows in grid column 2, and column 1 (the fields) takes
    // any extra width.
    grid->addLayout(side, 0, 2, int(std::size(rows)), 1);
    grid->setColumnStretch(1, 1);

    // Each handler is wrapped by guarded, so an error raised inside it meets the default error
    // handling instead of leaving the signal.
    connect(ToolButton_UserSave, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_UserSaveClick));
    connect(ToolButton_UserNew, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_UserNewClick));
    connect(ToolButton_UserAccount, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_UserAccountClick));
    connect(ToolButton_UserExpert, &QToolButton::clicked, this, guarded(&TUserManagerForm::ToolButton_UserExpertClick));
    // activated fires only when the user picks an entry, not on setCurrentIndex. That lets the
    // scroll handler and showInIdBox set these boxes without starting a write.
    connect(ComboBox_Areas, &QComboBox::activated, this, guarded(&TUserManagerForm::ComboBox_AreasChange));
    connect(ComboBox_Groups, &QComboBox::activated, this, guarded(&TUserManagerForm::ComboBox_GroupsChange));
    connect(SpeedButton_DelUserPasswort, &QToolButton::clicked, this, guarded(&TUserManagerForm::SpeedButton_DelUserPasswortClick));
    connect(SpeedButton_DelUserSettings, &QToolButton::clicked, this, guarded(&TUserManagerForm::SpeedButton_DelUserSettingsClick));
    connect(SpeedButton_DisableUser, &QToolButton::clicked, this, guarded(&TUserManagerForm::SpeedButton_DisableUserClick));
}

// Serves both the users' rights (groups false) and the groups' rights (groups true). It adds the
// three pages as untitled tabs and makes one check box per entry of rights() on the page that
// entry names. It then wires the view/edit pairs.
void TUserManagerForm::buildRightPages(QTabWidget* pages, QWidget* adminPage, QWidget* modsPage, QWidget* stammPage,
                                       bool groups)
{
    QWidget* const pageOf[] = {adminPage, modsPage, stammPage};
    QVBoxLayout* columns[3];
    for (int i = 0; i < 3; ++i) {
        pages->addTab(pageOf[i], QString());
        columns[i] = new QVBoxLayout(pageOf[i]);
    }
    // right.page indexes pageOf and columns, so every entry must name page 0, 1 or 2.
    for (const Right& right : rights()) {
        QWidget* page = pageOf[right.page];
        auto* box = named(new QCheckBox(page), groups ? right.groupBoxName : right.userBoxName);
        (this->*(groups ? right.groupBox : right.userBox)) = box;
        // viewRight is the index in rights() of the view right this edit right belongs under; a
        // negative value marks a right without one.
        if (right.viewRight >= 0)
            box->setContentsMargins(24, 0, 0, 0);  // "bearbeiten" under its view right
        columns[right.page]->addWidget(box);
    }
    for (QVBoxLayout* column : columns)
        column->addStretch(1);
    // The pairs look up boxes of both entries of a pair, so this must run only after every box of
    // the set has been made.
    connectPairs(groups);
}

void TUserManagerForm::connectPairs(bool groups)
{
    // Ticking an edit right ticks its view right; clearing a view right clears its edit right.
    const auto& table = rights();
    // Example: for an entry whose viewRight is 7, ticking it ticks entry 7, and clearing entry 7
    // clears it. Each handler acts in one direction only, so neither change sets off the other in
    // a loop. toggled also fires on setChecked from code, so loading a row runs these pairs too.
    for (const Right& right : table) {
        if (right.viewRight < 0)
            continue;
        // A pointer to the Right member picks either the user or the group box of each entry, so
        // one loop serves both sets.
        const auto which = groups ? &Right::groupBox : &Right::userBox;
        QCheckBox* edit = this->*(right.*which);
        // viewRight indexes the same table and must therefore lie inside rights().
        QCheckBox* view = this->*(table[size_t(right.viewRight)].*which);
        connect(edit, &QCheckBox::toggled, this, [view](bool on) {
            if (on)
                view->setChecked(true);
        });
        connect(view, &QCheckBox::toggled, this, [edit](bool on) {
            if (!on)
                edit->setChecked(false);
        });
    }
}

// 0 stands for no selection (list closed or empty); callers treat any id of 0 or below as nothing
// to act on.
int TUserManagerForm::selectedUserId() const
{
    if (!ZQuery_Users.active() || ZQuery_Users.isEmpty())
        return 0;
    return ZQuery_Users.fieldByName(QStringLiteral("uid")).asInteger();
}

// Three separate switches: the text fields and department box, the group box, and the user rights
// boxes. The group rights boxes are not touched.
void TUserManagerForm::setUserDetailsEnabled(bool edits, bool group, bool rightBoxes)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Edit_Login, Edit_Vorname, Edit_Nachname, Edit_Email, ComboBox_Areas})
        w->setEnabled(edits);
    ComboBox_Groups->setEnabled(group);
    for (const Right& right : rights())
        (this->*right.userBox)->setEnabled(rightBoxes);
}

// Runs whenever the users list moves to a row. It takes the snapshots the later writes compare
// with, fills the fields, and decides from account, disact, group and expert columns which actions
// are offered. At the end it remembers the shown state as the unchanged one.
void TUserManagerForm::ZQuery_UsersAfterScroll()
{
    const platform::Query& q = ZQuery_Users;
    // With no row, everything is cleared and disabled, and remember() records this empty state, so
    // it does not count as an unsaved change.
    if (!q.active() || q.isEmpty()) {
        for (RecordSnapshot* read : {&m_userDetailsRead, &m_userAreaRead, &m_userGroupRead})
            read->clear();
        Image_UserAccount->clear();
        Image_UserExpert->clear();
        for (QToolButton* b : {ToolButton_UserAccount, ToolButton_UserSave, ToolButton_UserExpert})
            b->setEnabled(false);
        for (QLineEdit* e : {Edit_Login, Edit_Vorname, Edit_Nachname, Edit_Email})
            e->clear();
        for (const Right& right : rights())
            (this->*right.userBox)->setChecked(false);
        ComboBox_Areas->setCurrentIndex(0);
        ComboBox_Groups->setCurrentIndex(0);
        setUserDetailsEnabled(false, false, false);
        SpeedButton_DelUserPasswort->setEnabled(false);
        m_unsavedUser.remember();
        return;
    }
    auto text = [&q](const char* field) { return q.fieldByName(QLatin1String(field)).asString(); };
    auto number = [&q](const char* field) { return q.fieldByName(QLatin1String(field)).asInteger(); };
    // Each snapshot is taken for this user's id, which is what lockUnchanged later checks the row
    // against.
    for (RecordSnapshot* read : {&m_userDetailsRead, &m_userAreaRead, &m_userGroupRead})
        read->take(q, number("uid"));

    showInIdBox(ComboBox_Areas, QStringLiteral("areas"), number("area_id"), text("AreaName"));
    // Backticks quote the table name groups, which is a reserved word in MySQL.
    showInIdBox(ComboBox_Groups, QStringLiteral("`groups`"), number("group_id"), text("GroupName"));
    Edit_Login->setText(text("login"));
    Edit_Vorname->setText(text("vorname"));
    Edit_Nachname->setText(text("nachname"));
    Edit_Email->setText(text("email"));

    // account 0 is a pending application and 1 an active account; any other value shows no icon
    // and leaves the details disabled.
    const int account = number("account");
    const bool deactivated = number("disact") == 1;
    if (account == 0 || account == 1) {
        Image_UserAccount->setPixmap(picture(account == 0 ? Picture::AccountPending : Picture::AccountActive));
        const bool editable = !deactivated;
        ToolButton_UserAccount->setEnabled(account == 0 && editable);
        ToolButton_UserSave->setEnabled(editable);
        // Example: account 1, disact 0 and group_id 3 make the fields and the group box editable
        // but not the rights boxes, because a grouped user takes its rights from the group. With
        // group_id 0 or -1 the rights boxes are editable too.
        setUserDetailsEnabled(editable, account == 1 && editable, account == 1 && editable && number("group_id") < 1);
        SpeedButton_DisableUser->setToolTip(deactivated ? rsuseraktivate : rsuserdeaktivate);
    } else {
        Image_UserAccount->clear();
        ToolButton_UserAccount->setEnabled(false);
        ToolButton_UserSave->setEnabled(false);
        setUserDetailsEnabled(false, false, false);
    }
    // Deleting a password needs an active, not deactivated account whose passwrd column is not
    // NULL.
    SpeedButton_DelUserPasswort->setEnabled(account == 1 && !deactivated && !q.fieldByName(QStringLiteral("passwrd")).isNull());
    SpeedButton_DelUserSettings->setEnabled(true);
    SpeedButton_DisableUser->setEnabled(true);

    // An exid below 1 means the row carries no expert; only then can an active, not deactivated
    // user be made one.
    if (number("exid") < 1) {
        Image_UserExpert->clear();
        ToolButton_UserExpert->setEnabled(account == 1 && !deactivated);
    } else {
        ToolButton_UserExpert->setEnabled(false);
        const int active = number("ex_active");
        // ex_active 1 shows the active picture only with at least one training; ex_active 1
        // without trainings, or 0, shows the inactive one.
        const bool trained = number("schulungen") >= 1;
        if (active == 1 && trained)
            Image_UserExpert->setPixmap(picture(Picture::ExpertActive));
        else if (active == 0 || active == 1)
            Image_UserExpert->setPixmap(picture(Picture::ExpertInactive));
        else
            Image_UserExpert->clear();
    }

    for (const Right& right : rights())
        (this->*right.userBox)->setChecked(number(right.userColumn) == 1);
    // remember() comes after all boxes are set, so changes made by the view/edit pairs during
    // loading belong to the remembered state.
    m_unsavedUser.remember();
}

// Example: with id 4 and name "Sales", a box holding 4 as "Sales" is selected at once. A box
// holding 4 under another name, or not holding it, is refilled from the table and searched again.
// An id still missing, an id of 0 or less, or an empty name selects entry 0 (none).
void TUserManagerForm::showInIdBox(QComboBox* box, const QString& table, int id, const QString& name)
{
    const bool named = id > 0 && !name.isEmpty();
    int index = named ? box->findData(id) : 0;
    if (named && (index < 0 || box->itemText(index) != name)) {
        fillIdBox(box, table);
        index = box->findData(id);
    }
    box->setCurrentIndex(index < 0 ? 0 : index);
}

QString TUserManagerForm::askedOfSelectedUser(const platform::ResourceString& question) const
{
    // arg with two strings fills the text's two place markers with the login and the question.
    return rsuc_askedofuser.text().arg(ZQuery_Users.fieldByName(QStringLiteral("login")).asString(), question.text());
}

// Asks the database, not the list, so a user deleted or moved to another site from elsewhere is
// caught before any write. That case warns and reloads the list; no selection returns false
// without a message.
bool TUserManagerForm::selectedUserExists()
{
    const int uid = selectedUserId();
    if (uid <= 0)
        return false;
    platform::Query q(&DataModul->ZConnection);
    q.sql().add(QStringLiteral("select count(*) as found from users where id = :uid and locid = :locid"));
    q.paramByName(QStringLiteral("uid")).setAsInteger(uid);
    q.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    q.open();
    if (q.fieldByName(QStringLiteral("found")).asInteger() > 0)
        return true;
    platform::interaction().warning(rsuc_usergone);
    ToolButton_UserRefreshClick();
    return false;
}

namespace {

// Inside a write: reads the user's row of this site under its lock, with the columns the commands
// decide on; refuses when the row is gone.
void lockUser(platform::Query& row, int uid)
{
    // for update keeps the row locked until the surrounding write ends, so the checks below and
    // the update see the same values. The locid condition makes a user of another site count as
    // gone.
    row.sql().add(QStringLiteral("select id, account, disact, group_id, passwrd, ruserm from users"));
    row.sql().add(QStringLiteral("where id = :uid and locid = :locid for update"));
    row.paramByName(QStringLiteral("uid")).setAsInteger(uid);
    row.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
    row.open();
    if (row.isEmpty())
        throw StaleRecord(rsuc_usergone);
}

// Refuses when the locked row no longer holds what the list showed in these columns.
void requireAsShown(const platform::Query& row, const platform::Query& shown, std::initializer_list<const char*> columns)
{
    for (const char* column : columns) {
        const platform::Field& now = row.fieldByName(QLatin1String(column));
        const platform::Field& then = shown.fieldByName(QLatin1String(column));
        // Example: account shown as 1 but now 0, or disact shown as NULL but now 0, differs in
        // value or in nullness, and the write is refused as stale.
        if (now.isNull() != then.isNull() || now.asInteger() != then.asInteger())
            throw StaleRecord();
    }
}

}  // namespace

// The right, the mail address and the row's existence are checked before the write, so a bad
// address is reported without touching the database.
void TUserManagerForm::ToolButton_UserSaveClick()
{
    if (!RequireRight(&TUser::ruserm) || !CheckEmail() || !selectedUserExists())
        return;
    const int uid = selectedUserId();
    bool loginTaken = false;
    // Read before the list is refreshed below, because the refresh reloads the edit boxes; the
    // status message then names the login that was saved.
    const QString login = Edit_Login->text();
    // lockSiteUsers runs first in the write, and its result goes to requireUserManagerLeft after
    // the update. The rights written here are checked against it inside the same write.
    const bool saved = RunWrite([&] {
        // The save is offered for a pending or active user who is not deactivated, and the rights
        // boxes only for an active user without a group: decided on the row as it is now.
        const int managers = usermanager::lockSiteUsers();
        platform::Query row(&DataModul->ZConnection);
        lockUser(row, uid);
        requireAsShown(row, ZQuery_Users, {"account", "disact", "group_id"});
        // Refuses when the columns this save writes have changed since the row was shown, so
        // another workstation's edit is not overwritten.
        m_userDetailsRead.lockUnchanged(rsuc_usergone);
        platform::Query taken(&DataModul->ZConnection);
        taken.sql().add(QStringLiteral("select count(*) as found from users"));
        // A login must be unique within the site; other users' rows with it are locked so none can
        // take it before this write ends.
        taken.sql().add(QStringLiteral("where locid = :locid and login = :login and id <> :uid for update"));
        taken.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
        taken.paramByName(QStringLiteral("login")).setAsString(Edit_Login->text());
        taken.paramByName(QStringLiteral("uid")).setAsInteger(uid);
        taken.open();
        if (taken.fieldByName(QStringLiteral("found")).asInteger() > 0) {
            loginTaken = true;
            throw StaleRecord(rsuc_loginexists);
        }

        platform::Query update(&DataModul->ZConnection);
        update.sql().add(QStringLiteral("update users set"));
        update.sql().add(QStringLiteral("login = :login, vorname = :vorname, nachname = :nachname, email = :email,"));
        QStringList assignments;
        // Builds one assignment per right, such as "radmin = :radmin", so the statement always
        // matches rights().
        for (const Right& right : rights())
            assignments << QLatin1String(right.userColumn) + QStringLiteral(" = :") + QLatin1String(right.userColumn);
        update.sql().add(assignments.join(QStringLiteral(", ")));
        update.sql().add(QStringLiteral("where id = :uid"));
        update.paramByName(QStringLiteral("login")).setAsString(Edit_Login->text());
        update.paramByName(QStringLiteral("vorname")).setAsString(Edit_Vorname->text());
        update.paramByName(QStringLiteral("nachname")).setAsString(Edit_Nachname->text());
        update.paramByName(QStringLiteral("email")).setAsString(Edit_Email->text());
        for (const Right& right : rights())
            update.paramByName(QLatin1String(right.userColumn)).setAsInteger((this->*right.userBox)->isChecked() ? 1 : 0);
        update.paramByName(QStringLiteral("uid")).setAsInteger(uid);
        try {
            // Any StaleRecord from the update itself is also treated as a taken login, so the
            // typed values stay for correction.
            ExecUnique(update, rsuc_loginexists);
        } catch (const StaleRecord&) {
            loginTaken = true;
            throw;
        }
        usermanager::requireUserManagerLeft(managers);
    });
    // A taken login leaves the typed values in the boxes to be corrected; otherwise the row as
    // it is now is shown.
    if (loginTaken)
        Edit_Login->setFocus();
    else
        ToolButton_UserRefreshClick();
    // The status message is shown only when the write went through.
    if (saved)
        StatusBar->showMessage(rsuc_usersaved.text().arg(login));
}

// The result is not needed here: CheckEmail gives its own warning and keeps the cursor in the box.
void TUserManagerForm::Edit_EmailExit()
{
    CheckEmail();
}

// An empty address is accepted. For an invalid one, both tab levels are switched first so the box
// is visible when it takes the focus.
bool TUserManagerForm::CheckEmail()
{
    const QString address = Edit_Email->text();
    if (address.isEmpty() || IsValidEmail(address))
        return true;
    platform::interaction().warning(rsuc_pleaseinsertvalidmailadress);
    PageControl->setCurrentWidget(TabSheet_User);
    PageControl_UserDetails->setCurrentWidget(TabSheet_UDetails);
    Edit_Email->setFocus();
    return false;
}

void TUserManagerForm::ComboBox_AreasChange()
{
    if (!RequireRight(&TUser::ruserm) || !selectedUserExists())
        return;
    const int uid = selectedUserId();
    // Entry 0 means no department and is stored as -1.
    const int area = ComboBox_Areas->currentIndex() > 0 ? ComboBox_Areas->currentData().toInt() : -1;
    RunWrite([&] {
        platform::Query row(&DataModul->ZConnection);
        lockUser(row, uid);
        requireAsShown(row, ZQuery_Users, {"account", "disact"});
        m_userAreaRead.lockUnchanged(rsuc_usergone);
        // The chosen department must still exist at this site; its row is locked so it cannot be
        // deleted before this write ends.
        if (area > 0) {
            platform::Query department(&DataModul->ZConnection);
            department.sql().add(QStringLiteral("select id from areas where id = :aid and locid = :locid for update"));
            department.paramByName(QStringLiteral("aid")).setAsInteger(area);
            department.paramByName(QStringLiteral("locid")).setAsInteger(AppConfig.LocationId);
            department.open();
            if (department.isEmpty())
                throw StaleRecord();
        }
        platform::Query update(&DataModul->ZConnection);
        update.sql().add(QStringLiteral("update users set area_id = :area_id where id = :uid"));
        update.paramByName(QStringLiteral("area_id")).setAsInteger(area);
        update.paramByName(QStringLiteral("uid")).setAsInteger(uid);
        update.execSql();
    });
    // The list is read again whether or not the write went through, so after a refusal the box
    // shows the stored department again.
    ToolButton_UserRefreshClick();
}

void TUserManagerForm::ComboBox_GroupsChange()
{
    if (!RequireRight(&TUser::ruserm) || !selectedUserExists())
        return;
    const int uid = selectedUserId();
    // Entry 0 means no group; 0 is passed to ApplyGroupRights, while the column stores -1.
    const int group = ComboBox_Groups->currentIndex() > 0 ? ComboBox_Groups->currentData().toInt() : 0;
    const bool saved = RunWrite([&] {
        const int managers = usermanager::lockSiteUsers();
        platform::Query row(&DataModul->ZConnection);
        lockUser(row, uid);
        requireAsShown(row, ZQuery_Users, {"account", "disact", "group_id"});
        m_userGroupRead.lockUnchanged(rsuc_usergone);
        platform::Query update(&DataModul->ZConnection);
        update.sql().add(QStringLiteral("update users set group_id = :group_id where id = :uid"));
        update.paramByName(QStringLiteral("group_id")).setAsInteger(group > 0 ? group : -1);
        update.paramByName(QStringLiteral("uid")).setAsInteger(uid);
        update.execSql();
        // The group's rights are copied in the same write as the new group_id, so either both are
        // stored or neither is.
        ApplyGroupRights(group, uid);
        usermanager::requireUserManagerLeft(managers);
    });
    if (saved)
        showGroupRightsApplied();
    else
        ToolButton_UserRefreshClick();
}

void TUserManagerForm::ToolButton_UserAccountClick()
{
    if (!RequireRight(&TUser::ruserm) || !selectedUserExists())
        return;
    const int uid = selectedUserId();
    RunWrite([&] {
        // Only a pending application that is not deactivated becomes an account.
        platform::Query row(&DataModul->ZConnection);
        lockUser(row, uid);
        // The state is checked on the locked row, not against the list: only a pending, not
        // deactivated user may be turned into an account.
        if (row.fieldByName(QStringLiteral("account")).asInteger() != 0
            || row.fieldByName(QStringLiteral("disact")).asInteger() == 1)
            throw StaleRecord();
        platform::Query update(&DataModul->ZConnection);
        update.sql().add(QStringLiteral("update users set account = 1 where id = :uid"));
        update.paramByName(QStringLiteral("uid")).setAsInteger(uid);
        update.execSql();
    });
    ToolButton_UserRefreshClick();
}

void TUserManagerForm::ToolButton_UserNewClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    // The list is read again only when the application form reports a new registration.
    if (ShowAccountApplyForm() == TAccountApplyForm::ResultRegistered)
        ToolButton_UserRefreshClick();
}

void TUserManagerForm::ToolButton_UserExpertClick()
{
    if (!RequireRight(&TUser::ruserm) || !selectedUserExists())
        return;
    const int uid = selectedUserId();
    const bool added = RunWrite([&] {
        // An active, not deactivated user who is not an expert yet.
        platform::Query row(&DataModul->ZConnection);
        lockUser(row, uid);
        // Only an active, not deactivated user who has no expert row yet gets one.
        if (row.fieldByName(QStringLiteral("account")).asInteger() != 1
            || row.fieldByName(QStringLiteral("disact")).asInteger() == 1)
            throw StaleRecord();
        platform::Query expert(&DataModul->ZConnection);
        expert.sql().add(QStringLiteral("select id from experts where user_id = :userid for update"));
        expert.paramByName(QStringLiteral("userid")).setAsInteger(uid);
        expert.open();
        if (!expert.isEmpty())
            throw StaleRecord(rsuc_recordalreadyexists);
        platform::Query insert(&DataModul->ZConnection);
        insert.sql().add(QStringLiteral("insert into experts (user_id, ex_active, datum)"));
        // A new expert starts with ex_active 0 and the current time as its date.
        insert.sql().add(QStringLiteral("values (:userid, 0, :datum)"));
        insert.paramByName(QStringLiteral("userid")).setAsInteger(uid);
        insert.paramByName(QStringLiteral("datum")).setAsDateTime(QDateTime::currentDateTime());
        insert.execSql();
        // The new expert's id is kept so the experts list can select it below.
        m_expertId = int(insert.lastInsertId());
    });
    ToolButton_UserRefreshClick();
    if (!added)
        return;
    // Only when HasExperts returns true is the experts tab made visible and selected.
    if (!HasExperts())
        return;
    const int tab = PageControl->indexOf(TabSheet_Experts);
    PageControl->setTabVisible(tab, true);
    PageControl->setCurrentIndex(tab);  // leaves the users tab and shows the experts
    // The new expert is shown whatever filter was saved for the list.
    ComboBox_ExpertFilter->setCurrentIndex(0);
    // The handler is called directly so the experts list is read with the cleared filter before
    // the new row is located.
    ComboBox_ExpertFilterChange();
    if (m_expertId > 0)
        ZQuery_Experts.locate(QStringLiteral("exid"), m_expertId);
}

void TUserManagerForm::SpeedButton_DelUserPasswortClick()
{
    // Without a selection no question is asked; existence is checked only after the user has
    // confirmed.
    if (!RequireRight(&TUser::ruserm) || selectedUserId() <= 0
        || !platform::interaction().confirm(askedOfSelectedUser(rsuc_deletepasswort)) || !selectedUserExists())
        return;
    const int uid = selectedUserId();
    RunWrite([&] {
        // Offered for an active account with a password; never for a deactivated one.
        platform::Query row(&DataModul->ZConnection);
        lockUser(row, uid);
        // A deactivated user gets its own message; any other change since the list was read is
        // refused as plainly stale.
        if (row.fieldByName(QStringLiteral("disact")).asInteger() == 1)
            throw StaleRecord(rsuc_passwordresetdeactivated);
        // A password deleted meanwhile: nothing left to delete.
        if (row.fieldByName(QStringLiteral("account")).asInteger() != 1 || row.fieldByName(QStringLiteral("passwrd")).isNull())
            throw StaleRecord();
        platform::Query update(&DataModul->ZConnection);
        update.sql().add(QStringLiteral("update users set passwrd = NULL where id = :uid"));
        update.paramByName(QStringLiteral("uid")).setAsInteger(uid);
        update.execSql();
    });
    ToolButton_UserRefreshClick();
}

// Works without selectedUserExists and outside RunWrite. The files go first, then the usersets
// rows, then the user settings are opened again.
void TUserManagerForm::SpeedButton_DelUserSettingsClick()
{
    if (!RequireRight(&TUser::ruserm))
        return;
    const int uid = selectedUserId();
    if (uid <= 0 || !platform::interaction().confirm(askedOfSelectedUser(rsuc_deletefiles)))
        return;
    // The pattern starts with the user's id followed by an underscore, so for id 12 a file
    // starting "123_" does not match.
    DeleteFiles(AppConfig.UsersDir, QString::number(uid) + QStringLiteral("_??_dbg*.inc"));
    platform::Query remove(&DataModul->ZConnection);
    remove.sql().add(QStringLiteral("delete from usersets where users_id = :uid"));
    remove.paramByName(QStringLiteral("uid")).setAsInteger(uid);
    remove.execSql();
    // Reopened so the user settings in memory no longer hold the deleted rows.
    DataModul->Open_UserSets();
}

void TUserManagerForm::SpeedButton_DisableUserClick()
{
    if (!RequireRight(&TUser::ruserm) || !selectedUserExists())
        return;
    // The list is read again after the toggle, whether it was stored or refused, so the button's
    // tooltip and state follow the row.
    SetUserDisact();
    ToolButton_UserRefreshClick();
}

void TUserManagerForm::SetUserDisact()
{
    const int uid = selectedUserId();
    // The list's value is read before the write: the toggle is meant relative to what the user
    // saw.
    const bool shownDeactivated = ZQuery_Users.fieldByName(QStringLiteral("disact")).asInteger() == 1;
    RunWrite([&] {
        const int managers = usermanager::lockSiteUsers();
        platform::Query row(&DataModul->ZConnection);
        lockUser(row, uid);
        const bool deactivated = row.fieldByName(QStringLiteral("disact")).asInteger() == 1;
        // The button toggles what the list showed: another workstation toggled it already.
        if (deactivated != shownDeactivated)
            throw StaleRecord();
        // A user cannot deactivate their own account, but may reactivate it.
        if (!deactivated && uid == CurrentUser.Id)
            throw StaleRecord(rsuc_cannotdeactivateself);
        platform::Query update(&DataModul->ZConnection);
        update.sql().add(QStringLiteral("update users set disact = :disact where id = :uid"));
        // Toggles: 1 becomes 0 and 0 becomes 1.
        update.paramByName(QStringLiteral("disact")).setAsInteger(deactivated ? 0 : 1);
        update.paramByName(QStringLiteral("uid")).setAsInteger(uid);
        update.execSql();
        // Only a deactivation can leave the site without a user manager, so only that direction is
        // checked, with its own message.
        if (!deactivated)
            usermanager::requireUserManagerLeft(managers, rsuc_lastusermanager);
    });
}
