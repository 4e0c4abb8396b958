/*
 * Checks platform::isNewerVersion against a table of candidate and current version pairs, and
 * checks that platform::compareVersions orders an ascending list consistently in both directions.
 * Each table row or pair runs in a loop, and any failure prints the two versions involved.
 */
#include "platform/text/VersionCompare.h"

#include <gtest/gtest.h>

namespace {

// One table row, where newer is the expected result of isNewerVersion(candidate, current).
struct VersionCase {
    const char* candidate;
    const char* current;
    bool newer;
};

TEST(VersionCompare, NewerByNumericParts)
{
    const VersionCase cases[] = {
        {"2.10.0", "2.9.0", true},  // numbers, not characters
        {"2.9.0", "2.10.0", false},
        {"3.0.0", "2.9.0", true},
        {"2.9.0", "2.9.0", false},  // equal is not newer
        {"2.9", "2.9.0", false},    // missing parts are 0
        {"2.9.0.1", "2.9.0", true},
        {"2.09.0", "2.9.0", false}, // leading zeros do not count
        {"2.9.1", "2.9.01", false},
        {"10.0.0", "9.99.99", true},
        {"100000000000000000000.0", "99999999999999999999.0", true}, // beyond 64 bits
        {"2.9.0b", "2.9.0", true}, // text after the digits decides last
        {"2.9.0b", "2.9.0a", true},
        {"2.9.0a", "2.9.1", false},
        {" 2.10.0 ", "2.9.0", true},
        {"1.0.0", "", true}, // an empty current version makes everything newer
        {"", "", false},
        {"", "1.0.0", false},
    };
    for (const VersionCase& c : cases)
        EXPECT_EQ(platform::isNewerVersion(QString::fromUtf8(c.candidate), QString::fromUtf8(c.current)), c.newer)
            << c.candidate << " vs " << c.current;
}

TEST(VersionCompare, OrderIsConsistent)
{
    // Listed in strictly ascending order, so the sign of compareVersions for each pair must match
    // the sign of i - j; for example, "1.2" against "1.10" must give a negative result.
    const char* ordered[] = {"0.9", "1.0.0a", "1.0.1", "1.2", "1.10", "1.10.0.1", "2", "10"};
    const int count = int(std::size(ordered));
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
            const int c = platform::compareVersions(QString::fromUtf8(ordered[i]), QString::fromUtf8(ordered[j]));
            EXPECT_EQ(c < 0, i < j) << ordered[i] << " vs " << ordered[j];
            EXPECT_EQ(c == 0, i == j) << ordered[i] << " vs " << ordered[j];
        }
    EXPECT_EQ(platform::compareVersions(QStringLiteral("2.4"), QStringLiteral("2.4.0.0")), 0);
}

} // namespace
