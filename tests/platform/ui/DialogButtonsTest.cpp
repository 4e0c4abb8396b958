/*
 * Checks the two OK/Cancel helpers from the dialog buttons header. okCancelRow builds a new row
 * layout and hands both buttons back through its reference arguments. addOkCancel appends the same
 * pair to a row the caller already holds. The tests read the buttons back by object name, text,
 * default and auto-default flags, icon, position in the layout and focus order.
 */
#include "platform/ui/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include <gtest/gtest.h>

using platform::OkCancelOptions;

TEST(DialogButtons, RowKeepsNamesOrderAndTheEnterKeyOfEachDialog)
{
    // One table row holds the options passed in and the three flags the buttons must end up with;
    // the icon expectation is taken from options.icons itself.
    struct Case {
        const char* what;
        OkCancelOptions options;
        bool okDefault;
        bool okAutoDefault;
        bool cancelAutoDefault;
    };
    // Empty options mean the defaults: OK is the default button and both buttons are auto-default.
    // Each later case turns more flags off, down to no default button at all.
    const Case cases[] = {
        {"plain", {}, true, true, true},
        {"pictures, cancel never takes Enter", {.icons = true, .cancelAutoDefault = false}, true, true, false},
        {"default OK, neither takes Enter by focus", {.okAutoDefault = false, .cancelAutoDefault = false}, true, false, false},
        {"no default button", {.okDefault = false, .okAutoDefault = false, .cancelAutoDefault = false}, false, false, false},
    };
    for (const Case& c : cases) {
        QDialog dialog;
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        auto* row = platform::okCancelRow(&dialog, ok, "BitBtn_OK", cancel, "BitBtn_Cancel", c.options);
        // Nesting the returned row in a column set on the dialog gives the row an owner, so it
        // goes away with the dialog at the end of each pass.
        auto* column = new QVBoxLayout(&dialog);
        column->addLayout(row);
        ASSERT_TRUE(ok && cancel) << c.what;
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("BitBtn_OK")), ok) << c.what;
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("BitBtn_Cancel")), cancel) << c.what;
        EXPECT_EQ(ok->text(), QStringLiteral("OK")) << c.what;
        // Only OK carries text; cancel is expected to have empty text whatever the options say.
        EXPECT_TRUE(cancel->text().isEmpty()) << c.what;
        EXPECT_EQ(ok->isDefault(), c.okDefault) << c.what;
        // Cancel is never the default button in any case of the table, even where OK is not the
        // default either.
        EXPECT_FALSE(cancel->isDefault()) << c.what;
        EXPECT_EQ(ok->autoDefault(), c.okAutoDefault) << c.what;
        EXPECT_EQ(cancel->autoDefault(), c.cancelAutoDefault) << c.what;
        EXPECT_EQ(!ok->icon().isNull(), c.options.icons) << c.what;
        EXPECT_EQ(!cancel->icon().isNull(), c.options.icons) << c.what;
        // Stretch first, then OK left of cancel; Tab runs from OK to cancel.
        ASSERT_EQ(row->count(), 3) << c.what;
        EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr) << c.what;
        EXPECT_EQ(row->itemAt(1)->widget(), ok) << c.what;
        EXPECT_EQ(row->itemAt(2)->widget(), cancel) << c.what;
        // The focus order is checked on the widget focus chain directly, without sending a Tab
        // key.
        EXPECT_EQ(ok->nextInFocusChain(), cancel) << c.what;
    }
}

TEST(DialogButtons, ButtonsJoinARowAfterWhatItHolds)
{
    QDialog dialog;
    auto* row = new QHBoxLayout(&dialog);
    auto* mail = new QPushButton(&dialog);
    row->addWidget(mail);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    platform::addOkCancel(row, &dialog, ok, "BitBtn1", cancel, "BitBtn2");
    // Three items mean the helper appends the two buttons after the existing one and adds no
    // stretch of its own, unlike okCancelRow.
    ASSERT_EQ(row->count(), 3);
    EXPECT_EQ(row->itemAt(0)->widget(), mail);
    EXPECT_EQ(row->itemAt(1)->widget(), ok);
    EXPECT_EQ(row->itemAt(2)->widget(), cancel);
    EXPECT_EQ(ok->objectName(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(cancel->objectName(), QStringLiteral("BitBtn2"));
}
