/*
 * Runs the shared English-text check from the test support helpers over UpdriftStrings.
 */
#include "updater/UpdriftStrings.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

TEST(UpdriftTexts, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(UpdriftStrings());
}
