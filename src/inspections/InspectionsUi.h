#pragma once

#include <QApplication>
#include <QRegularExpressionValidator>
#include <QString>

#include "platform/ui/DBGrid.h"

namespace platform {
class DBRichMemo;
}

// Small pieces the windows of the inspections library share.
namespace inspectionsui {

// Gives a control its name (its Qt object name is the name the Parts use).
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Lets a line take the digits 0 to 9 only.
inline QValidator* digitsOnly(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// The busy cursor while it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The grid colours of the configuration (row colours and selection).
platform::GridColors configuredGridColors();

// Asks for an RTF file in the user's documents (proposing `proposedName`), writes the memo's text
// there and opens it with the desktop's word processor. A failed write is ignored; nothing is
// opened then.
void openRtfWithOffice(const platform::DBRichMemo& memo, const QString& proposedName);

}  // namespace inspectionsui
