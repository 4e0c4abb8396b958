/*
 * Tests the stored password form and the functions that read and write it in the users table.
 * MakeStored gives a string of four '$'-separated fields: scheme name, iteration count, base64
 * salt and base64 hash. Matches accepts both that form and the older reversible form made by
 * EncryptText. CheckUserPassword rewrites a legacy value as a hash at its first success, and
 * ReplaceUserPassword throws StaleRecord when the row has changed since the old password was
 * checked. Tests that touch rows call startWithoutWindow first to get a connected session.
 */
#include "SessionFixture.h"

#include "core/UserPassword.h"
#include "core/WriteGuard.h"
#include "core/karvex_mainsys_cipher.h"

namespace {

class UserPasswordTest : public SessionFixture {
protected:
    // The suite gets its own database, and it is released by the TearDownTestSuite inherited from
    // SessionFixture.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("UserPassword")); }

    QString stored(int id) const
    {
        // coalesce turns a NULL password into an empty string, so a user without a password
        // compares equal to "".
        return db->scalar(QString("select coalesce(passwrd, '') from users where id = %1").arg(id)).toString();
    }
};

TEST_F(UserPasswordTest, StoredFormIsASaltedHashThatOnlyTheSamePasswordMatches)
{
    const QString a = userpassword::MakeStored("geheim");
    const QString b = userpassword::MakeStored("geheim");
    const QStringList parts = a.split(u'$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    // The count is only required to be at least 100000, so raising it later keeps this test
    // passing.
    EXPECT_GE(parts[1].toInt(), 100000);
    // A 16-byte salt and a 32-byte hash, the length of one SHA-256 output.
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_NE(a, b);  // a salt of its own for each
    EXPECT_FALSE(a.contains("geheim"));
    EXPECT_FALSE(userpassword::IsLegacy(a));

    EXPECT_TRUE(userpassword::Matches("geheim", a));
    EXPECT_TRUE(userpassword::Matches("geheim", b));
    EXPECT_TRUE(userpassword::Matches("Größe ✓", userpassword::MakeStored("Größe ✓")));
    // Near misses: other case, a trailing space, a prefix and the empty password.
    for (const char* other : {"Geheim", "geheim ", "gehei", ""})
        EXPECT_FALSE(userpassword::Matches(QString::fromUtf8(other), a)) << other;
}

TEST_F(UserPasswordTest, DamagedStoredValuesMatchNothing)
{
    const QStringList parts = userpassword::MakeStored("geheim").split(u'$');
    // Each case damages one thing: nothing at all, scheme only, a missing field, a zero, negative,
    // non-numeric or huge count, a valid but different count, an empty salt, a shortened hash, and
    // an extra field.
    const QString cases[] = {
        "",
        "pbkdf2-sha256$",
        parts.mid(0, 3).join(u'$'),
        QStringList{parts[0], "0", parts[2], parts[3]}.join(u'$'),
        QStringList{parts[0], "-5", parts[2], parts[3]}.join(u'$'),
        QStringList{parts[0], "zehn", parts[2], parts[3]}.join(u'$'),
        QStringList{parts[0], "999999999", parts[2], parts[3]}.join(u'$'),
        QStringList{parts[0], "1000", parts[2], parts[3]}.join(u'$'),  // another count gives another hash
        QStringList{parts[0], parts[1], "", parts[3]}.join(u'$'),
        QStringList{parts[0], parts[1], parts[2], parts[3].left(20)}.join(u'$'),
        parts.join(u'$') + "$x",
    };
    for (const QString& value : cases)
        EXPECT_FALSE(userpassword::Matches("geheim", value)) << value.toStdString();
}

TEST_F(UserPasswordTest, OldReversibleFormIsAcceptedAndRewrittenAsHashAtTheFirstMatch)
{
    startWithoutWindow();
    // addUser stores the password through EncryptText, so the row starts out in the legacy form.
    const int anna = addUser("anna", "geheim");  // stored with the cipher
    const QString legacy = stored(anna);
    ASSERT_EQ(DecryptText(legacy), "geheim");
    EXPECT_TRUE(userpassword::IsLegacy(legacy));
    EXPECT_TRUE(userpassword::Matches("geheim", legacy));
    EXPECT_FALSE(userpassword::Matches("geheimnis", legacy));

    // A failed check must leave the legacy value in place, or a wrong guess would change the row.
    EXPECT_FALSE(userpassword::CheckUserPassword(anna, "falsch"));
    EXPECT_EQ(stored(anna), legacy);  // a wrong password rewrites nothing

    EXPECT_TRUE(userpassword::CheckUserPassword(anna, "geheim"));
    const QString hashed = stored(anna);
    EXPECT_TRUE(hashed.startsWith("pbkdf2-sha256$"));
    EXPECT_TRUE(userpassword::CheckUserPassword(anna, "geheim"));
    EXPECT_EQ(stored(anna), hashed);  // a hash stays as it is
    EXPECT_FALSE(userpassword::CheckUserPassword(anna, "falsch"));
}

TEST_F(UserPasswordTest, SettingStoresAHashAndRefusesAnEmptyPasswordOrUnknownUser)
{
    startWithoutWindow();
    const int neu = addUser("neu", "");
    // A user whose password is NULL cannot log in with an empty password.
    EXPECT_FALSE(userpassword::CheckUserPassword(neu, ""));
    EXPECT_FALSE(userpassword::SetUserPassword(neu, ""));
    EXPECT_EQ(stored(neu), "");
    // No row is expected to have an id 1000 above the fresh user, so this stands for an unknown
    // user.
    EXPECT_FALSE(userpassword::SetUserPassword(neu + 1000, "x"));

    EXPECT_TRUE(userpassword::SetUserPassword(neu, "neu123"));
    EXPECT_FALSE(userpassword::IsLegacy(stored(neu)));
    EXPECT_TRUE(userpassword::CheckUserPassword(neu, "neu123"));
    EXPECT_FALSE(userpassword::CheckUserPassword(neu, "neu12"));
    EXPECT_FALSE(userpassword::CheckUserPassword(neu + 1000, "neu123"));
}

TEST_F(UserPasswordTest, ReplacingStoresOnlyOverTheOldPasswordAsTheRowHoldsItNow)
{
    startWithoutWindow();
    // Each case changes the row between CheckUserPassword and ReplaceUserPassword; only when the
    // row still holds the checked value may the new one be stored.
    const struct {
        const char* name;
        const char* meanwhile;  // another workstation, after the old password was checked
        bool stored;
    } cases[] = {
        {"unchanged", "", true},
        {"changed elsewhere", "update users set passwrd = '%2' where id = %1", false},
        {"reset elsewhere", "update users set passwrd = NULL where id = %1", false},
        {"user gone", "delete from users where id = %1", false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs its own login, because addUser finds the new id by login.
        const int id = addUser(QStringLiteral("wechsel%1").arg(round++), "alt");
        ASSERT_TRUE(userpassword::CheckUserPassword(id, "alt"));
        if (*c.meanwhile)
            db->exec(QString::fromLatin1(c.meanwhile).arg(QString::number(id), userpassword::MakeStored("anders")));
        // The snapshot is taken after the interference, so the comparison shows that the failed
        // replace wrote nothing over it.
        const QString before = stored(id);
        if (c.stored) {
            userpassword::ReplaceUserPassword(id, "alt", "neu");
            EXPECT_TRUE(userpassword::CheckUserPassword(id, "neu"));
        } else {
            EXPECT_THROW(userpassword::ReplaceUserPassword(id, "alt", "neu"), StaleRecord);
            EXPECT_EQ(stored(id), before);
        }
    }
}

}  // namespace
