#pragma once

// Whether a window keeps its layout while values are chosen in it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

namespace testsupport {

namespace stablelayout {

// Whether a widget is a field of its own, not a part of a combo box, list or tab bar.
inline bool isField(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QTabBar*>(up))
            return false;
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget)
           || qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QTabWidget*>(widget);
}

inline QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

inline QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QHash<const QWidget*, QRect> fieldPlaces(const QWidget& window)
{
    QHash<const QWidget*, QRect> places;
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (widget->isVisible() && isField(widget, &window))
            places.insert(widget, QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
    return places;
}

// The window as it stands once every layout request of a change is done.
inline void settle(QWidget& window)
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        for (QLayout* layout : window.findChildren<QLayout*>())
            layout->activate();
    }
}

}  // namespace stablelayout

// Every value of every combo box of the shown window chosen in turn, from the first box to the
// last: each field that then stands elsewhere or has another size than before the first choice,
// as "box = value: field before -> now", a line each (empty when nothing moved).
inline QString fieldsMovedByChoices(QWidget& window)
{
    using namespace stablelayout;
    settle(window);
    const QHash<const QWidget*, QRect> before = fieldPlaces(window);
    QStringList moved;
    QSet<std::pair<const QWidget*, const QWidget*>> seen;
    int boxes = 0;
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        if (!box->isVisible() || !box->isEnabled() || !isField(box, &window))
            continue;
        ++boxes;
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            settle(window);
            const QHash<const QWidget*, QRect> now = fieldPlaces(window);
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                if (before.contains(it.key()) && before.value(it.key()) != it.value() && !seen.contains({box, it.key()})) {
                    seen.insert({box, it.key()});  // the first value that moves a field is enough
                    moved << QStringLiteral("%1 = '%2': %3 %4 -> %5")
                                 .arg(nameOf(box), box->itemText(i), nameOf(it.key()), rectText(before.value(it.key())), rectText(it.value()));
                }
        }
    }
    if (boxes == 0)
        moved << QStringLiteral("no combo box to choose in");
    return moved.join(u'\n');
}

}  // namespace testsupport
