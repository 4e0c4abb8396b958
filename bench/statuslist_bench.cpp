// Closes a repair-done report list of 500 to 10,000 orders (each order with two different booked
// parts out of 50) as the report lists page does it (with its progress; once as pressed without
// the question's state, once with it, compared under the lock), and for comparison the same
// changes as four set-based statements in one transaction on the same connection (the least the
// server has to do), all interleaved. Each size also counts the statements each close sends; the
// program's count must not grow with the list (checked in the smoke run too).
//
//   statuslist_bench       (server from KARVEX_TEST_DB_HOST/_PORT/_USER/_PASSWORD; KARVEX_BENCH_ROUNDS rounds;
//                           KARVEX_BENCH_SMOKE=1: lists of 50 and 300 orders, one round)
#include "repairs/uMainTabRepMeldeList.h"

#include "platform/db/Query.h"

#include "support/BenchServer.h"
#include "support/Guarded.h"
#include "support/Rounds.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

using platform::Connection;
using platform::DbError;
using platform::Query;

namespace {

constexpr int Site = 1;
constexpr int User = 1;
constexpr int Parts = 50;
constexpr int Stock = 1000000;

// One installation with a row, the parts, and the repaired orders with two booked parts each, a
// part once per order: the second one's part is the first one's moved on by 1 to Parts - 1.
void fill(Connection& c, int orders)
{
    c.exec(QStringLiteral("insert into anlagen (id, locid, bezeichnung) values (1, %1, 'Halle 1')").arg(Site));
    c.exec(QStringLiteral("insert into anlagenrows (id, anlagen_id, rowname) values (1, 1, 1)"));
    bench::insertRows(c, QStringLiteral("insert into teile (id, locid, bezeichnung, bestand) values "), Parts,
                      [](int p) { return QStringLiteral("(%1, %2, 'Teil %1', %3)").arg(p).arg(Site).arg(Stock); });
    bench::insertRows(c, QStringLiteral("insert into mandate (id, locid, anlage_id, row_id, level, position, vlist, status, emptying) values "),
                      orders, [](int id) { return QStringLiteral("(%1, %2, 1, 1, 'A', 'A%1', 1, 4, %3)").arg(id).arg(Site).arg(id % 3 + 1); });
    bench::insertRows(c, QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values "), 2 * orders, [](int i) {
        const int id = (i + 1) / 2;
        const int first = id % Parts;
        return i % 2 ? QStringLiteral("(%1, %2, 1)").arg(id).arg(first + 1)
                     : QStringLiteral("(%1, %2, 2)").arg(id).arg((first + 1 + (id * 7) % (Parts - 1)) % Parts + 1);
    });
}

// An open repair-done list with the first n orders, those orders repaired again and the stock full.
int openList(Connection& c, int n)
{
    c.exec(QStringLiteral("delete from statuslistentry"));
    c.exec(QStringLiteral("delete from statuslisten"));
    c.exec(QStringLiteral("update mandate set status = 4, repdone = 0, emptying = id % 3 + 1"));
    c.exec(QStringLiteral("update teile set bestand = %1").arg(Stock));
    c.exec(QStringLiteral("insert into statuslisten (id, locid, typ, status, erstellt_date, update_date, update_user) "
                          "values (1, %1, 4, 0, now(), now(), %2)").arg(Site).arg(User));
    c.exec(QStringLiteral("insert into statuslistentry (statuslist_id, mandat_id) select 1, id from mandate where id <= %1").arg(n));
    return 1;
}

bool closedCorrectly(Connection& c, int n)
{
    const int released = c.scalar(QStringLiteral("select count(*) from mandate where status = 5 and repdone = 1")).toInt();
    const qint64 booked = qint64(Parts) * Stock - c.scalar(QStringLiteral("select sum(bestand) from teile")).toLongLong();
    return released == n && booked == qint64(n) * 3;
}

// The same changes as closing the list, as four set-based statements in one transaction.
void closeSetBased(Connection& c)
{
    c.exec(QStringLiteral("start transaction"));
    c.exec(QStringLiteral("update mandate m join statuslistentry sle on sle.mandat_id = m.id set m.status = 5, "
                          "m.emptying = if(m.emptying in (2, 3), 3, m.emptying), m.repdone = 1, m.laststatus_date = now(), "
                          "m.laststatus_user = %1 where sle.statuslist_id = 1").arg(User));
    c.exec(QStringLiteral("update statuslisten set status = 1, update_date = now(), update_user = %1 where id = 1").arg(User));
    c.exec(QStringLiteral("update teile t join (select mp.part_id, sum(mp.menge) total from statuslistentry sle "
                          "join mandatparts mp on mp.mandat_id = sle.mandat_id where sle.statuslist_id = 1 group by mp.part_id) s "
                          "on s.part_id = t.id set t.bestand = t.bestand - s.total"));
    c.exec(QStringLiteral("update statuslistentry set status = 1 where statuslist_id = 1"));
    c.exec(QStringLiteral("commit"));
}

// The page's progress without a window: the close reads and walks everything it names.
class QuietProgress : public StatusListProgress {
public:
    void begin(const QString&, const QString&, int) override {}
    void show(const QString&, const QString&) override {}
    void advance() override {}
    void end() override {}
};

qint64 statementsSoFar(Connection& c)
{
    return c.scalar(QStringLiteral("select variable_value from information_schema.session_status where variable_name = 'Questions'"))
        .toLongLong();
}

// The statements `close` sends (the count's own read taken off).
qint64 statementsOf(Connection& c, const std::function<void()>& close)
{
    const qint64 before = statementsSoFar(c);
    close();
    return statementsSoFar(c) - before - 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int code = bench::runGuarded([&] {
        const bench::Server server;
        const bench::ScratchDatabase database(server, QStringLiteral("karvex_statuslistbench"));
        Connection c;
        database.connectWithSchema(c);
        const std::vector<int> sizes =
            bench::smoke() ? std::vector<int>{50, 300} : std::vector<int>{500, 1000, 2000, 5000, 10000};
        fill(c, sizes.back());
        const int rounds = bench::benchRounds();
        std::map<int, double> program;
        // The statements the close sends, without and with the question's state, by list size.
        std::set<std::pair<qint64, qint64>> programStatements;
        for (const int n : sizes) {
            QuietProgress progress;
            StatusListCloseState asked;
            const auto close = [&c, &progress](const StatusListCloseState* state) {
                if (CloseStatusList(c, Site, User, 1, &progress, state) != StatusListClose::Closed)
                    throw DbError(QStringLiteral("the list was not closed"));
            };
            const auto prepare = [&c, n] { openList(c, n); };
            // The question's state, read as the page reads it before the close.
            const auto prepareAsked = [&c, &asked, n] {
                openList(c, n);
                if (StatusListCloseQuestion(c, Site, 1, &asked).isEmpty())
                    throw DbError(QStringLiteral("no question for an open list"));
            };
            const auto check = [&c, n] {
                if (!closedCorrectly(c, n))
                    throw DbError(QStringLiteral("the list was not closed as expected"));
            };
            const std::vector<double> ms = bench::interleavedMedians(
                {{[&] { close(nullptr); }, prepare, check},
                 {[&] { close(&asked); }, prepareAsked, check},
                 {[&c] { closeSetBased(c); }, prepare, check}},
                rounds);
            prepare();
            const qint64 sent = statementsOf(c, [&] { close(nullptr); });
            prepareAsked();
            const qint64 sentAsked = statementsOf(c, [&] { close(&asked); });
            prepare();
            const qint64 sentSetBased = statementsOf(c, [&c] { closeSetBased(c); });
            programStatements.insert({sent, sentAsked});
            program[n] = ms[0];
            std::printf("%5d orders: program %.1f ms (%.1f us an order), as asked %.1f ms, set-based %.1f ms; "
                        "ratio %.2f, as asked %.2f (goal <= 2); statements %lld, as asked %lld, set-based %lld "
                        "(medians of %d interleaved rounds)\n",
                        n, ms[0], ms[0] * 1000 / n, ms[1], ms[2], ms[2] > 0 ? ms[0] / ms[2] : 0.0,
                        ms[2] > 0 ? ms[1] / ms[2] : 0.0, static_cast<long long>(sent), static_cast<long long>(sentAsked),
                        static_cast<long long>(sentSetBased), rounds);
        }
        std::printf("growth from %d to %d orders: x%.1f (linear: x%.0f)\n", sizes.front(), sizes.back(),
                    program[sizes.back()] / program[sizes.front()], double(sizes.back()) / sizes.front());
        // A close that sends a statement per order or per part shows here at any size.
        if (programStatements.size() != 1)
            throw DbError(QStringLiteral("the close sends more statements for a longer list"));
        return 0;
    });
    return code;
}
