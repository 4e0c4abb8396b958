#pragma once

// Timing a measured run against its peer on a shared machine: both run in turns, round after
// round, and the median of each counts, so a busy spell slows both alike.

#include <QString>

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

// Runs every contender once a round (every other round in the reverse order, so none always goes
// first) for `rounds` rounds and gives each one's median time in milliseconds.
std::vector<double> interleavedMedians(const std::vector<Contender>& contenders, int rounds);

// The rounds of KARVEX_BENCH_ROUNDS, else `fallback`.
int benchRounds(int fallback = 5);

// One line: "<what>: <measured> ms, <peer> ms, ratio" with the rounds the medians come from.
void printAgainstPeer(const char* what, const char* measuredName, double measured, const char* peerName, double peer,
                      int rounds);

// The program's `run` against the mariadb client running `sql` on `database`, in interleaved rounds
// (KARVEX_BENCH_ROUNDS, else 5), printed as one line; gives the two medians.
std::vector<double> timeAgainstClient(const char* what, const Server& server, const QString& database, const QString& sql,
                                      const std::function<void()>& run);

} // namespace bench
