#include "platform/db/MemDataset.h"
#include "platform/db/TextCollation.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using platform::TextCollation;

namespace {

int cmp(const char* a, const char* b)
{
    const int c = TextCollation::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TEST(TextCollationTest, DictionaryOrder)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"a", "B", -1},           {"abc", "ABC", 0},         {"apfel", "Äpfel", -1},   {"Äpfel", "Apfelmus", -1},
        {"Müller", "Mulm", -1},   {"Mueller", "Müller", -1}, {"Straße", "Strasse", 1}, {"Straße", "Strassen", -1},
        {"Œuvre", "oeuvre", 1},   {"", "a", -1},             {"", "", 0},              {" x", "a", -1},
        {"10", "9", -1},          {"9", "a", -1},            {"Zebra", "zebra", 0},    {"é", "e", 1},
        {"e\xCC\x81", "\xC3\xA9", 0}, // e + combining acute equals é
        {"\xF0\x9F\x98\x80", "z", 1}, // emoji after letters
        {"Ärger", "Arg", 1},      {"\xC3", "a", 1},          // a cut sequence reads as U+FFFD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(cmp(c.a, c.b), c.expected);
        EXPECT_EQ(cmp(c.b, c.a), -c.expected);
    }
}

TEST(TextCollationTest, IsAConsistentOrder)
{
    // Antisymmetric and transitive on random texts from a mixed alphabet, so sorting is safe.
    const QStringList alphabet = {"a", "A", "ä", "Ä", "b", "s", "ß", "e", "é", "o", "ö", "œ", " ", "1", "-", "😀"};
    QRandomGenerator rng(7);
    std::vector<QByteArray> texts;
    for (int i = 0; i < 300; ++i) {
        QString s;
        const int n = int(rng.bounded(0, 6));
        for (int k = 0; k < n; ++k)
            s += alphabet[int(rng.bounded(alphabet.size()))];
        texts.push_back(s.toUtf8());
    }
    auto c = [](const QByteArray& x, const QByteArray& y) {
        return TextCollation::compare(std::string_view(x.constData(), size_t(x.size())),
                                      std::string_view(y.constData(), size_t(y.size())));
    };
    for (size_t i = 0; i < 60; ++i) {
        for (size_t j = 0; j < 60; ++j) {
            const int ij = c(texts[i], texts[j]);
            ASSERT_EQ(ij < 0, c(texts[j], texts[i]) > 0);
            for (size_t k = 0; k < 60; ++k) {
                if (ij <= 0 && c(texts[j], texts[k]) <= 0) {
                    ASSERT_LE(c(texts[i], texts[k]), 0);
                }
            }
        }
    }
}

// The UTF-8 of first-level weights as BaseLetterReader gives them (weights stay below 0x10000).
std::string utf8OfWeights(const std::u16string& weights)
{
    std::string out;
    for (const char16_t w : weights) {
        if (w < 0x80) {
            out += char(w);
        } else if (w < 0x800) {
            out += char(0xC0 | (w >> 6));
            out += char(0x80 | (w & 0x3F));
        } else {
            out += char(0xE0 | (w >> 12));
            out += char(0x80 | ((w >> 6) & 0x3F));
            out += char(0x80 | (w & 0x3F));
        }
    }
    return out;
}

TEST(TextCollationTest, LetterReaderGivesTheBaseLettersEightBytesAtATime)
{
    // Runs of ASCII of every length around the eight bytes a read takes, letters of two and three
    // bytes and two letters ("ß", "æ") that fall across the eight, combining marks, NUL, bad and
    // cut sequences, and texts that end anywhere.
    const std::vector<std::string> pieces = {"a", "Z", "@", "[", "abcdefg", "ABCDEFGHIJ", " ", "0", "ä", "Ä", "ß", "æ",
                                             "é", "e\xCC\x81", "ж", "Ж", "€", "\xF0\x9F\x98\x80", std::string(1, '\0'),
                                             "\xC3", "\xC0\xAF", "\xFF", "\xE2\x82"};
    QRandomGenerator rng(31);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int k = int(rng.bounded(0, 12)); k > 0; --k)
            text += pieces[size_t(rng.bounded(int(pieces.size())))];
        SCOPED_TRACE(text);
        std::string read;
        platform::BaseLetterReader reader(text);
        for (;;) {
            // Letters first, then 0 (the text ended) or 0xFF (a letter left for the next read) to the end.
            const uint64_t key = reader.nextEight();
            int shift = 56;
            for (; shift >= 0 && char(key >> shift) != 0 && char(key >> shift) != char(0xFF); shift -= 8)
                read += char(key >> shift);
            if (shift >= 0) {
                const uint64_t rest = shift == 56 ? ~uint64_t(0) : (uint64_t(1) << (shift + 8)) - 1;
                ASSERT_EQ(key & rest, char(key >> shift) ? rest : 0);
            }
            if ((key & 0xFF) == 0)
                break;
        }
        EXPECT_EQ(read, utf8OfWeights(TextCollation::baseLetters(text)));
    }
}

// Sorts random texts made of `pieces` (up to maxPieces each, some rows NULL) in a data set and
// expects the order of a stable sort with the compare.
void expectDataSetSortAgrees(const QStringList& pieces, int maxPieces, quint32 seed, int rows = 6000)
{
    QRandomGenerator rng(seed);
    platform::MemDataset ds;
    ds.addField("id", platform::FieldType::Integer);
    ds.addField("t", platform::FieldType::Memo);
    ds.open();
    std::vector<std::pair<int, QByteArray>> expected;
    for (int id = 0; id < rows; ++id) {
        if (rng.bounded(40) == 0) {
            ds.appendRecord({id, QVariant()});
            continue;
        }
        QString t;
        for (int k = int(rng.bounded(0, maxPieces)); k > 0; --k)
            t += pieces[int(rng.bounded(pieces.size()))];
        ds.appendRecord({id, t});
        expected.emplace_back(id, t.toUtf8());
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return TextCollation::compare(std::string_view(a.second.constData(), size_t(a.second.size())),
                                      std::string_view(b.second.constData(), size_t(b.second.size()))) < 0;
    });
    ds.setSortedFields("t");
    QList<int> sorted;
    for (ds.first(); !ds.eof(); ds.next())
        if (!ds.fieldByName("t").isNull())
            sorted.append(ds.fieldByName("id").asInteger());
    QList<int> want;
    for (const auto& e : expected)
        want.append(e.first);
    EXPECT_EQ(sorted, want);
}

TEST(TextCollationTest, DataSetSortAgreesWithTheCompare)
{
    // Texts that agree on long stretches, differ in case and accents only, repeat, or are NULL;
    // mostly distinct ones and a column of few distinct ones.
    const QStringList pieces = {"Regal ", "regal ", "Régal ", "Straße ", "Strasse ", "a", "A", "ä", "ß", "ss", "e\u0301",
                                "é", "Z", "", "😀", "Lagerplatz gesperrt ", " "};
    for (const int maxPieces : {9, 2}) {
        SCOPED_TRACE(maxPieces);
        expectDataSetSortAgrees(pieces, maxPieces, 11);
    }
}

TEST(TextCollationTest, DataSetSortAgreesOnCaseBoundariesAndLettersOfSeveralBytes)
{
    // Characters just beside the upper and lower case letters, and base letters of two and three
    // bytes in UTF-8 ("ж", "€", the emoji's) that fall across the groups of letters a sort reads
    // at a time.
    const QStringList pieces = {"@", "A", "Z", "[", "`", "a", "z", "{", "~", "0", " ", "Ж", "ж", "€", "ø", "ß",
                                "Æ", "😀", "Ärger", "ABCDEFGH", "abcdefgh"};
    expectDataSetSortAgrees(pieces, 24, 5);
}

TEST(TextCollationTest, DataSetSortAgreesOnManyTextsWithLongBeginningsInCommon)
{
    // Enough texts for the sort's passes over many of them at once, and beginnings of some fifty
    // letters that many share, so that the letters past the first ones read decide.
    const QStringList pieces = {"Lagerplatz gesperrt wegen Anfahrschaden an der Stütze ",
                                "Lagerplatz gesperrt wegen Anfahrschaden an der Stutze ",
                                "LAGERPLATZ GESPERRT WEGEN ANFAHRSCHADEN AN DER STÜTZE ",
                                "Riss ", "Schweißnaht ", "Schweissnaht ", "a", "ß", "é", "e\u0301", ""};
    expectDataSetSortAgrees(pieces, 5, 23, 70000);
}

} // namespace
