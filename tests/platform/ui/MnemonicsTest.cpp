#include "platform/ui/Mnemonics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QStringList texts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* text : list)
        out << QString::fromUtf8(text);
    return out;
}

TEST(Mnemonics, EachTextGetsAFreeCharacterFirstLetterThenWordStartsThenAnyOther)
{
    const struct {
        const char* what;
        QStringList in;
        QString taken;
        QStringList out;
    } cases[] = {
        {"first letters", texts({"Speichern", "Drucken"}), {}, texts({"&Speichern", "&Drucken"})},
        {"a word start before other letters", texts({"Neu", "Neuer Eintrag"}), {}, texts({"&Neu", "Neuer &Eintrag"})},
        {"any letter when the word starts clash", texts({"Speichern", "Schließen"}), {}, texts({"&Speichern", "S&chließen"})},
        {"case does not matter", texts({"ändern", "Ändern"}), {}, texts({"&ändern", "Ä&ndern"})},
        {"umlauts are characters of their own", texts({"Übernehmen", "Uhrzeit"}), {}, texts({"&Übernehmen", "&Uhrzeit"})},
        {"an own mnemonic is kept and reserved", texts({"Abmelden", "Ab&bruch"}), {}, texts({"&Abmelden", "Ab&bruch"})},
        {"a clashing own mnemonic moves", texts({"&Ja", "&Jahr"}), {}, texts({"&Ja", "J&ahr"})},
        {"an own mnemonic clashing with one taken moves", texts({"&Programm"}), "P", texts({"P&rogramm"})},
        {"a literal && is no mnemonic", texts({"R&&D", "Rechnung"}), {}, texts({"&R&&D", "R&echnung"})},
        {"the character after a literal && starts a word", texts({"Abend", "A&&B"}), {}, texts({"&Abend", "A&&&B"})},
        {"digits", texts({"1 Tag", "1 Woche"}), {}, texts({"&1 Tag", "1 &Woche"})},
        {"a menu item's key after the tab is not taken", texts({"Anmelden\tCtrl+L", "Ab\tCtrl+L", "Alles"}), {},
         texts({"&Anmelden\tCtrl+L", "A&b\tCtrl+L", "A&lles"})},
        {"every character taken: no mnemonic", texts({"AB", "ab", "ba"}), "A", texts({"A&B", "ab", "ba"})},
        {"texts without characters", texts({"", "...", "-"}), {}, texts({"", "...", "-"})},
    };
    for (const auto& c : cases) {
        QSet<QChar> taken;
        for (const QChar key : c.taken)
            taken.insert(key);
        EXPECT_EQ(platform::withMnemonics(c.in, taken), c.out) << c.what;
    }
}

TEST(Mnemonics, MnemonicOfAndLiteralText)
{
    const struct {
        const char* text;
        QChar key;
    } cases[] = {
        {"&Datei", u'D'}, {"Ab&bruch", u'B'}, {"R&&D", QChar()}, {"a&&&b", u'B'},
        {"Ende&", QChar()}, {"& x", QChar()}, {"", QChar()}, {"&über", QChar(0xDC)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::mnemonicOf(QString::fromUtf8(c.text)), c.key) << c.text;
    const QString name = QStringLiteral("Müller & Söhne");
    EXPECT_EQ(platform::literalText(name), QStringLiteral("Müller && Söhne"));
    EXPECT_TRUE(platform::mnemonicOf(platform::literalText(QStringLiteral("A&B"))).isNull());
    EXPECT_EQ(platform::withMnemonics({platform::literalText(name)}), QStringList{QStringLiteral("&Müller && Söhne")});
}

// A main window as the program builds one: a menu bar, buttons around a tab control and on its
// pages, a label with a buddy and one without, an icon-only tool button.
struct Window {
    QMainWindow window;
    QMenu* programm = window.menuBar()->addMenu(QStringLiteral("Programm"));
    QMenu* info = window.menuBar()->addMenu(QStringLiteral("Info"));
    QAction* login = programm->addAction(QStringLiteral("Anmelden\tCtrl+L"));
    QAction* logout = programm->addAction(QStringLiteral("Abmelden"));
    QAction* site = programm->addAction(platform::literalText(QStringLiteral("Lager & Co")));
    QWidget* central = new QWidget;
    QPushButton* pruefen = new QPushButton(QStringLiteral("Prüfen"));
    QPushButton* nachricht = new QPushButton(QStringLiteral("Nachricht"));
    QLabel* nameLabel = new QLabel(QStringLiteral("Name"));
    QLineEdit* name = new QLineEdit;
    QLabel* plain = new QLabel(QStringLiteral("Nur Text"));
    QToolButton* iconOnly = new QToolButton;
    QTabWidget* tabs = new QTabWidget;
    QPushButton* newOnFirst = new QPushButton(QStringLiteral("Neu"));
    QPushButton* newOnSecond = new QPushButton(QStringLiteral("Neu"));

    Window()
    {
        auto* layout = new QVBoxLayout(central);
        for (QWidget* w : std::initializer_list<QWidget*>{pruefen, nameLabel, name, plain, iconOnly, tabs, nachricht})
            layout->addWidget(w);
        nameLabel->setBuddy(name);
        iconOnly->setText(QStringLiteral("Symbol"));
        for (QPushButton* b : {newOnFirst, newOnSecond}) {
            auto* page = new QWidget;
            (new QVBoxLayout(page))->addWidget(b);
            tabs->addTab(page, QStringLiteral("Seite"));
        }
        window.setCentralWidget(central);
    }
};

TEST(Mnemonics, AWindowsMenusButtonsAndBuddiesGetMnemonicsPagesEachAScopeOfTheirOwn)
{
    Window w;
    platform::assignMnemonics(w.window);
    EXPECT_EQ(w.programm->title(), "&Programm");
    EXPECT_EQ(w.info->title(), "&Info");
    EXPECT_EQ(w.pruefen->text(), "P&rüfen");   // after the menu bar's P
    EXPECT_EQ(w.nameLabel->text(), "&Name");
    EXPECT_EQ(w.nachricht->text(), "N&achricht");
    EXPECT_EQ(w.plain->text(), "Nur Text");    // no buddy: no key to give focus to
    EXPECT_EQ(w.iconOnly->text(), "Symbol");   // its text is not shown
    EXPECT_EQ(w.newOnFirst->text(), "N&eu");   // beside what stays around the pages
    EXPECT_EQ(w.newOnSecond->text(), "N&eu");  // never shown together with the first
    EXPECT_EQ(w.login->text(), "&Anmelden\tCtrl+L");
    EXPECT_EQ(w.logout->text(), "A&bmelden");
    EXPECT_EQ(w.site->text(), "&Lager && Co");
    platform::assignMnemonics(w.window);  // again: nothing moves
    EXPECT_EQ(w.pruefen->text(), "P&rüfen");
    EXPECT_EQ(w.logout->text(), "A&bmelden");
}

TEST(Mnemonics, KeysGiveThemWhenAWindowIsShownOrItsMenusChangeAndAgainWhenAltIsPressed)
{
    const platform::MnemonicKeys keys;
    Window w;
    w.window.show();
    QApplication::processEvents();
    EXPECT_EQ(w.programm->title(), "&Programm");
    EXPECT_EQ(w.pruefen->text(), "P&rüfen");
    w.programm->setTitle(QStringLiteral("Programm"));  // the menus translated again
    w.logout->setText(QStringLiteral("Abmelden"));
    QApplication::processEvents();
    EXPECT_EQ(w.programm->title(), "&Programm");
    EXPECT_EQ(w.logout->text(), "A&bmelden");
    w.pruefen->setText(QStringLiteral("Ändern"));  // a text changed while the window is shown
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(w.name, &alt);
    EXPECT_EQ(w.pruefen->text(), "&Ändern");
}

}  // namespace
