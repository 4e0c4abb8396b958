#pragma once

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QImage>

class QWidget;

namespace platform {

// What stays readable on a light and on a dark palette alike.

// The perceived lightness of a colour, 0 (black) to 255 (white).
int luma(const QColor& colour);
// Whether a palette is a dark one (its window colour darker than the middle).
bool isDarkPalette(const QPalette& palette);

// The contrast of two colours by their relative luminance, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// Black or white, whichever reads on the background.
QColor textOn(const QColor& background);
// The text colour itself where it stands out from the background; else the same hue moved
// toward white (on a dark background) or black (on a light one) until it does: its lightness
// apart by a good third and its contrast at least `minimumContrast`.
QColor readableOn(const QColor& text, const QColor& background, double minimumContrast = 1.0);
// A brush of a text the same way; no brush stays none (the palette's text).
QBrush readableOn(const QBrush& text, const QColor& background);
// Shows the widget's text in the colour made readable (a contrast of 3 at least) on the widget's
// own background, again after each change of palette; an invalid colour gives the palette's text
// colour back.
void setTextColor(QWidget* widget, const QColor& colour);
// A warning's text: bold and red, readable on the widget's background.
void showAsWarning(QWidget* widget);

// The share of a picture's visible pixels (at least half opaque) whose lightness stands apart
// from the background; 1 for a picture without visible pixels.
double distinctShare(const QImage& picture, const QColor& background);
// The picture, or where too little of it stands apart from the background (a black symbol on a
// dark grey window, a white page on a light one), the picture with its lightness turned over
// (hue, saturation and alpha kept).
QImage legibleOn(const QImage& picture, const QColor& background);

// An icon painted legibly on the application palette's window colour of the moment: its
// pictures go through legibleOn when they are asked for, so a change of palette is followed. A
// picture of another mode (disabled, selected) turns over with the normal one of its size.
QIcon legibleIcon(const QIcon& icon);

} // namespace platform
