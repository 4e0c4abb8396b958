#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace platform {

// What stays readable on a light and on a dark palette alike.

// The perceived lightness of a colour, 0 (black) to 255 (white).
int luma(const QColor& colour);
// Whether a palette is a dark one (its window colour darker than the middle).
bool isDarkPalette(const QPalette& palette);

// Black or white, whichever reads on the background.
QColor textOn(const QColor& background);
// The text colour itself where it stands out from the background; else the same hue moved
// toward white (on a dark background) or black (on a light one) until it does.
QColor readableOn(const QColor& text, const QColor& background);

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
