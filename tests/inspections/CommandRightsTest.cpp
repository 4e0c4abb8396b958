/*
 * Checks that every writing or managing command of the inspections and installations pages and
 * their dialogs, run by a user who may only look, shows exactly one refusal and leaves the stored
 * tables unchanged. prepare() builds one installation with a row and an active external inspection
 * with firm, remarks and an unconfirmed staff member. It then opens both pages and the dialogs
 * with edits waiting, so any command that got past its check would have something to write.
 * snapshot() is taken once before the commands and compared after each one; a last test shows the
 * IsExpert flag letting two of the same commands write.
 */
#include "KontrollenFixture.h"

#include "inspections/Anlagen.h"
#include "inspections/AnlagenList.h"
#include "inspections/ExpertsList.h"
#include "inspections/KontrollClosed.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Kontrolle.h"
#include "inspections/umaintabanlagen.h"

#include "documents/DruckenDialog.h"

#include "platform/db/Query.h"
#include "platform/ui/DBRichMemo.h"

#include "support/NoRightTexts.h"
#include "support/StarterTemplates.h"

#include <QLineEdit>
#include <QListWidget>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

using testsupport::noRightMessage;

// Every command of the inspections and installations that writes, deletes, closes or opens a
// managing window, called directly by a user who may only look: it refuses and writes nothing.
class CommandRightsTest : public KontrollenPageFixture {
protected:
    // What the tables of the library hold, row by row.
    QString snapshot()
    {
        // CHECKSUM TABLE ... EXTENDED reads every row, so any insert, update or delete in these
        // seven tables changes the result; it returns one row per table with its name and its
        // checksum.
        platform::Query q(&db->connection());
        q.sql() << QStringLiteral("checksum table anlagen, anlagenrows, kontrollen, kontrollanlagen, kontrollusers, "
                                  "inbox, templates extended");
        q.open();
        QStringList sums;
        for (q.first(); !q.eof(); q.next())
            sums << q.field(0).asString() + u'=' + q.field(1).asString();
        return sums.join(u' ');
    }

    // An installation with a row, and an active external inspection with it, an unconfirmed staff
    // member, a firm and remarks; both pages shown on them, with edits waiting to be stored.
    void prepare(ScriptedInteraction& ui)
    {
        // Grants rauditv and rconstrv but sets rconstre and rfrmdsgn to 0; raudite is not in the
        // list, and it is the right the first test expects to be refused.
        startAs(ui, QStringLiteral("rauditv = 1, rconstrv = 1, rconstre = 0, rfrmdsgn = 0"));
        // Created under the main form, which then owns it, and only while DruckenDialogForm is
        // still empty.
        if (!DruckenDialogForm)
            new TDruckenDialogForm(form.get());
        testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1100, 1110, "Kontrolle Report");
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, firstrow, lastrow, gaprow, firstbay, lastbay, "
                                "gapbay, incbay, bins, highlevel) values (%1, 'Hochregal', 1, 3, 2, 10, 19, 1, 3, 3, 4)")
                     .arg(site));
        // count() returns the first column as a number, here the id just inserted, since nothing
        // else writes anlagen in between.
        aid = count(QStringLiteral("select max(id) from anlagen"));
        db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) "
                                "values (%1, 1, 10, 19, 48)")
                     .arg(aid));
        arid = count(QStringLiteral("select max(id) from anlagenrows"));
        kid = addKontrolle(Code::External, Code::InWork);
        // The doubled backslashes reach SQL as \r\n, which MySQL reads as CR LF, so firmam holds
        // one employee line ended by a break, the form in which saved lists are stored.
        db->exec(QStringLiteral("update kontrollen set firma = 'Prüf GmbH', firmam = 'Ute\\r\\n', plaintext = 'alt' "
                                "where id = %1")
                     .arg(kid));
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)").arg(kid).arg(aid));
        bert = addUser(QStringLiteral("bert"), QStringLiteral("pw"));
        // Validity 0 leaves bert unconfirmed, so the staff commands have a row to act on.
        addStaff(kid, bert, 0);
        addKontrolle(Code::Internal, Code::NotEnoughData);  // a second one, for the picker's OK

        // The installation and its row are made current on the installations page, then its fields
        // get values that differ from the stored ones: a save that slipped past its check would
        // change anlagen or anlagenrows and so the snapshot.
        form->ShowPage(form->TabSheet_Anlagen);
        ASSERT_TRUE(DataModul->ZQuery_Anlagen.locate(QStringLiteral("aid"), aid));
        ASSERT_TRUE(DataModul->ZQuery_AnlagenRows.locate(QStringLiteral("arid"), arid));
        anlagen = MainTabAnlagenModule;
        anlagen->RichMemo2->setPlainText(QStringLiteral("neue Beschreibung"));
        anlagen->Edit_AnlagenRowStart->setText(QStringLiteral("10"));
        anlagen->Edit_AnlagenRowEnde->setText(QStringLiteral("31"));

        // Both child tabs must exist, or the staff and installation commands below could not be
        // reached.
        showPage();
        select(kid);
        staffTab = tab->findChild<ExpertsListTab*>();
        installationsTab = tab->findChild<AnlagenListTab*>();
        ASSERT_NE(staffTab, nullptr);
        ASSERT_NE(installationsTab, nullptr);
        // Differs from the stored 'Prüf GmbH', so a firm save would show in the snapshot.
        tab->Edit_Firma->setText(QStringLiteral("Andere Firma"));

        // The dialogs as their openers leave them.
        AnlageEditID = aid;
        AnlageEditMode = 1;
        AnlagenDialog().Edit_Anlagen_Bezeichnung->setText(QStringLiteral("Umbenannt"));
        KontrolleEditID = kid;
        KontrollClosedID = kid;
        KontrollClosedDialog().RichMemo1->setPlainText(QStringLiteral("neue Anmerkung"));
        // kid + 1 is taken as the internal inspection added above, with ids counting up by one;
        // the picker is opened on it, so its OK has installations to add.
        AnlagenListKontrollID = kid + 1;
        // The picker's query gets the data module's connection before the list is opened.
        AnlagenListDialog().ZQuery.setConnection(&DataModul->ZConnection);
        AnlagenListDialog().OpenAnlagenList();
    }

    // Ids of the installation, its row, the inspection and the staff member bert, set by prepare.
    int aid = 0, arid = 0, kid = 0, bert = 0;
    MainTabAnlagen* anlagen = nullptr;
    ExpertsListTab* staffTab = nullptr;
    AnlagenListTab* installationsTab = nullptr;
};

// One command under test: a name for the failure trace, the call that runs it and the refusal text
// it must show.
struct Command {
    const char* name;
    std::function<void()> run;
    QString refusal;  // names the rights the command needs
};

TEST_F(CommandRightsTest, InspectionCommandsNeedTheEditRightOrAQualifiedExpert)
{
    ScriptedInteraction ui;
    prepare(ui);
    // Every command but the report designer expects this refusal, which names raudite; the report
    // designer's names rfrmdsgn only.
    const QString editOrExpert = noRightMessage({&TUser::raudite}, true);
    const Command commands[] = {
        {"new inspection", [&] { tab->ToolButton_KontrollenAddClick(); }, editOrExpert},
        {"edit inspection", [&] { tab->ToolButton_KontrollenEditClick(); }, editOrExpert},
        {"delete inspection", [&] { tab->ToolButton_KontrollenDeleteClick(); }, editOrExpert},
        {"close inspection", [&] { tab->ToolButton_KontrollenDoneClick(); }, editOrExpert},
        {"add installation", [&] { installationsTab->ToolButton_KontrollAnlageAddClick(); }, editOrExpert},
        {"installation picker OK", [&] { AnlagenListDialog().BitBtn1Click(); }, editOrExpert},
        {"remove installation", [&] { installationsTab->ToolButton_KontrollAnlageDeleteClick(); }, editOrExpert},
        {"add staff", [&] { staffTab->ToolButton_KontrollenExpertAddClick(); }, editOrExpert},
        {"remove staff", [&] { staffTab->ToolButton_KontrollenExpertDeleteClick(); }, editOrExpert},
        {"save firm", [&] { staffTab->ToolButton_KontrollenExternSaveClick(); }, editOrExpert},
        {"clear firm", [&] { staffTab->ToolButton_KontrollenExternClearClick(); }, editOrExpert},
        {"inspection dialog OK", [&] { KontrolleDialog().BitBtn1Click(); }, editOrExpert},
        {"close dialog OK", [&] { KontrollClosedDialog().BitBtn1Click(); }, editOrExpert},
        {"close dialog: save remarks", [&] { KontrollClosedDialog().ToolButton_SaveAnmerkungClick(); }, editOrExpert},
        {"close dialog: clear remarks", [&] { KontrollClosedDialog().ToolButton_ClearAnmerkungClick(); }, editOrExpert},
        {"close dialog: report designer (rfrmdsgn)", [&] { KontrollClosedDialog().ToolButton_TemplateEditClick(); }, noRightMessage({&TUser::rfrmdsgn})},
    };
    const QString before = snapshot();
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        // Counting before each command checks that it shows exactly one message; the ASSERT stops
        // before back() could read a message left by an earlier command.
        const size_t shown = ui.messages().size();
        ui.expectMessage(c.refusal);
        c.run();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        ASSERT_EQ(ui.messages().size(), shown + 1);
        EXPECT_EQ(ui.messages().back().kind, platform::MessageKind::Warning);
        // Compared with the state before the first command, so a write by any earlier command
        // would also show here.
        EXPECT_EQ(snapshot(), before);
    }
    // Even the clear-remarks command left the typed text in the memo.
    EXPECT_EQ(KontrollClosedDialog().RichMemo1->plainText(), QStringLiteral("neue Anmerkung"));
}

TEST_F(CommandRightsTest, InstallationCommandsNeedTheEditRightValueOne)
{
    ScriptedInteraction ui;
    prepare(ui);
    const QString refusal = noRightMessage({&TUser::rconstre});
    const Command commands[] = {
        {"add installation", [&] { anlagen->ToolButton_AnlagenAddClick(); }, refusal},
        {"edit installation", [&] { anlagen->ToolButton_AnlagenEditClick(); }, refusal},
        {"save row", [&] { anlagen->ToolButton_AnlagenRowSaveClick(); }, refusal},
        {"save row routine", [&] { anlagen->SaveAnlagenRow(arid); }, refusal},
        {"save description", [&] { anlagen->ToolButton_Anlagen_DeskSaveClick(); }, refusal},
        {"save description routine", [&] { anlagen->SaveAnlagenDescription(aid); }, refusal},
        {"installation dialog OK", [&] { AnlagenDialog().BitBtn1Click(); }, refusal},
    };
    const QString before = snapshot();
    // The values 2 and -1 show that only 1 counts as the right, not every value other than 0.
    for (int value : {0, 2, -1}) {
        CurrentUser.rconstre = value;
        for (const Command& c : commands) {
            SCOPED_TRACE(testing::Message() << c.name << " with rconstre " << value);
            const size_t shown = ui.messages().size();
            ui.expectMessage(c.refusal);
            c.run();
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            EXPECT_EQ(ui.messages().size(), shown + 1);
            EXPECT_EQ(snapshot(), before);
        }
    }
    // The double click edits only for a right other than 0, and then refuses like edit.
    CurrentUser.rconstre = 0;
    anlagen->DBGrid_AnlagenDblClick();
    CurrentUser.rconstre = 2;
    ui.expectMessage(refusal);
    anlagen->DBGrid_AnlagenDblClick();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CommandRightsTest, QualifiedExpertHoldsTheInspectionRight)
{
    ScriptedInteraction ui;
    prepare(ui);
    // IsExpert is set while raudite stays ungranted; the firm save and the staff removal now go
    // through without a message.
    CurrentUser.IsExpert = true;
    const size_t shown = ui.messages().size();
    const QString before = snapshot();
    staffTab->ToolButton_KontrollenExternSaveClick();
    EXPECT_NE(snapshot(), before) << "the snapshot sees a changed text";
    // The firm name typed in prepare is the one stored.
    EXPECT_EQ(db->scalar(QStringLiteral("select firma from kontrollen where id = %1").arg(kid)).toString(), QStringLiteral("Andere Firma"));
    // The inspection is selected again after the save, so the staff grid stands on bert's row when
    // the removal runs.
    select(kid);
    staffTab->ToolButton_KontrollenExpertDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers where kontroll_id = %1").arg(kid)), 0);
    EXPECT_EQ(ui.messages().size(), shown);
}

}  // namespace
