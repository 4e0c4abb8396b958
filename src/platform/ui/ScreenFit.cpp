#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QVariant>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

QMargins shownFrameMargins(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && handle->isVisible() ? handle->frameMargins() : QMargins();
}

// Qt places a dialog over its parent by its frame's corner each time it is shown (QDialog's
// showEvent); shown again, the window manager adds the frame once more and the dialog opens lower and
// to the right. Placed here by its inner rectangle, with the frame centred over the parent's, it
// opens at the same place each time. It still counts as not moved once hidden: placed anew on the
// next show. A message box is left to Qt: it takes its size only in its own showEvent, and it is
// shown once.
const char* const PlacedOverParent = "karvexPlacedOverParent";

void placeOverParent(QWidget& dialog)
{
    if (!dialog.parentWidget() || qobject_cast<QMessageBox*>(&dialog)
        || (dialog.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    centreOnParent(dialog);  // also marks it moved: Qt leaves it there
    dialog.setProperty(PlacedOverParent, true);
}

// The window maximized over `area`: also the size it returns to from maximized, and what it keeps
// where the window manager does not maximize a dialog.
void maximizeWithin(QWidget& window, const QRect& area, const QMargins& margins)
{
    window.resize(area.marginsRemoved(margins).size());
    window.move(area.topLeft());
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

}  // namespace

ScreenPlace placeOnScreen(const QRect& frame, const QRect& available)
{
    if (frame.width() > available.width() || frame.height() > available.height())
        return {available, true};
    QRect placed = frame;
    placed.moveTo(std::clamp(frame.left(), available.left(), available.left() + available.width() - frame.width()),
                  std::clamp(frame.top(), available.top(), available.top() + available.height() - frame.height()));
    return {placed, false};
}

QMargins windowFrameMargins(const QWidget& window)
{
    if (const QMargins own = shownFrameMargins(window); !own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible())
            continue;
        if (const QMargins margins = shownFrameMargins(*other); !margins.isNull())
            return margins;
    }
    return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 0, 0};
}

void fitToScreen(QWidget& window)
{
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QMargins margins = windowFrameMargins(window);
    const QRect frame = window.geometry().marginsAdded(margins);
    const ScreenPlace place = placeOnScreen(frame, screen->availableGeometry());
    if (place.maximized)
        maximizeWithin(window, place.frame, margins);
    else if (window.testAttribute(Qt::WA_Moved) && place.frame != frame)
        window.move(place.frame.topLeft());  // a window's position is that of its frame
}

void centreOnScreen(QWidget& window)
{
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins margins = windowFrameMargins(window);
    QRect frame(QPoint(), window.size().grownBy(margins));
    frame.moveCenter(available.center());
    const ScreenPlace place = placeOnScreen(frame, available);
    if (place.maximized)
        maximizeWithin(window, place.frame, margins);
    else
        window.setGeometry(place.frame.marginsRemoved(margins));  // the inner rectangle: the frame goes around it
}

void centreOnParent(QWidget& window)
{
    const QWidget* parent = window.parentWidget();
    if (!parent)
        return;
    const QMargins margins = windowFrameMargins(window);
    QRect frame(QPoint(), window.size().grownBy(margins));
    frame.moveCenter(parent->window()->frameGeometry().center());
    window.setGeometry(frame.marginsRemoved(margins));  // the inner rectangle: the frame goes around it
}

int titleBarWidth(const QWidget& window, const QString& title)
{
    QFont font = window.font();
    font.setBold(true);  // as most window managers write titles
    const QFontMetrics metrics(font);
    // Room for the window icon, three buttons and the ends of the bar, each about a bar's height.
    const int bar = std::max(windowFrameMargins(window).top(), 2 * metrics.height());
    const int width = metrics.horizontalAdvance(title) + 5 * bar;
    const QScreen* screen = window.screen();
    return screen ? std::min(width, screen->availableGeometry().width()) : width;
}

ScreenFitting::ScreenFitting()
{
    qApp->installEventFilter(this);
}

ScreenFitting::~ScreenFitting()
{
    qApp->removeEventFilter(this);
}

bool ScreenFitting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched->property(PlacedOverParent).toBool()) {
        auto* widget = static_cast<QWidget*>(watched);
        widget->setAttribute(Qt::WA_Moved, false);
        widget->setProperty(PlacedOverParent, QVariant());
    }
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && type == Qt::Dialog && !widget->testAttribute(Qt::WA_Moved))
            placeOverParent(*widget);
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
            fitToScreen(*widget);
    }
    return false;
}

} // namespace platform
