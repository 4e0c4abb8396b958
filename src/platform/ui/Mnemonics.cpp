#include "platform/ui/Mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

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

// The text with a mnemonic on a character `taken` lacks, which it then holds; unchanged when
// every character of the text is taken.
QString given(const QString& text, QSet<QChar>& taken)
{
    QList<qsizetype> first, wordStarts, others;
    bool afterLetter = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t')
            break;
        if (c == u'&') {  // "&&": a literal '&'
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
    for (const QList<qsizetype>* tier : {&first, &wordStarts, &others}) {
        for (const qsizetype i : *tier) {
            const QChar key = text[i].toUpper();
            if (taken.contains(key))
                continue;
            taken.insert(key);
            QString out = text;
            out.insert(i, u'&');
            return out;
        }
    }
    return text;
}

// What takes a mnemonic in a window: a text on a button, a check box, a checkable group or a
// label with a buddy, or a menu bar's menu.
QString textOf(QObject* object)
{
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

void setTextOf(QObject* object, const QString& text)
{
    if (auto* action = qobject_cast<QAction*>(object))
        action->setText(text);
    else if (auto* tool = qobject_cast<QToolButton*>(object); tool && tool->defaultAction())
        tool->defaultAction()->setIconText(text);  // a tool button shows its action's icon text
    else if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(object))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(object))
        group->setTitle(text);
}

// The widgets of `area` that take a mnemonic, in the window's order (a menu bar's menus first),
// and the pages of the stacks in it, which are scopes of their own. Other windows are left out.
void collect(QWidget* area, QList<QObject*>& members, QList<QWidget*>& pages)
{
    for (QObject* child : area->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            const QList<QAction*> menus = bar->actions();
            for (qsizetype i = 0; i < menus.size(); ++i)
                members.insert(i, menus[i]);
            continue;
        }
        members << widget;
        if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
            for (int i = 0; i < stack->count(); ++i)
                pages << stack->widget(i);
            continue;
        }
        collect(widget, members, pages);
    }
}

void assignTo(const QList<QObject*>& members, QSet<QChar>& taken)
{
    QList<QObject*> named;
    QStringList texts;
    for (QObject* member : members) {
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

void assignScope(QWidget* area, QSet<QChar> taken)
{
    QList<QObject*> members;
    QList<QWidget*> pages;
    collect(area, members, pages);
    assignTo(members, taken);
    for (QWidget* page : pages)
        assignScope(page, taken);
}

}  // namespace

QChar mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].isSpace() ? QChar() : text[i + 1].toUpper();
    }
    return {};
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
    for (const qsizetype i : open)
        out[i] = given(out[i], taken);
    return out;
}

void assignMnemonics(QWidget& window)
{
    assignScope(&window, {});
    for (QMenu* menu : window.findChildren<QMenu*>())
        assignMnemonics(*menu);
}

void assignMnemonics(QMenu& menu)
{
    QList<QObject*> items;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            items << action;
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
