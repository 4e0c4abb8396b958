#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

class QString;
class QWidget;

namespace platform {

// Where a window goes on a screen whose free area (without task bars) is `available`: `frame` is
// the window's outer rectangle, title bar and borders included. A window larger than the area in
// either direction is maximized; a smaller one keeps its size and is moved in where it lies outside.
struct ScreenPlace {
    QRect frame;
    bool maximized = false;
};
ScreenPlace placeOnScreen(const QRect& frame, const QRect& available);

// The borders the window manager puts around a window: those of the window once shown, else those
// of another shown window, else a title bar of the style's height.
QMargins windowFrameMargins(const QWidget& window);

// Fits the top-level window to its screen's available area as placeOnScreen says. A window that
// already is maximized or full-screen is left as it is.
void fitToScreen(QWidget& window);

// Places the window with its frame in the middle of its screen's available area, title bar and
// borders included; one larger than the area is maximized, as fitToScreen does.
void centreOnScreen(QWidget& window);

// Places the window with its frame in the middle of its parent window's frame (left where it has no
// parent), at the same place each time it is shown: moved there by its frame's corner, a window
// shown again would open offset by its own frame. Meant for the window's showEvent.
void centreOnParent(QWidget& window);

// The width a window needs so that its title bar shows `title` in full beside the window icon and
// the title bar's buttons, at most the width of its screen's available area.
int titleBarWidth(const QWidget& window, const QString& title);

// While it exists, every top-level window and dialog of the application is fitted to its screen
// (fitToScreen) each time it is shown, and a dialog that Qt would place over its parent is centred
// there (centreOnParent) so that it opens at the same place each time; popups, tool tips and the
// like are left alone. The program keeps one for its run.
class ScreenFitting : public QObject {
public:
    ScreenFitting();
    ~ScreenFitting() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform
