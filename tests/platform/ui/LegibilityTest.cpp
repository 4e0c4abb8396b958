#include "platform/ui/Legibility.h"

#include <QApplication>
#include <QLabel>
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
    // A list item's brush: none stays none, a colour is made readable the same way.
    EXPECT_EQ(platform::readableOn(QBrush(), darkWindow).style(), Qt::NoBrush);
    EXPECT_EQ(platform::readableOn(QBrush(QColor(0, 0, 255)), Qt::white).color(), QColor(0, 0, 255));
    EXPECT_GE(platform::contrastRatio(platform::readableOn(QBrush(QColor(0, 0, 255)), darkWindow).color(), darkWindow), 3.0);
    // Lightness apart is enough for a grid's faint grey; a contrast asked for moves it further.
    const QColor faint(160, 160, 160);
    EXPECT_EQ(platform::readableOn(faint, Qt::white), faint);
    const QColor firm = platform::readableOn(faint, Qt::white, 3.0);
    EXPECT_GE(platform::contrastRatio(firm, Qt::white), 3.0) << firm.name().toStdString();
    EXPECT_LT(platform::contrastRatio(firm, Qt::white), 4.0) << "moved no further than needed";
    EXPECT_EQ(platform::textOn(QColor(255, 255, 215)), QColor(Qt::black));
    EXPECT_EQ(platform::textOn(QColor(0, 128, 192)), QColor(Qt::white));
}

TEST(Legibility, ContrastRatioOfKnownPairs)
{
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0, 0, 255), Qt::white, 8.59},
        {QColor(255, 0, 0), Qt::white, 4.0},
        {QColor(0, 0, 0x80), darkWindow, 1.3},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(platform::contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " on " << c.b.name().toStdString();
        EXPECT_DOUBLE_EQ(platform::contrastRatio(c.a, c.b), platform::contrastRatio(c.b, c.a));
    }
}

// A text colour set on a label of a window is kept where it reads, turned readable on a dark window and back
// when the palette changes; an invalid one gives the palette's text colour back for good.
TEST(Legibility, ATextColourFollowsTheApplicationPalette)
{
    const QPalette before = QApplication::palette();
    const auto palette = [](const QColor& window, const QColor& text) {
        QPalette p;
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        return p;
    };
    const QPalette light = palette(lightWindow, Qt::black), dark = palette(darkWindow, QColor(230, 230, 230));
    QApplication::setPalette(light);
    QWidget window;
    QLabel& label = *new QLabel(QStringLiteral("Fächer: 2"), &window);
    window.show();
    // A shown window takes a new application palette with the events that follow it.
    const auto use = [](const QPalette& p) {
        QApplication::setPalette(p);
        QApplication::processEvents();
    };
    const QColor blue(0, 0, 255);
    platform::setTextColor(&label, blue);
    const auto shown = [&label] { return label.palette().color(QPalette::WindowText); };
    EXPECT_EQ(shown(), blue);
    use(dark);
    EXPECT_GE(platform::contrastRatio(shown(), darkWindow), 3.0) << shown().name().toStdString();
    EXPECT_NEAR(shown().hsvHue(), blue.hsvHue(), 2);
    use(light);
    EXPECT_EQ(shown(), blue);
    platform::setTextColor(&label, QColor());
    EXPECT_EQ(shown(), QColor(Qt::black));
    use(dark);
    EXPECT_EQ(shown(), QColor(230, 230, 230));
    QApplication::setPalette(before);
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
