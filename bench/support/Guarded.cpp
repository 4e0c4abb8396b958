/*
 * Runs a benchmark body. A DbError or std::exception becomes a message on stderr and exit code 1;
 * other exceptions propagate.
 */
#include "Guarded.h"

#include "platform/db/DbError.h"

#include <cstdio>
#include <exception>

namespace bench {

int runGuarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const platform::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qPrintable(e.message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}

} // namespace bench
