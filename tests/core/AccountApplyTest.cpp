/*
 * Tests the account application dialog and the notices about pending applications against one test
 * database for the whole suite. Before each test the fixture connects a data module, opens its
 * in-memory notice table and sets the workstation's site to Site. createMainWindow instead writes
 * a configuration file and builds the main window as the program does, for tests that need the
 * notice panel. ScriptedInteraction answers each dialog through a callback that fills the form and
 * clicks OK, and checks that each expected message appears in the given order. Rows in users are
 * read back as one pipe-joined string.
 */
#include "TestPaths.h"
#include "CoreFixture.h"

#include "core/AccountApply.h"
#include "core/AccountApply_resstrings.h"
#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/karvex_mainsys_session.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

constexpr int Site = 1;
// Areas and users on this site must not appear in the workstation's dialog or in its pending
// count.
constexpr int OtherSite = 2;

class AccountApplyTest : public CoreFixture {
protected:
    // Created once for the suite and dropped in TearDownTestSuite.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("AccountApply")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        // Opened so that notices() can walk the table and the checks under test can add or remove
        // their rows.
        data->MemDataset.open();
        // The dialog lists only this site's departments, so an area of OtherSite with the same
        // name shows up once, not twice.
        AppConfig.LocationId = Site;
        // ExistingLoginsAreAnsweredByTheirState reads this instance's result after
        // ShowAccountApplyForm, so the shown dialog must be this one.
        dialog = std::make_unique<TAccountApplyForm>();
    }
    void TearDown() override
    {
        // Released in the reverse order of creation: dialog, main form, then data module.
        dialog.reset();
        form.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    // The main window of a configured installation, connected to the test database (for its
    // notice panel).
    void createMainWindow()
    {
        // The login and password go through EncryptText, in the form the program reads them back;
        // the other settings are written as plain text.
        writeFile(configPath(), "[Anwendung]\nAdmin=" + EncryptText(AdminPassword).toLatin1()
                                    + "\nStandort=Werk Nord\nSprache=de\n[Server]\nProtokoll=MySQL\nServer="
                                    + TestDatabase::host().toUtf8() + "\nPort=" + QByteArray::number(TestDatabase::port())
                                    + "\nDatenbank=" + db->name().toUtf8() + "\nUser="
                                    + EncryptText(TestDatabase::user()).toLatin1() + "\nPasswort="
                                    + EncryptText(TestDatabase::password()).toLatin1() + "\n");
        // The connected module is dropped before the new one is built, so only the module
        // connected from the written configuration remains.
        data.reset();
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        connectLikeTheProgram();
        ASSERT_TRUE(data->connected());
        // Set again after connecting, so the site is Site whatever the connection step put there.
        AppConfig.LocationId = Site;
    }

    int addArea(const QString& name, int site = Site)
    {
        db->exec(QStringLiteral("insert into areas (locid, name) values (%1, '%2')").arg(site).arg(name));
        // The highest id is taken as the new row's id, which holds only while nothing else inserts
        // areas.
        return db->scalar("select max(id) from areas").toInt();
    }
    void addUser(const QString& login, int account, int disact = 0, int site = Site)
    {
        db->exec(QStringLiteral("insert into users (locid, login, account, disact) values (%1, '%2', %3, %4)")
                     .arg(site)
                     .arg(login)
                     .arg(account)
                     .arg(disact));
    }
    QString userRow(const QString& login)
    {
        // concat_ws skips null columns, so a row without names or email has four fields, e.g.
        // "1|0|0|0" for locid 1, account 0, disact 0, area_id 0.
        return db->scalar(QStringLiteral("select concat_ws('|', locid, vorname, nachname, account, disact, area_id, email) "
                                         "from users where login = '%1'").arg(login))
            .toString();
    }
    QStringList notices() const
    {
        QStringList rows;
        platform::MemDataset& table = DataModul->MemDataset;
        // Each notice row becomes "Group|Message", in table order.
        for (table.first(); !table.eof(); table.next())
            rows << table.fieldByName("Group").asString() + u'|' + table.fieldByName("Message").asString();
        return rows;
    }
    static QStringList areaEntries(const TAccountApplyForm& f)
    {
        QStringList entries;
        for (int i = 0; i < f.ComboBox_Areas->count(); ++i)
            entries << f.ComboBox_Areas->itemText(i);
        return entries;
    }
    // findText returns -1 for an unknown name, and index -1 leaves no entry selected.
    static void selectArea(TAccountApplyForm& f, const QString& name) { f.ComboBox_Areas->setCurrentIndex(f.ComboBox_Areas->findText(name)); }

    static std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TKarvex_MainForm> form;
    std::unique_ptr<TAccountApplyForm> dialog;
};

std::unique_ptr<TestDatabase> AccountApplyTest::db;

TEST_F(AccountApplyTest, NewWindowsUserAppliesThroughToTheUserManagersNotice)
{
    // With a domain set, the mail field is proposed as login@domain.
    AppConfig.Domain = "karvex.example";
    addArea("Versand");
    const int lager = addArea("Lager");
    addArea("Lager", OtherSite);
    {
        ScriptedInteraction ui;
        AutoLoginWindowsUser();  // records the new Windows user without an account
        ASSERT_EQ(userRow("tester"), "1|-1|0|0");

        // Recorded inside the callback and checked after the dialog has closed, because the
        // callback runs while the dialog is shown.
        int shownFocus = 0;
        ui.expectDialog([&](QDialog& d) {
              auto& f = static_cast<TAccountApplyForm&>(d);
              EXPECT_EQ(f.windowTitle(), "Konto beantragen");
              EXPECT_EQ(f.Edit1->text(), "tester");
              EXPECT_FALSE(f.Edit1->isEnabled());
              EXPECT_EQ(f.Edit4->text(), "tester@karvex.example");
              EXPECT_FALSE(f.Edit4->isEnabled());
              shownFocus = f.focusWidget() == f.Edit2;
              // A blank entry comes first, then this site's departments sorted by name;
              // OtherSite's Lager is absent.
              EXPECT_EQ(areaEntries(f), QStringList({"", "Lager", "Versand"}));
              EXPECT_EQ(f.ComboBox_Areas->currentIndex(), 0);
              f.Edit2->setText("Jana");
              f.Edit3->setText("Kruse");
              // The first OK has no department, so the dialog shows "Bitte wählen Sie Ihre
              // Abteilung", stays open and moves focus to the department list.
              f.BitBtn1->click();
              EXPECT_TRUE(f.isVisible()) << "stays open without a department";
              EXPECT_EQ(f.focusWidget(), f.ComboBox_Areas);
              selectArea(f, "Lager");
              f.BitBtn1->click();
          }, "AccountApplyForm")
            .expectMessage("Bitte wählen Sie Ihre Abteilung")
            .expectMessage("Benutzer Account wurde beantragt.");
        // A first application also returns ResultExisting, since the user row was already stored
        // by the automatic login.
        EXPECT_EQ(ShowAccountApplyForm(), TAccountApplyForm::ResultExisting);
        EXPECT_TRUE(shownFocus);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    EXPECT_EQ(userRow("tester"), QStringLiteral("1|Jana|Kruse|0|0|%1|tester@karvex.example").arg(lager));
    // The application filled in the existing row rather than adding a second one.
    EXPECT_EQ(db->scalar("select count(*) from users").toInt(), 1);

    // Applying once more is refused.
    {
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
              auto& f = static_cast<TAccountApplyForm&>(d);
              EXPECT_TRUE(f.Edit2->text().isEmpty()) << "every showing resets the names";
              f.Edit2->setText("Jana");
              f.Edit3->setText("Kruse");
              selectArea(f, "Versand");
              f.BitBtn1->click();
          })
            .expectMessage("Account wurde bereits beantragt.");
        EXPECT_EQ(ShowAccountApplyForm(), TAccountApplyForm::ResultExisting);
    }
    // The refused second application leaves the row, department included, as it was.
    EXPECT_EQ(userRow("tester"), QStringLiteral("1|Jana|Kruse|0|0|%1|tester@karvex.example").arg(lager));

    // A user manager logs in: the notice and the question.
    CurrentUser.ruserm = 1;
    {
        ScriptedInteraction ui;
        ui.expectMessage("Neue Kontoanträge vorhanden Direkt zur Benutzerverwaltung wechseln", Answer::Yes);
        EXPECT_TRUE(AskForPendingAccountApplications());
        EXPECT_EQ(ui.messages().at(0).kind, platform::MessageKind::Confirmation);
        EXPECT_EQ(ui.messages().at(0).buttons, platform::MessageButtons::YesNo);
    }
    // With one pending application the notice uses the singular text.
    EXPECT_EQ(notices(), QStringList({"Benutzerverwaltung|1 Neuer Kontoantrag vorhanden"}));
    EXPECT_TRUE(HasAccountApplicationNotice());
}

TEST_F(AccountApplyTest, ManagerAppliesOnBehalfOfSomebodyElse)
{
    AppConfig.Domain = "karvex.example";
    CurrentUser.radmin = 1;
    CurrentUser.ruserm = 1;
    ScriptedInteraction ui;
    ui.expectDialog([&](QDialog& d) {
          auto& f = static_cast<TAccountApplyForm&>(d);
          // A manager applying for somebody else gets an empty, editable login and an editable
          // address that holds only the domain.
          EXPECT_TRUE(f.Edit1->isEnabled());
          EXPECT_TRUE(f.Edit1->text().isEmpty());
          EXPECT_EQ(f.focusWidget(), f.Edit1);
          EXPECT_EQ(f.Edit4->text(), "@karvex.example");
          EXPECT_TRUE(f.Edit4->isEnabled());
          EXPECT_EQ(areaEntries(f), QStringList({""})) << "a site without departments";
          // Leaving the login field for the next one proposes the address.
          f.activateWindow();
          QApplication::setActiveWindow(&f);
          f.Edit1->setFocus(Qt::OtherFocusReason);
          f.Edit1->setText("mmeier");
          f.Edit2->setFocus(Qt::TabFocusReason);
          EXPECT_EQ(f.Edit4->text(), "mmeier@karvex.example");
          f.Edit2->setText("Max");
          f.Edit3->setText("Meier");
          f.BitBtn1->click();
      })
        .expectMessage("Benutzer Account wurde registriert.");
    EXPECT_EQ(ShowAccountApplyForm(), TAccountApplyForm::ResultRegistered);
    // With no department to choose, the row stores area 0.
    EXPECT_EQ(userRow("mmeier"), "1|Max|Meier|0|0|0|mmeier@karvex.example");
}

TEST_F(AccountApplyTest, WithoutDomainTheAddressIsTypedAndLeavingTheLoginEmptiesIt)
{
    ScriptedInteraction ui;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAccountApplyForm&>(d);
        // Without a domain, the login is the current user's and the address is typed by hand.
        EXPECT_EQ(f.Edit1->text(), "tester");
        EXPECT_TRUE(f.Edit4->isEnabled());
        EXPECT_TRUE(f.Edit4->text().isEmpty());
        f.Edit4->setText("jk@example.org");
        // Leaving the login field without a domain clears whatever address was typed.
        f.Edit1Exit();
        EXPECT_TRUE(f.Edit4->text().isEmpty());
        f.done(TAccountApplyForm::ResultCancel);
    });
    EXPECT_EQ(ShowAccountApplyForm(), TAccountApplyForm::ResultCancel);
    // A cancelled dialog writes no row.
    EXPECT_EQ(db->scalar("select count(*) from users").toInt(), 0);
}

TEST_F(AccountApplyTest, OkChecksTheFieldsInOrderAndFocusesTheFirstMissing)
{
    addArea("Lager");
    struct Case {
        const char* name;
        int radmin;
        int ruserm;
        const char* login;
        const char* first;
        const char* last;
        const char* mail;
        bool withArea;
        // The first missing or invalid field wins: "no last name" also has an empty address, but
        // its message is about the last name and focus goes to field 3.
        const char* message;  // nullptr: accepted
        // Used as fields.value(focusField - 1); case 0 is never looked up because it is the
        // accepted case.
        int focusField;       // 1..4 edits, 5 departments
    };
    const Case cases[] = {
        {"no login", 1, 0, "", "A", "B", "a@b.de", true, "Bitte Login eingeben", 1},
        {"no first name", 1, 0, "x1", "", "B", "a@b.de", true, "Bitte Vorname eingeben", 2},
        {"no last name", 1, 0, "x1", "A", "", "", true, "Bitte Nachname eingeben", 3},
        {"bad mail", 1, 0, "x1", "A", "B", "a@b", true, "Bitte geben Sie eine gültige email Adresse ein", 4},
        {"mail with blank", 1, 0, "x1", "A", "B", "a b@firma.de", true, "Bitte geben Sie eine gültige email Adresse ein", 4},
        {"login with a line break", 1, 0, "x\r1", "A", "B", "a@b.de", true, "Login darf keinen Zeilenumbruch enthalten", 1},
        {"first name with a line break", 1, 0, "x1", "A\nC", "B", "a@b.de", true, "Vorname darf keinen Zeilenumbruch enthalten", 2},
        {"no department, administrator only", 1, 0, "x1", "A", "B", "a@b.de", false, "Bitte wählen Sie Ihre Abteilung", 5},
        {"no department, user manager only", 0, 1, "x1", "A", "B", "a@b.de", false, "Bitte wählen Sie Ihre Abteilung", 5},
        {"no department, holding both rights", 1, 1, "x2", "A", "B", "a@b.de", false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser.radmin = c.radmin;
        CurrentUser.ruserm = c.ruserm;
        ScriptedInteraction ui;
        QWidget* focused = nullptr;
        QList<QWidget*> fields;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TAccountApplyForm&>(d);
            fields = {f.Edit1, f.Edit2, f.Edit3, f.Edit4, f.ComboBox_Areas};
            f.Edit1->setText(c.login);
            f.Edit2->setText(c.first);
            f.Edit3->setText(c.last);
            f.Edit4->setText(c.mail);
            if (c.withArea)
                selectArea(f, "Lager");
            f.BitBtn1->click();
            focused = f.focusWidget();
            // A dialog left open by a refusal is closed here so that ShowAccountApplyForm returns
            // ResultCancel.
            if (f.isVisible())
                f.done(TAccountApplyForm::ResultCancel);
        });
        ui.expectMessage(c.message ? QString::fromUtf8(c.message) : QStringLiteral("Benutzer Account wurde registriert."));
        const int result = ShowAccountApplyForm();
        if (c.message) {
            EXPECT_EQ(result, TAccountApplyForm::ResultCancel);
            EXPECT_EQ(focused, fields.value(c.focusField - 1));
        } else {
            EXPECT_EQ(result, TAccountApplyForm::ResultRegistered);
        }
    }
    // Of all cases, only the accepted x2 was stored, with area 0.
    EXPECT_EQ(db->scalar("select group_concat(concat(login, ':', area_id)) from users").toString(), "x2:0");
}

TEST_F(AccountApplyTest, ExistingLoginsAreAnsweredByTheirState)
{
    CurrentUser.radmin = 1;
    CurrentUser.ruserm = 1;
    // The rows stand for a disabled, a pending, an active account and one on the other site.
    addUser("gone", 1, 1);
    addUser("pending", 0);
    addUser("active", 1);
    addUser("elsewhere", 1, 0, OtherSite);
    struct Case {
        const char* login;
        const char* message;
        int result;  // 0: the dialog stays open
    };
    const Case cases[] = {
        {"gone", "Account ist deaktiviert.", 0},
        {"pending", "Account wurde bereits beantragt.", TAccountApplyForm::ResultExisting},
        {"active", "Account existiert bereits.", TAccountApplyForm::ResultExisting},
        {"elsewhere", "Benutzer Account wurde registriert.", TAccountApplyForm::ResultRegistered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        ScriptedInteraction ui;
        bool open = false;
        ui.expectDialog([&](QDialog& d) {
              auto& f = static_cast<TAccountApplyForm&>(d);
              f.Edit1->setText(c.login);
              f.Edit2->setText("Vor");
              f.Edit3->setText("Nach");
              f.Edit4->setText("vor.nach@firma.de");
              f.BitBtn1->click();
              open = f.isVisible();
          })
            .expectMessage(c.message);
        ShowAccountApplyForm();
        // Only a disabled account keeps the dialog open; the others close it with their result.
        EXPECT_EQ(open, c.result == 0);
        if (c.result) {
            EXPECT_EQ(dialog->result(), c.result);
        }
    }
    // The refused logins keep their rows unchanged.
    EXPECT_EQ(userRow("gone"), "1|1|1|0");
    EXPECT_EQ(userRow("pending"), "1|0|0|0");
    // A login known only on the other site is registered anew on Site, with account 0.
    EXPECT_EQ(db->scalar("select count(*) from users where login = 'elsewhere' and locid = 1 and account = 0").toInt(), 1);
}

TEST_F(AccountApplyTest, NoticeFollowsThePendingCountAndThePanelHidesWithTheLastNotice)
{
    createMainWindow();
    // Three pending applications count; "d" is on the other site and "e" already has an account,
    // so the notice reads 3.
    for (const char* login : {"a", "b", "c"})
        addUser(login, 0);
    addUser("d", 0, 0, OtherSite);
    addUser("e", 1);
    DataModul->MemDataset.appendRecord({"Meldelisten", "2 offene Meldelisten"});
    form->Panel31->show();

    CheckAccountApplications();
    // A second check replaces the notice row instead of adding one.
    CheckAccountApplications();  // keeps one row
    EXPECT_EQ(notices(), QStringList({"Meldelisten|2 offene Meldelisten", "Benutzerverwaltung|3 Neue Kontoanträge vorhanden"}));

    db->exec("update users set account = 1");
    CheckAccountApplications();
    EXPECT_EQ(notices(), QStringList({"Meldelisten|2 offene Meldelisten"}));
    // Removing the account notice hides the panel only when no other notice is left.
    EXPECT_FALSE(form->Panel31->isHidden()) << "another notice keeps the panel";

    DataModul->MemDataset.emptyTable();
    CheckAccountApplications();
    EXPECT_TRUE(form->Panel31->isHidden());
}

TEST_F(AccountApplyTest, NoticeInEnglishIsFoundAgainAfterTheLanguageChanged)
{
    addUser("a", 0);
    // Loads the English texts, so the notice is written in English.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), "en"));
    CheckAccountApplications();
    EXPECT_EQ(notices(), QStringList({"User management|1 New account application"}));
    platform::Translation::clear();
    // The English notice is still recognised after the translation is cleared, and RemoveNotices
    // removes it.
    EXPECT_TRUE(HasAccountApplicationNotice());
    RemoveNotices();
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(AccountApplyTest, UserManagerWithoutPendingApplicationsIsNotAsked)
{
    CurrentUser.ruserm = 1;
    DataModul->MemDataset.appendRecord({"Meldelisten", "1 offene Meldelisten"});
    ScriptedInteraction ui;
    // With nothing pending, a user manager is not asked and no message is shown.
    EXPECT_FALSE(AskForPendingAccountApplications());
    CurrentUser.ruserm = 0;
    addUser("a", 0);
    EXPECT_FALSE(AskForPendingAccountApplications()) << "only a user manager is asked";
    EXPECT_TRUE(ui.messages().empty());
}

TEST(AccountApplyTexts, EveryTextHasItsEnglishTranslation)
{
    // Each resource string of the dialog must have an English translation.
    testsupport::expectEnglishTexts(accountapply_ResourceStrings());
}

}  // namespace
