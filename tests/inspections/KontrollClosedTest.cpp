/*
 * Drives the inspection-close dialog end to end against a test database. Each test seeds an
 * inspection through the fixture, opens the dialog from the inspections page's close button and
 * scripts clicks and answers inside it. startAs must run first in every fixture test, because it
 * registers the module, logs the user in and installs the report template that the close relies
 * on. addActive then builds an in-work inspection with one installation and the logged-in user as
 * staff, and closeFromPage runs a script inside the modal dialog and returns its result code.
 * Afterwards the tests read the kontrollen, kontrollanlagen and anlagen rows directly to check
 * what the close stored.
 */
#include "KontrollenFixture.h"

#include "inspections/KontrollClosed.h"
#include "inspections/KontrollClosed_resstrings.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Module.h"
#include "inspections/umaintabkontrollen.h"

#include "documents/DruckenDialog.h"
#include "documents/uMainMailSystem.h"

#include "platform/ui/DBRichMemo.h"

#include "support/StableLayout.h"
#include "support/StarterTemplates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

using testsupport::ScriptedInteraction;
namespace kc = kontrollclosed;
namespace Code = KontrollCodes;

namespace {

// Fixture shared by the dialog tests. `user` holds the id that addUser returns in startAs, and
// addActive reuses it to add staff, so startAs has to come before addActive.
class KontrollClosedTest : public KontrollenFixture {
protected:
    // Started, the modules registered, "anna" logged in with `rights`, the report template of
    // inspections installed and the inspections page shown.
    void startAs(ScriptedInteraction& ui, const QString& rights = QStringLiteral("raudite = 1"))
    {
        // The returned id is kept in `user` so that addActive can list this user as staff of each
        // inspection it creates.
        user = addUser(QStringLiteral("anna"), QStringLiteral("pw"), rights);
        // The helper returns void because ASSERT_TRUE leaves the enclosing function when it fails,
        // and that only compiles in a void function.
        ASSERT_TRUE(start(ui));
        // Registered on the started form, so the inspections page and the toolbar handlers that
        // closeFromPage uses are available.
        inspections::registerModule(*form);
        // Created only while DruckenDialogForm is null. The new form is parented to the main form,
        // which owns it from then on.
        if (!DruckenDialogForm)
            new TDruckenDialogForm(form.get());
        // Logging in as anna gives the session the rights passed to addUser, which are raudite = 1
        // unless a test passes others.
        login(ui, QStringLiteral("anna"), QStringLiteral("pw"));
        // Installs the default report template for this site under the groups 1100/1110 with the
        // name 'Kontrolle Report'. The dialog lists it first, and one test overwrites its file
        // under ConfigDir to make report creation fail.
        testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1100, 1110, "Kontrolle Report");
    }

    // An active inspection with one installation whose due dates are `huSql` and `huLastSql`.
    int addActive(int typ, const QString& huSql = QStringLiteral("'2026-04-30 23:59:59'"),
                  const QString& huLastSql = QStringLiteral("'2025-04-30 23:59:59'"))
    {
        // Created with status InWork. The tests that change this status while the dialog is open
        // expect the close to be refused.
        const int kid = addKontrolle(typ, Code::InWork);
        // The installation's name embeds the inspection id, so kid 7 gives 'Hochregal 7', which
        // the report-text test searches for. The dates are spliced in as raw SQL, so callers pass
        // quoted SQL literals.
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, hu_date, hu_lastdate) values (%1, 'Hochregal %2', %3, %4)")
                     .arg(site)
                     .arg(kid)
                     .arg(huSql, huLastSql));
        // Links the installation through max(id) of anlagen, which is the row inserted just
        // before. The link row's own due-date columns are not set here.
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)")
                     .arg(kid)
                     .arg(db->scalar("select max(id) from anlagen").toInt()));
        // Adds the logged-in user as the only staff row, which the lists test counts as one.
        addStaff(kid, user, 1);
        if (typ == Code::External)  // complete, as an active one is
            db->exec(QStringLiteral("update kontrollen set firma = 'Prüf GmbH', firmam = 'Ute' where id = %1").arg(kid));
        return kid;
    }

    // The dialog from the page's close button, driven by `script`; its result.
    int closeFromPage(ScriptedInteraction& ui, int kid, const std::function<void(TKontrollClosedForm&)>& script)
    {
        // Showing the page and refreshing its query makes a freshly inserted inspection visible.
        // locate then moves the page's current row to kid, and the close button acts on that row.
        form->ShowPage(form->TabSheet_Kontrollen);
        MainTabKontrollenModule->ToolButton_KontrollenRefreshClick();
        // This is EXPECT, not ASSERT, so a missing row is reported but the button is still pressed
        // on whatever row is current.
        EXPECT_TRUE(DataModul->ZQuery_Kontrollen.locate(QStringLiteral("kid"), kid));
        // Stays -1 if the dialog never opens, for example when the page refuses the close before
        // showing it.
        int result = -1;
        // The handler is queued before the button is pressed because the dialog is modal and the
        // button handler does not return until the dialog ends. The script runs once the dialog
        // named KontrollClosedForm is shown, and result() is read after the script's own clicks.
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TKontrollClosedForm&>(d);
            script(f);
            result = f.result();
        }, "KontrollClosedForm");
        MainTabKontrollenModule->ToolButton_KontrollenDoneClick();
        return result;
    }

    // Reads one SQL value as an ISO date-time string. A NULL becomes an invalid QDateTime and so
    // an empty string, which is why tests compare missing dates with QString().
    QString dateOf(const QString& sql) { return db->scalar(sql).toDateTime().toString(Qt::ISODate); }

    // The due dates of the inspection's installation rows and of their installations, in that order.
    QStringList dueDates(int kid)
    {
        QStringList dates;
        // The order matters because callers index the list: entry [2] is the installation's own
        // hu_date before the close.
        for (const char* column : {"ka.hu_date", "ka.hu_lastdate", "a.hu_date", "a.hu_lastdate"})
            dates << dateOf(QStringLiteral("select %1 from kontrollanlagen ka join anlagen a on a.id = ka.anlage_id "
                                           "where ka.kontroll_id = %2")
                                .arg(QLatin1String(column))
                                .arg(kid));
        return dates;
    }

    int user = 0;
};

// Covers leap years and the year end. February 2028 ends on the 29th, February 2027 on the 28th,
// and December must not roll over into the next year.
TEST(KontrollClosedRules, BadgeDueDateIsTheLastSecondOfTheMonth)
{
    const struct {
        int year, month;
        const char* expected;
    } cases[] = {{2028, 2, "2028-02-29T23:59:59"}, {2027, 2, "2027-02-28T23:59:59"}, {2026, 4, "2026-04-30T23:59:59"},
                 {2026, 12, "2026-12-31T23:59:59"}};
    for (const auto& c : cases)
        EXPECT_EQ(KontrollBadgeDueDate(c.year, c.month).toString(Qt::ISODate), QLatin1String(c.expected)) << c.year << "-" << c.month;
}

TEST_F(KontrollClosedTest, ReportFileNameTakesDayMonthYearWhateverTheLocale)
{
    AppConfig.AppName = QStringLiteral("Karvex-Tool");
    // A copy of the current default locale, restored right after the call so that later tests run
    // with it.
    const QLocale previous;
    // The default locale is switched to US English around the call, so a format that followed the
    // locale would come out month-first. The expected name keeps day.month.year and hour.minute,
    // so 5 March 2026 at 07:09 gives 05.03.2026-07.09.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString path = KontrollReportPdfPath(QStringLiteral("/tmp/mail"), 42, QDateTime(QDate(2026, 3, 5), QTime(7, 9)));
    QLocale::setDefault(previous);
    EXPECT_EQ(path, QStringLiteral("/tmp/mail/Karvex-Tool_Kontrolle[ID.42]-05.03.2026-07.09.pdf"));
}

TEST_F(KontrollClosedTest, EveryTextHasAnEnglishEntry)
{
    // Passes the dialog's whole resource-string table to the shared check for English entries.
    testsupport::expectEnglishTexts(kontrollclosed_ResourceStrings());
}

TEST_F(KontrollClosedTest, ShowingOffersSixYearsTheDefaultTemplateAndTheBadgeOfAnExternalInspection)
{
    ScriptedInteraction ui;
    startAs(ui);
    // Adds two more templates for the same groups: a public one without a file and a non-public
    // one that must not be listed. Together with the installed default, this gives two entries.
    db->exec(QStringLiteral("insert into templates (locid, hgroup, ugroup, template, public, std) values "
                            "(%1, 1100, 1110, 'Aaa ohne Datei', 1, 0), (%1, 1100, 1110, 'Entwurf', 0, 0)")
                 .arg(site));
    const int kid = addActive(Code::External);
    closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        const QDate today = QDate::currentDate();
        // The year list has an empty first entry, then six years from two ahead down to three
        // back; in 2026 that is '', 2028, 2027 … 2023, with next year preselected. The month list
        // has an empty entry plus twelve months.
        ASSERT_EQ(f.ComboBox_HUYear->count(), 7);
        EXPECT_EQ(f.ComboBox_HUYear->itemText(0), QString());
        EXPECT_EQ(f.ComboBox_HUYear->itemText(1), QString::number(today.year() + 2));
        EXPECT_EQ(f.ComboBox_HUYear->itemText(6), QString::number(today.year() - 3));
        EXPECT_EQ(f.ComboBox_HUYear->currentText(), QString::number(today.year() + 1));
        EXPECT_EQ(f.ComboBox_HUMonth->count(), 13);
        // Today's month is preselected, but the month list stays disabled until the badge box is
        // ticked.
        EXPECT_EQ(f.ComboBox_HUMonth->currentText(), today.toString(QStringLiteral("MM")));
        // The badge panel shows for an external inspection. The internal-close test checks that it
        // is hidden.
        EXPECT_FALSE(f.Panel_ExternPlakette->isHidden());
        EXPECT_FALSE(f.ComboBox_HUMonth->isEnabled());
        // The public templates only, the default first; the one without a file disables OK.
        ASSERT_EQ(f.ComboBox_TemplateFiles->count(), 2);
        // The default template comes first even though 'Aaa ohne Datei' would sort ahead of it
        // alphabetically.
        EXPECT_EQ(f.ComboBox_TemplateFiles->currentText(), QStringLiteral("Kontrolle Report"));
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        // Template editing stays disabled for a user who has only raudite.
        EXPECT_FALSE(f.ToolButton_TemplateEdit->isEnabled());
        // Selecting the template without a file shows the missing-file label and disables both OK
        // and preview.
        f.ComboBox_TemplateFiles->setCurrentIndex(1);
        EXPECT_EQ(f.Label_TemplateFileNotExist->text(),
                  QStringLiteral("Reportvorlage Datei nicht vorhanden\nVorlage einbinden (Recht „Formular Designer“):\n"
                                 "Programm > Admistration > Formular Manager"));
        EXPECT_FALSE(f.BitBtn1->isEnabled());
        EXPECT_FALSE(f.ToolButton_ViewPreview->isEnabled());
        // Cancel after a change asks whether to discard it, and here the template choice counts as
        // a change. Answering Yes closes without storing anything, which leaves KontrollClosedID
        // at -1.
        ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), platform::Answer::Yes);
        f.BitBtn2->click();
    });
    EXPECT_EQ(KontrollClosedID, -1);
}

// The report is made of the dialog's own lists: at the first show they hold the inspection's
// installations, staff and orders, not another inspection's.
TEST_F(KontrollClosedTest, ListsOfTheReportHoldTheInspectionsRowsAtTheFirstShow)
{
    ScriptedInteraction ui;
    startAs(ui);
    // A second active inspection with its own installation and staff is created first. The
    // dialog's lists must not pick up its rows.
    addActive(Code::Internal);
    const int kid = addActive(Code::Internal);
    // A second installation for kid gives two installation rows. addActive's staff row gives one
    // user, and the mandate row gives one order.
    addInstallation(kid);
    // One order row without an installation id, counted in the details list.
    db->exec(QStringLiteral("insert into mandate (locid, kontroll_id, status) values (%1, %2, 0)").arg(site).arg(kid));
    closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        EXPECT_EQ(f.ZQuery_KontrollAnlagen.recordCount(), 2);
        EXPECT_EQ(f.ZQuery_KontrollUsers.recordCount(), 1);
        EXPECT_EQ(f.ZQuery_KontrollDetails.recordCount(), 1);
        f.BitBtn2->click();
    });
}

TEST_F(KontrollClosedTest, OpenInboxReportsRefuseTheCloseWithTheirCount)
{
    ScriptedInteraction ui;
    startAs(ui);
    const int kid = addActive(Code::Internal);
    // Two inbox rows with status -1 are counted whatever their del_flag, which gives the (2) in
    // the message. OK shows that message and keeps the dialog open.
    db->exec(QStringLiteral("insert into inbox (locid, kontroll_id, status, del_flag) values (%1, %2, -1, 0), (%1, %2, -1, 1)")
                 .arg(site)
                 .arg(kid));
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        ui.expectMessage(QStringLiteral("Im Eingang befinden sich noch ungeprüfte Meldungen (2)"));
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible());
        f.BitBtn2->click();
    });
    // Only Cancel ends the dialog, so nothing of the close is stored: the status stays InWork and
    // no row has a report.
    EXPECT_EQ(result, TKontrollClosedForm::ResultCancel);
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::InWork);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where fanlage is not null")), 0);
}

TEST_F(KontrollClosedTest, OrdersOfAnInstallationOutsideEveryInspectionKeepTheDialogShut)
{
    ScriptedInteraction ui;
    startAs(ui);
    const int kid = addActive(Code::Internal);
    // No due dates and no kontrollanlagen row, so this installation belongs to no inspection yet.
    db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Lager fremd')").arg(site));
    const int outside = db->scalar("select max(id) from anlagen").toInt();
    db->exec(QStringLiteral("insert into mandate (locid, kontroll_id, anlage_id, status) values (%1, %2, %3, 0)")
                 .arg(site)
                 .arg(kid)
                 .arg(outside));
    form->ShowPage(form->TabSheet_Kontrollen);
    ASSERT_TRUE(DataModul->ZQuery_Kontrollen.locate(QStringLiteral("kid"), kid));
    // An order pointing at an installation that is in no inspection's list makes the close button
    // show this message instead of the dialog. No dialog handler is queued, so the close must stop
    // at the message.
    ui.expectMessage(QStringLiteral("Die Detail-Tabelle enthält Einträge von nicht geprüften Anlagen"));
    MainTabKontrollenModule->ToolButton_KontrollenDoneClick();

    // Listed in another inspection, the installation lets the dialog open.
    const int other = addKontrolle(Code::Internal, Code::Paused);
    db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)").arg(other).arg(outside));
    EXPECT_TRUE(CheckKontrollDetails(kid));
    const int result = closeFromPage(ui, kid, [](TKontrollClosedForm& f) { f.BitBtn2->click(); });
    EXPECT_EQ(result, TKontrollClosedForm::ResultCancel);
}

TEST_F(KontrollClosedTest, ExternalCloseWithBadgeMovesEveryDueDateOnce)
{
    ScriptedInteraction ui;
    startAs(ui);
    const int kid = addActive(Code::External);
    // A second installation without any due date.
    db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Kragarm')").arg(site));
    const int bare = db->scalar("select max(id) from anlagen").toInt();
    db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)").arg(kid).arg(bare));
    // Two years ahead, chosen by text. Month index 2 is February, because index 0 is the empty
    // entry, which matches the month 2 used for the badge below.
    const int year = QDate::currentDate().year() + 2;
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        // Ticking the badge box enables the month list, which was disabled while the box was
        // unticked.
        f.CheckBox_HUReady->setChecked(true);
        EXPECT_TRUE(f.ComboBox_HUMonth->isEnabled());
        f.ComboBox_HUMonth->setCurrentIndex(2);
        f.ComboBox_HUYear->setCurrentIndex(f.ComboBox_HUYear->findText(QString::number(year)));
        f.BitBtn1->click();
    });
    ASSERT_EQ(result, TKontrollClosedForm::ResultClosed) << ui.lastMessage().toStdString();
    // The expected badge is the last second of February in that year, for example
    // 2028-02-29T23:59:59.
    const QString badge = KontrollBadgeDueDate(year, 2).toString(Qt::ISODate);
    EXPECT_EQ(dateOf(QStringLiteral("select huneu from kontrollen where id = %1").arg(kid)), badge);
    // The hu flag reads 1 after a close with a badge. The no-badge test expects 0.
    EXPECT_EQ(count(QStringLiteral("select hu from kontrollen where id = %1").arg(kid)), 1);
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::Closed);
    const QString row = QStringLiteral("select %1 from kontrollanlagen ka join anlagen a on a.id = ka.anlage_id "
                                       "where ka.kontroll_id = %2 and a.id %3");
    // Each date moves exactly once. For the dated installation, the link row's hu_date gets the
    // old due date (2026-04-30) and its hu_lastdate gets the badge. The installation itself gets
    // the badge as hu_date and the old due date as hu_lastdate. For the bare installation the old
    // values are NULL, so only the badge fields are filled in.
    const struct {
        const char* column;
        const char* which;
        QString expected;
    } cases[] = {{"ka.hu_date", "<> %1", QStringLiteral("2026-04-30T23:59:59")},
                 {"ka.hu_lastdate", "<> %1", badge},
                 {"a.hu_date", "<> %1", badge},
                 {"a.hu_lastdate", "<> %1", QStringLiteral("2026-04-30T23:59:59")},
                 {"ka.hu_date", "= %1", QString()},
                 {"ka.hu_lastdate", "= %1", badge},
                 {"a.hu_date", "= %1", badge},
                 {"a.hu_lastdate", "= %1", QString()}};
    for (const auto& c : cases)
        EXPECT_EQ(dateOf(row.arg(QLatin1String(c.column)).arg(kid).arg(QString::fromLatin1(c.which).arg(bare))), c.expected)
            << c.column << " " << c.which;
    // The stored report is checked only by its leading PDF header bytes.
    EXPECT_TRUE(db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(kid)).toByteArray().startsWith("%PDF-"));
    // The page shows the closed inspection with its report.
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("status")).asInteger(), Code::Closed);
    EXPECT_TRUE(MainTabKontrollenModule->ToolButton_ViewPDF->isEnabled());
}

TEST_F(KontrollClosedTest, ExternalCloseWithoutBadgeAsksAndMovesNothing)
{
    ScriptedInteraction ui;
    startAs(ui);
    const int kid = addActive(Code::External);
    const QStringList before = dueDates(kid);
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        // No: the box is ticked, the month and year lists wait for a choice.
        ui.expectMessage(QStringLiteral("Externe Kontrolle ohne Plakette abschließen?"), platform::Answer::No);
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.CheckBox_HUReady->isChecked());
        EXPECT_EQ(f.ComboBox_HUMonth->currentIndex(), -1);
        EXPECT_EQ(f.ComboBox_HUYear->currentIndex(), -1);
        EXPECT_TRUE(f.ComboBox_HUYear->isEnabled());
        // With the box ticked and only a month chosen, OK is refused with a date error and the
        // inspection is not closed.
        ui.expectMessage(QStringLiteral("Fehler: Bitte wählen Sie ein Datum der Plakette"));
        f.ComboBox_HUMonth->setCurrentIndex(5);
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible());
        // Yes: closed without a badge.
        f.CheckBox_HUReady->setChecked(false);
        ui.expectMessage(QStringLiteral("Externe Kontrolle ohne Plakette abschließen?"), platform::Answer::Yes);
        f.BitBtn1->click();
    });
    ASSERT_EQ(result, TKontrollClosedForm::ResultClosed);
    // Nothing moved: all four dates match the snapshot, and the installation still has the 2026
    // due date from addActive.
    EXPECT_EQ(dueDates(kid), before);
    EXPECT_EQ(before[2], QStringLiteral("2026-04-30T23:59:59"));
    EXPECT_EQ(count(QStringLiteral("select hu from kontrollen where id = %1").arg(kid)), 0);
    EXPECT_TRUE(db->scalar(QStringLiteral("select huneu from kontrollen where id = %1").arg(kid)).isNull());
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::Closed);
}

TEST_F(KontrollClosedTest, InternalCloseStoresRemarksAsRtfAndTextAndBlanksAsNothing)
{
    // Typed remarks are stored twice, as plain text and as RTF. Text made only of spaces stores
    // NULL in both columns.
    const struct {
        const char* typed;
        const char* stored;  // nullptr: NULL
    } cases[] = {{"Böden in Gang 3 geprüft", "Böden in Gang 3 geprüft"}, {"   ", nullptr}};
    ScriptedInteraction ui;
    startAs(ui);
    for (const auto& c : cases) {
        const int kid = addActive(Code::Internal);
        const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
            // Internal inspections hide the badge panel, so no badge question comes up and OK
            // closes directly.
            EXPECT_TRUE(f.Panel_ExternPlakette->isHidden());
            f.RichMemo1->setPlainText(QString::fromUtf8(c.typed));
            f.BitBtn1->click();
        });
        ASSERT_EQ(result, TKontrollClosedForm::ResultClosed) << ui.lastMessage().toStdString();
        const QVariant plain = db->scalar(QStringLiteral("select plaintext from kontrollen where id = %1").arg(kid));
        const QByteArray rtf = db->scalar(QStringLiteral("select anmerkung from kontrollen where id = %1").arg(kid)).toByteArray();
        if (c.stored) {
            EXPECT_EQ(plain.toString(), QString::fromUtf8(c.stored));
            EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(40).toStdString();
        } else {
            EXPECT_TRUE(plain.isNull());
            EXPECT_TRUE(rtf.isNull());
        }
        // Compared by date only, through SQL date(), against today's date.
        EXPECT_EQ(db->scalar(QStringLiteral("select date(datum) from kontrollen where id = %1").arg(kid)).toDate(),
                  QDate::currentDate());
        EXPECT_TRUE(db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(kid)).toByteArray().startsWith("%PDF-"));
    }
}

TEST_F(KontrollClosedTest, RemarksSavedClearedAndHandedOverBeforeTheClose)
{
    ScriptedInteraction ui;
    startAs(ui);
    const int kid = addActive(Code::Internal);
    QString handed;
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        // Both remark buttons start disabled for an inspection without stored remarks, and spaces
        // alone still keep Save disabled.
        EXPECT_FALSE(f.ToolButton_SaveAnmerkung->isEnabled());
        EXPECT_FALSE(f.ToolButton_ClearAnmerkung->isEnabled());
        f.RichMemo1->setPlainText(QStringLiteral("  "));
        EXPECT_FALSE(f.ToolButton_SaveAnmerkung->isEnabled());
        f.RichMemo1->setPlainText(QStringLiteral("Fach 12 prüfen"));
        ASSERT_TRUE(f.ToolButton_SaveAnmerkung->isEnabled());
        // Save writes the remarks to the row straight away, before any close, and then disables
        // itself.
        f.ToolButton_SaveAnmerkung->click();
        EXPECT_FALSE(f.ToolButton_SaveAnmerkung->isEnabled());
        EXPECT_EQ(db->scalar(QStringLiteral("select plaintext from kontrollen where id = %1").arg(kid)).toString(),
                  QStringLiteral("Fach 12 prüfen"));
        // The office button writes the remarks to AnmerkungFilePath(kid) and hands that file to
        // the platform to open, which ui records.
        f.ToolButton_Office->click();
        handed = TKontrollClosedForm::AnmerkungFilePath(kid);
        EXPECT_TRUE(QFileInfo::exists(handed));
        f.BitBtn2->click();
    });
    EXPECT_EQ(result, TKontrollClosedForm::ResultCancel);
    EXPECT_EQ(ui.openedDocuments(), QStringList{handed});
    EXPECT_FALSE(QFileInfo::exists(handed)) << "deleted when the dialog closes";
    // Stored remarks stay after the cancel; clearing removes them at once.
    EXPECT_EQ(db->scalar(QStringLiteral("select plaintext from kontrollen where id = %1").arg(kid)).toString(),
              QStringLiteral("Fach 12 prüfen"));
    // Reopening the dialog loads the stored remarks into the editor and enables Clear. Clear
    // removes them from the row at once, even though the dialog is cancelled afterwards.
    closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        EXPECT_EQ(f.RichMemo1->plainText(), QStringLiteral("Fach 12 prüfen"));
        EXPECT_TRUE(f.ToolButton_ClearAnmerkung->isEnabled());
        f.ToolButton_ClearAnmerkung->click();
        f.BitBtn2->click();
    });
    EXPECT_TRUE(db->scalar(QStringLiteral("select anmerkung from kontrollen where id = %1").arg(kid)).isNull());
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::InWork);
}

TEST_F(KontrollClosedTest, MailOfTheClosedInspectionCarriesItsReportToTheInspectionAddress)
{
    ScriptedInteraction ui;
    startAs(ui);
    // With mail on and the audit address set, the close starts one mail process whose second
    // argument is that address.
    MailSettings.Active = true;
    MailSettings.AuditMail = QStringLiteral("pruefung@example.com");
    const int kid = addActive(Code::External);
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        ui.expectMessage(QStringLiteral("Externe Kontrolle ohne Plakette abschließen?"), platform::Answer::Yes);
        f.BitBtn1->click();
    });
    ASSERT_EQ(result, TKontrollClosedForm::ResultClosed) << ui.lastMessage().toStdString();
    const auto started = ui.startedProcesses();
    ASSERT_EQ(started.size(), 1u);
    // QStringList::value gives an empty string when there are too few arguments, so a missing
    // address fails the comparison instead of reading out of range.
    EXPECT_EQ(started[0].arguments.value(1), QStringLiteral("pruefung@example.com"));
    // The mail context records the function code 1100, the inspection id and 'extern' for an
    // external inspection.
    EXPECT_EQ(CurrentMail.FunctionCode, 1100);
    EXPECT_EQ(CurrentMail.SqlId, kid);
    EXPECT_EQ(CurrentMail.Context, QStringLiteral("extern"));
    // The attachment list file is split on CRLF with empty parts dropped. Its single entry is the
    // report PDF named by KontrollReportPdfPath with the mail's send time, and that file's bytes
    // equal the stored report.
    const QStringList attached = QString::fromLatin1(readFile(MailDir() + QStringLiteral("/tmp_attach.oms"))).split(
        QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(attached.size(), 1);
    EXPECT_EQ(attached[0], KontrollReportPdfPath(MailDir(), kid, CurrentMail.SendTime));
    EXPECT_EQ(readFile(attached[0]), db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(kid)).toByteArray());
}

TEST_F(KontrollClosedTest, MailThatCannotBeHandedOffLeavesTheInspectionClosedWithItsReport)
{
    ScriptedInteraction ui;
    startAs(ui);
    MailSettings.Active = true;
    MailSettings.AuditMail = QStringLiteral("pruefung@example.com");
    // Every process request gets a default-constructed ProcessResult, so the mail hand-off does
    // not succeed. The close still completes and stores the report, and only a message about mail
    // appears.
    ui.onProcess([](const platform::ProcessRequest&) { return platform::ProcessResult{}; });
    const int kid = addActive(Code::Internal);
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        ui.expectMessageContaining(QStringLiteral("Karvex-Mail"));
        f.BitBtn1->click();
    });
    EXPECT_EQ(result, TKontrollClosedForm::ResultClosed);
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::Closed);
    EXPECT_TRUE(db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(kid)).toByteArray().startsWith("%PDF-"));
}

// A template that cannot be prepared stores nothing; the second OK, with a usable template, moves
// the due dates once, from the dates the inspection had.
TEST_F(KontrollClosedTest, FailingTemplateClosesNothingAndTheSecondOkMovesTheDueDatesOnce)
{
    ScriptedInteraction ui;
    startAs(ui);
    // The installed template file. It is replaced by a report with a page element only, which
    // makes preparation fail, and then restored from `good` while the same dialog is still open.
    const QString templateFile = AppConfig.ConfigDir + QStringLiteral(".formulare/Kontrolle Report.lrf");
    const QByteArray good = readFile(templateFile);
    writeFile(templateFile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<karvex-report version=\"1\">\n"
                            " <page paper=\"A4\" left=\"15\" top=\"12\" right=\"15\" bottom=\"12\"/>\n</karvex-report>\n");
    const int kid = addActive(Code::External);
    // The stored remarks 'alt' must survive the failed attempt; the new text 'neu' is stored only
    // by the successful one.
    db->exec(QStringLiteral("update kontrollen set plaintext = 'alt' where id = %1").arg(kid));
    const QStringList before = dueDates(kid);
    const int year = QDate::currentDate().year() + 1;
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        f.CheckBox_HUReady->setChecked(true);
        f.ComboBox_HUMonth->setCurrentIndex(4);
        f.ComboBox_HUYear->setCurrentIndex(f.ComboBox_HUYear->findText(QString::number(year)));
        f.RichMemo1->setPlainText(QStringLiteral("neu"));
        ui.expectMessageContaining(kc::rsreportnotcreated.text());
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible());
        // After the failed OK nothing is stored: the dates, status, hu flag, remarks and report
        // all stay as they were.
        EXPECT_EQ(dueDates(kid), before);
        EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::InWork);
        EXPECT_EQ(count(QStringLiteral("select hu from kontrollen where id = %1").arg(kid)), 0);
        EXPECT_EQ(db->scalar(QStringLiteral("select plaintext from kontrollen where id = %1").arg(kid)).toString(), QStringLiteral("alt"));
        EXPECT_TRUE(db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(kid)).isNull());

        writeFile(templateFile, good);
        f.BitBtn1->click();
    });
    ASSERT_EQ(result, TKontrollClosedForm::ResultClosed) << ui.lastMessage().toStdString();
    const QString badge = KontrollBadgeDueDate(year, 4).toString(Qt::ISODate);
    // The dates moved once, from the original values. before[2] is the installation's old hu_date,
    // and it became both the link row's hu_date and the installation's hu_lastdate; a second move
    // would have put the badge there instead.
    EXPECT_EQ(dueDates(kid), (QStringList{before[2], badge, badge, before[2]}));
    EXPECT_EQ(db->scalar(QStringLiteral("select plaintext from kontrollen where id = %1").arg(kid)).toString(), QStringLiteral("neu"));
}

TEST_F(KontrollClosedTest, InspectionClosedMeanwhileElsewhereIsLeftAsItIs)
{
    ScriptedInteraction ui;
    startAs(ui);
    const int kid = addActive(Code::External);
    const QStringList before = dueDates(kid);
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        // Status 2 and different remarks are written on the same connection while the dialog is
        // open. OK then reports that the inspection is already closed, stores nothing and still
        // ends with ResultClosed.
        db->exec(QStringLiteral("update kontrollen set status = 2, plaintext = 'anderswo' where id = %1").arg(kid));
        f.CheckBox_HUReady->setChecked(true);
        f.ComboBox_HUMonth->setCurrentIndex(3);
        f.RichMemo1->setPlainText(QStringLiteral("hier"));
        ui.expectMessage(QStringLiteral("Die Kontrolle ist bereits abgeschlossen"));
        f.BitBtn1->click();
    });
    EXPECT_EQ(result, TKontrollClosedForm::ResultClosed);
    EXPECT_EQ(dueDates(kid), before);
    EXPECT_EQ(db->scalar(QStringLiteral("select plaintext from kontrollen where id = %1").arg(kid)).toString(), QStringLiteral("anderswo"));
    EXPECT_TRUE(db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(kid)).isNull());
}

TEST_F(KontrollClosedTest, InspectionPausedOrIncompleteMeanwhileIsNotClosed)
{
    const QString stale = QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.");
    ScriptedInteraction ui;
    startAs(ui);
    // A second connection, so that the change comes from outside the dialog's own session.
    auto other = db->newConnection();
    // Both statuses make OK show the stale-record message and cancel, and neither the remarks nor
    // the report are written.
    for (int status : {Code::Paused, Code::NotEnoughData}) {
        SCOPED_TRACE(status);
        const int kid = addActive(Code::Internal);
        const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
            other->exec(QStringLiteral("update kontrollen set status = %1 where id = %2").arg(status).arg(kid));
            f.RichMemo1->setPlainText(QStringLiteral("hier"));
            ui.expectMessage(stale);
            f.BitBtn1->click();
        });
        EXPECT_EQ(result, TKontrollClosedForm::ResultCancel);
        EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), status);
        EXPECT_TRUE(db->scalar(QStringLiteral("select plaintext from kontrollen where id = %1").arg(kid)).isNull());
        EXPECT_TRUE(db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(kid)).isNull());
    }
}

TEST_F(KontrollClosedTest, RemarksOfAnInspectionClosedElsewhereAreNeitherSavedNorCleared)
{
    const QString stale = QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.");
    ScriptedInteraction ui;
    startAs(ui);
    auto other = db->newConnection();
    const int kid = addActive(Code::Internal);
    db->exec(QStringLiteral("update kontrollen set plaintext = 'alt' where id = %1").arg(kid));
    closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        // Closed elsewhere with other remarks. Save and Clear each show the stale message and
        // leave 'anderswo' in place.
        other->exec(QStringLiteral("update kontrollen set status = 2, plaintext = 'anderswo' where id = %1").arg(kid));
        f.RichMemo1->setPlainText(QStringLiteral("hier"));
        ui.expectMessage(stale);
        f.ToolButton_SaveAnmerkungClick();
        ui.expectMessage(stale);
        f.ToolButton_ClearAnmerkungClick();
        EXPECT_EQ(f.RichMemo1->plainText(), QStringLiteral("hier")) << "the editor keeps what was not stored";
        // The editor still differs from what is stored, so Cancel asks whether to discard.
        ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), platform::Answer::Yes);
        f.BitBtn2->click();
    });
    EXPECT_EQ(db->scalar(QStringLiteral("select plaintext from kontrollen where id = %1").arg(kid)).toString(), QStringLiteral("anderswo"));
}

TEST_F(KontrollClosedTest, DirectPrintOnAPrinterThatIsGoneSaysSoAndKeepsTheClose)
{
    ScriptedInteraction ui;
    // The platform knows only the printer 'Buero', while the choice below names 'Halle 3', which
    // does not exist when printing starts.
    ui.setPrinters({QStringLiteral("Buero")}, QStringLiteral("Buero"));
    startAs(ui);
    const int kid = addActive(Code::Internal);
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        platform::PrintChoice choice;
        choice.accepted = true;
        choice.printerName = QStringLiteral("Halle 3");
        ui.expectPrint(choice);
        f.ToolButton_DirectPrint->click();
        // Choosing a printer ticks direct print and shows the printer's name in the status bar.
        EXPECT_TRUE(f.CheckBox_DirectPrint->isChecked());
        EXPECT_EQ(f.StatusBar1->currentMessage(), QStringLiteral("Drucker: Halle 3"));
        // Printing fails with a message naming the printer, but the close is kept.
        ui.expectMessageContaining(QStringLiteral("Halle 3"));
        f.BitBtn1->click();
    });
    EXPECT_EQ(result, TKontrollClosedForm::ResultClosed);
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::Closed);
}

// The dialog grabbed to a PNG file and the stored report rendered: the files named by
// KARVEX_SCREENSHOT_KONTROLLCLOSED (a path without extension), else temporary ones.
TEST_F(KontrollClosedTest, DialogAndStoredReportAreGrabbed)
{
    QTemporaryDir scratch;
    // Empty when the variable is unset, in which case files go into the scratch directory, which
    // is removed at the end of the test.
    QString target = qEnvironmentVariable("KARVEX_SCREENSHOT_KONTROLLCLOSED");
    if (target.isEmpty())
        target = scratch.filePath(QStringLiteral("kontrollclosed"));
    ScriptedInteraction ui;
    // Extra columns for the user row, given as SQL assignments in the same form as the default.
    startAs(ui, QStringLiteral("raudite = 1, rfrmdsgn = 1, vorname = 'Anna', nachname = 'Berger'"));
    const int kid = addActive(Code::External);
    db->exec(QStringLiteral("update kontrollen set firma = 'Regalprüf GmbH' where id = %1").arg(kid));
    const int result = closeFromPage(ui, kid, [&](TKontrollClosedForm& f) {
        f.RichMemo1->setPlainText(QStringLiteral("Stützen in Gang 3 geprüft, Fach 12 mit Anfahrschaden."));
        f.CheckBox_HUReady->setChecked(true);
        f.CheckBox_DirectPrint->setChecked(true);
        // Sized to its contents so that the grab shows the whole dialog.
        f.adjustSize();
        EXPECT_TRUE(f.grab().save(target + QStringLiteral(".png")));
        ui.expectMessageContaining(QStringLiteral("Drucker"));  // no system printer here
        f.BitBtn1->click();
    });
    ASSERT_EQ(result, TKontrollClosedForm::ResultClosed);
    const QByteArray pdf = db->scalar(QStringLiteral("select fanlage from kontrollen where id = %1").arg(kid)).toByteArray();
    writeFile(target + QStringLiteral(".pdf"), pdf);
    QProcess text;
    // pdftotext writes the text to standard output ('-'). simplified() folds line breaks, so
    // phrases split across lines still match.
    text.start(QStringLiteral("pdftotext"), {target + QStringLiteral(".pdf"), QStringLiteral("-")});
    // Waits 30 seconds at most. waitForFinished also returns false straight away if the tool could
    // not be started.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    // The report must contain the inspection number, the company, the remarks and the installation
    // name set by addActive.
    for (const QString& part : {QStringLiteral("Nr. %1").arg(kid), QStringLiteral("Regalprüf GmbH"), QStringLiteral("Fach 12 mit Anfahrschaden"),
                                QStringLiteral("Hochregal %1").arg(kid)})
        EXPECT_TRUE(printed.contains(part)) << part.toStdString() << "\n" << printed.toStdString();
    // Renders only page 1 at 60 dpi. Its exit code is not checked, so a missing tool does not fail
    // the test.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                   target + QStringLiteral(".pdf"), target + QStringLiteral("-report")});
}

TEST_F(KontrollClosedTest, ChoosingATemplateOrADueDateMovesNoField)
{
    ScriptedInteraction ui;
    startAs(ui);
    // An extra public default template with a long name under a different subgroup number.
    db->exec(QStringLiteral("insert into templates (locid, hgroup, ugroup, template, public, std) values "
                            "(%1, 1100, 1120, 'Kontrollliste mit allen Anlagen, Reihen und Mängeln', 1, 1)")
                 .arg(site));
    const int kid = addActive(Code::External);
    closeFromPage(ui, kid, [](TKontrollClosedForm& f) {
        // An empty string from fieldsMovedByChoices is the passing value.
        EXPECT_EQ(testsupport::fieldsMovedByChoices(f).toStdString(), "");
        // Ends the dialog with done(Rejected) instead of the Cancel button.
        f.done(QDialog::Rejected);
    });
    // Every queued message and dialog expectation was consumed.
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
