/*
 * Checks how the user manager, the training dialog, the site dialog and the own-account dialog
 * react when a record is changed through a second connection between their read and their save.
 * SetUp adds a worker who is an expert with two trainings (one of them with a certificate), a
 * group, two departments, a trainee who is no expert, a certificate file and a site, then logs a
 * user in; the member other is the second connection. Each test walks a table of cases and
 * rebuilds the fixture between them. withIds puts the ids made in SetUp into the placeholders %1
 * to %7 of the SQL and of the expected texts.
 */
#include "UserManagerFixture.h"

#include "admin/AccountSetting.h"
#include "admin/LocationEdit.h"
#include "admin/Schulung.h"

#include "admin/UserManager_resstrings.h"

#include "core/Karvex_MainPrg_resstrings.h"

#include <QComboBox>

using testsupport::ScriptedInteraction;

namespace {

// Workstation A's window read a record; workstation B (its own connection) changes it; then A
// saves through the window. A change of a column A's save writes refuses the save and the window
// shows B's value; a change of any other column lets A's save through and is kept.
class StaleSaves : public UserManagerFixture {
protected:
    void SetUp() override
    {
        UserManagerFixture::SetUp();
        // Opened after the base SetUp; statements sent through it stand for the other workstation.
        other = db->newConnection();
        // The password is set so that the reset case has something to clear. The last name and
        // mail are what the user cases compare.
        worker = addUser("bauer", "account = 1, passwrd = 'x', vorname = 'Hans', nachname = 'Alt', email = 'h@werk.de'");
        db->exec("insert into `groups` (locid, name, grepv) values (1, 'Lager', 1)");
        group = db->scalar("select max(id) from `groups`").toInt();
        db->exec("insert into areas (locid, name) values (1, 'Versand'), (1, 'Montage')");
        // min(id) is the first department inserted, Versand; Montage gets the next id.
        area = db->scalar("select min(id) from areas").toInt();
        addExpert(worker, 1);
        // Regal has no certificate. Stapler carries one in fanlage and has a start date, so the
        // certificate-removal cases use it.
        training = addTraining(worker, "Regal", 0);
        certified = addTraining(worker, "Stapler", -1, "fanlage = 'von A', sdatum = '2023-05-01'");
        // A second user without an expert record, used for the make-an-expert case and the
        // three-step cases.
        trainee = addUser("lehr", "account = 1");
        // The file the open-file prompt answers with when A stores a certificate.
        testsupport::writeFile(certificateFile(), "%PDF-1.4 A");
        AppConfig.SystemID = QStringLiteral("SYSTEM000001");
        // The site row carries the SystemID configured just above.
        db->exec("insert into standorte (systemid, standort, std, email) values ('SYSTEM000001', 'Werk Nord', 0, 'nord@werk.de')");
        site = db->scalar("select max(id) from standorte").toInt();
        CurrentUser.rstamm = 1;
        CurrentUser.LoggedIn = true;
    }
    void TearDown() override
    {
        // Closed first, before the base fixture tears down.
        other.reset();
        delete AccountSettingForm;  // made on its first use, on this test's data module
        UserManagerFixture::TearDown();
    }
    // %1 "bauer", %2 the group "Lager", %3 the department "Versand", %4 the training, %5 the site,
    // %6 the training with a certificate, %7 "lehr" (no expert).
    QString withIds(const char* text) const
    {
        QString s = QString::fromUtf8(text);
        const int ids[] = {worker, group, area, training, site, certified, trainee};
        for (int i = 0; i < 7; ++i)
            s.replace(u'%' + QString::number(i + 1), QString::number(ids[i]));
        return s;
    }
    QString certificateFile() const { return programDir_ + QStringLiteral("zertifikat.pdf"); }
    // The experts tab on one of "bauer"'s trainings.
    static void showTraining(TUserManagerForm& f, int sid)
    {
        // Puts the window on the experts tab, then makes the training with that sid the current
        // row of the trainings list.
        f.PageControl->setCurrentWidget(f.TabSheet_Experts);
        // ASSERT_TRUE returns only from this helper, so a failed locate is reported while the
        // caller goes on.
        ASSERT_TRUE(f.ZQuery_Schulungen.locate("sid", sid));
    }

    std::unique_ptr<platform::Connection> other;
    // The ids stay 0 until SetUp fills them.
    int worker = 0;
    int group = 0;
    int area = 0;
    int training = 0;
    int site = 0;
    int certified = 0;
    int trainee = 0;
};

using Form = TUserManagerForm;

TEST_F(StaleSaves, AChangeOfAWrittenColumnRefusesTheSaveAndOthersLetItThrough)
{
    // show is null for the cases that start on the user list with the worker selected. message and
    // prompts have defaults, so only cases with another refusal text or extra prompts set them.
    const struct Case {
        const char* name;
        std::function<void(Form&)> show;  // the window reads the record
        const char* elsewhere;            // workstation B, after that
        bool refused;
        std::function<QString(Form&)> save;  // A's edit and save; what the window shows afterwards
        const char* shown;                // expected of that
        const char* stored;               // the record afterwards
        const char* expected;
        QString message = rsrecordchangedelsewhere;  // of a refusal
        std::function<void(ScriptedInteraction&)> prompts = {};  // answered before it
    } cases[] = {
        // User details: names, mail and rights.
        {"user: B changed the last name, A the mail", nullptr, "update users set nachname = 'Neu' where id = %1", true,
         [](Form& f) {
             f.Edit_Email->setText("neu@werk.de");
             f.ToolButton_UserSaveClick();
             // The refused save rereads the record: the last name shows B's value, and A's mail is
             // not written.
             return f.Edit_Nachname->text();
         },
         "Neu", "select concat_ws('|', nachname, email) from users where id = %1", "Neu|h@werk.de"},
        {"user: B ticked a right, A changed the first name", nullptr, "update users set rrepe = 1 where id = %1", true,
         [](Form& f) {
             f.Edit_Vorname->setText("Fritz");
             f.ToolButton_UserSaveClick();
             // After the refusal the box shows the right B ticked, and the first name stays as it
             // was.
             return QString::number(f.CheckBox_U_RepE->isChecked());
         },
         "1", "select concat_ws('|', vorname, rrepe) from users where id = %1", "Hans|1"},
        {"user: B logged in, A changed the mail", nullptr, "update users set lastlogin = '2026-01-02 03:04:05' where id = %1",
         false,
         [](Form& f) {
             f.Edit_Email->setText("neu@werk.de");
             f.ToolButton_UserSaveClick();
             // The login time is no column the user save writes, so A's mail is stored and B's
             // login time is kept.
             return f.Edit_Email->text();
         },
         "neu@werk.de", "select concat_ws('|', email, lastlogin) from users where id = %1", "neu@werk.de|2026-01-02 03:04:05"},
        // The user's department and group, saved as they are picked.
        {"department: B picked one, A another", nullptr, "update users set area_id = %3 where id = %1", true,
         [](Form& f) {
             f.ComboBox_Areas->setCurrentIndex(f.ComboBox_Areas->findText("Montage"));
             f.ComboBox_AreasChange();
             // The pick saves at once and is refused, so the box returns to the department B
             // chose.
             return f.ComboBox_Areas->currentText();
         },
         "Versand", "select area_id from users where id = %1", "%3"},
        {"department: B changed the last name, A picked one", nullptr, "update users set nachname = 'Neu' where id = %1", false,
         [](Form& f) {
             f.ComboBox_Areas->setCurrentIndex(f.ComboBox_Areas->findText("Versand"));
             f.ComboBox_AreasChange();
             // This pick goes through, and the reread record also shows B's last name.
             return f.Edit_Nachname->text();
         },
         "Neu", "select concat_ws('|', area_id, nachname) from users where id = %1", "%3|Neu"},
        {"group: B put the user into it, A cleared it", nullptr, "update users set group_id = %2, rrepv = 1 where id = %1", true,
         [](Form& f) {
             f.ComboBox_Groups->setCurrentIndex(0);
             // Index 0 clears the group. The refusal keeps B's group, together with the right B
             // set.
             f.ComboBox_GroupsChange();
             return f.ComboBox_Groups->currentText();
         },
         "Lager", "select group_id from users where id = %1", "%2"},
        // Groups: rename, rights, delete.
        {"group rename: B renamed it", [](Form& f) { f.PageControl->setCurrentWidget(f.TabSheet_Groups); },
         "update `groups` set name = 'Lager Nord' where id = %2", true,
         [](Form& f) {
             f.EditGroup();
             // EditGroup asks for the new name, which the loop answers. The refused rename leaves
             // the list on B's name.
             return f.ZQuery_Groups.fieldByName("Gruppe").asString();
         },
         "Lager Nord", "select name from `groups` where id = %2", "Lager Nord"},
        {"group rename: B changed its rights", [](Form& f) { f.PageControl->setCurrentWidget(f.TabSheet_Groups); },
         "update `groups` set gadmin = 1 where id = %2", false,
         [](Form& f) {
             f.EditGroup();
             // A rights change does not block the rename: the name becomes the loop's answer, and
             // B's right stays.
             return QString::number(f.CheckBox_UG_gadmin->isChecked());
         },
         "1", "select concat_ws('|', name, gadmin) from `groups` where id = %2", "Halle|1"},
        {"group rights: B renamed it", [](Form& f) { f.PageControl->setCurrentWidget(f.TabSheet_Groups); },
         "update `groups` set name = 'Lager Nord' where id = %2", true,
         [](Form& f) {
             f.CheckBox_UG_gadmin->setChecked(true);
             f.ToolButton_GroupSaveClick();
             // The rights save is refused because the name changed. The list shows B's name, and
             // the box is cleared again.
             return f.ZQuery_Groups.fieldByName("Gruppe").asString() + u'|' + QString::number(f.CheckBox_UG_gadmin->isChecked());
         },
         "Lager Nord|0", "select concat_ws('|', name, gadmin) from `groups` where id = %2", "Lager Nord|0"},
        {"group rights: B gave it a member", [](Form& f) { f.PageControl->setCurrentWidget(f.TabSheet_Groups); },
         "update users set group_id = %2 where id = %1", false,
         [](Form& f) {
             f.CheckBox_UG_gadmin->setChecked(true);
             f.ToolButton_GroupSaveClick();
             // A new member does not block the rights save. The count shows the member, and the
             // join shows that the member's radmin follows the group's gadmin.
             return f.ZQuery_Groups.fieldByName("Count_UserAccounts").asString();
         },
         "1", "select concat_ws('|', g.gadmin, u.radmin) from `groups` g join users u on u.group_id = g.id where g.id = %2",
         "1|1"},
        {"group delete: B renamed it", [](Form& f) { f.PageControl->setCurrentWidget(f.TabSheet_Groups); },
         "update `groups` set name = 'Lager Nord' where id = %2", true,
         [](Form& f) {
             f.ToolButton_GroupDeleteClick();
             // Delete first asks, and the prompts entry answers Yes; it is then refused, and the
             // group remains.
             return f.ZQuery_Groups.fieldByName("Gruppe").asString();
         },
         "Lager Nord", "select count(*) from `groups` where id = %2", "1", rsrecordchangedelsewhere,
         [](ScriptedInteraction& ui) { ui.expectMessage(QStringLiteral("Gruppe „Lager“ löschen?"), platform::Answer::Yes); }},
        // Departments.
        {"department rename: B renamed it", [](Form& f) {
             f.PageControl->setCurrentWidget(f.TabSheet_Areas);
             // The department list is put on the department that B changes.
             f.ZQuery_Areas.locate("Abteilung", "Versand");
         },
         "update areas set name = 'Versand Süd' where id = %3", true,
         [](Form& f) {
             f.EditArea();
             // The refused rename leaves the list on B's name.
             return f.ZQuery_Areas.fieldByName("Abteilung").asString();
         },
         "Versand Süd", "select name from areas where id = %3", "Versand Süd"},
        {"department rename: B gave it a member", [](Form& f) {
             f.PageControl->setCurrentWidget(f.TabSheet_Areas);
             f.ZQuery_Areas.locate("Abteilung", "Versand");
         },
         "update users set area_id = %3 where id = %1", false,
         [](Form& f) {
             f.EditArea();
             // A new member lets the rename through, and the reread count shows the member.
             return f.ZQuery_Areas.fieldByName("Count_UserAccounts").asString();
         },
         "1", "select name from areas where id = %3", "Halle"},
        // Commands whose rule decides on more than they write, or whose work was done elsewhere.
        {"password: B reset it already, A resets it", nullptr, "update users set passwrd = NULL where id = %1", true,
         [](Form& f) {
             f.SpeedButton_DelUserPasswortClick();
             // Refused although the outcome would be the same. After rereading, the reset button
             // is disabled because no password is left.
             return QString::number(f.SpeedButton_DelUserPasswort->isEnabled());
         },
         "0", "select coalesce(passwrd, 'NULL') from users where id = %1", "NULL", rsrecordchangedelsewhere,
         [](ScriptedInteraction& ui) { ui.expectMessage("Benutzer „bauer“: Möchten Sie das Passwort zurücksetzen?", platform::Answer::Yes); }},
        {"expert: B made the user one already", [](Form& f) { selectUser(f, "lehr"); },
         "insert into experts (user_id, ex_active, datum) values (%7, 0, '2026-01-02 03:04:05')", true,
         [](Form& f) {
             f.ToolButton_UserExpertClick();
             // B's insert blocks A's with rsuc_recordalreadyexists, and the button is disabled
             // because the user is now an expert.
             return QString::number(f.ToolButton_UserExpert->isEnabled());
         },
         "0", "select count(*) from experts where user_id = %7", "1", UserManagerTexts::rsuc_recordalreadyexists},
        {"certificate: B stored one, A stores another", [this](Form& f) { showTraining(f, training); },
         "update schulungen set fanlage = 'von B' where id = %4", true,
         [](Form& f) {
             f.ToolButton_SchulungAddFileClick();
             // The prompts entry answers the open-file dialog. The store is refused, B's file
             // stays, the row shows a file and the add button goes disabled.
             return f.ZQuery_Schulungen.fieldByName("hasfile").asString() + u'|'
                    + QString::number(f.ToolButton_SchulungAddFile->isEnabled());
         },
         "1|0", "select concat_ws('|', fanlage, confirm) from schulungen where id = %4", "von B|0", rsrecordchangedelsewhere,
         [this](ScriptedInteraction& ui) { ui.expectOpenFile(certificateFile()); }},
        {"certificate: B removed it already, A removes it", [this](Form& f) { showTraining(f, certified); },
         "update schulungen set fanlage = NULL where id = %6", true,
         [](Form& f) {
             f.ToolButton_SchulungRemoveFileClick();
             // Removing a certificate that is already gone is refused too, and the row then shows
             // no file.
             return f.ZQuery_Schulungen.fieldByName("hasfile").asString();
         },
         "0", "select coalesce(fanlage, 'NULL') from schulungen where id = %6", "NULL"},
        {"certificate: B replaced it, A removes it", [this](Form& f) { showTraining(f, certified); },
         "update schulungen set fanlage = 'von B' where id = %6", true,
         [](Form& f) {
             f.ToolButton_SchulungRemoveFileClick();
             // A certificate that B replaced is not removed.
             return f.ZQuery_Schulungen.fieldByName("hasfile").asString();
         },
         "1", "select coalesce(fanlage, 'NULL') from schulungen where id = %6", "von B"},
        {"training delete: B confirmed it", [this](Form& f) { showTraining(f, training); },
         "update schulungen set confirm = 1 where id = %4", true,
         [](Form& f) {
             f.ToolButton_SchulungDeleteClick();
             // A training confirmed meanwhile is not deleted.
             return f.ZQuery_Schulungen.fieldByName("confirm").asString();
         },
         "1", "select count(*) from schulungen where id = %4", "1"},
        {"training delete: B stored a certificate", [this](Form& f) { showTraining(f, training); },
         "update schulungen set fanlage = 'von B' where id = %4", true,
         [](Form& f) {
             f.ToolButton_SchulungDeleteClick();
             // A training that gained a certificate meanwhile is not deleted.
             return f.ZQuery_Schulungen.fieldByName("hasfile").asString();
         },
         "1", "select count(*) from schulungen where id = %4", "1"},
        {"expert switch: B deactivated the user", [this](Form& f) { showTraining(f, training); },
         "update users set disact = 1 where id = %1", true,
         [](Form& f) {
             f.ToolButton_ExpertDisableClick();
             // Switching the expert off is refused after B deactivated the user. ex_active stays
             // set, and the button goes disabled.
             return QString::number(f.ToolButton_ExpertDisable->isEnabled());
         },
         "0", "select ex_active from experts where user_id = %1", "1"},
        {"expert delete: B stored a certificate", [this](Form& f) { showTraining(f, training); },
         "update schulungen set fanlage = 'von B' where id = %4", true,
         [](Form& f) {
             f.SpeedButton_DeleteExperteClick();
             // Deleting the expert is refused after the confirmation question, and both trainings
             // remain.
             return f.ZQuery_Schulungen.fieldByName("hasfile").asString();
         },
         "1", "select count(*) from schulungen where expert_id = %1", "2", rsrecordchangedelsewhere,
         [](ScriptedInteraction& ui) { ui.expectMessage(UserManagerTexts::rsreallydeleteexpert.text().arg("Hans Alt"), platform::Answer::Yes); }},
        {"expert delete: B added a training", [this](Form& f) { showTraining(f, training); },
         "insert into schulungen (expert_id, name, sdatum) values (%1, 'Kran', '2025-01-01')", true,
         [](Form& f) {
             f.SpeedButton_DeleteExperteClick();
             // A training B added also blocks the deletion. The count becomes three, and the
             // current row stays on Regal.
             return f.ZQuery_Schulungen.fieldByName("name").asString();
         },
         "Regal", "select count(*) from schulungen where expert_id = %1", "3", rsrecordchangedelsewhere,
         [](ScriptedInteraction& ui) { ui.expectMessage(UserManagerTexts::rsreallydeleteexpert.text().arg("Hans Alt"), platform::Answer::Yes); }},
        {"training delete: B deleted it", [this](Form& f) { showTraining(f, training); }, "delete from schulungen where id = %4", true,
         [](Form& f) {
             f.ToolButton_SchulungDeleteClick();
             // A training deleted elsewhere brings rsuc_traininggone. The list is reread, and its
             // current row moves to the training with a certificate, whose id %6 stands for.
             return f.ZQuery_Schulungen.fieldByName("sid").asString();
         },
         "%6", "select count(*) from schulungen where id = %4", "0", UserManagerTexts::rsuc_traininggone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case runs on the fixture that gtest set up; each later case rebuilds it, so no
        // case sees another case's changes.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        ScriptedInteraction ui;
        openManager(ui, [&](Form& f) {
            // Cases without show begin on the user tab with the worker selected.
            if (c.show)
                c.show(f);
            else
                selectUser(f, "bauer");
            // B's change comes after the window has read the record and before A's command.
            other->exec(withIds(c.elsewhere));
            // Renames answer the input box with "Halle".
            if (QString::fromLatin1(c.name).contains("rename:"))
                ui.expectInput(f.PageControl->currentWidget() == f.TabSheet_Groups ? "Gruppe bearbeiten" : "Abteilung bearbeiten",
                               "Halle");
            // Expectations are queued in the order the window raises them: the name input, then
            // the case's own prompts, then the refusal.
            if (c.prompts)
                c.prompts(ui);
            if (c.refused)
                ui.expectMessage(c.message);
            // save returns what the window shows after the command, and this must be the record as
            // it is stored now.
            EXPECT_EQ(c.save(f), withIds(c.shown)) << "the window shows the record as it is now";
            EXPECT_EQ(ui.pendingExpectations(), 0u);
        });
        // Checked after the manager has closed, on the fixture's connection.
        EXPECT_EQ(db->scalar(withIds(c.stored)).toString(), withIds(c.expected));
    }
}

TEST_F(StaleSaves, DialogsKeepTheirWindowOpenOnTheRecordAsItIsNow)
{
    // What A's dialog does after B's change: edits, presses OK, and hands back what it shows of
    // the column B changed, with whether it is still open.
    using Script = std::function<QString(QDialog&)>;
    // Each case opens one dialog, lets B change the row while the dialog is shown, and then runs
    // save. Where a refusal must keep the dialog open, shown joins the reread field with the
    // dialog's visibility.
    const struct Case {
        const char* name;
        const char* elsewhere;
        bool refused;
        const char* dialog;
        Script save;
        const char* shown;
        const char* stored;
        const char* expected;
    } cases[] = {
        {"training: B renamed it while A's dialog was open", "update schulungen set name = 'Regal B' where id = %4", true,
         "SchulungForm",
         [](QDialog& d) {
             auto& s = static_cast<TSchulungForm&>(d);
             s.ComboBox_Expired->setCurrentIndex(0);
             s.BitBtn1->click();
             // Choosing never expires is refused because B renamed the training. The dialog
             // rereads B's name and stays open, and the stored expiry is unchanged.
             return s.Edit_Name->text() + u'|' + QString::number(s.isVisible());
         },
         "Regal B|1", "select concat_ws('|', name, coalesce(expired, 'NULL')) from schulungen where id = %4",
         "Regal B|2026-03-01"},
        {"training: B confirmed it, A changed its title", "update schulungen set confirm = 1 where id = %4", true,
         "SchulungForm",
         [](QDialog& d) {
             auto& s = static_cast<TSchulungForm&>(d);
             s.Edit_Name->setText("Regal A");
             s.BitBtn1->click();
             // Confirm is a column this save writes, so A's title change is refused and the stored
             // title stays.
             return s.Edit_Name->text() + u'|' + QString::number(s.isVisible());
         },
         "Regal|1", "select concat_ws('|', name, confirm) from schulungen where id = %4", "Regal|1"},
        {"training: B stored a certificate, A changed the title", "update schulungen set fanlage = 'pdf' where id = %4", false,
         "SchulungForm",
         [](QDialog& d) {
             auto& s = static_cast<TSchulungForm&>(d);
             s.Edit_Name->setText("Regal A");
             s.BitBtn1->click();
             // A certificate is no column of this save, so the save goes through and the dialog
             // closes.
             return QString::number(s.isVisible());
         },
         "0", "select concat_ws('|', name, fanlage) from schulungen where id = %4", "Regal A|pdf"},
        {"site: B changed the mail, A the name", "update standorte set email = 'b@werk.de' where id = %5", true,
         "LocationEditForm",
         [](QDialog& d) {
             auto& e = static_cast<TLocationEditForm&>(d);
             e.Edit1->setText("Werk Süd");
             e.BitBtn1->click();
             // The name change is refused, and both fields are reread: the old name and B's mail.
             return e.Edit1->text() + u'|' + e.Edit2->text() + u'|' + QString::number(e.isVisible());
         },
         "Werk Nord|b@werk.de|1", "select concat_ws('|', standort, email) from standorte where id = %5", "Werk Nord|b@werk.de"},
        {"site: B renamed it, A changed the mail", "update standorte set standort = 'Werk B' where id = %5", true,
         "LocationEditForm",
         [](QDialog& d) {
             auto& e = static_cast<TLocationEditForm&>(d);
             e.Edit2->setText("a@werk.de");
             e.BitBtn1->click();
             // Refused; the dialog shows B's name, and the stored mail stays the old one.
             return e.Edit1->text() + u'|' + QString::number(e.isVisible());
         },
         "Werk B|1", "select concat_ws('|', standort, email) from standorte where id = %5", "Werk B|nord@werk.de"},
        {"site: B counted a mail, A changed the name", "update standorte set mailcount = 7 where id = %5", false,
         "LocationEditForm",
         [](QDialog& d) {
             auto& e = static_cast<TLocationEditForm&>(d);
             e.Edit1->setText("Werk Süd");
             e.BitBtn1->click();
             // mailcount is not written by the dialog, so the rename is stored and the dialog
             // closes.
             return QString::number(e.isVisible());
         },
         "0", "select concat_ws('|', standort, mailcount) from standorte where id = %5", "Werk Süd|7"},
        {"own account: B stored a language, A picks none", "update users set ulanguage = 'de' where id = %1", true,
         "AccountSettingForm",
         [](QDialog& d) {
             auto& a = static_cast<TAccountSettingForm&>(d);
             a.ComboBox_Language->setCurrentIndex(0);
             // setCurrentIndex does not emit activated, which Qt raises only on user interaction,
             // so the signal is sent by hand to run the language save. Index 0 is no language.
             Q_EMIT a.ComboBox_Language->activated(0);
             return a.ComboBox_Language->currentData().toString();
         },
         "de", "select coalesce(ulanguage, 'NULL') from users where id = %1", "de"},
        {"own account: B logged in, A picks German", "update users set lastlogin = '2026-01-02 03:04:05' where id = %1", false,
         "AccountSettingForm",
         [](QDialog& d) {
             auto& a = static_cast<TAccountSettingForm&>(d);
             // Looked up by item data rather than by position.
             const int german = a.ComboBox_Language->findData(QStringLiteral("de"));
             a.ComboBox_Language->setCurrentIndex(german);
             Q_EMIT a.ComboBox_Language->activated(german);
             return a.ComboBox_Language->currentData().toString();
         },
         "de", "select concat_ws('|', ulanguage, lastlogin) from users where id = %1", "de|2026-01-02 03:04:05"},
        // A confirmation is of the training as the list shows it, with its data and certificate.
        {"own account: B renamed the training, A confirms it", "update schulungen set name = 'Regal B' where id = %4", true,
         "AccountSettingForm",
         [this](QDialog& d) {
             auto& a = static_cast<TAccountSettingForm&>(d);
             // The confirm button acts on the current row, so the training is located first.
             EXPECT_TRUE(a.ZQuery_Schulungen.locate("sid", training));
             a.ToolButton_SchulungConfirmData->click();
             // Refused; the list shows B's name, and confirm stays 0.
             return a.ZQuery_Schulungen.fieldByName("name").asString();
         },
         "Regal B", "select concat_ws('|', name, confirm) from schulungen where id = %4", "Regal B|0"},
        {"own account: B stored a certificate, A confirms the training", "update schulungen set fanlage = 'von B' where id = %4",
         true, "AccountSettingForm",
         [this](QDialog& d) {
             auto& a = static_cast<TAccountSettingForm&>(d);
             EXPECT_TRUE(a.ZQuery_Schulungen.locate("sid", training));
             a.ToolButton_SchulungConfirmData->click();
             // After the refusal the list shows the file B stored, so viewing it is enabled.
             return QString::number(a.ToolButton_SchulungViewFile->isEnabled());
         },
         "1", "select concat_ws('|', fanlage, confirm) from schulungen where id = %4", "von B|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        const QString dialog = QString::fromLatin1(c.dialog);
        // The own-account dialog shows the current user, so it is pointed at the worker.
        if (dialog == "AccountSettingForm")
            CurrentUser.Id = worker;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            // B's change runs inside the script, after the dialog has read the row.
            other->exec(withIds(c.elsewhere));
            if (c.refused)
                ui.expectMessage(rsrecordchangedelsewhere);
            EXPECT_EQ(c.save(d), withIds(c.shown)) << "the dialog shows the record as it is now";
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            // Closes a dialog that is still open after a refusal, so that the Show call below
            // returns.
            if (d.isVisible())
                d.reject();
        }, dialog);
        // The training dialog edits the existing Regal training, so no expert is passed.
        if (dialog == "SchulungForm")
            ShowSchulungForm(training, -1);
        else if (dialog == "LocationEditForm")
            ShowLocationEditForm(site);
        else
            ShowAccountSettingForm();
        EXPECT_EQ(db->scalar(withIds(c.stored)).toString(), withIds(c.expected));
    }
}

// A runs a command in a window, then a second one on another row as the window shows it. B
// changes that row before A's first command (the window's read after the command shows B's
// change, and the second command acts on what it shows) or between the two commands (the
// second is refused, B's change stays and the window shows it).
TEST_F(StaleSaves, TheSecondCommandOfAWindowActsOnWhatItShows)
{
    // BeforeFirst puts B's change before A's first command; Between puts it after that command and
    // before the second.
    enum When { BeforeFirst, Between };
    using Step = std::function<void(QDialog&)>;
    // Casts the dialog the script receives to the window of the case.
    const auto manager = [](QDialog& d) -> Form& { return static_cast<Form&>(d); };
    const auto account = [](QDialog& d) -> TAccountSettingForm& { return static_cast<TAccountSettingForm&>(d); };
    // First command on the user tab: a mail change of the worker, which saves and rereads the
    // list.
    const Step saveBauer = [&](QDialog& d) {
        selectUser(manager(d), "bauer");
        manager(d).Edit_Email->setText("neu@werk.de");
        manager(d).ToolButton_UserSaveClick();
    };
    // Moves the list to the trainee, the row of the second command.
    const Step onLehr = [&](QDialog& d) { selectUser(manager(d), "lehr"); };
    // First command on the training tab: removing the certificate of the training that has one.
    const Step removeStaplerCertificate = [&](QDialog& d) {
        showTraining(manager(d), certified);
        manager(d).ToolButton_SchulungRemoveFileClick();
    };
    const Step onRegal = [&](QDialog& d) { showTraining(manager(d), training); };
    const Step deleteTraining = [&](QDialog& d) { manager(d).ToolButton_SchulungDeleteClick(); };
    // Confirms whichever training is the current row of the own-account list.
    const Step confirmTraining = [&](QDialog& d) { account(d).ToolButton_SchulungConfirmData->click(); };
    const Step confirmRegal = [&](QDialog& d) {
        EXPECT_TRUE(account(d).ZQuery_Schulungen.locate("sid", training));
        confirmTraining(d);
    };
    const Step onOwnStapler = [&](QDialog& d) { EXPECT_TRUE(account(d).ZQuery_Schulungen.locate("sid", certified)); };
    // Builds a step that picks an entry of a combo box by its text and then calls the change
    // handler. Both are taken as pointers to members, so one helper serves groups and departments.
    const auto pick = [&](QComboBox* Form::*box, void (Form::*change)(), const char* name) {
        return [=](QDialog& d) {
            Form& f = manager(d);
            (f.*box)->setCurrentIndex((f.*box)->findText(QString::fromUtf8(name)));
            (f.*change)();
        };
    };
    // first and second are A's commands, and on selects the row of the second one between them.
    // elsewhere may hold several statements, which B runs in order, and shown reads what the
    // window shows of B's change.
    const struct Case {
        const char* name;
        const char* window;
        Step first;
        std::vector<const char*> elsewhere;  // B's statements
        When when;
        Step on;  // A selects the row of the second command
        Step second;
        std::function<QString(QDialog&)> shown;  // what the window shows of B's change
        const char* expectedShown;
        const char* stored;
        const char* expected;
    } cases[] = {
        // User details: the department and group boxes show what the list read.
        {"user: B put lehr into a group made meanwhile, before A saved bauer; A picks Lager for lehr", "UserManagerForm",
         saveBauer,
         {"insert into `groups` (locid, name) values (1, 'Neu')",
          "update users set group_id = (select max(id) from `groups`) where id = %7"},
         BeforeFirst, onLehr, pick(&Form::ComboBox_Groups, &Form::ComboBox_GroupsChange, "Lager"),
         [&](QDialog& d) { return manager(d).ComboBox_Groups->currentText(); }, "Neu",
         "select g.name from users u join `groups` g on g.id = u.group_id where u.id = %7", "Lager"},
        {"user: B renamed lehr's group, before A saved bauer; A picks Lager for lehr", "UserManagerForm", saveBauer,
         {"insert into `groups` (locid, name) values (1, 'Alt')",
          "update users set group_id = (select max(id) from `groups`) where id = %7",
          "update `groups` set name = 'Umbenannt' where name = 'Alt'"},
         BeforeFirst, onLehr, pick(&Form::ComboBox_Groups, &Form::ComboBox_GroupsChange, "Lager"),
         [&](QDialog& d) { return manager(d).ComboBox_Groups->currentText(); }, "Umbenannt",
         "select g.name from users u join `groups` g on g.id = u.group_id where u.id = %7", "Lager"},
        {"user: B put lehr into a department made meanwhile, before A saved bauer; A picks Montage", "UserManagerForm",
         saveBauer,
         {"insert into areas (locid, name) values (1, 'Halle')", "update users set area_id = (select max(id) from areas) where id = %7"},
         BeforeFirst, onLehr, pick(&Form::ComboBox_Areas, &Form::ComboBox_AreasChange, "Montage"),
         [&](QDialog& d) { return manager(d).ComboBox_Areas->currentText(); }, "Halle",
         "select a.name from users u join areas a on a.id = u.area_id where u.id = %7", "Montage"},
        {"user: B put lehr into Versand after A saved bauer; A picks Montage", "UserManagerForm", saveBauer,
         {"update users set area_id = %3 where id = %7"}, Between, onLehr,
         pick(&Form::ComboBox_Areas, &Form::ComboBox_AreasChange, "Montage"),
         [&](QDialog& d) { return manager(d).ComboBox_Areas->currentText(); }, "Versand",
         "select area_id from users where id = %7", "%3"},
        // Groups and departments: a rename after a save.
        {"group: A saved Lager's rights, then B renamed it; A renames it", "UserManagerForm",
         [&](QDialog& d) {
             // Saves a right of the group. B's rename comes after this save, so the rename A tries
             // next is refused and the stored right stays.
             manager(d).PageControl->setCurrentWidget(manager(d).TabSheet_Groups);
             manager(d).CheckBox_UG_RepE->setChecked(true);
             manager(d).SaveGroup();
         },
         {"update `groups` set name = 'Lager Nord' where id = %2"}, Between, [](QDialog&) {},
         [&](QDialog& d) { manager(d).EditGroup(); },
         [&](QDialog& d) { return manager(d).ZQuery_Groups.fieldByName("Gruppe").asString(); }, "Lager Nord",
         "select concat_ws('|', name, grepe) from `groups` where id = %2", "Lager Nord|1"},
        // Trainings: a second command on another training of the same expert.
        {"training: A removed Stapler's certificate, then B confirmed Regal; A deletes Regal", "UserManagerForm",
         removeStaplerCertificate,
         {"update schulungen set confirm = 1 where id = %4"}, Between,
         onRegal, deleteTraining, [&](QDialog& d) { return manager(d).ZQuery_Schulungen.fieldByName("confirm").asString(); }, "1",
         "select confirm from schulungen where id = %4", "1"},
        {"training: B confirmed Regal before A removed Stapler's certificate; A deletes Regal", "UserManagerForm",
         removeStaplerCertificate,
         {"update schulungen set confirm = 1 where id = %4"}, BeforeFirst,
         onRegal, deleteTraining, [&](QDialog& d) { return manager(d).ZQuery_Schulungen.fieldByName("confirm").asString(); }, "1",
         "select count(*) from schulungen where id = %4", "0"},
        // The own account: confirming one training, then another.
        {"own account: A confirmed Regal, then B renamed Stapler; A confirms Stapler", "AccountSettingForm",
         confirmRegal,
         {"update schulungen set name = 'Stapler B' where id = %6"}, Between,
         onOwnStapler, confirmTraining,
         [&](QDialog& d) { return account(d).ZQuery_Schulungen.fieldByName("name").asString(); }, "Stapler B",
         "select concat_ws('|', name, confirm) from schulungen where id = %6", "Stapler B|-1"},
        {"own account: B declined Stapler before A confirmed Regal; A confirms Stapler", "AccountSettingForm",
         confirmRegal,
         {"update schulungen set confirm = 0 where id = %6"}, BeforeFirst,
         onOwnStapler, confirmTraining,
         [&](QDialog& d) { return QString::number(account(d).ToolButton_SchulungNotConfirmData->isEnabled()); }, "0",
         "select confirm from schulungen where id = %6", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        const QString window = QString::fromLatin1(c.window);
        if (window == "AccountSettingForm")
            CurrentUser.Id = worker;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            // B's statements run in the listed order, each with the ids put in.
            const auto elsewhere = [&] {
                for (const char* statement : c.elsewhere)
                    other->exec(withIds(statement));
            };
            // Before the first command, so the reread that follows that command already carries
            // B's change.
            if (c.when == BeforeFirst)
                elsewhere();
            c.first(d);
            // A failed assertion ends this script at once.
            ASSERT_EQ(ui.pendingExpectations(), 0u) << "the first command is not refused";
            if (c.when == Between)
                elsewhere();
            // Moves A to the row of the second command; the group case leaves the row as it is.
            c.on(d);
            // B's change is already shown, so the second command acts on it and goes through: the
            // pick is stored, or the training shown as confirmed is deleted.
            if (c.when == BeforeFirst) {
                EXPECT_EQ(c.shown(d), withIds(c.expectedShown)) << "the window shows the row as read after the first command";
            } else {
                // In the Between cases the second command is refused; the group rename asks for
                // the name before the refusal.
                if (QString::fromLatin1(c.name).contains("renames"))
                    ui.expectInput("Gruppe bearbeiten", "Halle");
                ui.expectMessage(rsrecordchangedelsewhere);
            }
            c.second(d);
            // After the refusal the window has reread the row.
            if (c.when == Between) {
                EXPECT_EQ(c.shown(d), withIds(c.expectedShown)) << "the window shows the row as it is now";
            }
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            // The manager is closed with its own button and the account dialog is rejected, so the
            // Show call returns.
            if (window == "UserManagerForm")
                manager(d).BitBtn1->click();
            else
                d.reject();
        }, window);
        // Account cases open the own-account dialog for the worker; all other cases open the user
        // manager.
        if (window == "AccountSettingForm")
            ShowAccountSettingForm();
        else
            ShowUserManagerForm();
        EXPECT_EQ(db->scalar(withIds(c.stored)).toString(), withIds(c.expected));
    }
}

}  // namespace
