/*
 * Tests the groups and departments tabs of the user manager: how saving a group passes its rights
 * to its members, and how groups and departments are created, renamed and deleted, with their
 * refusals. Each test queues every prompt and message in order through ScriptedInteraction. It
 * then drives the tab's buttons inside openManager and checks both the lists shown and the
 * database rows afterwards.
 */
#include "UserManagerFixture.h"

using testsupport::ScriptedInteraction;

namespace {

class UserManagerGroups : public UserManagerFixture {
protected:
    int addGroup(const QString& name, int site = Site)
    {
        db->exec(QStringLiteral("insert into `groups` (locid, name) values (%1, '%2')").arg(site).arg(name));
        // The new group's id is read back as the highest id in the table.
        return db->scalar("select max(id) from `groups`").toInt();
    }
    int addArea(const QString& name, int site = Site)
    {
        db->exec(QStringLiteral("insert into areas (locid, name) values (%1, '%2')").arg(site).arg(name));
        return db->scalar("select max(id) from areas").toInt();
    }
};

TEST_F(UserManagerGroups, SavingAGroupGivesItsRightsToEveryMemberAtTheSite)
{
    const int group = addGroup("Prüfer");
    // seq_1_to_200 is a MariaDB sequence table, so this one statement inserts 200 members, m1 to
    // m200, at site 1, each with both parts rights.
    db->exec(QStringLiteral("insert into users (locid, login, account, group_id, rpartse, rpartsv) "
                            "select 1, concat('m', seq), 1, %1, 1, 1 from seq_1_to_200").arg(group));
    // Two controls: a member of the group at the other site and a user in no group, each with
    // parts view set, so a save that touched them would change their "01".
    const int elsewhere = addUser("fremd", QStringLiteral("group_id = %1, rpartsv = 1").arg(group), OtherSite);
    const int outsider = addUser("ohne", "group_id = -1, rpartsv = 1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        f.PageControl->setCurrentWidget(f.TabSheet_Groups);
        ASSERT_TRUE(f.ZQuery_Groups.locate("gid", group));
        // The count covers all 200 members; while the group has members, its delete button is off.
        EXPECT_EQ(f.ZQuery_Groups.fieldByName("Count_UserAccounts").asInteger(), 200);
        EXPECT_FALSE(f.ToolButton_GroupDelete->isEnabled());
        // Checking audits edit also checks audits view, and unchecking parts view also unchecks
        // parts edit, so the save below carries audits 1/1 and parts 0/0.
        f.CheckBox_UG_AuditsE->setChecked(true);
        EXPECT_TRUE(f.CheckBox_UG_AuditsV->isChecked());
        f.CheckBox_UG_TeileV->setChecked(false);
        EXPECT_FALSE(f.CheckBox_UG_TeileE->isChecked());
        f.ToolButton_GroupSave->click();
        // After the save the list is still on the same group and the box still shows the saved
        // state.
        EXPECT_EQ(f.ZQuery_Groups.fieldByName("gid").asInteger(), group);
        EXPECT_TRUE(f.CheckBox_UG_AuditsE->isChecked());
    });
    // The group's flags, in the order audits view, audits edit, parts view, parts edit, read
    // "1100".
    EXPECT_EQ(db->scalar(QStringLiteral("select concat(gauditv, gaudite, gpartsv, gpartse) from `groups` where id = %1").arg(group)).toString(),
              "1100");
    // Every one of the 200 site members got the group's rights, with their old parts rights
    // cleared.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from users where group_id = %1 and locid = 1 "
                                        "and rauditv = 1 and raudite = 1 and rpartsv = 0 and rpartse = 0").arg(group)).toInt(),
              200);
    // The member at the other site and the user outside the group keep rauditv 0 and rpartsv 1.
    EXPECT_EQ(userValue(elsewhere, "concat(rauditv, rpartsv)"), "01");
    EXPECT_EQ(userValue(outsider, "concat(rauditv, rpartsv)"), "01");
}

TEST_F(UserManagerGroups, GroupsAreCreatedRenamedAndDeletedWithTheirRefusals)
{
    addGroup("Lager", OtherSite);
    const int member = addUser("kruse", "account = 1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        // Five New clicks then four Edit clicks use these inputs in order. New: cancel; empty,
        // refused; "Lager", free because the existing one belongs to the other site; "Versand";
        // "LAGER", refused as it matches the new "Lager" whatever the case. Edit on Lager: another
        // group's name, refused; empty, refused; "lager", accepted though it equals the old name
        // apart from case; "lager" again, which changes nothing.
        ui.expectInputCancel("Neue Gruppe anlegen")
            .expectInput("Neue Gruppe anlegen", "")
            .expectMessage("keine Eingabe, Abbruch")
            .expectInput("Neue Gruppe anlegen", "Lager")       // the other site's name is free
            .expectInput("Neue Gruppe anlegen", "Versand")
            .expectInput("Neue Gruppe anlegen", "LAGER")
            .expectMessage("Datensatz bereits vorhanden")
            .expectInput("Gruppe bearbeiten", "Versand")       // another group's name
            .expectMessage("Datensatz bereits vorhanden")
            .expectInput("Gruppe bearbeiten", "")
            .expectMessage("keine Eingabe, Abbruch")
            .expectInput("Gruppe bearbeiten", "lager")         // the same group in other letters
            .expectInput("Gruppe bearbeiten", "lager");        // unchanged: nothing happens
        f.PageControl->setCurrentWidget(f.TabSheet_Groups);
        for (int i = 0; i < 5; ++i)
            f.ToolButton_GroupNew->click();
        // Only site 1's groups appear in the list.
        EXPECT_EQ(shownLogins(f.ZQuery_Groups, "Gruppe"), QStringList({"Lager", "Versand"}));
        ASSERT_TRUE(f.ZQuery_Groups.locate("Gruppe", "Lager"));
        for (int i = 0; i < 4; ++i)
            f.ToolButton_GroupEdit->click();
        EXPECT_EQ(f.ZQuery_Groups.fieldByName("Gruppe").asString(), "lager");
    });
    // Input 5 is the first Edit prompt, which offers the group's current name as its default.
    EXPECT_EQ(ui.inputs().at(0).prompt, "Name der Gruppe:");
    EXPECT_EQ(ui.inputs().at(5).defaultText, "Lager");
    // The rename stored "lager", while the other site's "Lager" is left out because only locid 1
    // is read.
    EXPECT_EQ(db->scalar("select group_concat(name order by name) from `groups` where locid = 1").toString(), "lager,Versand");
    EXPECT_EQ(ui.pendingExpectations(), 0u);

    // A group with a member cannot be deleted; once he has left, it can.
    const int lager = db->scalar("select id from `groups` where name = 'lager' and locid = 1").toInt();
    db->exec(QStringLiteral("update users set group_id = %1 where id = %2").arg(lager).arg(member));
    openManager(ui, [&](TUserManagerForm& f) {
        f.PageControl->setCurrentWidget(f.TabSheet_Groups);
        ASSERT_TRUE(f.ZQuery_Groups.locate("gid", lager));
        EXPECT_FALSE(f.ToolButton_GroupDelete->isEnabled());
        f.PageControl->setCurrentWidget(f.TabSheet_User);
        selectUser(f, "kruse");
        // Index 0 takes kruse out of the group; ComboBox_GroupsChange is called directly to run
        // the change handler.
        f.ComboBox_Groups->setCurrentIndex(0);
        f.ComboBox_GroupsChange();
        f.PageControl->setCurrentWidget(f.TabSheet_Groups);
        EXPECT_EQ(f.ZQuery_Groups.fieldByName("gid").asInteger(), lager) << "the tab remembers its row";
        // With its only member gone the group can be deleted; answering No keeps it, and only Yes
        // removes it.
        ASSERT_TRUE(f.ToolButton_GroupDelete->isEnabled());
        ui.expectMessage("Gruppe „lager“ löschen?", platform::Answer::No);
        f.ToolButton_GroupDelete->click();
        EXPECT_EQ(db->scalar("select group_concat(name order by name) from `groups` where locid = 1").toString(), "lager,Versand");
        ui.expectMessage("Gruppe „lager“ löschen?", platform::Answer::Yes);
        f.ToolButton_GroupDelete->click();
        EXPECT_EQ(shownLogins(f.ZQuery_Groups, "Gruppe"), QStringList({"Versand"}));
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    });
}

TEST_F(UserManagerGroups, DepartmentsAreCreatedRenamedAndDeletedWithTheirRefusals)
{
    // The same site rules apply as for groups, but a department's member count includes users of
    // any site.
    addArea("Lager", OtherSite);
    const int versand = addArea("Versand");
    addUser("fremd", QStringLiteral("area_id = %1").arg(versand), OtherSite);  // counted whatever the site
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        ui.expectInput("Neue Abteilung anlegen", "Lager")
            .expectInput("Neue Abteilung anlegen", "versand")
            .expectMessage("Datensatz bereits vorhanden")
            .expectInput("Abteilung bearbeiten", "")
            .expectMessage("keine Eingabe, Abbruch")
            .expectInput("Abteilung bearbeiten", "Versand")
            .expectMessage("Datensatz bereits vorhanden")
            .expectInput("Abteilung bearbeiten", "Lager Nord");
        f.PageControl->setCurrentWidget(f.TabSheet_Areas);
        // The first New creates "Lager" at site 1 and moves to it; the second offers "versand",
        // which is refused because Versand exists.
        f.ToolButton_AreaNew->click();
        EXPECT_EQ(f.ZQuery_Areas.fieldByName("Abteilung").asString(), "Lager") << "positioned on the new one";
        f.ToolButton_AreaNew->click();
        // Three Edit clicks on "Lager": empty is refused, "Versand" is refused, and "Lager Nord"
        // is accepted.
        for (int i = 0; i < 3; ++i)
            f.ToolButton_AreaEdit->click();
        EXPECT_EQ(shownLogins(f.ZQuery_Areas, "Abteilung"), QStringList({"Lager Nord", "Versand"}));
        EXPECT_TRUE(f.ToolButton_AreaDel->isEnabled());
        // The search narrows the list to Versand, whose one member lives at the other site; that
        // member is still enough to disable deletion.
        f.SearchArea_Edit->setText("ers");
        EXPECT_EQ(shownLogins(f.ZQuery_Areas, "Abteilung"), QStringList({"Versand"}));
        EXPECT_EQ(f.ZQuery_Areas.fieldByName("Count_UserAccounts").asInteger(), 1);
        EXPECT_FALSE(f.ToolButton_AreaDel->isEnabled());
        // Clearing the search brings both departments back; Lager Nord has no members, so deleting
        // it asks first and only Yes removes it.
        f.SearchArea_Edit->clear();
        ASSERT_TRUE(f.ZQuery_Areas.locate("Abteilung", "Lager Nord"));
        ui.expectMessage("Abteilung „Lager Nord“ löschen?", platform::Answer::No);
        f.ToolButton_AreaDel->click();
        EXPECT_EQ(db->scalar("select count(*) from areas where locid = 1 and name = 'Lager Nord'").toInt(), 1);
        ui.expectMessage("Abteilung „Lager Nord“ löschen?", platform::Answer::Yes);
        f.ToolButton_AreaDel->click();
        EXPECT_EQ(shownLogins(f.ZQuery_Areas, "Abteilung"), QStringList({"Versand"}));
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
