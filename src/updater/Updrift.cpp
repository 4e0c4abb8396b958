/*
 * Sets up the application, switches to the auto-closing interaction when the environment asks for
 * it, and creates the main window, whose construction may already perform the whole run. If an end
 * was requested during construction, main returns that code without showing the window.
 */
#include "updater/ABOUT.h"
#include "updater/MessageHook.h"
#include "updater/SDIMAIN.h"

#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Updrift"));
    QApplication::setWindowIcon(app.style()->standardIcon(QStyle::SP_ArrowDown));
    const bool automated = AutoCloseInteraction::requested();
    if (automated)
        platform::setInteraction(std::make_unique<AutoCloseInteraction>());

    // The whole run happens while the main window is created.
    TSDIAppForm sdiAppForm;
    SDIAppForm = &sdiAppForm;
    TAboutBox aboutBox(&sdiAppForm);
    AboutBox = &aboutBox;

    platform::Interaction& ui = platform::interaction();
    if (ui.endRequested())
        return ui.endCode();
    sdiAppForm.show();
    // Queued on a zero timer, the waiting line is written only once the event loop is running with
    // the window shown.
    if (automated)
        QTimer::singleShot(0, &AutoCloseInteraction::reportWaiting);
    const int code = app.exec();
    return ui.endRequested() ? ui.endCode() : code;
}
