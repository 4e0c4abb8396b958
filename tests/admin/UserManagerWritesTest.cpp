/*
 * Tests that the user manager's commands act on the database as it is when they run, not as the
 * window last read it. A second connection stands for another workstation: it changes a row after
 * the window has loaded its lists, and the command must refuse with a message and leave that row
 * as the other workstation left it. The same fixture serves two more tests. One checks that no
 * save may leave site 1 without an active user holding the user manager right. The other checks
 * that the three search boxes treat special characters as typed.
 */
#include "UserManagerFixture.h"

#include "admin/Schulung.h"
#include "admin/UserManager_resstrings.h"

#include <QDateEdit>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// The refusal expected whenever a record was changed at another workstation.
constexpr const char* Stale = "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.";

// A second workstation (its own connection) changes a record while the user manager shows it;
// the command decides on the record as it is now.
class UserManagerStale : public UserManagerFixture {
protected:
    // Each run gets its own "bauer" with a password and the report view right, a group Lager with
    // the report view right, a department Versand, an expert entry and an unconfirmed training;
    // their ids are kept for elsewhere.
    void SetUp() override
    {
        UserManagerFixture::SetUp();
        other = db->newConnection();
        worker = addUser("bauer", "account = 1, passwrd = 'x', vorname = 'Hans', rrepv = 1");
        db->exec("insert into `groups` (locid, name, grepv) values (1, 'Lager', 1)");
        group = db->scalar("select max(id) from `groups`").toInt();
        db->exec("insert into areas (locid, name) values (1, 'Versand')");
        area = db->scalar("select max(id) from areas").toInt();
        addExpert(worker, 1);
        training = addTraining(worker, "Regal", 0);
    }
    void TearDown() override
    {
        other.reset();
        UserManagerFixture::TearDown();
    }
    void elsewhere(const QString& sql)
    {
        // Replaces %1 to %4 with the ids of bauer, the group, the department and the training, in
        // that order, so "delete from areas where id = %3" with department 5 becomes "... id = 5".
        // The statement then runs on the second connection.
        QString statement = sql;
        const int ids[] = {worker, group, area, training};
        for (int i = 0; i < 4; ++i)
            statement.replace(u'%' + QString::number(i + 1), QString::number(ids[i]));
        other->exec(statement);
    }

    // The second connection, opened after the base SetUp and closed before the base TearDown.
    std::unique_ptr<platform::Connection> other;
    int worker = 0;
    int group = 0;
    int area = 0;
    int training = 0;
};

TEST_F(UserManagerStale, CommandsRefuseARecordChangedAtAnotherWorkstation)
{
    using Form = TUserManagerForm;
    // %1 the user "bauer", %2 the group, %3 the department, %4 the training.
    const struct {
        const char* name;
        QWidget* Form::*tab;
        const char* change;         // the other workstation, after the window read the lists
        std::function<void(ScriptedInteraction&, Form&)> command;
        QString message;
        const char* check;          // what must be as the other workstation left it
        const char* expected;
        bool member = false;        // "bauer" belongs to the group when the window opens
        std::function<void(ScriptedInteraction&)> prompts = {};  // answered before the refusal
    } cases[] = {
        {"save a user deactivated meanwhile", &Form::TabSheet_User, "update users set disact = 1 where id = %1",
         [](ScriptedInteraction&, Form& f) {
             // Saving bauer's new first name is refused, so "Hans" stays next to the disact 1 set
             // elsewhere.
             f.Edit_Vorname->setText("Fritz");
             f.ToolButton_UserSaveClick();
         },
         Stale, "select concat(vorname, disact) from users where login = 'bauer'", "Hans1"},
        {"save a user put into a group meanwhile", &Form::TabSheet_User, "update users set group_id = %2 where id = %1",
         [](ScriptedInteraction&, Form& f) {
             f.CheckBox_U_admin->setChecked(true);
             f.ToolButton_UserSaveClick();
         },
         Stale, "select concat(radmin, group_id) from users where login = 'bauer'", nullptr},
        {"reset the password of a user deactivated meanwhile", &Form::TabSheet_User,
         "update users set disact = 1 where id = %1",
         [](ScriptedInteraction&, Form& f) { f.SpeedButton_DelUserPasswortClick(); },
         UserManagerTexts::rsuc_passwordresetdeactivated.text(), "select passwrd from users where login = 'bauer'", "x", false,
         [](ScriptedInteraction& ui) { ui.expectMessage("Benutzer „bauer“: Möchten Sie das Passwort zurücksetzen?", Answer::Yes); }},
        {"deactivate a user deactivated meanwhile", &Form::TabSheet_User, "update users set disact = 1 where id = %1",
         [](ScriptedInteraction&, Form& f) { f.SpeedButton_DisableUserClick(); },
         Stale, "select disact from users where login = 'bauer'", "1"},
        {"department deleted meanwhile", &Form::TabSheet_User, "delete from areas where id = %3",
         [this](ScriptedInteraction&, Form& f) {
             // Picking the deleted department by its id runs the change handler on a row that no
             // longer exists; bauer's area_id stays 0.
             f.ComboBox_Areas->setCurrentIndex(f.ComboBox_Areas->findData(area));
             f.ComboBox_AreasChange();
         },
         Stale, "select coalesce(area_id, 'NULL') from users where login = 'bauer'", "0"},
        {"delete a group that got a member meanwhile", &Form::TabSheet_Groups, "update users set group_id = %2 where id = %1",
         [](ScriptedInteraction&, Form& f) { f.ToolButton_GroupDeleteClick(); },
         Stale, "select count(*) from `groups`", "1", false,
         [](ScriptedInteraction& ui) { ui.expectMessage("Gruppe „Lager“ löschen?", Answer::Yes); }},
        {"save a group deleted meanwhile", &Form::TabSheet_Groups, "delete from `groups` where id = %2",
         [](ScriptedInteraction&, Form& f) {
             // Had this save gone through, bauer as a member would have got radmin 1; "01" means
             // his rights are unchanged.
             f.CheckBox_UG_gadmin->setChecked(true);
             f.ToolButton_GroupSaveClick();
         },
         Stale, "select concat(radmin, rrepv) from users where login = 'bauer'", "01", true},
        {"rename a department deleted meanwhile", &Form::TabSheet_Areas, "delete from areas where id = %3",
         [](ScriptedInteraction&, Form& f) { f.EditArea(); },
         Stale, "select count(*) from areas", "0", false,
         [](ScriptedInteraction& ui) { ui.expectInput("Abteilung bearbeiten", "Lager"); }},
        {"delete a department that got a member meanwhile", &Form::TabSheet_Areas,
         "update users set area_id = %3 where id = %1",
         [](ScriptedInteraction&, Form& f) { f.ToolButton_AreaDelClick(); },
         Stale, "select count(*) from areas", "1", false,
         [](ScriptedInteraction& ui) { ui.expectMessage("Abteilung „Versand“ löschen?", Answer::Yes); }},
        {"switch an expert switched meanwhile", &Form::TabSheet_Experts, "update experts set ex_active = 0",
         [](ScriptedInteraction&, Form& f) { f.ToolButton_ExpertDisableClick(); },
         Stale, "select ex_active from experts", "0"},
        {"delete a training expired meanwhile", &Form::TabSheet_Experts, "update schulungen set confirm = 2 where id = %4",
         [](ScriptedInteraction&, Form& f) { f.ToolButton_SchulungDeleteClick(); },
         Stale, "select count(*) from schulungen", "1"},
        {"save a training deleted meanwhile", &Form::TabSheet_Experts, "",
         [](ScriptedInteraction&, Form& f) { f.ToolButton_SchulungEditClick(); },
         Stale, "select count(*) from schulungen", "0", false,
         [this](ScriptedInteraction& ui) {
             // The dialog is open when the other workstation deletes the training.
             ui.expectDialog([this](QDialog& d) {
                 // The training is deleted on the other connection while its dialog is open, so
                 // the OK click ends the dialog with ResultCancel.
                 auto& s = static_cast<TSchulungForm&>(d);
                 elsewhere("delete from schulungen where id = %4");
                 s.Edit_Name->setText("Regal neu");
                 s.BitBtn1->click();
                 EXPECT_EQ(s.result(), TSchulungForm::ResultCancel);
             }, "SchulungForm");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case after the first starts from a fresh fixture; checks that count whole tables,
        // such as one group, rely on each SetUp leaving only its own rows.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        // Membership is set before the window opens, so the window reads bauer as a member of the
        // group.
        if (c.member)
            elsewhere("update users set group_id = %2 where id = %1");
        ScriptedInteraction ui;
        openManager(ui, [&](Form& f) {
            f.PageControl->setCurrentWidget(f.*c.tab);
            // On the users tab, bauer is positioned before the other workstation makes its change.
            if (f.PageControl->currentWidget() == f.TabSheet_User)
                selectUser(f, "bauer");
            // An empty change means the change happens later, inside the command's own dialog.
            if (*c.change)
                elsewhere(QString::fromLatin1(c.change));
            if (c.prompts)
                c.prompts(ui);
            // expectMessage returns the interaction, so the refusal is queued after any prompts
            // and is checked while the command runs.
            c.command(ui.expectMessage(c.message), f);
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            // The window shows the record as it is now.
            if (f.PageControl->currentWidget() == f.TabSheet_User && !f.ZQuery_Users.isEmpty()) {
                EXPECT_EQ(f.ZQuery_Users.fieldByName("disact").asString(), userValue(worker, "disact"));
            }
        });
        // Without an expected text the check must read "0" followed by the group id, e.g. "07" for
        // group 7: radmin was not saved, and group_id is as the other workstation set it.
        if (c.expected)
            EXPECT_EQ(db->scalar(QString::fromLatin1(c.check)).toString(), QString::fromLatin1(c.expected));
        else
            EXPECT_EQ(db->scalar(QString::fromLatin1(c.check)).toString(), QStringLiteral("0%1").arg(group));
    }
}

}  // namespace

namespace {

// The refusal expected when a save would leave the site without an active user manager.
constexpr const char* NoManagerLeft =
    "Danach hätte der Standort keinen aktiven Benutzer mit dem Recht Benutzerverwaltung mehr; es wurde nichts gespeichert.";

using UserManagerLastManager = UserManagerStale;

TEST_F(UserManagerLastManager, RightsThatWouldLeaveNoUserManagerAreRefused)
{
    using Form = TUserManagerForm;
    // bauer becomes a second manager, and a group that carries the user manager right is added.
    db->exec(QStringLiteral("update users set ruserm = 1 where id = %1").arg(worker));
    db->exec("insert into `groups` (locid, name, guserm) values (1, 'Verwaltung', 1)");
    const int managers = db->scalar("select max(id) from `groups`").toInt();
    const struct {
        const char* name;
        const char* before;     // on the database before the window opens; %1 "bauer", %2 the group
        const char* elsewhere;  // the other workstation, after the window read the lists
        std::function<void(Form&)> command;
        bool refused;
    } cases[] = {
        {"the only manager clears his own right", "update users set ruserm = 0 where id = %1", "",
         [](Form& f) {
             // With bauer's right cleared beforehand, chef is the last manager, so clearing his
             // own right is refused.
             selectUser(f, "chef");
             f.CheckBox_U_usermanager->setChecked(false);
             f.ToolButton_UserSaveClick();
         },
         true},
        {"one of two managers clears his own right", "", "",
         [](Form& f) {
             selectUser(f, "chef");
             f.CheckBox_U_usermanager->setChecked(false);
             f.ToolButton_UserSaveClick();
         },
         false},
        {"the other manager lost the right meanwhile", "", "update users set ruserm = 0 where id = %1",
         [](Form& f) {
             // bauer loses the right only after the window has read it, so the save must look at
             // the current rows to refuse.
             selectUser(f, "chef");
             f.CheckBox_U_usermanager->setChecked(false);
             f.ToolButton_UserSaveClick();
         },
         true},
        {"the other manager was deactivated meanwhile", "", "update users set disact = 1 where id = %1",
         [](Form& f) {
             selectUser(f, "chef");
             f.CheckBox_U_usermanager->setChecked(false);
             f.ToolButton_UserSaveClick();
         },
         true},
        {"the only manager put into a group without the right", "update users set ruserm = 0 where id = %1", "",
         [this](Form& f) {
             selectUser(f, "chef");
             // Lager has no user manager right, so joining it would take away chef's right while
             // he is the only manager.
             f.ComboBox_Groups->setCurrentIndex(f.ComboBox_Groups->findData(group));
             f.ComboBox_GroupsChange();
         },
         true},
        {"the managers' group loses the right", "update users set ruserm = 0, group_id = -1 where id = %1", "",
         [managers](Form& f) {
             // bauer is neither a manager nor in the group, so the group's members are the only
             // managers and turning off the group's right is refused.
             f.PageControl->setCurrentWidget(f.TabSheet_Groups);
             ASSERT_TRUE(f.ZQuery_Groups.locate("gid", managers));
             f.CheckBox_UG_UserManager->setChecked(false);
             f.ToolButton_GroupSaveClick();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Before each case, chef is a manager in the managers group, bauer is a manager in no
        // group, and the group keeps its right; the case's own change then runs on the other
        // connection.
        db->exec(QStringLiteral("update users set ruserm = 1, disact = 0, group_id = %1 where id = %2").arg(managers).arg(managerId));
        db->exec(QStringLiteral("update users set ruserm = 1, disact = 0, group_id = -1 where id = %1").arg(worker));
        db->exec(QStringLiteral("update `groups` set guserm = 1 where id = %1").arg(managers));
        if (*c.before)
            elsewhere(QString::fromLatin1(c.before));
        // A snapshot of every group's right, compared after a refusal.
        const QString groupsBefore = db->scalar("select group_concat(guserm order by id) from `groups`").toString();
        ScriptedInteraction ui;
        openManager(ui, [&](Form& f) {
            if (*c.elsewhere)
                elsewhere(QString::fromLatin1(c.elsewhere));
            if (c.refused)
                ui.expectMessage(NoManagerLeft);
            c.command(f);
            EXPECT_EQ(ui.pendingExpectations(), 0u);
        });
        // Counts the active managers left at site 1: account 1, the right set and disact other
        // than 1, where a NULL disact counts as active.
        const int left = db->scalar("select count(*) from users where locid = 1 and account = 1 and ruserm = 1 "
                                    "and coalesce(disact, 0) <> 1").toInt();
        if (c.refused) {
            // A refusal leaves chef's right and group, and every group's right, as they were.
            EXPECT_EQ(userValue(managerId, "concat(ruserm, group_id)"), QStringLiteral("1%1").arg(managers)) << "nothing saved";
            EXPECT_EQ(db->scalar("select group_concat(guserm order by id) from `groups`").toString(), groupsBefore);
            EXPECT_GE(left, 1);
        } else {
            // The allowed case saves chef's cleared right and leaves bauer as the one manager.
            EXPECT_EQ(userValue(managerId, "ruserm"), "0");
            EXPECT_EQ(left, 1);
        }
    }
}

TEST_F(UserManagerLastManager, SearchBoxesFindWhatIsTyped)
{
    using Form = TUserManagerForm;
    // Names that hold SQL LIKE wildcards, quotes and a backslash, each next to a plain name that
    // the wildcard would also match.
    const QStringList names{"a\\b", "ab", "50%", "500", "a_b", "axb", "st*r", "star", "wh?", "who", "o'neil", "\"q\"", "q"};
    for (const QString& name : names) {
        // Backslashes are doubled for the SQL literal; addUser doubles quotes itself, while the
        // group and department inserts double them here.
        addUser(QString(name).replace("\\", "\\\\"));
        db->exec(QStringLiteral("insert into `groups` (locid, name) values (1, '%1')").arg(QString(name).replace("\\", "\\\\").replace("'", "''")));
        db->exec(QStringLiteral("insert into areas (locid, name) values (1, '%1')").arg(QString(name).replace("\\", "\\\\").replace("'", "''")));
    }
    const struct {
        QString typed;
        QStringList found;
    } searches[] = {
        {"\\", {"a\\b"}},   {"a\\b", {"a\\b"}}, {"%", {"50%"}},    {"_", {"a_b"}},  {"t*r", {"st*r", "star"}},
        {"wh?", {"wh?", "who"}}, {"'", {"o'neil"}},  {"\"", {"\"q\""}}, {"\"q", {"\"q\""}},
    };
    ScriptedInteraction ui;
    openManager(ui, [&](Form& f) {
        const struct {
            QWidget* Form::*tab;
            QLineEdit* Form::*box;
            platform::Query Form::*list;
            const char* field;
        } boxes[] = {
            {&Form::TabSheet_User, &Form::SearchUser_Edit, &Form::ZQuery_Users, "login"},
            {&Form::TabSheet_Groups, &Form::SearchGroup_Edit, &Form::ZQuery_Groups, "Gruppe"},
            {&Form::TabSheet_Areas, &Form::SearchArea_Edit, &Form::ZQuery_Areas, "Abteilung"},
        };
        // The same searches run on the users, groups and departments lists, and each box is
        // cleared before the next tab.
        for (const auto& b : boxes) {
            f.PageControl->setCurrentWidget(f.*b.tab);
            for (const auto& s : searches) {
                (f.*b.box)->setText(s.typed);
                EXPECT_EQ(shownLogins(f.*b.list, b.field), s.found) << b.field << " " << s.typed.toStdString();
            }
            (f.*b.box)->clear();
        }
    });
}

}  // namespace
