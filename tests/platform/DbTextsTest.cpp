/*
 * Checks the database message texts: each one has an English entry, and a dataset error message
 * reads in German until the English translation is loaded from the lang folder, then in English.
 */
#include "TestPaths.h"
#include "platform/db/DbTexts.h"
#include "platform/db/MemDataset.h"
#include "platform/text/Translation.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

using platform::Translation;

namespace {

// The lang folder lies one level above the test data directory.
const QString langFolder = QStringLiteral(KARVEX_TEST_DATA_DIR "/../lang");

TEST(DbTextsTest, EveryMessageHasItsEnglishText)
{
    testsupport::expectEnglishTexts(platform::dbtexts::all());
}

TEST(DbTextsTest, MessagesFollowTheLanguage)
{
    platform::MemDataset ds;
    ds.setName("MemData");
    ds.addField("Group", platform::FieldType::String, 40);
    ds.open();
    // Returns the message of the error thrown for the missing field "Gruppe"; an empty string
    // means nothing was thrown.
    auto message = [&] {
        try {
            ds.fieldByName("Gruppe");
        } catch (const platform::DataSetError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message(), QString::fromUtf8("MemData: Feld \"Gruppe\" nicht gefunden"));
    ASSERT_TRUE(Translation::loadLanguage(langFolder, "en"));
    EXPECT_EQ(message(), "MemData: field \"Gruppe\" not found");
    // Resets the translation so later tests see the German texts again.
    Translation::clear();
}

} // namespace
