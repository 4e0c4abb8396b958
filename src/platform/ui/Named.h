#pragma once

#include <QLabel>
#include <QLatin1String>
#include <QObject>

#include <type_traits>

namespace platform {

// The widget (or any object) with its Qt object name set, so tests and tab modules find it by the
// name it has in the code:  Login_BitBtn = named(new QPushButton(panel), "Login_BitBtn");
// A label shows its text as plain text: names and stored texts never turn into markup.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    if constexpr (std::is_base_of_v<QLabel, W>)
        widget->setTextFormat(Qt::PlainText);
    return widget;
}

}  // namespace platform
