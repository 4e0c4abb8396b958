/*
 * Tests UnsavedChanges, which watches a window's controls and extra state callbacks and takes a
 * snapshot with remember(). changed() is true only while current values differ from that snapshot.
 * The tests run each control kind through edit, undo, remember and forget. They cover ignored and
 * read-only controls, writtenAtOnce for results saved immediately, and mayDiscard, which asks
 * through a scripted interaction only when something changed.
 */
#include "platform/ui/UnsavedChanges.h"
#include "support/ScriptedInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

using platform::Answer;
using platform::UnsavedChanges;
using testsupport::ScriptedInteraction;

namespace {

// A record's window: one control of each kind, a search line that only steers it, and a box the
// window fills itself.
struct RecordWindow {
    // Members are initialised in declaration order before this body runs, so every control exists
    // when watch(&window) sees the window.
    RecordWindow()
    {
        choice->addItems({"a", "b"});
        editableChoice->setEditable(true);
        editableChoice->addItems({"x", "y"});
        list->addItem("Fach 1");
        changes.watch(&window);
        // The search line is excluded after the whole window is watched, so typing into it never
        // counts as a change.
        changes.ignore(search);
    }
    // Declared before the controls, which it owns as their parent. changes is destroyed first, so
    // it never outlives the controls it watches.
    QWidget window;
    QLineEdit* line = new QLineEdit(&window);
    QPlainTextEdit* plain = new QPlainTextEdit(&window);
    QTextEdit* rich = new QTextEdit(&window);
    QCheckBox* check = new QCheckBox(&window);
    QRadioButton* radio = new QRadioButton(&window);
    QComboBox* choice = new QComboBox(&window);
    QComboBox* editableChoice = new QComboBox(&window);
    QSpinBox* spin = new QSpinBox(&window);
    // This start date is what the date case's undo restores.
    QDateEdit* date = new QDateEdit(QDate(2026, 1, 5), &window);
    QListWidget* list = new QListWidget(&window);
    QLineEdit* search = new QLineEdit(&window);
    UnsavedChanges changes;
};

TEST(UnsavedChanges, AnEditIsAChangeUntilItIsUndoneOrRemembered)
{
    // Each undo returns its control to the value it had when the RecordWindow was built.
    const struct {
        const char* what;
        std::function<void(RecordWindow&)> edit;
        std::function<void(RecordWindow&)> undo;
    } cases[] = {
        {"line", [](RecordWindow& w) { w.line->setText("neu"); }, [](RecordWindow& w) { w.line->clear(); }},
        {"plain text", [](RecordWindow& w) { w.plain->setPlainText("neu"); }, [](RecordWindow& w) { w.plain->clear(); }},
        {"rich text, its form alone", [](RecordWindow& w) { w.rich->setHtml("<b>x</b>"); },
         [](RecordWindow& w) { w.rich->setHtml("x"); }},
        {"check box", [](RecordWindow& w) { w.check->setChecked(true); }, [](RecordWindow& w) { w.check->setChecked(false); }},
        {"radio button", [](RecordWindow& w) { w.radio->setChecked(true); }, [](RecordWindow& w) { w.radio->setChecked(false); }},
        {"choice", [](RecordWindow& w) { w.choice->setCurrentIndex(1); }, [](RecordWindow& w) { w.choice->setCurrentIndex(0); }},
        {"typed choice", [](RecordWindow& w) { w.editableChoice->setEditText("z"); },
         [](RecordWindow& w) { w.editableChoice->setEditText("x"); }},
        {"spin box", [](RecordWindow& w) { w.spin->setValue(3); }, [](RecordWindow& w) { w.spin->setValue(0); }},
        {"date", [](RecordWindow& w) { w.date->setDate(QDate(2026, 2, 1)); }, [](RecordWindow& w) { w.date->setDate(QDate(2026, 1, 5)); }},
        {"list", [](RecordWindow& w) { w.list->addItem("Fach 2"); }, [](RecordWindow& w) { delete w.list->takeItem(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordWindow w;
        // Sets the same content the rich text undo writes, so that case starts there, and its edit
        // differs only in the bold formatting.
        w.rich->setHtml("x");
        c.edit(w);
        // Before the first remember() there is no snapshot, so no edit counts.
        EXPECT_FALSE(w.changes.changed()) << "nothing remembered yet: nothing to lose";
        c.undo(w);
        // The snapshot holds the start values, so the next edit must count.
        w.changes.remember();
        c.edit(w);
        EXPECT_TRUE(w.changes.changed());
        c.undo(w);
        EXPECT_FALSE(w.changes.changed()) << "back to the remembered value";
        c.edit(w);
        // Remembering the edited state makes it the saved one.
        w.changes.remember();
        EXPECT_FALSE(w.changes.changed()) << "saved";
        // forget() drops the snapshot, so even undoing the saved edit reports nothing, as before
        // the first remember.
        w.changes.forget();
        c.undo(w);
        EXPECT_FALSE(w.changes.changed()) << "forgotten";
    }
    RecordWindow w;
    int picture = 0;
    // The callback's text joins the snapshot, so changing picture after remember() must count.
    w.changes.watch([&picture] { return QString::number(picture); });
    w.changes.remember();
    w.search->setText("steers only");
    EXPECT_FALSE(w.changes.changed()) << "an ignored control";
    // A read-only box is not compared, so text the program writes into it is no change.
    w.plain->setReadOnly(true);
    w.plain->setPlainText("written by the program at once");
    EXPECT_FALSE(w.changes.changed()) << "a box the person cannot type into";
    picture = 1;
    EXPECT_TRUE(w.changes.changed()) << "the window's own state";
}

// A command that writes at once (a supplier removed from the stored record) shows its result; that
// result is saved, while what the person typed before stays unsaved.
TEST(UnsavedChanges, WhatIsWrittenAtOnceIsSavedAndOtherEditsStay)
{
    RecordWindow w;
    int supplier = 7;
    // The supplier's text joins the snapshot next to the line's "Stütze".
    w.changes.watch([&supplier] { return QString::number(supplier); });
    w.line->setText("Stütze");
    w.changes.remember();
    supplier = 9;  // picked
    EXPECT_TRUE(w.changes.changed()) << "a pick";
    // Back at 7 the pick is undone, leaving only the line edit below.
    supplier = 7;
    w.line->setText("Stütze S 100");
    // writtenAtOnce runs the write (supplier becomes -1) and takes that result into the snapshot.
    // The line's typed "Stütze S 100" still differs from the remembered "Stütze".
    w.changes.writtenAtOnce([&supplier] { supplier = -1; });
    EXPECT_TRUE(w.changes.changed()) << "the typed name stays unsaved";
    // The snapshot now holds line "Stütze" and supplier -1, so restoring the line leaves nothing
    // changed.
    w.line->setText("Stütze");
    EXPECT_FALSE(w.changes.changed()) << "the removal written at once is no edit";
    // 7 now differs from the stored -1.
    supplier = 7;
    EXPECT_TRUE(w.changes.changed()) << "the stored supplier is now none";
}

TEST(UnsavedChanges, OnlyChangesAskAndOnlyYesLetsThemGo)
{
    RecordWindow w;
    // A snapshot with no edits, so mayDiscard must agree without showing anything.
    w.changes.remember();
    {
        ScriptedInteraction ui;
        EXPECT_TRUE(w.changes.mayDiscard());
        EXPECT_TRUE(ui.calls().empty()) << "no change, no question";
    }
    w.line->setText("neu");
    {
        ScriptedInteraction ui;
        // No keeps the edits: mayDiscard returns false and changed() stays true.
        ui.expectMessage("Änderungen verwerfen?", Answer::No);
        EXPECT_FALSE(w.changes.mayDiscard());
        EXPECT_TRUE(w.changes.changed());
        ui.expectMessage("Änderungen verwerfen?", Answer::Closed);
        EXPECT_FALSE(w.changes.mayDiscard()) << "a box closed keeps them";
        // Yes lets the edits go, after which changed() is false.
        ui.expectMessage("Änderungen verwerfen?", Answer::Yes);
        EXPECT_TRUE(w.changes.mayDiscard());
        EXPECT_FALSE(w.changes.changed());
        // Three calls, three questions; the first is checked for kind, buttons and a default of
        // No.
        ASSERT_EQ(ui.messages().size(), 3u);
        EXPECT_EQ(ui.messages()[0].kind, platform::MessageKind::Confirmation);
        EXPECT_EQ(ui.messages()[0].buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(ui.messages()[0].defaultButton, Answer::No);
    }
    w.changes.remember();
    w.line->setText("wieder neu");
    // Watches nothing and has no snapshot, so it has no change and adds no question of its own.
    UnsavedChanges other;
    {
        ScriptedInteraction ui;
        ui.expectMessage("Änderungen verwerfen?", Answer::Yes);
        EXPECT_TRUE(UnsavedChanges::mayDiscard({&other, &w.changes})) << "one question for the parts of a window";
        EXPECT_FALSE(w.changes.changed());
        // The single scripted answer was used, so exactly one question was asked for both objects.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    w.changes.remember();
    w.line->setText("beim Ende");
    {
        ScriptedInteraction ui;
        // Once an end is requested, mayDiscard returns true for the pending edit without any
        // message.
        ui.requestEnd(0);
        EXPECT_TRUE(w.changes.mayDiscard()) << "the program ends: no question waits";
        EXPECT_TRUE(ui.messages().empty());
    }
}

}  // namespace
