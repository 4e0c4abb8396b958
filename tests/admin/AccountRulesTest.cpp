/*
 * Checks the account rules directly: which user rows make a qualified expert, both for the rights
 * check and at login, and which login may set a first password. Each table row creates its own
 * user, expert row and training, then compares both rights and the logged-in state with the
 * expected result.
 */
#include "UserManagerFixture.h"

#include "core/AccountRules.h"
#include "core/karvex_mainsys_session.h"

namespace {

class AccountRules : public UserManagerFixture {};

// The qualified expert as login and the rights check see him.
TEST_F(AccountRules, QualifiedExpertNeedsActiveExpertActiveAccountNoDeactivationAndAConfirmedTraining)
{
    const struct {
        const char* login;
        int exActive;  // -1: no experts row
        int account;
        // Inserted verbatim into the SQL, so "NULL" is the SQL null.
        const char* disact;
        int confirm;   // of his one training
        bool qualified;
    } rows[] = {
        {"qualified", 1, 1, "0", 1, true},        {"disact_null", 1, 1, "NULL", 1, true},
        {"disact_minus", 1, 1, "-1", 1, true},    {"disact_two", 1, 1, "2", 1, true},
        {"deactivated", 1, 1, "1", 1, false},     {"pending", 1, 0, "0", 1, false},
        {"recorded", 1, -1, "0", 1, false},       {"inactive", 0, 1, "0", 1, false},
        {"unconfirmed", 1, 1, "0", -1, false},    {"declined", 1, 1, "0", 0, false},
        {"expired", 1, 1, "0", 2, false},         {"noexpert", -1, 1, "0", 1, false},
    };
    for (const auto& row : rows) {
        // Every row has rrepe = 1, so that right holds whether or not the user qualifies.
        const int id = addUser(row.login, QStringLiteral("account = %1, disact = %2, rrepe = 1").arg(row.account).arg(row.disact));
        if (row.exActive >= 0)
            addExpert(id, row.exActive);
        // Every row gets one training. A confirm of -1 marks it as waiting, so the login asks
        // about it, and the scripted No declines going to the settings.
        addTraining(id, "Regal", row.confirm, "fanlage = 'pdf'");
        EXPECT_EQ(CheckUserRight(id, "expert"), row.qualified) << row.login;
        EXPECT_EQ(CheckUserRight(id, "raudite"), row.qualified) << row.login;
        EXPECT_TRUE(CheckUserRight(id, "rrepe")) << row.login;
        testsupport::ScriptedInteraction ui;
        if (row.confirm == -1)
            ui.expectMessageContaining(QStringLiteral("Sie müssen eine neue Schulung bestätigen"), platform::Answer::No);
        LoginUser(id);
        EXPECT_EQ(CurrentUser.IsExpert, row.qualified) << row.login;
        if (row.qualified) {
            EXPECT_EQ(CurrentUser.TrainingCount, 1) << row.login;
        }
        CompleteLogout();
    }
    // An unknown user id has no rights.
    EXPECT_FALSE(CheckUserRight(999999, "expert"));
}

TEST_F(AccountRules, FirstPasswordOnlyByTheOperatingSystemUserOfThatLogin)
{
    // The comparison is case-sensitive, and an empty login never matches.
    EXPECT_TRUE(MaySetFirstPassword("tester"));
    EXPECT_FALSE(MaySetFirstPassword("Tester"));
    EXPECT_FALSE(MaySetFirstPassword("chef"));
    EXPECT_FALSE(MaySetFirstPassword(""));
}

}  // namespace
