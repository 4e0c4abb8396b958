/*
 * Checks that each command of the administration, document and account windows refuses when the
 * current user lacks the right it needs, and that it writes nothing. The fixture fills sites,
 * users, an expert, a training, a group, a department and templates. It then grants every right
 * and opens a second connection, through which snapshot reads the tables the commands could
 * change. Needs names a command's right; take removes it from the user and refusal builds the
 * message expected for it. Two table-driven tests walk through the commands; a third checks the
 * wording of one command of each kind of check, in German and in English.
 */
#include "TestPaths.h"
#include "UserManagerFixture.h"

#include "support/NoRightTexts.h"

#include "admin/AppOptionen.h"
#include "admin/LocationEdit.h"
#include "admin/Locations.h"
#include "admin/SQLViewer.h"
#include "admin/Schulung.h"
#include "admin/prg_updates.h"

#include "core/AccountApply.h"
#include "core/WriteGuard.h"

#include "documents/DruckenDialog.h"
#include "documents/EditMailAdressen.h"
#include "documents/EditMailTemplate.h"
#include "documents/FormularManager.h"
#include "documents/MailTemplates.h"

#include "repairs/ReparaturClosed.h"

#include "platform/text/Translation.h"

#include <QPlainTextEdit>
#include <QScopeGuard>

using testsupport::ScriptedInteraction;

namespace {

// Every command of the administration and documents windows, called without its right by a user
// who holds every other one: the refusal at the command's own entry, and nothing written.
class CommandRights : public UserManagerFixture {
protected:
    void SetUp() override
    {
        UserManagerFixture::SetUp();
        AppConfig.SystemID = QStringLiteral("SysR00000001");
        // Two sites of the current system ID, Site as the default (std 1) and OtherSite as the
        // other.
        db->exec(QStringLiteral("insert into standorte (id, systemid, standort, std) values (%1, '%2', 'Werk Nord', 1), "
                                "(%3, '%2', 'Werk Süd', 0)")
                     .arg(Site)
                     .arg(AppConfig.SystemID)
                     .arg(OtherSite));
        // worker has an active account; pending has none, so the rows that activate an account or
        // make an expert select "neu".
        worker = addUser("bauer", "account = 1, passwrd = 'x', vorname = 'Hans'");
        pending = addUser("neu", "account = 0");
        addExpert(worker, 1);
        addTraining(worker, "Regal", 0);
        // A list-settings row of another user, which snapshot compares.
        db->exec(QStringLiteral("insert into usersets (users_id, dbg) values (%1, 210)").arg(worker));
        db->exec("insert into `groups` (locid, name) values (1, 'Lager')");
        db->exec("insert into areas (locid, name) values (1, 'Versand')");
        db->exec("insert into templates (locid, hgroup, ugroup, template, public, std) values (1, 1000, 1010, 'Eingang', 0, 0)");
        db->exec("insert into mailtemplates (locid, hgroup, bezeichnung, subject, body, public, std) "
                 "values (1, 1000, 'Vorlage', 'Betreff', 'Text', 0, 0)");
        // Every right is granted only after the inserts, so each command starts with all rights
        // but the one it needs.
        grantAll();
        other = db->newConnection();
    }
    void TearDown() override
    {
        other.reset();
        UserManagerFixture::TearDown();
    }

    // Restores every right that take can remove and the super administrator flag, so one row's
    // refusal does not carry into the next.
    static void grantAll()
    {
        for (UserRight right : {&TUser::radmin, &TUser::ruserm, &TUser::rstamm, &TUser::rfrmdsgn, &TUser::rmailtempl})
            CurrentUser.*right = 1;
        CurrentUser.SuperAdmin = true;
    }

    // Every row of the tables the commands write, read on a second connection; of the list
    // settings those of the other users (the window keeps its own user's).
    QString snapshot()
    {
        QString all;
        for (const char* table : {"users", "`groups`", "areas", "experts", "schulungen", "standorte", "templates",
                                  "mailtemplates", "usersets where users_id <> :me"}) {
            platform::Query q(other.get());
            // `order by 1` sorts on the first column so that two snapshots list the rows in the
            // same order.
            q.sql().add(QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table)));
            // Only the usersets entry names :me; it is bound to the current user so that user's
            // own settings, which the window stores, are left out.
            if (q.sql().text().contains(QLatin1String(":me")))
                q.setParam(QStringLiteral("me"), CurrentUser.Id);
            q.open();
            all += QLatin1String(table) + u':';
            for (q.first(); !q.eof(); q.next())
                for (int i = 0; i < q.fieldCount(); ++i)
                    all += q.field(i).asString() + u'|';
            all += u'\n';
        }
        return all;
    }

    int worker = 0;
    int pending = 0;
    std::unique_ptr<platform::Connection> other;
};

// The right a command needs: one of the user's rights (or either of two), or the super administrator.
struct Needs {
    UserRight right = nullptr;  // null: the super administrator
    UserRight orRight = nullptr;
};

// A null right stands for the super administrator, whose flag is then cleared; otherwise the one
// or two rights are set to 0.
void take(const Needs& needs)
{
    if (!needs.right)
        CurrentUser.SuperAdmin = false;
    for (UserRight right : {needs.right, needs.orRight})
        if (right)
            CurrentUser.*right = 0;
}

// The message the command must show: the super-admin text, or the right message naming one right
// or the two alternatives.
QString refusal(const Needs& needs)
{
    if (!needs.right)
        return testsupport::noSuperAdminMessage();
    return needs.orRight ? testsupport::noRightMessage({needs.right, needs.orRight})
                         : testsupport::noRightMessage({needs.right});
}

TEST_F(CommandRights, UserManagerCommandsRefuseWithoutTheUserManagerRight)
{
    using Form = TUserManagerForm;
    // Each row names the page to show, the login to select on the users page (empty for none) and
    // the member function to call directly, bypassing the buttons.
    const struct {
        const char* name;
        QWidget* Form::*tab;
        const char* select;  // login of the users tab, or empty
        void (Form::*command)();
    } commands[] = {
        {"save user", &Form::TabSheet_User, "bauer", &Form::ToolButton_UserSaveClick},
        {"new user", &Form::TabSheet_User, "bauer", &Form::ToolButton_UserNewClick},
        {"activate account", &Form::TabSheet_User, "neu", &Form::ToolButton_UserAccountClick},
        {"make expert", &Form::TabSheet_User, "neu", &Form::ToolButton_UserExpertClick},
        {"department", &Form::TabSheet_User, "bauer", &Form::ComboBox_AreasChange},
        {"group", &Form::TabSheet_User, "bauer", &Form::ComboBox_GroupsChange},
        {"reset password", &Form::TabSheet_User, "bauer", &Form::SpeedButton_DelUserPasswortClick},
        {"delete settings", &Form::TabSheet_User, "bauer", &Form::SpeedButton_DelUserSettingsClick},
        {"deactivate", &Form::TabSheet_User, "bauer", &Form::SpeedButton_DisableUserClick},
        {"expert on/off", &Form::TabSheet_Experts, "", &Form::ToolButton_ExpertDisableClick},
        {"delete expert", &Form::TabSheet_Experts, "", &Form::SpeedButton_DeleteExperteClick},
        {"new training", &Form::TabSheet_Experts, "", &Form::ToolButton_SchulungNewClick},
        {"edit training", &Form::TabSheet_Experts, "", &Form::ToolButton_SchulungEditClick},
        {"delete training", &Form::TabSheet_Experts, "", &Form::ToolButton_SchulungDeleteClick},
        {"add certificate", &Form::TabSheet_Experts, "", &Form::ToolButton_SchulungAddFileClick},
        {"remove certificate", &Form::TabSheet_Experts, "", &Form::ToolButton_SchulungRemoveFileClick},
        {"new group", &Form::TabSheet_Groups, "", &Form::ToolButton_GroupNewClick},
        {"rename group", &Form::TabSheet_Groups, "", &Form::EditGroup},
        {"save group", &Form::TabSheet_Groups, "", &Form::ToolButton_GroupSaveClick},
        {"delete group", &Form::TabSheet_Groups, "", &Form::ToolButton_GroupDeleteClick},
        {"new department", &Form::TabSheet_Areas, "", &Form::ToolButton_AreaNewClick},
        {"rename department", &Form::TabSheet_Areas, "", &Form::EditArea},
        {"delete department", &Form::TabSheet_Areas, "", &Form::ToolButton_AreaDelClick},
    };
    ScriptedInteraction ui;
    openManager(ui, [&](Form& f) {
        // Taken in the open window: opening and closing store the list settings.
        const QString before = snapshot();
        for (const auto& c : commands) {
            SCOPED_TRACE(c.name);
            f.PageControl->setCurrentWidget(f.*c.tab);
            // An empty string has a zero first character, so no user is selected.
            if (*c.select)
                selectUser(f, QString::fromLatin1(c.select));
            // The right taken away while the window is open (another workstation's change, or a
            // button state that lies): the command itself refuses.
            CurrentUser.ruserm = 0;
            ui.expectMessage(testsupport::noRightMessage({&TUser::ruserm}));
            (f.*c.command)();
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            // The right and the users page come back before the next row, so each row starts from
            // the same state.
            CurrentUser.ruserm = 1;
            f.PageControl->setCurrentWidget(f.TabSheet_User);
        }
        // Compared as std::string so a failure prints both snapshots as text.
        EXPECT_EQ(snapshot().toStdString(), before.toStdString());
    });
}

TEST_F(CommandRights, WindowsAndDialogCommandsRefuseWithoutTheirRight)
{
    // The forms are built once and shared by the rows; the lambdas take them by reference.
    TLocationsForm sites;
    TLocationEditForm siteDialog;
    TEditMailAdressenForm addresses;
    TSchulungForm training;
    TAppOptionenForm options;
    TSQLViewerForm viewer;
    TUpdatesForm updates;
    TFormularManagerForm templates;
    TDruckenDialogForm print;
    TMailTemplatesForm mailTemplates;
    TEditMailTemplateForm mailTemplate;
    TAccountApplyForm apply;
    const struct {
        const char* name;
        Needs needs;
        std::function<void()> command;
    } commands[] = {
        {"open user manager", {&TUser::ruserm}, [] { ShowUserManagerForm(); }},
        {"save training", {&TUser::ruserm}, [&] {
             // -1 and the worker as expert make the save a new training for an existing expert.
             SchulungEditID = -1;
             SchulungExpertID = worker;
             training.Edit_Name->setText("Regal");
             training.BitBtn1Click();
         }},
        {"open sites", {&TUser::rstamm}, [] { ShowLocationsForm(TLocationsForm::Manage); }},
        {"add site", {&TUser::radmin}, [&] { sites.ToolButton_AddClick(); }},
        {"edit site", {&TUser::rstamm}, [&] { sites.ToolButton_EditClick(); }},
        {"default site", {&TUser::radmin}, [&] { sites.ToolButton_SetStdClick(); }},
        {"open site dialog", {&TUser::radmin}, [] { ShowLocationEditForm(-1); }},
        {"store new site", {&TUser::radmin}, [&] {
             // -1 stores a new site; the next row uses OtherSite to store an existing one.
             LocationEditID = -1;
             siteDialog.Edit1->setText("Werk Ost");
             siteDialog.BitBtn1Click();
         }},
        {"store site", {&TUser::rstamm}, [&] {
             LocationEditID = OtherSite;
             siteDialog.Edit1->setText("Werk West");
             siteDialog.BitBtn1Click();
         }},
        {"open mail addresses", {&TUser::rstamm}, [] { ShowEditMailAdressen(Site); }},
        {"store mail addresses", {&TUser::rstamm}, [&] {
             MailAdressenLocationID = Site;
             MailAdressenChanged = true;
             addresses.BitBtn_OKClick();
         }},
        {"open options", {}, [] { ShowAppOptionenForm(); }},
        {"save options", {}, [&] { options.BitBtn2Click(); }},
        {"archive settings", {}, [&] { options.BitBtn3Click(); }},
        {"execute SQL", {}, [&] {
             // A statement that would empty the departments table, which the final snapshot would
             // show if it ran.
             viewer.SQLCommandEdit->setPlainText("delete from areas");
             viewer.BitBtn2Click();
         }},
        {"install updates", {}, [&] { updates.BitBtn_updatesClick(); }},
        {"open template manager", {&TUser::rfrmdsgn}, [] { documents::ShowFormularManager(); }},
        {"bind template", {&TUser::rfrmdsgn}, [&] { templates.ToolButton_AddTemplateClick(); }},
        {"bind unused template", {&TUser::rfrmdsgn}, [&] { templates.ListBoxDblClick(); }},
        {"rename template", {&TUser::rfrmdsgn}, [&] { templates.ToolButton_EditTemplateClick(); }},
        {"unbind template", {&TUser::rfrmdsgn}, [&] { templates.ToolButton_DelTemplateClick(); }},
        {"default template", {&TUser::rfrmdsgn}, [&] { templates.ToolButton_SetStarClick(); }},
        {"publish template", {&TUser::rfrmdsgn}, [&] { templates.ToolButton_SetPublicClick(); }},
        {"design template", {&TUser::rfrmdsgn}, [&] { templates.TreeView1DblClick(); }},
        {"archive templates", {&TUser::rfrmdsgn}, [&] { templates.ToolButton_ZipClick(); }},
        {"design in print dialog", {&TUser::rfrmdsgn}, [&] { print.SpeedButton_DesignerClick(); }},
        {"open mail templates", {&TUser::rmailtempl}, [] { ShowMailTemplates(); }},
        {"new mail template", {&TUser::rmailtempl}, [&] { mailTemplates.ToolButton_AddTemplateClick(); }},
        {"edit mail template", {&TUser::rmailtempl}, [&] { mailTemplates.ToolButton_EditTemplateClick(); }},
        {"delete mail template", {&TUser::rmailtempl}, [&] { mailTemplates.ToolButton_DelTemplateClick(); }},
        {"default mail template", {&TUser::rmailtempl}, [&] { mailTemplates.ToolButton_SetStarClick(); }},
        {"publish mail template", {&TUser::rmailtempl}, [&] { mailTemplates.ToolButton_SetPublicClick(); }},
        {"store mail template", {&TUser::rmailtempl}, [&] {
             MailTemplateEditID = -1;
             mailTemplate.Edit1->setText("Neu");
             mailTemplate.BitBtn_OKClick();
         }},
        {"apply for another login", {&TUser::radmin, &TUser::ruserm}, [&] {
             apply.Edit1->setText("fremd");
             apply.Edit2->setText("Eva");
             apply.Edit3->setText("Fremd");
             apply.Edit4->setText("eva@werk.de");
             apply.ApplyForAccount();
         }},
    };
    // Taken once before all rows; every refusal must leave it unchanged.
    const QString before = snapshot();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        grantAll();
        take(c.needs);
        // A new scripted interaction for each row, so an expectation left over from one row cannot
        // satisfy the next.
        ScriptedInteraction ui;
        ui.expectMessage(refusal(c.needs));
        c.command();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    EXPECT_EQ(snapshot().toStdString(), before.toStdString());
}

// One command of each kind of check: its refusal names exactly the rights it needs, as the user
// manager shows them, and where they are granted; in German and in English.
TEST_F(CommandRights, RefusalNamesTheRightsTheCommandNeedsAndWhereTheyAreGranted)
{
    TAccountApplyForm apply;
    TReparaturClosedForm order;
    TUpdatesForm updates;
    // The path the super-admin message names for the default password.
    const QString file = AppConfig.ConfigDir + "installation.cfg";
    const QString grantedDe = "Rechte vergibt unter Programm > Benutzer Verwaltung ein Benutzer mit dem Recht "
                              "„Admin > Benutzerverwaltung“; sie gelten ab der nächsten Anmeldung.";
    const QString grantedEn = "Rights are granted under Program > User Management by a user with the right "
                              "“Admin > User management”; they apply from the next login.";
    const QString noRightDe = "Sie haben keine Berechtigung für diese Funktion\n";
    const QString noRightEn = "You do not have permission for this function\n";
    const struct {
        const char* name;
        Needs needs;
        std::function<void()> command;
        QString german, english;
    } cases[] = {
        {"single right: open user manager", {&TUser::ruserm}, [] { ShowUserManagerForm(); },
         noRightDe + "Dafür braucht es das Recht „Admin > Benutzerverwaltung“.\n" + grantedDe,
         noRightEn + "This needs the right “Admin > User management”.\n" + grantedEn},
        {"any of two: apply for another login", {&TUser::radmin, &TUser::ruserm}, [&] {
             apply.Edit1->setText("fremd");
             apply.Edit2->setText("Eva");
             apply.Edit3->setText("Fremd");
             apply.Edit4->setText("eva@werk.de");
             apply.ApplyForAccount();
         },
         noRightDe + "Dafür braucht es eines der Rechte „Admin > Administration“ oder „Admin > Benutzerverwaltung“.\n" + grantedDe,
         noRightEn + "This needs one of the rights “Admin > Administration” or “Admin > User management”.\n" + grantedEn},
        {"right or expert: save repair order", {&TUser::rrepe}, [&] { order.BitBtn1Click(); },
         noRightDe + "Dafür braucht es das Recht „Module > Reparaturen > bearbeiten“.\n"
                     "Ein qualifizierter Experte darf es auch ohne dieses Recht.\n" + grantedDe,
         noRightEn + "This needs the right “Modules > Repairs > Edit”.\nA qualified expert may do it without this right.\n"
             + grantedEn},
        {"super administrator: install updates", {}, [&] { updates.BitBtn_updatesClick(); },
         noRightDe + "Dafür braucht es das Super Admin Passwort.\nEine neue Installation übernimmt das Passwort aus dem "
                     "Eintrag „DefaultAdminPassword“ im Abschnitt [Installation] der Datei\n" + file
             + "\nGeändert wird es unter Programm > Admistration > Passwort Super Admin ändern.",
         noRightEn + "This needs the Super Admin password.\nA new installation takes the password from the entry "
                     "\"DefaultAdminPassword\" in section [Installation] of the file\n" + file
             + "\nIt is changed under Program > Administration > Change Super Admin Password."},
    };
    // Clearing the translation on every exit, also after a failed ASSERT, leaves the program in
    // German.
    const auto german = qScopeGuard([] { platform::Translation::clear(); });
    for (const char* language : {"de", "en"}) {
        if (QString(language) == "de")
            platform::Translation::clear();  // German is the source language
        else
            ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in " << language);
            grantAll();
            // With the expert flag off and the repair right granted, the repair order is refused
            // only because take removes that right.
            CurrentUser.IsExpert = false;
            CurrentUser.rrepe = 1;
            take(c.needs);
            ScriptedInteraction ui;
            ui.expectMessage(QString(language) == "de" ? c.german : c.english);
            c.command();
            EXPECT_EQ(ui.pendingExpectations(), 0u);
            // Exactly one message was shown, and it was a warning.
            ASSERT_EQ(ui.messages().size(), 1u);
            EXPECT_EQ(ui.messages().front().kind, platform::MessageKind::Warning);
        }
    }
}

}  // namespace
