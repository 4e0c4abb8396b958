#include "platform/ui/SortDirectionToggle.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Pixels of the picture within `tolerance` of `colour` in each channel.
int pixelsNear(const QImage& image, const QColor& colour, int tolerance = 40)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

// On a dark palette, as on a light one, the toggle shows its triangle in the palette's text colour
// and no check mark box of the base colour beside it, in either direction.
TEST(SortDirectionToggle, TriangleInThePalettesTextColourWithoutABox)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    dark.setColor(QPalette::Base, QColor(10, 10, 10));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    light.setColor(QPalette::WindowText, QColor(0, 0, 0));
    light.setColor(QPalette::Base, QColor(120, 160, 250));  // a base colour that shows where it is painted
    for (const QPalette& palette : {dark, light}) {
        for (const bool descending : {false, true}) {
            QCheckBox box(descending ? QString(QChar(0x25BC)) : QString(QChar(0x25B2)));
            box.setPalette(palette);
            box.setChecked(descending);
            platform::showAsSortDirectionToggle(&box);
            box.show();
            QApplication::processEvents();
            const QImage shown = box.grab().toImage();
            const QString what = QStringLiteral("%1 %2").arg(palette.color(QPalette::Window).name()).arg(descending);
            EXPECT_GT(pixelsNear(shown, palette.color(QPalette::WindowText)), 12) << what.toStdString();
            EXPECT_EQ(pixelsNear(shown, palette.color(QPalette::Base), 8), 0) << what.toStdString();
            EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(box.text()));
        }
    }
}

}  // namespace
