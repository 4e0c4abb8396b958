/*
 * Checks five named resource strings against the English texts in the source tree's lang folder.
 * Once English is loaded, the colour parser's error message must read in English. The translation
 * is cleared at the end.
 */
#include "platform/text/Translation.h"
#include "platform/ui/ColorText.h"
#include "platform/ui/UiStrings.h"

#include <gtest/gtest.h>

TEST(UiTexts, EveryTextHasItsEnglishTranslation)
{
    const std::vector<const platform::ResourceString*> strings = {
        &platform::rsinvalidcolortext, &platform::rsnavfirst, &platform::rsnavprior,
        &platform::rsnavnext, &platform::rsnavlast,
    };
    const QString lang = QStringLiteral(KARVEX_SOURCE_DIR "/lang");
    // missing() returns those listed strings that have no English text; each becomes a separate
    // failure naming its key.
    for (const auto* missing : platform::Translation::missing(lang, QStringLiteral("en"), strings))
        ADD_FAILURE() << "no English text for " << missing->key().toStdString();

    ASSERT_TRUE(platform::Translation::loadLanguage(lang, QStringLiteral("en")));
    try {
        platform::colorFromText(QStringLiteral("blau"));
        ADD_FAILURE() << "no error";
    } catch (const platform::ColorTextError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("\"blau\" is not a valid colour value"));
    }
    platform::Translation::clear();
}
