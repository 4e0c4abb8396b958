/*
 * Checks the part group list dialog. It lists a site's groups with their part counts, filters by
 * search, and enables or disables its buttons. It adds, renames and deletes groups and refuses
 * with set messages. SetUp stores two groups on site 1 and one on site 2, gives 'Rahmen' two parts
 * and builds the form. expectList queues a script that runs inside the open dialog and then closes
 * it with BitBtn1. run() executes the dialog, so the queued inputs and messages are answered in
 * the order they were queued.
 */
#include "RepairsFixture.h"

#include "repairs/PartGroupList.h"
#include "repairs/PartGroupList_resstrings.h"

#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class PartGroupListTest : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        // The right is set before the form is built, so the form sees it when it opens.
        CurrentUser.rpartse = 1;
        frames = insert("teilegroups", "locid, bezeichnung", "1, 'Rahmen'");
        beams = insert("teilegroups", "locid, bezeichnung", "1, 'Träger'");
        // This group on site 2 must never be listed, and its name must stay free for site 1.
        insert("teilegroups", "locid, bezeichnung", "2, 'Fremd'");
        insert("teile", "locid, bezeichnung, partgroup", QStringLiteral("1, 'Stütze', %1").arg(frames));
        insert("teile", "locid, bezeichnung, partgroup", QStringLiteral("1, 'Stütze 2', %1").arg(frames));
        form = std::make_unique<TPartGroupListForm>();
    }
    void TearDown() override
    {
        // The form goes before the fixture tears down the session it was built in.
        form.reset();
        RepairsFixture::TearDown();
    }
    // Queues the dialog: `inside` runs on it, then it is closed.
    static void expectList(ScriptedInteraction& ui, const std::function<void(TPartGroupListForm&)>& inside)
    {
        ui.expectDialog([inside](QDialog& d) {
            // The cast holds because the expectation is matched only to the dialog named
            // PartGroupListForm.
            inside(static_cast<TPartGroupListForm&>(d));
            static_cast<TPartGroupListForm&>(d).BitBtn1->click();
        }, "PartGroupListForm");
    }
    void run() { platform::interaction().execDialog(*form); }
    static QStringList listed(TPartGroupListForm& f)
    {
        QStringList rows;
        platform::Query& q = f.ZQuery_PartGroup;
        for (q.first(); !q.eof(); q.next())
            rows << q.fieldByName("bezeichnung").asString() + u'=' + q.fieldByName("AnzahlTeile").asString();
        return rows;
    }
    // Reads the group name at the query's current row, which tells where the list's cursor stands
    // after an action.
    static QString current(TPartGroupListForm& f) { return f.ZQuery_PartGroup.fieldByName("bezeichnung").asString(); }
    int frames = 0;
    int beams = 0;
    std::unique_ptr<TPartGroupListForm> form;
};

TEST_F(PartGroupListTest, ListsTheSitesGroupsWithTheirPartsAndOnlyEmptyGroupsCanBeDeleted)
{
    ScriptedInteraction ui;
    expectList(ui, [&](TPartGroupListForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Teile Gruppen"));
        // Only site 1's groups appear, sorted by name, with 'Träger' counted at zero parts.
        EXPECT_EQ(listed(f), (QStringList{"Rahmen=2", "Träger=0"}));
        f.ZQuery_PartGroup.locate("pgid", frames);
        EXPECT_TRUE(f.ToolButton_EditGroup->isEnabled());
        // A group that still has parts cannot be deleted, but it can be edited.
        EXPECT_FALSE(f.ToolButton_DelGroup->isEnabled());
        f.ZQuery_PartGroup.locate("pgid", beams);
        EXPECT_TRUE(f.ToolButton_DelGroup->isEnabled());
        // The search ignores case, so "rah" finds 'Rahmen'.
        f.Edit_Search->setText(QStringLiteral("rah"));
        EXPECT_EQ(listed(f), QStringList{"Rahmen=2"});
        f.Edit_Search->setText(QStringLiteral("nichts"));
        // With no row matching the search, edit has nothing to work on, but adding stays possible.
        EXPECT_FALSE(f.ToolButton_EditGroup->isEnabled());
        EXPECT_TRUE(f.ToolButton_AddGroup->isEnabled());
    });
    run();
}

TEST_F(PartGroupListTest, AddRefusesEmptyLongAndExistingNamesAndAllowsAnotherSitesName)
{
    struct Case {
        QString entry;
        // An empty message means the entry is expected to be stored without any message.
        QString message;  // empty: stored
    };
    const Case cases[] = {
        {"", "keine Eingabe, Abbruch"},
        {"   ", "keine Eingabe, Abbruch"},
        {QString(300, u'g'), "Die Bezeichnung darf höchstens 255 Zeichen lang sein."},
        {"Träger", "Datensatz bereits vorhanden"},
        {"TRÄGER", "Datensatz bereits vorhanden"},
        {"Fremd", {}},
        {QStringLiteral("Kleinteile 'K' \U0001F529"), {}},
    };
    for (const Case& c : cases) {
        const int before = count("teilegroups");
        ScriptedInteraction ui;
        expectList(ui, [&](TPartGroupListForm& f) {
            f.ToolButton_AddGroup->click();
            if (c.message.isEmpty()) {
                // After a group is stored, the list's cursor stands on the new group.
                EXPECT_EQ(current(f), c.entry);
            }
        });
        ui.expectInput(QStringLiteral("Neue Gruppe anlegen"), c.entry);
        if (!c.message.isEmpty())
            ui.expectMessage(c.message);
        run();
        // The table grows by one row only for stored cases. The first 20 characters of the entry
        // name the failing case.
        EXPECT_EQ(count("teilegroups"), before + (c.message.isEmpty() ? 1 : 0)) << c.entry.left(20).toStdString();
    }
    EXPECT_EQ(count("teilegroups where locid = 1 and bezeichnung = 'Fremd'"), 1);
    ScriptedInteraction ui;
    expectList(ui, [](TPartGroupListForm& f) { f.ToolButton_AddGroup->click(); });
    // A cancelled input dialog must end the action with no message at all.
    ui.expectInputCancel(QStringLiteral("Neue Gruppe anlegen"));
    run();
    EXPECT_EQ(ui.messages().size(), 0u);
}

TEST_F(PartGroupListTest, RenameKeepsTheRowAndACaseOnlyChangeMeetsTheDuplicateTest)
{
    ScriptedInteraction ui;
    expectList(ui, [&](TPartGroupListForm& f) {
        f.ZQuery_PartGroup.locate("pgid", beams);
        // Each click answers the next queued input, so the three clicks use the three inputs below
        // in order.
        f.ToolButton_EditGroup->click();  // unchanged: nothing
        f.ToolButton_EditGroup->click();  // only the case: the database finds the group itself
        f.ToolButton_EditGroup->click();
        EXPECT_EQ(current(f), QStringLiteral("Querträger"));
    });
    ui.expectInput(QStringLiteral("Gruppe bearbeiten"), QStringLiteral("Träger"));
    ui.expectInput(QStringLiteral("Gruppe bearbeiten"), QStringLiteral("träger"));
    ui.expectMessage(QStringLiteral("Datensatz bereits vorhanden"));
    ui.expectInput(QStringLiteral("Gruppe bearbeiten"), QStringLiteral("Querträger"));
    run();
    // The rename input starts from the group's current name.
    EXPECT_EQ(ui.inputs().front().defaultText, QStringLiteral("Träger"));
    EXPECT_EQ(ui.inputs().front().prompt, QStringLiteral("Bezeichnung der Gruppe:"));
    // The rename updates the same row id rather than storing a new group.
    EXPECT_EQ(value(QStringLiteral("select bezeichnung from teilegroups where id = %1").arg(beams)).toString(),
              QStringLiteral("Querträger"));
}

TEST_F(PartGroupListTest, DeleteIsRefusedWhileAnythingNamesTheGroup)
{
    // This group is named by nothing, so it can be deleted.
    const int anchors = insert("teilegroups", "locid, bezeichnung", "1, 'Anker'");
    // The group is named by one inbox row and two orders, three references in all, which the
    // refusal message reports.
    insert("inbox", "locid, group_id", QStringLiteral("1, %1").arg(beams));
    insert("mandate", "locid, group_id", QStringLiteral("1, %1").arg(beams));
    insert("mandate", "locid, group_id", QStringLiteral("1, %1").arg(beams));
    ScriptedInteraction ui;
    expectList(ui, [&](TPartGroupListForm& f) {
        f.ZQuery_PartGroup.locate("pgid", beams);
        ASSERT_TRUE(f.ToolButton_DelGroup->isEnabled());  // the list counts parts only
        f.ToolButton_DelGroup->click();
        f.ZQuery_PartGroup.locate("pgid", anchors);
        f.ToolButton_DelGroup->click();
        // The first click on 'Anker' is answered No and leaves the group. The second is answered
        // Yes and deletes it.
        f.ToolButton_DelGroup->click();
    });
    ui.expectMessage(QStringLiteral("Gruppe „Träger“ löschen?"), Answer::Yes);
    ui.expectMessage(rsgroupinuse.text().arg(3));
    ui.expectMessage(QStringLiteral("Gruppe „Anker“ löschen?"), Answer::No);
    ui.expectMessage(QStringLiteral("Gruppe „Anker“ löschen?"), Answer::Yes);
    run();
    EXPECT_EQ(count(QStringLiteral("teilegroups where id = %1").arg(beams)), 1);
    EXPECT_EQ(count(QStringLiteral("teilegroups where id = %1").arg(anchors)), 0);

    const int spare = insert("teilegroups", "locid, bezeichnung", "1, 'Ersatz'");
    ScriptedInteraction again;
    expectList(again, [&](TPartGroupListForm& f) {
        f.ZQuery_PartGroup.locate("pgid", spare);
        // Both parts move to the group only after the list was loaded. The list still shows zero
        // parts and keeps delete enabled, and the refusal then counts 2.
        db->exec(QStringLiteral("update teile set partgroup = %1").arg(spare));
        f.ToolButton_DelGroup->click();
    });
    again.expectMessage(QStringLiteral("Gruppe „Ersatz“ löschen?"), Answer::Yes);
    again.expectMessage(rsgroupinuse.text().arg(2));
    run();
    EXPECT_EQ(count(QStringLiteral("teilegroups where id = %1").arg(spare)), 1);
}

TEST_F(PartGroupListTest, RenamingAGroupDeletedElsewhereStoresNothing)
{
    ScriptedInteraction ui;
    expectList(ui, [&](TPartGroupListForm& f) {
        f.ZQuery_PartGroup.locate("pgid", beams);
        // The row disappears behind the list's back, as if another workstation had deleted it.
        db->exec(QStringLiteral("delete from teilegroups where id = %1").arg(beams));
        f.ToolButton_EditGroup->click();
    });
    ui.expectInput(QStringLiteral("Gruppe bearbeiten"), QStringLiteral("Stützen"));
    ui.expectMessage(QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert."));
    run();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Neither the old id nor the new name exists, so the rename did not store the group as a new
    // row either.
    EXPECT_EQ(count(QStringLiteral("teilegroups where id = %1 or bezeichnung = 'Stützen'").arg(beams)), 0);
}

TEST_F(PartGroupListTest, EveryTextHasItsEnglishEntry)
{
    // Each resource string of the part group list must have an English translation.
    testsupport::expectEnglishTexts(partgrouplist_ResourceStrings());
}

}  // namespace
