#include "platform/ui/ListKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A page with a tool bar's button, the list it works on, another field and a list made later.
struct Page {
    QWidget window;
    QWidget* page = new QWidget(&window);
    QToolButton* add = new QToolButton(page);
    QListWidget* list = new QListWidget(page);
    QLineEdit* other = new QLineEdit(page);
    platform::ListKeys* keys = new platform::ListKeys(*page);

    Page()
    {
        auto* layout = new QVBoxLayout(page);
        for (QWidget* w : std::initializer_list<QWidget*>{add, list, other})
            layout->addWidget(w);
        (new QVBoxLayout(&window))->addWidget(page);
        list->setObjectName(QStringLiteral("List"));
        other->setObjectName(QStringLiteral("Other"));
        add->setToolTip(QStringLiteral("Hinzufügen"));
        keys->add(*add, QKeySequence(Qt::Key_Insert), {QStringLiteral("List"), QStringLiteral("Later")});
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The clicks of the button when the key is typed with the focus on `at`.
    int clicksOnKey(QWidget* at, QKeyCombination key = QKeyCombination(Qt::Key_Insert))
    {
        at->setFocus(Qt::OtherFocusReason);
        QSignalSpy clicks(add, &QToolButton::clicked);
        QTest::keyClick(at, key.key(), key.keyboardModifiers());
        return int(clicks.size());
    }
};

TEST(ListKeys, TheKeyClicksTheCommandFromItsListsOnlyWhileItCanBeClicked)
{
    Page p;
    EXPECT_EQ(p.clicksOnKey(p.list), 1);
    EXPECT_EQ(p.clicksOnKey(p.other), 0);  // a field beside it keeps the key for itself
    EXPECT_EQ(p.clicksOnKey(p.list, Qt::Key_Delete), 0);
    p.add->setEnabled(false);
    EXPECT_EQ(p.clicksOnKey(p.list), 0);
    p.add->setEnabled(true);
    p.add->hide();
    EXPECT_EQ(p.clicksOnKey(p.list), 0);
    p.add->show();
    // A list made after the key was given, found when the focus reaches it.
    auto* later = new QListWidget(p.page);
    later->setObjectName(QStringLiteral("Later"));
    p.page->layout()->addWidget(later);
    later->show();
    EXPECT_EQ(p.clicksOnKey(later), 1);
    EXPECT_EQ(platform::ListKeys::keyOf(*p.add), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(platform::ListKeys::listsOf(*p.add), (QStringList{QStringLiteral("List"), QStringLiteral("Later")}));
}

TEST(ListKeys, TheToolTipNamesTheKeyInTheProgramsLanguageAlsoWhenItIsSetAgain)
{
    Page p;
    EXPECT_EQ(p.add->toolTip(), QStringLiteral("Hinzufügen (Einfg)"));
    p.add->setToolTip(QStringLiteral("Neu"));  // the captions set again, as at a change of language
    EXPECT_EQ(p.add->toolTip(), QStringLiteral("Neu (Einfg)"));
    const struct {
        QKeySequence key;
        const char* german;
    } cases[] = {
        {QKeySequence(Qt::Key_Delete), "Entf"},
        {QKeySequence(Qt::Key_Return), "Eingabe"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), "Strg+Umschalt+D"},
        {QKeySequence(Qt::Key_F5), "F5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::keyText(c.key), QString::fromUtf8(c.german));
}

}  // namespace
