#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QAbstractButton;
class QWidget;

namespace platform {

// The key as the program's language names it: "Strg+P", "Einfg", "Entf"; "Ctrl+P", "Ins", "Del".
QString keyText(const QKeySequence& key);

// Names the key in the button's tool tip ("Hinzufügen (Einfg)"): in the one it has and in every
// one it is given later. A button without a tool tip gets none.
void showKeyInToolTip(QAbstractButton& button, const QKeySequence& key);

// Keys for the commands of the tool bars beside the lists of an area (a page): while the focus is
// on one of a command's lists, its key clicks its button, when the button is visible and enabled;
// the button's tool tip names the key. The lists are named by their object names and found in the
// area when the focus reaches them, so one made later counts too.
class ListKeys : public QObject {
public:
    explicit ListKeys(QWidget& area);

    void add(QAbstractButton& button, const QKeySequence& key, const QStringList& lists);

    // The key that clicks the button and the names of the lists it works from; empty when none.
    static QKeySequence keyOf(const QAbstractButton& button);
    static QStringList listsOf(const QAbstractButton& button);

private:
    struct Command {
        QPointer<QAbstractButton> button;
        QKeySequence key;
        QStringList lists;
    };
    void focusMoved(QWidget* now);
    void attach(QWidget& list);  // the shortcuts of every command of the list
    void addShortcut(QWidget& list, const Command& command);

    QWidget& m_area;
    QList<Command> m_commands;
    QSet<const QWidget*> m_attached;
};

}  // namespace platform
