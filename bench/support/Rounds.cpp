#include "Rounds.h"

#include "BenchServer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace bench {

std::vector<double> interleavedMedians(const std::vector<Contender>& contenders, int rounds)
{
    std::vector<std::vector<double>> times(contenders.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            const size_t i = round % 2 ? contenders.size() - 1 - k : k;
            if (contenders[i].prepare)
                contenders[i].prepare();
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
        medians.push_back(t.empty() ? 0 : t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2);
    }
    return medians;
}

int benchRounds(int fallback)
{
    return std::max(1, env("KARVEX_BENCH_ROUNDS", QString::number(fallback)).toInt());
}

void printAgainstPeer(const char* what, const char* measuredName, double measured, const char* peerName, double peer,
                      int rounds)
{
    std::printf("%s: %s %.1f ms, %s %.1f ms, ratio %.2f (medians of %d interleaved rounds)\n", what, measuredName, measured,
                peerName, peer, peer > 0 ? measured / peer : 0.0, rounds);
}

std::vector<double> timeAgainstClient(const char* what, const Server& server, const QString& database, const QString& sql,
                                      const std::function<void()>& run)
{
    const int rounds = benchRounds();
    const std::vector<double> ms = interleavedMedians({{run}, {[&] { server.runClient(database, sql); }}}, rounds);
    printAgainstPeer(what, "program", ms[0], "mariadb client", ms[1], rounds);
    return ms;
}

} // namespace bench
