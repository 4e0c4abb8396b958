/*
 * Answers every message box and modal dialog without showing it, and writes one line per event to
 * standard output so that a script can follow the run. Each line is flushed at once, so a reader
 * sees it even when the process ends right after writing it.
 */
#include "updater/MessageHook.h"

#include <QDialog>

#include <cstdio>

namespace {

void writeLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Backslashes are doubled before line breaks are replaced, so a text holding a backslash followed
// by "n" comes out as "\\n" and stays distinct from a real line break, which is written as "\n".
QString escaped(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    return text;
}

const char* kindName(platform::MessageKind kind)
{
    switch (kind) {
    case platform::MessageKind::Error:
        return "error";
    case platform::MessageKind::Warning:
        return "warning";
    case platform::MessageKind::Information:
        return "information";
    case platform::MessageKind::Confirmation:
        return "confirmation";
    case platform::MessageKind::Plain:
        break;
    }
    // Plain messages, and any value outside the named kinds, are reported as "message".
    return "message";
}

platform::Answer firstButton(platform::MessageButtons buttons)
{
    switch (buttons) {
    case platform::MessageButtons::Ok:
    case platform::MessageButtons::OkCancel:
        return platform::Answer::Ok;
    case platform::MessageButtons::YesNo:
    case platform::MessageButtons::YesNoCancel:
        return platform::Answer::Yes;
    case platform::MessageButtons::AbortRetryIgnore:
        return platform::Answer::Abort;
    }
    return platform::Answer::Ok;
}

} // namespace

bool AutoCloseInteraction::requested()
{
    return qEnvironmentVariable("UPDRIFT_AUTOCLOSE_MESSAGES") == QLatin1String("1");
}

platform::Answer AutoCloseInteraction::message(const platform::MessageRequest& request)
{
    writeLine(QStringLiteral("UPDRIFT-MESSAGE %1: %2").arg(QLatin1String(kindName(request.kind)), escaped(request.text)));
    // A default of Closed counts as no default, so the first button of the set is used instead: a
    // YesNoCancel request is answered Yes, and an AbortRetryIgnore one is answered Abort.
    return request.defaultButton != platform::Answer::Closed ? request.defaultButton : firstButton(request.buttons);
}

int AutoCloseInteraction::execDialog(QDialog& dialog)
{
    writeLine(QStringLiteral("UPDRIFT-DIALOG: %1").arg(escaped(dialog.windowTitle())));
    return QDialog::Accepted;
}

void AutoCloseInteraction::reportWaiting()
{
    writeLine(QStringLiteral("UPDRIFT-WAITING"));
}
