#pragma once

#include <QIcon>
#include <QString>

// The icons of the tool buttons, from the program's own resource (an icon theme copied in at build
// time), so they do not depend on the desktop's theme. Their dark symbols turn light on a dark palette.

// The icon of that theme name ("list-add"); a null icon for a name the resource lacks.
QIcon ToolIcon(const QString& themeName);
// The theme name of what a page's tool button does, read from its name
// ("ToolButton_KontrollenAdd" adds: "list-add"); empty for a name no rule knows.
QString PageButtonIconName(const QString& buttonName);
