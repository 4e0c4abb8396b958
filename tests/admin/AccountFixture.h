#pragma once

#include "core/SessionFixture.h"

#include "admin/Module.h"

#include <QApplication>
#include <QPixmap>

// The running program with the administration module at site "Werk Nord", for the own account,
// the sites and the program options.
class AccountFixture : public SessionFixture {
protected:
    bool startWithModule(testsupport::ScriptedInteraction& ui)
    {
        if (!start(ui))
            return false;
        admin::registerModule(*form);
        return true;
    }
    // A second site of the system id; its id.
    int addSite(const QString& name, int std = 0, const QString& mail = {})
    {
        db->exec(QStringLiteral("insert into standorte (systemid, standort, std, email) values ('%1', '%2', %3, %4)")
                     .arg(QLatin1String(SystemId), QString(name).replace(u'\'', QStringLiteral("''")))
                     .arg(std)
                     .arg(mail.isEmpty() ? QStringLiteral("NULL") : u'\'' + mail + u'\''));
        return db->scalar("select max(id) from standorte").toInt();
    }
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    // Saves the window's picture as a PNG file in KARVEX_SCREENSHOT_DIR, when that is set.
    static void screenshot(QWidget& window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
        settle();
        const QPixmap shot = window.grab();
        ASSERT_FALSE(shot.isNull());
        if (!folder.isEmpty()) {
            EXPECT_TRUE(shot.save(folder + u'/' + name + QStringLiteral(".png"), "PNG"));
        }
    }
};
