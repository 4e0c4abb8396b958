/*
 * Checks that every UI resource string has an English text, using the shared helper. With English
 * loaded, the colour parser's error must read in English. The loaded translation is cleared
 * afterwards so it does not carry into other tests.
 */
#include "TestPaths.h"
#include "platform/text/Translation.h"
#include "platform/ui/ColorText.h"
#include "platform/ui/UiStrings.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

TEST(UiTexts, EveryTextHasItsEnglishTranslation)
{
    testsupport::expectEnglishTexts(platform::ui_ResourceStrings());

    const QString lang = QStringLiteral(KARVEX_SOURCE_DIR "/lang");
    ASSERT_TRUE(platform::Translation::loadLanguage(lang, QStringLiteral("en")));
    try {
        platform::colorFromText(QStringLiteral("blau"));
        ADD_FAILURE() << "no error";
    } catch (const platform::ColorTextError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("\"blau\" is not a valid colour value"));
    }
    platform::Translation::clear();
}
