#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

namespace platform {

QIcon standardIcon(QStyle::StandardPixmap kind)
{
    // Kept per style, so a new application style (tests make several) gets its own icons.
    static QPointer<QStyle> owner;
    static QHash<int, QIcon> icons;
    QStyle* style = QApplication::style();
    if (owner != style) {
        icons.clear();
        owner = style;
    }
    auto it = icons.find(int(kind));
    if (it == icons.end())
        it = icons.insert(int(kind), style->standardIcon(kind));
    return *it;
}

} // namespace platform
