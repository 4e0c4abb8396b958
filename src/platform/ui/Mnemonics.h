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
// else any other letter or digit (before a tab, which starts a menu item's key). A text with
// no free character stays without.
QStringList withMnemonics(const QStringList& texts, QSet<QChar> taken = {});

// Gives mnemonics to a window: its menu bar's menus first, then its buttons, check boxes and
// labels with a buddy, all clashing with none of them; each page of a tab or stack control is
// a scope of its own beside what stays visible around it. Every menu of the window gets its items'.
void assignMnemonics(QWidget& window);
void assignMnemonics(QMenu& menu);

// While it lives, every menu gets its mnemonics when it opens or its items change, every window
// and dialog once it or a part of it was shown (after the show, which may set its texts) or its
// menu bar changed, and a window again when Alt is pressed in it (texts changed since, such as a
// button that says "Anmelden" or "Abmelden").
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
