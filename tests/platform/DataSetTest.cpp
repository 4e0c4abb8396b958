#include "platform/db/MemDataset.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

using platform::DataSet;
using platform::DataSetError;
using platform::DataSetEvent;
using platform::FieldType;
using platform::LocateOption;
using platform::MemDataset;

namespace {

QList<int> ids(MemDataset& ds, const char* field = "id")
{
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next())
        out.append(ds.fieldByName(field).asInteger());
    return out;
}

void makeTable(MemDataset& ds)
{
    ds.addField("id", FieldType::Integer);
    ds.addField("name", FieldType::String, 40);
    ds.addField("n", FieldType::Integer);
    ds.addField("datum", FieldType::Date);
    ds.addField("parent", FieldType::Integer);
    ds.open();
}

TEST(DataSetTest, CursorFollowsTheClassicRules)
{
    MemDataset ds;
    makeTable(ds);
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.fieldByName("id").isNull()); // no record: NULL
    for (int i = 1; i <= 3; ++i)
        ds.appendRecord({i});
    ds.first();
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.recNo(), 1);
    ds.next();
    ds.next();
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_FALSE(ds.eof());
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 3); // stays on the last record
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 3);
    ds.prior();
    EXPECT_EQ(ds.recNo(), 2);
    ds.prior();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 3);
    ds.moveTo(2);
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 2);
    ds.moveTo(99);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(ds.recordCount(), 3);

    MemDataset closed;
    EXPECT_THROW(closed.first(), DataSetError);
    EXPECT_THROW(closed.locate("id", 1), DataSetError);
}

TEST(DataSetTest, SortIsStableAndTyped)
{
    MemDataset ds;
    makeTable(ds);
    const QVariant null;
    ds.appendRecord({1, "Zebra", 10, QDate(2024, 1, 2)});
    ds.appendRecord({2, QString::fromUtf8("Äpfel"), 9, QDate(2023, 5, 1)});
    ds.appendRecord({3, "apfel", -1, null});
    ds.appendRecord({4, "zebra", 10, QDate(2024, 1, 2)});
    ds.appendRecord({5, QString::fromUtf8("Müller"), null, QDate(2022, 1, 1)});
    ds.appendRecord({6, "mueller", 100, QDate(2025, 1, 1)});
    ds.appendRecord({7, null, 2, QDate(2024, 1, 1)});

    ds.setSortedFields("name");
    EXPECT_EQ(ids(ds), QList<int>({7, 3, 2, 6, 5, 1, 4})); // NULL first; case ignored, equal ones keep their order
    ds.setSortedFields("name DESC");
    EXPECT_EQ(ids(ds), QList<int>({1, 4, 5, 6, 2, 3, 7}));
    ds.setSortedFields("n");
    EXPECT_EQ(ids(ds), QList<int>({5, 3, 7, 2, 1, 4, 6})); // numerically, not as text
    ds.setSortedFields("datum desc");
    EXPECT_EQ(ids(ds), QList<int>({6, 1, 4, 7, 2, 5, 3}));
    ds.setSortedFields("n desc; id desc");
    EXPECT_EQ(ids(ds), QList<int>({6, 4, 1, 2, 7, 3, 5}));
    ds.sort("id", false);
    EXPECT_EQ(ids(ds), QList<int>({7, 6, 5, 4, 3, 2, 1}));
    ds.setSortedFields("");
    EXPECT_EQ(ids(ds), QList<int>({1, 2, 3, 4, 5, 6, 7}));

    // The current record stays current; an unknown field leaves the order as it was.
    ds.moveTo(5);
    ds.setSortedFields("name");
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 5);
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_THROW(ds.setSortedFields("nosuch"), DataSetError);
    EXPECT_EQ(ds.sortedFields(), "name");

    // Filter and sort together.
    ds.setFilter("n >= 10");
    ds.setFiltered(true);
    EXPECT_EQ(ids(ds), QList<int>({6, 1, 4}));

    // An empty table and a column of NULLs sort too.
    MemDataset nulls;
    makeTable(nulls);
    nulls.setSortedFields("name DESC, datum");
    EXPECT_TRUE(nulls.isEmpty());
    nulls.appendRecord({2, null});
    nulls.appendRecord({1, null});
    nulls.setSortedFields("name, datum desc");
    EXPECT_EQ(ids(nulls), QList<int>({2, 1}));
}

// Many rows of numbers and times over a wide range (the sort works on them in passes of many
// rows): the order of a stable sort by value, NULL first ascending and last descending.
TEST(DataSetTest, ManyNumbersAndTimesSortAsTheirValues)
{
    MemDataset ds;
    ds.addField("id", FieldType::Integer);
    ds.addField("x", FieldType::Float);
    ds.addField("t", FieldType::DateTime);
    ds.open();
    QRandomGenerator rng(17);
    struct Row {
        int id;
        std::optional<double> x;
        std::optional<QDateTime> t;
    };
    std::vector<Row> rows;
    const QDateTime epoch(QDate(1990, 1, 1), QTime(0, 0));
    for (int id = 0; id < 70000; ++id) {
        Row r{id, {}, {}};
        if (rng.bounded(30) != 0) // repeats, both signs, fractions and magnitudes far apart
            r.x = rng.bounded(4) == 0 ? double(int(rng.bounded(20)) - 10) : (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-3, 12));
        if (rng.bounded(30) != 0)
            r.t = epoch.addSecs(qint64(rng.bounded(60 * 365 * 86400u)));
        ds.appendRecord({r.id, r.x ? QVariant(*r.x) : QVariant(), r.t ? QVariant(*r.t) : QVariant()});
        rows.push_back(r);
    }
    auto expected = [&](auto key, bool ascending) {
        std::vector<Row> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const Row& a, const Row& b) {
            const auto ka = key(a), kb = key(b);
            if (!ka || !kb)
                return ascending ? !ka && kb : ka && !kb;
            return ascending ? *ka < *kb : *kb < *ka;
        });
        QList<int> out;
        for (const Row& r : sorted)
            out.append(r.id);
        return out;
    };
    ds.setSortedFields("x");
    EXPECT_EQ(ids(ds), expected([](const Row& r) { return r.x; }, true));
    ds.setSortedFields("t desc");
    // By the wall-clock time the table keeps (a change of summer time cannot reorder it).
    auto wallClock = [](const Row& r) {
        return r.t ? std::optional<QString>(r.t->toString("yyyy-MM-dd hh:mm:ss")) : std::nullopt;
    };
    EXPECT_EQ(ids(ds), expected(wallClock, false));
}

// Sorts by several keys over many rows: keys of few values, of many values in no order, and of
// values that rise along the rows, ascending and descending, each with NULLs (the rows go into
// order key by key, by different passes for these kinds).
TEST(DataSetTest, ManyRowsSortByEveryKeyInTurn)
{
    MemDataset ds;
    ds.addField("id", FieldType::Integer);
    ds.addField("few", FieldType::Integer);
    ds.addField("many", FieldType::Integer);
    ds.addField("rising", FieldType::Integer);
    ds.open();
    QRandomGenerator rng(29);
    std::vector<std::array<std::optional<int>, 3>> rows;
    for (int id = 0; id < 30000; ++id) {
        std::array<std::optional<int>, 3> r;
        if (rng.bounded(20) != 0)
            r[0] = int(rng.bounded(5));
        if (rng.bounded(20) != 0)
            r[1] = int(rng.bounded(-50000, 50000));
        if (rng.bounded(20) != 0)
            r[2] = id / 3 + int(rng.bounded(4));
        auto v = [](const std::optional<int>& x) { return x ? QVariant(*x) : QVariant(); };
        ds.appendRecord({id, v(r[0]), v(r[1]), v(r[2])});
        rows.push_back(r);
    }
    struct Case {
        const char* spec;
        std::vector<std::pair<int, bool>> keys; // column, ascending
    };
    const Case cases[] = {
        {"few, many desc", {{0, true}, {1, false}}},
        {"many, few desc", {{1, true}, {0, false}}},
        {"few desc, rising desc", {{0, false}, {2, false}}},
        {"rising, many", {{2, true}, {1, true}}},
        {"rising desc", {{2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (const auto& [column, ascending] : c.keys) {
                const std::optional<int>&x = rows[size_t(a)][size_t(column)], &y = rows[size_t(b)][size_t(column)];
                if (x == y)
                    continue;
                // NULL first ascending, last descending: std::optional orders it first.
                return ascending ? x < y : y < x;
            }
            return false;
        });
        ds.setSortedFields(c.spec);
        EXPECT_EQ(ids(ds), QList<int>(order.begin(), order.end()));
    }
}

// Sorting by a column again reuses its order only while the rows stay as they were.
TEST(DataSetTest, SortAgainFollowsChangedRows)
{
    MemDataset ds;
    makeTable(ds);
    ds.appendRecord({1, "b", 2});
    ds.appendRecord({2, "c", 1});
    ds.appendRecord({3, "a", 3});
    ds.setSortedFields("name");
    EXPECT_EQ(ids(ds), QList<int>({3, 1, 2}));
    ds.setSortedFields("n desc");
    EXPECT_EQ(ids(ds), QList<int>({3, 1, 2}));

    ASSERT_TRUE(ds.locate("id", 2));
    ds.fieldByName("name").setValue("0");
    ds.post();
    ds.setSortedFields("name");
    EXPECT_EQ(ids(ds), QList<int>({2, 3, 1}));
    ds.appendRecord({4, "bb", 0});
    ds.setSortedFields("name");
    EXPECT_EQ(ids(ds), QList<int>({2, 3, 1, 4}));
    ds.setSortedFields("name desc, n");
    EXPECT_EQ(ids(ds), QList<int>({4, 1, 3, 2}));
    ASSERT_TRUE(ds.locate("id", 3));
    ds.deleteRecord();
    ds.setSortedFields("n desc");
    EXPECT_EQ(ids(ds), QList<int>({1, 2, 4}));
}

TEST(DataSetTest, LocateSearchesTheFilteredRows)
{
    MemDataset ds;
    makeTable(ds);
    ds.appendRecord({1, QString::fromUtf8("Müller"), 5});
    ds.appendRecord({2, QString::fromUtf8("Straße"), 5});
    ds.appendRecord({3, "abc", 7});
    ds.appendRecord({4, "ABC", QVariant()});
    ds.first();

    EXPECT_TRUE(ds.locate("id", 3));
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_TRUE(ds.locate("id", "2")); // a number as text
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(ds.locate("name", "ABC"));
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 4);
    EXPECT_TRUE(ds.locate("name", QString::fromUtf8("müller"), LocateOption::CaseInsensitive));
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 1);
    EXPECT_FALSE(ds.locate("name", QString::fromUtf8("müller")));
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 1); // a miss leaves the cursor
    EXPECT_TRUE(ds.locate("name", "stra", LocateOption::CaseInsensitive | LocateOption::PartialKey));
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 2);
    EXPECT_TRUE(ds.locate("n;name", QVariantList{7, "abc"}));
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 3);
    EXPECT_TRUE(ds.locate("n", QVariant()));
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 4);
    EXPECT_THROW(ds.locate("nosuch", 1), DataSetError);
    EXPECT_THROW(ds.locate("n;name", 7), DataSetError);

    ds.setFilter("n = 5");
    ds.setFiltered(true);
    EXPECT_FALSE(ds.locate("id", 3));
    EXPECT_TRUE(ds.locate("id", 2));
}

TEST(DataSetTest, AfterScrollAndDisabledControls)
{
    MemDataset ds;
    makeTable(ds);
    for (int i = 1; i <= 5; ++i)
        ds.appendRecord({i, QString(), i % 2});
    int scrolls = 0;
    QList<DataSetEvent> events;
    struct Recorder : platform::DataSetObserver {
        QList<DataSetEvent>* out;
        void dataSetEvent(DataSet&, DataSetEvent e) override { out->append(e); }
    } recorder;
    recorder.out = &events;
    ds.addObserver(&recorder);
    ds.setAfterScroll([&](DataSet& d) {
        ++scrolls;
        EXPECT_EQ(&d, &ds);
    });

    ds.first();
    EXPECT_EQ(scrolls, 1);
    ds.next();
    EXPECT_EQ(scrolls, 2);
    ds.last();
    ds.next(); // at the end: no move
    EXPECT_EQ(scrolls, 3);
    ds.setFilter("n = 1");
    EXPECT_EQ(scrolls, 3); // not in force yet
    ds.setFiltered(true);
    EXPECT_EQ(scrolls, 4);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(events.contains(DataSetEvent::Reset));

    events.clear();
    ds.disableControls();
    ds.disableControls();
    ds.next();
    ds.setFilter("n = 0");
    ds.last();
    ds.enableControls();
    EXPECT_EQ(scrolls, 4);
    EXPECT_TRUE(events.isEmpty());
    ds.enableControls();
    EXPECT_EQ(scrolls, 5); // once, for the changed record
    EXPECT_EQ(events, QList<DataSetEvent>({DataSetEvent::Reset, DataSetEvent::Scrolled}));

    // Moving around and back while disabled fires nothing at the end.
    events.clear();
    ds.disableControls();
    ds.first();
    ds.last();
    ds.enableControls();
    EXPECT_EQ(scrolls, 5);
    EXPECT_TRUE(events.isEmpty());

    ds.setAfterScroll(nullptr);
    ds.first();
    EXPECT_EQ(scrolls, 5);
    ds.removeObserver(&recorder);
}

TEST(DataSetTest, DetailFollowsItsMaster)
{
    MemDataset master;
    master.addField("kid", FieldType::Integer);
    master.open();
    master.appendRecord({10});
    master.appendRecord({20});
    master.appendRecord({30});

    MemDataset detail;
    makeTable(detail);
    detail.appendRecord({1, "a", 0, QVariant(), 10});
    detail.appendRecord({2, "b", 1, QVariant(), 20});
    detail.appendRecord({3, "c", 0, QVariant(), 20});
    detail.appendRecord({4, "d", 0, QVariant(), QVariant()});
    int detailScrolls = 0;
    detail.setAfterScroll([&](DataSet&) { ++detailScrolls; });

    master.first();
    detail.setMasterLink(&master, "kid", "parent");
    EXPECT_EQ(ids(detail), QList<int>({1}));
    detailScrolls = 0;
    int seenByMaster = 0;
    master.setAfterScroll([&](DataSet&) { seenByMaster = detail.fieldByName("id").asInteger(); });
    master.next();
    EXPECT_EQ(detailScrolls, 1);
    EXPECT_EQ(seenByMaster, 2); // the detail follows before the master's own handler runs
    EXPECT_EQ(detail.recNo(), 1);
    EXPECT_EQ(ids(detail), QList<int>({2, 3}));
    detail.setFilter("n = 0");
    detail.setFiltered(true);
    EXPECT_EQ(ids(detail), QList<int>({3}));
    master.next();
    EXPECT_TRUE(detail.isEmpty());

    // The master gone: the detail shows all its rows again.
    {
        MemDataset temporary;
        temporary.addField("kid", FieldType::Integer);
        temporary.open();
        detail.setMasterLink(&temporary, "kid", "parent");
        EXPECT_TRUE(detail.isEmpty());
    }
    EXPECT_EQ(detail.master(), nullptr);
    EXPECT_EQ(detail.recordCount(), 3); // n = 0, unlinked
}

// A page links its lists before their first open: the detail shows the master's current rows as
// soon as both are open, whatever the order of linking and opening.
TEST(DataSetTest, DetailLinkedBeforeItsFirstOpenShowsItsMastersRows)
{
    // m: open the master, l: link, d: open the detail
    for (const char* order : {"mld", "mdl", "lmd", "ldm", "dlm", "dml"}) {
        SCOPED_TRACE(order);
        MemDataset master;
        master.addField("kid", FieldType::Integer);
        master.open();
        master.appendRecord({20});
        master.appendRecord({10});
        master.close();

        MemDataset detail;
        makeTable(detail);
        detail.appendRecord({1, "a", 0, QVariant(), 10});
        detail.appendRecord({2, "b", 0, QVariant(), 20});
        detail.appendRecord({3, "c", 0, QVariant(), 20});
        detail.close();

        for (const char* step = order; *step; ++step) {
            if (*step == 'm')
                master.open();
            else if (*step == 'l')
                detail.setMasterLink(&master, "kid", "parent");
            else
                detail.open();
        }
        EXPECT_EQ(ids(detail), QList<int>({2, 3}));
        master.next();
        EXPECT_EQ(ids(detail), QList<int>({1}));
    }
}

// The detail rows of a master row are looked up by key: a new sort, a changed or added row and
// a master value of another numeric form must all show at the next move.
TEST(DataSetTest, LinkedRowsFollowSortAndChangedRows)
{
    MemDataset master;
    master.addField("kid", FieldType::Float);
    master.open();
    master.appendRecord({10.0});
    master.appendRecord({20.0});

    MemDataset detail;
    makeTable(detail);
    for (int id = 1; id <= 6; ++id)
        detail.appendRecord({id, "x", 0, QVariant(), id % 2 ? 10 : 20});
    master.first();
    detail.setMasterLink(&master, "kid", "parent");
    EXPECT_EQ(ids(detail), QList<int>({1, 3, 5}));

    detail.sort("id", false);
    EXPECT_EQ(ids(detail), QList<int>({5, 3, 1}));

    detail.first();
    detail.setCellValue(detail.currentStoredRow(), detail.fieldIndex("parent"), 20);  // id 5 moves to 20
    detail.appendRecord({7, "x", 0, QVariant(), 20});
    master.next();
    EXPECT_EQ(ids(detail), QList<int>({7, 6, 5, 4, 2}));
    master.first();
    EXPECT_EQ(ids(detail), QList<int>({3, 1}));
}

// A master row's detail rows are picked by the value of the link fields in every form they take:
// ids of a narrow range, of a wide one, fractions and -0, a number against a text, texts and two
// fields at once. Each case lists, per master row, the detail ids shown.
TEST(DataSetTest, LinkedRowsMatchTheMastersValueInEveryForm)
{
    const QVariant null;
    const struct Case {
        const char* name;
        FieldType detailType;
        QVariantList detailKeys;  // of details 1, 2, ...
        FieldType masterType;
        QVariantList masterKeys;
        QList<QList<int>> shown;  // per master row
    } cases[] = {
        {"narrow ids", FieldType::Integer, {5, 7, 5, null, 6, -1}, FieldType::Integer, {5, 6, 7, 8, 4, -1, null},
         {{1, 3}, {5}, {2}, {}, {}, {6}, {}}},
        {"wide ids", FieldType::LargeInt, {1, qint64(1) << 40, 1, -(qint64(1) << 35)}, FieldType::LargeInt,
         {1, qint64(1) << 40, -(qint64(1) << 35), 2}, {{1, 3}, {2}, {4}, {}}},
        {"fractions", FieldType::Float, {1.5, 2.0, 1.5, -0.0, 3.0}, FieldType::Float, {1.5, 2.0, 0.0, 2.5, 3.0},
         {{1, 3}, {2}, {4}, {}, {5}}},
        {"number and float", FieldType::Integer, {10, 11, 10}, FieldType::Float, {10.0, 10.5, 11.0}, {{1, 3}, {}, {2}}},
        {"number and text", FieldType::Integer, {7, 7, 8}, FieldType::String, {"7", "07", "8"}, {{1, 2}, {}, {3}}},
        {"texts", FieldType::String, {"a", "A", "a ", "a", ""}, FieldType::String, {"a", "A", "b", ""},
         {{1, 4}, {2}, {}, {5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemDataset master;
        master.addField("k", c.masterType, 20);
        master.open();
        for (const QVariant& k : c.masterKeys)
            master.appendRecord({k});
        MemDataset detail;
        detail.addField("id", FieldType::Integer);
        detail.addField("v", c.detailType, 20);
        detail.open();
        for (qsizetype i = 0; i < c.detailKeys.size(); ++i)
            detail.appendRecord({int(i + 1), c.detailKeys[i]});
        master.first();
        detail.setMasterLink(&master, "k", "v");
        for (const QList<int>& expected : c.shown) {
            EXPECT_EQ(ids(detail), expected) << "master row " << master.recNo();
            master.next();
        }
        // In the detail's own order.
        detail.sort("id", false);
        master.first();
        QList<int> reversed = c.shown.front();
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(ids(detail), reversed);
    }

    // Rows of two keys far apart, many of each, keep the detail's order within each key.
    MemDataset master;
    master.addField("k", FieldType::LargeInt);
    master.open();
    MemDataset detail;
    detail.addField("id", FieldType::Integer);
    detail.addField("v", FieldType::LargeInt);
    detail.open();
    const std::array<qint64, 2> keys = {qint64(1) << 50, -3};
    for (const qint64 k : keys)
        master.appendRecord({k});
    std::array<QList<int>, 2> expected;
    for (int id = 1; id <= 40; ++id) {
        const size_t k = size_t(id * 7 % 5 < 2);
        detail.appendRecord({id, keys[k]});
        expected[k].prepend(id);
    }
    detail.sort("id", false);
    master.first();
    detail.setMasterLink(&master, "k", "v");
    for (const QList<int>& rows : expected) {
        EXPECT_EQ(ids(detail), rows);
        master.next();
    }
}

// Two link fields, a new link on other fields of the same rows, and rows filled again: the
// rows shown always follow the link now in force.
TEST(DataSetTest, LinkedRowsFollowTheLinkInForce)
{
    MemDataset master;
    master.addField("a", FieldType::Integer);
    master.addField("b", FieldType::String, 10);
    master.open();
    master.appendRecord({1, "x"});
    master.appendRecord({1, "y"});
    master.appendRecord({2, "x"});

    MemDataset detail;
    makeTable(detail);  // id, name, n, datum, parent
    detail.appendRecord({1, "x", 2, QVariant(), 1});
    detail.appendRecord({2, "y", 1, QVariant(), 1});
    detail.appendRecord({3, "x", 1, QVariant(), 2});
    detail.appendRecord({4, "x", 1, QVariant(), 1});
    master.first();
    detail.setMasterLink(&master, "a", "parent");
    EXPECT_EQ(ids(detail), QList<int>({1, 2, 4}));
    detail.setMasterLink(&master, "a;b", "parent;name");
    EXPECT_EQ(ids(detail), QList<int>({1, 4}));
    master.next();
    EXPECT_EQ(ids(detail), QList<int>({2}));
    master.next();
    EXPECT_EQ(ids(detail), QList<int>({3}));

    // The same rows linked by another field.
    detail.setMasterLink(&master, "a", "parent");
    EXPECT_EQ(ids(detail), QList<int>({3}));
    detail.setMasterLink(&master, "a", "n");
    EXPECT_EQ(ids(detail), QList<int>({1}));
    master.first();
    EXPECT_EQ(ids(detail), QList<int>({2, 3, 4}));

    // Rows emptied and filled again while linked: the new rows decide.
    detail.emptyTable();
    EXPECT_TRUE(detail.isEmpty());
    detail.appendRecord({7, "z", 1, QVariant(), 0});
    detail.appendRecord({8, "z", 2, QVariant(), 0});
    master.last();
    EXPECT_EQ(ids(detail), QList<int>({8}));
    master.first();
    EXPECT_EQ(ids(detail), QList<int>({7}));
}
} // namespace
