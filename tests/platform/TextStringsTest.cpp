/*
 * Checks that every text resource string has an English entry, using the shared test helper.
 */
#include "platform/text/TextStrings.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

TEST(TextStringsTest, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(platform::textResourceStrings());
}
