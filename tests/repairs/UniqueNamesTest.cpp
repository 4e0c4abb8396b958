/*
 * Checks that the unique-name rule holds when two workstations store the same name at once, for
 * new part groups, renamed part groups, new parts and new suppliers: exactly one store succeeds
 * and the other gets the refusal message. race() hands each store routine to testsupport::atOnce
 * with one connection per workstation, then normalises and sorts the two outcomes. The test then
 * counts the rows of that name. A final pair of direct inserts shows that the table's key refuses
 * a name that differs only in letter case.
 */
#include "RepairsFixture.h"
#include "support/AtOnce.h"

#include "repairs/LieferantEdit.h"
#include "repairs/PartGroupList.h"
#include "repairs/TeileEdit.h"

#include "core/WriteGuard.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <array>
#include <barrier>
#include <thread>

namespace {

// Refusal text the store routines give when the name exists already.
const QString Exists = QStringLiteral("Datensatz bereits vorhanden");
const QString Stored = QStringLiteral("stored");

// Two workstations, each on its own connection, store a name at the same moment through the
// routine the dialog stores with.
class UniqueNamesTest : public RepairsFixture {
protected:
    using Store = std::function<void(platform::Connection&, size_t workstation, const QString& name)>;

    // Each workstation's outcome: "stored", the refusal's message, or the error.
    std::array<QString, 2> race(const Store& store, const QString& name)
    {
        std::array<QString, 2> outcomes = testsupport::atOnce(*db, [&](platform::Connection& c, size_t i) {
            // The second types the name in other letter case: the key compares as the rule does.
            store(c, i, i == 0 ? name : name.toUpper());
            return true;
        });
        // An empty outcome means the store returned without error, so it is recorded as stored.
        // Sorting makes the pair independent of which workstation won: {"stored", Exists} becomes
        // {Exists, "stored"}, because uppercase D sorts before lowercase s.
        for (QString& outcome : outcomes)
            if (outcome.isEmpty())
                outcome = Stored;
        std::sort(outcomes.begin(), outcomes.end());
        return outcomes;
    }
};

TEST_F(UniqueNamesTest, TheSameNameStoredAtOnceIsStoredOnceAndTheOtherIsTold)
{
    // The group every new part in the race is filed under.
    const int group = insert("teilegroups", "locid, bezeichnung", "1, 'Rahmen'");
    // For each workstation, the ID of its own existing group, which the rename case gives the
    // shared name. It is refilled every round before the race reads it by reference.
    std::array<int, 2> renamed{};
    struct Kind {
        const char* what;
        const char* table;
        const char* column;
        Store store;
    };
    const Kind kinds[] = {
        {"new part group", "teilegroups", "bezeichnung",
         [](platform::Connection& c, size_t, const QString& name) { StorePartGroup(c, Site, 0, name); }},
        {"part groups renamed", "teilegroups", "bezeichnung",
         [&](platform::Connection& c, size_t i, const QString& name) { StorePartGroup(c, Site, renamed[i], name); }},
        {"new part", "teile", "bezeichnung",
         [&](platform::Connection& c, size_t, const QString& name) {
             PartValues part;
             part.locid = Site;
             part.bezeichnung = name;
             part.partgroup = group;
             StorePart(c, -1, part);
         }},
        {"new supplier", "lieferanten", "name",
         [](platform::Connection& c, size_t, const QString& name) {
             SupplierValues supplier;
             supplier.locid = Site;
             supplier.name = name;
             StoreLieferant(c, -1, supplier);
         }},
    };
    for (const Kind& kind : kinds) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(testing::Message() << kind.what << ", round " << round);
            // Each kind and round uses a new name, such as "new part 3", so rows from earlier
            // rounds never clash with the race.
            const QString name = QStringLiteral("%1 %2").arg(QLatin1String(kind.what)).arg(round);
            // Two fresh groups with distinct names each round, one for each workstation to rename.
            for (size_t i = 0; i < renamed.size(); ++i)
                renamed[i] = insert("teilegroups", "locid, bezeichnung", QStringLiteral("1, '%1 alt %2 %3'").arg(QLatin1String(kind.what)).arg(round).arg(i));
            EXPECT_EQ(race(kind.store, name), (std::array<QString, 2>{Exists, Stored}));
            // After the race, exactly one row of the name remains at the fixture's site.
            EXPECT_EQ(count(QStringLiteral("%1 where locid = 1 and %2 = '%3'")
                                .arg(QLatin1String(kind.table), QLatin1String(kind.column), name)),
                      1);
        }
    }
    // Without the check the key still refuses a second part of the name.
    db->exec(QStringLiteral("insert into teile (locid, bezeichnung) values (1, 'Einzeln')"));
    EXPECT_THROW(db->exec(QStringLiteral("insert into teile (locid, bezeichnung) values (1, 'EINZELN')")), platform::DbError);
}

}  // namespace
