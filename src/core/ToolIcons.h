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

// The one icon of each command the pages and lists share, so a command looks the same wherever it
// stands: adding, deleting (a record or a row of it), editing, printing, refreshing, and showing or
// hiding the details below a list.
QIcon AddIcon();
QIcon DeleteIcon();
QIcon EditIcon();
QIcon PrintIcon();
QIcon RefreshIcon();
QIcon ShowDetailsIcon();
QIcon HideDetailsIcon();
