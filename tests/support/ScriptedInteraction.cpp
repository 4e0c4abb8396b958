/*
 * Answers the program's prompts from a script that a test builds with the expect methods, and
 * records every call for later inspection. Expectations form a queue: each prompt (message, input,
 * file, print or dialog) is appended to calls_, and then take compares it with the front
 * expectation only. A match is consumed and supplies the answer. A mismatch becomes a non-fatal
 * gtest failure and the prompt is answered as cancelled or closed. Process starts, document
 * openings, restarts and end requests are only recorded. After the first end request, prompts are
 * recorded but answered as cancelled, and the destructor reports every expectation still queued.
 */
#include "support/ScriptedInteraction.h"

#include "platform/ui/QtInteraction.h"

#include <QDialog>
#include <QMetaObject>

#include <gtest/gtest.h>

namespace testsupport {

using platform::Answer;
using platform::FileDialogKind;

namespace {

// Escapes line breaks so a multi-line prompt fits on one failure line: text a, newline, b shows as
// "a\nb" with the surrounding quotes. Backslashes themselves are left as they are.
QString quoted(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// Every enumerator has a case, so the trailing "?" is reached only for a value outside the
// enumeration.
const char* kindName(ScriptedInteraction::CallKind kind)
{
    using K = ScriptedInteraction::CallKind;
    switch (kind) {
    case K::Message: return "message";
    case K::Input: return "input box";
    case K::FileDialog: return "file dialog";
    case K::PrintDialog: return "print dialog";
    case K::Dialog: return "dialog";
    case K::Process: return "process";
    case K::OpenDocument: return "open document";
    case K::Restart: return "restart";
    case K::End: return "end";
    }
    return "?";
}

const char* fileKindName(FileDialogKind kind)
{
    switch (kind) {
    case FileDialogKind::Open: return "open";
    case FileDialogKind::Save: return "save";
    case FileDialogKind::SelectFolder: return "select folder";
    }
    return "?";
}

// ADD_FAILURE does not abort the test, so the caller can still hand the program a cancelled answer
// and let it run on.
void fail(const QString& what)
{
    ADD_FAILURE() << what.toStdString();
}

}  // namespace

// Picks the fields that identify a call of each kind for failure text. For example, a save dialog
// titled Export reads: file dialog (save) "Export".
QString ScriptedInteraction::Call::describe() const
{
    QString text = QString::fromLatin1(kindName(kind));
    switch (kind) {
    case CallKind::Message: return text + QLatin1Char(' ') + quoted(message.text);
    case CallKind::Input: return text + QLatin1Char(' ') + quoted(input.title) + QLatin1String(" prompt ") + quoted(input.prompt);
    case CallKind::FileDialog:
        return text + QLatin1String(" (") + QLatin1String(fileKindName(file.kind)) + QLatin1String(") ") + quoted(file.title);
    case CallKind::PrintDialog: return text + QLatin1Char(' ') + quoted(print.title);
    case CallKind::Dialog: return text + QLatin1Char(' ') + dialogName + QLatin1Char(' ') + quoted(dialogTitle);
    case CallKind::Process: return text + QLatin1Char(' ') + process.program + QLatin1Char(' ') + process.arguments.join(QLatin1Char(' '));
    case CallKind::OpenDocument: return text + QLatin1Char(' ') + document;
    case CallKind::Restart: return text;
    case CallKind::End: return text + QLatin1Char(' ') + QString::number(endCode);
    }
    return text;
}

// Mirrors Call::describe so both sides of a mismatch read alike. "containing" marks a substring
// match, and "(any)" marks the file-kind wildcard that expectFileCancel sets.
QString ScriptedInteraction::Expectation::describe() const
{
    QString shown = QString::fromLatin1(kindName(kind));
    if (kind == CallKind::Message)
        shown += exact ? QLatin1String(" ") : QLatin1String(" containing ");
    else if (kind == CallKind::FileDialog)
        shown += anyFileKind ? QLatin1String(" (any) ") : QLatin1String(" (") + QLatin1String(fileKindName(fileKind)) + QLatin1String(") ");
    else
        shown += QLatin1Char(' ');
    return shown + quoted(text);
}

ScriptedInteraction::ScriptedInteraction() : installed_(*this) {}

// One failure is reported per leftover expectation, in script order, including any left queued by
// a mismatch.
ScriptedInteraction::~ScriptedInteraction()
{
    for (const Expectation& left : expected_)
        fail(QLatin1String("expected prompt never came: ") + left.describe());
}

// Compared by full equality with the message text; returns *this so expectations can be chained in
// the order they must occur.
ScriptedInteraction& ScriptedInteraction::expectMessage(const QString& exactText, Answer answer)
{
    Expectation e{CallKind::Message, exactText};
    e.answer = answer;
    expected_.push_back(std::move(e));
    return *this;
}

// meanwhile runs after the match and before the answer is returned, that is, while the program is
// still waiting on the box.
ScriptedInteraction& ScriptedInteraction::expectMessage(const QString& exactText, Answer answer,
                                                        std::function<void()> meanwhile)
{
    expectMessage(exactText, answer);
    expected_.back().meanwhile = std::move(meanwhile);
    return *this;
}

// Matched with QString::contains, so an empty part fits any message.
ScriptedInteraction& ScriptedInteraction::expectMessageContaining(const QString& part, Answer answer)
{
    Expectation e{CallKind::Message, part};
    e.exact = false;
    e.answer = answer;
    expected_.push_back(std::move(e));
    return *this;
}

// Matched on the title alone; the prompt text is never compared.
ScriptedInteraction& ScriptedInteraction::expectInput(const QString& title, const QString& answerText)
{
    Expectation e{CallKind::Input, title};
    e.answerText = answerText;
    expected_.push_back(std::move(e));
    return *this;
}

ScriptedInteraction& ScriptedInteraction::expectInputCancel(const QString& title)
{
    Expectation e{CallKind::Input, title};
    e.accepted = false;
    expected_.push_back(std::move(e));
    return *this;
}

// The path is both the text shown in failures and the answer. filterIndex is returned unchanged as
// the chosen filter.
ScriptedInteraction& ScriptedInteraction::expectOpenFile(const QString& path, int filterIndex)
{
    Expectation e{CallKind::FileDialog, path};
    e.fileKind = FileDialogKind::Open;
    e.answerText = path;
    e.filterIndex = filterIndex;
    expected_.push_back(std::move(e));
    return *this;
}

// fileDialog passes this path through platform::withDefaultExtension with the request's default
// extension before returning it.
ScriptedInteraction& ScriptedInteraction::expectSaveFile(const QString& path, int filterIndex)
{
    Expectation e{CallKind::FileDialog, path};
    e.fileKind = FileDialogKind::Save;
    e.answerText = path;
    e.filterIndex = filterIndex;
    expected_.push_back(std::move(e));
    return *this;
}

ScriptedInteraction& ScriptedInteraction::expectSelectFolder(const QString& path)
{
    Expectation e{CallKind::FileDialog, path};
    e.fileKind = FileDialogKind::SelectFolder;
    e.answerText = path;
    expected_.push_back(std::move(e));
    return *this;
}

// anyFileKind lets this fit an open, save or folder dialog alike. The text "cancel" only labels it
// in failure output.
ScriptedInteraction& ScriptedInteraction::expectFileCancel()
{
    Expectation e{CallKind::FileDialog, QStringLiteral("cancel")};
    e.anyFileKind = true;
    e.accepted = false;
    expected_.push_back(std::move(e));
    return *this;
}

// Any print request fits. Whether printDialog returns this choice or a default-constructed one
// depends on choice.accepted.
ScriptedInteraction& ScriptedInteraction::expectPrint(const platform::PrintChoice& choice)
{
    Expectation e{CallKind::PrintDialog, choice.printerName};
    e.print = choice;
    expected_.push_back(std::move(e));
    return *this;
}

// The result is set on the dialog without touching its widgets. An empty name fits any dialog.
ScriptedInteraction& ScriptedInteraction::expectDialog(int result, const QString& name)
{
    Expectation e{CallKind::Dialog, name};
    e.dialogResult = result;
    expected_.push_back(std::move(e));
    return *this;
}

// The script runs while the dialog is shown. Whatever result the script leaves, starting from
// Rejected, is what execDialog returns.
ScriptedInteraction& ScriptedInteraction::expectDialog(DialogScript script, const QString& name)
{
    Expectation e{CallKind::Dialog, name};
    e.dialogScript = std::move(script);
    expected_.push_back(std::move(e));
    return *this;
}

// currentPrinter_ is also overwritten by each accepted printDialog.
void ScriptedInteraction::setPrinters(const QStringList& names, const QString& current)
{
    printers_ = names;
    currentPrinter_ = current;
}

// Because take records a call before matching it, this also lists messages that were unexpected or
// came after an end request.
std::vector<platform::MessageRequest> ScriptedInteraction::messages() const
{
    std::vector<platform::MessageRequest> found;
    for (const Call& call : calls_)
        if (call.kind == CallKind::Message)
            found.push_back(call.message);
    return found;
}

// Returns an empty QString when no message was recorded.
QString ScriptedInteraction::lastMessage() const
{
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->kind == CallKind::Message)
            return it->message.text;
    return {};
}

std::vector<platform::InputRequest> ScriptedInteraction::inputs() const
{
    std::vector<platform::InputRequest> found;
    for (const Call& call : calls_)
        if (call.kind == CallKind::Input)
            found.push_back(call.input);
    return found;
}

std::vector<platform::ProcessRequest> ScriptedInteraction::startedProcesses() const
{
    std::vector<platform::ProcessRequest> found;
    for (const Call& call : calls_)
        if (call.kind == CallKind::Process)
            found.push_back(call.process);
    return found;
}

QStringList ScriptedInteraction::openedDocuments() const
{
    QStringList found;
    for (const Call& call : calls_)
        if (call.kind == CallKind::OpenDocument)
            found << call.document;
    return found;
}

// Records the call first, so accessors see every prompt whatever the outcome. Only the front
// expectation is ever considered, which makes the script strictly ordered.
bool ScriptedInteraction::take(CallKind kind, const Call& call, const std::function<bool(const Expectation&)>& fits,
                               Expectation& out)
{
    calls_.push_back(call);
    // After an end request prompts are answered as cancelled, as the real interaction does.
    if (ended_)
        return false;
    if (expected_.empty()) {
        fail(QLatin1String("unexpected ") + call.describe() + QLatin1String(" (no prompt expected)"));
        return false;
    }
    const Expectation& next = expected_.front();
    // On a mismatch the expectation stays queued. Later prompts are compared against it again, and
    // the destructor reports it if nothing consumes it.
    if (next.kind != kind || !fits(next)) {
        fail(QLatin1String("unexpected ") + call.describe() + QLatin1String("; expected ") + next.describe());
        return false;
    }
    // Moved rather than copied, so the callbacks and print choice pass to the caller before the
    // front is dropped.
    out = std::move(expected_.front());
    expected_.pop_front();
    return true;
}

Answer ScriptedInteraction::message(const platform::MessageRequest& request)
{
    Call call{CallKind::Message};
    call.message = request;
    Expectation e;
    // Exact expectations need equal text; the others need only contain their part.
    const bool ok = take(CallKind::Message, call, [&](const Expectation& x) {
        return x.exact ? request.text == x.text : request.text.contains(x.text);
    }, e);
    if (ok && e.meanwhile)
        e.meanwhile();
    // Any failed match, including prompts after an end request, answers Closed, as if the box were
    // shut.
    return ok ? e.answer : Answer::Closed;
}

platform::InputResult ScriptedInteraction::input(const platform::InputRequest& request)
{
    Call call{CallKind::Input};
    call.input = request;
    Expectation e;
    // A matched cancel expectation and a failed match both return the default-constructed result.
    if (!take(CallKind::Input, call, [&](const Expectation& x) { return request.title == x.text; }, e) || !e.accepted)
        return {};
    return {true, e.answerText};
}

platform::FileDialogResult ScriptedInteraction::fileDialog(const platform::FileDialogRequest& request)
{
    Call call{CallKind::FileDialog};
    call.file = request;
    Expectation e;
    if (!take(CallKind::FileDialog, call, [&](const Expectation& x) { return x.anyFileKind || x.fileKind == request.kind; }, e)
        || !e.accepted)
        return {};
    platform::FileDialogResult result;
    result.accepted = true;
    // Only save answers get the request's default extension applied; open and folder answers are
    // returned exactly as scripted.
    result.path = request.kind == FileDialogKind::Save ? platform::withDefaultExtension(e.answerText, request.defaultExtension)
                                                       : e.answerText;
    result.filterIndex = e.filterIndex;
    return result;
}

platform::PrintChoice ScriptedInteraction::printDialog(const platform::PrintRequest& request)
{
    Call call{CallKind::PrintDialog};
    call.print = request;
    Expectation e;
    if (!take(CallKind::PrintDialog, call, [](const Expectation&) { return true; }, e) || !e.print.accepted)
        return {};
    // Remembers the accepted printer so a later dialog sees it as current.
    currentPrinter_ = e.print.printerName;
    return e.print;
}

int ScriptedInteraction::execDialog(QDialog& dialog)
{
    Call call{CallKind::Dialog};
    // Falls back to the class name when the object has no name, so failure text always names the
    // dialog.
    call.dialogName = dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className()) : dialog.objectName();
    const QString className = QString::fromLatin1(dialog.metaObject()->className());
    Expectation e;
    // The title is recorded after the show handlers ran, as a person would see it.
    if (!take(CallKind::Dialog, call, [&](const Expectation& x) {
            // An empty expected name fits any dialog; otherwise either the object name or the
            // class name must equal it.
            return x.text.isEmpty() || x.text == dialog.objectName() || x.text == className;
        }, e))
        return QDialog::Rejected;
    // take has just appended this call. It is kept as an index because show handlers may record
    // further calls after it.
    const size_t recorded = calls_.size() - 1;
    // Starting from Rejected means a script that never sets a result yields Rejected.
    dialog.setResult(QDialog::Rejected);
    // show runs the dialog's show handlers, so the window title read next is the one they set.
    dialog.show();
    calls_[recorded].dialogTitle = dialog.windowTitle();
    if (e.dialogScript)
        e.dialogScript(dialog);
    else
        dialog.setResult(e.dialogResult);
    // The dialog is hidden again but not destroyed; its result is read afterwards.
    dialog.hide();
    return dialog.result();
}

platform::ProcessResult ScriptedInteraction::startProcess(const platform::ProcessRequest& request)
{
    Call call{CallKind::Process};
    call.process = request;
    calls_.push_back(call);
    // Never matched against expectations and unaffected by an end request. Without processScript_,
    // every process counts as started with exit code 0.
    if (processScript_)
        return processScript_(request);
    platform::ProcessResult result;
    result.started = true;
    result.exitCode = 0;
    return result;
}

bool ScriptedInteraction::openDocument(const QString& pathOrUrl)
{
    Call call{CallKind::OpenDocument};
    call.document = pathOrUrl;
    calls_.push_back(call);
    // Recorded and answered with openDocumentResult_, whatever the path.
    return openDocumentResult_;
}

// The calls show Restart followed by End 0. If an end was already requested, its code stays in
// endCode_.
bool ScriptedInteraction::restartProgram()
{
    calls_.push_back(Call{CallKind::Restart});
    restarted_ = true;
    requestEnd(0);
    return true;
}

// Every request is recorded, but only the first sets ended_ and endCode_. For example,
// requestEnd(3) followed by restartProgram leaves endCode_ at 3.
void ScriptedInteraction::requestEnd(int code)
{
    Call call{CallKind::End};
    call.endCode = code;
    calls_.push_back(call);
    if (!ended_) {
        ended_ = true;
        endCode_ = code;
    }
}

}  // namespace testsupport
