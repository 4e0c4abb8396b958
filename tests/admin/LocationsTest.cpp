#include "AccountFixture.h"

#include "support/NoRightTexts.h"

#include "admin/LocationEdit.h"
#include "admin/Locations.h"
#include "admin/LocationEdit_resstrings.h"
#include "admin/Locations_resstrings.h"

#include "core/Hooks.h"

#include "documents/EditMailAdressen.h"

#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QToolBar>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class Locations : public AccountFixture {
protected:
    // "chef" (administrator with the master-data right) logged in at Werk Nord.
    void startAsAdmin(ScriptedInteraction& ui, const QString& rights = QStringLiteral("radmin = 1, rstamm = 1"))
    {
        chef = addUser("chef", "pw", rights + QStringLiteral(", email = 'chef@werk.de', ruserm = 0"));
        ASSERT_TRUE(startWithModule(ui));
        login(ui, "chef", "pw");
        ASSERT_TRUE(CurrentUser.LoggedIn);
    }
    // Opens the sites window from the menu, runs `inside` and closes it with its button.
    void openSites(ScriptedInteraction& ui, const std::function<void(TLocationsForm&)>& inside)
    {
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TLocationsForm&>(d);
            inside(f);
            if (f.isVisible())
                f.BitBtn1->click();
        }, "LocationsForm");
        form->MnuLocations->trigger();
    }
    // The site dialog from the add or edit button: `inside` fills and confirms it (expecting its
    // prompts first); a dialog still open afterwards is cancelled.
    void editSite(ScriptedInteraction& ui, QToolButton* button, const std::function<void(TLocationEditForm&)>& inside)
    {
        ui.expectDialog([&](QDialog& d) {
            auto& e = static_cast<TLocationEditForm&>(d);
            inside(e);
            if (e.isVisible())
                e.done(TLocationEditForm::ResultCancel);  // closed by the test: no question
        }, "LocationEditForm");
        button->click();
    }
    static QStringList shownSites(TLocationsForm& f)
    {
        QStringList names;
        const int recNo = f.ZQuery_Standorte.recNo();
        for (f.ZQuery_Standorte.first(); !f.ZQuery_Standorte.eof(); f.ZQuery_Standorte.next())
            names << f.ZQuery_Standorte.fieldByName("standort").asString();
        f.ZQuery_Standorte.moveTo(recNo);
        return names;
    }
    int chef = 0;
};

TEST_F(Locations, CommandNeedsTheMasterDataRight)
{
    ScriptedInteraction ui;
    startAsAdmin(ui, "radmin = 1, rstamm = 0");
    EXPECT_FALSE(form->MnuLocations->isEnabled());
    ui.expectMessage(testsupport::noRightMessage({&TUser::rstamm}));
    form->MnuLocations->setEnabled(true);
    form->MnuLocations->trigger();  // the window does not open
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// A new site gets the creator's user row with his flags and stored password; the name is checked
// for emptiness, length and duplicates (the database's comparison, so case does not count).
TEST_F(Locations, NewSiteCopiesTheCreatorsUserRow)
{
    ScriptedInteraction ui;
    startAsAdmin(ui);
    const QString longName(300, u'x');
    openSites(ui, [&](TLocationsForm& f) {
        EXPECT_EQ(f.windowTitle(), "Standorte");
        EXPECT_TRUE(f.ToolButton_Add->isVisible());
        EXPECT_FALSE(f.ToolButton_ChangeLoc->isEnabled());  // only one site
        EXPECT_FALSE(f.BitBtn2->isVisible());
        editSite(ui, f.ToolButton_Add, [&](TLocationEditForm& e) {
            EXPECT_EQ(e.windowTitle(), "Standort erstellen");
            EXPECT_FALSE(e.BitBtn3->isVisible());
            ui.expectMessage("Der Standort darf nicht leer sein");
            e.BitBtn1->click();
            EXPECT_TRUE(e.isVisible());
            ui.expectMessage("Der Standort darf höchstens 255 Zeichen lang sein");
            e.Edit1->setText(longName);
            e.BitBtn1->click();
            ui.expectMessage("Bitte geben Sie eine gültige email Adresse ein");
            e.Edit1->setText("Lager \"Ost\" 'B' 😀");
            e.Edit2->setText("a@b");
            e.BitBtn1->click();
            ui.expectMessage("Bitte geben Sie eine gültige email Adresse ein");
            e.Edit2->setText("ost@werk.de\r\nBcc: x@y.de");
            e.BitBtn1->click();
            EXPECT_EQ(e.focusWidget(), e.Edit2);
            ui.expectMessage("Standort existiert bereits");
            e.Edit2->setText("ost@werk.de");
            e.Edit1->setText("WERK NORD");
            e.BitBtn1->click();
            EXPECT_TRUE(e.isVisible());
            EXPECT_EQ(db->scalar("select count(*) from standorte").toInt(), 1);
            e.Edit1->setText("Lager \"Ost\" 'B' 😀");
            e.BitBtn1->click();
            EXPECT_FALSE(e.isVisible());
        });
        EXPECT_EQ(shownSites(f), (QStringList{"Werk Nord", "Lager \"Ost\" 'B' 😀"}));
        EXPECT_EQ(f.ZQuery_Standorte.fieldByName("standort").asString(), "Lager \"Ost\" 'B' 😀");
        EXPECT_TRUE(f.ToolButton_ChangeLoc->isEnabled());
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // The main window counts the new site at once, and offers the change of site.
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::Sites), "2 Standorte");
    EXPECT_TRUE(form->Mnu_ChangeLocid->isVisible());
    const int east = db->scalar("select max(id) from standorte").toInt();
    EXPECT_EQ(db->scalar(QString("select concat_ws('|', systemid, std, email, lastuser) from standorte where id = %1").arg(east)).toString(),
              QString("SysA00000001|0|ost@werk.de|%1").arg(chef));
    EXPECT_EQ(db->scalar("select count(*) from standorte").toInt(), 2);
    const QString copied = "select concat_ws('|', vorname, nachname, login, radmin, email, passwrd, account, disact, ruserm) from users where %1";
    EXPECT_EQ(db->scalar(copied.arg(QString("locid = %1").arg(east))).toString(),
              db->scalar(copied.arg(QString("id = %1").arg(chef))).toString());
    EXPECT_EQ(db->scalar(QString("select count(*) from users where locid = %1").arg(east)).toInt(), 1);
}

// "Mail Adressen" edits the addresses of the site the dialog shows.
TEST_F(Locations, MailAddressesButtonEditsTheShownSitesAddresses)
{
    const int south = addSite("Werk Süd");
    db->exec(QString("update standorte set inbox_mailaddr = 'eingang@sued.de' where id = %1").arg(south));
    ScriptedInteraction ui;
    startAsAdmin(ui);
    openSites(ui, [&](TLocationsForm& f) {
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
        editSite(ui, f.ToolButton_Edit, [&](TLocationEditForm& e) {
            ASSERT_TRUE(e.BitBtn3->isEnabled());
            ui.expectDialog([](QDialog& d) {
                auto& m = static_cast<TEditMailAdressenForm&>(d);
                EXPECT_EQ(m.Edit_InboxMail->text(), "eingang@sued.de");
                m.Edit_AuditMail->setText("kontrolle@sued.de");
                m.BitBtn_OK->click();
            }, "EditMailAdressenForm");
            e.BitBtn3->click();
        });
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(db->scalar(QString("select kontroll_mailaddr from standorte where id = %1").arg(south)).toString(),
              "kontrolle@sued.de");
}

// Renaming: the own name again succeeds, another site's name fails; the default site's name stays.
TEST_F(Locations, EditKeepsNamesUniqueAndTheDefaultNameFixed)
{
    const int south = addSite("Werk Süd");
    ScriptedInteraction ui;
    startAsAdmin(ui);
    openSites(ui, [&](TLocationsForm& f) {
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
        editSite(ui, f.ToolButton_Edit, [&](TLocationEditForm& e) {
            EXPECT_EQ(e.windowTitle(), "Standort bearbeiten");
            EXPECT_TRUE(e.BitBtn3->isVisible());
            ui.expectMessage("Standort existiert bereits");
            e.Edit1->setText("Werk Nord");
            e.BitBtn1->click();
            EXPECT_TRUE(e.isVisible());
            e.Edit1->setText("Werk Süd");
            e.Edit2->setText("sued@werk.de");
            e.BitBtn1->click();
            EXPECT_FALSE(e.isVisible());
        });
        EXPECT_EQ(f.ZQuery_Standorte.fieldByName("sid").asInteger(), south);
        EXPECT_EQ(f.ZQuery_Standorte.fieldByName("email").asString(), "sued@werk.de");

        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", site));
        editSite(ui, f.ToolButton_Edit, [&](TLocationEditForm& e) {
            EXPECT_FALSE(e.Edit1->isEnabled());
            e.Edit1->setText("Umbenannt");  // a disabled field does not count
            e.Edit2->setText("nord@werk.de");
            e.BitBtn1->click();
        });
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(db->scalar(QString("select concat(standort, '|', email) from standorte where id = %1").arg(site)).toString(),
              "Werk Nord|nord@werk.de");
}

// Make default: every site of the system id loses the flag, the chosen one gets it, and the
// settings file names it; the running program keeps its site.
TEST_F(Locations, MakeDefaultRewritesTheFlagsAndTheSettingsFile)
{
    const int south = addSite("Werk Süd");
    db->exec("insert into standorte (systemid, standort, std) values ('SysB00000001', 'Fremd', 1)");
    ScriptedInteraction ui;
    startAsAdmin(ui);
    openSites(ui, [&](TLocationsForm& f) {
        EXPECT_EQ(shownSites(f), (QStringList{"Werk Nord", "Werk Süd"}));
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", site));
        EXPECT_FALSE(f.ToolButton_SetStd->isEnabled());
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
        EXPECT_TRUE(f.ToolButton_SetStd->isEnabled());
        EXPECT_EQ(f.StatusPanel0->text(), QString::number(south));
        ui.expectMessage("Der Standort \"Werk Süd\" wird als Standard definiert. Wirklich?", Answer::No);
        f.ToolButton_SetStd->click();
        EXPECT_EQ(db->scalar(QString("select std from standorte where id = %1").arg(south)).toInt(), 0);
        ui.expectMessage("Der Standort \"Werk Süd\" wird als Standard definiert. Wirklich?", Answer::Yes);
        f.ToolButton_SetStd->click();
        EXPECT_EQ(shownSites(f), (QStringList{"Werk Süd", "Werk Nord"}));
        EXPECT_FALSE(f.ToolButton_SetStd->isEnabled());
        // Blue for the default site; the current site is not green while its name is the configured one.
        const QModelIndex first = f.DBGrid_Standorte->model()->index(0, 0);
        const QModelIndex second = f.DBGrid_Standorte->model()->index(1, 0);
        EXPECT_EQ(f.DBGrid_Standorte->cellPaint(first, false).textColor, QColor(0, 0, 255));
        EXPECT_NE(f.DBGrid_Standorte->cellPaint(second, false).textColor, QColor(0, 0x80, 0));
    });
    EXPECT_EQ(db->scalar("select group_concat(concat(standort, '=', std) order by id) from standorte").toString(),
              "Werk Nord=0,Werk Süd=1,Fremd=1");
    EXPECT_EQ(db->scalar(QString("select lastuser from standorte where id = %1").arg(south)).toInt(), chef);
    EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "Standort"), "Werk Süd");
    EXPECT_EQ(AppConfig.LocationId, site);
    EXPECT_EQ(AppConfig.Standort, "Werk Nord");
}

// The search filters by a part of the name and stands on the site of exactly that name.
TEST_F(Locations, SearchFiltersByPartOfTheName)
{
    addSite("Werk Süd");
    const int hall = addSite("Halle 'Süd'");
    ScriptedInteraction ui;
    startAsAdmin(ui);
    openSites(ui, [&](TLocationsForm& f) {
        f.Edit_Search->setText("süd");
        EXPECT_EQ(shownSites(f), (QStringList{"Werk Süd", "Halle 'Süd'"}));
        f.Edit_Search->setText("Halle 'Süd'");
        EXPECT_EQ(shownSites(f), QStringList{"Halle 'Süd'"});
        EXPECT_EQ(f.ZQuery_Standorte.fieldByName("sid").asInteger(), hall);
        f.Edit_Search->setText("[*");
        EXPECT_TRUE(shownSites(f).isEmpty());
        f.Edit_Search->clear();
        EXPECT_EQ(f.ZQuery_Standorte.recordCount(), 3);
    });
}

// Characters that mean something to a filter are searched for as they are typed; "*" and "?"
// stay the search's wildcards.
TEST_F(Locations, SearchTakesTheTypedCharacters)
{
    for (const char* name : {"Lager\\Nord", "Lager Nord", "50% Halle", "500 Halle", "Werk_1", "Werk 1", "Hof*", "Hofe",
                             "Tor?", "Torx", "Lager \"A\""})
        addSite(QString::fromUtf8(name).replace(u'\\', QStringLiteral("\\\\")));
    ScriptedInteraction ui;
    startAsAdmin(ui);
    openSites(ui, [&](TLocationsForm& f) {
        const struct {
            const char* typed;
            QStringList found;
        } searches[] = {{"\\", {"Lager\\Nord"}}, {"%", {"50% Halle"}}, {"_", {"Werk_1"}}, {"f*", {"Hof*", "Hofe"}},
                        {"Tor?", {"Tor?", "Torx"}},       {"\"", {"Lager \"A\""}}};
        for (const auto& search : searches) {
            f.Edit_Search->setText(QString::fromUtf8(search.typed));
            EXPECT_EQ(shownSites(f), search.found) << search.typed;
        }
    });
}

// A pasted name with a line break follows the rule of the first start; nothing is stored.
TEST_F(Locations, SiteNamesAreSingleLine)
{
    const int south = addSite("Werk Süd");
    ScriptedInteraction ui;
    startAsAdmin(ui);
    const QString before = db->scalar("select group_concat(concat(id, standort) order by id) from standorte").toString();
    openSites(ui, [&](TLocationsForm& f) {
        for (const char* pasted : {"Werk\nOst", "Werk Ost\r\n", "Werk\u2028Ost"}) {
            editSite(ui, f.ToolButton_Add, [&](TLocationEditForm& e) {
                ui.expectMessage("Standort darf keinen Zeilenumbruch enthalten");
                e.Edit1->setText(QString::fromUtf8(pasted));
                e.BitBtn1->click();
                EXPECT_TRUE(e.isVisible());
            });
            ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
            editSite(ui, f.ToolButton_Edit, [&](TLocationEditForm& e) {
                ui.expectMessage("Standort darf keinen Zeilenumbruch enthalten");
                e.Edit1->setText(QString::fromUtf8(pasted));
                e.BitBtn1->click();
                EXPECT_TRUE(e.isVisible());
            });
        }
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(db->scalar("select group_concat(concat(id, standort) order by id) from standorte").toString(), before);
}

// When the settings file cannot be written, the database keeps its default site too.
TEST_F(Locations, DefaultChangeWithoutTheSettingsFileChangesNothing)
{
    const int south = addSite("Werk Süd");
    ScriptedInteraction ui;
    startAsAdmin(ui);
    QDir().mkpath(configPath() + ".new");  // stands where the new file is written
    openSites(ui, [&](TLocationsForm& f) {
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
        ui.expectMessage("Der Standort \"Werk Süd\" wird als Standard definiert. Wirklich?", Answer::Yes)
            .expectMessageContaining("config.cfg")
            .expectMessage("Die Einstellungsdatei konnte nicht geschrieben werden; der Standard Standort wurde nicht geändert.");
        f.ToolButton_SetStd->click();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    });
    EXPECT_EQ(db->scalar("select group_concat(concat(standort, '=', std) order by id) from standorte").toString(),
              "Werk Nord=1,Werk Süd=0");
    EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "Standort"), "Werk Nord");
}

// Another workstation acts between the window's read and the command.
TEST_F(Locations, CommandsRefuseASiteChangedAtAnotherWorkstation)
{
    const QString stale = "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.";
    const int south = addSite("Werk Süd");
    const auto other = db->newConnection();
    ScriptedInteraction ui;
    startAsAdmin(ui);
    openSites(ui, [&](TLocationsForm& f) {
        // Renamed elsewhere while the dialog was open: the rename is not written over it.
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
        editSite(ui, f.ToolButton_Edit, [&](TLocationEditForm& e) {
            other->exec(QStringLiteral("update standorte set standort = 'Werk Mitte' where id = %1").arg(south));
            ui.expectMessage(stale);
            e.Edit1->setText("Werk Ost");
            e.BitBtn1->click();
        });
        // Made the default elsewhere since the list was read (which still shows the old name).
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
        other->exec(QStringLiteral("update standorte set std = (id = %1)").arg(south));
        ui.expectMessage("Der Standort \"Werk Süd\" wird als Standard definiert. Wirklich?", Answer::Yes).expectMessage(stale);
        f.ToolButton_SetStd->click();
        // Added elsewhere under the same name since the dialog opened.
        editSite(ui, f.ToolButton_Add, [&](TLocationEditForm& e) {
            other->exec(QStringLiteral("insert into standorte (systemid, standort, std) values ('%1', 'Werk West', 0)").arg(SystemId));
            ui.expectMessage("Standort existiert bereits");
            e.Edit1->setText("Werk West");
            e.BitBtn1->click();
        });
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(db->scalar("select group_concat(concat(standort, '=', std, '/', coalesce(lastuser, 0)) order by id) from standorte").toString(),
              "Werk Nord=0/0,Werk Mitte=1/0,Werk West=0/0");
    EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "Standort"), "Werk Nord");
}

// The temporary change needs the completed logout: a kept login keeps the site and the window.
TEST_F(Locations, TemporaryChangeOnlyAfterTheLogout)
{
    const int south = addSite("Werk Süd");
    ScriptedInteraction ui;
    startAsAdmin(ui);
    bool keepLogin = true;
    hooks().logoutQuestions.add([&] { return !keepLogin; });
    openSites(ui, [&](TLocationsForm& f) {
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", site));
        EXPECT_FALSE(f.ToolButton_ChangeLoc->isEnabled());
        ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
        ASSERT_TRUE(f.ToolButton_ChangeLoc->isEnabled());
        f.ToolButton_ChangeLoc->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(AppConfig.LocationId, site);
        EXPECT_TRUE(CurrentUser.LoggedIn);

        keepLogin = false;
        f.ToolButton_ChangeLoc->click();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), TLocationsForm::ResultChosen);
    });
    EXPECT_EQ(AppConfig.LocationId, south);
    EXPECT_EQ(LocationsResultID, south);
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(form->StatusPanelText(TKarvex_MainForm::StatusPanel::ChosenSite), "Werk Süd");
    EXPECT_EQ(AppConfig.Standort, "Werk Nord");
    EXPECT_EQ(platform::IniFile(configPath()).readString("Anwendung", "Standort"), "Werk Nord");
}

// The menu's change of site lists the other sites in choose mode; cancelling, or a kept login,
// changes nothing; "wechseln" after the logout switches. With one site nothing is shown.
TEST_F(Locations, ChangeOfSiteChoosesAmongTheOtherSites)
{
    ScriptedInteraction ui;
    startAsAdmin(ui);
    form->Mnu_ChangeLocid->trigger();  // one site: no dialog
    const int south = addSite("Werk Süd");
    addSite("Werk West");
    bool keepLogin = true;
    hooks().logoutQuestions.add([&] { return !keepLogin; });
    auto choose = [&](int result) {
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TLocationsForm&>(d);
            EXPECT_EQ(f.windowTitle(), "Standorte wechseln");
            EXPECT_EQ(shownSites(f), (QStringList{"Werk Süd", "Werk West"}));
            EXPECT_FALSE(f.ToolBar1->isVisible());
            EXPECT_FALSE(f.StatusBar1->isVisible());
            EXPECT_TRUE(f.BitBtn2->isVisible());
            EXPECT_EQ(f.BitBtn1->text(), "wechseln");
            ASSERT_TRUE(f.ZQuery_Standorte.locate("sid", south));
            (result == TLocationsForm::ResultChosen ? f.BitBtn1 : f.BitBtn2)->click();
        }, "LocationsForm");
        form->Mnu_ChangeLocid->trigger();
    };
    choose(TLocationsForm::ResultCancel);
    EXPECT_EQ(AppConfig.LocationId, site);
    choose(TLocationsForm::ResultChosen);  // the login is kept
    EXPECT_EQ(AppConfig.LocationId, site);
    EXPECT_TRUE(CurrentUser.LoggedIn);
    keepLogin = false;
    choose(TLocationsForm::ResultChosen);
    EXPECT_EQ(AppConfig.LocationId, south);
    EXPECT_FALSE(CurrentUser.LoggedIn);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(Locations, Screenshot)
{
    addSite("Werk Süd", 0, "sued@werk.de");
    addSite("Lager -1", -1);
    ScriptedInteraction ui;
    startAsAdmin(ui);
    AppConfig.Standort = "Anders";  // the current site's row turns green
    openSites(ui, [&](TLocationsForm& f) {
        const QModelIndex current = f.DBGrid_Standorte->model()->index(0, 0);
        EXPECT_EQ(f.DBGrid_Standorte->cellPaint(current, false).textColor, QColor(0, 0, 255));
        screenshot(f, "locations");
    });
}

TEST_F(Locations, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(locations_ResourceStrings());
    testsupport::expectEnglishTexts(locationedit_ResourceStrings());
}

}  // namespace
