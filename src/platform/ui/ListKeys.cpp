/*
 * Gives tool-bar buttons keys that work while the focus is in named lists, and names those keys in
 * the tool tips. ListKeys records each command, stores its key and lists on the button as dynamic
 * properties, and makes one QShortcut per command and list that fires only while the focus is
 * inside that list. A list is attached when add finds it in the area, or later when the focus
 * enters it. m_attached keeps a list from getting the same shortcuts twice and drops a list once
 * it is destroyed.
 */
#include "platform/ui/ListKeys.h"

#include "platform/ui/UiStrings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QShortcut>

namespace platform {

namespace {

// Dynamic property names under which add stores a button's key and lists, read back by keyOf and
// listsOf.
constexpr const char* keyProperty = "karvexListKey";
constexpr const char* listsProperty = "karvexListKeyLists";

// Keeps the key at the end of its button's tool tip whenever the tool tip is set.
class ToolTipKey : public QObject {
public:
    // Parented to the button, so it is deleted with it.
    ToolTipKey(QAbstractButton& button, const QKeySequence& key) : QObject(&button), m_key(key)
    {
        button.installEventFilter(this);
        update(button);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTipChange)
            update(*static_cast<QAbstractButton*>(watched));
        return false;
    }

private:
    void update(QAbstractButton& button)
    {
        const QString tip = button.toolTip();
        const QString named = QStringLiteral(" (") + keyText(m_key) + u')';
        // An empty tip stays empty, and a tip that already ends with the key is left as it is, so
        // it is never suffixed twice.
        if (!tip.isEmpty() && !tip.endsWith(named))
            button.setToolTip(tip + named);  // the change it sends comes back here and ends
    }

    QKeySequence m_key;
};

}  // namespace

QString keyText(const QKeySequence& key)
{
    const std::pair<const char*, const ResourceString*> names[] = {
        {"Ctrl", &rskeyctrl},     {"Shift", &rskeyshift},   {"Ins", &rskeyinsert},
        {"Del", &rskeydelete},    {"Return", &rskeyreturn},
    };
    // The portable text is split at '+' and each modifier or key named in the table is replaced by
    // its localised name; other parts such as "P" or "F2" stay as they are.
    QStringList parts = key.toString(QKeySequence::PortableText).split(u'+');
    for (QString& part : parts)
        for (const auto& [portable, name] : names)
            if (part == QLatin1String(portable))
                part = name->text();
    return parts.join(u'+');
}

void showKeyInToolTip(QAbstractButton& button, const QKeySequence& key)
{
    new ToolTipKey(button, key);
}

ListKeys::ListKeys(QWidget& area) : QObject(&area), m_area(area)
{
    // this is the connection's context, so the connection ends when ListKeys is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

void ListKeys::add(QAbstractButton& button, const QKeySequence& key, const QStringList& lists)
{
    button.setProperty(keyProperty, key);
    button.setProperty(listsProperty, lists);
    showKeyInToolTip(button, key);
    m_commands.append({&button, key, lists});
    // For a list already attached only this command's shortcut is added; a list found but not
    // attached gets every command's shortcuts through attach, this one included. A list not found
    // yet is attached later by focusMoved.
    for (const QString& name : lists)
        if (QWidget* list = m_area.findChild<QWidget*>(name); list && m_attached.contains(list))
            addShortcut(*list, m_commands.last());
        else if (list)
            attach(*list);
}

QKeySequence ListKeys::keyOf(const QAbstractButton& button)
{
    return button.property(keyProperty).value<QKeySequence>();
}

QStringList ListKeys::listsOf(const QAbstractButton& button)
{
    return button.property(listsProperty).toStringList();
}

void ListKeys::focusMoved(QWidget* now)
{
    // Walks from the focused widget up to the area, so focus on a widget inside a list also
    // attaches the list; widgets without an object name are skipped.
    for (QWidget* w = now; w && w != &m_area; w = w->parentWidget())
        if (!m_attached.contains(w) && !w->objectName().isEmpty())
            for (const Command& command : std::as_const(m_commands))
                if (command.lists.contains(w->objectName())) {
                    attach(*w);
                    break;
                }
}

void ListKeys::attach(QWidget& list)
{
    // Lists outside the area are never attached.
    if (m_attached.contains(&list) || !m_area.isAncestorOf(&list))
        return;
    m_attached.insert(&list);
    // Drops the pointer when the list is destroyed, so m_attached never holds a destroyed list.
    connect(&list, &QObject::destroyed, this, [this, gone = &list] { m_attached.remove(gone); });
    for (const Command& command : std::as_const(m_commands))
        if (command.lists.contains(list.objectName()))
            addShortcut(list, command);
}

void ListKeys::addShortcut(QWidget& list, const Command& command)
{
    // Parented to the list with WidgetWithChildrenShortcut, so the key fires only while the focus
    // is in the list or one of its children.
    auto* shortcut = new QShortcut(command.key, &list, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [button = command.button] {
        // The QPointer is null once the button is deleted; hidden or disabled buttons ignore the
        // key.
        if (button && button->isVisible() && button->isEnabled())
            button->click();
    });
}

}  // namespace platform
