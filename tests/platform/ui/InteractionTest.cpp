/*
 * Tests the interaction layer in two halves. ScriptedInteraction installs itself as
 * platform::interaction() for its lifetime, checks each message, input, dialog, file, print and
 * process request against a queue of expectations taken in order, and records every call. A
 * request that does not match the queue's head is reported as a non-fatal failure and answered as
 * closed or cancelled, leaving the expectation queued. QtInteraction, the real implementation, is
 * driven by whenShown, a zero-delay timer that finds the active modal widget and presses its
 * buttons. The pipe-style file filter helpers are checked on their own.
 */
#include "platform/ui/QtInteraction.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/StandardIcons.h"
#include "support/ScriptedInteraction.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using platform::Answer;
using platform::MessageButtons;
using platform::MessageKind;
using testsupport::ScriptedInteraction;

namespace {

// A small dialog with one line and OK/Cancel, as the program's dialogs are built.
class NameDialog : public QDialog {
    Q_OBJECT
public:
    // Each child gets an object name so scripts can find the line edit with findChild and match
    // the dialog itself by name.
    NameDialog()
    {
        setObjectName(QStringLiteral("NameForm"));
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit_Name"));
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(edit);
        layout->addWidget(buttons);
        // OK on an empty line raises an error through whichever interaction is installed and
        // leaves the dialog open. Under ScriptedInteraction that error must therefore be expected,
        // as the dialog script test does.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (edit->text().isEmpty())
                platform::interaction().error(QStringLiteral("Bitte einen Namen eingeben"));
            else
                accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // The title is set only once the dialog is shown, so the title a script records is the one
    // present while the dialog is visible.
    void showEvent(QShowEvent*) override { setWindowTitle(QStringLiteral("Name bearbeiten")); }
    // Clicking the box's OK button runs the accepted handler above, including its empty-name
    // check.
    void pressOk() { buttons->button(QDialogButtonBox::Ok)->click(); }

    QLineEdit* edit;
    QDialogButtonBox* buttons;
};

}  // namespace

TEST(ScriptedInteraction, AnswersTellYesNoAndClosedApart)
{
    struct Case { Answer answer; bool confirmed; };
    // confirm maps only Yes to true; No and Closed both give false. Each confirmation is recorded
    // as a Yes/No question with No as its default.
    for (const Case c : {Case{Answer::Yes, true}, Case{Answer::No, false}, Case{Answer::Closed, false}}) {
        ScriptedInteraction script;
        script.expectMessage(QStringLiteral("Wirklich löschen?"), c.answer);
        EXPECT_EQ(platform::interaction().confirm(QStringLiteral("Wirklich löschen?")), c.confirmed);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].kind, MessageKind::Confirmation);
        EXPECT_EQ(script.messages()[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(script.messages()[0].defaultButton, Answer::No);
    }
    ScriptedInteraction script;
    // message() with Yes/No/Cancel hands back the scripted answer unchanged, so Cancel stays
    // distinct from No.
    script.expectMessage(QStringLiteral("Speichern?"), Answer::Cancel);
    EXPECT_EQ(platform::interaction().message(
                  {MessageKind::Confirmation, {}, QStringLiteral("Speichern?"), MessageButtons::YesNoCancel, Answer::Yes}),
              Answer::Cancel);
}

TEST(ScriptedInteraction, KeepsTextsExactlyAndMatchesParts)
{
    ScriptedInteraction script;
    const QString text = QStringLiteral("Es sind noch Aufgaben zu erledigen\n\rMöchten Sie das Programm beenden?");
    // Expectations chain. The second matches any text that contains the given part; expectMessage
    // without an answer suits plain notices that only have OK.
    script.expectMessage(text, Answer::Yes).expectMessageContaining(QStringLiteral("nicht geladen"));
    EXPECT_TRUE(platform::interaction().confirm(text));
    platform::interaction().error(QStringLiteral("/opt/inc/libmysql.so nicht geladen"));
    EXPECT_EQ(script.messages()[0].text, text);
    EXPECT_EQ(script.lastMessage(), QStringLiteral("/opt/inc/libmysql.so nicht geladen"));
    EXPECT_EQ(script.messages()[1].kind, MessageKind::Error);
    // A warning is recorded with its own kind and with OK as its only button.
    script.expectMessage(QStringLiteral("Standort existiert bereits"));
    platform::interaction().warning(QStringLiteral("Standort existiert bereits"));
    EXPECT_EQ(script.messages()[2].kind, MessageKind::Warning);
    EXPECT_EQ(script.messages()[2].buttons, MessageButtons::Ok);

    // A text that differs only in its line break is a different text.
    script.expectMessage(QStringLiteral("a\nb"));
    // The mismatch is reported as a non-fatal failure and the expectation stays at the head of the
    // queue, so the exact text that follows still consumes it.
    EXPECT_NONFATAL_FAILURE(platform::interaction().information(QStringLiteral("a\n\rb")), "unexpected message");
    platform::interaction().information(QStringLiteral("a\nb"));  // the refused expectation was still first
    EXPECT_EQ(script.pendingExpectations(), 0u);

    // An expectation still queued when its script is destroyed is reported as a failure that names
    // the prompt that never came.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedInteraction unused;
            unused.expectMessage(QStringLiteral("nie gezeigt"));
        },
        "expected prompt never came: message \"nie gezeigt\"");
}

TEST(ScriptedInteraction, InputBoxesRecordTitlePromptAndMask)
{
    ScriptedInteraction script;
    // expectInputCancel answers the next input as cancelled, which inputPassword turns into an
    // empty string.
    script.expectInput(QStringLiteral("Bitte geben Sie das Super Admin Passwort ein"), QStringLiteral("geheim"))
        .expectInputCancel(QStringLiteral("Bitte geben Sie das Super Admin Passwort ein"))
        .expectInput(QStringLiteral("Neue Gruppe anlegen"), QStringLiteral("Regale"));
    auto& ui = platform::interaction();
    EXPECT_EQ(ui.inputPassword(QStringLiteral("Bitte geben Sie das Super Admin Passwort ein"), QStringLiteral("Eingabe Passwort")),
              QStringLiteral("geheim"));
    EXPECT_EQ(ui.inputPassword(QStringLiteral("Bitte geben Sie das Super Admin Passwort ein"), QStringLiteral("Eingabe Passwort")),
              QString());
    // inputText reports whether the box was accepted as well as the text; the scripted answer
    // replaces the default text, while the default is still recorded.
    const auto group = ui.inputText(QStringLiteral("Neue Gruppe anlegen"), QStringLiteral("Bezeichnung der Gruppe:"), QStringLiteral("x"));
    EXPECT_TRUE(group.accepted);
    EXPECT_EQ(group.text, QStringLiteral("Regale"));

    // Each record keeps the title, prompt, default text and whether the input was masked:
    // inputPassword records masked, inputText does not.
    const auto inputs = script.inputs();
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_TRUE(inputs[0].masked);
    EXPECT_EQ(inputs[0].prompt, QStringLiteral("Eingabe Passwort"));
    EXPECT_FALSE(inputs[2].masked);
    EXPECT_EQ(inputs[2].defaultText, QStringLiteral("x"));
}

TEST(ScriptedInteraction, UnexpectedPromptsFailAndAreAnsweredCancelled)
{
    ScriptedInteraction script;
    // answer starts as Ok, so the Closed check below shows that the refused call really wrote its
    // answer.
    Answer answer = Answer::Ok;
    EXPECT_NONFATAL_FAILURE(answer = platform::interaction().message({MessageKind::Confirmation, {}, QStringLiteral("Frage"),
                                                                      MessageButtons::YesNo, Answer::No}),
                            "no prompt expected");
    EXPECT_EQ(answer, Answer::Closed);

    script.expectInput(QStringLiteral("Titel"), QStringLiteral("text"));
    // With an input expectation at the head of the queue, a message is refused and the failure
    // names the input box that was expected.
    EXPECT_NONFATAL_FAILURE(answer = platform::interaction().message({MessageKind::Information, {}, QStringLiteral("Hinweis"),
                                                                      MessageButtons::Ok, Answer::Ok}),
                            "expected input box \"Titel\"");
    EXPECT_EQ(answer, Answer::Closed);
    platform::InputResult result{true, QStringLiteral("x")};
    // An input with another title is refused too and answered as not accepted, so the expectation
    // is still pending for the right title.
    EXPECT_NONFATAL_FAILURE(result = platform::interaction().inputText(QStringLiteral("Anderer Titel"), {}), "unexpected input box");
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(script.pendingExpectations(), 1u);
    platform::interaction().inputText(QStringLiteral("Titel"), {});
    // Four calls are recorded: two refused messages, the refused input and the input that matched.
    EXPECT_EQ(script.calls().size(), 4u);  // the refused prompts are recorded too
}

TEST(ScriptedInteraction, DialogScriptFillsControlsAndPressesButtons)
{
    ScriptedInteraction script;
    NameDialog dialog;
    // A dialog expectation may carry a script, which runs while the dialog is visible; the dialog
    // is matched by object name or by class name.
    script.expectDialog([](QDialog& d) {
                  auto& form = static_cast<NameDialog&>(d);
                  EXPECT_TRUE(form.isVisible());
                  // This first press hits the empty-name check. The error it raises is matched
                  // against the next expectation in the queue while the dialog script is still
                  // running.
                  form.pressOk();  // empty name: refused, dialog stays open
                  EXPECT_TRUE(form.isVisible());
                  form.findChild<QLineEdit*>(QStringLiteral("Edit_Name"))->setText(QStringLiteral("Halle 3"));
                  form.pressOk();
              }, QStringLiteral("NameForm"))
        .expectMessage(QStringLiteral("Bitte einen Namen eingeben"))
        .expectDialog(QDialog::Rejected, QStringLiteral("NameDialog"));  // class name matches too

    // Accepted comes from the script's second press; afterwards the dialog is hidden again.
    EXPECT_EQ(platform::interaction().execDialog(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.edit->text(), QStringLiteral("Halle 3"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(platform::interaction().execDialog(dialog), QDialog::Rejected);

    // The nested error counts as a call of its own, recorded between the two dialog calls.
    ASSERT_EQ(script.calls().size(), 3u);
    EXPECT_EQ(script.calls()[0].kind, ScriptedInteraction::CallKind::Dialog);
    EXPECT_EQ(script.calls()[0].dialogName, QStringLiteral("NameForm"));
    EXPECT_EQ(script.calls()[0].dialogTitle, QStringLiteral("Name bearbeiten"));
    EXPECT_EQ(script.calls()[1].kind, ScriptedInteraction::CallKind::Message);

    // The next dialog expected is named OtherForm, so showing NameForm is refused. result starts
    // at 7 so that the Rejected check proves the refused call set it, and the expectation stays
    // queued for the dialog after it.
    script.expectDialog(1, QStringLiteral("OtherForm"));
    int result = 7;
    EXPECT_NONFATAL_FAILURE(result = platform::interaction().execDialog(dialog), "expected dialog \"OtherForm\"");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    NameDialog other;
    other.setObjectName(QStringLiteral("OtherForm"));
    // The fixed result 1 is handed back as given, not mapped to Accepted or Rejected.
    EXPECT_EQ(platform::interaction().execDialog(other), 1);
}

namespace {
// Builds a request with only its kind set, which is enough for kind-based matching.
platform::FileDialogRequest fileRequest(platform::FileDialogKind kind)
{
    platform::FileDialogRequest request;
    request.kind = kind;
    return request;
}
}  // namespace

TEST(ScriptedInteraction, FileAndPrintDialogs)
{
    ScriptedInteraction script;
    // Four answers in order: a save with a path and filter index, an open, a cancel, and a print
    // whose printer name becomes the current printer.
    script.expectSaveFile(QStringLiteral("/tmp/export/query_1"), 2)
        .expectOpenFile(QStringLiteral("/tmp/bild.jpg"))
        .expectFileCancel()
        .expectPrint({true, QStringLiteral("Laser"), QStringLiteral("1-2"), 2});
    auto& ui = platform::interaction();
    // The scripted path has no extension, so the request's default extension is appended: query_1
    // becomes query_1.sql. The filter index comes from the script (2), not from the request (1).
    platform::FileDialogRequest save{platform::FileDialogKind::Save, QStringLiteral("Export"), QStringLiteral("/tmp/export"),
                                     QStringLiteral("SQL|*.sql|Text|*.txt"), 1, QStringLiteral(".sql"), QStringLiteral("query_1")};
    const auto saved = ui.fileDialog(save);
    EXPECT_TRUE(saved.accepted);
    EXPECT_EQ(saved.path, QStringLiteral("/tmp/export/query_1.sql"));
    EXPECT_EQ(saved.filterIndex, 2);
    // A default-constructed request is taken by the open-file expectation.
    EXPECT_EQ(ui.fileDialog({}).path, QStringLiteral("/tmp/bild.jpg"));
    // The cancel expectation answers even a folder chooser as not accepted.
    EXPECT_FALSE(ui.fileDialog(fileRequest(platform::FileDialogKind::SelectFolder)).accepted);
    const auto printed = ui.printDialog({});
    EXPECT_EQ(printed.pages, QStringLiteral("1-2"));
    EXPECT_EQ(ui.currentPrinterName(), QStringLiteral("Laser"));
    EXPECT_EQ(script.calls()[0].file.filter, QStringLiteral("SQL|*.sql|Text|*.txt"));
    EXPECT_EQ(script.calls()[0].file.proposedName, QStringLiteral("query_1"));

    // A save expectation does not answer an open dialog.
    script.expectSaveFile(QStringLiteral("/tmp/x.pdf"));
    // A save expectation refuses an open dialog and stays queued, so the save request after it
    // consumes it.
    EXPECT_NONFATAL_FAILURE(ui.fileDialog(fileRequest(platform::FileDialogKind::Open)), "unexpected file dialog (open)");
    ui.fileDialog(fileRequest(platform::FileDialogKind::Save));
}

TEST(ScriptedInteraction, ProcessesDocumentsRestartAndEnd)
{
    ScriptedInteraction script;
    // onProcess supplies the result for each started process: here exit code 5 when the caller
    // waits and -1 otherwise.
    script.onProcess([](const platform::ProcessRequest& r) {
        platform::ProcessResult result;
        result.started = true;
        result.exitCode = r.wait ? 5 : -1;
        return result;
    });
    auto& ui = platform::interaction();
    EXPECT_EQ(ui.startProcess({QStringLiteral("inc/Updrift"), {QStringLiteral("config.cfg"), QStringLiteral("update")}, {}, true}).exitCode, 5);
    EXPECT_TRUE(ui.openDocument(QStringLiteral("https://example.org/help/de/html/index.html")));
    EXPECT_FALSE(ui.endRequested());
    // restartProgram reports success and also counts as an end with code 0, so ended and endCode
    // reflect it.
    EXPECT_TRUE(ui.restartProgram());
    EXPECT_TRUE(script.restarted());
    EXPECT_TRUE(script.ended());
    EXPECT_EQ(script.endCode(), 0);
    ui.requestEnd(3);  // the first request's code stays
    EXPECT_EQ(ui.endCode(), 0);

    ASSERT_EQ(script.startedProcesses().size(), 1u);
    EXPECT_EQ(script.startedProcesses()[0].arguments, (QStringList{QStringLiteral("config.cfg"), QStringLiteral("update")}));
    EXPECT_TRUE(script.startedProcesses()[0].wait);
    EXPECT_EQ(script.openedDocuments(), QStringList{QStringLiteral("https://example.org/help/de/html/index.html")});

    // Once the end is requested no prompt waits for a person: recorded, answered as closed, no expectation needed.
    EXPECT_FALSE(ui.confirm(QStringLiteral("Möchten Sie das Programm beenden?")));
    EXPECT_EQ(script.lastMessage(), QStringLiteral("Möchten Sie das Programm beenden?"));
}

// A desktop without a program for a document: the outcome is told as information, never as an
// error; a file the program has just written is named as saved, with its full path.
TEST(Interaction, WithoutAProgramForADocumentTheOutcomeIsAnInformation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString written = dir.path() + QStringLiteral("/Bericht.pdf");
    const struct {
        std::function<bool(platform::Interaction&)> open;
        QString text;
    } cases[] = {
        {[&](platform::Interaction& ui) { return ui.openWrittenFile(written); },
         QStringLiteral("Die Datei wurde gespeichert: ") + written + QStringLiteral("\n\nEs ist kein Programm eingerichtet, das sie öffnen kann.")},
        {[](platform::Interaction& ui) { return ui.openDocumentOrSay(QStringLiteral("https://example.org/help/de/html/Login.html")); },
         QStringLiteral("Es ist kein Programm eingerichtet, das \"https://example.org/help/de/html/Login.html\" öffnen kann.")},
    };
    for (const auto& c : cases) {
        // The scripted interaction is passed straight in as the Interaction instead of being
        // reached through the global accessor.
        ScriptedInteraction ui;
        // By default opening a document succeeds, and nothing is said.
        EXPECT_TRUE(c.open(ui)) << "opened: nothing said";
        EXPECT_TRUE(ui.messages().empty());
        // With opening set to fail, each helper returns false and says the expected text as an
        // information message.
        ui.setOpenDocumentResult(false);
        ui.expectMessage(c.text);
        EXPECT_FALSE(c.open(ui));
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].kind, MessageKind::Information);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
}

TEST(ScriptedInteraction, InstallsItselfAndRestoresThePrevious)
{
    // Each ScriptedInteraction replaces the current interaction on construction and puts back the
    // one it replaced on destruction, so nested scripts unwind like a stack.
    platform::Interaction* before = &platform::interaction();
    {
        ScriptedInteraction outer;
        EXPECT_EQ(&platform::interaction(), &outer);
        {
            ScriptedInteraction inner;
            EXPECT_EQ(&platform::interaction(), &inner);
        }
        EXPECT_EQ(&platform::interaction(), &outer);
    }
    EXPECT_EQ(&platform::interaction(), before);
}

// The real implementation with real Qt dialogs, answered by a timer that presses their buttons.
namespace {
// Queues a zero-delay timer. It fires once the caller has entered the modal dialog's own event
// loop, casts the active modal widget to the expected type and hands it to the action. If no
// widget of that type is active, the failure is reported and any other modal widget is closed, so
// the test does not block.
template <typename Widget, typename Action>
void whenShown(Action action)
{
    QTimer::singleShot(0, [action] {
        auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
        if (!widget) {
            ADD_FAILURE() << "no modal widget shown";
            if (auto* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        action(widget);
    });
}
}  // namespace

// While the program waits for a program it started (the update tool), its windows still paint:
// a window asked to repaint during the wait does so before the program has ended.
TEST(QtInteraction, WaitingForAProgramKeepsTheWindowsPainting)
{
    // Counts paint events, so a repaint during the wait can be seen as a rising number.
    class Counting : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    Counting window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    int before = -1;
    int during = -1;
    // At 100 ms the paint count is taken and a repaint is asked for; at 600 ms the count is read
    // again. Both timers fire only if startProcess keeps processing events while the shell sleeps
    // 1.5 s before it exits with 4.
    QTimer::singleShot(100, &window, [&] {
        before = window.paints;
        window.update();
    });
    QTimer::singleShot(600, &window, [&] { during = window.paints; });
    platform::QtInteraction ui;
    const platform::ProcessResult result = ui.startProcess({QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 1.5; exit 4")}, {}, true});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 4);
    // before still at -1 would mean no timer ran during the wait at all.
    ASSERT_GE(before, 0) << "no timer ran while the program waited";
    EXPECT_GT(during, before) << "the window did not repaint while the program waited";
}

TEST(QtInteraction, MessageBoxShowsTextAndTellsButtonsApart)
{
    platform::QtInteraction ui;
    // The text holds a line-break pair and markup. It must come back unchanged and be shown as
    // plain text, not as rich text.
    const QString text = QStringLiteral("Es sind noch Aufgaben zu erledigen\n\rWollen sie sich wirklich abmelden <b>jetzt</b>?");
    struct Case { QMessageBox::StandardButton pressed; Answer answer; };
    for (const Case c : {Case{QMessageBox::Yes, Answer::Yes}, Case{QMessageBox::No, Answer::No}, Case{QMessageBox::Cancel, Answer::Cancel}}) {
        QString shownText;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // c is captured by value because the lambda runs later from the timer. The rest is
        // captured by reference, which holds because message() blocks until the box closes.
        whenShown<QMessageBox>([&, c](QMessageBox* box) {
            shownText = box->text();
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Abmelden"));
            // The default button is read only if the box has one; otherwise NoButton stays and
            // fails the check against the request's No default.
            if (box->defaultButton())
                defaultButton = box->standardButton(box->defaultButton());
            box->button(c.pressed)->click();
        });
        EXPECT_EQ(ui.message({MessageKind::Confirmation, QStringLiteral("Abmelden"), text, MessageButtons::YesNoCancel, Answer::No}),
                  c.answer);
        EXPECT_EQ(shownText, text);
        EXPECT_EQ(defaultButton, QMessageBox::No);
    }
}

TEST(QtInteraction, MaskedInputBox)
{
    platform::QtInteraction ui;
    whenShown<QInputDialog>([](QInputDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bitte bestätigen Sie mit Ihrem Passwort"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Passwort:"));
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        dialog->setTextValue(QStringLiteral("s3cret"));
        dialog->accept();
    });
    EXPECT_EQ(ui.inputPassword(QStringLiteral("Bitte bestätigen Sie mit Ihrem Passwort"), QStringLiteral("Passwort:")),
              QStringLiteral("s3cret"));

    // A rejected input gives not accepted and empty text, not the default that was passed in.
    whenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
    const auto cancelled = ui.inputText(QStringLiteral("Gruppe bearbeiten"), QStringLiteral("Name:"), QStringLiteral("alt"));
    EXPECT_FALSE(cancelled.accepted);
    EXPECT_TRUE(cancelled.text.isEmpty());
}

// Qt sizes an input box by its line alone, and the window manager then cuts the title down. Its
// size is fixed: of a box with only its height fixed window managers draw a resize strip under the
// buttons.
TEST(QtInteraction, InputBoxIsWideEnoughForItsTitleAndPrompt)
{
    platform::QtInteraction ui;
    // One case has a long title and a short prompt, the other a short title and a long prompt, so
    // each width rule is tested on its own.
    for (const auto& [title, prompt] : {std::pair{"System ID - falls vorhanden", "Ihre System ID:"},
                                        std::pair{"OK", "Bitte geben Sie den Namen der neuen Gruppe ein:"}}) {
        int width = 0;
        int needed = 0;
        whenShown<QInputDialog>([&](QInputDialog* dialog) {
            // Minimum, maximum and actual size are all equal, so the box is fixed in both
            // directions.
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << title;
            EXPECT_EQ(dialog->size(), dialog->maximumSize()) << title;
            width = dialog->width();
            QFont bold = dialog->font();
            bold.setBold(true);
            // The width needed is the larger of two: the title in a bold font plus 100 pixels, or
            // the prompt in the dialog's own font.
            needed = std::max(QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(title)) + 100,
                              dialog->fontMetrics().horizontalAdvance(QString::fromUtf8(prompt)));
            dialog->reject();
        });
        ui.inputText(QString::fromUtf8(title), QString::fromUtf8(prompt));
        EXPECT_GE(width, needed) << title;
    }
}

// Each kind shows Qt's own picture, the one it has everywhere else, even where the desktop's icon
// theme draws it otherwise; no two kinds share one.
TEST(QtInteraction, MessageBoxShowsOnePicturePerKindWhateverTheIconTheme)
{
    const QString theme = QIcon::themeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // The icon theme and its search paths are switched to a theme with its own dialog icons; the
    // old values are saved first and set back at the end.
    QIcon::setThemeSearchPaths(searchPaths + QStringList{QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    platform::QtInteraction ui;
    struct Case { MessageKind kind; QStyle::StandardPixmap picture; const char* themeName; };
    QList<QImage> shown;
    for (const Case c : {Case{MessageKind::Error, QStyle::SP_MessageBoxCritical, "dialog-error"},
                         Case{MessageKind::Warning, QStyle::SP_MessageBoxWarning, "dialog-warning"},
                         Case{MessageKind::Information, QStyle::SP_MessageBoxInformation, "dialog-information"},
                         Case{MessageKind::Confirmation, QStyle::SP_MessageBoxQuestion, "dialog-question"}}) {
        QPixmap picture;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            // The picture is read from the message box's icon label, which is found by its object
            // name.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
                picture = label->pixmap();
            box->button(QMessageBox::Ok)->click();
        });
        ui.message({c.kind, {}, QStringLiteral("Gespeichert."), MessageButtons::Ok, Answer::Ok});
        ASSERT_FALSE(picture.isNull()) << c.themeName;
        const QSize size = picture.deviceIndependentSize().toSize();
        const QImage image = picture.toImage();
        // The shown image must equal platform::standardIcon rendered at the same size and device
        // pixel ratio.
        EXPECT_EQ(image, platform::standardIcon(c.picture).pixmap(size, picture.devicePixelRatio()).toImage()) << c.themeName;
        // The comparison with the themed icon runs only when the theme has an icon of that name.
        if (const QIcon themed = QIcon::fromTheme(QString::fromLatin1(c.themeName)); !themed.isNull()) {
            EXPECT_NE(image, themed.pixmap(size, picture.devicePixelRatio()).toImage()) << c.themeName;
        }
        // Each kind's image must differ from those of the kinds tested before it.
        for (const QImage& other : std::as_const(shown))
            EXPECT_NE(image, other) << c.themeName;
        shown << image;
    }
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(searchPaths);
}

// Qt sizes a message box by its title's text alone, and the window manager then cuts the title down.
TEST(QtInteraction, MessageBoxIsWideEnoughForItsTitle)
{
    platform::QtInteraction ui;
    for (const char* title : {"Karvex-Tool", "Programmaktualisierungen und Datenbankversion"}) {
        int width = 0;
        int needed = 0;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            width = box->width();
            // titleBarWidth gives the width the box's title needs, and the box must be at least
            // that wide.
            needed = platform::titleBarWidth(*box, box->windowTitle());
            box->button(QMessageBox::Ok)->click();
        });
        ui.message({MessageKind::Information, QString::fromUtf8(title), QStringLiteral("OK."), MessageButtons::Ok, Answer::Ok});
        EXPECT_GE(width, needed) << title;
    }
}

TEST(QtInteraction, EndRequestLeavesTheLoopAndSilencesPrompts)
{
    platform::QtInteraction ui;
    NameDialog dialog;
    // The end request arrives while a modal dialog runs inside the main loop: both loops return.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] { ui.requestEnd(4); });
        EXPECT_EQ(ui.execDialog(dialog), QDialog::Rejected);
    });
    EXPECT_EQ(QApplication::exec(), 4);
    EXPECT_TRUE(ui.endRequested());
    EXPECT_EQ(ui.endCode(), 4);

    // A box after the end would block: it must return at once without showing anything.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "a prompt was shown after the end request";
        if (auto* w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(2000);
    EXPECT_EQ(ui.message({MessageKind::Confirmation, {}, QStringLiteral("Beenden?"), MessageButtons::YesNo, Answer::No}), Answer::Closed);
    // An input after the end is answered as not accepted without a box being shown.
    EXPECT_FALSE(ui.input({QStringLiteral("t"), QStringLiteral("p"), {}, true}).accepted);
    EXPECT_EQ(ui.execDialog(dialog), QDialog::Rejected);
}

TEST(QtInteraction, WaitedProcessGivesItsExitCode)
{
    platform::QtInteraction ui;
    const auto done = ui.startProcess({QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}, {}, true});
    EXPECT_TRUE(done.started);
    EXPECT_EQ(done.exitCode, 7);
    // A program that cannot be found is reported as not started, with an error text instead of an
    // exit code.
    const auto missing = ui.startProcess({QStringLiteral("/nonexistent/program"), {}, {}, true});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(FileFilter, OldPipeFormToQt)
{
    struct Case { const char* pipes; const char* qt; };
    // Each name|patterns pair becomes "name (patterns)", with pairs joined by ";;" and semicolons
    // between patterns turned into spaces; an empty filter stays empty.
    for (const Case c : {Case{"PDF Dateien|*.pdf", "PDF Dateien (*.pdf)"},
                         Case{"SQL|*.sql|Text|*.txt", "SQL (*.sql);;Text (*.txt)"},
                         Case{"Bilder|*.jpg;*.jpeg|Alle Dateien|*.*", "Bilder (*.jpg *.jpeg);;Alle Dateien (*.*)"},
                         Case{"", ""}}) {
        EXPECT_EQ(platform::qtFileFilter(QString::fromUtf8(c.pipes)), QString::fromUtf8(c.qt)) << c.pipes;
    }
    // The index is 1-based: 2 picks the second filter, and an index past the end gives an empty
    // string.
    EXPECT_EQ(platform::qtFileFilterAt(QStringLiteral("SQL (*.sql);;Text (*.txt)"), 2), QStringLiteral("Text (*.txt)"));
    EXPECT_EQ(platform::qtFileFilterAt(QStringLiteral("SQL (*.sql)"), 2), QString());
    // The extension is appended when the file name has none, even if a folder in the path has a
    // dot; a name that already has its own extension is left as it is.
    EXPECT_EQ(platform::withDefaultExtension(QStringLiteral("/a/b.c/report"), QStringLiteral(".pdf")), QStringLiteral("/a/b.c/report.pdf"));
    EXPECT_EQ(platform::withDefaultExtension(QStringLiteral("/a/report.txt"), QStringLiteral("pdf")), QStringLiteral("/a/report.txt"));
}


TEST(QtInteraction, SaveDialogTakesFilterIndexAndDefaultExtension)
{
    QTemporaryDir dir;
    platform::QtInteraction ui;
    // Filter index 2 must select the second filter, Text (*.txt), in the dialog.
    platform::FileDialogRequest request{platform::FileDialogKind::Save, QStringLiteral("Export"), dir.path(),
                                        QStringLiteral("SQL|*.sql|Text|*.txt"), 2, QStringLiteral(".sql"), QStringLiteral("query_1")};
    whenShown<QFileDialog>([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export"));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("SQL (*.sql)"), QStringLiteral("Text (*.txt)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Text (*.txt)"));
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's save button does
    });
    const auto result = ui.fileDialog(request);
    EXPECT_TRUE(result.accepted);
    // Nothing is typed, so the proposed name is used and the default extension appended: query_1
    // in the temporary folder becomes query_1.sql, even though the Text filter was selected.
    EXPECT_EQ(result.path, QDir(dir.path()).filePath(QStringLiteral("query_1.sql")));
    EXPECT_EQ(result.filterIndex, 2);

    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    request.kind = platform::FileDialogKind::Open;
    EXPECT_FALSE(ui.fileDialog(request).accepted);
}


TEST(QtInteraction, PrintDialogHandsBackPrinterPagesAndCopies)
{
    platform::QtInteraction ui;
    whenShown<QPrintDialog>([](QPrintDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Daten drucken"));
        // The printer is changed inside the dialog as a person would change it. printDialog reads
        // the range and copies back from it and gives the range as 1-2,4.
        QPrinter* printer = dialog->printer();
        printer->setPrintRange(QPrinter::PageRange);
        printer->setPageRanges(QPageRanges::fromString(QStringLiteral("1-2,4")));
        printer->setCopyCount(3);
        dialog->done(QDialog::Accepted);
    });
    platform::PrintRequest request;
    request.title = QStringLiteral("Daten drucken");
    request.maxPage = 5;
    const auto choice = ui.printDialog(request);
    EXPECT_TRUE(choice.accepted);
    EXPECT_EQ(choice.pages, QStringLiteral("1-2,4"));
    EXPECT_EQ(choice.copies, 3);
    // After the dialog, the current printer name reports the printer that was chosen.
    EXPECT_EQ(ui.currentPrinterName(), choice.printerName);

    whenShown<QPrintDialog>([](QPrintDialog* dialog) { dialog->reject(); });
    // A rejected print dialog is reported as not accepted.
    EXPECT_FALSE(ui.printDialog(request).accepted);
}

#include "InteractionTest.moc"
