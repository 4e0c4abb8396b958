/*
 * Drives the administration module's account settings window through ScriptedInteraction, mostly
 * with anna logged in at Werk Nord. The fixture creates anna before each test, opens the window
 * from the main menu and closes it with BitBtn2, so each check runs in the dialog callback while
 * the window is shown. The tests cover the login requirement, the password change prompts, the
 * language choice and its immediate effect, text fitting, deleting list settings, the expert panel
 * and confirming trainings.
 */
#include "TestPaths.h"
#include "AccountFixture.h"

#include "admin/AccountSetting.h"
#include "admin/AccountSetting_resstrings.h"
#include "admin/LanguageFiles.h"

#include "core/UserPassword.h"
#include "platform/text/Translation.h"
#include "platform/ui/Mnemonics.h"
#include "support/ClippedTexts.h"
#include "core/karvex_mainsys_usersets.h"

#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class AccountSetting : public AccountFixture {
protected:
    // "anna" with the password "alt" logged in at Werk Nord.
    void startAsAnna(ScriptedInteraction& ui, const std::function<void()>& atLogin = {})
    {
        ASSERT_TRUE(startWithModule(ui));
        // atLogin sets expectations for whatever the login asks; a failed login is then recorded
        // as a fatal failure.
        login(ui, "anna", "alt", atLogin);
        ASSERT_TRUE(CurrentUser.LoggedIn);
    }
    void SetUp() override
    {
        AccountFixture::SetUp();
        // Created in SetUp, before any login, with the password "alt" and the name and mail that
        // the account page later shows.
        anna = addUser("anna", "alt", "vorname = 'Anna', nachname = 'Kruse', email = 'anna@werk.de'");
    }
    // Opens the window from the menu, runs `inside` and closes it with its button.
    void openAccount(ScriptedInteraction& ui, const std::function<void(TAccountSettingForm&)>& inside)
    {
        // The expectation is registered before the menu action that opens the window, and the
        // callback then works on the shown window.
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TAccountSettingForm&>(d);
            inside(f);
            f.BitBtn2->click();
        }, "AccountSettingForm");
        form->MnuAccountSetting->trigger();
    }
    // Types into the password box (replacing what it shows) and leaves it.
    static void typePassword(TAccountSettingForm& f, const QString& text)
    {
        // selectAll makes the typed keys replace the shown text, and the leave handler is then
        // called directly.
        f.Edit_Passwort->selectAll();
        QTest::keyClicks(f.Edit_Passwort, text);
        f.Edit_PasswortExit();
    }
    // anna's stored password value, checked with Matches and IsLegacy.
    QString storedPassword() { return db->scalar(QString("select passwrd from users where id = %1").arg(anna)).toString(); }
    int addTraining(const QString& name, int confirm, const QString& more = {})
    {
        // Each training runs from 2025-03-01 to 2027-03-01; `more` is raw SQL applied by a
        // follow-up update to change any column.
        db->exec(QString("insert into schulungen (expert_id, name, sdatum, expired, cancelexpired, confirm) "
                         "values (%1, '%2', '2025-03-01', '2027-03-01', -1, %3)").arg(anna).arg(name).arg(confirm));
        const int id = db->scalar("select max(id) from schulungen").toInt();
        if (!more.isEmpty())
            db->exec(QString("update schulungen set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    int anna = 0;
};

TEST_F(AccountSetting, NeedsALoginWithThePassword)
{
    ScriptedInteraction ui;
    // No one is logged in here, so the window must refuse with the message.
    ASSERT_TRUE(startWithModule(ui));
    ui.expectMessage("Für diese Funktion müssen Sie sich mit Ihrem Passwort anmelden");
    form->MnuAccountSettingClick();
    ShowAccountSettingForm();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// The change asks for the old password and the new one twice; a wrong old password, two different
// entries, an empty new one or a cancelled prompt change nothing, each but the cancel says why, a
// change says so, and leaving the box untouched asks nothing.
TEST_F(AccountSetting, PasswordChange)
{
    ScriptedInteraction ui;
    startAsAnna(ui);
    // The old and new prompts share one title, so they are told apart by their order and by the
    // prompt texts checked at the end.
    const QString oldTitle = "Eingabe Passwort";
    const QString newTitle = "Eingabe Passwort";
    const QString repeatTitle = "Eingabe Passwort  Wiederholung";
    openAccount(ui, [&](TAccountSettingForm& f) {
        // The box shows a fixed text in password echo mode instead of the stored password.
        EXPECT_EQ(f.Edit_Passwort->text(), "April April");
        EXPECT_EQ(f.Edit_Passwort->echoMode(), QLineEdit::Password);
        // No expectation is set before this leave, which shows that leaving the box untouched asks
        // nothing.
        f.Edit_PasswortExit();  // entered and left without typing

        // A wrong old password gives one prompt and one message, and the typed x stays in the box.
        ui.expectInput(oldTitle, "falsch").expectMessage("Das bisherige Passwort ist falsch, das Passwort wurde nicht geändert");
        typePassword(f, "x");
        EXPECT_EQ(f.Edit_Passwort->text(), "x");

        // Two different new entries are refused after the repetition.
        ui.expectInput(oldTitle, "alt").expectInput(newTitle, "neu1").expectInput(repeatTitle, "neu2");
        ui.expectMessage("Das Passwort stimmt nicht überein");
        typePassword(f, "x");
        // messagesBefore lets the check below show that the two cancels add no message.
        const size_t messagesBefore = ui.messages().size();
        ui.expectInputCancel(oldTitle);
        typePassword(f, "x");
        ui.expectInput(oldTitle, "alt").expectInput(newTitle, "neu1").expectInputCancel(repeatTitle);
        typePassword(f, "x");
        EXPECT_EQ(ui.messages().size(), messagesBefore) << "a cancelled prompt says nothing";
        // An empty new password is refused before the repetition is asked.
        ui.expectInput(oldTitle, "alt").expectInput(newTitle, "");
        ui.expectMessage("Ein leeres Passwort ist nicht möglich, es wurde nichts gespeichert");
        typePassword(f, "x");
        EXPECT_TRUE(userpassword::Matches("alt", storedPassword()));

        // Leaving with the current password typed in sets no expectation, since nothing is
        // changed.
        typePassword(f, "alt");  // the current password itself: nothing to change
        // Quotes, an umlaut and an emoji show the new password is stored in full Unicode.
        ui.expectInput(oldTitle, "alt").expectInput(newTitle, "Neu \"ü\" 😀").expectInput(repeatTitle, "Neu \"ü\" 😀");
        ui.expectMessage("Ihr Passwort wurde erfolgreich gespeichert");
        typePassword(f, "x");
        // After a successful change, the box shows the fixed text again.
        EXPECT_EQ(f.Edit_Passwort->text(), "April April");
        f.Edit_PasswortExit();
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // The last three prompts belong to the successful change, and the last one is masked.
    const std::vector<platform::InputRequest> inputs = ui.inputs();
    ASSERT_GE(inputs.size(), 3u);
    EXPECT_TRUE(inputs.back().masked);
    EXPECT_EQ(inputs[inputs.size() - 3].prompt, "Bitte geben Sie Ihr bisheriges Passwort ein");
    EXPECT_EQ(inputs[inputs.size() - 2].prompt, "Bitte geben Sie ein neues Passwort ein");
    EXPECT_EQ(inputs.back().prompt, "Bitte wiederholen Sie das Passwort zur Sicherheit");
    EXPECT_TRUE(userpassword::Matches("Neu \"ü\" 😀", storedPassword()));
    // The new value is stored in the current format, not the legacy one.
    EXPECT_FALSE(userpassword::IsLegacy(storedPassword()));
    EXPECT_FALSE(userpassword::Matches("alt", storedPassword()));
}

// The language box offers German, the source language, and the language of every translation file,
// each by its name; a choice stores its code and applies at once to the program and the window;
// the empty entry stores NULL.
TEST_F(AccountSetting, LanguageIsStoredAndAppliedAtOnce)
{
    const QString lang = programDir_ + "lang/";
    QDir().mkpath(lang);
    QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/Karvex-Tool.en.po"), lang + "Karvex-Tool.en.po");
    // Of these names only Karvex-Tool.fr.po is taken: an uppercase code, a one-letter code, no
    // code, a trailing .bak and another program's name are all skipped. The fr file is empty yet
    // is listed as Français.
    for (const char* odd : {"Karvex-Tool.po", "Karvex-Tool.EN.po", "Karvex-Tool.f.po", "Karvex-Tool.fr.po", "Karvex-Tool.en.po.bak",
                            "Other.it.po"})
        writeFile(lang + odd, "");
    EXPECT_EQ(LanguageCodesInFolder(lang), (QStringList{"en", "fr"}));
    ScriptedInteraction ui;
    startAsAnna(ui);
    openAccount(ui, [&](TAccountSettingForm& f) {
        QStringList entries, codes;
        for (int i = 0; i < f.ComboBox_Language->count(); ++i) {
            entries << f.ComboBox_Language->itemText(i);
            codes << f.ComboBox_Language->itemData(i).toString();
        }
        // Entry 0 is the empty code meaning the program's language; German is listed even though
        // it has no file.
        EXPECT_EQ(entries, (QStringList{"Sprache des Programms", "Deutsch", "English", "Français"}));
        EXPECT_EQ(codes, (QStringList{"", "de", "en", "fr"}));
        EXPECT_EQ(f.ComboBox_Language->currentIndex(), 0);
        f.ComboBox_Language->setCurrentIndex(2);
        // activated is emitted by hand because setCurrentIndex does not emit it, and only
        // activated stores the choice.
        Q_EMIT f.ComboBox_Language->activated(2);
        EXPECT_EQ(db->scalar(QString("select ulanguage from users where id = %1").arg(anna)).toString(), "en");
        EXPECT_EQ(AppConfig.Language, "en");
        EXPECT_EQ(f.windowTitle(), "Account Settings");
        EXPECT_EQ(f.BitBtn2->text(), "Close");
        EXPECT_EQ(f.ComboBox_Language->itemText(0), "Program's language");
        EXPECT_EQ(form->MnuAccountSetting->text(), "Account Settings");
        // The main window stays on its info tab after the language is applied.
        EXPECT_EQ(form->MainPageControl->currentWidget(), form->TabSheet_Info);

        f.ComboBox_Language->setCurrentIndex(1);
        Q_EMIT f.ComboBox_Language->activated(1);
        EXPECT_EQ(db->scalar(QString("select ulanguage from users where id = %1").arg(anna)).toString(), "de");
        EXPECT_EQ(f.windowTitle(), "Konto Einstellungen");

        f.ComboBox_Language->setCurrentIndex(0);
        Q_EMIT f.ComboBox_Language->activated(0);
        // The empty entry stores NULL, and the window keeps the German texts applied just before.
        EXPECT_EQ(db->scalar(QString("select coalesce(ulanguage, 'NULL') from users where id = %1").arg(anna)).toString(), "NULL");
        EXPECT_EQ(f.windowTitle(), "Konto Einstellungen");
    });
}

// The account page fits its texts in German and in English, the language names included.
TEST_F(AccountSetting, TextsFitInBothLanguages)
{
    const QString lang = programDir_ + "lang/";
    QDir().mkpath(lang);
    QFile::copy(QStringLiteral(KARVEX_SOURCE_DIR "/lang/Karvex-Tool.en.po"), lang + "Karvex-Tool.en.po");
    ScriptedInteraction ui;
    startAsAnna(ui);
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        // Each language is loaded into the program before the window opens, and clippedTexts must
        // find no text that fails to fit.
        platform::Translation::loadLanguage(lang, QString::fromLatin1(language));
        ASSERT_EQ(platform::Translation::languageCode(), language);
        openAccount(ui, [&](TAccountSettingForm& f) {
            settle();
            EXPECT_EQ(testsupport::clippedTexts(f), QStringList());
        });
    }
    // Translation state is global to the program, so it is cleared for the tests that follow.
    platform::Translation::clear();
}

// The question of the list settings' "löschen" names them as the window's label does, in English too.
TEST_F(AccountSetting, DeleteQuestionNamesTheListSettingsAsTheWindowDoes)
{
    ScriptedInteraction ui;
    startAsAnna(ui);
    // English comes from the source tree's lang folder and is loaded after the login.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    openAccount(ui, [&](TAccountSettingForm& f) {
        const QString name = platform::shownText(f.Label_ListSettings->text());
        ASSERT_EQ(name, "Saved list settings");
        ui.expectMessage("Do you want to delete your saved list settings?", Answer::No);
        f.BitBtn1->click();
        // The question uses the label's shown name in lower case.
        EXPECT_TRUE(ui.messages().back().text.contains(name.toLower()));
    });
    platform::Translation::clear();
}

// "löschen" removes the user's layout files of every language and grid and his settings rows,
// nothing of anybody else.
TEST_F(AccountSetting, DeletesOnlyTheOwnSettings)
{
    ScriptedInteraction ui;
    startAsAnna(ui);
    const int other = addUser("otto", "pw");
    const QString a = QString::number(anna);
    const QStringList own{a + "_de_dbg1000.inc", a + "_en_dbg310.inc"};
    // Another user's id, an id ending in anna's, a .bak copy, a three-letter language and another
    // extension must all survive, so the deletion matches the whole name pattern.
    const QStringList foreign{QString::number(other) + "_de_dbg1000.inc", "1" + a + "_de_dbg1000.inc", a + "_de_dbg1000.inc.bak",
                              a + "_dex_dbg1000.inc", a + "_de_dbg1000.txt"};
    for (const QString& name : own + foreign)
        writeFile(AppConfig.UsersDir + name, "layout");
    // Two settings rows belong to anna and one to otto.
    db->exec(QString("insert into usersets (users_id, dbg) values (%1, 100), (%1, 310), (%2, 100)").arg(anna).arg(other));
    openAccount(ui, [&](TAccountSettingForm& f) {
        // The button says what it deletes: its label and its hint.
        EXPECT_EQ(f.Label_ListSettings->buddy(), f.BitBtn1);
        EXPECT_EQ(f.Label_ListSettings->text(), "Gespeicherte Listeneinstellungen");
        EXPECT_TRUE(f.BitBtn1->toolTip().contains("Listen")) << f.BitBtn1->toolTip().toStdString();
        // No keeps everything; the second click, answered Yes, deletes.
        ui.expectMessage("Möchten Sie Ihre Einstellunsdateien löschen?", Answer::No);
        f.BitBtn1->click();
        EXPECT_TRUE(QFile::exists(AppConfig.UsersDir + own[0]));
        ui.expectMessage("Möchten Sie Ihre Einstellunsdateien löschen?", Answer::Yes);
        f.BitBtn1->click();
    });
    for (const QString& name : own)
        EXPECT_FALSE(QFile::exists(AppConfig.UsersDir + name)) << name.toStdString();
    for (const QString& name : foreign)
        EXPECT_TRUE(QFile::exists(AppConfig.UsersDir + name)) << name.toStdString();
    EXPECT_EQ(db->scalar(QString("select count(*) from usersets where users_id = %1").arg(anna)).toInt(), 0);
    EXPECT_EQ(db->scalar(QString("select count(*) from usersets where users_id = %1").arg(other)).toInt(), 1);
}

// Without trainings and closed inspections only the account page shows; with a closed inspection
// the expert panel shows too.
TEST_F(AccountSetting, ExpertPartsShowOnlyForExperts)
{
    ScriptedInteraction ui;
    startAsAnna(ui);
    openAccount(ui, [&](TAccountSettingForm& f) {
        EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet_Schulungen)));
        EXPECT_FALSE(f.Panel_ExpertStatistik->isVisible());
        EXPECT_EQ(f.StaticText_Name->text(), "Anna Kruse");
        EXPECT_EQ(f.StatusPanels[1]->text(), "anna@werk.de");
    });
    // A closed inspection (status 2) with anna in it makes the expert panel appear even without
    // any training.
    db->exec(QString("insert into kontrollen (locid, typ, status) values (%1, 1, 2)").arg(site));
    db->exec(QString("insert into kontrollusers (kontroll_id, users_id, validity, datum) values (%1, %2, 1, '2026-05-04')")
                 .arg(db->scalar("select max(id) from kontrollen").toInt())
                 .arg(anna));
    openAccount(ui, [&](TAccountSettingForm& f) {
        EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet_Schulungen)));
        EXPECT_TRUE(f.Panel_ExpertStatistik->isVisible());
        EXPECT_EQ(f.extern_->text(), "1");
        // The date of her last inspection is shown as day, month, year.
        EXPECT_EQ(f.LastExtern->text(), "04.05.2026");
        EXPECT_EQ(f.intern->text(), "0");
    });
}

// Confirm and decline by the training's state; either makes the expert active.
TEST_F(AccountSetting, TrainingsAreConfirmedAndDeclined)
{
    // anna is an inactive expert; her three trainings are waiting (-1), declined (0) and expired
    // (2).
    db->exec(QString("insert into experts (user_id, ex_active, datum) values (%1, 0, now())").arg(anna));
    const int waiting = addTraining("Regalprüfung", -1, "sdatum = '2026-01-10', cancelexpired = 0");
    const int declined = addTraining("Stapler", 0, "sdatum = '2025-06-01', expired = NULL");
    const int expired = addTraining("Alt", 2, "sdatum = '2020-01-01', expired = '2021-01-01', fanlage = 'pdf'");
    ScriptedInteraction ui;
    startAsAnna(ui);  // an inactive expert is not asked about his trainings
    auto confirmOf = [&](int id) { return db->scalar(QString("select confirm from schulungen where id = %1").arg(id)).toInt(); };
    openAccount(ui, [&](TAccountSettingForm& f) {
        ASSERT_TRUE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet_Schulungen)));
        f.PageControl1->setCurrentWidget(f.TabSheet_Schulungen);
        // The expired training can be neither confirmed nor declined, but its file can be viewed,
        // as fanlage is set.
        ASSERT_TRUE(f.ZQuery_Schulungen.locate("sid", expired));
        EXPECT_FALSE(f.ToolButton_SchulungConfirmData->isEnabled());
        EXPECT_FALSE(f.ToolButton_SchulungNotConfirmData->isEnabled());
        EXPECT_TRUE(f.ToolButton_SchulungViewFile->isEnabled());
        EXPECT_EQ(f.Label_Status->text(), "abgelaufen seit 01.01.2021");

        // A declined training can still be confirmed but not declined again, and no expiry date
        // shows as never expiring.
        ASSERT_TRUE(f.ZQuery_Schulungen.locate("sid", declined));
        EXPECT_TRUE(f.ToolButton_SchulungConfirmData->isEnabled());
        EXPECT_FALSE(f.ToolButton_SchulungNotConfirmData->isEnabled());
        EXPECT_EQ(f.Label_Status->text(), "verfällt nie");

        // With cancelexpired 0, the status also names the alternative of an internal inspection;
        // with no file, viewing is disabled.
        ASSERT_TRUE(f.ZQuery_Schulungen.locate("sid", waiting));
        EXPECT_EQ(f.Label_Status->text(), "gültig bis 01.03.2027 | oder mindestens eine interne Prüfung im Zeitraum");
        EXPECT_FALSE(f.ToolButton_SchulungViewFile->isEnabled());
        // Declining stores 0, makes the expert active, keeps the same row selected and disables
        // declining.
        f.ToolButton_SchulungNotConfirmData->click();
        EXPECT_EQ(confirmOf(waiting), 0);
        EXPECT_EQ(db->scalar(QString("select ex_active from experts where user_id = %1").arg(anna)).toInt(), 1);
        EXPECT_EQ(f.ZQuery_Schulungen.fieldByName("sid").asInteger(), waiting);
        EXPECT_FALSE(f.ToolButton_SchulungNotConfirmData->isEnabled());
        // Confirming stores 1, raises the count to 1, disables the button and paints the row
        // green.
        f.ToolButton_SchulungConfirmData->click();
        EXPECT_EQ(confirmOf(waiting), 1);
        EXPECT_FALSE(f.ToolButton_SchulungConfirmData->isEnabled());
        EXPECT_EQ(f.Schulungen->text(), "1");
        const QModelIndex row = f.DBGrid_Schulungen->model()->index(f.ZQuery_Schulungen.recNo() - 1, 0);
        EXPECT_EQ(f.DBGrid_Schulungen->cellPaint(row, false).textColor, QColor(0, 0x80, 0));
        f.ToolButton_SchulungConfirmData->click();  // disabled: nothing
    });
    // The other two trainings keep their states.
    EXPECT_EQ(confirmOf(expired), 2);
    EXPECT_EQ(confirmOf(declined), 0);
    // Closing the window saved the training grid's layout file.
    EXPECT_TRUE(QFile::exists(GridLayoutFile(TAccountSettingForm::GridId)));
}

// A login with trainings waiting offers the window; Yes opens it.
TEST_F(AccountSetting, LoginOffersTheWindowForWaitingTrainings)
{
    // An active expert with one confirmed and one waiting training is asked once at login.
    db->exec(QString("insert into experts (user_id, ex_active, datum) values (%1, 1, now())").arg(anna));
    addTraining("Regalprüfung", 1, "sdatum = '2026-01-10'");
    addTraining("Stapler", -1, "fanlage = 'pdf'");
    ScriptedInteraction ui;
    bool opened = false;
    startAsAnna(ui, [&] {
        ui.expectMessage("Sie müssen eine neue Schulung bestätigen Möchten Sie direkt zu den Einstellungen wechseln?", Answer::Yes);
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TAccountSettingForm&>(d);
            opened = true;
            // screenshot saves a picture only when KARVEX_SCREENSHOT_DIR is set, but it always
            // checks that the window can be grabbed.
            screenshot(f, "accountsetting_account");
            f.PageControl1->setCurrentWidget(f.TabSheet_Schulungen);
            screenshot(f, "accountsetting_trainings");
            f.BitBtn2->click();
        }, "AccountSettingForm");
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(AccountSetting, EveryTextHasItsEnglishEntry)
{
    // Every resource string of the window must have its English entry.
    testsupport::expectEnglishTexts(accountsetting_ResourceStrings());
}

}  // namespace
