/*
 * Exercises the side bar, whose SideBarGroups each have a header button and a row of SideBarItem
 * tool buttons. The first test collapses and expands groups through header clicks and
 * setCollapsed. It checks item visibility, that collapsedChanged fires only on a real change,
 * group order and layout. The second test clicks items with synthetic mouse events. It checks that
 * the group reports the clicked index only for enabled items, and that object names, hints and
 * captions land where expected.
 */
#include "platform/ui/SideBar.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using platform::SideBar;
using platform::SideBarGroup;
using platform::SideBarItem;

namespace {
// A real press and release in the middle of the widget, as a person's click.
void clickWith(QWidget* widget)
{
    // QMouseEvent needs both the local and the global position, so the centre is mapped to the
    // screen as well.
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    // The press holds the left button and the release holds none, as in a real click; the button
    // emits clicked only after both arrive in order.
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}
}  // namespace

TEST(SideBar, GroupsCollapseAndExpandFromTheirHeader)
{
    SideBar bar;
    SideBarGroup* modules = bar.addGroup(QStringLiteral("Module"), QStringLiteral("JvXPBar3"));
    // The second argument becomes the group's object name, which findChild uses at the end. The
    // third places the group at the bottom, as the geometry check shows.
    SideBarGroup* data = bar.addGroup(QStringLiteral("Stammdaten"), QStringLiteral("JvXPBar4"), true);
    modules->addItem(QStringLiteral("Kontrollen"));
    data->addItem(QStringLiteral("Teile"));
    // Collapsed before the bar is shown, so its item must stay hidden once it appears.
    data->setCollapsed(true);
    bar.resize(170, 400);
    bar.show();

    SideBarItem* parts = data->item(0);
    EXPECT_FALSE(modules->isCollapsed());
    EXPECT_TRUE(modules->item(0)->isVisible());
    EXPECT_TRUE(data->isCollapsed());
    EXPECT_FALSE(parts->isVisible());

    QList<bool> changes;
    QObject::connect(data, &SideBarGroup::collapsedChanged, [&](bool collapsed) { changes.append(collapsed); });
    // Clicking the header toggles the group, here from collapsed to expanded.
    data->header()->click();
    EXPECT_FALSE(data->isCollapsed());
    EXPECT_TRUE(parts->isVisible());
    modules->header()->click();
    EXPECT_TRUE(modules->isCollapsed());
    EXPECT_FALSE(modules->item(0)->isVisible());
    data->setCollapsed(false);  // no change, no signal
    // Only the data group is connected, so collapsing the modules adds nothing and the list holds
    // just the one expand.
    EXPECT_EQ(changes, QList<bool>{false});

    // A bottom group stays below the top ones.
    EXPECT_LT(modules->geometry().bottom(), data->geometry().top());
    // The groups come back in the order they were added, whatever their placement.
    EXPECT_EQ(bar.groups(), (QList<SideBarGroup*>{modules, data}));
    EXPECT_EQ(bar.findChild<SideBarGroup*>(QStringLiteral("JvXPBar4")), data);
}

TEST(SideBar, ItemsClickUnlessDisabledAndCarryTheirState)
{
    SideBarGroup group(QStringLiteral("Funktionen"));
    // The third argument becomes the item's object name, checked below; the second is left
    // default.
    auto* history = group.addItem(QStringLiteral("E-Mail Historie"), {}, QStringLiteral("MailLog"));
    auto* statistics = group.addItem(QStringLiteral("Statistik"));
    statistics->setHint(QStringLiteral("Funktion noch nicht verfügbar"));
    // A disabled item gives no click, so the group reports only index 0 below.
    statistics->setEnabled(false);
    group.show();

    QList<int> clicked;
    int historyClicked = 0;
    QObject::connect(&group, &SideBarGroup::itemClicked, [&](int index) { clicked.append(index); });
    QObject::connect(history, &QToolButton::clicked, [&] { ++historyClicked; });
    clickWith(history);
    clickWith(statistics);
    EXPECT_EQ(clicked, QList<int>{0});
    EXPECT_EQ(historyClicked, 1);

    EXPECT_EQ(group.itemCount(), 2);
    EXPECT_EQ(history->objectName(), QStringLiteral("MailLog"));
    EXPECT_EQ(statistics->toolTip(), QStringLiteral("Funktion noch nicht verfügbar"));
    // Hiding one item leaves the other visible; the group is shown, so isVisible reflects the
    // item's own state.
    history->setVisible(false);
    EXPECT_FALSE(history->isVisible());
    EXPECT_TRUE(statistics->isVisible());
    group.setCaption(QStringLiteral("Functions"));
    EXPECT_EQ(group.header()->text(), QStringLiteral("Functions"));
}
