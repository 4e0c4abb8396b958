/*
 * Checks the inspection edit dialog TKontrolleForm against a test database shared by the whole
 * suite. Helpers seed rows in kontrollen, kontrollusers and kontrollanlagen with plain SQL. open()
 * sets the global KontrolleEditID (-1 for a new inspection) and shows the dialog through a
 * scripted interaction, whose script reads and drives the widgets and then presses BitBtn1 (OK,
 * stores) or BitBtn2 (cancel). Each test then reads the stored rows back. The dialog and the tests
 * share globals such as AppConfig, CurrentUser, KontrolleEditID and KontrolleResultID, so SetUp
 * fills them before any dialog is shown.
 */
#include "core/CoreFixture.h"

#include "inspections/Kontrolle.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Kontrolle_resstrings.h"

#include "support/ScriptedInteraction.h"
#include "support/StableLayout.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

// Location id written into AppConfig and into every seeded inspection, so the dialog treats those
// rows as belonging to the current site.
constexpr int Site = 1;

// Rows added by earlier tests stay in the database, so counts and ids are read from the rows each
// test creates.
class KontrolleTest : public CoreFixture {
protected:
    // One database named "Kontrolle" serves all tests of the suite; it is static, so it outlives
    // each fixture instance.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("Kontrolle")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        // The data module must exist before the dialog is constructed, because the dialog reads
        // through it.
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        AppConfig.LocationId = Site;
        // Stored as the new inspection's osva column, which is why the new-inspection test expects
        // 2 there.
        AppConfig.ObservInAudit = 2;
        CurrentUser.raudite = 1;  // the right the dialog's OK needs
        // -1 means the dialog opens as a new inspection; open() overwrites it per call.
        KontrolleEditID = -1;
        dialog = std::make_unique<TKontrolleForm>();
    }
    void TearDown() override
    {
        // The dialog is released before the data module it depends on.
        dialog.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    // Opens the dialog for `kid` as the tab does and runs the script inside it; the result.
    int open(int kid, const std::function<void(TKontrolleForm&)>& script)
    {
        ScriptedInteraction ui;
        KontrolleEditID = kid;
        // The script runs only when a dialog with object name "KontrolleForm" is shown, and it
        // must close that dialog itself; otherwise execDialog would not return.
        ui.expectDialog([&](QDialog& d) { script(static_cast<TKontrolleForm&>(d)); }, "KontrolleForm");
        return platform::interaction().execDialog(*dialog);
    }
    static int addKontrolle(int typ, int status, const QString& more = {})
    {
        // Every seeded inspection runs from 2024-03-10 to 2024-03-13, which the status test
        // expects as "4 Tage".
        db->exec(QStringLiteral("insert into kontrollen (locid, osva, start, datum, typ, status) values "
                                "(%1, 1, '2024-03-10', '2024-03-13', %2, %3)")
                     .arg(Site)
                     .arg(typ)
                     .arg(status));
        // The highest id is taken as the new row's id, which holds while tests insert one row at a
        // time.
        const int id = db->scalar(QStringLiteral("select max(id) from kontrollen")).toInt();
        // `more` is a raw SQL SET list, such as "firma = 'x', hu = 1", applied after the insert.
        if (!more.isEmpty())
            db->exec(QStringLiteral("update kontrollen set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    // Another member each time: a user is staff of an inspection once.
    static void addStaff(int kid, int validity)
    {
        // users_id is one above the largest already on this inspection, starting at 7
        // (coalesce(null, 6) + 1), so a second call adds user 8.
        db->exec(QStringLiteral("insert into kontrollusers (kontroll_id, users_id, validity, datum) "
                                "select %1, coalesce(max(users_id), 6) + 1, %2, now() from kontrollusers where kontroll_id = %1")
                     .arg(kid)
                     .arg(validity));
    }
    static void addInstallation(int kid)
    {
        // Every linked installation is anlage 1; only the count of links matters to the dialog
        // checks.
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, 1)").arg(kid));
    }
    static QString row(int kid, const QString& columns)
    {
        // concat_ws skips NULL columns, so callers wrap nullable columns in coalesce to keep
        // positions.
        return db->scalar(QStringLiteral("select concat_ws('|', %1) from kontrollen where id = %2").arg(columns).arg(kid))
            .toString();
    }
    static QString confirmations(int kid)
    {
        // Comma-separated validity flags in insertion order, e.g. "1,0" for a confirmed member
        // followed by an unconfirmed one.
        return db->scalar(QStringLiteral("select group_concat(validity order by id) from kontrollusers where kontroll_id = %1")
                              .arg(kid))
            .toString();
    }

    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TKontrolleForm> dialog;
};

TEST_F(KontrolleTest, EveryTextHasItsEnglishTranslation)
{
    testsupport::expectEnglishTexts(kontrolle_ResourceStrings());
}

TEST_F(KontrolleTest, NewInspectionKeepsThePlannedDayNotBeforeTheStartAndIsStoredWithoutStatus)
{
    const QDate today = QDate::currentDate();
    // For a new inspection both pickers start today, and the duration counts both end days, so the
    // same day reads "1 Tag".
    const int result = open(-1, [&](TKontrolleForm& f) {
        EXPECT_EQ(f.windowTitle(), "Kontrollen");
        EXPECT_EQ(f.DateTimePicker1->date(), today);
        EXPECT_EQ(f.DateTimePicker2->date(), today);
        EXPECT_EQ(f.Label_Dauer->text(), "1 Tag");
        EXPECT_EQ(f.ComboBox_Typ->currentText(), "interne Kontrolle");
        EXPECT_FALSE(f.ComboBox_Status->isEnabled());
        EXPECT_EQ(f.ComboBox_Status->currentIndex(), -1);
        EXPECT_TRUE(f.Panel_ExternData->isHidden());
        EXPECT_EQ(f.StatusBarPanel->text(), "keine Beobachtungs Aufträge in Kontrolle übernehmen");

        f.DateTimePicker2->setDate(today.addDays(3));
        EXPECT_EQ(f.Label_Dauer->text(), "4 Tage");
        // Moving the start past the end pulls the end along to the start.
        f.DateTimePicker1->setDate(today.addDays(5));
        EXPECT_EQ(f.DateTimePicker2->date(), today.addDays(5));
        EXPECT_EQ(f.Label_Dauer->text(), "1 Tag");
        // An end date before the start is refused and the previous end stays.
        f.DateTimePicker2->setDate(today.addDays(2));  // before the start again
        EXPECT_EQ(f.DateTimePicker2->date(), today.addDays(5));

        f.ComboBox_Typ->setCurrentIndex(Code::External);
        EXPECT_FALSE(f.Panel_ExternData->isHidden());
        f.BitBtn1->click();
    });
    ASSERT_EQ(result, TKontrolleForm::ResultStored);
    // A new inspection leaves KontrolleEditID at -1 and reports the new row through
    // KontrolleResultID.
    EXPECT_EQ(KontrolleEditID, -1);
    ASSERT_GT(KontrolleResultID, 0);
    const QString day = today.addDays(5).toString(QStringLiteral("yyyy-MM-dd"));
    // Dates are stored as midnight datetimes; status -1 comes from the disabled, unselected status
    // list.
    EXPECT_EQ(row(KontrolleResultID, "locid, osva, start, datum, typ, status"),
              QStringLiteral("1|2|%1 00:00:00|%1 00:00:00|1|-1").arg(day));
}

TEST_F(KontrolleTest, CancelStoresNothing)
{
    EXPECT_EQ(open(-1, [](TKontrolleForm& f) { f.BitBtn2->click(); }), TKontrolleForm::ResultCancel);
    EXPECT_EQ(db->scalar("select count(*) from kontrollen").toInt(), 0);
    EXPECT_EQ(KontrolleEditID, -1);
}

TEST_F(KontrolleTest, StatusListIsOfferedOnlyForACompleteInspection)
{
    // confirmed and unconfirmed count staff with validity 1 and 0; shownIndex is both the expected
    // list index and the status stored after OK.
    const struct {
        const char* name;
        int typ, status;
        QString firm;
        int confirmed, unconfirmed, installations;
        bool offered;
        int shownIndex;
    } cases[] = {
        {"internal, one unconfirmed member", Code::Internal, Code::NotEnoughData, {}, 0, 1, 1, false, -1},
        {"internal, confirmed and unconfirmed", Code::Internal, Code::InWork, {}, 1, 1, 1, false, -1},
        {"internal, confirmed, paused", Code::Internal, Code::Paused, {}, 1, 0, 1, true, 0},
        {"internal, confirmed, no installation", Code::Internal, Code::InWork, {}, 1, 0, 0, false, -1},
        {"external with firm, unconfirmed staff", Code::External, Code::InWork,
         "firma = 'Prüf GmbH', firmam = 'Meier\r\n'", 0, 1, 1, true, 1},
        {"external, firm without employees", Code::External, Code::InWork, "firma = 'Prüf GmbH'", 0, 0, 1, false, -1},
        {"external, never decided", Code::External, Code::NotEnoughData,
         "firma = 'Prüf GmbH', firmam = 'Meier\r\n'", 0, 0, 1, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int kid = addKontrolle(c.typ, c.status, c.firm);
        for (int i = 0; i < c.confirmed; ++i)
            addStaff(kid, 1);
        for (int i = 0; i < c.unconfirmed; ++i)
            addStaff(kid, 0);
        for (int i = 0; i < c.installations; ++i)
            addInstallation(kid);
        // The same dialog object is reused for every case; each open reloads it for the new id.
        open(kid, [&](TKontrolleForm& f) {
            EXPECT_EQ(f.DateTimePicker1->date(), QDate(2024, 3, 10));
            EXPECT_EQ(f.DateTimePicker2->date(), QDate(2024, 3, 13));
            EXPECT_EQ(f.Label_Dauer->text(), "4 Tage");
            EXPECT_TRUE(f.DateTimePicker1->isEnabled());
            EXPECT_EQ(f.ComboBox_Status->isEnabled(), c.offered);
            EXPECT_EQ(f.ComboBox_Status->currentIndex(), c.shownIndex);
            EXPECT_EQ(f.Panel_ExternData->isHidden(), c.typ == Code::Internal);
            EXPECT_EQ(f.StatusBarPanel->text(), "Beobachtungs Aufträge in Kontrolle übernehmen");
            f.BitBtn1->click();
        });
        // OK writes the list index back, so a case seeded as InWork whose list is not offered is
        // stored as -1.
        EXPECT_EQ(row(kid, "status").toInt(), c.shownIndex);
    }
}

TEST_F(KontrolleTest, TypeChangeResetsConfirmationsAndToInternalRemovesTheFirm)
{
    const int external = addKontrolle(Code::External, Code::InWork, "firma = 'Prüf GmbH', firmam = 'Meier\r\n'");
    addStaff(external, 1);
    addInstallation(external);
    const int internal = addKontrolle(Code::Internal, Code::InWork);
    addStaff(internal, 1);
    addStaff(internal, 1);
    addInstallation(internal);
    const int untouched = addKontrolle(Code::Internal, Code::InWork);
    addStaff(untouched, 1);

    EXPECT_EQ(open(external, [](TKontrolleForm& f) {
                  f.ComboBox_Typ->setCurrentIndex(Code::Internal);
                  EXPECT_TRUE(f.Panel_ExternData->isHidden());
                  f.DateTimePicker2->setDate(QDate(2024, 3, 20));
                  f.BitBtn1->click();
              }),
              TKontrolleForm::ResultStored);
    // Switching to internal clears firma and firmam to NULL, and the end date edited in the same
    // showing is stored too.
    EXPECT_EQ(row(external, "typ, datum, coalesce(firma, 'NULL'), coalesce(firmam, 'NULL')"),
              "0|2024-03-20 00:00:00|NULL|NULL");
    EXPECT_EQ(confirmations(external), "0");

    open(internal, [](TKontrolleForm& f) {
        f.ComboBox_Typ->setCurrentIndex(Code::External);
        f.BitBtn1->click();
    });
    EXPECT_EQ(row(internal, "typ"), "1");
    // A type change resets the validity of every member of that inspection to 0, leaving other
    // inspections' staff as they were.
    EXPECT_EQ(confirmations(internal), "0,0");
    EXPECT_EQ(confirmations(untouched), "1");

    // Same type: confirmations stay.
    db->exec(QStringLiteral("update kontrollusers set validity = 1 where kontroll_id = %1").arg(internal));
    open(internal, [](TKontrolleForm& f) { f.BitBtn1->click(); });
    EXPECT_EQ(confirmations(internal), "1,1");
}

TEST_F(KontrolleTest, ClosedInspectionIsShownLockedWithItsBadgeAndOkStoresNothing)
{
    const int kid = addKontrolle(Code::External, Code::Closed,
                                 "firma = 'Prüf GmbH', firmam = 'Meier\r\nSchulz\r\n', hu = 1, "
                                 "huneu = '2026-05-31 23:59:59', osva = 0");
    // A closed inspection locks every input and shows a single status entry; the badge text shows
    // month and year of huneu.
    const int result = open(kid, [](TKontrolleForm& f) {
        EXPECT_FALSE(f.DateTimePicker1->isEnabled());
        EXPECT_FALSE(f.DateTimePicker2->isEnabled());
        EXPECT_FALSE(f.ComboBox_Typ->isEnabled());
        EXPECT_FALSE(f.ComboBox_Status->isEnabled());
        EXPECT_EQ(f.ComboBox_Status->count(), 1);
        EXPECT_EQ(f.ComboBox_Status->currentText(), "abgeschlossen");
        EXPECT_EQ(f.Label_FirmaData->text(), "Prüf GmbH");
        EXPECT_EQ(f.Label_HUReady->text(), "Plakette erteilt bis: 05.2026");
        EXPECT_FALSE(f.Label_HUReady->isHidden());
        EXPECT_FALSE(f.DBMemo1->isHidden());
        // The CRLF-separated employee list is shown with plain line feeds.
        EXPECT_EQ(f.DBMemo1->toPlainText(), "Meier\nSchulz\n");
        EXPECT_EQ(f.StatusBarPanel->text(), "");
        f.BitBtn1->click();
    });
    // OK on a closed inspection returns Cancel, and the check that follows shows status and dates
    // unchanged.
    EXPECT_EQ(result, TKontrolleForm::ResultCancel);
    EXPECT_EQ(row(kid, "status, start, datum"), "2|2024-03-10 00:00:00|2024-03-13 00:00:00");

    // Without a badge the badge text is empty and hidden; a fresh showing forgets the previous one.
    db->exec(QStringLiteral("update kontrollen set hu = 0 where id = %1").arg(kid));
    open(kid, [](TKontrolleForm& f) {
        EXPECT_EQ(f.Label_HUReady->text(), "");
        EXPECT_TRUE(f.Label_HUReady->isHidden());
        f.BitBtn2->click();
    });
}

TEST_F(KontrolleTest, ChoosingATypeOrStatusMovesNoField)
{
    const int kid = addKontrolle(0, -1);
    addInstallation(kid);
    addStaff(kid, 1);
    open(kid, [](TKontrolleForm& f) {
        // An empty string means no widget changed position while the type and status choices were
        // cycled.
        EXPECT_EQ(testsupport::fieldsMovedByChoices(f).toStdString(), "");
        // Closing the dialog directly ends execDialog without storing anything.
        f.done(QDialog::Rejected);
    });
}

}  // namespace
