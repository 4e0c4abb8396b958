#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

class QMenu;
class QWidget;

namespace platform {

// Mnemonics (the underlined letter of Alt+letter) given at run time, so the texts themselves carry
// none. A '&' already in a text is kept; "&&" is a literal '&' and never a mnemonic.

// The character a text's mnemonic marks, in upper case; a null QChar when it has none.
QChar mnemonicOf(const QString& text);
// The text with every '&' doubled, for a stored text (a name) shown on a button or menu item.
QString literalText(const QString& text);
// The text as a person reads it on its button or menu: without its mnemonic marker, "&&" as '&'.
QString shownText(const QString& text);

// The texts, each with a mnemonic that no other one and nothing in `taken` has: a text's own
// mnemonic where it is free, else its first letter, else the first letter of one of its words,
// else any other letter or digit (before a tab, which starts a menu item's key). A text whose
// characters are all taken gets one another text can trade for another of its own; else it
// stays without.
QStringList withMnemonics(const QStringList& texts, QSet<QChar> taken = {});

// Gives mnemonics to a window: its menu bar's menus first, then its buttons and check boxes, then
// its tabs (a hidden one too), then its labels with a buddy (after pairing them with their fields),
// all clashing with none of them. Each page of a tab or stack control is a scope of its own that
// takes its keys within what those around it left, never beside another page: so a page's keys
// are the same whatever page shows or is open. No label around pages takes a key a command or tab
// of one of them has. What is hidden on purpose takes none, but a part that keeps its keys while
// hidden. A text of several lines takes its key in its last line (its caption, the lines
// above explaining it). A button left without a letter gets Alt and a digit no text has, which its
// tool tip names. Every menu of the window gets its visible items'.
void assignMnemonics(QWidget& window);
void assignMnemonics(QMenu& menu);

// Gives each label without a buddy the input (line, combo, spin, date or text field) it labels
// where the layout says so: the field of its form row, the next item of its row of boxes, or the
// grid cell right of it in its row (with nothing or another label there, the cell below it).
void pairLabelsWithFields(QWidget& area);

// The control shows a value (a code, a number, a stored text): it never takes a mnemonic, and as
// a label it is no field's buddy.
void showsValue(QObject& control);

// The part, hidden, takes its keys all the same (a side bar group's items folded away), so those
// of the rest stay when it shows; what is hidden in it takes none.
void keepsKeysWhileHidden(QWidget& part);

// While it lives, every menu gets its mnemonics when it opens or its items change, every window
// and dialog once it or a part of it was shown (after the show, which may set its texts) or its
// menu bar changed, and a window again when Alt is pressed in it (texts changed since, such as a
// button that says "Anmelden" or "Abmelden"). The key of a hidden tab shows no page.
class MnemonicKeys : public QObject {
public:
    MnemonicKeys();
    ~MnemonicKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void later(QWidget* window);  // once the events of the moment are handled

    QList<QPointer<QWidget>> m_pending;
};

} // namespace platform
