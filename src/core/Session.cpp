/*
 * Each setter first writes the global value it stands for and then emits its signal, so receivers
 * read the new value; setSuperAdmin emits nothing. session() returns one function-local static,
 * created on the first call.
 */
#include "core/Session.h"

#include "core/karvex_mainsys.h"

void Session::setSuperAdmin()
{
    CurrentUser.SuperAdmin = true;
}

void Session::setSite(int siteId, const QString& shownName)
{
    AppConfig.LocationId = siteId;
    Q_EMIT siteChanged(siteId, shownName);
}

void Session::setDeveloperMode(bool on)
{
    AppConfig.DeveloperMode = on;
    Q_EMIT developerModeChanged(on);
}

void Session::setMailSettings(const TMailSystem& settings)
{
    MailSettings = settings;
    Q_EMIT mailStateChanged();
}

void Session::setActiveInspection(int inspectionId, int observationOption)
{
    CurrentUser.ActiveInspectionId = inspectionId;
    CurrentUser.ActiveInspectionOsva = observationOption;
    Q_EMIT activeInspectionChanged();
}

Session& session()
{
    static Session instance;
    return instance;
}
