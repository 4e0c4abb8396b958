#pragma once

// The body of a benchmark's main: a database error or any other exception on its way (the server
// gone, a statement refused in the middle of a round) ends the program with the message on stderr
// and exit code 1, never an abort.

#include <functional>

namespace bench {

// Runs `body` and gives its exit code, or 1 after an exception (locals of `body` are destroyed
// first, so a scratch database is dropped).
int runGuarded(const std::function<int()>& body);

} // namespace bench
