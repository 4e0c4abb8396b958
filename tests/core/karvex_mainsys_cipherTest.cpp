#include "core/InstallationSettings.h"
#include "core/karvex_mainsys_cipher.h"

#include <gtest/gtest.h>

// Vectors made with the openssl command line: key = sha256(phrase), iv = aes-256-ecb(key, 16 zero
// bytes), then openssl enc -aes-256-cfb8 -K key -iv iv | base64.
namespace {

const QByteArray Phrase1 = "Kx7#pLm2!qR9$wT4zV@";
const QByteArray Phrase2 = "N3w$Phr4se-for-DBDMOD-lines_33chr";

class CipherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = InstallationSettings;
        InstallationSettings.PassPhrase1 = Phrase1;
        InstallationSettings.PassPhrase2 = Phrase2;
    }
    void TearDown() override { InstallationSettings = saved_; }
    TInstallationSettings saved_;
};

TEST_F(CipherTest, MatchesIndependentVectors)
{
    const struct {
        const char* plain;
        const char* stored;
    } cases[] = {
        {"", ""},
        {"a", "qg=="},
        {"ab", "qq4="},
        {"abc", "qq6T"},
        {"abcd", "qq6Tzg=="},
        {"Größe", "jMNusGL9fQ=="},
        {"geheim", "rN3d5XWO"},
        {"geheimnis", "rN3d5XWOeWA2"},
        {"Passwort123", "m382fQmNdIsqGok="},
    };
    for (const auto& c : cases) {
        const QString plain = QString::fromUtf8(c.plain);
        EXPECT_EQ(EncryptText(plain), QLatin1String(c.stored)) << c.plain;
        EXPECT_EQ(DecryptText(QLatin1String(c.stored)), plain) << c.plain;
    }
    EXPECT_EQ(DecryptModuleText("Qugnl/zWMiQ+9VTw+10btA=="), "server=127.0.0.1");
    EXPECT_EQ(DecryptModuleText("VtF/AWUR"), "geheim");
}

TEST_F(CipherTest, EqualPrefixesGiveEqualCipherBytesAndRepeatsAreStable)
{
    EXPECT_EQ(EncryptText("geheim"), EncryptText("geheim"));
    // "geheim" and "geheimnis" share six bytes: the first eight Base64 characters agree.
    EXPECT_TRUE(EncryptText("geheimnis").startsWith(EncryptText("geheim")));
}

TEST_F(CipherTest, OtherPassPhraseGivesOtherTextWithoutError)
{
    const QString stored = EncryptText("geheim");
    EXPECT_NE(DecryptModuleText(stored), "geheim");
    EXPECT_EQ(DecodeStoredBase64(stored).size(), 6);
}

TEST_F(CipherTest, RoundTripsBytesOutsideAscii)
{
    const QString plain = QString::fromUtf8("Ümläut ß € 日本");
    EXPECT_EQ(DecryptText(EncryptText(plain)), plain);
    EXPECT_EQ(DecodeStoredBase64(EncryptText(plain)).size(), plain.toUtf8().size());
}

TEST(StoredBase64, DecodesLeniently)
{
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"", QByteArray()},
        {"TWFu", QByteArray("Man")},
        {"TWE=", QByteArray("Ma")},
        {"TQ==", QByteArray("M")},
        {"TWFuTQ", QByteArray("Man")},         // an incomplete last group is ignored
        {"TWFuTQ==TWFu", QByteArray("ManMMan")},  // "=" ends only its own group
        {"T===", QByteArray()},                // one character carries no whole byte
        {"T!Fu", QByteArray("\x4c\x01\x6e", 3)},  // outside the alphabet counts as zero bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeStoredBase64(QLatin1String(c.text)), c.bytes) << c.text;
}

TEST_F(CipherTest, NonBase64StoredTextDecryptsWithoutCrash)
{
    EXPECT_EQ(DecryptText("not base64 at all!"), DecryptText("not base64 at all!"));
    EXPECT_TRUE(DecryptText("%%%").isEmpty());
}

}  // namespace
