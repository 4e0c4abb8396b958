#include "UpdriftFixture.h"

#include "support/ScriptedInteraction.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>

namespace {

using UpdriftWindow = UpdriftTest;

// The tool's window opens with its frame, title bar included, inside the screen's free area: in
// its middle where it fits, maximized over the area where it is taller (as at twice the scale on a
// small screen).
TEST_F(UpdriftWindow, OpensWithItsFrameInsideTheScreensFreeArea)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QSize size;
        bool maximized;
    } cases[] = {
        {{520, 420}, false},
        {{520, available.height() + 100}, true},
        {{available.width() + 50, 300}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.height());
        testsupport::ScriptedInteraction ui;
        TSDIAppForm form({QStringLiteral("config.cfg"), QStringLiteral("show"), QStringLiteral("_"), QStringLiteral("2.9.0"),
                          QStringLiteral("-1"), QStringLiteral("xxx")});
        ASSERT_FALSE(ui.ended());
        form.resize(c.size);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::processEvents();
        EXPECT_TRUE(available.contains(form.frameGeometry())) << form.frameGeometry().y();
        EXPECT_EQ(form.isMaximized(), c.maximized);
        if (!c.maximized) {
            const int titleBar = form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form);
            EXPECT_LE((form.frameGeometry().center() - available.center()).manhattanLength(), titleBar);
        }
    }
}

}  // namespace
