#include "platform/ui/FitToContents.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A choice on a page opened later: no popup list is made before, it fits its entries from the
// first show on and keeps following them, as one fitted while shown does.
TEST(FitToContents, ChoiceOnAHiddenPageFitsItsEntriesFromItsFirstShow)
{
    QTabWidget pages;
    auto* first = new QWidget;
    auto* later = new QWidget;
    pages.addTab(first, QStringLiteral("eins"));
    pages.addTab(later, QStringLiteral("zwei"));
    auto* hidden = new QComboBox(later);
    hidden->addItems({QStringLiteral("kurz"), QStringLiteral("mittel lang")});
    platform::fitToContents(hidden);
    pages.show();
    auto* shown = new QComboBox(first);
    shown->addItems({QStringLiteral("kurz"), QStringLiteral("mittel lang")});
    shown->show();
    platform::fitToContents(shown);

    EXPECT_TRUE(hidden->findChildren<QAbstractItemView*>().isEmpty());
    EXPECT_EQ(shown->sizeAdjustPolicy(), QComboBox::AdjustToContents);
    pages.setCurrentWidget(later);
    EXPECT_EQ(hidden->sizeAdjustPolicy(), QComboBox::AdjustToContents);
    EXPECT_EQ(hidden->sizeHint(), shown->sizeHint());

    const int before = hidden->sizeHint().width();
    for (QComboBox* box : {hidden, shown})
        box->addItem(QStringLiteral("ein deutlich längerer Eintrag als die anderen"));
    EXPECT_GT(hidden->sizeHint().width(), before);
    EXPECT_EQ(hidden->sizeHint(), shown->sizeHint());
}

// The room a box gives its entry's text.
int textRoom(const QComboBox& box)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.rect = box.rect();
    return box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box).width();
}

// A window squeezed to less than its box needs: after the entries change, the box keeps its
// longest entry whole (up to 40 characters) and gives up the room of entries that are gone, down
// to the minimum width it was given.
TEST(FitToContents, SqueezedWindowKeepsTheLongestEntryWholeAfterARefill)
{
    const QString hall = QStringLiteral("Halle 1 Regal 12 Fach 3 links oben");
    const QString overlong(60, u'x');
    struct Case {
        const char* what;
        QStringList before;
        std::function<void(QComboBox&)> change;
        QString whole;
        QString cut;
        int given = 0;  // the box's minimum width before it is fitted
    };
    const Case cases[] = {
        {"filled anew with longer entries", {QStringLiteral("kurz")},
         [&](QComboBox& b) {
             b.clear();
             b.addItems({QStringLiteral("kurz"), hall});
         },
         hall, QString()},
        {"an entry renamed", {QStringLiteral("kurz"), QStringLiteral("B")}, [&](QComboBox& b) { b.setItemText(1, hall); }, hall, QString()},
        {"an entry added", {QStringLiteral("kurz")}, [&](QComboBox& b) { b.addItem(hall); }, hall, QString()},
        {"filled anew with shorter entries", {hall},
         [](QComboBox& b) {
             b.clear();
             b.addItem(QStringLiteral("kurz"));
         },
         QStringLiteral("kurz"), hall},
        {"an entry beyond the cap", {QStringLiteral("kurz")}, [&](QComboBox& b) { b.addItem(overlong); }, QString(40, u'x'), overlong},
        {"filled anew with shorter entries than its given width", {hall},
         [](QComboBox& b) {
             b.clear();
             b.addItem(QStringLiteral("kurz"));
         },
         QStringLiteral("kurz"), QString(), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* box = new QComboBox(&window);
        box->setMinimumWidth(c.given);
        row->addWidget(box);
        row->addWidget(new QLineEdit(&window), 1);
        box->addItems(c.before);
        platform::fitToContents(box);
        window.show();
        c.change(*box);
        row->activate();  // the window's minimum follows the box's before it is squeezed
        window.resize(10, window.height());
        row->activate();
        const QFontMetrics metrics = box->fontMetrics();
        EXPECT_GE(textRoom(*box), metrics.horizontalAdvance(c.whole));
        EXPECT_GE(box->width(), c.given);
        if (!c.cut.isEmpty()) {
            EXPECT_LT(textRoom(*box), metrics.horizontalAdvance(c.cut));
        }
    }
}

}  // namespace
