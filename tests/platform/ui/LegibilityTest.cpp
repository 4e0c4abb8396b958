#include "platform/ui/Legibility.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

const QColor darkWindow(53, 53, 53), lightWindow(239, 239, 239);

// A symbol as the icon themes draw one: a filled shape in one colour on a transparent ground.
QImage symbol(const QColor& ink)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(3, 3, 10, 10), ink);
    return image;
}

TEST(Legibility, ASymbolTooCloseToTheWindowTurnsOverOthersStay)
{
    const struct {
        const char* what;
        QColor ink;
        QColor window;
        bool turned;
    } cases[] = {
        {"black on dark grey", QColor(46, 52, 54), darkWindow, true},
        {"black on light grey", QColor(46, 52, 54), lightWindow, false},
        {"white on light grey", QColor(250, 250, 250), lightWindow, true},
        {"white on dark grey", QColor(250, 250, 250), darkWindow, false},
        {"green on dark grey", QColor(40, 200, 40), darkWindow, false},
        {"dark blue on dark grey", QColor(0, 0, 140), darkWindow, true},
    };
    for (const auto& c : cases) {
        const QImage picture = symbol(c.ink);
        const QImage shown = platform::legibleOn(picture, c.window);
        EXPECT_EQ(shown != picture, c.turned) << c.what;
        EXPECT_GE(platform::distinctShare(shown, c.window), 0.25) << c.what;
        EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0) << c.what;  // the ground stays transparent
    }
    // Hue kept: the dark blue turns a light blue.
    const QColor blue = platform::legibleOn(symbol(QColor(0, 0, 140)), darkWindow).pixelColor(8, 8);
    EXPECT_GT(blue.blue(), blue.red());
    QImage empty(4, 4, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);  // a new image's pixels are not set
    EXPECT_EQ(platform::distinctShare(empty, darkWindow), 1.0) << "nothing visible, nothing to read";
}

TEST(Legibility, ReadableTextKeepsItsHue)
{
    const struct {
        QColor text;
        QColor background;
        QColor expected;  // invalid: changed, but readable and of the same hue
    } cases[] = {
        {Qt::black, Qt::white, Qt::black},
        {Qt::white, QColor(42, 42, 42), Qt::white},
        {QColor(0, 0, 255), Qt::white, QColor(0, 0, 255)},
        {Qt::black, QColor(42, 42, 42), QColor()},
        {QColor(0, 0, 255), QColor(42, 42, 42), QColor()},
        {QColor(255, 255, 0), Qt::white, QColor()},
    };
    for (const auto& c : cases) {
        const QColor shown = platform::readableOn(c.text, c.background);
        if (c.expected.isValid()) {
            EXPECT_EQ(shown, c.expected) << c.text.name().toStdString();
            continue;
        }
        EXPECT_GE(std::abs(platform::luma(shown) - platform::luma(c.background)), 90) << c.text.name().toStdString();
        if (c.text.hsvHue() >= 0) {
            EXPECT_NEAR(shown.hsvHue(), c.text.hsvHue(), 2) << c.text.name().toStdString();
        }
    }
    EXPECT_EQ(platform::textOn(QColor(255, 255, 215)), QColor(Qt::black));
    EXPECT_EQ(platform::textOn(QColor(0, 128, 192)), QColor(Qt::white));
}

TEST(Legibility, ALegibleIconFollowsTheApplicationPalette)
{
    QIcon plain;
    plain.addPixmap(QPixmap::fromImage(symbol(QColor(46, 52, 54))));
    const QIcon icon = platform::legibleIcon(plain);
    const QPalette before = QApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Window, lightWindow);
    QApplication::setPalette(palette);
    EXPECT_LT(platform::luma(icon.pixmap(16, 16).toImage().pixelColor(8, 8)), 80);
    palette.setColor(QPalette::Window, darkWindow);
    QApplication::setPalette(palette);
    EXPECT_GT(platform::luma(icon.pixmap(16, 16).toImage().pixelColor(8, 8)), 170);
    QApplication::setPalette(before);
}

}  // namespace
