/*
 * Tests the translation layer: parsing PO text into entries, looking up ResourceString texts once
 * a language's PO files are loaded from a folder, switching languages, rereading changed files,
 * and reporting the strings a language lacks. The fixture writes two English files and one French
 * file into a temporary folder before each test. It clears the loaded translation afterwards, so
 * each test starts from the German source texts. A lookup goes first by the lower-cased
 * "unit.name" reference, then by the German msgid.
 */
#include "platform/text/ResourceString.h"
#include "platform/text/Translation.h"

#include "support/TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::PoEntry;
using platform::ResourceString;
using platform::Translation;

namespace {

// Mixed-case unit and name that still match the lower-case reference
// "karvex_mainprg.rsreallydeleterecord" in the PO text.
inline constexpr ResourceString rsdelete{"Karvex_MainPrg", "rsReallyDeleteRecord", "Wirklich löschen?"};
// The key "rsnotreferenced" appears in no reference, so this string can only be matched through
// its msgid "Schließen".
inline constexpr ResourceString rsbyid{"karvex_mainprg", "rsnotreferenced", "Schließen"};
inline constexpr ResourceString rsfuzzy{"karvex_mainprg", "rsfuzzy", "Unscharf"};
inline constexpr ResourceString rsuntranslated{"karvex_mainprg", "rsuntranslated", "Offen"};
inline constexpr ResourceString rsother{"login", "rslogin", "Anmelden"};
// The source text differs from the PO msgid "Alter deutscher Text", while the reference
// login.rschanged still matches.
inline constexpr ResourceString rschanged{"login", "rschanged", "Neuer deutscher Text"};

// Holds a header, an entry with three references over two comment lines, a fuzzy entry, an empty
// msgstr, a changed source, a multi-line entry with escapes, and an obsolete "#~" entry that the
// parser drops.
const QByteArray kProgramPo = R"po(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

#: karvex_mainprg.rsreallydeleterecord
msgid "Wirklich löschen?"
msgstr "Really delete?"

#: karvex_mainprg.rsclose about.rsclose
#: login.rsclose
msgid "Schließen"
msgstr "Close"

#, fuzzy
#: karvex_mainprg.rsfuzzy
msgid "Unscharf"
msgstr "Blurred"

#: karvex_mainprg.rsuntranslated
msgid "Offen"
msgstr ""

#: login.rschanged
msgid "Alter deutscher Text"
msgstr "Old English text"

#: karvex_mainprg.rsmultiline
msgid ""
"Zeile eins\n"
"Zeile \"zwei\""
msgstr ""
"Line one\n"
"Line \"two\"\t\\"

#~ msgid "Veraltet"
#~ msgstr "Obsolete"
)po";

// Has CRLF line ends and no header. It still belongs to English because its name ends in ".en.po",
// as "extra.en.po" does later.
const QByteArray kLoginPo = "#: login.rslogin\r\nmsgid \"Anmelden\"\r\nmsgstr \"Log in\"\r\n";

class TranslationTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void put(const QString& name, const QByteArray& content) const
    {
        testsupport::writeFile(dir.filePath(name), content);
    }
    void SetUp() override
    {
        put("Karvex-Tool.en.po", kProgramPo);
        put("lclstrconsts.en.po", kLoginPo);
        // Translates only rslogin, so every other string stays German while French is loaded.
        put("Karvex-Tool.fr.po", "#: login.rslogin\nmsgid \"Anmelden\"\nmsgstr \"Connexion\"\n");
    }
    // Translation is held in static state; without this clear, a language loaded in one test would
    // carry into the next.
    void TearDown() override { Translation::clear(); }
};

} // namespace

TEST_F(TranslationTest, ReadsReferencesContinuationsEscapesAndFlags)
{
    const QList<PoEntry> entries = platform::parsePo(kProgramPo);
    // Index 0 is the header; 1 to 6 follow the file order, so 2 is "Schließen", 3 the fuzzy entry
    // and 6 the multi-line one.
    ASSERT_EQ(entries.size(), 7); // header, six entries, no obsolete one
    EXPECT_TRUE(entries[0].msgid.isEmpty());
    EXPECT_EQ(entries[2].references, QStringList({"karvex_mainprg.rsclose", "about.rsclose", "login.rsclose"}));
    EXPECT_TRUE(entries[3].fuzzy);
    EXPECT_FALSE(entries[2].fuzzy);
    EXPECT_EQ(entries[6].msgid, "Zeile eins\nZeile \"zwei\"");
    EXPECT_EQ(entries[6].msgstr, "Line one\nLine \"two\"\t\\");

    // The second entry has no blank line before it and no final newline, and it must still be
    // split off as its own entry.
    const QList<PoEntry> ctx = platform::parsePo("msgctxt \"karvex_mainsys.rsyes\"\nmsgid \"Ja\"\nmsgstr \"Yes\"\n"
                                                  "msgid \"Nein\"\nmsgstr \"No\"");
    ASSERT_EQ(ctx.size(), 2);
    EXPECT_EQ(ctx[0].context, "karvex_mainsys.rsyes");
    EXPECT_EQ(ctx[1].msgid, "Nein");
    EXPECT_EQ(ctx[1].msgstr, "No");
}

TEST_F(TranslationTest, LooksUpByReferenceThenByMsgid)
{
    EXPECT_EQ(rsdelete.text(), QString::fromUtf8("Wirklich löschen?")); // nothing loaded: the German source
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "en"));
    EXPECT_EQ(Translation::languageCode(), "en");
    EXPECT_EQ(rsdelete.text(), "Really delete?"); // key compared in lower case
    EXPECT_EQ(QString(rsother), "Log in");         // second file of the language, CRLF lines
    EXPECT_EQ(rsbyid.text(), "Close");             // no reference: found by its German text
    EXPECT_EQ(rsfuzzy.text(), "Unscharf");         // fuzzy entries are not used
    EXPECT_EQ(rsuntranslated.text(), "Offen");     // empty msgstr = untranslated
    EXPECT_EQ(rschanged.text(), "Old English text"); // the key wins over a changed source
    EXPECT_EQ(Translation::lookup("karvex_mainprg.rsmultiline", "x"), "Line one\nLine \"two\"\t\\");
}

TEST_F(TranslationTest, LanguageChangesAndMissingFiles)
{
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "fr"));
    EXPECT_EQ(rsother.text(), "Connexion");
    EXPECT_EQ(rsdelete.text(), QString::fromUtf8("Wirklich löschen?")); // nothing else from English

    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "en"));
    EXPECT_EQ(rsother.text(), "Log in");

    // A language without files keeps the texts as they are.
    EXPECT_FALSE(Translation::loadLanguage(dir.path(), "it"));
    // The load fails, yet the code is set to "it" and the texts already loaded stay.
    EXPECT_EQ(Translation::languageCode(), "it");
    EXPECT_EQ(rsother.text(), "Log in");
    EXPECT_FALSE(Translation::loadLanguage(dir.path(), "*"));
    EXPECT_EQ(rsother.text(), "Log in");

    // German (or no code) returns to the sources; a German file is used when present.
    EXPECT_FALSE(Translation::loadLanguage(dir.path(), ""));
    // An empty code maps to "de"; the load returns false because no German file exists yet.
    EXPECT_EQ(Translation::languageCode(), "de");
    EXPECT_EQ(rsother.text(), "Anmelden");
    put("Karvex-Tool.de.po", "#: login.rslogin\nmsgid \"Anmelden\"\nmsgstr \"Einloggen\"\n");
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "de"));
    EXPECT_EQ(rsother.text(), "Einloggen");
}

TEST_F(TranslationTest, TheSameLanguageAgainRereadsOnlyChangedFiles)
{
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "en"));
    const QString login = dir.filePath("lclstrconsts.en.po");
    const QDateTime stamp = QFileInfo(login).lastModified();
    // Same size and time of change: taken as the file already read.
    put("lclstrconsts.en.po", QByteArray(kLoginPo).replace("Log in", "Log on"));
    {
        // Sets the old time back on the file. "Log in" and "Log on" are both 6 bytes, so size and
        // time match what was read before.
        QFile file(login);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(Translation::loadLanguage(dir.path(), "en"));
    EXPECT_EQ(rsother.text(), "Log in");

    // A changed file, a new file, another language in between: read again.
    put("lclstrconsts.en.po", QByteArray(kLoginPo).replace("Log in", "Sign in"));
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "en"));
    EXPECT_EQ(rsother.text(), "Sign in");
    put("extra.en.po", "#: karvex_mainprg.rsuntranslated\nmsgid \"Offen\"\nmsgstr \"Open\"\n");
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "en"));
    EXPECT_EQ(rsuntranslated.text(), "Open");
    // A switch to another language and back rereads English even though no English file changed.
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "fr"));
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "en"));
    EXPECT_EQ(rsother.text(), "Sign in");
}

TEST_F(TranslationTest, MissingReportsUntranslatedAndOutdatedStrings)
{
    const std::vector<const ResourceString*> all = {&rsdelete, &rsbyid,  &rsfuzzy,
                                                    &rsuntranslated, &rsother, &rschanged};
    // rsbyid lacks a reference, rsfuzzy is fuzzy, rsuntranslated has an empty msgstr and
    // rschanged's source no longer matches its msgid. The order follows `all`.
    const std::vector<const ResourceString*> expected = {&rsbyid, &rsfuzzy, &rsuntranslated, &rschanged};
    // Reads the English files from the folder without loading them.
    EXPECT_EQ(Translation::missing(dir.path(), "en", all), expected);
    EXPECT_EQ(Translation::languageCode(), "de"); // the check leaves the current language alone
    ASSERT_TRUE(Translation::loadLanguage(dir.path(), "en"));
    EXPECT_EQ(Translation::missing(all), expected);
}
