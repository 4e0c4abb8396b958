#pragma once

#include "platform/files/Process.h"  // ProcessResult

#include <QString>
#include <QStringList>

#include <memory>

class QDialog;

namespace platform {

// Everything the program asks of the person in front of it, or of the desktop around it, goes
// through this one interface: message boxes, input boxes, file and print dialogs, modal dialogs,
// process starts, shell opens, restart and the end request. The program uses the Qt implementation
// (QtInteraction); tests install a scripted one that records every call and answers from a queue.

// The kind decides the box's icon, so every box shows one: Warning for a refused input or command
// (the text names the next step), Information for a done action, Error for a failure,
// Confirmation for a question.
enum class MessageKind { Error, Warning, Information, Confirmation };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore };

// The answer of a message box. Closed is the box left with Escape or its close button
// where that is not one of its buttons (a Yes/No box closed by the window manager).
enum class Answer { Closed, Ok, Cancel, Yes, No, Abort, Retry, Ignore };

struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    QString title;   // empty: the application's name
    QString text;    // shown as given, line breaks included
    MessageButtons buttons = MessageButtons::Ok;
    Answer defaultButton = Answer::Closed;  // Closed: the box's own default (its first button)
};

struct InputRequest {
    QString title;        // the window caption
    QString prompt;       // the text beside the line
    QString defaultText;
    bool masked = false;  // passwords
};

struct InputResult {
    bool accepted = false;
    QString text;         // empty when cancelled
};

enum class FileDialogKind { Open, Save, SelectFolder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString startFolder;
    QString filter;            // "Text|*.ext|Text2|*.x;*.y"
    int filterIndex = 1;       // the filter shown first, counted from 1
    QString defaultExtension;  // ".pdf" or "pdf": appended to a typed name without extension
    QString proposedName;      // file name (or path) proposed in the name field
    bool confirmOverwrite = true; // Save: false when the caller asks its own question for an existing file
};

struct FileDialogResult {
    bool accepted = false;
    QString path;              // the chosen file or folder, empty when cancelled
    int filterIndex = 1;       // the filter chosen, counted from 1
};

enum class PrintDialogKind {
    Print,         // printer, pages and copies
    PrinterSetup,  // printer only
};

struct PrintRequest {
    PrintDialogKind kind = PrintDialogKind::Print;
    QString title;
    QString printerName;       // proposed printer, empty: the current one
    int minPage = 1;
    int maxPage = 0;           // 0: page count unknown, no page range offered
    int copies = 1;
};

struct PrintChoice {
    bool accepted = false;
    QString printerName;
    QString pages;             // page list as typed or chosen, "1-3,5"; empty: all pages
    int copies = 1;
};

struct ProcessRequest {
    QString program;
    QStringList arguments;
    QString workingDirectory;  // empty: the current one
    bool wait = false;         // true: wait until it exits (windows repaint, input waits) and hand back its exit code
};

class Interaction {
public:
    virtual ~Interaction() = default;

    virtual Answer message(const MessageRequest& request) = 0;
    virtual InputResult input(const InputRequest& request) = 0;
    virtual FileDialogResult fileDialog(const FileDialogRequest& request) = 0;
    virtual PrintChoice printDialog(const PrintRequest& request) = 0;

    // The printer list and the chosen printer shared by all print paths.
    virtual QStringList printerNames() = 0;
    virtual QString currentPrinterName() = 0;
    virtual void setCurrentPrinterName(const QString& name) = 0;

    // Shows the dialog modally and hands back its result (QDialog::done's value).
    virtual int execDialog(QDialog& dialog) = 0;

    virtual ProcessResult startProcess(const ProcessRequest& request) = 0;
    // Opens a document with the desktop's handler; http/https addresses open as web pages,
    // anything else as a local file.
    virtual bool openDocument(const QString& pathOrUrl) = 0;
    // Starts a new instance of the program file without arguments and requests the end of this one.
    virtual bool restartProgram() = 0;

    // "The program ends": the running loops return, and start-up code that runs before the loop
    // checks endRequested() and returns endCode() instead of entering it. From then on no prompt
    // waits for a person: messages answer Closed, inputs and dialogs Cancel/Rejected, unshown.
    virtual void requestEnd(int code = 0) = 0;
    virtual bool endRequested() const = 0;
    virtual int endCode() const = 0;

    // Short forms of the boxes the program shows most.
    void error(const QString& text) { message({MessageKind::Error, {}, text, MessageButtons::Ok, Answer::Ok}); }
    void warning(const QString& text) { message({MessageKind::Warning, {}, text, MessageButtons::Ok, Answer::Ok}); }
    void information(const QString& text) { message({MessageKind::Information, {}, text, MessageButtons::Ok, Answer::Ok}); }
    // Yes/No question; true only for Yes.
    bool confirm(const QString& text, Answer defaultButton = Answer::No)
    {
        return message({MessageKind::Confirmation, {}, text, MessageButtons::YesNo, defaultButton}) == Answer::Yes;
    }
    // openDocument, and when the desktop has no program for it, an information naming it (a page
    // or file that is there, only not shown).
    bool openDocumentOrSay(const QString& pathOrUrl);
    // The same for a file the program has just written: the information says it was saved, and where.
    bool openWrittenFile(const QString& path);
    // A window's unsaved changes: true when the person lets them go ("Änderungen verwerfen?").
    bool confirmDiscardChanges();
    InputResult inputText(const QString& title, const QString& prompt, const QString& defaultText = {})
    {
        return input({title, prompt, defaultText, false});
    }
    // Cancel gives the empty text, as password comparisons expect.
    QString inputPassword(const QString& title, const QString& prompt)
    {
        return input({title, prompt, {}, true}).text;
    }
};

// The installed interaction; a QtInteraction is created on first use when none is installed.
Interaction& interaction();

// Installs an owned interaction and hands back the one installed before (may be null).
std::unique_ptr<Interaction> setInteraction(std::unique_ptr<Interaction> next);

// Puts a borrowed interaction in front of the installed one for its lifetime (tests).
class ScopedInteraction {
public:
    explicit ScopedInteraction(Interaction& borrowed);
    ~ScopedInteraction();
    ScopedInteraction(const ScopedInteraction&) = delete;
    ScopedInteraction& operator=(const ScopedInteraction&) = delete;

private:
    Interaction* m_previous;
};

}  // namespace platform
