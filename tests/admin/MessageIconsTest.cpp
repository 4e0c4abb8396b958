/*
 * Checks that every refusal the program shows arrives as a warning and draws the warning picture
 * in the real Qt message box. The refusals come from dialogs that reject missing input, from the
 * right check, from a write that meets a changed record and from a single-line input. The fixture
 * adds one installation with one row and one part group at site 1 and sets the user's rights. Each
 * case queues its prompts on a ScriptedInteraction and runs the refusal; the one message request
 * recorded is then replayed through the real box by shownIcon. A second test loads the English
 * texts and checks the next-step lines of the damage report's two refusals.
 */
#include "TestPaths.h"
#include "core/CoreFixture.h"

#include "core/WriteGuard.h"
#include "core/karvex_mainsys_routines.h"

#include "inspections/Anlagen.h"
#include "repairs/LieferantEdit.h"
#include "repairs/TeileEdit.h"
#include "repairs/inbox.h"

#include "platform/ui/Mnemonics.h"
#include "platform/ui/QtInteraction.h"

#include "support/NoRightTexts.h"
#include "support/ScriptedInteraction.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

using platform::Answer;
using platform::MessageKind;
using testsupport::ScriptedInteraction;

namespace {

// The icon a request shows in the program's real message box; NoIcon when the box draws no picture.
QMessageBox::Icon shownIcon(const platform::MessageRequest& request)
{
    // Starts as NoIcon, so a box that draws no picture, or no box at all, yields NoIcon.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The zero-delay timer fires from the event loop that the modal box runs inside message()
    // below, so this lambda can inspect the box and close it; message() returns only after that.
    QTimer::singleShot(0, [&icon] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // When the active modal widget is no message box, the failure is recorded and any
            // top-level message box is closed, so that message() returns instead of waiting.
            ADD_FAILURE() << "no message box shown";
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<QMessageBox*>(widget))
                    other->done(0);
            return;
        }
        // The icon counts only when the box's icon label actually holds a pixmap. A box whose icon
        // property is set but which draws nothing therefore reports NoIcon.
        auto* picture = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        if (picture && !picture->pixmap().isNull())
            icon = box->icon();
        // Clicking the first button ends the box's loop, and message() returns with `icon` already
        // set.
        box->buttons().constFirst()->click();
    });
    platform::QtInteraction real;
    real.message(request);
    return icon;
}

// Windows that refuse an input, on a site with one installation and one part group.
class MessageIcons : public CoreFixture {
protected:
    // One database serves the whole suite and is dropped only after its last test.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("MessageIcons")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        // Site 1 matches the locid of every row inserted below.
        AppConfig.LocationId = 1;
        CurrentUser.Id = 1;
        CurrentUser.rconstre = 1;
        CurrentUser.rpartse = 1;
        // The row is tied to the newest installation through max(id), so no id has to be known
        // beforehand.
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, gapbay, incbay, bins, highlevel) "
                                "values (1, 'Halle 1', 2, 10, 3, 4)"));
        db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay) "
                                "select max(id), 1, 0, 30 from anlagen"));
        db->exec(QStringLiteral("insert into teilegroups (locid, bezeichnung) values (1, 'Rahmen')"));
    }
    void TearDown() override
    {
        data.reset();
        CoreFixture::TearDown();
    }

    // Opens the dialog with its keys given as the program gives them at its show, runs `inside`
    // (which shows `text`) and closes it.
    template <typename Form>
    static void inDialog(ScriptedInteraction& ui, const QString& text, const char* name,
                         const std::function<void(Form&)>& inside)
    {
        // The form is built before anything is queued; the dialog handler receives it as a QDialog
        // and casts it back to Form.
        Form form;
        ui.expectDialog([&](QDialog& d) {
            // Gives the dialog its keyboard keys as a real show would, so button texts carry the
            // same & as in the program.
            platform::assignMnemonics(d);
            inside(static_cast<Form&>(d));
            // Rejects only when `inside` left the dialog open, so a dialog that closed itself is
            // not closed twice.
            if (d.isVisible())
                d.done(QDialog::Rejected);
        }, QLatin1String(name));
        // Queued after the dialog, in the order in which the dialog raises it.
        ui.expectMessage(text);
        platform::interaction().execDialog(form);
    }
    static void inNewReport(ScriptedInteraction& ui, const QString& text, const std::function<void(TInBoxForm&)>& inside)
    {
        // An edit id of -1 opens the report form for a new report.
        InboxEditID = -1;
        inDialog<TInBoxForm>(ui, text, "InBoxForm", inside);
    }
    // Bins 10 and 12 of level B in the first bay, taken over.
    static void takeOverBins(TInBoxForm& f)
    {
        // Chooses 'Halle 1', its first row and bay, and level B; the bins list is filled from
        // these choices.
        f.ComboBox_Anlage->setCurrentIndex(f.ComboBox_Anlage->findText(QStringLiteral("Halle 1")));
        f.ComboBox_Rows->setCurrentIndex(0);
        f.ComboBox_Bays->setCurrentIndex(0);
        f.ComboBox_Level->setCurrentIndex(f.ComboBox_Level->findText(QStringLiteral("B")));
        // Selects exactly the first two items and clears every other one, so no earlier selection
        // stays in the list.
        for (int i = 0; i < f.ListBox_Bins->count(); ++i)
            f.ListBox_Bins->item(i)->setSelected(i < 2);
        // SpeedButton3 takes the selected bins into the report.
        f.SpeedButton3->click();
    }

    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
};

// A refusal's box shows the warning icon, wherever it comes from; the three first are the ones
// once shown without any.
TEST_F(MessageIcons, EveryRefusalShowsTheWarningIcon)
{
    struct Case {
        const char* what;
        QString text;
        // The text is passed in so that each case queues its message in its own place in the order
        // of prompts.
        std::function<void(ScriptedInteraction&, const QString&)> refuse;  // queues the prompts, the text among them, and runs it
    };
    // Clicks OK on an untouched form, which gives the refusal for missing bins.
    const auto pressOk = [](TInBoxForm& f) { f.BitBtn1->click(); };
    const Case cases[] = {
        {"report without bins", "noch keine Fächer ausgewählt\nWählen Sie Fächer in der Liste und klicken Sie auf „Auswahl übernehmen“.",
         [&](ScriptedInteraction& ui, const QString& text) { inNewReport(ui, text, pressOk); }},
        {"report without group", "Bitte wählen Sie eine Gruppe\nWählen Sie sie im Feld „Gruppe“.",
         [&](ScriptedInteraction& ui, const QString& text) {
             // With the bins taken over but no group chosen, the refusal is the group one.
             inNewReport(ui, text, [&](TInBoxForm& f) { takeOverBins(f); pressOk(f); });
         }},
        {"installation without name", "Feld Bezeichnung darf nicht leer sein",
         [](ScriptedInteraction& ui, const QString& text) {
             // Mode 0 with id -1 opens the installation form for a new record; BitBtn1Click is
             // called directly with the name empty.
             AnlageEditMode = 0;
             AnlageEditID = -1;
             inDialog<TAnlagenForm>(ui, text, "AnlagenForm", [](TAnlagenForm& f) { f.BitBtn1Click(); });
         }},
        {"part without name", "Sie müssen eine Teilebezeichnung eingeben",
         [](ScriptedInteraction& ui, const QString& text) {
             TeileEditID = -1;
             inDialog<TTeileEditForm>(ui, text, "TeileEditForm", [](TTeileEditForm& f) { f.BitBtn1->click(); });
         }},
        {"supplier without name", "Sie müssen einen Namen eingeben",
         [](ScriptedInteraction& ui, const QString& text) {
             LieferantEditID = -1;
             inDialog<TLieferantEditForm>(ui, text, "LieferantEditForm", [](TLieferantEditForm& f) {
                 f.Edit1->setText(QStringLiteral("  "));  // typed blanks: OK is enabled, the name empty
                 f.BitBtn1->click();
             });
         }},
        {"command without its right", testsupport::noRightMessage({&TUser::ruserm}),
         [](ScriptedInteraction& ui, const QString& text) {
             // RequireRight shows its message itself and must return false; nothing else is
             // queued.
             ui.expectMessage(text);
             EXPECT_FALSE(RequireRight(&TUser::ruserm));
         }},
        {"record changed elsewhere",
         "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.",
         [](ScriptedInteraction& ui, const QString& text) {
             ui.expectMessage(text);
             // RunWrite catches the StaleRecord thrown by the write, reports it and returns false.
             EXPECT_FALSE(RunWrite([] { throw StaleRecord(); }));
         }},
        {"site name with a line break", "Standort darf keinen Zeilenumbruch enthalten",
         [](ScriptedInteraction& ui, const QString& text) {
             // The first answer holds a line break and is refused with the message; the prompt
             // then asked again is cancelled, and that cancel ends InputSingleLine.
             ui.expectInput(QStringLiteral("Standort"), QStringLiteral("Halle\nNord"));
             ui.expectMessage(text);
             ui.expectInputCancel(QStringLiteral("Standort"));
             InputSingleLine(QStringLiteral("Standort"), QStringLiteral("Standort:"), QStringLiteral("Standort"), 40);
         }},
    };
    // Each case gets a fresh ScriptedInteraction, so the messages recorded are only its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction ui;
        c.refuse(ui, c.text);
        // Every queued prompt must have been used, and exactly one message recorded.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        const std::vector<platform::MessageRequest> shown = ui.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front().kind, MessageKind::Warning);
        // Replays the recorded request in the real box; the kind alone does not prove that a
        // picture is drawn.
        EXPECT_EQ(shownIcon(shown.front()), QMessageBox::Warning);
    }
}

// The next step of a damage report's refusals names the button and the field as an English
// window shows them.
TEST_F(MessageIcons, ReportRefusalsNameTheNextStepInEnglish)
{
    // The English texts are loaded from the source tree's lang folder; the expected messages below
    // are their English lines.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    ScriptedInteraction ui;
    QString button;
    inNewReport(ui, QStringLiteral("No bins chosen yet\nChoose bins in the list and click \"Apply the selection\"."),
                [&](TInBoxForm& f) {
        // Read after assignMnemonics, so the text holds its &; the message quotes "Apply the
        // selection" without it.
        button = f.SpeedButton3->text();
        f.BitBtn1->click();
    });
    EXPECT_TRUE(button.contains(u'&')) << "the button carries its key, the message does not";
    // Same form state as in the second German case: bins taken over, no group.
    inNewReport(ui, QStringLiteral("Please choose a group\nChoose it in the field \"Group\"."), [&](TInBoxForm& f) {
        takeOverBins(f);
        f.BitBtn1->click();
    });
}

}  // namespace
