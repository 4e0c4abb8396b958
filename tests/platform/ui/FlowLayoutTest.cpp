#include "platform/ui/FlowLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// A page's row as the main window builds it: two tool bars and two choices, above a list.
struct Row {
    QWidget page;
    QWidget* row = new QWidget(&page);
    QToolBar* commands = new QToolBar(row);
    QComboBox* filter = new QComboBox(row);
    QToolBar* more = new QToolBar(row);
    QComboBox* sort = new QComboBox(row);
    QWidget* list = new QWidget(&page);

    Row()
    {
        auto* flow = new platform::FlowLayout(row);
        flow->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 7; ++i)
            commands->addWidget(new QToolButton)->setObjectName(QStringLiteral("command%1").arg(i));
        for (int i = 0; i < 3; ++i)
            more->addWidget(new QToolButton)->setObjectName(QStringLiteral("more%1").arg(i));
        filter->addItem(QStringLiteral("alle offenen Aufträge des Standorts"));
        sort->addItem(QStringLiteral("Eintrag"));
        for (QWidget* w : {static_cast<QWidget*>(commands), static_cast<QWidget*>(filter), static_cast<QWidget*>(more),
                           static_cast<QWidget*>(sort)})
            flow->addWidget(w);
        auto* column = new QVBoxLayout(&page);
        column->addWidget(row);
        column->addWidget(list, 1);
    }

    int oneLine() const { return row->layout()->sizeHint().width(); }
    static bool folded(const QToolBar* bar)
    {
        const auto* arrow = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
        return arrow && arrow->isVisible();
    }
};

int middle(const QWidget* w)
{
    return w->geometry().center().y();
}

TEST(FlowLayout, OneLineWhereAllFit)
{
    Row r;
    r.page.resize(r.oneLine() + 40, 300);
    r.page.show();
    settle();
    for (const QWidget* w : {static_cast<QWidget*>(r.filter), static_cast<QWidget*>(r.more), static_cast<QWidget*>(r.sort)})
        EXPECT_NEAR(middle(w), middle(r.commands), 1) << w->metaObject()->className();
    EXPECT_LT(r.commands->geometry().right(), r.filter->geometry().left());
    EXPECT_LT(r.filter->geometry().right(), r.more->geometry().left());
    EXPECT_LT(r.more->geometry().right(), r.sort->geometry().left());
    EXPECT_FALSE(Row::folded(r.commands));
    EXPECT_FALSE(Row::folded(r.more));
}

// Narrower than one line: what does not fit goes onto the next line whole, the tool bars keep
// every command in view, and the list below starts under the last line.
TEST(FlowLayout, WrapsWhereTheRowIsTooNarrowAndSqueezesNothing)
{
    Row r;
    // Room for the tool bar and the first choice (and the gap between them), not for the next bar.
    const QMargins page = r.page.layout()->contentsMargins();
    const int narrow = page.left() + page.right() + r.commands->sizeHint().width() + r.filter->sizeHint().width() + 30;
    ASSERT_GT(r.more->sizeHint().width(), 40);
    r.page.resize(narrow, 300);
    r.page.show();
    settle();
    EXPECT_EQ(r.commands->width(), r.commands->sizeHint().width());
    EXPECT_EQ(r.more->width(), r.more->sizeHint().width());
    EXPECT_FALSE(Row::folded(r.commands));
    EXPECT_FALSE(Row::folded(r.more));
    EXPECT_NEAR(middle(r.filter), middle(r.commands), 1);
    EXPECT_GT(r.more->y(), r.commands->geometry().bottom());
    for (const QWidget* w : {static_cast<QWidget*>(r.commands), static_cast<QWidget*>(r.filter), static_cast<QWidget*>(r.more),
                             static_cast<QWidget*>(r.sort)})
        EXPECT_LE(w->geometry().right(), r.row->width() - 1) << w->metaObject()->className();
    const int lastLine = std::max(r.more->geometry().bottom(), r.sort->geometry().bottom());
    EXPECT_GT(r.list->y(), r.row->y() + lastLine);
    // The page never becomes narrower than its widest item.
    EXPECT_GE(r.page.minimumSizeHint().width(), r.commands->sizeHint().width());
}

}  // namespace
