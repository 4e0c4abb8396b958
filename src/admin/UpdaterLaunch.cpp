/*
 * Starts the update tool from the configuration folder with the mode, user, version, keep-open
 * flag, extra text and the session's language. It waits for the tool to end and turns a failed
 * start into a std::runtime_error carrying the platform's message.
 */
#include "admin/UpdaterLaunch.h"

#include "core/karvex_mainsys.h"

#include "platform/text/Translation.h"
#include "platform/ui/Interaction.h"

#include <stdexcept>

void LaunchUpdater(const QString& Mode, const QString& User, const QString& Version, bool KeepOpen,
                   const QString& Extra)
{
    platform::ProcessRequest request;
    request.program = AppConfig.ConfigDir + QStringLiteral("Updrift");
    // The seventh argument hands over the session's language, which may differ from the settings'.
    request.arguments = {QStringLiteral("config.cfg"), Mode, User, Version,
                         KeepOpen ? QStringLiteral("-1") : QStringLiteral("0"), Extra,
                         QStringLiteral("lang=") + platform::Translation::languageCode()};
    // Blocks here until the tool has ended.
    request.wait = true;
    const platform::ProcessResult result = platform::interaction().startProcess(request);
    if (!result.started)
        throw std::runtime_error(result.error.toStdString());
}
