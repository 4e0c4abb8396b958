#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// A dialog wider and higher than the screen's free area, shown.
std::unique_ptr<QDialog> largeDialogShown()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    auto dialog = std::make_unique<QDialog>();
    dialog->resize(available.width() + 300, available.height() + 50);
    dialog->show();
    settle();
    return dialog;
}

TEST(ScreenFit, WindowsLargerThanTheAreaAreMaximizedOthersMovedIn)
{
    const QRect area(0, 30, 1024, 738);  // a task bar above
    const struct {
        const char* what;
        QRect frame;
        QRect placed;
        bool maximized;
    } cases[] = {
        {"inside stays", {100, 100, 600, 400}, {100, 100, 600, 400}, false},
        {"exactly the area stays", area, area, false},
        {"too wide", {0, 30, 1300, 600}, area, true},
        {"too high by one", {0, 30, 800, 739}, area, true},
        {"under the task bar moves down", {10, 0, 600, 400}, {10, 30, 600, 400}, false},
        {"beyond the right and bottom moves back", {900, 700, 400, 300}, {624, 468, 400, 300}, false},
        {"left of the area moves right", {-50, 100, 400, 300}, {0, 100, 400, 300}, false},
    };
    for (const auto& c : cases) {
        const platform::ScreenPlace place = platform::placeOnScreen(c.frame, area);
        EXPECT_EQ(place.frame, c.placed) << c.what;
        EXPECT_EQ(place.maximized, c.maximized) << c.what;
    }
}

// Shown while the fitting is on, a dialog larger than the screen opens maximized within it and a
// window placed partly off the screen is moved onto it; smaller ones keep their sizes.
TEST(ScreenFit, ShownWindowsOpenWithinTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const platform::ScreenFitting fitting;
    const auto large = largeDialogShown();
    EXPECT_TRUE(large->isMaximized());
    EXPECT_TRUE(available.contains(large->frameGeometry())) << large->frameGeometry().width();

    QDialog small;
    small.resize(300, 200);
    small.show();
    settle();
    EXPECT_FALSE(small.isMaximized());
    EXPECT_EQ(small.size(), QSize(300, 200));
    EXPECT_TRUE(available.contains(small.frameGeometry()));

    QMainWindow moved;
    moved.resize(400, 300);
    moved.move(available.right() - 100, available.top() + 20);
    moved.show();
    settle();
    EXPECT_EQ(moved.size(), QSize(400, 300));
    EXPECT_TRUE(available.contains(moved.frameGeometry())) << moved.frameGeometry().x();

}

TEST(ScreenFit, WithoutTheFittingWindowsKeepTheirSize)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        const platform::ScreenFitting fitting;
    }
    const auto large = largeDialogShown();
    EXPECT_FALSE(large->isMaximized());
    EXPECT_EQ(large->width(), available.width() + 300);
}

// A dialog opens at the same place each time it is shown again after it was hidden, the one placed
// over its parent when shown (under a window manager, moving it by its frame's corner sent it off
// by the frame the second time) as the one Qt places.
TEST(ScreenFit, DialogsShownAgainOpenAtTheSamePlace)
{
    class Centred : public QDialog {
    public:
        using QDialog::QDialog;
        void showEvent(QShowEvent* event) override
        {
            QDialog::showEvent(event);
            platform::centreOnParent(*this);
        }
    };
    platform::ScreenFitting fitting;
    QMainWindow main;
    main.setGeometry(120, 90, 700, 500);
    main.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    Centred centred(&main);
    QDialog placedByQt(&main);
    for (QDialog* dialog : {static_cast<QDialog*>(&centred), &placedByQt}) {
        dialog->resize(300, 200);
        QList<QRect> places;
        for (int i = 0; i < 3; ++i) {
            dialog->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // Under a window manager the frame arrives after the window shows.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->frameGeometry() != dialog->geometry(); }, 1000));
            settle();
            places << dialog->frameGeometry();
            dialog->hide();
            settle();
        }
        EXPECT_EQ(places.at(1), places.at(0)) << (dialog == &centred);
        EXPECT_EQ(places.at(2), places.at(0)) << (dialog == &centred);
        EXPECT_LE((places.at(0).center() - main.frameGeometry().center()).manhattanLength(), 2) << (dialog == &centred);
    }
}

// A title bar shows the title beside its icon and buttons: the width grows with the title and
// leaves room beyond it, but never exceeds the screen.
TEST(ScreenFit, TitleBarWidthHoldsTheTitleAndItsButtons)
{
    QDialog dialog;
    const QString title = QStringLiteral("System ID - falls vorhanden");
    QFont bold = dialog.font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(title);
    EXPECT_GE(platform::titleBarWidth(dialog, title), text + 100);
    EXPECT_GT(platform::titleBarWidth(dialog, title + title), platform::titleBarWidth(dialog, title));
    EXPECT_EQ(platform::titleBarWidth(dialog, title.repeated(40)), dialog.screen()->availableGeometry().width());
}

}  // namespace
