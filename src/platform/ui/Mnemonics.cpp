#include "platform/ui/Mnemonics.h"

#include "platform/ui/ListKeys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QShortcutEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The text without its mnemonic ("&&" kept).
QString withoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            out += QStringLiteral("&&");
            ++i;
        }
    }
    return out;
}

// The positions a mnemonic may take in the text, in the order they are tried: its first letter
// or digit, the first of each further word, any other (before a tab; "&&" is a literal '&').
QList<qsizetype> candidates(const QString& text)
{
    QList<qsizetype> first, wordStarts, others;
    bool afterLetter = false;
    // Of a text of several lines only the last, the caption beside its field: those above explain.
    for (qsizetype i = text.lastIndexOf(u'\n') + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t')
            break;
        if (c == u'&') {
            ++i;
            afterLetter = false;
            continue;
        }
        if (!c.isLetterOrNumber()) {
            afterLetter = false;
            continue;
        }
        (first.isEmpty() && wordStarts.isEmpty() && others.isEmpty() ? first : !afterLetter ? wordStarts : others) << i;
        afterLetter = true;
    }
    return first + wordStarts + others;
}

// Gives text `i` a free key at one of its positions, moving a key another text holds to another
// free position of that one where this is the only way (an augmenting path): each text keyed
// in `at` by position, `holder` naming the text of each key, `fixed` the keys of none of them.
bool place(qsizetype i, const QStringList& texts, QList<qsizetype>& at, QHash<QChar, qsizetype>& holder, const QSet<QChar>& fixed,
           QSet<QChar>& visited)
{
    for (const qsizetype position : candidates(texts[i])) {
        const QChar key = texts[i][position].toUpper();
        if (fixed.contains(key) || visited.contains(key))
            continue;
        visited.insert(key);
        if (holder.contains(key) && !place(holder[key], texts, at, holder, fixed, visited))
            continue;
        at[i] = position;
        holder.insert(key, i);
        return true;
    }
    return false;
}

constexpr const char* valueProperty = "karvexShowsValue";
constexpr const char* keepsKeysProperty = "karvexKeepsKeysWhileHidden";

// What takes a mnemonic in a window: a control, a menu bar's menu, or a tab of a tab bar.
struct Member {
    QObject* object;
    int tab = -1;
};

// The text of what takes a mnemonic: a button, a check box, a checkable group, a label with a
// buddy, a menu bar's menu or a tab.
QString textOf(const Member& member)
{
    QObject* object = member.object;
    if (object->property(valueProperty).toBool())
        return {};
    if (member.tab >= 0)
        return static_cast<QTabBar*>(object)->tabText(member.tab);
    if (auto* action = qobject_cast<QAction*>(object))
        return action->text();
    if (auto* tool = qobject_cast<QToolButton*>(object))
        return tool->toolButtonStyle() == Qt::ToolButtonIconOnly ? QString() : tool->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(object)) {
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        return label->buddy() && !rich ? label->text() : QString();
    }
    if (auto* group = qobject_cast<QGroupBox*>(object))
        return group->isCheckable() ? group->title() : QString();
    return {};
}

void setTextOf(const Member& member, const QString& text)
{
    QObject* object = member.object;
    if (member.tab >= 0)
        static_cast<QTabBar*>(object)->setTabText(member.tab, text);
    else if (auto* action = qobject_cast<QAction*>(object))
        action->setText(text);
    else if (auto* tool = qobject_cast<QToolButton*>(object); tool && tool->defaultAction())
        tool->defaultAction()->setIconText(text);  // a tool button shows its action's icon text
    else if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(text);
        // The key's letter is drawn underlined, apart from its neighbours and so without the
        // kerning the label's size counts: measured without kerning, the size holds the text as
        // drawn ("To" would show as "Tc").
        if (label->font().kerning()) {
            QFont unkerned = label->font();
            unkerned.setKerning(false);
            label->setFont(unkerned);
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(object))
        group->setTitle(text);
}

// The widgets of `area` that take a mnemonic, in the window's order (a menu bar's menus first),
// and the pages of the stacks in it, which are scopes of their own. Other windows are left out.
void collect(QWidget* area, QList<Member>& members, QList<QWidget*>& pages)
{
    for (QObject* child : area->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // One hidden on purpose gets its keys when it shows, but one that keeps them while hidden.
        if (!widget || widget->isWindow()
            || (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)
                && !widget->property(keepsKeysProperty).toBool()))
            continue;
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            qsizetype at = 0;
            for (QAction* menu : bar->actions())
                if (menu->isVisible())
                    members.insert(at++, {menu});
            continue;
        }
        // A hidden tab keeps its key: the others' stay when it shows.
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                members << Member{tabs, i};
            continue;
        }
        members << Member{widget};
        if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
            for (int i = 0; i < stack->count(); ++i)
                pages << stack->widget(i);
            continue;
        }
        collect(widget, members, pages);
    }
}

void assignTo(const QList<Member>& members, QSet<QChar>& taken)
{
    QList<Member> named;
    QStringList texts;
    for (const Member& member : members) {
        const QString text = textOf(member);
        if (text.isEmpty())
            continue;
        named << member;
        texts << text;
    }
    const QStringList assigned = withMnemonics(texts, taken);
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (assigned[i] != texts[i])
            setTextOf(named[i], assigned[i]);
        if (const QChar key = mnemonicOf(assigned[i]); !key.isNull())
            taken.insert(key);
    }
}

// The ranks in which a scope's members are served: commands, then tabs, then labels.
enum Rank { Commands, Tabs, Labels, RankCount };

// What of an area takes mnemonics, by rank, and its pages.
struct Scope {
    QList<Member> ranks[RankCount];
    QList<Scope> pages;
};

Scope scopeOf(QWidget* area)
{
    QList<Member> members;
    QList<QWidget*> pages;
    collect(area, members, pages);
    Scope scope;
    for (const Member& member : members)
        scope.ranks[member.tab >= 0 ? Tabs : qobject_cast<QLabel*>(member.object) ? Labels : Commands] << member;
    for (QWidget* page : pages)
        scope.pages << scopeOf(page);
    return scope;
}

// The keys the scope's own members of the ranks [from, to] hold.
QSet<QChar> keysOf(const Scope& scope, Rank from, Rank to)
{
    QSet<QChar> keys;
    for (int r = from; r <= to; ++r)
        for (const Member& member : scope.ranks[r])
            if (const QChar key = mnemonicOf(textOf(member)); !key.isNull())
                keys.insert(key);
    return keys;
}

// The keys the commands and tabs of every page of the scope and the pages in them hold.
QSet<QChar> pageCommandKeys(const Scope& scope)
{
    QSet<QChar> keys;
    for (const Scope& page : scope.pages)
        keys.unite(keysOf(page, Commands, Tabs)).unite(pageCommandKeys(page));
    return keys;
}

// The index of the '&' that marks the text's mnemonic, -1 for none.
qsizetype markAt(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return i;
        ++i;
    }
    return -1;
}

// The members of the rank still without a key take one that a member of the scope ranked before
// them or beside them gives up for another of its own characters, so each keeps one; the menu
// bar's menus and the `fixed` keys stay.
void tradeFor(const Scope& scope, Rank rank, QSet<QChar> fixed)
{
    QList<Member> members;
    QStringList plain;
    QList<qsizetype> at;
    QHash<QChar, qsizetype> holder;
    QList<qsizetype> open;
    for (int r = Commands; r <= rank; ++r)
        for (const Member& member : scope.ranks[r]) {
            const QString text = textOf(member);
            if (text.isEmpty())
                continue;
            const qsizetype mark = markAt(text);
            if (qobject_cast<QAction*>(member.object)) {
                if (mark >= 0)
                    fixed.insert(text[mark + 1].toUpper());
                continue;
            }
            if (mark < 0 && r < rank)
                continue;
            if (mark < 0)
                open << members.size();
            else
                holder.insert(text[mark + 1].toUpper(), members.size());
            members << member;
            plain << withoutMnemonic(text);
            at << mark;
        }
    if (open.isEmpty())
        return;
    const QList<qsizetype> before = at;
    for (const qsizetype i : open) {
        QSet<QChar> visited;
        place(i, plain, at, holder, fixed, visited);
    }
    for (qsizetype i = 0; i < members.size(); ++i)
        if (at[i] != before[i])
            setTextOf(members[i], QString(plain[i]).insert(at[i], u'&'));
}

// A scope's commands and then its tabs take keys besides the `taken` ones around it, trading among
// themselves where none is left; then each of its pages the same within what they left. So they
// keep their keys whatever page shows and whatever the others hold.
void assignCommandsAndTabs(const Scope& scope, const QSet<QChar>& taken)
{
    QSet<QChar> keys = taken;
    assignTo(scope.ranks[Commands], keys);
    assignTo(scope.ranks[Tabs], keys);
    tradeFor(scope, Tabs, taken);
    keys = taken;
    keys.unite(keysOf(scope, Commands, Tabs));
    for (const Scope& page : scope.pages)
        assignCommandsAndTabs(page, keys);
}

// Then its labels, each with a key none of the scope's commands and tabs nor any of its pages' has,
// then the labels of each page within what is left.
void assignLabels(const Scope& scope, const QSet<QChar>& taken)
{
    QSet<QChar> fixed = taken;
    fixed.unite(pageCommandKeys(scope));
    QSet<QChar> keys = fixed;
    keys.unite(keysOf(scope, Commands, Tabs));
    assignTo(scope.ranks[Labels], keys);
    tradeFor(scope, Labels, fixed);
    keys = taken;
    keys.unite(keysOf(scope, Commands, Labels));
    for (const Scope& page : scope.pages)
        assignLabels(page, keys);
}

constexpr const char* digitKeyName = "karvexDigitKey";

void collectCommands(const Scope& scope, QList<QAbstractButton*>& commands, QSet<QChar>& keys)
{
    keys.unite(keysOf(scope, Commands, Labels));
    for (const Member& member : scope.ranks[Commands])
        if (auto* button = qobject_cast<QAbstractButton*>(member.object); button && !textOf(member).isEmpty())
            commands << button;
    for (const Scope& page : scope.pages)
        collectCommands(page, commands, keys);
}

bool hasKeyCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A command left without a letter keeps a key all the same: Alt and a digit no text of the window
// has, which its tool tip names.
void keepKeysByDigits(const Scope& scope)
{
    QList<QAbstractButton*> commands;
    QSet<QChar> used;
    collectCommands(scope, commands, used);
    QList<QAbstractButton*> open;
    for (QAbstractButton* button : std::as_const(commands)) {
        auto* own = button->findChild<QShortcut*>(QLatin1String(digitKeyName), Qt::FindDirectChildrenOnly);
        const bool needs = mnemonicOf(button->text()).isNull() && hasKeyCharacter(button->text());
        const QChar digit = own ? QChar(u'0' + (own->key()[0].key() - Qt::Key_0)) : QChar();
        if (own && (!needs || used.contains(digit))) {
            delete own;
            own = nullptr;
        }
        if (own)
            used.insert(digit);
        else if (needs)
            open << button;
    }
    for (QAbstractButton* button : std::as_const(open))
        for (const QChar digit : QStringLiteral("1234567890")) {
            if (used.contains(digit))
                continue;
            used.insert(digit);
            const QKeySequence key(Qt::ALT | Qt::Key(Qt::Key_0 + digit.digitValue()));
            auto* shortcut = new QShortcut(key, button);
            shortcut->setObjectName(QLatin1String(digitKeyName));
            QObject::connect(shortcut, &QShortcut::activated, button, [button] {
                if (button->isVisible() && button->isEnabled()) {
                    button->setFocus(Qt::ShortcutFocusReason);
                    button->click();
                }
            });
            if (button->toolTip().isEmpty())
                button->setToolTip(shownText(button->text()));
            showKeyInToolTip(*button, key);
            break;
        }
}

bool isInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget);
}

// The input a layout item holds: its widget, or the first widget of its layout (a field with a
// button beside it).
QWidget* inputOf(QLayoutItem* item)
{
    if (!item)
        return nullptr;
    QWidget* widget = item->widget();
    if (!widget && item->layout() && item->layout()->count() > 0)
        widget = item->layout()->itemAt(0)->widget();
    return widget && isInput(widget) ? widget : nullptr;
}

// The item of the grid that starts at the cell, none when one from another row or column covers it.
QLayoutItem* startingAt(QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid->itemAtPosition(row, column);
    int itemRow = -1, itemColumn = -1, rows = 0, columns = 0;
    if (item)
        grid->getItemPosition(grid->indexOf(item), &itemRow, &itemColumn, &rows, &columns);
    return itemRow == row && itemColumn == column ? item : nullptr;
}

void pairWith(QLayoutItem* labelItem, QWidget* field)
{
    auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
    if (label && field && !label->buddy() && !label->property(valueProperty).toBool())
        label->setBuddy(field);
}

}  // namespace

void pairLabelsWithFields(QWidget& area)
{
    for (QFormLayout* form : area.findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row)
            pairWith(form->itemAt(row, QFormLayout::LabelRole), inputOf(form->itemAt(row, QFormLayout::FieldRole)));
    // In a row of boxes, the field right after it.
    for (QBoxLayout* row : area.findChildren<QBoxLayout*>())
        if (row->direction() == QBoxLayout::LeftToRight || row->direction() == QBoxLayout::RightToLeft)
            for (int i = 0; i + 1 < row->count(); ++i)
                pairWith(row->itemAt(i), inputOf(row->itemAt(i + 1)));
    for (QGridLayout* grid : area.findChildren<QGridLayout*>())
        for (int i = 0; i < grid->count(); ++i) {
            int row, column, rows, columns;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            // The field right of it, or, with nothing or another label there, the one below it.
            QLayoutItem* right = grid->itemAtPosition(row, column + columns);
            QWidget* field = inputOf(startingAt(grid, row, column + columns));
            if (!field && (!right || qobject_cast<QLabel*>(right->widget())))
                field = inputOf(startingAt(grid, row + rows, column));
            pairWith(grid->itemAt(i), field);
        }
}

void showsValue(QObject& control)
{
    control.setProperty(valueProperty, true);
}

void keepsKeysWhileHidden(QWidget& part)
{
    part.setProperty(keepsKeysProperty, true);
}

QChar mnemonicOf(const QString& text)
{
    const qsizetype mark = markAt(text);
    return mark < 0 || text[mark + 1].isSpace() ? QChar() : text[mark + 1].toUpper();
}

QString shownText(const QString& text)
{
    return withoutMnemonic(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString literalText(const QString& text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&&"));
    return out;
}

QStringList withMnemonics(const QStringList& texts, QSet<QChar> taken)
{
    QStringList out = texts;
    QList<qsizetype> open;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QChar own = mnemonicOf(texts[i]);
        if (!own.isNull() && !taken.contains(own)) {
            taken.insert(own);
            continue;
        }
        if (!own.isNull())
            out[i] = withoutMnemonic(texts[i]);
        open << i;
    }
    // The open texts take the first free of their positions; one left without takes a key another
    // open text can give up for one of its other positions.
    QStringList plain;
    for (const qsizetype i : open)
        plain << out[i];
    QList<qsizetype> at(plain.size(), -1);
    QHash<QChar, qsizetype> holder;
    for (qsizetype i = 0; i < plain.size(); ++i)
        for (const qsizetype position : candidates(plain[i]))
            if (const QChar key = plain[i][position].toUpper(); !taken.contains(key) && !holder.contains(key)) {
                at[i] = position;
                holder.insert(key, i);
                break;
            }
    for (qsizetype i = 0; i < plain.size(); ++i)
        if (at[i] < 0) {
            QSet<QChar> visited;
            place(i, plain, at, holder, taken, visited);
        }
    for (qsizetype i = 0; i < plain.size(); ++i)
        if (at[i] >= 0)
            out[open[i]] = plain[i].insert(at[i], u'&');
    return out;
}

void assignMnemonics(QWidget& window)
{
    pairLabelsWithFields(window);
    const Scope scope = scopeOf(&window);
    assignCommandsAndTabs(scope, {});
    assignLabels(scope, {});
    keepKeysByDigits(scope);
    for (QMenu* menu : window.findChildren<QMenu*>())
        assignMnemonics(*menu);
}

void assignMnemonics(QMenu& menu)
{
    QList<Member> items;
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->isVisible())
            items << Member{action};
    QSet<QChar> taken;
    assignTo(items, taken);
}

MnemonicKeys::MnemonicKeys()
{
    qApp->installEventFilter(this);
}

MnemonicKeys::~MnemonicKeys()
{
    qApp->removeEventFilter(this);
}

bool MnemonicKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        // A menu is given its keys before it pops up; a window once its own show or activation
        // (which may set its texts) is done, and again when a page or panel of it shows.
        if (auto* menu = qobject_cast<QMenu*>(watched))
            assignMnemonics(*menu);
        else if (watched->isWidgetType())
            later(static_cast<QWidget*>(watched)->window());
        break;
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
        if (qobject_cast<QMenu*>(watched))
            later(static_cast<QWidget*>(watched));
        else if (auto* bar = qobject_cast<QMenuBar*>(watched))
            later(bar->window());
        break;
    case QEvent::Shortcut:
        // A hidden tab keeps its key for when it shows; till then the key shows no page.
        if (auto* tabs = qobject_cast<QTabBar*>(watched)) {
            const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
            for (int i = 0; i < tabs->count(); ++i)
                if (!tabs->isTabVisible(i) && QKeySequence::mnemonic(tabs->tabText(i)) == key)
                    return true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt && watched->isWidgetType())
            assignMnemonics(*static_cast<QWidget*>(watched)->window());
        break;
    default:
        break;
    }
    return false;
}

void MnemonicKeys::later(QWidget* window)
{
    if (!window || (!qobject_cast<QMenu*>(window) && window->windowType() != Qt::Window && window->windowType() != Qt::Dialog))
        return;
    if (m_pending.isEmpty())
        QTimer::singleShot(0, this, [this] {
            const QList<QPointer<QWidget>> pending = std::exchange(m_pending, {});
            for (const QPointer<QWidget>& window : pending) {
                if (!window)
                    continue;
                if (auto* menu = qobject_cast<QMenu*>(window.data()))
                    assignMnemonics(*menu);
                else
                    assignMnemonics(*window);
            }
        });
    if (!m_pending.contains(window))
        m_pending << window;
}

} // namespace platform
