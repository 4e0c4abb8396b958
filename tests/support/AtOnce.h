#pragma once

#include "core/WriteGuard.h"
#include "platform/db/Transaction.h"
#include "support/TestDatabase.h"

#include <array>
#include <barrier>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace testsupport {

// Two workstations at the same moment: `work` runs inside a transaction on each of two new
// connections of `db`, released together. What each was told: empty when its transaction
// committed, "not stored" when `work` returned false (rolled back), a refusal's message, or
// "error: " and the server's text.
inline std::array<QString, 2> atOnce(TestDatabase& db,
                                     const std::function<bool(platform::Connection&, size_t workstation)>& work)
{
    std::array<std::unique_ptr<platform::Connection>, 2> connections{db.newConnection(), db.newConnection()};
    std::array<QString, 2> told;
    std::barrier ready(2);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            ready.arrive_and_wait();
            try {
                if (!platform::runTransaction(*connections[i], [&] { return work(*connections[i], i); }))
                    told[i] = QStringLiteral("not stored");
            } catch (const StaleRecord& refusal) {
                told[i] = refusal.message();
            } catch (const platform::DbError& error) {
                told[i] = QStringLiteral("error: ") + error.message();
            }
        });
    for (std::thread& t : threads)
        t.join();
    return told;
}

}  // namespace testsupport
