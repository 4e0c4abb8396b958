#pragma once

#include "core/SessionFixture.h"

#include "core/Hooks.h"
#include "core/karvex_mainsys_config.h"
#include "documents/Module.h"
#include "inspections/Module.h"
#include "repairs/Module.h"
#include "admin/Module.h"

#include <QApplication>

// Lets the posted events of a shown window run: layouts, paints, deferred work.
inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// The program as its entry starts it, every module registered, with "chef" holding every right.
class WholeProgramFixture : public SessionFixture {
protected:
    void addChefWithEveryRight()
    {
        addUser("chef", "pw",
                "radmin = 1, ruserm = 1, rstamm = 1, rfrmdsgn = 1, rconstrv = 1, rconstre = 1, rauditv = 1, raudite = 1, "
                "rinbox = 1, rrepv = 1, rrepe = 1, remptyd = 1, rpartsv = 1, rpartse = 1, rmailtempl = 1");
    }

    // Starts in `language` with the grid colours a new installation's settings file holds, runs the
    // modules' start-up steps and logs "chef" in.
    void startWholeProgram(testsupport::ScriptedInteraction& ui, const QString& language)
    {
        StartParameters = QStringList{programDir_ + QStringLiteral("Karvex-Tool"), QStringLiteral("lang=") + language};
        ASSERT_TRUE(start(ui));
        AppConfig.RowColor1 = QLatin1String(NewConfigValues::Zeile1);
        AppConfig.RowColor2 = QLatin1String(NewConfigValues::Zeile2);
        AppConfig.SelectionColor = QLatin1String(NewConfigValues::Auswahl);
        documents::registerModule(*form);
        inspections::registerModule(*form);
        repairs::registerModule(*form);
        admin::registerModule(*form);
        hooks().started.run();  // the modules' start-up steps, which the entry runs after start-up
        settle();
        login(ui, QStringLiteral("chef"), QStringLiteral("pw"));
        ASSERT_TRUE(CurrentUser.LoggedIn);
    }
};
