#include "updater/UpdriftStrings.h"

#include "platform/text/Translation.h"

#include <gtest/gtest.h>

// Every text of the update tool has an English entry whose msgid is the current German source.
TEST(UpdriftTexts, EnglishIsComplete)
{
    const auto missing = platform::Translation::missing(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en"),
                                                        UpdriftStrings());
    for (const platform::ResourceString* s : missing)
        ADD_FAILURE() << "no English text for " << s->key().toStdString();
    EXPECT_TRUE(missing.empty());
}
