/*
 * Tests the installation dialog, which opens in create or edit mode according to the globals
 * AnlageEditMode and AnlageEditID and reports a new id in AnlageResultID. Each test opens the
 * fixture's one dialog object through ScriptedInteraction, fills its fields from a Fields value
 * and presses OK. The checks then read the anlagen and anlagenrows tables. They cover the order in
 * which fields are checked, the rows generated from the row and bay ranges, names unique within a
 * site, the due-date lists, label buddies and captions in both languages. RowNumbersText, which
 * formats row lists for messages, is checked on its own.
 */
#include "TestPaths.h"
#include "core/CoreFixture.h"

#include "inspections/Anlagen.h"
#include "inspections/Anlagen_resstrings.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using testsupport::ScriptedInteraction;

namespace {

// The fixture's site; OtherSite only serves to show that another site's names do not clash.
constexpr int Site = 1;
constexpr int OtherSite = 2;

// Texts of the dialog's fields; a null member leaves the field as it is.
struct Fields {
    QString name, system;
    QString firstrow, lastrow, gaprow;
    QString firstbay, lastbay, gapbay, incbay;
    QString bins, highlevel;
};

// Rows 1 to 5 in steps of 2 give rows 1, 3 and 5; bays 10 to 19 with increase 3 give 10, 13, 16
// and 19; with 3 bins and 4 levels each row holds 4 × 3 × 4 = 48, as the expected row texts show.
const Fields Example{"Regal Nord", "Fachboden", "1", "5", "2", "10", "19", "1", "3", "3", "4"};

class AnlagenTest : public CoreFixture {
protected:
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("Anlagen")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        AppConfig.LocationId = Site;
        CurrentUser.rconstre = 1;  // the right the dialog's OK needs
        // The globals keep their values between tests, so each test starts from create mode with
        // no ids.
        AnlageEditID = -1;
        AnlageEditMode = 0;
        AnlageResultID = -1;
        // One dialog object per test, reused by every open call within it.
        dialog = std::make_unique<TAnlagenForm>();
    }
    void TearDown() override
    {
        dialog.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    static void fill(TAnlagenForm& f, const Fields& v)
    {
        const std::pair<QLineEdit*, const QString*> edits[] = {
            {f.Edit_Anlagen_Bezeichnung, &v.name}, {f.Edit_Anlagen_asystem, &v.system},
            {f.Edit_Anlagen_FirstRow, &v.firstrow}, {f.Edit_Anlagen_LastRow, &v.lastrow},
            {f.Edit_Anlagen_GapRow, &v.gaprow},     {f.Edit_Anlagen_FirstBay, &v.firstbay},
            {f.Edit_Anlagen_LastBay, &v.lastbay},   {f.Edit_Anlagen_GapBay, &v.gapbay},
            {f.Edit_Anlagen_IncBay, &v.incbay},     {f.Edit_Anlagen_Bins, &v.bins},
            {f.Edit_Anlagen_HLevel, &v.highlevel}};
        // Only a null member is skipped; an empty string still clears its field.
        for (const auto& [edit, text] : edits)
            if (!text->isNull())
                edit->setText(*text);
    }

    // Opens the dialog as the tab does and runs the script inside it, which shows the messages;
    // the dialog's result.
    int open(ScriptedInteraction& ui, int mode, int id, const std::function<void(TAnlagenForm&)>& script,
             const QStringList& messages = {})
    {
        // The dialog reads mode and id from these globals, so they are set before it runs.
        AnlageEditMode = mode;
        AnlageEditID = id;
        ui.expectDialog([&](QDialog& d) { script(static_cast<TAnlagenForm&>(d)); }, "AnlagenForm");
        // Expected messages are queued in order, after the dialog script.
        for (const QString& message : messages)
            ui.expectMessage(message);
        return platform::interaction().execDialog(*dialog);
    }
    // Creates through the dialog; the new id (or -1).
    int create(const Fields& fields, const QString& month = {}, const QString& year = {})
    {
        ScriptedInteraction ui;
        const int result = open(ui, 0, -1, [&](TAnlagenForm& f) {
            fill(f, fields);
            f.ComboBox_HUMonth->setCurrentText(month);
            f.ComboBox_HUYear->setCurrentText(year);
            f.BitBtn1Click();
        });
        // A refused or cancelled store gives -1 instead of a leftover AnlageResultID.
        return result == TAnlagenForm::ResultStored ? AnlageResultID : -1;
    }

    // Inserts an installation with the same matrix as Example but without any rows; due is an SQL
    // literal or NULL.
    static int insertInstallation(const QString& name, int site = Site, const QString& due = QStringLiteral("NULL"))
    {
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, asystem, firstrow, lastrow, gaprow, firstbay, "
                                "lastbay, gapbay, incbay, bins, highlevel, hu_date) values "
                                "(%1, '%2', 'S', 1, 5, 2, 10, 19, 1, 3, 3, 4, %3)")
                     .arg(site)
                     .arg(name, due));
        return db->scalar(QStringLiteral("select max(id) from anlagen")).toInt();
    }
    // "rowname:first-last=count" of the installation's rows, by row number.
    static QString rows(int anlageId)
    {
        // An installation without rows gives an empty text rather than NULL.
        return db->scalar(QStringLiteral("select coalesce(group_concat(concat(rowname, ':', rowfirstbay, '-', rowlastbay, "
                                         "'=', rowbincount) order by rowname separator ' '), '') "
                                         "from anlagenrows where anlagen_id = %1")
                              .arg(anlageId))
            .toString();
    }
    // The argument may carry a where clause after the table name.
    static int count(const QString& table) { return db->scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
    static QString dueOf(int anlageId)
    {
        // A missing due date reads as the text NULL.
        return db->scalar(QStringLiteral("select coalesce(date_format(hu_date, '%Y-%m-%d %H:%i:%s'), 'NULL') from anlagen "
                                         "where id = %1")
                              .arg(anlageId))
            .toString();
    }
    // Adds an inspection of the given type with status 2 and links the installation to it; type 1
    // locks the due-date lists, type 0 does not.
    static void closeInspection(int anlageId, int typ)
    {
        db->exec(QStringLiteral("insert into kontrollen (locid, typ, status) values (%1, %2, 2)").arg(Site).arg(typ));
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)")
                     .arg(db->scalar("select max(id) from kontrollen").toInt())
                     .arg(anlageId));
    }

    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TAnlagenForm> dialog;
};

TEST_F(AnlagenTest, EveryTextHasItsEnglishTranslation)
{
    testsupport::expectEnglishTexts(anlagen_ResourceStrings());
}

TEST_F(AnlagenTest, CreateChecksTheFieldsInOrderAndStoresNothingUntilTheyPass)
{
    using namespace anlagen;
    // One character over the limit, enough to trip the length check.
    const QString longName(TAnlagenForm::MaxTextLength + 1, u'x');
    struct Case {
        const char* what;
        Fields fields;  // over the example
        QString message;
        // The edit that must hold the focus after the warning, as a pointer to a member of the
        // dialog.
        QLineEdit* TAnlagenForm::*focus;
    };
    // A copy of Example with one change applied, so every member is set and each case overwrites
    // all eleven fields.
    auto over = [](auto change) {
        Fields f = Example;
        change(f);
        return f;
    };
    // The pairs of emptied fields fix the order of checks: name, system, rows, bays, increase,
    // levels, bins; an empty increase gets its own message and focus, while an empty bin step
    // counts as a bay error.
    const Case cases[] = {
        {"all empty", Fields{"", "", "", "", "", "", "", "", "", "", ""}, rsnameempty, &TAnlagenForm::Edit_Anlagen_Bezeichnung},
        {"name before rows", over([](Fields& f) { f.name = ""; f.gaprow = ""; }), rsnameempty,
         &TAnlagenForm::Edit_Anlagen_Bezeichnung},
        {"name too long", over([&](Fields& f) { f.name = longName; }), rsnametoolong.text().arg(255),
         &TAnlagenForm::Edit_Anlagen_Bezeichnung},
        {"system too long", over([&](Fields& f) { f.system = longName; }), rssystemtoolong.text().arg(255),
         &TAnlagenForm::Edit_Anlagen_asystem},
        {"rows before bays", over([](Fields& f) { f.lastrow = ""; f.firstbay = ""; }), rscheckrows,
         &TAnlagenForm::Edit_Anlagen_FirstRow},
        {"pasted row", over([](Fields& f) { f.firstrow = "1a"; }), rscheckrows, &TAnlagenForm::Edit_Anlagen_FirstRow},
        {"ten digits", over([](Fields& f) { f.lastrow = "9999999999"; }), rscheckrows,
         &TAnlagenForm::Edit_Anlagen_FirstRow},
        {"row step 0", over([](Fields& f) { f.gaprow = "0"; }), rsrowstep, &TAnlagenForm::Edit_Anlagen_GapRow},
        {"endless range", over([](Fields& f) { f.lastrow = "2147483647"; f.gaprow = "1"; }), rstoomanyrows.text().arg(10000),
         &TAnlagenForm::Edit_Anlagen_LastRow},
        {"bays before levels", over([](Fields& f) { f.lastbay = ""; f.highlevel = ""; }), rscheckbays,
         &TAnlagenForm::Edit_Anlagen_FirstBay},
        {"bays before their increase", over([](Fields& f) { f.firstbay = ""; f.incbay = ""; }), rscheckbays,
         &TAnlagenForm::Edit_Anlagen_FirstBay},
        {"empty increase, named", over([](Fields& f) { f.incbay = ""; f.highlevel = ""; }), rsincbayempty,
         &TAnlagenForm::Edit_Anlagen_IncBay},
        {"empty bin step", over([](Fields& f) { f.gapbay = ""; }), rscheckbays, &TAnlagenForm::Edit_Anlagen_FirstBay},
        {"bay step 0", over([](Fields& f) { f.incbay = "0"; }), rsbaystep, &TAnlagenForm::Edit_Anlagen_IncBay},
        {"levels before bins", over([](Fields& f) { f.highlevel = ""; f.bins = ""; }), rslevelempty,
         &TAnlagenForm::Edit_Anlagen_HLevel},
        {"27 levels", over([](Fields& f) { f.highlevel = "27"; }), rslevelinput.text().arg(26),
         &TAnlagenForm::Edit_Anlagen_HLevel},
        {"empty bins", over([](Fields& f) { f.bins = ""; }), rsbinsempty, &TAnlagenForm::Edit_Anlagen_Bins},
        {"pasted bins", over([](Fields& f) { f.bins = "3,5"; }), rsbinsinput, &TAnlagenForm::Edit_Anlagen_Bins},
        {"row bin count overflow", over([](Fields& f) { f.bins = "2147483647"; }), rstoomanybins,
         &TAnlagenForm::Edit_Anlagen_Bins},
    };
    ScriptedInteraction ui;
    AnlageEditMode = 0;
    AnlageEditID = -1;
    // All cases run inside one modal run; each failed OK must leave the dialog open and the table
    // empty.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenForm&>(d);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            fill(f, c.fields);
            f.BitBtn1Click();
            EXPECT_EQ(ui.lastMessage(), c.message);
            EXPECT_EQ(ui.messages().back().kind, platform::MessageKind::Warning);
            // Each refusal moves the focus to the field that caused it.
            EXPECT_EQ(f.focusWidget(), f.*c.focus);
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(count("anlagen"), 0);
        }
        fill(f, Example);
        f.BitBtn1Click();
    }, "AnlagenForm");
    // Messages are expected in the same order as the cases produce them.
    for (const Case& c : cases)
        ui.expectMessage(c.message);
    EXPECT_EQ(platform::interaction().execDialog(*dialog), TAnlagenForm::ResultStored);
    EXPECT_EQ(count("anlagen"), 1);
    // The final OK stores the example with its three rows 1, 3 and 5.
    EXPECT_EQ(count("anlagenrows"), 3);
}

// "Felder" are the bays as well as the fields: an empty "Erhöhen" is named itself, in the English
// program too, and not sent to the bay fields.
TEST_F(AnlagenTest, AnEmptyIncreaseIsNamedAsTheEmptyField)
{
    // English texts are loaded first, so the message below is the translated one.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    Fields fields = Example;
    fields.incbay.clear();
    ScriptedInteraction ui;
    AnlageEditMode = 0;
    AnlageEditID = -1;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenForm&>(d);
        fill(f, fields);
        ui.expectMessage("The field \"Increase\" must not be empty");
        // The button is clicked rather than the slot called, so its connection is part of the
        // test.
        f.BitBtn1->click();
        EXPECT_EQ(f.focusWidget(), f.Edit_Anlagen_IncBay);
        EXPECT_TRUE(f.isVisible());
        // With the increase filled, the same dialog stores on the second click.
        f.Edit_Anlagen_IncBay->setText("2");
        f.BitBtn1->click();
    }, "AnlagenForm");
    EXPECT_EQ(platform::interaction().execDialog(*dialog), TAnlagenForm::ResultStored);
    EXPECT_EQ(db->scalar("select incbay from anlagen").toInt(), 2);
}

TEST_F(AnlagenTest, CreateStoresTheInstallationAndGeneratesItsRows)
{
    // The year list runs from two years ahead to three back; a leap year is always in it.
    int leapYear = QDate::currentDate().year() + 2;
    // Walks back from two years ahead to the nearest leap year.
    while (!QDate::isLeapYear(leapYear))
        --leapYear;
    Fields fields = Example;
    fields.name = QString::fromUtf8("Regal 'Süd' \"A\" \xF0\x9F\x98\x80");  // quotes and an emoji
    // Month 02 of a leap year must give the 29th.
    const int id = create(fields, QStringLiteral("02"), QString::number(leapYear));
    ASSERT_GT(id, 0);
    // Creating leaves the edit id alone; the new id comes through AnlageResultID.
    EXPECT_EQ(AnlageEditID, -1);
    // The prefix is not set through the dialog and stays NULL.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat_ws('|', locid, asystem, ifnull(prefix, 'NULL'), firstrow, lastrow, "
                                        "gaprow, firstbay, lastbay, gapbay, incbay, bins, highlevel) from anlagen where id = %1")
                             .arg(id))
                  .toString(),
              QStringLiteral("1|Fachboden|NULL|1|5|2|10|19|1|3|3|4"));
    EXPECT_EQ(db->scalar(QStringLiteral("select bezeichnung from anlagen where id = %1").arg(id)).toString(), fields.name);
    // The due date is the last day of the chosen month at 23:59:59.
    EXPECT_EQ(dueOf(id), QStringLiteral("%1-02-29 23:59:59").arg(leapYear));
    // Each generated row spans bays 10 to 19 with 48 bins, as worked out for Example.
    EXPECT_EQ(rows(id), QStringLiteral("1:10-19=48 3:10-19=48 5:10-19=48"));

    // A name of 255 characters outside the basic plane fits the column.
    fields.name = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(TAnlagenForm::MaxTextLength);
    // The 255 repeated characters are 510 UTF-16 units, so the accepted length is counted in
    // characters, not in QString units.
    fields.firstrow = "4";
    fields.lastrow = "1";  // last row below the first: stored, no rows
    const int second = create(fields, QStringLiteral("05"), QString());
    ASSERT_GT(second, id);
    EXPECT_EQ(db->scalar(QStringLiteral("select bezeichnung from anlagen where id = %1").arg(second)).toString(), fields.name);
    EXPECT_EQ(dueOf(second), QStringLiteral("NULL"));  // month without year
    EXPECT_EQ(rows(second), QString());
}

TEST_F(AnlagenTest, NamesAreUniqueWithinASite)
{
    // Both are this site's; Regal West below belongs to OtherSite.
    const int nord = insertInstallation(QStringLiteral("Regal Nord"));
    const int sued = insertInstallation(QStringLiteral("Regal Süd"));
    insertInstallation(QStringLiteral("Regal West"), OtherSite);
    {
        ScriptedInteraction ui;
        // Creating a second "Regal Nord" at the same site is refused and the focus returns to the
        // name.
        EXPECT_EQ(open(ui, 0, -1, [](TAnlagenForm& f) {
            fill(f, Example);
            f.BitBtn1Click();
            EXPECT_EQ(f.focusWidget(), f.Edit_Anlagen_Bezeichnung);
            f.done(TAnlagenForm::ResultCancel);  // the edits are let go without the question
        }, {anlagen::rsrecordexists}), TAnlagenForm::ResultCancel);
    }
    // A refused create leaves the edit id as it was.
    EXPECT_EQ(AnlageEditID, -1);
    Fields west = Example;
    west.name = QStringLiteral("Regal West");  // the name of another site's installation
    // Allowed, as the clash check only looks at the current site.
    EXPECT_GT(create(west), 0);

    auto rename = [&](int id, const QString& name) {
        ScriptedInteraction ui;
        // Only renaming another installation to "Regal Süd" clashes; an installation may keep its
        // own name.
        const bool taken = name == QStringLiteral("Regal Süd") && id != sued;
        return open(ui, 1, id, [&](TAnlagenForm& f) {
            f.Edit_Anlagen_Bezeichnung->setText(name);
            f.Edit_Anlagen_asystem->setText(QStringLiteral("neu"));
            f.BitBtn1Click();
        }, taken ? QStringList{anlagen::rsrecordexists} : QStringList{});
    };
    EXPECT_EQ(rename(nord, QStringLiteral("Regal Nord")), TAnlagenForm::ResultStored);  // kept name
    EXPECT_EQ(db->scalar(QStringLiteral("select asystem from anlagen where id = %1").arg(nord)).toString(), "neu");
    // The refused rename returns Rejected and stores nothing.
    EXPECT_EQ(rename(nord, QStringLiteral("Regal Süd")), QDialog::Rejected);  // refused, left open
    EXPECT_EQ(rename(nord, QStringLiteral("Regal Ost")), TAnlagenForm::ResultStored);
    // The rename to "Regal Ost" was stored, the refused one left no trace, and the created "Regal
    // West" sits at this site.
    EXPECT_EQ(db->scalar(QStringLiteral("select group_concat(bezeichnung order by id) from anlagen where locid = 1")).toString(),
              QStringLiteral("Regal Ost,Regal Süd,Regal West"));
}

TEST_F(AnlagenTest, EditAddsRowsOnlyForNewNumbers)
{
    const int a = create(Example);
    // Regal B: rows 1 and 2, bays 1 to 4 with increase 1, 2 bins and 2 levels.
    const int b = create(Fields{"Regal B", "", "1", "2", "1", "1", "4", "1", "1", "2", "2"});
    ASSERT_GT(b, a);
    // A row 99 outside the range and a changed row 3 show that editing keeps rows it did not
    // generate.
    db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) "
                            "values (%1, 99, 1, 1, 7)")
                 .arg(a));
    db->exec(QStringLiteral("update anlagenrows set rowlastbay = 13, rowbincount = 24 where anlagen_id = %1 and rowname = 3")
                 .arg(a));
    const QString before = QStringLiteral("1:10-19=48 3:10-13=24 5:10-19=48 99:1-1=7");
    ASSERT_EQ(rows(a), before);

    auto edit = [&](int id, const Fields& fields) {
        ScriptedInteraction ui;
        return open(ui, 1, id, [&](TAnlagenForm& f) {
            fill(f, fields);
            f.BitBtn1Click();
        });
    };
    // Only bins and levels change: no row is added or changed.
    EXPECT_EQ(edit(a, Fields{{}, {}, {}, {}, {}, {}, {}, {}, {}, "5", "2"}), TAnlagenForm::ResultStored);
    // With the range unchanged no row number is new, so nothing is written.
    EXPECT_EQ(rows(a), before);
    // The range grows and the bays change: the new numbers get rows of the new matrix, the old keep theirs.
    EXPECT_EQ(edit(a, Fields{{}, {}, "1", "9", "2", "0", "9", "1", "3", {}, {}}), TAnlagenForm::ResultStored);
    // Rows 7 and 9 are new: bays 0 to 9 with the kept increase 3 give 0, 3, 6 and 9, so each holds
    // 4 bays × 5 bins × 2 levels = 40; rows 1, 3, 5 and 99 keep their values.
    EXPECT_EQ(rows(a), QStringLiteral("1:10-19=48 3:10-13=24 5:10-19=48 7:0-9=40 9:0-9=40 99:1-1=7"));
    // Narrowed: nothing is removed.
    EXPECT_EQ(edit(a, Fields{{}, {}, "1", "1", "1", {}, {}, {}, {}, {}, {}}), TAnlagenForm::ResultStored);
    // All six rows remain although the range now ends at row 1.
    EXPECT_EQ(count(QStringLiteral("anlagenrows where anlagen_id = %1").arg(a)), 6);
    // The installation row itself holds the narrowed range and the bins and levels of the first
    // edit.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat_ws('|', firstrow, lastrow, bins, highlevel) from anlagen where id = %1")
                             .arg(a))
                  .toString(),
              QStringLiteral("1|1|5|2"));

    // After creating another installation, editing B's range adds to B; A keeps its rows.
    EXPECT_GT(create(Fields{"Regal C", "", "1", "1", "1", "1", "1", "1", "1", "1", "1"}), b);
    // Regal B is edited by its own id, not by the id created last.
    EXPECT_EQ(edit(b, Fields{{}, {}, {}, "4", {}, {}, {}, {}, {}, {}, {}}), TAnlagenForm::ResultStored);
    // Rows 3 and 4 are new, each 4 bays × 2 bins × 2 levels = 16.
    EXPECT_EQ(rows(b), QStringLiteral("1:1-4=16 2:1-4=16 3:1-4=16 4:1-4=16"));
    EXPECT_EQ(count(QStringLiteral("anlagenrows where anlagen_id = %1").arg(a)), 6);
}

TEST_F(AnlagenTest, DueDateListsFollowTheStoredDateAndClosedExternalInspections)
{
    const int year = QDate::currentDate().year();
    // Due in May of this year, inside the year list.
    const int plain = insertInstallation(QStringLiteral("A"), Site, QStringLiteral("'%1-05-31 23:59:59'").arg(year));
    // A year older than the list covers.
    const int old = insertInstallation(QStringLiteral("B"), Site, QStringLiteral("'2015-11-30 23:59:59'"));
    const int audited = insertInstallation(QStringLiteral("C"), Site, QStringLiteral("'%1-03-31 23:59:59'").arg(year + 1));
    // A closed external inspection (type 1) locks the due-date lists of C.
    closeInspection(audited, 1);
    closeInspection(plain, 0);  // a closed internal inspection leaves the lists free

    auto show = [&](int id, const std::function<void(TAnlagenForm&)>& more) {
        ScriptedInteraction ui;
        // A negative id opens create mode, any other id opens edit mode.
        return open(ui, id < 0 ? 0 : 1, id, more);
    };
    // The year box starts with an empty entry followed by dueYears for the current year.
    QStringList years{QString()};
    for (int y : anlagenmatrix::dueYears(year))
        years.append(QString::number(y));
    auto items = [](const QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list.append(box->itemText(i));
        return list;
    };
    show(plain, [&](TAnlagenForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Anlage bearbeiten"));
        // Twelve months plus the empty entry.
        EXPECT_EQ(items(f.ComboBox_HUMonth).size(), 13);
        EXPECT_EQ(items(f.ComboBox_HUYear), years);
        EXPECT_EQ(f.ComboBox_HUMonth->currentText(), QStringLiteral("05"));
        EXPECT_EQ(f.ComboBox_HUYear->currentText(), QString::number(year));
        EXPECT_TRUE(f.ComboBox_HUMonth->isEnabled());
        // An empty year gives no due date even though the month stays 05.
        f.ComboBox_HUYear->setCurrentIndex(0);  // year emptied: no due date
        f.BitBtn1Click();
    });
    EXPECT_EQ(dueOf(plain), QStringLiteral("NULL"));

    // A year outside the list is offered as an extra entry and kept by a save.
    show(old, [&](TAnlagenForm& f) {
        // The stored year is appended after the regular list.
        EXPECT_EQ(items(f.ComboBox_HUYear), years + QStringList{QStringLiteral("2015")});
        EXPECT_EQ(f.ComboBox_HUYear->currentText(), QStringLiteral("2015"));
        EXPECT_EQ(f.ComboBox_HUMonth->currentText(), QStringLiteral("11"));
        f.Edit_Anlagen_asystem->setText(QStringLiteral("neu"));
        f.BitBtn1Click();
    });
    // The unchanged date survives the save.
    EXPECT_EQ(dueOf(old), QStringLiteral("2015-11-30 23:59:59"));

    show(audited, [&](TAnlagenForm& f) {
        // Both lists are locked, and OK keeps the stored date.
        EXPECT_FALSE(f.ComboBox_HUMonth->isEnabled());
        EXPECT_FALSE(f.ComboBox_HUYear->isEnabled());
        f.BitBtn1Click();
    });
    EXPECT_EQ(dueOf(audited), QStringLiteral("%1-03-31 23:59:59").arg(year + 1));

    // A new installation after an edit: empty fields, empty lists, enabled.
    show(-1, [&](TAnlagenForm& f) {
        // The reused dialog shows no values left over from the previous edit.
        EXPECT_EQ(f.Edit_Anlagen_Bezeichnung->text(), QString());
        EXPECT_EQ(f.Edit_Anlagen_FirstRow->text(), QString());
        EXPECT_EQ(f.ComboBox_HUMonth->currentIndex(), 0);
        EXPECT_EQ(f.ComboBox_HUYear->currentIndex(), 0);
        EXPECT_TRUE(f.ComboBox_HUYear->isEnabled());
    });
}

}  // namespace

namespace {

// Each field of the dialog is the buddy of the one label left of it on its line, so that label's key
// reaches it, in either language; "Erhöhen" says beside its field what it increases.
TEST_F(AnlagenTest, EveryFieldIsTheBuddyOfTheLabelBesideIt)
{
    auto labels = [&] {
        QStringList pairs;
        ScriptedInteraction ui;
        // Opens create mode and walks every label that has a buddy.
        open(ui, 0, -1, [&](TAnlagenForm& f) {
            QSet<QWidget*> labelled;
            for (QLabel* label : f.findChildren<QLabel*>()) {
                QWidget* field = label->buddy();
                if (!field)
                    continue;
                // No field may be the buddy of two labels.
                EXPECT_FALSE(labelled.contains(field)) << "a second label for " << field->objectName().toStdString();
                labelled.insert(field);
                const QRect at(label->mapTo(&f, QPoint()), label->size());
                const QRect to(field->mapTo(&f, QPoint()), field->size());
                // The label must end left of the field, with its vertical centre inside the
                // field's height.
                EXPECT_TRUE(at.right() < to.left() && to.top() <= at.center().y() && at.center().y() <= to.bottom())
                    << label->text().toStdString() << " is not left of " << field->objectName().toStdString();
                // Collected as the object name without the common prefix, then "=" and the label
                // text.
                pairs << field->objectName().remove(QStringLiteral("Edit_Anlagen_")) + u'=' + label->text();
            }
            for (QWidget* w : f.findChildren<QWidget*>()) {
                // Hidden fields are exempt; every visible line edit or combo box needs a label.
                if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) && w->isVisible()) {
                    EXPECT_TRUE(labelled.contains(w)) << w->objectName().toStdString() << " has no label";
                }
            }
            EXPECT_TRUE(f.Label_IncBayHint->isVisible());
            // The increase field's tooltip repeats the hint beside it.
            EXPECT_EQ(f.Edit_Anlagen_IncBay->toolTip(), f.Label_IncBayHint->text());
            EXPECT_NE(f.Edit_Anlagen_GapBay->toolTip(), QString()) << "the bay line's step is the step between bins";
        });
        // Sorted so the comparison does not depend on the order of the children.
        pairs.sort();
        return pairs.join(u' ').toStdString();
    };
    EXPECT_EQ(labels(), std::string("Bezeichnung=Bezeichnung Bins=Fächer ComboBox_HUMonth=Monat ComboBox_HUYear=Jahr FirstBay=von "
                                       "FirstRow=von GapBay=Abstand GapRow=Abstand HLevel=Level IncBay=Erhöhen LastBay=bis "
                                       "LastRow=bis asystem=System"));
    // The same walk after loading English must find the same buddies with translated texts.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    EXPECT_EQ(labels(), std::string("Bezeichnung=Name Bins=Bins ComboBox_HUMonth=Month ComboBox_HUYear=Year FirstBay=From "
                                       "FirstRow=From GapBay=Step GapRow=Step HLevel=Levels IncBay=Increase LastBay=To "
                                       "LastRow=To asystem=System"));
}

// Rows for a message: runs in the row step shortened, the others one by one.
TEST(AnlagenRowNumbers, RunsOfThreeOrMoreInTheStepAreShortened)
{
    // Input lists may be unsorted and are sorted first.
    const struct {
        QList<int> rows;
        int step;
        const char* text;
    } cases[] = {
        {{}, 1, ""},
        {{5}, 1, "5"},
        {{1, 2}, 1, "1, 2"},
        {{9, 1, 3, 2, 5}, 1, "1–3, 5, 9"},
        {{1, 3, 5, 7, 9}, 2, "1–9"},
        {{1, 3, 5}, 1, "1, 3, 5"},
        {{1, 2, 3, 4, 6, 7, 8}, 1, "1–4, 6–8"},
        {{2, 4, 6, 7}, 2, "2–6, 7"},
    };
    // Traced: 9, 1, 3, 2, 5 sorts to 1, 2, 3, 5, 9, where only 1 to 3 is a run of three; with step
    // 2, the numbers 2, 4, 6 shorten to 2–6 and 7 stays alone; 1, 3, 5 with step 1 are three
    // numbers but no run.
    for (const auto& c : cases)
        EXPECT_EQ(RowNumbersText(c.rows, c.step).toStdString(), c.text);
}

TEST_F(AnlagenTest, CaptionsFollowTheModeAndTheLanguageAtEachShow)
{
    auto shown = [&](int mode) {
        QStringList texts;
        ScriptedInteraction ui;
        // Edit mode gets a freshly inserted installation named after the current count, so each
        // call has its own name.
        open(ui, mode, mode == 0 ? -1 : insertInstallation(QStringLiteral("A%1").arg(count("anlagen"))), [&](TAnlagenForm& f) {
            texts << f.windowTitle() << f.Label_Bezeichnung->text() << f.BitBtn2->text();
        });
        return texts;
    };
    // Edit mode changes the title but not the label or the cancel button.
    EXPECT_EQ(shown(0), (QStringList{"Anlage erstellen", "Bezeichnung", "Abbruch"}));
    EXPECT_EQ(shown(1), (QStringList{"Anlage bearbeiten", "Bezeichnung", "Abbruch"}));
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    // Loading English changes the texts at the next show of the same dialog.
    EXPECT_EQ(shown(0), (QStringList{"Installation (New)", "Name", "Cancel"}));
}

}  // namespace
