/*
 * Times contenders in rounds whose order rotates, then keeps each contender's median. Also reads
 * the smoke, size and round settings from the environment. timeLists times each list's open in the
 * program against ClientFloor and against the mariadb client on the same statements. It then
 * checks that all three got the same rows before printing their ratios.
 */
#include "Rounds.h"

#include "BenchServer.h"
#include "ClientFloor.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace bench {

std::vector<double> interleavedMedians(const std::vector<Contender>& contenders, int rounds)
{
    const size_t n = contenders.size();
    std::vector<std::vector<double>> times(n);
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < n; ++k) {
            // With three contenders, round 0 runs 0,1,2, round 1 runs 1,2,0 and round 2 runs
            // 2,0,1.
            const size_t i = (k + size_t(round)) % n;
            if (contenders[i].prepare)
                contenders[i].prepare();
            // Only run is timed; prepare and check stay outside. Nanoseconds divided by 1e6 give
            // milliseconds.
            QElapsedTimer t;
            t.start();
            contenders[i].run();
            times[i].push_back(double(t.nsecsElapsed()) / 1e6);
            if (contenders[i].check)
                contenders[i].check();
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& t : times) {
        std::sort(t.begin(), t.end());
        // Sorted times 3, 5, 8, 20 give (5 + 8) / 2 = 6.5. An odd count takes the middle value,
        // and zero rounds give 0.
        medians.push_back(t.empty() ? 0 : t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2);
    }
    return medians;
}

bool smoke()
{
    return qEnvironmentVariableIntValue("KARVEX_BENCH_SMOKE") == 1;
}

int sized(int full, int small)
{
    return smoke() ? small : full;
}

int sized(const char* name, int full, int small)
{
    bool number = false;
    const int given = qEnvironmentVariableIntValue(name, &number);
    // A positive number in `name` replaces `full`; the smoke run still picks `small`.
    return sized(number && given > 0 ? given : full, small);
}

int benchRounds(int fallback)
{
    if (smoke())
        return 1;
    // A value that is not a number reads as 0, and max lifts it to 1.
    return std::max(1, env("KARVEX_BENCH_ROUNDS", QString::number(fallback)).toInt());
}

void printAgainstPeer(const char* what, const char* measuredName, double measured, const char* peerName, double peer,
                      int rounds)
{
    std::printf("%s: %s %.1f ms, %s %.1f ms, ratio %.2f (medians of %d interleaved rounds)\n", what, measuredName, measured,
                peerName, peer, peer > 0 ? measured / peer : 0.0, rounds);
}

namespace {

QString joined(const std::vector<qint64>& counts)
{
    QStringList texts;
    for (const qint64 n : counts)
        texts.append(QString::number(n));
    return texts.join(QStringLiteral(", "));
}

} // namespace

std::vector<ListTimes> timeLists(const Server& server, const QString& database, const std::vector<ListOpen>& lists)
{
    ClientFloor floor(server, database);
    std::vector<std::vector<qint64>> floorRows(lists.size());
    std::vector<QString> clientSql;
    std::vector<Contender> contenders;
    for (size_t l = 0; l < lists.size(); ++l) {
        // The mariadb client gets all statements in one -e argument, each ended by ";".
        clientSql.push_back(lists[l].statements.join(QStringLiteral(";\n")) + u';');
        // Three contenders per list, always in the order program, floor, client, so list l's
        // medians sit at 3l, 3l+1 and 3l+2.
        contenders.push_back({lists[l].open});
        // Each round overwrites floorRows[l], so the comparison below uses the last round's
        // counts.
        contenders.push_back({[&, l] { floorRows[l] = floor.fetch(lists[l].statements); }});
        contenders.push_back({[&, l] { server.runClient(database, clientSql[l]); }});
    }
    const int rounds = benchRounds();
    const std::vector<double> ms = interleavedMedians(contenders, rounds);

    std::vector<ListTimes> times;
    for (size_t l = 0; l < lists.size(); ++l) {
        const ListOpen& list = lists[l];
        const std::vector<qint64> program = list.rows();
        qint64 total = 0;
        for (const qint64 n : floorRows[l])
            total += n;
        // Counted untimed. The client prints all result sets together, so it is compared with the
        // floor's total, while the program must match the floor statement by statement.
        const qint64 client = server.clientRowCount(database, clientSql[l]);
        if (program != floorRows[l] || client != total)
            throw platform::DbError(QStringLiteral("%1: the rows differ: program %2, client library %3, mariadb client %4")
                                        .arg(QLatin1String(list.what), joined(program), joined(floorRows[l]))
                                        .arg(client));
        const ListTimes t{ms[3 * l], ms[3 * l + 1], ms[3 * l + 2]};
        std::printf("%s (%s rows): program %.1f ms, client library floor %.1f ms, ratio %.2f; mariadb client %.1f ms, "
                    "ratio %.2f (medians of %d interleaved rounds)\n",
                    list.what, qPrintable(joined(program)), t.program, t.floor, t.floor > 0 ? t.program / t.floor : 0.0,
                    t.client, t.client > 0 ? t.program / t.client : 0.0, rounds);
        times.push_back(t);
    }
    std::fflush(stdout);
    return times;
}

} // namespace bench
