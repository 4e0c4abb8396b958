#include "platform/ui/StandardIcons.h"

#include "platform/ui/DeferredIcon.h"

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
    if (it == icons.end()) {
        // Its pictures are decoded when it is first painted: most buttons sit on hidden pages. A
        // style replaced by then leaves the pictures to the application's style of that moment.
        QPointer<QStyle> from(style);
        it = icons.insert(int(kind), deferredIcon([from, kind] {
            QStyle* painter = from ? from.data() : QApplication::style();
            return painter ? painter->standardIcon(kind) : QIcon();
        }));
    }
    return *it;
}

} // namespace platform
