#include "platform/ui/DeferredIcon.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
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
    for (QStyle::StandardPixmap kind : {QStyle::SP_DialogApplyButton, QStyle::SP_TitleBarCloseButton, QStyle::SP_BrowserReload}) {
        const QIcon ours = platform::standardIcon(kind);
        const QIcon style = QApplication::style()->standardIcon(kind);
        EXPECT_EQ(ours.availableSizes(), style.availableSizes()) << kind;
        EXPECT_EQ(ours.pixmap(16, 16).toImage(), style.pixmap(16, 16).toImage()) << kind;
        EXPECT_EQ(ours.pixmap(24, 24, QIcon::Disabled).toImage(), style.pixmap(24, 24, QIcon::Disabled).toImage()) << kind;
    }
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
