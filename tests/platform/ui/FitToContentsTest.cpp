#include "platform/ui/FitToContents.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTabWidget>

#include <gtest/gtest.h>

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

}  // namespace
