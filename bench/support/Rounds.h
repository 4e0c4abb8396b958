#pragma once

// Timing a measured run against its peers on a shared machine: all run in turns, round after
// round, and the median of each counts, so a busy spell slows all alike.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bench {

struct Server;

// One side of a comparison: `run` is timed; `prepare` and `check`, when set, run untimed before
// and after each run (a check throws when the run did not do its work).
struct Contender {
    std::function<void()> run;
    std::function<void()> prepare = {};
    std::function<void()> check = {};
};

// Runs every contender once a round, the order rotating by one each round (so each goes first in
// turn), for `rounds` rounds and gives each one's median time in ms.
std::vector<double> interleavedMedians(const std::vector<Contender>& contenders, int rounds);

// The smoke run (KARVEX_BENCH_SMOKE=1): a few hundred rows, one round, only the checks count.
bool smoke();

// Pick of a size: `full` normally, `small` in the smoke run.
int sized(int full, int small);
// The same, where the environment variable `name` (a positive number) sets the normal size.
int sized(const char* name, int full, int small);

// The rounds of KARVEX_BENCH_ROUNDS, else `fallback`; one in the smoke run.
int benchRounds(int fallback = 5);

// One line: "<what>: <measured> ms, <peer> ms, ratio" with the rounds the medians come from.
void printAgainstPeer(const char* what, const char* measuredName, double measured, const char* peerName, double peer,
                      int rounds);

// A list the program opens: its statements as it runs them, its open, and the rows it holds of
// each statement after the open (a detail list: all its rows, not the current master's).
struct ListOpen {
    const char* what;
    QStringList statements;
    std::function<void()> open;
    std::function<std::vector<qint64>()> rows;
};

// The median times of one list in ms.
struct ListTimes {
    double program = 0, floor = 0, client = 0;
};

// Each list's open against the client library's floor (ClientFloor, one connection for all
// rounds) and against the mariadb client running the same statements, all in interleaved rounds
// (benchRounds()); prints both ratios of each list. Throws DbError when the program, the floor
// and the mariadb client do not give the same rows.
std::vector<ListTimes> timeLists(const Server& server, const QString& database, const std::vector<ListOpen>& lists);

} // namespace bench
