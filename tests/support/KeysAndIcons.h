#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStringList>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

namespace testsupport {

// A dark palette as a dark desktop gives one, set for the application while it lives.
class DarkPalette {
public:
    DarkPalette() : m_before(QApplication::palette())
    {
        QPalette dark;
        const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), grey(128, 128, 128);
        for (const auto& [role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
                 {QPalette::Window, window},        {QPalette::WindowText, text},     {QPalette::Base, base},
                 {QPalette::AlternateBase, window}, {QPalette::ToolTipBase, base},    {QPalette::ToolTipText, text},
                 {QPalette::Text, text},            {QPalette::Button, window},       {QPalette::ButtonText, text},
                 {QPalette::BrightText, Qt::red},   {QPalette::Link, QColor(42, 130, 218)},
                 {QPalette::Highlight, QColor(42, 130, 218)}, {QPalette::HighlightedText, Qt::white},
                 {QPalette::Light, QColor(80, 80, 80)}, {QPalette::Midlight, QColor(66, 66, 66)},
                 {QPalette::Mid, QColor(40, 40, 40)}, {QPalette::Dark, QColor(25, 25, 25)}, {QPalette::Shadow, Qt::black},
                 {QPalette::PlaceholderText, grey}})
            dark.setColor(role, colour);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(QPalette::Disabled, role, grey);
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(m_before); }
    DarkPalette(const DarkPalette&) = delete;
    DarkPalette& operator=(const DarkPalette&) = delete;

private:
    QPalette m_before;
};

namespace keys {

inline QString nameOf(const QObject* o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// The key a text's '&' marks (upper case), none for "&&".
inline QChar markedKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toUpper();
        ++i;
    }
    return {};
}

// Whether a text has a letter or digit to mark (a sort arrow "▲" has none).
inline bool hasKeyCharacter(const QString& text)
{
    for (const QChar c : text.section(u'\t', 0, 0))
        if (c.isLetterOrNumber())
            return true;
    return false;
}

// Whether a text, without its key, is a value: a colour code, a number or one of the stored texts.
inline bool isValue(const QString& text, const QStringList& stored)
{
    static const QRegularExpression code(QStringLiteral("^(#[0-9A-Fa-f]{3,8}|[-+]?[0-9][0-9.,: ]*)$"));
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QStringLiteral("&&"), QStringLiteral("&"));
    // A label without a buddy shows its '&' as it is.
    return code.match(plain.trimmed()).hasMatch() || stored.contains(plain) || stored.contains(text);
}

// A text that takes a key in a window: a command's (button, check box, menu, menu item), which must have
// one, or a tab's or label's, which has one where a character is free.
struct Keyed {
    QString name;
    QString text;
    bool command = true;
    QString path = {};  // names from the window down, telling apart controls of one name
    bool keyInToolTip = false;  // a command without a letter whose tool tip names its Alt key
};

// The object's names from the window down ("TabSheet_Teile/QLabel#2"): its name, else its class
// and its place among its parent's children of that class.
inline QString pathOf(const QObject* o)
{
    QStringList names;
    for (bool first = true; o && (first || !(o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow())); o = o->parent(), first = false) {
        QString name = o->objectName();
        if (name.isEmpty()) {
            int place = 0;
            if (o->parent())
                for (const QObject* sibling : o->parent()->children()) {
                    if (sibling == o)
                        break;
                    place += sibling->metaObject() == o->metaObject();
                }
            name = QString::fromLatin1(o->metaObject()->className()) + u'#' + QString::number(place);
        }
        names.prepend(name);
    }
    return names.join(u'/');
}

// Each command without a key, each tab or label without one although one of its characters is no
// other's key (nor one of `heldElsewhere`, those the window keeps for what is hidden), each key two texts share and each key inside a value, as "where: text".
inline void checkKeys(const QString& where, const QList<Keyed>& named, QStringList& faults, const QStringList& stored = {},
                      const QSet<QChar>& heldElsewhere = {})
{
    QSet<QChar> keys = heldElsewhere;
    for (const Keyed& k : named)
        keys.insert(markedKey(k.text));
    const auto free = [&keys](const QString& text) {
        for (const QChar c : text.section(u'\t', 0, 0))
            if (c.isLetterOrNumber() && !keys.contains(c.toUpper()))
                return true;
        return false;
    };
    QHash<QChar, QString> seen;
    for (const Keyed& k : named) {
        if (!hasKeyCharacter(k.text))
            continue;
        const QChar key = markedKey(k.text);
        const bool value = isValue(k.text.section(u'\t', 0, 0), stored);
        if (key.isNull() && !value && (k.command ? !k.keyInToolTip : free(k.text)))
            faults << where + QStringLiteral(": no key on ") + k.name + QStringLiteral(" \"") + k.text + u'"';
        else if (key.isNull())
            continue;
        else if (value)
            faults << where + QStringLiteral(": key in the value ") + k.name + QStringLiteral(" \"") + k.text + u'"';
        else if (seen.contains(key))
            faults << where + QStringLiteral(": key ") + key + QStringLiteral(" twice, \"") + seen[key] + QStringLiteral("\" and \"")
                    + k.text + u'"';
        else
            seen.insert(key, k.text);
    }
}

// Whether the widget takes typed or chosen input: a line, combo, spin or date field, or a text field.
inline bool isInput(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// The input the widget is part of (a combo's line), else the widget.
inline QWidget* outermostInput(QWidget* w)
{
    QWidget* found = w;
    for (QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (isInput(up))
            found = up;
    return found;
}

}  // namespace keys

// The labels of the shown window that stand beside an input (the nearest control right of it on
// its line, or else directly below it) without it as their buddy, as "window: label \"text\"";
// a label showing a value (see keys::isValue) labels nothing.
inline QStringList labelsWithoutTheirField(QWidget& window, const QStringList& stored = {})
{
    QList<std::pair<QWidget*, QRect>> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != &window || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (keys::isInput(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
            controls.append({w, QRect(w->mapTo(&window, QPoint(0, 0)), w->size())});
    }
    QStringList faults;
    for (const auto& [w, at] : controls) {
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || !keys::hasKeyCharacter(label->text()) || label->textFormat() == Qt::RichText
            || keys::isValue(label->text(), stored))
            continue;
        const int line = at.center().y();
        QWidget* right = nullptr;
        QWidget* below = nullptr;
        int rightGap = 150, belowGap = label->fontMetrics().height();
        for (const auto& [other, place] : controls) {
            if (other == w || other->isAncestorOf(w))
                continue;
            if (place.top() <= line && place.bottom() >= line && place.left() >= at.right() - 2 && place.left() - at.right() < rightGap)
                right = other, rightGap = place.left() - at.right();
            if (place.top() >= at.bottom() - 2 && place.top() - at.bottom() < belowGap && place.left() <= at.left() + 4
                && place.right() > at.left())
                below = other, belowGap = place.top() - at.bottom();
        }
        // A label right of it is another's; one below may still be its field.
        QWidget* field = right && !qobject_cast<QLabel*>(right) ? right : below;
        if (!field || !keys::isInput(field))
            continue;
        field = keys::outermostInput(field);
        if (label->buddy() != field)
            faults << keys::nameOf(&window) + QStringLiteral(": label ") + keys::nameOf(label) + QStringLiteral(" \"") + label->text()
                          + QStringLiteral("\" without its field ") + keys::nameOf(field) + QStringLiteral(" as buddy");
    }
    return faults;
}

// The shown window's texts that take a key (see mnemonicFaults), with their paths.
inline QList<keys::Keyed> keyedControls(QWidget& window)
{
    QList<keys::Keyed> controls;
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (const QAction* menu : bar->actions())
            if (menu->isVisible() && !menu->text().isEmpty()) {
                const QObject* named = menu->menu() ? static_cast<QObject*>(menu->menu()) : menu;
                controls.append({keys::nameOf(named), menu->text(), true, keys::pathOf(named)});
            }
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Qt's own parts are left out, but for a tab control's tab bar.
        if (!w->isVisible() || w->window() != &window
            || (w->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<QTabBar*>(w)))
            continue;
        QString text;
        bool command = true;
        if (auto* tool = qobject_cast<QToolButton*>(w)) {
            text = tool->toolButtonStyle() == Qt::ToolButtonIconOnly ? QString() : tool->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->buddy() ? label->text() : QString();
            command = false;
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            text = group->isCheckable() ? group->title() : QString();
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && !tabs->tabText(i).isEmpty())
                    controls.append({keys::nameOf(w) + u'/' + QString::number(i), tabs->tabText(i), false,
                                     keys::pathOf(w) + u'/' + QString::number(i)});
        }
        static const QRegularExpression altKey(QStringLiteral("\\(Alt\\+[0-9]\\)$"));
        if (!text.isEmpty())
            controls.append({keys::nameOf(w), text, command, keys::pathOf(w), altKey.match(w->toolTip()).hasMatch()});
    }
    return controls;
}

// What cannot be reached with Alt and a letter in the shown window: a visible button with its
// text shown, check box, checkable group or menu of its menu bar without a key, a tab or a label
// with a buddy without one unless each of its characters is another's key, or any of them with a key
// another has; in each menu of the window, an item the same way. A key inside a value (a colour
// code, a number or one of the stored texts) is a fault too.
inline QStringList mnemonicFaults(QWidget& window, const QStringList& stored = {})
{
    QStringList faults;
    // What is hidden keeps its key (a hidden tab, a folded group, another page): that key is not free.
    QSet<QChar> held;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                held.insert(keys::markedKey(tabs->tabText(i)));
        else if (auto* button = qobject_cast<const QAbstractButton*>(w))
            held.insert(keys::markedKey(button->text()));
        else if (auto* label = qobject_cast<const QLabel*>(w); label && label->buddy())
            held.insert(keys::markedKey(label->text()));
    }
    held.remove(QChar());
    keys::checkKeys(keys::nameOf(&window), keyedControls(window), faults, stored, held);
    for (const QMenu* menu : window.findChildren<QMenu*>()) {
        QList<keys::Keyed> items;
        for (const QAction* item : menu->actions())
            if (item->isVisible() && !item->isSeparator() && !item->text().isEmpty())
                items.append({keys::nameOf(item), item->text()});
        keys::checkKeys(keys::nameOf(menu), items, faults, stored);
    }
    return faults;
}

// The share of the picture's visible pixels whose grey differs from the background's by a fifth
// of the scale or more.
inline double standingOut(const QImage& picture, const QColor& background)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int back = qGray(background.rgb());
    int visible = 0, apart = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 128)
                continue;
            ++visible;
            apart += std::abs(qGray(p) - back) >= 51;
        }
    return visible == 0 ? 1.0 : double(apart) / visible;
}

// The icons of the shown window too close to the palette's window colour to be made out (less
// than a sixth of the picture standing out): on its visible enabled buttons, labels and the items
// of its menus.
inline QStringList illegibleIcons(QWidget& window)
{
    QStringList faults;
    const QColor back = window.palette().color(QPalette::Window);
    const auto check = [&](const QString& name, const QPixmap& picture) {
        if (!picture.isNull() && standingOut(picture.toImage(), back) < 1.0 / 6)
            faults << name + QStringLiteral(": icon too close to the window colour ") + back.name();
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != &window)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->icon().isNull())
            check(keys::nameOf(w), button->icon().pixmap(button->iconSize(), QIcon::Normal, button->isChecked() ? QIcon::On : QIcon::Off));
        else if (auto* label = qobject_cast<QLabel*>(w))
            check(keys::nameOf(w), label->pixmap());
    }
    for (const QMenu* menu : window.findChildren<QMenu*>())
        for (const QAction* item : menu->actions())
            if (item->isVisible() && !item->icon().isNull())
                check(keys::nameOf(menu) + u'/' + keys::nameOf(item), item->icon().pixmap(16, 16));
    return faults;
}

}  // namespace testsupport
