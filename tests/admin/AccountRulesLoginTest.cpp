/*
 * Tests the first-password rule at login with two users who have no stored password: one is
 * refused, the other sets a password and has it stored.
 */
#include "core/SessionFixture.h"

#include "core/AccountRules.h"
#include "core/UserPassword.h"

using testsupport::ScriptedInteraction;

namespace {

class AccountRulesLogin : public SessionFixture {};

// Without a stored password only the operating-system user of that login may set one; anyone
// else is sent to the user manager and nothing is stored.
TEST_F(AccountRulesLogin, FirstPasswordIsSetOnlyByTheUserOfThatLogin)
{
    // Both users start without a password, which the NULL check after the refusal relies on.
    const int other = addUser("kollege", "");
    addUser("tester", "");
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    // The lambda sets what the scripted interaction expects while the login dialog runs.
    EXPECT_EQ(login(ui, "kollege", "x", [&] { ui.expectMessage(FirstPasswordRefusal()); }), TLoginForm::ResultCancelled);
    EXPECT_TRUE(ui.inputs().empty());
    EXPECT_TRUE(db->scalar(QStringLiteral("select passwrd is null from users where id = %1").arg(other)).toBool());
    EXPECT_FALSE(CurrentUser.LoggedIn);

    // "tester" is the login allowed to set a first password, so the new password is asked twice
    // and then stored.
    EXPECT_EQ(login(ui, "tester", "neu123", [&] {
                  ui.expectMessage("Sie müssen Ihr Passwort erst festlegen")
                      .expectInput("Bitte geben Sie Ihr gewünschtes Passwort ein", "neu123")
                      .expectInput("Bitte geben Sie Ihr gewünschtes Passwort ein", "neu123")
                      .expectMessage("Ihr Passwort wurde erfolgreich gespeichert");
              }),
              TLoginForm::ResultCancelled)
        << "the dialog stays on the login field until it is left again";
    // The stored value is checked with Matches rather than compared as plain text.
    EXPECT_TRUE(userpassword::Matches("neu123", db->scalar("select passwrd from users where login = 'tester'").toString()));
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

}  // namespace
