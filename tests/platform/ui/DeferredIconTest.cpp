#include "platform/ui/DeferredIcon.h"
#include "platform/ui/StandardIcons.h"

#include "support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using platform::deferredIcon;

namespace {

QIcon twoSizes()
{
    QPixmap small(16, 16);
    small.fill(Qt::red);
    QPixmap large(32, 32);
    large.fill(Qt::blue);
    QIcon icon;
    icon.addPixmap(small);
    icon.addPixmap(large);
    return icon;
}

// Our standard icons are kept per application style, and what one gives depends on what it gave
// before (once Qt has read a 15x16 file it takes that for the picture's size, and a later 16x16
// comes scaled from the 32x32 one). A test that compares them with the style's fresh icons starts
// under a new style of the same kind, so an earlier test's icons are not ours.
void startUnderAFreshStyle()
{
    QApplication::setStyle(QApplication::style()->name());
}

TEST(DeferredIcon, PicturesAreMadeOnceOnFirstUseAndShared)
{
    int made = 0;
    const QIcon icon = deferredIcon([&made] {
        ++made;
        return twoSizes();
    });
    QToolButton button;
    button.setIcon(icon);
    const QIcon copy = button.icon();
    button.sizeHint();
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(made, 0);

    EXPECT_EQ(copy.pixmap(16, 16).toImage(), twoSizes().pixmap(16, 16).toImage());
    EXPECT_EQ(icon.pixmap(32, 32).toImage().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(icon.actualSize(QSize(64, 64)), QSize(32, 32));
    EXPECT_EQ(icon.availableSizes(), twoSizes().availableSizes());
    EXPECT_EQ(made, 1);
}

TEST(DeferredIcon, PaintsAsTheIconItStandsFor)
{
    const QIcon icon = deferredIcon(twoSizes);
    QImage deferred(40, 40, QImage::Format_ARGB32);
    QImage direct(40, 40, QImage::Format_ARGB32);
    for (auto [image, source] : {std::pair{&deferred, icon}, std::pair{&direct, twoSizes()}}) {
        image->fill(Qt::white);
        QPainter painter(image);
        source.paint(&painter, QRect(0, 0, 40, 40));  // smaller picture: centred in the rectangle
    }
    EXPECT_EQ(deferred, direct);
    EXPECT_EQ(deferred.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(deferred.pixelColor(1, 1), QColor(Qt::white));
}

TEST(DeferredIcon, NullOnceAnEmptyMakerRanAndAChangedCopyKeepsTheOriginal)
{
    const QIcon empty = deferredIcon([] { return QIcon(); });
    EXPECT_TRUE(empty.pixmap(16, 16).isNull());
    EXPECT_TRUE(empty.isNull());

    const QIcon original = deferredIcon(twoSizes);
    QIcon changed = original;
    QPixmap green(64, 64);
    green.fill(Qt::green);
    changed.addPixmap(green);
    EXPECT_EQ(changed.actualSize(QSize(64, 64)), QSize(64, 64));
    EXPECT_EQ(original.actualSize(QSize(64, 64)), QSize(32, 32));
}

TEST(DeferredIcon, StandardIconsShowTheStylesPictures)
{
    startUnderAFreshStyle();
    // Offscreen there is no icon theme: Qt's files are the style's pictures too.
    for (QStyle::StandardPixmap kind :
         {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton, QStyle::SP_DialogHelpButton, QStyle::SP_DialogOpenButton,
          QStyle::SP_DialogSaveButton, QStyle::SP_DialogCloseButton, QStyle::SP_DialogApplyButton, QStyle::SP_DialogYesButton,
          QStyle::SP_DialogNoButton, QStyle::SP_ArrowLeft, QStyle::SP_ArrowRight, QStyle::SP_ArrowUp, QStyle::SP_ArrowDown,
          QStyle::SP_TitleBarCloseButton, QStyle::SP_BrowserReload}) {
        const QIcon ours = platform::standardIcon(kind);
        const QIcon style = QApplication::style()->standardIcon(kind);
        EXPECT_EQ(ours.availableSizes(), style.availableSizes()) << kind;
        EXPECT_EQ(ours.pixmap(16, 16).toImage(), style.pixmap(16, 16).toImage()) << kind;
        EXPECT_EQ(ours.pixmap(24, 24, QIcon::Disabled).toImage(), style.pixmap(24, 24, QIcon::Disabled).toImage()) << kind;
    }
}

TEST(DeferredIcon, DialogButtonIconsKeepQtsPicturesUnderAnIconTheme)
{
    QTemporaryDir themes;
    const QString theme = themes.path() + QStringLiteral("/probe");
    QDir().mkpath(theme + QStringLiteral("/16x16/actions"));
    testsupport::writeFile(theme + QStringLiteral("/index.theme"),
                           "[Icon Theme]\nName=probe\nDirectories=16x16/actions\n[16x16/actions]\nSize=16\n");
    QPixmap red(16, 16);
    red.fill(Qt::red);
    red.save(theme + QStringLiteral("/16x16/actions/dialog-ok-apply.png"));
    startUnderAFreshStyle();
    const QIcon before = platform::standardIcon(QStyle::SP_DialogApplyButton);
    const QImage builtIn = before.pixmap(16, 16).toImage();

    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("probe"));
    const QImage themed = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16).toImage();
    QApplication::setStyle(QApplication::style()->name());  // a new style: our icons are made again
    const QImage ours = platform::standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16).toImage();
    QIcon::setThemeName(name);
    QIcon::setThemeSearchPaths(paths);

    EXPECT_EQ(themed.pixelColor(8, 8), QColor(Qt::red));  // the style takes the theme's
    EXPECT_EQ(ours, builtIn);
}

TEST(DeferredIcon, AStandardIconMadeBeforeTheStyleWasReplacedStillShowsAPicture)
{
    const QString before = QApplication::style()->name();
    const QIcon early = platform::standardIcon(QStyle::SP_DialogSaveButton);
    QApplication::setStyle(QStringLiteral("Windows"));  // deletes the style the icon was made under
    EXPECT_FALSE(early.pixmap(16, 16).isNull());
    QApplication::setStyle(before);
}

}  // namespace
