/*
 * Checks that every update resource string has an English entry.
 */
#include "platform/update/UpdateStrings.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

TEST(UpdateStringsTest, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(platform::updateResourceStrings());
}
