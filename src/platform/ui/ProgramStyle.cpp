#include "platform/ui/ProgramStyle.h"

#include <QGuiApplication>

namespace platform {

QIcon ProgramStyle::standardIcon(StandardPixmap kind, const QStyleOption* option, const QWidget* widget) const
{
    if (kind != SP_ToolBarHorizontalExtensionButton && kind != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(kind, option, widget);
    // Of the option the styles read only the direction for these arrows.
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const int key = int(kind) * 2 + (rightToLeft ? 1 : 0);
    auto it = m_shared.find(key);
    if (it == m_shared.end())
        it = m_shared.insert(key, QProxyStyle::standardIcon(kind, option, widget));
    return *it;
}

} // namespace platform
