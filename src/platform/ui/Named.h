#pragma once

#include <QLatin1String>
#include <QObject>

namespace platform {

// The widget (or any object) with its Qt object name set, so tests and tab modules find it by the
// name it has in the code:  Login_BitBtn = named(new QPushButton(panel), "Login_BitBtn");
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace platform
