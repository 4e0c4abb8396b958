/*
 * Checks that page commands, dialogs and stores refuse to write when another database connection
 * changed the record first: each shows the Stale warning and leaves the rows as they were.
 * TwoWorkstationsTest adds a second connection, `other`, to the page fixture. showActive seeds and
 * selects an active inspection, and expectRefused compares the stateOf snapshot taken before and
 * after a command. ScriptedInteraction scripts dialogs, messages and inputs, and each test must
 * set m_ui before start so that ui() is valid. InstallationRaceTest releases StoreAnlage on two
 * connections at once through a barrier and checks that a name is stored only once and that
 * generated rows are not duplicated.
 */
#include "KontrollenFixture.h"

#include "inspections/Anlagen.h"
#include "inspections/AnlagenList.h"
#include "inspections/ExpertsList.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Kontrolle.h"
#include "inspections/umaintabanlagen.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBRichMemo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <barrier>
#include <thread>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

// Exact text every refused command must show; expectRefused checks the first new message against
// it.
const QString Stale =
    QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.");

// This workstation shows a record; a second one, on its own connection to the same database,
// changes it before this one's command runs.
class TwoWorkstationsTest : public KontrollenPageFixture {
protected:
    void SetUp() override
    {
        // The base fixture runs first because it provides the db that the second connection is
        // opened from.
        KontrollenPageFixture::SetUp();
        // A separate connection, so writes made through it come from outside the connection this
        // workstation's page uses.
        other = db->newConnection();
    }
    void TearDown() override
    {
        // The second connection is released before the base fixture tears down the database it was
        // opened on.
        other.reset();
        KontrollenPageFixture::TearDown();
    }
    void elsewhere(const QString& sql) { other->exec(sql); }

    // The inspection's own row and its installation and staff rows.
    QString stateOf(int kid)
    {
        // Joins status, typ, firma and firmam (null shown as '-'), start, the installation ids and
        // the users_id:validity pairs with '|'. Both lists are ordered, so equal states compare as
        // equal strings. concat_ws skips NULL, so an inspection without installations drops that
        // field instead of leaving it empty.
        return db->scalar(QStringLiteral("select concat_ws('|', k.status, k.typ, coalesce(k.firma, '-'), "
                                         "coalesce(k.firmam, '-'), k.start, "
                                         "(select group_concat(ka.anlage_id order by ka.anlage_id) from kontrollanlagen ka where ka.kontroll_id = k.id), "
                                         "(select group_concat(concat(ku.users_id, ':', ku.validity) order by ku.users_id) "
                                         "from kontrollusers ku where ku.kontroll_id = k.id)) "
                                         "from kontrollen k where k.id = %1")
                              .arg(kid))
            .toString();
    }
    int newInstallation(const QString& name)
    {
        // Every installation gets the same fixed layout at the fixture's site; only the name
        // differs.
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, firstrow, lastrow, gaprow, firstbay, lastbay, "
                                "gapbay, incbay, bins, highlevel) values (%1, '%2', 1, 3, 2, 10, 19, 1, 3, 3, 4)")
                     .arg(site)
                     .arg(name));
        // Reads the new id back by its name through the fixture's count helper, which this file
        // uses for any single-value query.
        return count(QStringLiteral("select id from anlagen where bezeichnung = '%1'").arg(name));
    }
    // An active external inspection with one installation, two confirmed staff members and a firm,
    // shown and selected on the page.
    int showActive()
    {
        const int kid = addKontrolle(Code::External, Code::InWork);
        // The name carries the inspection id, so repeated calls in one test do not clash with the
        // unique name key checked at the end of SameNameAtOnceIsStoredOnceAndTheOtherIsTold.
        const int hall = newInstallation(QStringLiteral("Halle %1").arg(kid));
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)").arg(kid).arg(hall));
        addStaff(kid, me, 1);
        addStaff(kid, bert, 1);
        // The doubled backslashes reach SQL as \r\n escapes, so the stored contact ends in a line
        // break.
        db->exec(QStringLiteral("update kontrollen set firma = 'Prüf GmbH', firmam = 'Ute\\r\\n' where id = %1").arg(kid));
        // Refresh so the page's query sees the rows just written on db, then select the new
        // inspection.
        tab->ToolButton_KontrollenRefreshClick();
        select(kid);
        return kid;
    }
    void start(ScriptedInteraction& ui)
    {
        startAs(ui, QStringLiteral("raudite = 1"));
        // Both users get the password "pw", which the confirmation test types.
        bert = addUser(QStringLiteral("bert"), QStringLiteral("pw"));
        carl = addUser(QStringLiteral("carl"), QStringLiteral("pw"));
        // Linked to no inspection, so both installation pickers can offer it.
        spare = newInstallation(QStringLiteral("Freilager"));
        showPage();
        staffTab = tab->findChild<ExpertsListTab*>();
        installationsTab = tab->findChild<AnlagenListTab*>();
        // ASSERT stops the test here, so later commands never run on a null tab.
        ASSERT_NE(staffTab, nullptr);
        ASSERT_NE(installationsTab, nullptr);
    }
    // Runs `command` and checks that it was refused with the message and changed nothing.
    void expectRefused(int kid, const std::function<void()>& command)
    {
        const QString before = stateOf(kid);
        // Only messages that arrive after this count are checked, so warnings from earlier
        // commands are ignored.
        const size_t shown = ui().messages().size();
        command();
        // ASSERT keeps the index [shown] below in range.
        ASSERT_GT(ui().messages().size(), shown);
        EXPECT_EQ(ui().messages()[shown].text, Stale);
        EXPECT_EQ(ui().messages()[shown].kind, platform::MessageKind::Warning);
        EXPECT_EQ(stateOf(kid), before);
    }
    // Dereferences m_ui, so every test assigns m_ui before it calls start or expectRefused.
    ScriptedInteraction& ui() { return *m_ui; }

    std::unique_ptr<platform::Connection> other;
    ExpertsListTab* staffTab = nullptr;
    AnlagenListTab* installationsTab = nullptr;
    ScriptedInteraction* m_ui = nullptr;
    int bert = 0, carl = 0, spare = 0;
};

struct StaleCase {
    const char* name;
    std::function<void(int kid)> command;
    bool opensPicker = false;  // the picker's script expects the message itself
};

TEST_F(TwoWorkstationsTest, InspectionClosedElsewhereTakesNoPageCommandAndChangedOneNoDialogOk)
{
    ScriptedInteraction ui;
    m_ui = &ui;
    start(ui);
    // Each command runs on the inspection the page still shows as active after it was changed
    // elsewhere.
    const StaleCase cases[] = {
        {"remove installation", [&](int) { installationsTab->ToolButton_KontrollAnlageDeleteClick(); }},
        {"remove staff", [&](int) { staffTab->ToolButton_KontrollenExpertDeleteClick(); }},
        {"save firm",
         [&](int) {
             // A new firm name, so the save has a real change to write.
             tab->Edit_Firma->setText(QStringLiteral("Andere GmbH"));
             staffTab->ToolButton_KontrollenExternSaveClick();
         }},
        {"clear firm", [&](int) { staffTab->ToolButton_KontrollenExternClearClick(); }},
        {"add installation",
         [&](int) {
             // The picker script locates the spare installation and presses OK; the warning is
             // expected only after the picker closes.
             ui.expectDialog([&](QDialog& d) {
                 auto& picker = static_cast<TAnlagenListForm&>(d);
                 ASSERT_TRUE(picker.ZQuery.locate(QStringLiteral("aid"), spare));
                 picker.BitBtn1Click();
             }, QStringLiteral("AnlagenListForm"));
             ui.expectMessage(Stale);
             installationsTab->ToolButton_KontrollAnlageAddClick();
         },
         true},
        {"add staff",
         [&](int) {
             ui.expectDialog([&](QDialog& d) {
                 auto& picker = static_cast<TExpertsListForm&>(d);
                 ASSERT_TRUE(picker.ZQuery_ExpertList.locate(QStringLiteral("uid"), carl));
                 picker.BitBtn1Click();
             }, QStringLiteral("ExpertsListForm"));
             ui.expectMessage(Stale);
             staffTab->ToolButton_KontrollenExpertAddClick();
         },
         true},
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own new inspection, so a case cannot depend on what an earlier case
        // left behind.
        const int kid = showActive();
        // Confirms the page loaded the inspection as in work before the other workstation changes
        // it.
        ASSERT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("status")).asInteger(), Code::InWork);
        // The other connection sets status 2 after the page has loaded the inspection.
        elsewhere(QStringLiteral("update kontrollen set status = 2 where id = %1").arg(kid));
        // Picker cases queue the message after their dialog expectation, because the script
        // answers prompts in the order they were queued.
        if (!c.opensPicker)
            ui.expectMessage(Stale);
        expectRefused(kid, [&] { c.command(kid); });
        // Every queued dialog, message and input was used, so no prompt was skipped or left over.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // The inspection dialog, opened on the active inspection: closed or paused meanwhile, its OK
    // writes nothing (never status 1 over 2).
    for (int status : {Code::Closed, Code::Paused, Code::NotEnoughData}) {
        SCOPED_TRACE(status);
        const int kid = showActive();
        int result = -1;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TKontrolleForm&>(d);
            // The change happens while the dialog is already open, after it has read the
            // inspection.
            elsewhere(QStringLiteral("update kontrollen set status = %1 where id = %2").arg(status).arg(kid));
            // Index 1 picks the active status, which OK must not write over the status set
            // elsewhere.
            f.ComboBox_Status->setCurrentIndex(1);
            ui.expectMessage(Stale);
            expectRefused(kid, [&] { f.BitBtn1Click(); });
            result = f.result();
        }, QStringLiteral("KontrolleForm"));
        // The dialog callback runs during this call, so result is filled in only after it returns.
        tab->ToolButton_KontrollenEditClick();
        EXPECT_EQ(result, TKontrolleForm::ResultCancel);
        EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), status);
    }
}

TEST_F(TwoWorkstationsTest, ConfirmationsAreResetOnlyWhenAnInstallationWasReallyAddedOrRemoved)
{
    ScriptedInteraction ui;
    m_ui = &ui;
    start(ui);
    const int kid = showActive();
    // showActive confirms both staff members, so this count starts at 2.
    auto confirmed = [&] {
        return count(QStringLiteral("select count(*) from kontrollusers where kontroll_id = %1 and validity = 1").arg(kid));
    };
    // The picker offers the spare installation; another workstation adds it first: this one is
    // told and resets nothing.
    ui.expectDialog([&](QDialog& d) {
        auto& picker = static_cast<TAnlagenListForm&>(d);
        ASSERT_TRUE(picker.ZQuery.locate(QStringLiteral("aid"), spare));
        // The other workstation links the installation after the picker has listed it but before
        // OK is pressed.
        elsewhere(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)").arg(kid).arg(spare));
        ui.expectMessage(Stale);
        picker.BitBtn1Click();
    }, QStringLiteral("AnlagenListForm"));
    installationsTab->ToolButton_KontrollAnlageAddClick();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(confirmed(), 2);
    // Exactly one link remains, the one the other workstation made, so no duplicate was inserted.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1 and anlage_id = %2").arg(kid).arg(spare)), 1);

    // The installation row the page shows was removed elsewhere: nothing removed, nothing reset.
    ASSERT_TRUE(DataModul->ZQuery_KontrollAnlagen.locate(QStringLiteral("ka_anlage_id"), spare));
    elsewhere(QStringLiteral("delete from kontrollanlagen where kontroll_id = %1 and anlage_id = %2").arg(kid).arg(spare));
    ui.expectMessage(Stale);
    expectRefused(kid, [&] { installationsTab->ToolButton_KontrollAnlageDeleteClick(); });
    EXPECT_EQ(confirmed(), 2);

    // Really removed: every member confirms again.
    select(kid);
    installationsTab->ToolButton_KontrollAnlageDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1").arg(kid)), 0);
    // Removing the last installation resets both confirmations from 2 to 0.
    EXPECT_EQ(confirmed(), 0);
}

TEST_F(TwoWorkstationsTest, InstallationDeletedElsewhereGetsNoRowsNoRowChangeAndNoDescription)
{
    ScriptedInteraction ui;
    m_ui = &ui;
    start(ui);
    CurrentUser.rconstre = 1;
    const int hall = newInstallation(QStringLiteral("Abriss"));
    // One row for the installation, so a successful edit would have something to regenerate.
    db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) values (%1, 1, 10, 19, 48)").arg(hall));
    form->ShowPage(form->TabSheet_Anlagen);
    MainTabAnlagen* page = MainTabAnlagenModule;
    ASSERT_TRUE(DataModul->ZQuery_Anlagen.locate(QStringLiteral("aid"), hall));
    auto rowsOf = [&] { return count(QStringLiteral("select count(*) from anlagenrows where anlagen_id = %1").arg(hall)); };

    // The edit dialog is open when the installation goes; OK with a wider row range.
    int result = -1;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenForm&>(d);
        // The rows go first, then the installation, while the edit dialog is open.
        elsewhere(QStringLiteral("delete from anlagenrows where anlagen_id = %1").arg(hall));
        elsewhere(QStringLiteral("delete from anlagen where id = %1").arg(hall));
        // A wider row range than the stored one, so OK would generate rows if it went ahead.
        f.Edit_Anlagen_LastRow->setText(QStringLiteral("9"));
        ui.expectMessage(Stale);
        f.BitBtn1Click();
        result = f.result();
    }, QStringLiteral("AnlagenForm"));
    page->ToolButton_AnlagenEditClick();
    EXPECT_EQ(result, TAnlagenForm::ResultCancel);
    // No rows were recreated for the deleted installation.
    EXPECT_EQ(rowsOf(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from anlagen where id = %1").arg(hall)), 0);

    // The row and the description shown on the page.
    const int kept = newInstallation(QStringLiteral("Bleibt"));
    db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) values (%1, 1, 10, 19, 48)").arg(kept));
    page->RefreshAnlagen();
    page->RefreshAnlagenRows();
    ASSERT_TRUE(DataModul->ZQuery_Anlagen.locate(QStringLiteral("aid"), kept));
    // The row currently selected on the page; its id is kept to check that it is not written back.
    const int arid = DataModul->ZQuery_AnlagenRows.fieldByName(QStringLiteral("arid")).asInteger();
    elsewhere(QStringLiteral("delete from anlagenrows where id = %1").arg(arid));
    page->Edit_AnlagenRowStart->setText(QStringLiteral("10"));
    page->Edit_AnlagenRowEnde->setText(QStringLiteral("40"));
    ui.expectMessage(Stale);
    // The save returns false and does not reinsert the row that was deleted elsewhere.
    EXPECT_FALSE(page->SaveAnlagenRow(arid));
    EXPECT_EQ(count(QStringLiteral("select count(*) from anlagenrows where id = %1").arg(arid)), 0);

    // The installation disappears before its description is saved; the save must not bring it
    // back.
    elsewhere(QStringLiteral("delete from anlagen where id = %1").arg(kept));
    page->RichMemo2->setPlainText(QStringLiteral("Beschreibung"));
    ui.expectMessage(Stale);
    page->ToolButton_Anlagen_DeskSaveClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from anlagen where id = %1").arg(kept)), 0);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// The scripted prompts, with a step of the other workstation just before an input is answered.
class InputHookInteraction : public ScriptedInteraction {
public:
    // Runs a step of the other workstation just before each scripted input is answered.
    std::function<void()> beforeInput;
    platform::InputResult input(const platform::InputRequest& request) override
    {
        // Without a hook, input behaves like plain ScriptedInteraction.
        if (beforeInput)
            beforeInput();
        return ScriptedInteraction::input(request);
    }
};

TEST_F(TwoWorkstationsTest, ConfirmationTypedWhileTheInspectionIsClosedElsewhereIsNotStored)
{
    InputHookInteraction ui;
    m_ui = &ui;
    start(ui);
    const int kid = showActive();
    // Bert is unconfirmed, so the validity button has a confirmation to store.
    db->exec(QStringLiteral("update kontrollusers set validity = 0 where kontroll_id = %1 and users_id = %2").arg(kid).arg(bert));
    tab->RefreshKontrollenTab();
    select(kid);
    ASSERT_TRUE(DataModul->ZQuery_Kontrollusers.locate(QStringLiteral("uid"), bert));
    // Closes the inspection in the gap between the button's start and the typed password.
    ui.beforeInput = [&] { elsewhere(QStringLiteral("update kontrollen set status = 2 where id = %1").arg(kid)); };
    ui.expectInput(QStringLiteral("Bitte bestätigen Sie mit Ihrem Passwort"), QStringLiteral("pw"));
    ui.expectMessage(Stale);
    staffTab->ToolButton_KontrollenExpertValidityClick();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Bert's validity stays 0 even though the password was correct.
    EXPECT_EQ(count(QStringLiteral("select validity from kontrollusers where kontroll_id = %1 and users_id = %2").arg(kid).arg(bert)), 0);
}

// Two workstations, each on its own connection, store at the same moment.
class InstallationRaceTest : public KontrollenFixture {
protected:
    // Rows 1 to 9 with gap 2 give rows 1, 3, 5, 7 and 9, the list the row race expects.
    static anlagenmatrix::Matrix rowsOneToNine()
    {
        anlagenmatrix::Matrix m;
        m.firstrow = 1, m.lastrow = 9, m.gaprow = 2;
        m.firstbay = 10, m.lastbay = 19, m.gapbay = 1, m.incbay = 3;
        m.bins = 3, m.highlevel = 4;
        return m;
    }
    // Runs the store on two connections at once; the outcomes, and in `found` the rows each one
    // found already there.
    std::array<AnlageStore, 2> race(const AnlageValues& values)
    {
        // Two fresh connections for each race, released when race returns.
        std::array<std::unique_ptr<platform::Connection>, 2> connections{db->newConnection(), db->newConnection()};
        // Preset to Gone, so a thread that throws before storing leaves Gone as its outcome.
        std::array<AnlageStore, 2> outcomes{AnlageStore::Gone, AnlageStore::Gone};
        std::array<QString, 2> errors;
        // Both threads wait here and start storing together, which makes the two stores overlap.
        std::barrier ready(2);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                ready.arrive_and_wait();
                try {
                    // The lambda reports true only when the outcome is Stored.
                    platform::runTransaction(*connections[i], [&] {
                        // found[i] receives the rows this store found already present.
                        outcomes[i] = StoreAnlage(*connections[i], values, nullptr, &found[i]);
                        return outcomes[i] == AnlageStore::Stored;
                    });
                } catch (const platform::DbError& e) {
                    errors[i] = e.message();
                }
            });
        // Joined before the outcomes and found are read.
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(errors[0], QString());
        EXPECT_EQ(errors[1], QString());
        return outcomes;
    }
    // Overwritten by each race call and read by the tests right after it.
    std::array<QList<int>, 2> found;
};

TEST_F(InstallationRaceTest, SameNameAtOnceIsStoredOnceAndTheOtherIsTold)
{
    // Six rounds, each with a new name, make it more likely that the two stores really overlap.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        AnlageValues values;
        values.locid = site;
        values.bezeichnung = QStringLiteral("Regal %1").arg(round);
        values.matrix = rowsOneToNine();
        values.generateRows = true;
        const auto outcomes = race(values);
        // Exactly one thread stores the name and the other gets NameExists.
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), AnlageStore::Stored), 1);
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), AnlageStore::NameExists), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from anlagen where bezeichnung = 'Regal %1'").arg(round)), 1);
    }
    // Without the check the key still refuses a second row of the same name.
    db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Einzeln')").arg(site));
    // The unique key rejects the second insert with a DbError.
    EXPECT_THROW(db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Einzeln')").arg(site)),
                 platform::DbError);
}

TEST_F(InstallationRaceTest, SameRowsGeneratedAtOnceAreStoredOnce)
{
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // An existing installation whose id both threads edit, so both generate rows for the same
        // installation.
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Halle %2')").arg(site).arg(round));
        AnlageValues values;
        values.locid = site;
        values.editId = count(QStringLiteral("select id from anlagen where bezeichnung = 'Halle %1'").arg(round));
        values.bezeichnung = QStringLiteral("Halle %1").arg(round);
        values.matrix = rowsOneToNine();
        values.generateRows = true;
        const auto outcomes = race(values);
        // Both stores succeed, because a name match on the installation being edited is not a
        // clash.
        EXPECT_EQ(outcomes[0], AnlageStore::Stored);
        EXPECT_EQ(outcomes[1], AnlageStore::Stored);
        // Each generated row exists once, so no row was duplicated by the race.
        EXPECT_EQ(db->scalar(QStringLiteral("select group_concat(rowname order by rowname) from anlagenrows where anlagen_id = %1")
                                 .arg(values.editId))
                      .toString(),
                  QStringLiteral("1,3,5,7,9"));
        // The one that came second is told that all of them were there.
        std::array<QList<int>, 2> told = found;
        // Sorted by size, because it is not known which thread came second.
        std::sort(told.begin(), told.end(), [](const QList<int>& a, const QList<int>& b) { return a.size() < b.size(); });
        EXPECT_EQ(told[0], QList<int>{});
        EXPECT_EQ(told[1], (QList<int>{1, 3, 5, 7, 9}));
    }
}

}  // namespace
