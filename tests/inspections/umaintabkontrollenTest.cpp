/*
 * Tests the inspections page by driving it through a scripted interaction against a test database.
 * Each test logs in a user with the rights it needs and registers the inspections module on the
 * main form. It then seeds inspections, orders, staff and installations with plain SQL and opens
 * the page. Finally it checks button states, list contents, computed columns, stored page
 * settings, written files and opened dialogs. startAs must run before any helper, because it sets
 * tab and user, which the helpers read. ScriptedInteraction answers are queued in the order the
 * action will ask for them, before the action that triggers them.
 */
#include "TestPaths.h"
#include "KontrollenFixture.h"

#include "core/ToolIcons.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Module.h"
#include "inspections/umaintabkontrollen.h"

#include "documents/DruckenDialog.h"

#include "platform/ui/ListKeys.h"
#include "platform/db/Query.h"
#include "platform/text/Translation.h"
#include "platform/ui/DBGrid.h"
#include "platform/text/RtfReader.h"
#include "platform/ui/DBRichMemo.h"

#include "support/NoRightTexts.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <array>
#include <map>

#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

// Adds helpers to KontrollenFixture that are bound to the logged-in user and to the page object
// taken from the registered module.
class MainTabKontrollenTest : public KontrollenFixture {
protected:
    // Clears the page pointer, then hands over to SessionFixture's teardown, so that a test never
    // keeps using a page from an earlier session.
    void TearDown() override
    {
        tab = nullptr;
        SessionFixture::TearDown();
    }
    // The order matters: the user row exists before start, registration needs the started form,
    // and login needs the registered page. The ASSERTs in this void helper only leave the helper,
    // so a failed start is reported here and the test goes on.
    void startAs(ScriptedInteraction& ui, const QString& rights)
    {
        // rights is an SQL column assignment for the user row, such as "raudite = 1".
        user = addUser(QStringLiteral("anna"), QStringLiteral("pw"), rights);
        ASSERT_TRUE(start(ui));
        inspections::registerModule(*form);
        // The page object is read from the global that registerModule fills, so tab is null until
        // registration has run.
        tab = MainTabKontrollenModule;
        ASSERT_NE(tab, nullptr);
        login(ui, QStringLiteral("anna"), QStringLiteral("pw"));
        ASSERT_TRUE(CurrentUser.LoggedIn);
    }
    // Passes through the Info page first, so the Kontrollen page is always entered from another
    // page, even when it was already current. Entering the page is where settings are restored and
    // leaving it is where they are stored.
    void showPage()
    {
        form->ShowPage(form->TabSheet_Info);
        form->ShowPage(form->TabSheet_Kontrollen);
    }
    // An inspection that started today, so the page's current month lists it.
    int addKontrolle(int typ, int status, const QString& more = {})
    {
        // more is a raw SQL set clause. For example, "fanlage = 'pdf'" on id 7 runs "update
        // kontrollen set fanlage = 'pdf' where id = 7".
        const int id = KontrollenFixture::addKontrolle(typ, status);
        if (!more.isEmpty())
            db->exec(QStringLiteral("update kontrollen set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    // Links the logged-in user to the inspection, with the given validity flag.
    void addStaff(int kid, int validity) { KontrollenFixture::addStaff(kid, user, validity); }
    // Fails the helper, not the test, when the id is not in the list as it is currently filtered.
    // This happens, for example, for an inspection outside the current month that has not been
    // searched for.
    void select(int kid) { ASSERT_TRUE(DataModul->ZQuery_Kontrollen.locate(QStringLiteral("kid"), kid)); }
    // Sets the id field and calls the change handler directly, the same path as typing an id into
    // the field.
    void searchId(int kid)
    {
        tab->Edit_KontrollenFilterID->setText(QString::number(kid));
        tab->Edit_KontrollenFilterIDChange();
    }
    // The new order's id is read back as max(id) right after the insert. The more clause is
    // applied in a second statement, and defaults to status 0.
    int addOrder(int kid, const QString& more = QStringLiteral("status = 0"))
    {
        db->exec(QStringLiteral("insert into mandate (locid, kontroll_id) values (%1, %2)").arg(site).arg(kid));
        const int mid = db->scalar(QStringLiteral("select max(id) from mandate")).toInt();
        db->exec(QStringLiteral("update mandate set %1 where id = %2").arg(more).arg(mid));
        return mid;
    }
    // Reads a field of the list's current row as text, which is how the computed columns are
    // compared below.
    QString listField(const char* name) { return DataModul->ZQuery_Kontrollen.fieldByName(QLatin1String(name)).asString(); }
    MainTabKontrollen* tab = nullptr;
    int user = 0;
};

// The inspections' print commands show the printer, not a page.
TEST_F(MainTabKontrollenTest, PrintButtonsShowThePrintIcon)
{
    // Only the view right is given, yet both print buttons must still carry the shared print icon.
    // The comparison renders both icons at 32 by 32 and compares the images.
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rauditv = 1"));
    const QImage print = ToolIcon(QStringLiteral("document-print")).pixmap(32, 32).toImage();
    for (const char* name : {"ToolButton_KontrollenPrint", "ToolButton_PrintKontrollDetails"}) {
        const auto* button = form->findChild<QToolButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->icon().pixmap(32, 32).toImage(), print) << name;
    }
}

// Each status gets its own inspection, and one extra in-work inspection has an order. The order is
// what turns off deleting for that inspection.
TEST_F(MainTabKontrollenTest, ButtonStatesFollowStatusOrdersAndRight)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int incomplete = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int paused = addKontrolle(Code::Internal, Code::Paused);
    const int active = addKontrolle(Code::Internal, Code::InWork);
    // The closed inspection also gets a stored document, so the document button has something to
    // show.
    const int closed = addKontrolle(Code::Internal, Code::Closed, QStringLiteral("fanlage = 'pdf'"));
    const int withOrders = addKontrolle(Code::Internal, Code::InWork);
    // This order row gets no status; the row's existence alone is what the delete rule looks at.
    db->exec(QStringLiteral("insert into mandate (locid, kontroll_id) values (%1, %2)").arg(site).arg(withOrders));
    showPage();

    // One row per inspection: the expected status text and whether edit, delete, close, document
    // and add-installation are enabled.
    const struct {
        int kid;
        bool edit, del, done, pdf, anlageAdd;
        const char* status;
    } cases[] = {
        {incomplete, true, true, false, false, true, "nicht genügend Daten"},
        {paused, true, true, false, false, true, "inaktiv - pausiert"},
        {active, true, true, true, false, true, "aktiv - in Arbeit"},
        {closed, false, false, false, true, false, "abgeschlossen"},
        {withOrders, true, false, true, false, true, "aktiv - in Arbeit"},
    };
    // Print and Add do not depend on the selected row, so with the edit right they must be enabled
    // for every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        select(c.kid);
        EXPECT_EQ(tab->StaticText_KontrollenStatus->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(tab->ToolButton_KontrollenEdit->isEnabled(), c.edit);
        EXPECT_EQ(tab->ToolButton_KontrollenDelete->isEnabled(), c.del);
        EXPECT_EQ(tab->ToolButton_KontrollenDone->isEnabled(), c.done);
        EXPECT_EQ(tab->ToolButton_ViewPDF->isEnabled(), c.pdf);
        EXPECT_EQ(tab->ToolButton_KontrollAnlageAdd->isEnabled(), c.anlageAdd);
        EXPECT_TRUE(tab->ToolButton_KontrollenPrint->isEnabled());
        EXPECT_TRUE(tab->ToolButton_KontrollenAdd->isEnabled());
    }
}

// A user without any right still sees the list and may print, but may not add, edit or delete.
TEST_F(MainTabKontrollenTest, WithoutTheRightOnlyPrintAndDocumentAreOffered)
{
    ScriptedInteraction ui;
    startAs(ui, {});
    const int kid = addKontrolle(Code::Internal, Code::InWork);
    showPage();
    select(kid);
    EXPECT_FALSE(tab->ToolButton_KontrollenAdd->isEnabled());
    EXPECT_FALSE(tab->ToolButton_KontrollenEdit->isEnabled());
    EXPECT_FALSE(tab->ToolButton_KontrollenDelete->isEnabled());
    EXPECT_TRUE(tab->ToolButton_KontrollenPrint->isEnabled());

    // The command itself refuses as well.
    ui.expectMessage(testsupport::noRightMessage({&TUser::raudite}, true));
    // Calling the click handler directly skips the disabled button. The queued no-right message
    // must appear, and the count proves that nothing was deleted.
    tab->ToolButton_KontrollenDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen")), 1);
}

// Deleting must check the database again at the moment of the click, not just rely on what the
// page showed. It also removes installations and staff, and it nulls inbox reports that point at
// the inspection while keeping reports that point at other inspections.
TEST_F(MainTabKontrollenTest, DeleteRechecksTheDatabaseAndClearsReportsPointingToIt)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(kid, 0);
    addInstallation(kid);
    const int keep = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(keep, 0);
    // One inbox report for each inspection, so the test can tell that only the deleted
    // inspection's report loses its link.
    db->exec(QStringLiteral("insert into inbox (locid, kontroll_id) values (%1, %2), (%1, %3)").arg(site).arg(kid).arg(keep));
    showPage();
    select(kid);
    ASSERT_TRUE(tab->ToolButton_KontrollenDelete->isEnabled());

    // Another workstation adds an order meanwhile: the enabled button does not delete it.
    const QString stale = QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.");
    // This order is added behind the page's back, after the button was enabled, so the page's
    // state is stale.
    db->exec(QStringLiteral("insert into mandate (locid, kontroll_id) values (%1, %2)").arg(site).arg(kid));
    const QString question = QStringLiteral("Kontrolle %1 löschen? Ihre Anlagen und Kontrolleure werden mit entfernt; das lässt "
                                            "sich nicht rückgängig machen.").arg(kid);
    // The user confirms, then the fresh check finds the order and reports a concurrent change
    // instead of deleting.
    ui.expectMessage(question, platform::Answer::Yes);
    ui.expectMessage(stale);
    tab->ToolButton_KontrollenDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where id = %1").arg(kid)), 1);
    // After the refused delete the page reflects the order, so the button turns off.
    EXPECT_FALSE(tab->ToolButton_KontrollenDelete->isEnabled());

    // With the order gone, a refresh and a new select re-enable deleting for the next steps.
    db->exec("delete from mandate");
    tab->RefreshKontrollenTab();
    select(kid);
    // No keeps the inspection with its installations, staff and the reports pointing to it.
    const QString rows = QStringLiteral("select concat((select count(*) from kontrollen), '/', (select count(*) from kontrollanlagen), '/',"
                                        " (select count(*) from kontrollusers), '/', (select count(*) from inbox where kontroll_id = %1))").arg(kid);
    // Snapshots the counts of inspections, their installations, their staff and the reports for
    // kid as one string, so a refused delete can be checked in one comparison.
    const QString before = db->scalar(rows).toString();
    ui.expectMessage(question, platform::Answer::No);
    tab->ToolButton_KontrollenDeleteClick();
    EXPECT_EQ(db->scalar(rows).toString(), before);
    ui.expectMessage(question, platform::Answer::Yes);
    tab->ToolButton_KontrollenDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where id = %1").arg(kid)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1").arg(kid)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers where kontroll_id = %1").arg(kid)), 0);
    // Exactly one report ends up with a null link: the one that pointed at the deleted inspection.
    EXPECT_EQ(count(QStringLiteral("select count(*) from inbox where kontroll_id is null")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from inbox where kontroll_id = %1").arg(keep)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers where kontroll_id = %1").arg(keep)), 1);

    // A closed inspection is never deleted, even when asked directly.
    db->exec(QStringLiteral("update kontrollen set status = 2 where id = %1").arg(keep));
    ui.expectMessage(stale);
    // Even the lower-level delete function refuses and shows the concurrent-change message; it
    // does not trust its caller.
    EXPECT_FALSE(DeleteKontrolleRows(keep));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollen where id = %1").arg(keep)), 1);
}

// Refresh applies the status rule to the stored row. An incomplete inspection that now has
// confirmed staff and an installation becomes in work and becomes the user's active inspection.
TEST_F(MainTabKontrollenTest, RefreshAppliesTheStatusRuleAndFindsTheActiveInspection)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int kid = addKontrolle(Code::Internal, Code::NotEnoughData);
    addStaff(kid, 1);
    addInstallation(kid);
    showPage();
    select(kid);
    // No active inspection is known before the refresh.
    EXPECT_EQ(CurrentUser.ActiveInspectionId, -1);
    tab->RefreshKontrollenTab();
    // count returns the first scalar as an int, so here it reads the status value rather than
    // counting rows.
    EXPECT_EQ(count(QStringLiteral("select status from kontrollen where id = %1").arg(kid)), Code::InWork);
    EXPECT_EQ(CurrentUser.ActiveInspectionId, kid);
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger(), kid);
    EXPECT_EQ(tab->StaticText_KontrollenStatus->text(), QStringLiteral("aktiv - in Arbeit"));
    // The detail queries are reloaded for the current row as well.
    EXPECT_EQ(DataModul->ZQuery_KontrollAnlagen.recordCount(), 1);
    EXPECT_EQ(DataModul->ZQuery_Kontrollusers.recordCount(), 1);
}

// The page's first open shows the current inspection's installations, staff and orders without
// a move in the list first.
TEST_F(MainTabKontrollenTest, FirstOpenShowsTheCurrentInspectionsDetails)
{
    // Two inspections with different numbers of installations and orders. Whichever of them ends
    // up current, the expected counts identify it.
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    // Installations, staff and orders per inspection.
    std::map<int, std::array<int, 3>> details;
    // n is both the number of installations and the number of orders. Each inspection gets one
    // staff member, so the expectations are {3, 1, 3} and {1, 1, 1}.
    for (const int n : {3, 1}) {
        const int kid = addKontrolle(Code::Internal, Code::InWork);
        for (int i = 0; i < n; ++i) {
            // Each installation gets a distinct name built from the inspection id and the loop
            // index, such as 'Regal 5-0'.
            db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Regal %2-%3')").arg(site).arg(kid).arg(i));
            db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)")
                         .arg(kid)
                         .arg(db->scalar("select max(id) from anlagen").toInt()));
            addOrder(kid);
        }
        addStaff(kid, 1);
        details[kid] = {n, 1, n};
    }
    // The installations query is still closed before the page opens, so any rows seen later were
    // loaded by the first open itself.
    ASSERT_FALSE(DataModul->ZQuery_KontrollAnlagen.active());
    showPage();
    // The test does not force a row; it takes whichever row the page made current.
    const int current = DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger();
    ASSERT_TRUE(details.contains(current));
    const auto [anlagen, staff, orders] = details[current];
    EXPECT_EQ(DataModul->ZQuery_KontrollAnlagen.recordCount(), anlagen);
    // The grid must show the same number of rows as its query, not just have the query loaded.
    EXPECT_EQ(form->DBGrid_KontrollAnlagen->model()->rowCount(), anlagen);
    EXPECT_EQ(DataModul->ZQuery_Kontrollusers.recordCount(), staff);
    EXPECT_EQ(DataModul->ZQuery_KontrollDetails.recordCount(), orders);
}

// Covers the type combo, the id search, the date clamp and the status colours in the list.
TEST_F(MainTabKontrollenTest, FiltersByTypeAndIdAndColoursRowsByStatus)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int internal = addKontrolle(Code::Internal, Code::NotEnoughData);
    const int external = addKontrolle(Code::External, Code::InWork);
    // The closed inspection started in 2001, outside the current month, so only the other two are
    // listed at first.
    const int oldClosed = addKontrolle(Code::External, Code::Closed, QStringLiteral("start = '2001-01-01'"));
    showPage();
    platform::Query& list = DataModul->ZQuery_Kontrollen;
    EXPECT_EQ(list.recordCount(), 2);

    // Index 2 of the type combo lists only the external inspection.
    tab->ComboBox_KontrollenFilter->setCurrentIndex(2);
    tab->ComboBox_KontrollenFilterChange();
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.fieldByName(QStringLiteral("kid")).asInteger(), external);

    // Typing an id lists the closed one as well and switches the type filter off.
    tab->Edit_KontrollenFilterID->setText(QString::number(oldClosed));
    // An id search lists rows of any date and status; the current row is then the searched one.
    tab->Edit_KontrollenFilterIDChange();
    EXPECT_EQ(tab->ComboBox_KontrollenFilter->currentIndex(), 0);
    EXPECT_EQ(list.recordCount(), 3);
    EXPECT_EQ(list.fieldByName(QStringLiteral("kid")).asInteger(), oldClosed);

    // A pasted id with letters is no search.
    tab->Edit_KontrollenFilterID->setText(QStringLiteral("12ab"));
    // The text is not a number, so no search is made and the list is back to the current month's
    // two rows.
    tab->Edit_KontrollenFilterIDChange();
    EXPECT_EQ(list.recordCount(), 2);

    // A to-date before the from-date moves to the from-date.
    tab->DateTimePicker1->setDate(QDate(2030, 5, 10));
    // Setting the to-date before the from-date moves it up: 1 May becomes 10 May.
    tab->DateTimePicker2->setDate(QDate(2030, 5, 1));
    EXPECT_EQ(tab->DateTimePicker2->date(), QDate(2030, 5, 10));

    // Finds the grid row of an inspection by moving the list through each row; moveTo is 1-based,
    // hence r + 1. It then moves to a different row, so the cell is painted as unselected. For row
    // 0 that is record 2, otherwise record 1.
    auto colourOf = [&](int kid) {
        const int row = [&] {
            for (int r = 0; r < form->DBGrid_Kontrollen->model()->rowCount(); ++r)
                if (form->DBGrid_Kontrollen->model()->index(r, 0).siblingAtColumn(0).isValid()) {
                    list.moveTo(r + 1);
                    if (list.fieldByName(QStringLiteral("kid")).asInteger() == kid)
                        return r;
                }
            return -1;
        }();
        list.moveTo(row == 0 ? 2 : 1);  // another row is current, so the cell is not selected
        // Asks the grid how it would paint the first cell of that row, and keeps only the text
        // colour.
        return form->DBGrid_Kontrollen->cellPaint(form->DBGrid_Kontrollen->model()->index(row, 0), false).textColor;
    };
    EXPECT_EQ(colourOf(internal), QColor(0xFF, 0, 0));  // incomplete without installation
    EXPECT_EQ(colourOf(external), QColor(0, 0, 0xFF));
}

}  // namespace

namespace {

// Adding goes through the inspection dialog, and the list then moves to the newly stored
// inspection rather than staying on the older one.
TEST_F(MainTabKontrollenTest, AddStoresThroughTheDialogAndMovesToTheNewInspection)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int older = addKontrolle(Code::Internal, Code::InWork);
    showPage();
    select(older);
    // The dialog handler is queued before the click. Clicking BitBtn1 in the form named
    // KontrolleForm stores the new inspection.
    ui.expectDialog([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); }, "KontrolleForm");
    tab->ToolButton_KontrollenAdd->click();
    // count returns max(id), which is the id of the inspection just stored.
    const int created = count(QStringLiteral("select max(id) from kontrollen"));
    ASSERT_GT(created, older);
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger(), created);

    // Cancelled edit stores nothing and keeps the row.
    ui.expectDialog([](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click(); }, "KontrolleForm");
    // BitBtn2 cancels the edit dialog; the list must stay on the same row.
    tab->ToolButton_KontrollenEdit->click();
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger(), created);
}

}  // namespace

namespace {

// Checks the list's computed columns on one known row, first in German and then with the English
// translation loaded.
TEST_F(MainTabKontrollenTest, ComputedColumnsOfAKnownRowInGermanAndEnglish)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    // The start is given as an SQL literal. 15 March 2024 is a Friday in calendar week 11, which
    // gives KW 11, KW_Jahr 11.2024 and Wochentag Freitag.
    const int kid = KontrollenFixture::addKontrolle(Code::External, Code::Closed, QStringLiteral("'2024-03-15 08:00:00'"));
    // The end date is 17 March, so dauer counts 15, 16 and 17 as 3 days.
    db->exec(QStringLiteral("update kontrollen set datum = '2024-03-17 16:00:00' where id = %1").arg(kid));
    const int oneDay = KontrollenFixture::addKontrolle(Code::Internal, Code::Closed, QStringLiteral("'2024-03-20'"));
    addStaff(kid, 0);
    // Two staff members, so intern_users is 2. The one with validity 0 is the single entry counted
    // in wrong_users.
    KontrollenFixture::addStaff(kid, addUser(QStringLiteral("bert"), QStringLiteral("pw")), 1);
    addInstallation(kid);
    addOrder(kid);
    showPage();

    // The row is closed and dated March 2024, so it is only listed through an id search.
    searchId(kid);
    ASSERT_EQ(listField("kid").toInt(), kid);
    const std::pair<const char*, const char*> german[] = {
        {"KW", "11"}, {"JAHR", "2024"}, {"Monat_Nr", "03"}, {"Monat_Name", "März"}, {"KW_Jahr", "11.2024"},
        {"Wochentag", "Freitag"}, {"dauer", "3"}, {"Typ_SetText", "externe Kontrolle"},
        {"Status_SetText", "abgeschlossen"}, {"OSVA_SetText", "Beobachtungs Aufträge in Kontrolle übernehmen"},
        {"intern_users", "2"}, {"wrong_users", "1"}, {"count_anlagen", "1"}, {"count_orders", "1"}};
    for (const auto& [field, value] : german)
        EXPECT_EQ(listField(field), QString::fromUtf8(value)) << field;
    // This inspection has a start and no end date, so its duration is 1 day.
    searchId(oneDay);
    EXPECT_EQ(listField("dauer"), QStringLiteral("1"));

    // The case texts are the current translations.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    // Clears the loaded translation when the test ends, so later tests see German texts again.
    const auto german_ = qScopeGuard([] { platform::Translation::clear(); });
    // Searching again re-reads the row, so the case texts are rebuilt in the newly loaded
    // language.
    searchId(kid);
    EXPECT_EQ(listField("Typ_SetText"), QStringLiteral("External inspection"));
    // Compares against the translation table itself rather than a fixed English word. The next
    // line makes sure the lookup really found a translation.
    EXPECT_EQ(listField("Status_SetText"), platform::Translation::lookup("umaintabkontrollen", "rsclosed", "abgeschlossen"));
    EXPECT_NE(listField("Status_SetText"), QStringLiteral("abgeschlossen"));
}

// The orders panel follows both the show/hide switch and whether the current inspection has any
// orders at all.
TEST_F(MainTabKontrollenTest, OrdersListFollowsTheSwitchAndShowsTheOrderTexts)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int withOrder = addKontrolle(Code::Internal, Code::InWork);
    const int without = addKontrolle(Code::Internal, Code::InWork);
    // Each code is set so that its display text can be checked below: status 2, risk 3, emptying
    // 3, list 1, and a free part name with bauteil_id -1.
    addOrder(withOrder, QStringLiteral("status = 2, risiko = 3, emptying = 3, vlist = 1, bauteil_id = -1, "
                                       "partbezeichnung = 'Stütze', erstellt_date = '2024-03-15 09:05:00'"));
    // The order points at an id that no listed inspection has.
    addOrder(without + 1000);  // another inspection's order is never listed
    showPage();
    QWidget* bottom = tab->Panel_TabKontrolle_AllBottom;
    // Without a saved row the orders list starts hidden.
    EXPECT_TRUE(tab->ToolButton_Kontrollen_ViewDetailsOff->isChecked());
    // With the switch off, the panel stays hidden even for an inspection that has orders.
    select(withOrder);
    EXPECT_FALSE(bottom->isVisibleTo(tab->TabSheet_Kontrollen));

    // Clicking "show" checks that button and reveals the panel for an inspection with orders.
    tab->ToolButton_Kontrollen_ViewDetails->click();
    EXPECT_TRUE(tab->ToolButton_Kontrollen_ViewDetails->isChecked());
    EXPECT_TRUE(bottom->isVisibleTo(tab->TabSheet_Kontrollen));
    platform::Query& orders = DataModul->ZQuery_KontrollDetails;
    ASSERT_EQ(orders.recordCount(), 1);
    // erstellt is formatted as day.month.year - hours:minutes. Mitarbeiter stays empty because the
    // order has no creating user.
    const std::pair<const char*, const char*> texts[] = {
        {"Status_SetText", "Beräumung abgeschlossen"}, {"Risiko_SetText", "Rot"}, {"Emptying_SetText", "durchgeführt"},
        {"List_SetText", "Reparatur"}, {"bauteil", "Stütze"}, {"erstellt", "15.03.2024 - 09:05"}, {"Mitarbeiter", ""}};
    for (const auto& [field, value] : texts)
        EXPECT_EQ(orders.fieldByName(QLatin1String(field)).asString(), QString::fromUtf8(value)) << field;
    // The risk column shows its picture in place of the number.
    platform::DBGrid* grid = form->DBGrid_KontrollList;
    // The risk cell is painted as a picture with no text.
    const platform::CellPaint risk = grid->cellPaint(grid->model()->index(0, grid->columnIndexOfField(QStringLiteral("risiko"))), false);
    EXPECT_FALSE(risk.picture.isNull());
    EXPECT_TRUE(risk.text.isEmpty());

    // An inspection without orders never shows the list, even with the switch on.
    select(without);
    // The orders query empties for an inspection without orders, and the panel hides even though
    // the switch is on.
    EXPECT_EQ(orders.recordCount(), 0);
    EXPECT_FALSE(bottom->isVisibleTo(tab->TabSheet_Kontrollen));
    select(withOrder);
    EXPECT_TRUE(bottom->isVisibleTo(tab->TabSheet_Kontrollen));
    // Switching off hides the panel again. Both switch buttons stay enabled, so the user can
    // always switch back.
    tab->ToolButton_Kontrollen_ViewDetailsOff->click();
    EXPECT_FALSE(bottom->isVisibleTo(tab->TabSheet_Kontrollen));
    EXPECT_TRUE(tab->ToolButton_Kontrollen_ViewDetails->isEnabled());
    EXPECT_TRUE(tab->ToolButton_Kontrollen_ViewDetailsOff->isEnabled());
}

// Leaving the page writes its filter, search and switch into the user's usersets row for grid
// 1100; entering the page reads them back.
TEST_F(MainTabKontrollenTest, PageSettingsAreStoredOnLeaveAndRestoredOnShow)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    const int kid = addKontrolle(Code::External, Code::InWork);
    // Another grid's row is not this page's.
    db->exec(QStringLiteral("insert into usersets (users_id, dbg, idx, src, flt) values (%1, 1400, 5, 1, 2)").arg(user));
    // The row stored for grid 1400 must not leak in, so the page opens with the defaults.
    showPage();
    EXPECT_EQ(tab->ComboBox_KontrollenFilter->currentIndex(), 0);
    EXPECT_TRUE(tab->Edit_KontrollenFilterID->text().isEmpty());
    EXPECT_TRUE(tab->ToolButton_Kontrollen_ViewDetailsOff->isChecked());

    // Builds a string from idx, src, srt, srto and flt of this page's settings row, so each stored
    // state can be compared in one step.
    const QString stored = QStringLiteral("select concat(idx, '/', src, '/', srt, '/', srto, '/', flt) from usersets "
                                          "where users_id = %1 and dbg = 1100").arg(user);
    tab->ToolButton_Kontrollen_ViewDetails->click();
    tab->ComboBox_KontrollenFilter->setCurrentIndex(2);
    tab->ComboBox_KontrollenFilterChange();
    // Leaving the page stores "0/1/0/0/2": no searched id, the switch on, and type filter index 2.
    form->ShowPage(form->TabSheet_Info);
    EXPECT_EQ(db->scalar(stored).toString(), QStringLiteral("0/1/0/0/2"));

    // Entering again restores filter index 2 and the switch on.
    form->ShowPage(form->TabSheet_Kontrollen);
    EXPECT_EQ(tab->ComboBox_KontrollenFilter->currentIndex(), 2);
    EXPECT_TRUE(tab->ToolButton_Kontrollen_ViewDetails->isChecked());
    searchId(kid);
    tab->ToolButton_Kontrollen_ViewDetailsOff->click();
    form->ShowPage(form->TabSheet_Info);
    // This time idx holds the searched id, while the switch and the filter are stored as 0.
    EXPECT_EQ(db->scalar(stored).toString(), QStringLiteral("%1/0/0/0/0").arg(kid));

    // The saved search comes back and shows all records; emptying it returns to the saved filter.
    db->exec(QStringLiteral("update usersets set flt = 1 where users_id = %1 and dbg = 1100").arg(user));
    // The stored filter is changed to 1 behind the page. The saved search still wins on entry: the
    // combo shows 0 and the searched row is current.
    form->ShowPage(form->TabSheet_Kontrollen);
    EXPECT_EQ(tab->Edit_KontrollenFilterID->text(), QString::number(kid));
    EXPECT_EQ(tab->ComboBox_KontrollenFilter->currentIndex(), 0);
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.fieldByName(QStringLiteral("kid")).asInteger(), kid);
    // Emptying the search falls back to the stored filter index 1, not to 0.
    tab->Edit_KontrollenFilterID->clear();
    tab->Edit_KontrollenFilterIDChange();
    EXPECT_EQ(tab->ComboBox_KontrollenFilter->currentIndex(), 1);
}

// Refresh re-reads the list, so rows added elsewhere appear, and the same inspection stays
// current.
TEST_F(MainTabKontrollenTest, RefreshKeepsThePositionAndShowsNewRows)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    addKontrolle(Code::Internal, Code::InWork);
    const int middle = addKontrolle(Code::Internal, Code::Paused);
    addKontrolle(Code::External, Code::InWork);
    showPage();
    select(middle);
    platform::Query& list = DataModul->ZQuery_Kontrollen;
    const int before = list.recordCount();
    // The new row starts in the current month, so the refreshed list has exactly one row more.
    addKontrolle(Code::External, Code::Paused);
    tab->ToolButton_KontrollenRefresh->click();
    EXPECT_EQ(list.recordCount(), before + 1);
    EXPECT_EQ(list.fieldByName(QStringLiteral("kid")).asInteger(), middle);
    // The id label follows the current row after the refresh.
    EXPECT_EQ(tab->DBText2->text(), QString::number(middle));
    EXPECT_TRUE(tab->ToolButton_KontrollenRefresh->isEnabled());
}

// The firm fields are editable only for external inspections that are not closed. Save and clear
// also need a firm name.
TEST_F(MainTabKontrollenTest, FirmControlsFollowTypeStatusAndRight)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    // The employee names are separated by CR LF, so the list box gets two entries.
    const int firm = addKontrolle(Code::External, Code::InWork, QStringLiteral("firma = 'Prüf & Co', firmam = 'Max Muster\r\nEva Beispiel'"));
    const int noFirm = addKontrolle(Code::External, Code::Paused);
    const int internal = addKontrolle(Code::Internal, Code::InWork, QStringLiteral("firma = 'Alt'"));
    const int closed = addKontrolle(Code::External, Code::Closed, QStringLiteral("firma = 'Prüf & Co'"));
    showPage();
    const struct {
        int kid;
        bool controls, buttons;
        int employees;
    } cases[] = {{firm, true, true, 2}, {noFirm, true, false, 0}, {internal, false, false, 0}, {closed, false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kid);
        select(c.kid);
        EXPECT_EQ(tab->Edit_Firma->isEnabled(), c.controls);
        EXPECT_EQ(tab->ListBox_FirmaMitarbeiter->isEnabled(), c.controls);
        EXPECT_EQ(tab->Edit_FirmaMitarbeiter->isEnabled(), c.controls);
        EXPECT_EQ(tab->ToolButton_KontrollenExternSave->isEnabled(), c.buttons);
        EXPECT_EQ(tab->ToolButton_KontrollenExternClear->isEnabled(), c.buttons);
        EXPECT_EQ(tab->ListBox_FirmaMitarbeiter->count(), c.employees);
    }
    select(firm);
    // The firm name and the second employee line come from the stored row.
    EXPECT_EQ(tab->Edit_Firma->text(), QStringLiteral("Prüf & Co"));
    EXPECT_EQ(tab->ListBox_FirmaMitarbeiter->item(1)->text(), QStringLiteral("Eva Beispiel"));
    EXPECT_EQ(tab->StaticText_KontrollenTyp->text(), QStringLiteral("externe Kontrolle"));
}

// Lists every ToolButton on the page. Without the edit right, only the buttons in offered may be
// enabled, even for an inspection that has a document, a remark and a firm.
TEST_F(MainTabKontrollenTest, WithoutTheRightOnlyPrintDocumentAndConfirmationAreOffered)
{
    ScriptedInteraction ui;
    startAs(ui, {});
    const int kid = addKontrolle(Code::External, Code::InWork,
                                 QStringLiteral("fanlage = 'pdf', anmerkung = '{\\\\rtf1 x}', firma = 'Prüf'"));
    addStaff(kid, 0);
    showPage();
    select(kid);
    QToolButton* const offered[] = {tab->ToolButton_KontrollenPrint, tab->ToolButton_ViewPDF,
                                    tab->ToolButton_KontrollenExpertValidity, tab->ToolButton_KontrollenRefresh,
                                    tab->ToolButton_Kontrollen_ViewDetails, tab->ToolButton_Kontrollen_ViewDetailsOff};
    // The two order-detail buttons are skipped, so their state is not checked here.
    for (QToolButton* b : tab->TabSheet_Kontrollen->findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^ToolButton_")))) {
        if (b->objectName() == QLatin1String("ToolButton_ViewKontrollDetails")
            || b->objectName() == QLatin1String("ToolButton_PrintKontrollDetails"))
            continue;
        const bool expected = std::find(std::begin(offered), std::end(offered), b) != std::end(offered);
        EXPECT_EQ(b->isEnabled(), expected) << b->objectName().toStdString();
    }
    EXPECT_FALSE(tab->Edit_Firma->isEnabled());
}

// Checks the inner tab titles, the initial page, the read-only remarks view, each button's tooltip
// and the default column titles.
TEST_F(MainTabKontrollenTest, PagesAndButtonsCarryTheirTexts)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    showPage();
    QStringList pages;
    for (int i = 0; i < tab->PageControl_Kontrollen->count(); ++i)
        pages << tab->PageControl_Kontrollen->tabText(i);
    EXPECT_EQ(pages, QStringList({"Details", "Intern", "Extern", "Anmerkungen"}));
    EXPECT_EQ(tab->PageControl_Kontrollen->currentWidget(), tab->TabSheet_KontrollenDetails);
    // Panel13 must not be shown inside the page.
    EXPECT_FALSE(tab->Panel13->isVisibleTo(tab->TabSheet_Kontrollen));
    EXPECT_TRUE(tab->RichMemo1->isReadOnly());
    // Each tooltip is the German hint followed by the button's list key in brackets, such as
    // "Kontrolle löschen (…)".
    const std::pair<QToolButton*, const char*> hints[] = {
        {tab->ToolButton_KontrollenAdd, "Kontrolle erstellen"},
        {tab->ToolButton_KontrollenDelete, "Kontrolle löschen"},
        {tab->ToolButton_KontrollenEdit, "Kontrolle bearbeiten"},
        {tab->ToolButton_KontrollenDone, "Kontrolle abschließen"},
        {tab->ToolButton_ViewPDF, "Dokument anzeigen"},
        {tab->ToolButton_KontrollenPrint, "Drucken ..."},
        {tab->ToolButton_Kontrollen_ViewDetails, "Details einblenden"},
        {tab->ToolButton_Kontrollen_ViewDetailsOff, "Details ausblenden"},
        {tab->ToolButton_KontrollenRefresh, "aktualisieren"},
        {tab->ToolButton_KontrollAnlageAdd, "Anlage hinzufügen"},
        {tab->ToolButton_KontrollAnlageDelete, "Anlage entfernen"},
        {tab->ToolButton_KontrollenExpertAdd, "Kontrolleur hinzufügen"},
        {tab->ToolButton_KontrollenExpertDelete, "Kontrolleur entfernen"},
        {tab->ToolButton_KontrollenExpertValidity, "Kontrolleur prüfen/bestätigen"},
        {tab->ToolButton_KontrollenExternSave, "Firmendaten speichern"},
        {tab->ToolButton_KontrollenExternClear, "Firmendaten löschen"},
        {tab->ToolButton_KontrolleAnmerkungOffice, "Anmerkung mit Office öffnen"}};
    // Each names the key that runs it from its list.
    for (const auto& [button, hint] : hints) {
        // Every listed button must have a key; an empty key would also make the expected tooltip
        // wrong.
        const QKeySequence key = platform::ListKeys::keyOf(*button);
        EXPECT_FALSE(key.isEmpty()) << button->objectName().toStdString();
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint) + QStringLiteral(" (") + platform::keyText(key) + u')')
            << button->objectName().toStdString();
    }
    // Default titles of the grids without layout files.
    platform::DBGrid* list = form->DBGrid_Kontrollen;
    // These grids have no layout file, so the page's own default titles are the ones shown.
    EXPECT_EQ(list->gridColumn(list->columnIndexOfField(QStringLiteral("KW_Jahr"))).title, QStringLiteral("KW"));
    EXPECT_EQ(list->gridColumn(list->columnIndexOfField(QStringLiteral("dauer"))).title, QStringLiteral("Tage"));
    platform::DBGrid* orders = form->DBGrid_KontrollList;
    EXPECT_EQ(orders->gridColumn(orders->columnIndexOfField(QStringLiteral("Emptying_SetText"))).title,
              QStringLiteral("Beräumung"));
}

// The stored document bytes are written to the file the user picks and then opened. Cancelling the
// file dialog writes and opens nothing.
TEST_F(MainTabKontrollenTest, StoredReportIsWrittenToTheChosenFileAndOpened)
{
    ScriptedInteraction ui;
    startAs(ui, {});
    // fanlage holds the document content itself, so the written file must contain exactly these
    // bytes.
    const int kid = addKontrolle(Code::Internal, Code::Closed, QStringLiteral("fanlage = '%PDF-1.4 Bericht'"));
    showPage();
    select(kid);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bericht.pdf"));
    // The existing file is longer than the document, so leftover bytes would show up if it were
    // not replaced.
    testsupport::writeFile(path, QByteArray(200, 'x'));  // an existing longer file is replaced

    // On cancel, nothing is opened and the existing file keeps its 200 bytes.
    ui.expectFileCancel();
    tab->ToolButton_ViewPDF->click();
    EXPECT_TRUE(ui.openedDocuments().isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), 200);

    ui.expectSaveFile(path);
    tab->ToolButton_ViewPDF->click();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("%PDF-1.4 Bericht"));
    EXPECT_EQ(ui.openedDocuments(), QStringList{path});
    // Takes the save request. If the last recorded call has no proposed name, the request is the
    // call before it.
    const platform::FileDialogRequest& asked = ui.calls().back().file.proposedName.isEmpty()
                                                   ? ui.calls()[ui.calls().size() - 2].file
                                                   : ui.calls().back().file;
    // The proposed name is Kontrolle_, the id, and a timestamp with dots in the time, for example
    // "Kontrolle_7_05.03.2024 - 09.08.07.pdf".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Kontrolle_%1_\\d\\d\\.\\d\\d\\.\\d{4} - \\d\\d\\.\\d\\d\\.\\d\\d\\.pdf$").arg(kid))
                    .match(asked.proposedName)
                    .hasMatch())
        << asked.proposedName.toStdString();
    EXPECT_EQ(asked.filter, QStringLiteral("PDF (Portable Data Format) - [PDF]|*.pdf"));
    EXPECT_EQ(KontrollPdfFileName(7, QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7))),
              QStringLiteral("Kontrolle_7_05.03.2024 - 09.08.07.pdf"));
}

// The Office button writes the remark to an RTF file and opens it. It is only enabled when the
// inspection has a remark.
TEST_F(MainTabKontrollenTest, RemarksGoToAnRtfFileForTheWordProcessor)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("raudite = 1"));
    // The doubled backslashes survive both the C++ and the SQL escaping, so the column stores a
    // real RTF text.
    const int kid = addKontrolle(Code::Internal, Code::InWork, QStringLiteral("anmerkung = '{\\\\rtf1\\\\ansi Regal 4 pruefen}'"));
    const int none = addKontrolle(Code::Internal, Code::InWork);
    showPage();
    select(none);
    EXPECT_FALSE(tab->ToolButton_KontrolleAnmerkungOffice->isEnabled());
    select(kid);
    ASSERT_TRUE(tab->ToolButton_KontrolleAnmerkungOffice->isEnabled());
    // The read-only memo shows the remark as plain text.
    EXPECT_EQ(tab->RichMemo1->plainText(), QStringLiteral("Regal 4 pruefen"));

    // Cancelling the save dialog opens nothing.
    ui.expectFileCancel();
    tab->ToolButton_KontrolleAnmerkungOffice->click();
    EXPECT_TRUE(ui.openedDocuments().isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anm.rtf"));
    ui.expectSaveFile(path);
    tab->ToolButton_KontrolleAnmerkungOffice->click();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The written file is read back as RTF and must give the same text.
    EXPECT_EQ(platform::rtfToPlainText(written.readAll()).trimmed(), QStringLiteral("Regal 4 pruefen"));
    EXPECT_EQ(ui.openedDocuments(), QStringList{path});
    EXPECT_EQ(KontrollAnmerkungFileName(kid), QStringLiteral("Kontrollen - (%1) - Anmerkungen.rtf").arg(kid));
}

// Printing hands the print dialog a copy of the page's rows. The copy is positioned on the current
// inspection but carries neither the page's type filter nor its id filter. After the dialog, the
// report source is the page's list again.
TEST_F(MainTabKontrollenTest, PrintOpensKindKontrollenOnACopyOfThePageRows)
{
    ScriptedInteraction ui;
    startAs(ui, {});
    // Creates the print dialog under the main form when none exists yet.
    if (!DruckenDialogForm)
        new TDruckenDialogForm(form.get());
    addKontrolle(Code::Internal, Code::InWork);
    const int external = addKontrolle(Code::External, Code::InWork);
    showPage();
    // Type filter index 2 keeps only the external inspection in the page's list.
    tab->ComboBox_KontrollenFilter->setCurrentIndex(2);
    tab->ComboBox_KontrollenFilterChange();
    select(external);
    bool shown = false;
    // The checks run while the dialog is open, because that is when the report kind, the record id
    // and the copied data set are set.
    ui.expectDialog([&](QDialog&) {
        shown = true;
        EXPECT_EQ(DruckenReportKind, ReportKinds::Kontrollen);
        EXPECT_EQ(DruckenRecordID, external);
        // The type filter is handed over as a text for the report, "typ = 1".
        EXPECT_EQ(DruckenListFilter, QStringLiteral("typ = 1"));
        platform::DataSet* copy = ReportDataSetsOf(ReportKinds::Kontrollen).master;
        ASSERT_NE(copy, &DataModul->ZQuery_Kontrollen);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->fieldByName(QStringLiteral("kid")).asInteger(), external);
        // Turning off filtering on the copy must reveal both inspections, showing that the page's
        // filters were not built into the copy.
        copy->setFiltered(false);
        EXPECT_EQ(copy->recordCount(), 2);  // neither the type filter nor the id filter of the page
    });
    tab->ToolButton_KontrollenPrint->click();
    EXPECT_TRUE(shown);
    // Once the dialog is closed, the page's list is the report source again and still shows its
    // one filtered row.
    EXPECT_EQ(ReportDataSetsOf(ReportKinds::Kontrollen).master, &DataModul->ZQuery_Kontrollen);
    EXPECT_EQ(DataModul->ZQuery_Kontrollen.recordCount(), 1);
}

}  // namespace

namespace {

// The page with a month of inspections, grabbed to a PNG file: the one named by
// KARVEX_SCREENSHOT_KONTROLLEN (for a look at it), else a temporary one.
TEST_F(MainTabKontrollenTest, PageWithRealisticDataIsGrabbed)
{
    // Fallback target inside a temporary folder when no file name is given in the environment.
    QTemporaryDir scratch;
    QString target = qEnvironmentVariable("KARVEX_SCREENSHOT_KONTROLLEN");
    if (target.isEmpty())
        target = scratch.filePath(QStringLiteral("kontrollen.png"));
    ScriptedInteraction ui;
    // The rights string also sets first and last names, so the staff columns show names.
    startAs(ui, QStringLiteral("raudite = 1, vorname = 'Anna', nachname = 'Berger'"));
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("pw"), QStringLiteral("vorname = 'Bert', nachname = 'Ziegler'"));
    // The end date is two days after the start, giving a three-day duration in the list.
    const int kid = addKontrolle(Code::Internal, Code::InWork, QStringLiteral("datum = date_add(start, interval 2 day)"));
    // An external inspection from 30 days ago, with a firm, two employees and an RTF remark, fills
    // the Extern and Anmerkungen pages.
    const int external = addKontrolle(Code::External, Code::Paused,
                                      QStringLiteral("start = date_sub(curdate(), interval 30 day), firma = 'Regalprüf GmbH', "
                                                     "firmam = 'Max Muster\\r\\nEva Beispiel', "
                                                     "anmerkung = '{\\\\rtf1\\\\ansi Fach 12 pr\\\\''fcfen.}'"));
    addKontrolle(Code::Internal, Code::NotEnoughData, QStringLiteral("start = date_sub(curdate(), interval 60 day)"));
    addKontrolle(Code::External, Code::Closed, QStringLiteral("fanlage = 'pdf'"));
    // Three installations for the in-work inspection, each with a next inspection date one year
    // ahead and today as the last date.
    for (const char* name : {"Hochregal A", "Hochregal B", "Kragarm Süd"}) {
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, '%2')").arg(site).arg(QString::fromUtf8(name)));
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id, hu_date, hu_lastdate) values "
                                "(%1, %2, date_add(curdate(), interval 1 year), curdate())")
                     .arg(kid)
                     .arg(db->scalar("select max(id) from anlagen").toInt()));
    }
    addStaff(kid, 1);
    KontrollenFixture::addStaff(kid, bert, 0);
    // Two orders with different status, risk and level, so the orders grid shows varied texts and
    // pictures.
    addOrder(kid, QStringLiteral("status = 1, risiko = 2, emptying = 2, level = 3, position = 'Fach 12', ticket = 'T-4711', "
                                 "bauteil_id = -1, partbezeichnung = 'Stütze 3 m', erstellt_date = now(), erstellt_user = %1")
                      .arg(user));
    addOrder(kid, QStringLiteral("status = 0, risiko = 3, emptying = 2, level = 1, position = 'Fach 2', "
                                 "bauteil_id = -1, partbezeichnung = 'Traverse', erstellt_date = now()"));
    // The window is shown at a fixed size, so the grabbed picture has a real layout.
    form->showNormal();
    form->resize(1400, 860);
    showPage();
    select(kid);
    tab->ToolButton_Kontrollen_ViewDetails->click();
    tab->PageControl_Kontrollen->setCurrentWidget(tab->TabSheet_KontrollenDetails);
    // Lets pending layout and paint events run before the visibility checks and the grab.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(tab->Panel_TabKontrolle_AllBottom->isVisible());
    EXPECT_EQ(form->DBGrid_KontrollAnlagen->model()->rowCount(), 3);
    EXPECT_EQ(form->DBGrid_KontrollList->model()->rowCount(), 2);
    // grab renders the whole main form, including the open inspections page.
    const QPixmap shot = form->grab();
    EXPECT_TRUE(shot.save(target, "PNG"));
    // The inner pages, each to a file of the folder named by KARVEX_SCREENSHOT_KONTROLLEN_PAGES.
    if (const QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_KONTROLLEN_PAGES"); !folder.isEmpty()) {
        // Before the Extern page is grabbed, the external inspection is selected, so its firm data
        // is visible.
        for (QWidget* inner : {tab->TabSheet_KontrollenIntern, tab->TabSheet_KontrollenExtern, tab->TabSheet_KontrollenAnmerkungen}) {
            if (inner == tab->TabSheet_KontrollenExtern)
                select(external);
            tab->PageControl_Kontrollen->setCurrentWidget(inner);
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            // Each picture is named after the inner page's object name.
            form->grab().save(folder + u'/' + inner->objectName() + QStringLiteral(".png"), "PNG");
        }
    }
}

}  // namespace
