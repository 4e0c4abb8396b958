#pragma once

#include "platform/ui/Interaction.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

// The interaction of a test: records every call in order and answers the prompts (messages, inputs,
// file, print and modal dialogs) from a queue of expectations. A prompt that does not match the next
// expectation, or comes when none is left, fails the test (ADD_FAILURE) and is answered as cancelled
// or closed; expectations left over when the script ends fail the test too. After an end request
// prompts are recorded and answered as cancelled without taking an expectation, as in the program.
// It puts itself in front of the installed interaction for its lifetime.
class ScriptedInteraction : public platform::Interaction {
public:
    enum class CallKind { Message, Input, FileDialog, PrintDialog, Dialog, Process, OpenDocument, Restart, End };

    struct Call {
        explicit Call(CallKind k = CallKind::Message) : kind(k) {}
        CallKind kind;
        platform::MessageRequest message;   // Message
        platform::InputRequest input;       // Input
        platform::FileDialogRequest file;   // FileDialog
        platform::PrintRequest print;       // PrintDialog
        QString dialogName;                 // Dialog: object name, else class name
        QString dialogTitle;                // Dialog: window title when shown
        platform::ProcessRequest process;   // Process
        QString document;                   // OpenDocument
        int endCode = 0;                    // End
        QString describe() const;
    };

    using DialogScript = std::function<void(QDialog&)>;
    using ProcessScript = std::function<platform::ProcessResult(const platform::ProcessRequest&)>;

    ScriptedInteraction();
    ~ScriptedInteraction() override;

    // Expectations, answered in the order given.
    ScriptedInteraction& expectMessage(const QString& exactText, platform::Answer answer = platform::Answer::Ok);
    ScriptedInteraction& expectMessageContaining(const QString& part, platform::Answer answer = platform::Answer::Ok);
    // The same; `meanwhile` runs while the box is open, before it is answered (another workstation
    // acting while the person reads).
    ScriptedInteraction& expectMessage(const QString& exactText, platform::Answer answer, std::function<void()> meanwhile);
    ScriptedInteraction& expectInput(const QString& title, const QString& answerText);  // accepted
    ScriptedInteraction& expectInputCancel(const QString& title);
    ScriptedInteraction& expectOpenFile(const QString& path, int filterIndex = 1);
    ScriptedInteraction& expectSaveFile(const QString& path, int filterIndex = 1);
    ScriptedInteraction& expectSelectFolder(const QString& path);
    ScriptedInteraction& expectFileCancel();  // any kind of file dialog
    ScriptedInteraction& expectPrint(const platform::PrintChoice& choice);
    // The dialog is shown (so its show handlers run) and then answered. With a script, the script
    // fills its controls and presses its buttons; the result is the dialog's result afterwards.
    // An empty name accepts any dialog; otherwise it must equal its object name or class name.
    ScriptedInteraction& expectDialog(int result, const QString& name = {});
    ScriptedInteraction& expectDialog(DialogScript script, const QString& name = {});

    // Not prompts: answered without expectations.
    void onProcess(ProcessScript script) { processScript_ = std::move(script); }  // default: started, exit code 0
    void setOpenDocumentResult(bool ok) { openDocumentResult_ = ok; }
    void setPrinters(const QStringList& names, const QString& current);

    // What happened.
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<platform::MessageRequest> messages() const;
    QString lastMessage() const;  // text of the last message box, empty when none
    std::vector<platform::InputRequest> inputs() const;
    std::vector<platform::ProcessRequest> startedProcesses() const;
    QStringList openedDocuments() const;
    bool restarted() const { return restarted_; }
    bool ended() const { return ended_; }
    int endCode() const override { return endCode_; }
    size_t pendingExpectations() const { return expected_.size(); }

    // platform::Interaction
    platform::Answer message(const platform::MessageRequest& request) override;
    platform::InputResult input(const platform::InputRequest& request) override;
    platform::FileDialogResult fileDialog(const platform::FileDialogRequest& request) override;
    platform::PrintChoice printDialog(const platform::PrintRequest& request) override;
    QStringList printerNames() override { return printers_; }
    QString currentPrinterName() override { return currentPrinter_; }
    void setCurrentPrinterName(const QString& name) override { currentPrinter_ = name; }
    int execDialog(QDialog& dialog) override;
    platform::ProcessResult startProcess(const platform::ProcessRequest& request) override;
    bool openDocument(const QString& pathOrUrl) override;
    bool restartProgram() override;
    void requestEnd(int code = 0) override;
    bool endRequested() const override { return ended_; }

private:
    struct Expectation {
        Expectation() = default;
        Expectation(CallKind k, const QString& t) : kind(k), text(t) {}
        CallKind kind = CallKind::Message;
        QString text;          // message text or part, input title, dialog name
        bool exact = true;
        platform::Answer answer = platform::Answer::Ok;
        bool accepted = true;
        QString answerText;    // input text or file path
        int filterIndex = 1;
        bool anyFileKind = false;
        platform::FileDialogKind fileKind = platform::FileDialogKind::Open;
        platform::PrintChoice print;
        int dialogResult = 0;
        DialogScript dialogScript;
        std::function<void()> meanwhile;  // Message: runs before the answer
        QString describe() const;
    };

    // Takes the next expectation when it fits the call, else reports the call as unexpected.
    bool take(CallKind kind, const Call& call, const std::function<bool(const Expectation&)>& fits, Expectation& out);

    std::vector<Call> calls_;
    std::deque<Expectation> expected_;
    ProcessScript processScript_;
    bool openDocumentResult_ = true;
    QStringList printers_;
    QString currentPrinter_;
    bool restarted_ = false;
    bool ended_ = false;
    int endCode_ = 0;
    platform::ScopedInteraction installed_;
};

}  // namespace testsupport
