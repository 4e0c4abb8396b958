#include "updater/ABOUT.h"
#include "updater/SDIMAIN.h"

#include "platform/ui/Interaction.h"
#include "platform/ui/StandardIcons.h"

#include <QApplication>
#include <QStyle>

// Creates the main window (the whole command-line run happens there), then the about box, and runs
// the loop unless the run ended the tool.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Updrift"));
    QApplication::setWindowIcon(platform::standardIcon(QStyle::SP_ArrowDown));

    TSDIAppForm sdiAppForm(QCoreApplication::arguments().mid(1));
    SDIAppForm = &sdiAppForm;
    TAboutBox aboutBox(&sdiAppForm);
    AboutBox = &aboutBox;

    platform::Interaction& ui = platform::interaction();
    if (ui.endRequested())
        return ui.endCode();
    sdiAppForm.show();
    const int code = app.exec();
    return ui.endRequested() ? ui.endCode() : code;
}
