/*
 * Checks the database message texts. Each one must have an English entry in the lang folder, and a
 * dataset error message must switch from German to English once the English language is loaded.
 * Translation state is global, so the second test clears it at the end.
 */
#include "platform/db/DbTexts.h"
#include "platform/db/MemDataset.h"
#include "platform/text/Translation.h"

#include <gtest/gtest.h>

using platform::Translation;

namespace {

const QString langFolder = QStringLiteral(KARVEX_TEST_DATA_DIR "/../lang");

TEST(DbTextsTest, EveryMessageHasItsEnglishText)
{
    const auto missing = Translation::missing(langFolder, "en", platform::dbtexts::all());
    for (const platform::ResourceString* s : missing)
        ADD_FAILURE() << s->name << ": " << s->source;
}

TEST(DbTextsTest, MessagesFollowTheLanguage)
{
    platform::MemDataset ds;
    ds.setName("MemData");
    ds.addField("Group", platform::FieldType::String, 40);
    ds.open();
    auto message = [&] {
        try {
            // The only field is named Group, so looking up Gruppe throws the not-found error.
            ds.fieldByName("Gruppe");
        } catch (const platform::DataSetError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message(), QString::fromUtf8("MemData: Feld \"Gruppe\" nicht gefunden"));
    ASSERT_TRUE(Translation::loadLanguage(langFolder, "en"));
    EXPECT_EQ(message(), "MemData: field \"Gruppe\" not found");
    Translation::clear();
}

} // namespace
