/*
 * Checks how names are compared when the program looks for a duplicate. SiteNames holds pairs that
 * differ in a letter, accent or symbol, which must stay apart. It also holds pairs that differ
 * only in case, in composed against separate accents or in a trailing blank, which must match.
 * ExactNames demands byte equality. The first test counts bound-value matches in each listed
 * column, in a new database and in one upgraded from the first-release schema. The dialog tests
 * store each SiteNames name and type its partner into the mail template, installation and part
 * group dialogs. They expect the duplicate message and no new row for exactly the pairs marked
 * same.
 */
#include "TestPaths.h"
#include "core/CoreFixture.h"

#include "admin/SchemaUpgrade.h"

#include "documents/EditMailTemplate.h"
#include "inspections/Anlagen.h"
#include "repairs/PartGroupList.h"

#include "platform/db/Query.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

// Matches the locid 1 written in the SQL inserts below.
constexpr int Site = 1;

// A name stored, a name typed, and whether the duplicate check takes them for the same.
struct NamePair {
    const char* stored;
    const char* typed;
    // Whether the check must find the typed name among the stored ones.
    bool same;
};

// Names unique within a site: every letter, accent and symbol counts, letter case does not.
const NamePair SiteNames[] = {
    {"Regal 😀", "Regal 😎", false},
    {"Lager 𝔸", "Lager 𝔹", false},
    {"Prüfung", "Prufung", false},
    {"Straße", "Strasse", false},
    {"Halle", "Hallé", false},
    {"Regal-1", "Regal 1", false},
    {"Regal 1", "Regal 2", false},
    {"Regal Nord", "regal nord", true},
    {"PRÜFUNG", "prüfung", true},
    {"Caf\u00e9", "Cafe\u0301", true},  // one letter, composed or with its accent apart
    {"Regal", "Regal ", true},           // a trailing blank is no new name
};

// Logins and template file names: byte for byte.
const NamePair ExactNames[] = {
    {"anna", "Anna", false},
    {"bob", "bob ", false},
    {"Prüfung", "Prufung", false},
    {"x😀", "x😎", false},
    {"Caf\u00e9", "Cafe\u0301", false},
    {"anna", "anna", true},
};

struct NameColumn {
    const char* table;
    const char* column;
    // Picks ExactNames instead of SiteNames for the column.
    bool exact;
};

// Every name the program checks for a duplicate before it stores one.
const NameColumn NameColumns[] = {
    {"standorte", "standort", false}, {"groups", "name", false},          {"areas", "name", false},
    {"anlagen", "bezeichnung", false}, {"teile", "bezeichnung", false},   {"teilegroups", "bezeichnung", false},
    {"lieferanten", "name", false},   {"mailtemplates", "bezeichnung", false}, {"users", "login", true},
    {"templates", "template", true},
};

// Builds the database from the first-release schema script and lets UpgradeSchema bring it up to
// date, so its columns carry whatever the upgrade gave them.
std::unique_ptr<TestDatabase> upgradedFirstRelease()
{
    auto db = std::make_unique<TestDatabase>(QStringLiteral("NamesUpgraded"), false);
    db->execScript(QString::fromUtf8(testsupport::readFile(QStringLiteral(KARVEX_TEST_DATA_DIR "/admin/data/schema_first_release.sql"))));
    UpgradeSchema(db->connection());
    return db;
}

// The comparison every duplicate check makes: the column against the typed name as a bound value.
int matches(platform::Connection& connection, const NameColumn& c, const QString& typed)
{
    // Table and column names come from the fixed list and are put into the text; only the typed
    // name is bound.
    const QString column = QStringLiteral("`%1`").arg(QLatin1String(c.column));
    platform::Query q(&connection);
    q.sql() << QStringLiteral("select count(*) as n from `%1` where %2 = :name").arg(QLatin1String(c.table), column);
    // Bound, so quotes and other characters in the name are compared as data and never read as
    // SQL.
    q.setParam(QStringLiteral("name"), typed);
    q.open();
    return q.fieldByName(QStringLiteral("n")).asInteger();
}

// In a new database and in one brought up to date alike.
TEST(NameComparison, EveryCheckedNameColumnComparesByItsRule)
{
    TestDatabase fresh(QStringLiteral("NamesFresh"));
    auto upgraded = upgradedFirstRelease();
    // Runs the same checks on both databases, so the upgrade must leave every column comparing as
    // a new one does.
    for (TestDatabase* db : {&fresh, upgraded.get()}) {
        SCOPED_TRACE(db == &fresh ? "new database" : "brought up to date");
        for (const NameColumn& c : NameColumns) {
            // Copies the chosen array into a vector so that one loop serves both rules; the const
            // reference keeps the temporary alive for the loop.
            const auto& pairs = c.exact ? std::vector<NamePair>(std::begin(ExactNames), std::end(ExactNames))
                                        : std::vector<NamePair>(std::begin(SiteNames), std::end(SiteNames));
            for (const NamePair& p : pairs) {
                SCOPED_TRACE(std::string(c.table) + "." + c.column + ": " + p.stored + " / " + p.typed);
                // Empties the table before each pair, so the count sees only the one stored name.
                db->exec(QStringLiteral("delete from `%1`").arg(QLatin1String(c.table)));
                platform::Query store(&db->connection());
                // Only the name column is given; every other column takes its default.
                store.sql() << QStringLiteral("insert into `%1` (`%2`) values (:name)").arg(QLatin1String(c.table), QLatin1String(c.column));
                store.setParam(QStringLiteral("name"), QString::fromUtf8(p.stored));
                store.execSql();
                // For example, "Regal Nord" against "regal nord" must count 1, and "Straße"
                // against "Strasse" must count 0.
                EXPECT_EQ(matches(db->connection(), c, QString::fromUtf8(p.typed)), p.same ? 1 : 0);
            }
        }
    }
}

// The dialogs' own checks on the same pairs: a new mail template, installation and part group
// under a name that the site already has in another spelling.
class NameComparisonDialogs : public CoreFixture {
protected:
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("NameDialogs")); }
    static void TearDownTestSuite() { db.reset(); }
    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        AppConfig.LocationId = Site;
        db->exec("insert into users (locid, login, vorname, nachname, account, rmailtempl, rconstre, rpartse) "
                 "values (1, 'tester', 'Tea', 'Tester', 1, 1, 1, 1)");
        // The id of the user just inserted becomes the current user, with the mail template,
        // installation and part rights set to match the row.
        CurrentUser.Id = db->scalar("select max(id) from users").toInt();
        CurrentUser.rmailtempl = 1;
        CurrentUser.rconstre = 1;
        CurrentUser.rpartse = 1;
    }
    void TearDown() override
    {
        data.reset();
        CoreFixture::TearDown();
    }
    static int count(const QString& sql) { return db->scalar(sql).toInt(); }
    static QString sqlText(const char* text)
    {
        // Wraps the text in single quotes and doubles any quote inside it, so it's becomes
        // 'it''s'.
        return QStringLiteral("'") + QString::fromUtf8(text).replace(u'\'', QStringLiteral("''")) + u'\'';
    }

    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
};

TEST_F(NameComparisonDialogs, MailTemplateNames)
{
    // One editor object serves every pair; its state is set by the handler each time.
    TEditMailTemplateForm editor;
    for (const NamePair& p : SiteNames) {
        SCOPED_TRACE(std::string(p.stored) + " / " + p.typed);
        db->exec("delete from mailtemplates");
        // The stored template is put in group 1000, the same group set below, because the name
        // must be unique within its group.
        db->exec("insert into mailtemplates (locid, hgroup, bezeichnung, subject, body) values (1, 1000, " + sqlText(p.stored)
                 + ", 'Betreff', 'Text')");
        ScriptedInteraction ui;
        // Id -1 makes the editor create a new template in MailTemplateGroup.
        MailTemplateEditID = -1;
        MailTemplateGroup = 1000;
        ui.expectDialog([&](QDialog& d) {
            auto& e = static_cast<TEditMailTemplateForm&>(d);
            e.Edit1->setText(QString::fromUtf8(p.typed));
            e.Memo_Subject->setPlainText("Betreff");
            e.Memo_Body->setPlainText("Text");
            e.BitBtn_OK->click();
            // A saved template has already closed the dialog; after a refusal it is still open and
            // the test rejects it.
            if (e.isVisible())
                e.done(QDialog::Rejected);  // closed by the test: no question
        }, "EditMailTemplateForm");
        // The refusal is queued only for pairs that must match; any other pair has to save without
        // a message.
        if (p.same)
            ui.expectMessage("Bitte eine für diese Gruppe eindeutige Beschreibung eingeben");
        platform::interaction().execDialog(editor);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        // A refused name leaves the stored row alone (1); a saved one adds a second (2).
        EXPECT_EQ(count("select count(*) from mailtemplates"), p.same ? 1 : 2);
    }
}

TEST_F(NameComparisonDialogs, InstallationNames)
{
    TAnlagenForm dialog;
    for (const NamePair& p : SiteNames) {
        SCOPED_TRACE(std::string(p.stored) + " / " + p.typed);
        db->exec("delete from anlagen");
        db->exec("insert into anlagen (locid, bezeichnung) values (1, " + sqlText(p.stored) + ")");
        ScriptedInteraction ui;
        AnlageEditMode = 0;
        AnlageEditID = -1;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TAnlagenForm&>(d);
            // Every other field gets a valid value, so the name decides between saving and
            // refusing.
            const std::pair<QLineEdit*, const char*> fields[] = {
                {f.Edit_Anlagen_Bezeichnung, p.typed}, {f.Edit_Anlagen_asystem, "Fachboden"}, {f.Edit_Anlagen_FirstRow, "1"},
                {f.Edit_Anlagen_LastRow, "2"},         {f.Edit_Anlagen_GapRow, "1"},          {f.Edit_Anlagen_FirstBay, "1"},
                {f.Edit_Anlagen_LastBay, "3"},         {f.Edit_Anlagen_GapBay, "1"},          {f.Edit_Anlagen_IncBay, "1"},
                {f.Edit_Anlagen_Bins, "2"},            {f.Edit_Anlagen_HLevel, "2"}};
            for (const auto& [edit, text] : fields)
                edit->setText(QString::fromUtf8(text));
            f.BitBtn1Click();
            if (f.isVisible())
                f.done(QDialog::Rejected);  // closed by the test: no question
        }, "AnlagenForm");
        if (p.same)
            ui.expectMessage("Datensatz bereits vorhanden");
        platform::interaction().execDialog(dialog);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(count("select count(*) from anlagen"), p.same ? 1 : 2);
    }
}

TEST_F(NameComparisonDialogs, PartGroupNames)
{
    TPartGroupListForm list;
    for (const NamePair& p : SiteNames) {
        SCOPED_TRACE(std::string(p.stored) + " / " + p.typed);
        db->exec("delete from teilegroups");
        db->exec("insert into teilegroups (locid, bezeichnung) values (1, " + sqlText(p.stored) + ")");
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TPartGroupListForm&>(d);
            // Add asks for the group name through the input queued below; BitBtn1 then closes the
            // list.
            f.ToolButton_AddGroup->click();
            f.BitBtn1->click();
        }, "PartGroupListForm");
        // Queued after the dialog, it is used when Add is clicked inside the handler.
        ui.expectInput("Neue Gruppe anlegen", QString::fromUtf8(p.typed));
        if (p.same)
            ui.expectMessage("Datensatz bereits vorhanden");
        platform::interaction().execDialog(list);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(count("select count(*) from teilegroups"), p.same ? 1 : 2);
    }
}

} // namespace
