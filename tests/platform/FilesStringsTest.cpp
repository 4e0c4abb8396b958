/*
 * Checks that every file resource string has an English entry.
 */
#include "platform/files/FilesStrings.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

TEST(FilesStringsTest, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(platform::filesResourceStrings());
}
