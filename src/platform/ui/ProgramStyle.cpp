#include "platform/ui/ProgramStyle.h"

#include "platform/ui/DeferredIcon.h"

#include <QApplication>
#include <QPointer>

namespace platform {

QIcon ProgramStyle::standardIcon(StandardPixmap kind, const QStyleOption* option, const QWidget* widget) const
{
    if (kind != SP_ToolBarHorizontalExtensionButton && kind != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(kind, option, widget);
    // Of the option the styles read only the direction for these arrows.
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const int key = int(kind) * 2 + (rightToLeft ? 1 : 0);
    auto it = m_shared.find(key);
    if (it == m_shared.end()) {
        // Made when first painted: the button shows only on a tool bar too narrow for its buttons,
        // and Qt reads the pictures' format by loading every picture plugin.
        QPointer<ProgramStyle> self(const_cast<ProgramStyle*>(this));
        it = m_shared.insert(key, deferredIcon([self, kind, rightToLeft] {
            QStyleOption direction;
            direction.direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
            if (self)
                return self->QProxyStyle::standardIcon(kind, &direction, nullptr);
            QStyle* style = QApplication::style();
            return style ? style->standardIcon(kind, &direction, nullptr) : QIcon();
        }));
    }
    return *it;
}

} // namespace platform
