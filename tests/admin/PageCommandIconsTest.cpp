/*
 * Checks that each toolbar command shows the same picture on every page and window where it
 * appears, and that no two commands share a picture. The inspections and repairs modules are
 * registered on the main window, and four windows are built as its children. A button is found by
 * object name on the main window, or on one of those windows when its path has a "window/" prefix.
 * The first button of each command gives that command's picture, rendered at 32 by 32 pixels and
 * compared as images.
 */
#include "core/SessionFixture.h"

#include "inspections/Module.h"
#include "repairs/LieferantenList.h"
#include "repairs/Module.h"
#include "repairs/PartGroupList.h"
#include "repairs/ReparaturClosed.h"
#include "repairs/TeileEdit.h"

#include <QImage>
#include <QToolButton>

#include <map>
#include <string>
#include <vector>

using testsupport::ScriptedInteraction;

namespace {

class PageCommandIcons : public SessionFixture {};

// The inspections, installations, orders, report lists and info pages, and the repairs lists and
// windows, show one picture per command. A button is "window/name" for a window, "name" on a page.
TEST_F(PageCommandIcons, EachCommandLooksTheSameOnEveryPage)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    inspections::registerModule(*form);
    repairs::registerModule(*form);
    // Built with the main window as parent, so they are destroyed with it.
    const std::map<std::string, QWidget*> windows = {{"suppliers", new TLieferantenListForm(form.get())},
                                                     {"groups", new TPartGroupListForm(form.get())},
                                                     {"order", new TReparaturClosedForm(form.get())},
                                                     {"part", new TTeileEditForm(form.get())}};

    const struct {
        const char* command;
        std::vector<const char*> buttons;
    } commands[] = {
        {"add", {"ToolButton_KontrollenAdd", "ToolButton_KontrollAnlageAdd", "ToolButton_KontrollenExpertAdd",
                 "ToolButton_AnlagenAdd", "ToolButton_RepAdd", "suppliers/ToolButton_Add", "groups/ToolButton_AddGroup",
                 "order/ToolButton_AddPart"}},
        {"delete", {"ToolButton_KontrollenDelete", "ToolButton_KontrollAnlageDelete", "ToolButton_KontrollenExpertDelete",
                    "ToolButton_AnlagenDel", "ToolButton_AnlagenRowDel", "ToolButton_RepDel", "ToolButton_RepMessageListDel",
                    "suppliers/ToolButton_Del", "groups/ToolButton_DelGroup", "order/ToolButton_DelPart",
                    "order/ToolButton_DelImage", "part/ToolButton_DelPicture"}},
        {"edit", {"ToolButton_KontrollenEdit", "ToolButton_AnlagenEdit", "ToolButton_RepEdit", "ToolButton_InboxEdit",
                  "suppliers/ToolButton_Edit", "groups/ToolButton_EditGroup", "order/ToolButton_EditPart"}},
        {"print", {"ToolButton_KontrollenPrint", "ToolButton_PrintKontrollDetails", "ToolButton_RepPrint",
                   "ToolButton_RepMessageListPrint", "ToolButton_InboxPrint", "ToolButton_InboxEmptyPrint"}},
        {"refresh", {"ToolButton_KontrollenRefresh", "ToolButton_RepRefresh"}},
        {"show details", {"ToolButton_Kontrollen_ViewDetails", "ToolButton_ViewKontrollDetails",
                          "ToolButton_RepDetailsVisible", "ToolButton_RepMessageListDetailsVisible"}},
        {"hide details", {"ToolButton_Kontrollen_ViewDetailsOff", "ToolButton_RepDetailsVisibleOff",
                          "ToolButton_RepMessageListDetailsVisibleOff"}},
    };
    // A path without a slash gives indexOf -1 and mid(0), so the whole name is looked up on the
    // main window. "order/ToolButton_AddPart" instead looks up ToolButton_AddPart in the order
    // window. map::at throws on an unknown window name. A missing button gives a null image.
    const auto picture = [&](const char* path) {
        const QString name = QLatin1String(path);
        const qsizetype slash = name.indexOf(u'/');
        const QWidget* window = slash < 0 ? form.get() : windows.at(name.left(slash).toStdString());
        const auto* button = window->findChild<QToolButton*>(name.mid(slash + 1));
        return button ? button->icon().pixmap(32, 32).toImage() : QImage();
    };
    std::vector<QImage> looks;
    for (const auto& c : commands) {
        const QImage first = picture(c.buttons.front());
        // A missing first button stops the test, since every comparison for the command would rest
        // on it.
        ASSERT_FALSE(first.isNull()) << c.buttons.front();
        // The first button is compared with itself as well, which always holds.
        for (const char* button : c.buttons)
            EXPECT_EQ(picture(button), first) << c.command << ": " << button << " against " << c.buttons.front();
        // `looks` holds the pictures of the commands before this one, so each new picture is
        // checked against all of them.
        for (const QImage& other : looks)
            EXPECT_NE(other, first) << c.command << " shares the picture of another command";
        looks.push_back(first);
    }
}

}  // namespace
