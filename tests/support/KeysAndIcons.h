#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStringList>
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

// Each text without a key although one of its characters is no other's key, and each key two
// texts share, as "where: text".
inline void checkKeys(const QString& where, const QList<std::pair<QString, QString>>& named, QStringList& faults)
{
    QSet<QChar> keys;
    for (const auto& [name, text] : named)
        keys.insert(markedKey(text));
    const auto free = [&keys](const QString& text) {
        for (const QChar c : text.section(u'\t', 0, 0))
            if (c.isLetterOrNumber() && !keys.contains(c.toUpper()))
                return true;
        return false;
    };
    QHash<QChar, QString> seen;
    for (const auto& [name, text] : named) {
        if (!hasKeyCharacter(text))
            continue;
        const QChar key = markedKey(text);
        if (key.isNull() && free(text))
            faults << where + QStringLiteral(": no key on ") + name + QStringLiteral(" \"") + text + u'"';
        else if (key.isNull())
            continue;
        else if (seen.contains(key))
            faults << where + QStringLiteral(": key ") + key + QStringLiteral(" twice, \"") + seen[key] + QStringLiteral("\" and \"")
                    + text + u'"';
        else
            seen.insert(key, text);
    }
}

}  // namespace keys

// What cannot be reached with Alt and a letter in the shown window: a visible button with its
// text shown, check box, checkable group or label with a buddy, or a menu of its menu bar,
// without a key (unless each of its characters is another's key) or with one another of them
// has; in each menu of the window, an item the same way.
inline QStringList mnemonicFaults(QWidget& window)
{
    QStringList faults;
    QList<std::pair<QString, QString>> controls;
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (const QAction* menu : bar->actions())
            if (menu->isVisible() && !menu->text().isEmpty())
                controls.append({keys::nameOf(menu->menu() ? static_cast<QObject*>(menu->menu()) : menu), menu->text()});
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != &window || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QString text;
        if (auto* tool = qobject_cast<QToolButton*>(w))
            text = tool->toolButtonStyle() == Qt::ToolButtonIconOnly ? QString() : tool->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(w))
            text = label->buddy() ? label->text() : QString();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            text = group->isCheckable() ? group->title() : QString();
        if (!text.isEmpty())
            controls.append({keys::nameOf(w), text});
    }
    keys::checkKeys(keys::nameOf(&window), controls, faults);
    for (const QMenu* menu : window.findChildren<QMenu*>()) {
        QList<std::pair<QString, QString>> items;
        for (const QAction* item : menu->actions())
            if (item->isVisible() && !item->isSeparator() && !item->text().isEmpty())
                items.append({keys::nameOf(item), item->text()});
        keys::checkKeys(keys::nameOf(menu), items, faults);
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
