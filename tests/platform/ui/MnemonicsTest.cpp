/*
 * Tests for assigning keyboard mnemonics, the "&" before a text's key letter. The pure string
 * functions come first: choosing one free character per text against a set of characters already
 * taken, and reading or escaping a text's mnemonic. Then come whole widget trees handed to
 * assignMnemonics: menus, buttons, tab bars and labels with buddies, where each tab page is a
 * scope of its own and a second call must leave every text unchanged. The later tests cover hidden
 * groups, labels marked as showing a value, Alt+digit keys for commands left without a letter,
 * buddies found from layouts, and reassignment driven by a MnemonicKeys object.
 */
#include "platform/ui/Mnemonics.h"
#include "support/ClippedTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Decodes each literal as UTF-8, so cases with umlauts and ß can be written as plain string
// literals.
QStringList texts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* text : list)
        out << QString::fromUtf8(text);
    return out;
}

// The later cases show that keys are shared out across the whole list, not text by text: in
// "AB","A" the first text would take A, but "A" has no other character, so "AB" moves to B; in
// "AB","BC","A" the move ripples, B goes to the first text and C to the second.
TEST(Mnemonics, EachTextGetsAFreeCharacterFirstLetterThenWordStartsThenAnyOther)
{
    const struct {
        const char* what;
        QStringList in;
        // Characters reserved outside the list, one per QChar; case is ignored, so a taken "A"
        // also blocks "ab" and "ba" in the "every character taken" case.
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
        {"a text gives up its key for one with no other", texts({"AB", "A"}), {}, texts({"A&B", "&A"})},
        {"keys move along a chain", texts({"AB", "BC", "A"}), {}, texts({"A&B", "B&C", "&A"})},
        {"a key taken outside is never given", texts({"AB", "B"}), "A", texts({"A&B", "B"})},
        {"texts without characters", texts({"", "...", "-"}), {}, texts({"", "...", "-"})},
    };
    // The taken string is turned into a set so that each case can write its reserved keys as one
    // short string.
    for (const auto& c : cases) {
        QSet<QChar> taken;
        for (const QChar key : c.taken)
            taken.insert(key);
        // The result is compared as a whole list, so the order of the input texts must be kept in
        // the output.
        EXPECT_EQ(platform::withMnemonics(c.in, taken), c.out) << c.what;
    }
}

// mnemonicOf returns the key in upper case (the b of "Ab&bruch" gives B) and a null QChar when
// there is none: "&&" is a literal ampersand, and a trailing "&" or an "&" before a space marks
// nothing.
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
    // literalText doubles every "&", so a name with an ampersand cannot be read as carrying a
    // mnemonic.
    const QString name = QStringLiteral("Müller & Söhne");
    EXPECT_EQ(platform::literalText(name), QStringLiteral("Müller && Söhne"));
    EXPECT_TRUE(platform::mnemonicOf(platform::literalText(QStringLiteral("A&B"))).isNull());
    // An escaped text still gets a key of its own, placed before its first letter, and its "&&" is
    // left untouched.
    EXPECT_EQ(platform::withMnemonics({platform::literalText(name)}), QStringList{QStringLiteral("&Müller && Söhne")});
}

// A main window as the program builds one: a menu bar, buttons around a tab control and on its
// pages, a label with a buddy and one without, an icon-only tool button.
struct Window {
    QMainWindow window;
    QMenu* programm = window.menuBar()->addMenu(QStringLiteral("Programm"));
    QMenu* info = window.menuBar()->addMenu(QStringLiteral("Info"));
    // The part after the tab is the shortcut shown in the menu; only the part before it may take a
    // key.
    QAction* login = programm->addAction(QStringLiteral("Anmelden\tCtrl+L"));
    QAction* logout = programm->addAction(QStringLiteral("Abmelden"));
    // Escaped so that its "&" shows as a character and does not mark L or a space as the key.
    QAction* site = programm->addAction(platform::literalText(QStringLiteral("Lager & Co")));
    QWidget* central = new QWidget;
    QPushButton* pruefen = new QPushButton(QStringLiteral("Prüfen"));
    QPushButton* nachricht = new QPushButton(QStringLiteral("Nachricht"));
    QLabel* nameLabel = new QLabel(QStringLiteral("Name"));
    QLineEdit* name = new QLineEdit;
    QLabel* plain = new QLabel(QStringLiteral("Nur Text"));
    // A tool button shows only its icon by default in Qt, so the text set below is expected to get
    // no key.
    QToolButton* iconOnly = new QToolButton;
    QTabWidget* tabs = new QTabWidget;
    // Two buttons with the same text, one on each tab page, so the test can check that each page
    // is a separate scope.
    QPushButton* newOnFirst = new QPushButton(QStringLiteral("Neu"));
    QPushButton* newOnSecond = new QPushButton(QStringLiteral("Neu"));

    Window()
    {
        auto* layout = new QVBoxLayout(central);
        for (QWidget* w : std::initializer_list<QWidget*>{pruefen, nameLabel, name, plain, iconOnly, tabs, nachricht})
            layout->addWidget(w);
        nameLabel->setBuddy(name);
        iconOnly->setText(QStringLiteral("Symbol"));
        // Each button gets a page of its own, and both tabs get the same title, so the tab bar
        // itself must hand out two different keys.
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
    // One walk over the whole main window, covering its menu bar, its central widget and the tab
    // pages.
    platform::assignMnemonics(w.window);
    EXPECT_EQ(w.programm->title(), "&Programm");
    EXPECT_EQ(w.info->title(), "&Info");
    // The menu bar's "Programm" took P, so "Prüfen" falls back to its next character, r.
    EXPECT_EQ(w.pruefen->text(), "P&rüfen");   // after the menu bar's P
    // "Nachricht" stands after the label in the layout yet keeps N, so commands are served before
    // labels.
    EXPECT_EQ(w.nameLabel->text(), "N&ame");      // a command before it took the N
    EXPECT_EQ(w.nachricht->text(), "&Nachricht");
    EXPECT_EQ(w.plain->text(), "Nur Text");    // no buddy: no key to give focus to
    EXPECT_EQ(w.iconOnly->text(), "Symbol");   // its text is not shown
    // The tab titles are handed out after the commands around the pages: the first "Seite" takes S
    // and the second falls back to e.
    EXPECT_EQ(w.tabs->tabText(0), "&Seite");   // after the commands around the pages
    EXPECT_EQ(w.tabs->tabText(1), "S&eite");
    // Around the pages N (Nachricht) and e (second tab) are taken, so "Neu" takes u; both pages
    // get the same key because only one of them is shown at a time.
    EXPECT_EQ(w.newOnFirst->text(), "Ne&u");   // within what stays around the pages
    EXPECT_EQ(w.newOnSecond->text(), "Ne&u");  // never shown together with the first
    EXPECT_EQ(w.login->text(), "&Anmelden\tCtrl+L");
    // A went to "Anmelden" before it, so the second item of the same menu takes b.
    EXPECT_EQ(w.logout->text(), "A&bmelden");
    EXPECT_EQ(w.site->text(), "&Lager && Co");
    // A second pass must read the keys already placed as the texts' own and keep them where they
    // are.
    platform::assignMnemonics(w.window);  // again: nothing moves
    EXPECT_EQ(w.pruefen->text(), "P&rüfen");
    EXPECT_EQ(w.logout->text(), "A&bmelden");
}

// Only A, B and C are in play: the one-letter "B" needs B, so "BA" takes A, the page's "C" takes
// C, and the label "ABC" has no letter left.
TEST(Mnemonics, WhenLettersRunOutCommandsKeepTheirKeysAndLabelsGoWithout)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("ABC"));
    auto* field = new QLineEdit;
    auto* two = new QPushButton(QStringLiteral("BA"));
    auto* one = new QPushButton(QStringLiteral("B"));
    auto* onPage = new QPushButton(QStringLiteral("C"));
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    (new QVBoxLayout(page))->addWidget(onPage);
    tabs->addTab(page, QStringLiteral("-"));
    // Added to the layout but hidden before assignment, so its A and B stay free for the visible
    // commands.
    auto* hidden = new QPushButton(QStringLiteral("AB"));  // takes none of the letters while hidden
    for (QWidget* w : std::initializer_list<QWidget*>{label, field, hidden, two, one, tabs})
        layout->addWidget(w);
    label->setBuddy(field);
    hidden->hide();
    platform::assignMnemonics(window);
    EXPECT_EQ(two->text(), "B&A");  // gives up its B for the one-letter command
    EXPECT_EQ(one->text(), "&B");
    EXPECT_EQ(onPage->text(), "&C");
    // Labels go without a key rather than take one from a command.
    EXPECT_EQ(label->text(), "ABC");  // each of its letters is a command's
    EXPECT_EQ(hidden->text(), "AB");
}

// The tab "X" can get X only because "XZ" moves to Z. In the same way, "OK" moves to K so that
// both "To" labels get a letter.
TEST(Mnemonics, ACommandGivesUpItsKeyForAnotherOfItsLettersSoATabOrLabelGetsOne)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* menus = new QMenuBar;
    menus->addMenu(QStringLiteral("VM"));
    layout->setMenuBar(menus);
    auto* from = new QLabel(QStringLiteral("To"));
    auto* to = new QLabel(QStringLiteral("To"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* xz = new QPushButton(QStringLiteral("XZ"));
    auto* wv = new QPushButton(QStringLiteral("WV"));
    auto* tabs = new QTabWidget;
    for (const char* text : {"X", "W"}) {
        auto* page = new QWidget;
        (new QVBoxLayout(page))->addWidget(new QPushButton(QStringLiteral("Y")));
        tabs->addTab(page, QString::fromLatin1(text));
    }
    auto* fromField = new QLineEdit;
    auto* toField = new QLineEdit;
    for (QWidget* w : std::initializer_list<QWidget*>{from, fromField, to, toField, ok, xz, wv, tabs})
        layout->addWidget(w);
    from->setBuddy(fromField);
    to->setBuddy(toField);
    platform::assignMnemonics(window);
    // A menu's key is not moved to make room, even when a tab or label could use it.
    EXPECT_EQ(menus->actions().first()->text(), "&VM");  // a menu keeps its key
    EXPECT_EQ(xz->text(), "X&Z");
    EXPECT_EQ(tabs->tabText(0), "&X");
    EXPECT_EQ(wv->text(), "&WV");
    // "WV" keeps W because its other letter, V, belongs to the menu, so the tab "W" is left
    // without a key.
    EXPECT_EQ(tabs->tabText(1), "W");  // the command's other letter is the menu's
    EXPECT_EQ(ok->text(), "O&K");
    // Sorted because the test fixes only that one label gets T and the other o, not which one gets
    // which.
    QStringList labels{from->text(), to->text()};
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("&To"), QStringLiteral("T&o")}));
    platform::assignMnemonics(window);  // again: nothing moves
    EXPECT_EQ(ok->text(), "O&K");
    EXPECT_EQ(tabs->tabText(0), "&X");
}

// A and B each belong to a command on one of the pages, so the label takes C; after the current
// page changes, a second pass must still give C.
TEST(Mnemonics, ALabelBesidePagesTakesAKeyNoCommandOfAnyPageHas)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("ABC"));
    auto* field = new QLineEdit;
    auto* tabs = new QTabWidget;
    for (const char* text : {"A", "B"}) {
        auto* page = new QWidget;
        (new QVBoxLayout(page))->addWidget(new QPushButton(QString::fromLatin1(text)));
        tabs->addTab(page, QStringLiteral("-"));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{label, field, tabs})
        layout->addWidget(w);
    label->setBuddy(field);
    platform::assignMnemonics(window);
    EXPECT_EQ(label->text(), "AB&C");
    tabs->setCurrentIndex(1);
    platform::assignMnemonics(window);
    EXPECT_EQ(label->text(), "AB&C");
}

// A main window whose menu, side bar and page tabs come first, and whose pages open and close: a
// page's tabs, buttons and labels keep their keys whatever pages are open, shown or folded away.
TEST(Mnemonics, APagesKeysStayWhateverPagesAreOpenOrShownAndTheSideBarIsFolded)
{
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("Programm"));
    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    // A folded group inside the side bar: hidden here, but expected to keep its button's key
    // reserved.
    auto* folded = new QWidget;  // a group of the side bar folded away
    (new QVBoxLayout(folded))->addWidget(new QPushButton(QStringLiteral("Standorte")));
    for (const char* text : {"Inspektionen", "Anlagen", "Teile"})
        sideLayout->addWidget(new QPushButton(QString::fromUtf8(text)));
    sideLayout->addWidget(folded);
    // Marks the group so that its hidden buttons still take part; without this, unfolding it could
    // take keys from the visible widgets.
    platform::keepsKeysWhileHidden(*folded);
    auto* tabs = new QTabWidget;
    layout->addWidget(side);
    layout->addWidget(tabs);
    for (const char* name : {"Kontrollen", "Anlagen", "Teile", "Reparaturen"}) {
        auto* page = new QWidget;
        auto* rows = new QGridLayout(page);
        rows->addWidget(new QPushButton(QStringLiteral("Neu")), 0, 0);
        rows->addWidget(new QPushButton(QStringLiteral("Suchen")), 0, 1);
        rows->addWidget(new QLabel(QStringLiteral("Zeitraum")), 1, 0);
        rows->addWidget(new QLineEdit, 1, 1);
        auto* inner = new QTabWidget;
        for (const char* innerName : {"Aufträge", "Listen"}) {
            auto* innerPage = new QWidget;
            (new QVBoxLayout(innerPage))->addWidget(new QPushButton(QStringLiteral("Drucken")));
            inner->addTab(innerPage, QString::fromUtf8(innerName));
        }
        rows->addWidget(inner, 2, 0, 1, 2);
        tabs->addTab(page, QString::fromUtf8(name));
    }
    window.setCentralWidget(central);
    // Gathers every button, label and tab text in the window, in findChildren order, so a whole
    // snapshot can be compared after each change.
    const auto texts = [&window] {
        QStringList all;
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            all << b->text();
        for (QLabel* l : window.findChildren<QLabel*>())
            all << l->text();
        for (QTabBar* bar : window.findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                all << bar->tabText(i);
        return all;
    };
    // Starts from the smallest state, with the group folded and only the first page's tab visible,
    // and then opens more step by step.
    folded->hide();
    for (int i = 1; i < tabs->count(); ++i)
        tabs->setTabVisible(i, false);
    window.show();
    platform::assignMnemonics(window);
    const QStringList first = texts();
    // Every one of the four pages has its own "Zeitraum" label, so all four copies get the same
    // key even though three pages are hidden.
    EXPECT_EQ(first.count(QStringLiteral("&Zeitraum")), 4) << first.join(u'|').toStdString();
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the last page opened", [&] { tabs->setTabVisible(3, true); tabs->setCurrentIndex(3); }},
        {"an inner page shown", [&] { tabs->findChildren<QTabWidget*>().first()->setCurrentIndex(1); }},
        {"every page open", [&] { for (int i = 0; i < tabs->count(); ++i) tabs->setTabVisible(i, true); }},
        {"another shown", [&] { tabs->setCurrentIndex(1); }},
        {"the side bar's group unfolded", [&] { folded->show(); }},
        {"pages closed again", [&] { tabs->setTabVisible(3, false); tabs->setTabVisible(2, false); }},
    };
    // After each change the walk runs again and must give back exactly the first snapshot, so no
    // key depends on which pages are open or shown.
    for (const auto& step : steps) {
        step.change();
        platform::assignMnemonics(window);
        EXPECT_EQ(texts(), first) << step.what;
    }
}

TEST(Mnemonics, AHiddenTabKeepsItsKeyButItsKeyShowsNoPage)
{
    // The MnemonicKeys object is kept alive for the whole test, across the key presses below.
    const platform::MnemonicKeys keys;
    QWidget window;
    auto* tabs = new QTabWidget;
    (new QVBoxLayout(&window))->addWidget(tabs);
    for (const char* text : {"Eins", "Zwei"})
        tabs->addTab(new QWidget, QString::fromLatin1(text));
    tabs->setTabVisible(1, false);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    platform::assignMnemonics(window);
    // The hidden tab still gets its key, and that key is kept for when the tab is shown again.
    EXPECT_EQ(tabs->tabText(1), "&Zwei");
    QTest::keyClick(&window, Qt::Key_Z, Qt::AltModifier);
    // Alt+Z is not expected to switch to a tab that is hidden.
    EXPECT_EQ(tabs->currentIndex(), 0);
    tabs->setTabVisible(1, true);
    QTest::keyClick(&window, Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
}

// Three commands share only the letters A and B: "AB" and "BA" take them, so the one-letter "A"
// gets no letter and is given Alt+1 instead.
TEST(Mnemonics, ACommandLeftWithoutALetterKeepsAnAltDigitKeyItsToolTipNames)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* ab = new QPushButton(QStringLiteral("AB"));
    auto* ba = new QPushButton(QStringLiteral("BA"));
    auto* a = new QPushButton(QStringLiteral("A"));
    a->setToolTip(QStringLiteral("Nur A"));
    for (QWidget* w : std::initializer_list<QWidget*>{ab, ba, a})
        layout->addWidget(w);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    platform::assignMnemonics(window);
    EXPECT_EQ(a->text(), "A");
    // The digit key is added to the tooltip in brackets, since the text itself cannot show it.
    EXPECT_EQ(a->toolTip(), "Nur A (Alt+1)");
    QSignalSpy clicks(a, &QPushButton::clicked);
    QTest::keyClick(&window, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(clicks.size(), 1);
    // A second pass must neither assign the digit again nor append it to the tooltip a second
    // time.
    platform::assignMnemonics(window);  // again: it keeps its key
    EXPECT_EQ(a->toolTip(), "Nur A (Alt+1)");
    QTest::keyClick(&window, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(clicks.size(), 2);
}

// Only the last line of the prompt can take the key: "Eintragen" has E, so "Eingabe Passwort"
// takes the word start P.
TEST(Mnemonics, ATextOfSeveralLinesTakesItsKeyInItsLastLine)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* prompt = new QLabel(QStringLiteral("Das Kennwort steht in der Datei.\n\nEingabe Passwort"));
    auto* field = new QLineEdit;
    auto* eintragen = new QPushButton(QStringLiteral("Eintragen"));
    for (QWidget* w : std::initializer_list<QWidget*>{prompt, field, eintragen})
        layout->addWidget(w);
    prompt->setBuddy(field);
    platform::assignMnemonics(window);
    EXPECT_EQ(eintragen->text(), "&Eintragen");
    EXPECT_EQ(prompt->text(), "Das Kennwort steht in der Datei.\n\nEingabe &Passwort");
    // The same rule holds for the plain string function: the key goes into the last line, at its
    // first letter.
    EXPECT_EQ(platform::withMnemonics({QStringLiteral("Wo es steht\nName")}), QStringList{QStringLiteral("Wo es steht\n&Name")});
}

// Labels and the fields a layout puts them beside.
TEST(Mnemonics, LabelsGetTheFieldTheirLayoutPutsThemBesideAsBuddy)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* form = new QFormLayout;
    auto* grid = new QGridLayout;
    column->addLayout(form);
    column->addLayout(grid);
    // Each label is made without a buddy, so every buddy but the one set by hand has to come from
    // the layout.
    const auto label = [](const char* text) { return new QLabel(QString::fromUtf8(text)); };
    QLabel* formLine = label("Name");
    auto* line = new QLineEdit;
    form->addRow(formLine, line);
    QLabel* formWithButton = label("Datei");
    auto* path = new QLineEdit;
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path);
    pathRow->addWidget(new QPushButton(QStringLiteral("...")));
    // The field sits inside a nested row beside a button, and the case table expects that field as
    // the buddy.
    form->addRow(formWithButton, pathRow);
    QLabel* formButton = label("Farbe");
    auto* colour = new QPushButton(QStringLiteral("#FFFFFF"));
    form->addRow(formButton, colour);
    QLabel* gridCombo = label("Gruppe");
    auto* combo = new QComboBox;
    grid->addWidget(gridCombo, 0, 0);
    grid->addWidget(combo, 0, 1);
    QLabel* gridValue = label("12");  // the count a field beside it changes
    auto* spin = new QSpinBox;
    grid->addWidget(gridValue, 1, 0);
    grid->addWidget(spin, 1, 1);
    // Marked as a value, so this label is expected to get neither a buddy nor a key, although a
    // spin box stands beside it.
    platform::showsValue(*gridValue);
    QLabel* gridDate = label("Datum");
    auto* date = new QDateEdit;
    // The label spans columns 0 and 1, so the field it belongs to starts in column 2.
    grid->addWidget(gridDate, 2, 0, 1, 2);
    grid->addWidget(date, 2, 2);
    QLabel* belowSpanning = label("Notiz");
    auto* note = new QPlainTextEdit;
    // The note spans rows 3 and 4, so the label in row 4 stands beside a field that starts in the
    // row above and gets no buddy.
    grid->addWidget(note, 3, 1, 2, 1);
    grid->addWidget(belowSpanning, 4, 0);
    QLabel* caption = label("Anzahl");
    auto* count = new QSpinBox;
    // Nothing is beside this caption but a label, so the field below it in row 7 is taken as its
    // buddy.
    grid->addWidget(caption, 6, 0);
    grid->addWidget(count, 7, 0);
    QLabel* besideButton = label("Vorlage");
    grid->addWidget(besideButton, 6, 1);
    grid->addWidget(new QPushButton(QStringLiteral("Wählen")), 6, 2);
    grid->addWidget(new QLineEdit, 7, 1);
    auto* boxes = new QHBoxLayout;
    column->addLayout(boxes);
    QLabel* boxRow = label("Filter");
    auto* filter = new QComboBox;
    QLabel* boxBeforeButton = label("Liste");
    boxes->addWidget(boxRow);
    boxes->addWidget(filter);
    boxes->addWidget(boxBeforeButton);
    boxes->addWidget(new QPushButton(QStringLiteral("Laden")));
    boxes->addWidget(new QLineEdit);
    QLabel* byHand = label("Suche");
    grid->addWidget(byHand, 5, 0);
    grid->addWidget(new QLineEdit, 5, 1);
    // Set before the walk to a field elsewhere in the form, and expected to survive it.
    byHand->setBuddy(line);

    platform::assignMnemonics(window);
    const struct {
        const char* what;
        QLabel* label;
        QWidget* buddy;
    } cases[] = {
        {"form row", formLine, line},
        {"form row of a field with a button", formWithButton, path},
        {"form row of a button", formButton, nullptr},
        {"grid cell left of a combo", gridCombo, combo},
        {"a value", gridValue, nullptr},
        {"spanning two columns", gridDate, date},
        {"beside a field of the row above", belowSpanning, nullptr},
        {"a caption above its field", caption, count},
        {"beside a button, above a field", besideButton, nullptr},
        {"a buddy set by hand stays", byHand, line},
        {"a row of boxes, the field next", boxRow, filter},
        {"a row of boxes, a button next", boxBeforeButton, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.label->buddy(), c.buddy) << c.what;
        // A label gets a key exactly when it has a buddy, since a key for a label with no buddy
        // would have nothing to focus.
        EXPECT_EQ(platform::mnemonicOf(c.label->text()).isNull(), c.buddy == nullptr) << c.what << ": " << c.label->text().toStdString();
    }
    // Marking the colour button as a value makes the walk leave its text alone, even after that
    // text is set again.
    platform::showsValue(*colour);
    colour->setText(QStringLiteral("#FFFFFF"));
    platform::assignMnemonics(window);
    EXPECT_EQ(colour->text(), "#FFFFFF");
}

TEST(Mnemonics, KeysGiveThemWhenAWindowIsShownOrItsMenusChangeAndAgainWhenAltIsPressed)
{
    // With this object alive, showing a window, changing its menus or pressing Alt is expected to
    // start an assignment without an explicit call.
    const platform::MnemonicKeys keys;
    Window w;
    w.window.show();
    // Keys are expected to be in place once the events of showing the window have been handled.
    QApplication::processEvents();
    EXPECT_EQ(w.programm->title(), "&Programm");
    EXPECT_EQ(w.pruefen->text(), "P&rüfen");
    w.programm->setTitle(QStringLiteral("Programm"));  // the menus translated again
    w.logout->setText(QStringLiteral("Abmelden"));
    QApplication::processEvents();
    EXPECT_EQ(w.programm->title(), "&Programm");
    EXPECT_EQ(w.logout->text(), "A&bmelden");
    // A text changed while the window is shown gets its key only at the next Alt press, which is
    // why the press is sent afterwards.
    w.pruefen->setText(QStringLiteral("Ändern"));  // a text changed while the window is shown
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(w.name, &alt);
    EXPECT_EQ(w.pruefen->text(), "&Ändern");
}

}  // namespace

// A label's key letter is drawn underlined, apart from its neighbours and so without their
// kerning: a label given a key still shows its whole text ("To" did show as "Tc"), which the
// walk's check tells from one that does not.
TEST(Mnemonics, ALabelGivenAKeyShowsItsWholeText)
{
    // The captions include short ones such as "To", where the key letter's drawing could clip the
    // text; each label has a buddy, so each must get a key.
    QWidget window;
    auto* grid = new QGridLayout(&window);
    const QStringList captions{QStringLiteral("To"), QStringLiteral("From"), QStringLiteral("Step"), QStringLiteral("Width (mm)"),
                               QStringLiteral("Year"), QStringLiteral("bis")};
    for (int row = 0; row < captions.size(); ++row) {
        auto* label = new QLabel(captions[row]);
        auto* field = new QLineEdit;
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    }
    grid->setColumnStretch(1, 1);
    window.show();
    platform::assignMnemonics(window);
    QApplication::processEvents();
    for (const QLabel* label : window.findChildren<QLabel*>())
        EXPECT_NE(platform::mnemonicOf(label->text()), QChar()) << label->text().toStdString();
    // No label may be reported as clipped once it has its key and the window has been laid out.
    EXPECT_EQ(testsupport::clippedTexts(window), QStringList());

    // The same text with its key, measured with the kerning its drawing loses.
    QWidget kerned;
    auto* row = new QHBoxLayout(&kerned);
    // The object name marks the label in the report, which names each clipped text as "name:
    // text".
    auto* label = new QLabel(QStringLiteral("T&o"));
    label->setObjectName(QStringLiteral("kerned"));
    auto* field = new QLineEdit;
    label->setBuddy(field);
    row->addWidget(label);
    row->addWidget(field, 1);
    kerned.show();
    QApplication::processEvents();
    EXPECT_EQ(testsupport::clippedTexts(kerned), QStringList{QStringLiteral("kerned: T&o")});
}
