#pragma once

#include "platform/ui/Interaction.h"

namespace platform {

// The real interaction: Qt's standard dialogs, QProcess and QDesktopServices.
//
// How the entry uses the end request:
//     QApplication app(argc, argv);
//     ... create the windows in their order ...
//     if (platform::interaction().endRequested())
//         return platform::interaction().endCode();   // ended during start-up: no loop
//     const int code = app.exec();
//     return platform::interaction().endRequested() ? platform::interaction().endCode() : code;
// requestEnd() inside the loop calls QCoreApplication::exit(), which also ends any modal dialog's
// loop, so the stack unwinds back to main. A close handler checks endRequested() to skip its question.
class QtInteraction : public Interaction {
public:
    Answer message(const MessageRequest& request) override;
    InputResult input(const InputRequest& request) override;
    FileDialogResult fileDialog(const FileDialogRequest& request) override;
    PrintChoice printDialog(const PrintRequest& request) override;

    QStringList printerNames() override;
    QString currentPrinterName() override;
    void setCurrentPrinterName(const QString& name) override;

    int execDialog(QDialog& dialog) override;

    ProcessResult startProcess(const ProcessRequest& request) override;
    bool openDocument(const QString& pathOrUrl) override;
    bool restartProgram() override;

    void requestEnd(int code = 0) override;
    bool endRequested() const override { return m_endRequested; }
    int endCode() const override { return m_endCode; }

private:
    bool m_endRequested = false;
    int m_endCode = 0;
    bool m_printerChosen = false;
    QString m_printerName;
};

// "Text|*.ext|Text2|*.x;*.y" -> Qt's "Text (*.ext);;Text2 (*.x *.y)".
QString qtFileFilter(const QString& pipeFilter);
// The n-th (from 1) filter of a Qt filter list, empty when out of range.
QString qtFileFilterAt(const QString& qtFilter, int index);
// A typed name without extension gets the default one (".pdf" or "pdf"); names with one keep it.
QString withDefaultExtension(const QString& path, const QString& defaultExtension);

}  // namespace platform
