#include "TestPaths.h"
#include "UpdatesFixture.h"

#include "admin/SchemaUpgrade.h"
#include "admin/SchemaUpgrade_resstrings.h"

#include "platform/db/Query.h"

#include <QListWidget>

using platform::Answer;
using testsupport::ScriptedInteraction;
using namespace SchemaUpgradeTexts;

namespace {

// The tables as the first release created them.
std::unique_ptr<TestDatabase> firstReleaseDatabase(const QString& suite)
{
    auto db = std::make_unique<TestDatabase>(suite, false);
    db->execScript(QString::fromUtf8(testsupport::readFile(QStringLiteral(KARVEX_TEST_DATA_DIR "/admin/data/schema_first_release.sql"))));
    return db;
}

QStringList rowsOf(TestDatabase& db, const QString& sql)
{
    platform::Query q(&db.connection(), sql);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList fields;
        for (int i = 0; i < q.fieldCount(); ++i)
            fields << (q.field(i).isNull() ? QStringLiteral("NULL") : q.field(i).asString());
        rows << fields.join(u'|');
    }
    return rows;
}

// Every column and every index of the database, as the server describes them.
QStringList definitions(TestDatabase& db)
{
    return rowsOf(db, "select table_name, column_name, column_type, collation_name, is_nullable, column_default, extra "
                      "from information_schema.columns where table_schema = database() order by 1, 2")
           + rowsOf(db, "select table_name, index_name, non_unique, seq_in_index, column_name "
                        "from information_schema.statistics where table_schema = database() order by 1, 2, 4");
}

QStringList differences(const QStringList& a, const QStringList& b)
{
    QStringList out;
    for (const QString& line : a)
        if (!b.contains(line))
            out << "- " + line;
    for (const QString& line : b)
        if (!a.contains(line))
            out << "+ " + line;
    return out;
}

// Rows of the tables the steps change, to show that no data moves.
QStringList someData(TestDatabase& db)
{
    return rowsOf(db, "select id, locid, login, vorname from users order by id")
           + rowsOf(db, "select id, locid, bezeichnung from anlagen order by id")
           + rowsOf(db, "select id, locid, template from templates order by id")
           + rowsOf(db, "select id, version from dbversion order by id");
}

void addSomeData(TestDatabase& db)
{
    db.exec("insert into users (locid, login, vorname) values (1, 'anna', 'Anna'), (1, 'Anna', 'Anna B'), (1, 'bob ', 'Bob')");
    db.exec("insert into anlagen (locid, bezeichnung) values (1, 'Regal 😀'), (1, 'Regal 😎'), (1, 'Prüfung'), (1, 'Prufung')");
    db.exec("insert into templates (locid, hgroup, ugroup, template) values (1, 1000, 1010, 'Eingang Report')");
}

class SchemaUpgrade : public ::testing::Test {};

// From the first release's tables, with rows in them and also after a run that stopped half-way
// (the stamp column added without its default): the run ends at exactly the definitions of a
// new database, the rows unchanged; old version rows keep no time, new ones are stamped by the
// server; a second run finds nothing to do.
TEST_F(SchemaUpgrade, FirstReleaseDatabaseReachesTheCurrentDefinitions)
{
    TestDatabase current(QStringLiteral("SchemaCurrent"));
    const QStringList target = definitions(current);
    for (const bool halfWay : {false, true}) {
        SCOPED_TRACE(halfWay ? "after a run that stopped" : "first release");
        auto old = firstReleaseDatabase(QStringLiteral("SchemaOld"));
        addSomeData(*old);
        if (halfWay)
            old->exec("alter table dbversion add column moddate datetime null");
        const QStringList before = someData(*old);
        ASSERT_FALSE(differences(definitions(*old), target).isEmpty());

        const SchemaUpgradeResult first = UpgradeSchema(old->connection());
        EXPECT_TRUE(first.refusal.isEmpty());
        EXPECT_FALSE(first.statements.isEmpty());
        EXPECT_EQ(differences(definitions(*old), target), QStringList{}) << first.statements.join('\n').toStdString();
        EXPECT_EQ(someData(*old), before);
        EXPECT_EQ(old->scalar("select count(*) from dbversion where moddate is null").toInt(), 1);

        // What the new definitions are for: exact logins, stamped version rows, names that differ.
        EXPECT_EQ(old->scalar("select count(*) from users where login = 'anna'").toInt(), 1);
        EXPECT_EQ(old->scalar("select count(*) from users where login = 'bob'").toInt(), 0);
        EXPECT_EQ(old->scalar("select count(*) from anlagen where bezeichnung = 'Regal 😀'").toInt(), 1);
        EXPECT_EQ(old->scalar("select count(*) from anlagen where bezeichnung = 'PRÜFUNG'").toInt(), 1); // not "Prufung"
        old->exec("insert into dbversion (version) values ('1.0.1')");
        EXPECT_EQ(old->scalar("select timestampdiff(second, moddate, now()) < 60 from dbversion where version = '1.0.1'").toInt(), 1);

        EXPECT_EQ(UpgradeSchema(old->connection()).statements, QStringList{});
        EXPECT_EQ(differences(definitions(*old), target), QStringList{});
    }
}

// A database created by this version's schema: no statement runs and nothing changes.
TEST_F(SchemaUpgrade, CurrentDatabaseIsLeftAsItIs)
{
    TestDatabase current(QStringLiteral("SchemaCurrent"));
    addSomeData(current);
    const QStringList before = definitions(current);
    const QStringList data = someData(current);
    const SchemaUpgradeResult result = UpgradeSchema(current.connection());
    EXPECT_EQ(result.statements, QStringList{});
    EXPECT_TRUE(result.refusal.isEmpty());
    EXPECT_EQ(definitions(current), before);
    EXPECT_EQ(someData(current), data);
}

// A unique key over names that occur twice under the column's comparison is refused, naming
// them; the steps before it stay done, no row is touched. Once the names are told apart the key
// is added, and a further run does nothing.
TEST_F(SchemaUpgrade, UniqueKeyWaitsUntilTheNamesAreDistinct)
{
    const std::vector<SchemaStep> steps = {
        TextColumn("anlagen", "bezeichnung", "varchar(255)", "utf8mb4_uca1400_as_ci"),
        NewUniqueKey("anlagen", "uq_anlagen_locid_bezeichnung", "locid, bezeichnung"),
    };
    auto old = firstReleaseDatabase(QStringLiteral("SchemaUnique"));
    // Distinct under the new comparison (the old one took them for one): emoji, styled letters,
    // accents; the same name at another site; rows without a name.
    old->exec("insert into anlagen (locid, bezeichnung) values (1, 'Regal 😀'), (1, 'Regal 😎'), (1, 'Lager 𝔸'), "
              "(1, 'Lager 𝔹'), (1, 'Prüfung'), (1, 'Prufung'), (2, 'Halle 1'), (1, NULL), (1, NULL)");
    old->exec("insert into anlagen (locid, bezeichnung) values (1, 'Halle 1'), (1, 'Halle 1'), (1, 'Tor'), (1, 'Tor')");
    const QStringList before = rowsOf(*old, "select id, locid, bezeichnung from anlagen order by id");

    const SchemaUpgradeResult refused = UpgradeSchema(old->connection(), steps);
    EXPECT_EQ(refused.refusal, rsduplicatesblock.text().arg("uq_anlagen_locid_bezeichnung", "anlagen", "locid, bezeichnung",
                                                            "1 / Halle 1 (2); 1 / Tor (2)"));
    EXPECT_EQ(refused.statements, steps[0].statements);
    EXPECT_EQ(rowsOf(*old, "select id, locid, bezeichnung from anlagen order by id"), before);
    EXPECT_EQ(old->scalar("select count(*) from information_schema.statistics where table_schema = database() "
                          "and index_name = 'uq_anlagen_locid_bezeichnung'").toInt(), 0);

    // Letter case alone does not make a name distinct.
    old->exec("update anlagen set bezeichnung = 'TOR' where bezeichnung = 'Tor' order by id desc limit 1");
    EXPECT_NE(UpgradeSchema(old->connection(), steps).refusal.indexOf("1 / Halle 1 (2); 1 / "), -1);

    old->exec("update anlagen set bezeichnung = 'Halle 1a' where locid = 1 and bezeichnung = 'Halle 1' order by id desc limit 1");
    old->exec("update anlagen set bezeichnung = 'Tor 2' where bezeichnung = 'TOR' collate utf8mb4_bin");
    const SchemaUpgradeResult added = UpgradeSchema(old->connection(), steps);
    EXPECT_TRUE(added.refusal.isEmpty()) << added.refusal.toStdString();
    EXPECT_EQ(added.statements, steps[1].statements);
    EXPECT_THROW(old->exec("insert into anlagen (locid, bezeichnung) values (1, 'regal 😀')"), platform::DbError);
    EXPECT_EQ(UpgradeSchema(old->connection(), steps).statements, QStringList{});
}

// Report lists a site held open twice in one type are merged into the older one before the key
// that holds one open list is added: every entry stays, on the list that remains.
TEST_F(SchemaUpgrade, OpenListsHeldTwiceAreMergedKeepingTheirEntries)
{
    auto old = firstReleaseDatabase(QStringLiteral("SchemaOpenLists"));
    old->exec("insert into statuslisten (locid, typ, status) values (1, 0, 0)");
    const int first = old->scalar("select max(id) from statuslisten").toInt();
    old->exec("insert into statuslisten (locid, typ, status) values (1, 0, 0), (1, 0, 1), (1, 1, 0), (2, 0, 0)");
    old->exec("insert into statuslistentry (statuslist_id, mandat_id) select id, id * 10 from statuslisten");
    const QString entries = old->scalar("select group_concat(mandat_id order by mandat_id) from statuslistentry").toString();

    const SchemaUpgradeResult result = UpgradeSchema(old->connection());
    EXPECT_TRUE(result.refusal.isEmpty()) << result.refusal.toStdString();
    EXPECT_EQ(old->scalar("select count(*) from statuslisten where status = 0 and locid = 1 and typ = 0").toInt(), 1);
    EXPECT_EQ(old->scalar("select count(*) from statuslisten").toInt(), 4);
    EXPECT_EQ(old->scalar(QStringLiteral("select count(*) from statuslistentry where statuslist_id = %1").arg(first)).toInt(), 2);
    EXPECT_EQ(old->scalar("select group_concat(mandat_id order by mandat_id) from statuslistentry").toString(), entries);
    EXPECT_THROW(old->exec("insert into statuslisten (locid, typ, status) values (1, 0, 0)"), platform::DbError);
    EXPECT_EQ(UpgradeSchema(old->connection()).statements, QStringList{});
}

// Links stored twice (by workstations adding them at the same moment) are merged into one row
// before their key is added, in the same run that is then refused at a name stored twice: the
// refusal names them, no name row changes. Each name key refuses in turn until its names are
// told apart; then the definitions are those of a new database and the keys hold.
TEST_F(SchemaUpgrade, DuplicateLinksAreMergedAndDuplicateNamesRefused)
{
    TestDatabase current(QStringLiteral("SchemaCurrent"));
    auto old = firstReleaseDatabase(QStringLiteral("SchemaLinks"));
    // Staff of inspection 5: user 3 three times, confirmed only in the second row; user 4 once.
    old->exec("insert into kontrollusers (kontroll_id, users_id, validity) values (5, 3, 0), (5, 3, 1), (5, 3, 0), "
              "(5, 4, 0), (6, 3, 0), (6, 3, 0), (6, null, 0), (6, null, 0)");
    const int confirmed = old->scalar("select id from kontrollusers where validity = 1").toInt();
    old->exec("insert into kontrollanlagen (kontroll_id, anlage_id, hu_date) values (5, 7, '2026-01-01'), (5, 7, '2027-01-01'), (5, 8, null)");
    old->exec("insert into experts (user_id, ex_active) values (3, 1), (3, 0), (4, 0)");
    old->exec("insert into mandatparts (mandat_id, part_id, menge) values (20, 9, 2), (20, 9, 3), (20, 10, 1), (21, 9, 4)");
    // The same file twice in one kind, one row the default, the other public; 'a' is another file.
    old->exec("insert into templates (locid, hgroup, ugroup, template, public, std) values (1, 1000, 1010, 'A', 0, 1), "
              "(1, 1000, 1010, 'A', 1, 0), (1, 1000, 1010, 'a', 0, 0), (1, 1000, 1110, 'A', 0, 0)");
    old->exec("insert into users (locid, login) values (1, 'anna'), (1, 'anna'), (1, 'Anna'), (2, 'anna')");
    old->exec("insert into `groups` (locid, name) values (1, 'Lager'), (1, 'LAGER'), (1, 'Läger'), (2, 'Lager')");
    old->exec("insert into teile (locid, bezeichnung) values (1, 'Schraube'), (1, 'Schraube'), (1, 'Schraube 😀')");
    const QString names = "select 'u', id, locid, login from users union all select 'g', id, locid, name from `groups` "
                          "union all select 't', id, locid, bezeichnung from teile order by 1, 2";
    const QStringList namesBefore = rowsOf(*old, names);

    const SchemaUpgradeResult first = UpgradeSchema(old->connection());
    EXPECT_EQ(first.refusal, rsduplicatesblock.text().arg("uq_users_locid_login", "users", "locid, login", "1 / anna (2)"));
    EXPECT_EQ(first.merged, (QStringList{rslinksmerged.text().arg("kontrollusers").arg(3).arg("kontroll_id, users_id"),
                                         rslinksmerged.text().arg("kontrollanlagen").arg(1).arg("kontroll_id, anlage_id"),
                                         rslinksmerged.text().arg("experts").arg(1).arg("user_id"),
                                         rslinksmerged.text().arg("mandatparts").arg(1).arg("mandat_id, part_id"),
                                         rslinksmerged.text().arg("templates").arg(1).arg("locid, hgroup, ugroup, template")}));
    EXPECT_EQ(rowsOf(*old, "select kontroll_id, users_id, validity from kontrollusers order by 1, 2"),
              (QStringList{"5|3|1", "5|4|0", "6|NULL|0", "6|NULL|0", "6|3|0"}));
    EXPECT_EQ(old->scalar("select id from kontrollusers where kontroll_id = 5 and users_id = 3").toInt(), confirmed);
    EXPECT_EQ(rowsOf(*old, "select kontroll_id, anlage_id, year(hu_date) from kontrollanlagen order by 1, 2"),
              (QStringList{"5|7|2026", "5|8|NULL"}));
    EXPECT_EQ(rowsOf(*old, "select user_id, ex_active from experts order by 1"), (QStringList{"3|1", "4|0"}));
    EXPECT_EQ(rowsOf(*old, "select mandat_id, part_id, menge from mandatparts order by 1, 2"),
              (QStringList{"20|9|5", "20|10|1", "21|9|4"}));
    EXPECT_EQ(rowsOf(*old, "select ugroup, template, public, std from templates order by 1, 2 collate utf8mb4_bin"),
              (QStringList{"1010|A|1|1", "1010|a|0|0", "1110|A|0|0"}));
    EXPECT_EQ(rowsOf(*old, names), namesBefore);
    EXPECT_THROW(old->exec("insert into kontrollusers (kontroll_id, users_id) values (5, 4)"), platform::DbError);

    // Each name key in turn, once the one before it holds.
    old->exec("update users set login = 'anna2' where login = 'anna' and locid = 1 order by id desc limit 1");
    const SchemaUpgradeResult second = UpgradeSchema(old->connection());
    // Letter case alone does not tell names apart; the group shows either spelling.
    const auto groupsRefused = [](const QString& shown) {
        return rsduplicatesblock.text().arg("uq_groups_locid_name", "groups", "locid, name", "1 / " + shown + " (2)");
    };
    EXPECT_TRUE(second.refusal == groupsRefused("Lager") || second.refusal == groupsRefused("LAGER")) << second.refusal.toStdString();
    EXPECT_EQ(second.merged, QStringList{});
    old->exec("update `groups` set name = 'Lager 2' where name = 'LAGER' collate utf8mb4_bin");
    EXPECT_EQ(UpgradeSchema(old->connection()).refusal,
              rsduplicatesblock.text().arg("uq_teile_locid_bezeichnung", "teile", "locid, bezeichnung", "1 / Schraube (2)"));
    old->exec("update teile set bezeichnung = 'Schraube M8' where bezeichnung = 'Schraube' order by id desc limit 1");

    const SchemaUpgradeResult last = UpgradeSchema(old->connection());
    EXPECT_TRUE(last.refusal.isEmpty()) << last.refusal.toStdString();
    EXPECT_EQ(differences(definitions(*old), definitions(current)), QStringList{});
    EXPECT_THROW(old->exec("insert into teile (locid, bezeichnung) values (1, 'SCHRAUBE')"), platform::DbError);
    EXPECT_THROW(old->exec("insert into templates (locid, hgroup, ugroup, template) values (1, 1000, 1010, 'a')"), platform::DbError);
    old->exec("insert into users (locid, login) values (1, 'ANNA')");
    EXPECT_EQ(UpgradeSchema(old->connection()).statements, QStringList{});
}

// The updates window's button on a first-release database: asked first, every statement listed,
// the run recorded in `appversion`; the second press says there is nothing to do and records
// nothing. "No" changes nothing.
class SchemaUpgradeWindow : public UpdatesFixture {
protected:
    void SetUp() override
    {
        old = firstReleaseDatabase(QStringLiteral("SchemaWindow"));
        UpdatesFixture::SetUp();
        data = connectedDataModule(*old);
        ASSERT_TRUE(data);
        form = std::make_unique<TUpdatesForm>();
        form->show();
    }
    void TearDown() override
    {
        UpdatesFixture::TearDown();
        old.reset();
    }
    int updateRows() { return old->scalar("select count(*) from appversion where appversion = 'Update'").toInt(); }
    std::unique_ptr<TestDatabase> old;
};

TEST_F(SchemaUpgradeWindow, ButtonAsksRunsListsAndRecords)
{
    ui.expectMessage(rsupgradequestion, Answer::No);
    form->BitBtn_dbupgrade->click();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(old->scalar("select count(*) from information_schema.columns where table_schema = database() "
                          "and column_name = 'moddate'").toInt(), 0);

    ui.expectMessage(rsupgradequestion, Answer::Yes);
    form->BitBtn_dbupgrade->click();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    QStringList expected;
    for (const SchemaStep& step : SchemaSteps())
        expected += step.merge + step.statements;
    EXPECT_EQ(listLines(), expected);
    EXPECT_EQ(form->Label35->text(), "Datenbank aktualisiert");
    EXPECT_EQ(form->Label35->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    ASSERT_EQ(updateRows(), 1);
    EXPECT_EQ(old->scalar("select dbversion from appversion where appversion = 'Update'").toString(), "1.0.0");
    EXPECT_EQ(old->scalar("select lastuser from appversion where appversion = 'Update'").toInt(), 7);
    EXPECT_EQ(old->scalar("select dbupdate from appversion where appversion = 'Update'").toString(),
              "Datenbank aktualisiert: " + today() + "\n\r" + expected.join('\n'));
    EXPECT_TRUE(form->BitBtn_dbupgrade->isEnabled());

    ui.expectMessage(rsupgradequestion, Answer::Yes);
    form->BitBtn_dbupgrade->click();
    EXPECT_EQ(listLines(), QStringList{});
    EXPECT_EQ(form->Label35->text(), "Die Datenbank ist bereits auf dem aktuellen Stand.");
    EXPECT_EQ(updateRows(), 1);
}

// Links merged by the run: their count is listed after the statements and recorded with them.
TEST_F(SchemaUpgradeWindow, MergedLinksAreListedAndRecorded)
{
    old->exec("insert into kontrollusers (kontroll_id, users_id) values (5, 3), (5, 3), (5, 3)");
    ui.expectMessage(rsupgradequestion, Answer::Yes);
    form->BitBtn_dbupgrade->click();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    const QString merged = rslinksmerged.text().arg("kontrollusers").arg(2).arg("kontroll_id, users_id");
    ASSERT_FALSE(listLines().isEmpty());
    EXPECT_EQ(listLines().last(), merged);
    EXPECT_EQ(listLines().count(merged), 1);
    EXPECT_EQ(form->Label35->text(), "Datenbank aktualisiert");
    EXPECT_TRUE(old->scalar("select dbupdate from appversion where appversion = 'Update'").toString().endsWith("\n" + merged));
    EXPECT_EQ(old->scalar("select count(*) from kontrollusers").toInt(), 1);
}

// A refused step and a statement the server rejects: each shown in an error box and in red,
// the statements before it listed and recorded.
TEST_F(SchemaUpgradeWindow, RefusalAndServerErrorAreShown)
{
    old->exec("insert into anlagen (locid, bezeichnung) values (3, 'Tor'), (3, 'tor')");
    const std::vector<SchemaStep> refused = {
        TextColumn("anlagen", "bezeichnung", "varchar(255)", "utf8mb4_uca1400_as_ci"),
        NewUniqueKey("anlagen", "uq_anlagen_locid_bezeichnung", "locid, bezeichnung"),
    };
    const QString refusal = rsduplicatesblock.text().arg("uq_anlagen_locid_bezeichnung", "anlagen", "locid, bezeichnung",
                                                         "3 / Tor (2)");
    ui.expectMessage(rsupgradequestion, Answer::Yes).expectMessage(refusal);
    RunSchemaUpgrade(*form, refused);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(listLines(), refused[0].statements + QStringList{refusal});
    EXPECT_EQ(form->Label35->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
    EXPECT_EQ(updateRows(), 1);

    // Blockers the search misses still stop at the server's refusal of the key.
    const std::vector<SchemaStep> failing = {
        NewUniqueKey("anlagen", "uq_anlagen_locid_bezeichnung", "locid, bezeichnung", "select 'x' from dual where false"),
    };
    ui.expectMessage(rsupgradequestion, Answer::Yes).expectMessageContaining("Duplicate entry");
    RunGuarded([&] { RunSchemaUpgrade(*form, failing); });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    ASSERT_EQ(listLines().size(), 1);
    EXPECT_TRUE(form->Label35->text().startsWith(rsupgradestopped.text()));
    EXPECT_EQ(updateRows(), 1);
}

TEST_F(SchemaUpgrade, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(SchemaUpgrade_ResourceStrings());
}

} // namespace
