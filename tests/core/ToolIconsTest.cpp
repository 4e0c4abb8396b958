/*
 * Checks that the icon for each tool button is chosen from the button's object name and loads from
 * the resources, then builds the main window as the program does and checks that every tool button
 * in its tool bars shows an icon. The first test needs no database or session; the second uses the
 * fixture's start to make the window, with its login dialog, against a fresh database.
 */
#include "SessionFixture.h"

#include "core/ToolIcons.h"

#include <QToolBar>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

// Each case pairs a button name with the themed icon name it must get; a name that fits no rule
// gets the empty string.
TEST(ToolIcons, ButtonNamesGiveTheIconOfWhatTheyDo)
{
    const struct {
        const char* button;
        const char* icon;
    } cases[] = {
        {"ToolButton_KontrollenAdd", "list-add"},
        {"ToolButton_KontrollAnlageDelete", "list-remove"},
        {"ToolButton_AnlagenDel", "edit-delete"},
        {"ToolButton_AnlagenRowDel", "list-remove"},
        {"ToolButton_RepEdit", "document-edit"},
        {"ToolButton_PrintKontrollDetails", "document-print"},
        {"ToolButton_RepDetailsVisible", "view-reveal"},
        {"ToolButton_RepDetailsVisibleOff", "view-conceal"},
        {"ToolButton_Kontrollen_ViewDetailsOff", "view-conceal"},
        {"ToolButton_InboxEmptyListDone", "object-select"},
        {"ToolButton_InboxEmptying", "edit-clear-all"},
        {"ToolButton_ViewPDF", "document-print-preview"},
        {"ToolButton_KontrollenExpertAdd", "contact-new"},
        {"ToolButton_KontrollenExternClear", "edit-clear"},
        {"ToolButton_Anlagen_DeskOffice", "text-editor"},
        {"ToolButton_LieferantList", "x-office-address-book"},
        {"ToolButton_PartGroupList", "view-grid"},
        {"ToolButton_Unbekannt", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageButtonIconName(c.button), c.icon) << c.button;
    EXPECT_FALSE(ToolIcon("list-add").isNull());
    EXPECT_FALSE(ToolIcon("list-add").pixmap(32, 32).isNull());
    // An unknown icon name yields a null icon, not some fallback picture, so a null check on the
    // buttons would catch a missing mapping.
    EXPECT_TRUE(ToolIcon("kein-symbol").isNull());
    // Every named icon is in the resource; the two lists of the parts page look different.
    for (const auto& c : cases) {
        // The empty name of the unknown button is skipped, since no icon is expected for it.
        if (*c.icon) {
            EXPECT_FALSE(ToolIcon(c.icon).pixmap(32, 32).isNull()) << c.icon;
        }
    }
    EXPECT_NE(ToolIcon("x-office-address-book").pixmap(32, 32).toImage(), ToolIcon("view-grid").pixmap(32, 32).toImage());
}

class ToolIconsWindow : public SessionFixture {};

TEST_F(ToolIconsWindow, EveryToolButtonOfTheWindowShowsAnIconOfItsOwnKind)
{
    ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    int buttons = 0;
    for (const QToolBar* bar : form->findChildren<QToolBar*>()) {
        for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
            // Buttons are filtered by name because findChildren also returns tool buttons the tool
            // bar makes for itself.
            if (!button->objectName().startsWith("ToolButton_"))
                continue;  // the tool bar's own extension arrow
            ++buttons;
            EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        }
    }
    // The lower bound keeps the test from passing when no tool bars or buttons are found at all.
    EXPECT_GE(buttons, 40);
    const QImage add = form->findChild<QToolButton*>("ToolButton_KontrollenAdd")->icon().pixmap(32, 32).toImage();
    const QImage del = form->findChild<QToolButton*>("ToolButton_KontrollenDelete")->icon().pixmap(32, 32).toImage();
    // Two non-null icons could still be the same picture, so add and delete are compared as
    // rendered images.
    EXPECT_NE(add, del);
}

}  // namespace
