/*
 * Checks the event containers: Hook runs its callbacks in registration order, a Question stops
 * asking at the deciding answer, and CoreHooks keeps the pages' callbacks apart and empties every
 * event on clear.
 */
#include "core/Hooks.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(Hooks, CallbacksRunInRegistrationOrderWithTheEventsArgument)
{
    Hook<int> hook;
    QStringList calls;
    hook.add([&](int site) { calls << QStringLiteral("a%1").arg(site); });
    hook.add([&](int site) { calls << QStringLiteral("b%1").arg(site); });
    hook.run(7);
    hook.run(8);
    EXPECT_EQ(calls, QStringList({"a7", "b7", "a8", "b8"}));
}

TEST(Hooks, QuestionRoundsEndAtTheDecidingAnswer)
{
    struct Case {
        std::vector<bool> answers;
        bool all;
        int askedForAll;
        bool any;
        int askedForAny;
    };
    // For true, false, true, allAgree stops at the false after two calls and anyAgrees at the
    // first true after one; an empty question agrees for all but not for any.
    const Case cases[] = {
        {{}, true, 0, false, 0},
        {{true, true, true}, true, 3, true, 1},
        {{true, false, true}, false, 2, true, 1},
        {{false, true}, false, 1, true, 2},
        {{false, false}, false, 1, false, 2},
    };
    for (const Case& c : cases) {
        Question<> question;
        int asked = 0;
        for (bool answer : c.answers)
            question.add([&asked, answer] {
                ++asked;
                return answer;
            });
        EXPECT_EQ(question.allAgree(), c.all);
        EXPECT_EQ(asked, c.askedForAll);
        asked = 0;
        EXPECT_EQ(question.anyAgrees(), c.any);
        EXPECT_EQ(asked, c.askedForAny);
    }
}

TEST(Hooks, ClearRemovesEveryEventsCallbacksAndPagesAreApart)
{
    CoreHooks set;
    int runs = 0;
    set.page(MainPage::Kontrollen).refresh.add([&] { ++runs; });
    // Running another page's refresh leaves the Kontrollen callback alone.
    set.page(MainPage::Reparaturen).refresh.run();
    EXPECT_EQ(runs, 0);
    set.page(MainPage::Kontrollen).refresh.run();
    EXPECT_EQ(runs, 1);
    set.logoutQuestions.add([] { return false; });
    set.clear();
    EXPECT_TRUE(set.page(MainPage::Kontrollen).refresh.isEmpty());
    // A cleared question agrees again, so the refusing callback is gone.
    EXPECT_TRUE(set.logoutQuestions.allAgree());
}

}  // namespace
