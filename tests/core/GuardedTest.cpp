#include "core/Guarded.h"

#include "support/ScriptedInteraction.h"

#include <stdexcept>

#include <gtest/gtest.h>

using testsupport::ScriptedInteraction;

namespace {

// A window with a busy flag and a handler that counts its runs and can fail like a lost connection.
struct Window {
    bool filling = false;
    bool fails = false;
    int runs = 0;
    void Change()
    {
        ++runs;
        if (fails)
            throw std::runtime_error("Verbindung verloren");
    }
};

}  // namespace

TEST(Guarded, HandlerRunsUnlessItsWindowIsBusyAndItsFailureIsShown)
{
    struct Case {
        const char* what;
        bool watchesFlag;
        bool filling;  // set after connecting: the flag counts as it is when the signal comes
        bool fails;
        int runs;
    };
    const Case cases[] = {
        {"runs", true, false, false, 1},
        {"ignored while filling", true, true, false, 0},
        {"a failure is shown, not thrown", true, false, true, 1},
        {"ignored while filling, also when it would fail", true, true, true, 0},
        {"without a flag it runs while filling", false, true, false, 1},
        {"without a flag a failure is shown", false, false, true, 1},
    };
    for (const Case& c : cases) {
        Window window;
        ScriptedInteraction ui;
        const std::function<void()> slot = c.watchesFlag ? std::function<void()>(guarded(&window, &Window::Change, window.filling))
                                                         : std::function<void()>(guarded(&window, &Window::Change));
        window.filling = c.filling;
        window.fails = c.fails;
        if (c.fails && c.runs > 0)
            ui.expectMessage(QStringLiteral("Verbindung verloren"));
        EXPECT_NO_THROW(slot()) << c.what;
        EXPECT_EQ(window.runs, c.runs) << c.what;
        EXPECT_EQ(ui.calls().size(), c.fails && c.runs > 0 ? 1u : 0u) << c.what;
    }
}
