/*
 * Checks that two windows still react to the user's next combo-box choice after one of their fills
 * was cut off by a failing SQL statement. The fixture seeds two anlagen rows, each with its own
 * anlagenrows entry, and two teilegroups. failingOn renames a table away for the length of one
 * step and expects a message naming that table. Each case makes one fill fail, then makes a new
 * choice and reports whether the window's state reflects that choice.
 */
#include "RepairsFixture.h"

#include "repairs/TeileList.h"
#include "repairs/inbox.h"

#include "core/karvex_mainsys_routines.h"

#include "support/ScriptedInteraction.h"

#include <QComboBox>

using testsupport::ScriptedInteraction;

namespace {

class InterruptedFillTest : public RepairsFixture {
public:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        // 'Halle 1' gets rows 0 to 30 under rowname 1, while 'Hochregal' gets a single row named
        // 7. A later choice of Hochregal can therefore be recognised by one row entry "7".
        const int hall = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung, gapbay, incbay, bins, highlevel"),
                                QStringLiteral("1, 'Halle 1', 2, 10, 3, 4"));
        insert(QStringLiteral("anlagenrows"), QStringLiteral("anlagen_id, rowname, rowfirstbay, rowlastbay"),
               QStringLiteral("%1, 1, 0, 30").arg(hall));
        const int tall = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung, gapbay, incbay, bins, highlevel"),
                                QStringLiteral("1, 'Hochregal', 1, 1, 2, 30"));
        insert(QStringLiteral("anlagenrows"), QStringLiteral("anlagen_id, rowname, rowfirstbay, rowlastbay"),
               QStringLiteral("%1, 7, 1, 2").arg(tall));
        insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("1, 'Rahmen'"));
        // Keeps the id of the second group, which a working picker writes to TeileListGroupID once
        // 'Träger' is chosen.
        beams = insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("1, 'Träger'"));
    }

    // Runs the step while the table is renamed away, so the window's statement on it fails in the
    // middle of filling its controls; the error is shown as the program shows it.
    void failingOn(const QString& table, const std::function<void()>& step)
    {
        // The table must be gone before the step so that its statement fails, and the message
        // expectation is queued before the step shows the message.
        db->exec(QStringLiteral("rename table %1 to %1_away").arg(table));
        ui.expectMessageContaining(table);
        step();
        db->exec(QStringLiteral("rename table %1_away to %1").arg(table));
    }
    // findText gives -1 for an absent text, which clears the box instead of choosing, so the check
    // that follows would fail.
    static void choose(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

    ScriptedInteraction ui;
    int beams = 0;
};

// A window whose fill was cut off by a failing statement takes the user's next choice as usual.
TEST_F(InterruptedFillTest, WindowAnswersTheNextChoiceAfterAFillFailed)
{
    struct Case {
        const char* window;
        std::function<bool(InterruptedFillTest&)> failThenChoose;  // true when the choice was handled
    };
    const Case cases[] = {
        {"part picker, groups",
         [](InterruptedFillTest& t) {
             // Reset first, so that an id left from elsewhere cannot make the final comparison
             // pass.
             TeileListGroupID = 0;
             TTeileListForm picker;
             // The first open fills normally. The second runs under the failure, wrapped in
             // RunGuarded so the error goes through the program's own handling.
             picker.OpenTeileList();
             t.failingOn(QStringLiteral("teilegroups"), [&] { RunGuarded([&] { picker.OpenTeileList(); }); });
             choose(picker.ComboBox_BTGroup, QStringLiteral("Träger"));
             return TeileListGroupID == t.beams;
         }},
        {"damage report, rows of the installation",
         [](InterruptedFillTest& t) {
             InboxEditID = -1;
             TInBoxForm dialog;
             bool handled = false;
             t.ui.expectDialog([&](QDialog& d) {
                 auto& f = static_cast<TInBoxForm&>(d);
                 // The failing choice is made inside the dialog's modal run, so the rows fill
                 // triggered by the choice meets the renamed table.
                 t.failingOn(QStringLiteral("anlagenrows"), [&] { choose(f.ComboBox_Anlage, QStringLiteral("Halle 1")); });
                 choose(f.ComboBox_Anlage, QStringLiteral("Hochregal"));
                 // Passes only when the rows list holds exactly Hochregal's single row. This shows
                 // the list was refilled, not left over from Halle 1 or appended to.
                 handled = f.ComboBox_Rows->count() == 1 && f.ComboBox_Rows->itemText(0) == QStringLiteral("7");
                 d.done(QDialog::Rejected);  // the choice is let go without the question
             }, "InBoxForm");
             platform::interaction().execDialog(dialog);
             return handled;
         }},
    };
    // Every case runs even after an earlier one fails, and the label names the window that did not
    // answer.
    for (const Case& c : cases)
        EXPECT_TRUE(c.failThenChoose(*this)) << c.window;
}

}  // namespace
