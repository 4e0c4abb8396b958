/*
 * Takes pictures of the part dialog after F2 picked a supplier and after Escape asked whether to
 * discard the changes. The supplier list script is queued from inside the part dialog script, so
 * it is waiting when F2 opens the list. Answering No to the question must leave the part dialog
 * open.
 */
#include "RepairsFixture.h"

#include "repairs/LieferantenList.h"
#include "repairs/TeileEdit.h"

#include "support/ScriptedInteraction.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::ScriptedInteraction;

// Pictures of the part dialog after a supplier was picked with F2, and of what Escape then asks.
class PartPickScreenshot : public RepairsFixture {};

TEST_F(PartPickScreenshot, SupplierPickedThenEscape)
{
    CurrentUser.rpartse = 1;
    insert("teilegroups", "locid, bezeichnung", "1, 'Rahmen'");
    insert("lieferanten", "locid, name, adresse", "1, 'Regalbau Nord', 'Hafenstr. 1'");
    TLieferantenListForm suppliers;
    TTeileEditForm edit;
    TeileEditID = -1;
    ScriptedInteraction ui;
    bool open = false;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TTeileEditForm&>(d);
        ui.expectDialog([](QDialog& list) { static_cast<TLieferantenListForm&>(list).BitBtn1->click(); }, "LieferantenListForm");
        f.activateWindow();
        // Key presses reach Edit1 only once the dialog is the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(f.Edit1, Qt::Key_F2);
        testsupport::saveScreenshot(f, "part_supplier_picked");
        ui.expectMessage("Änderungen verwerfen?", platform::Answer::No);
        QTest::keyClick(f.Edit1, Qt::Key_Escape);
        // Read after the No answer, while the dialog should still be showing.
        open = f.isVisible();
        testsupport::saveScreenshot(f, "part_after_escape");
        // Result 2 ends the part dialog's exec so the test can continue.
        d.done(2);
    }, "TeileEditForm");
    platform::interaction().execDialog(edit);
    EXPECT_TRUE(open);
    for (const platform::MessageRequest& message : ui.messages())
        testsupport::saveMessageScreenshot(message, "part_escape_question");
}
