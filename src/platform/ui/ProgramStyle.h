#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace platform {

// The program's application style: the platform's default style, which it paints with unchanged,
// but the icons Qt asks of it for every tool bar (the extension button each one makes, shown only
// when its buttons do not fit) are made once and shared, not decoded again for each tool bar.
class ProgramStyle : public QProxyStyle {
public:
    ProgramStyle() = default;

    QIcon standardIcon(StandardPixmap kind, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> m_shared;  // by kind and layout direction
};

} // namespace platform
