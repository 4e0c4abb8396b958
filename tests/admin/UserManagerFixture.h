/*
 * Sets up a user manager window over a test database for the admin tests. It provides a suite-wide
 * database, a data module connected to it, a session user "chef" who holds the user manager right,
 * and a new form for each test. Tests add rows with the SQL helpers, then call openManager, which
 * queues a dialog handler before showing the window. That handler runs while the window is shown
 * and closes it with BitBtn1. shownLogins and selectUser read and position the form's lists from
 * inside that handler.
 */
#pragma once

#include "core/CoreFixture.h"

#include "admin/UserManager.h"

#include "core/Karvex_MainData.h"
#include "core/karvex_mainsys.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

// The user manager of site 1, run by the user manager "chef" (the session's user), on a fresh
// database; people are added per test.
class UserManagerFixture : public CoreFixture {
protected:
    static constexpr int Site = 1;
    static constexpr int OtherSite = 2;

    // One TestDatabase serves every test of the suite; it is created before the first test and
    // dropped after the last.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("UserManager")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        // The data module must be connected before anything below reads or writes through it; a
        // failed connection stops the test here.
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        data->MemDataset.open();
        AppConfig.LocationId = Site;
        AppConfig.Language = QStringLiteral("de");
        // Layout files are written here, named after the session user and the language, e.g.
        // "<id>_de_dbg210.inc"; the folder is created so that the first write finds it.
        AppConfig.UsersDir = programDir_ + QStringLiteral("users/");
        QDir().mkpath(AppConfig.UsersDir);
        // The manager row exists before CurrentUser points at it, and Open_UserSets runs only
        // after CurrentUser is filled in; the form is built last.
        managerId = addUser("chef", "account = 1, ruserm = 1, radmin = 1, passwrd = 'x'");
        CurrentUser.Id = managerId;
        CurrentUser.ruserm = 1;
        data->Open_UserSets();
        form = std::make_unique<TUserManagerForm>();
    }
    void TearDown() override
    {
        // The form is released before the data module it was built on.
        form.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    // A user of the site (or another); more columns as "account = 1, disact = 1". Returns its id.
    int addUser(const QString& login, const QString& more = {}, int site = Site)
    {
        // A quote in the login is doubled for the SQL literal, so "o'neil" becomes 'o''neil'. The
        // id is read back as the highest id, which is the new row as long as nothing else inserts
        // in between.
        db->exec(QStringLiteral("insert into users (locid, login) values (%1, '%2')").arg(site).arg(QString(login).replace(u'\'', QStringLiteral("''"))));
        const int id = db->scalar("select max(id) from users").toInt();
        // `more` is pasted in as a raw assignment list; an empty one leaves the row with its
        // column defaults.
        if (!more.isEmpty())
            db->exec(QStringLiteral("update users set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    int addExpert(int userId, int active)
    {
        db->exec(QStringLiteral("insert into experts (user_id, ex_active, datum) values (%1, %2, '2024-01-10 08:00:00')")
                     .arg(userId)
                     .arg(active));
        return db->scalar("select max(id) from experts").toInt();
    }
    int addTraining(int userId, const QString& name, int confirm, const QString& more = {})
    {
        db->exec(QStringLiteral("insert into schulungen (expert_id, name, sdatum, expired, confirm) "
                                "values (%1, '%2', '2024-03-01', '2026-03-01', %3)")
                     .arg(userId)
                     .arg(name)
                     .arg(confirm));
        const int id = db->scalar("select max(id) from schulungen").toInt();
        if (!more.isEmpty())
            db->exec(QStringLiteral("update schulungen set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    QString userValue(int id, const QString& column)
    {
        // `column` may be any expression, e.g. "concat(rauditv, rpartsv)"; a NULL result comes
        // back as the text "NULL" rather than an empty string.
        return db->scalar(QStringLiteral("select coalesce(%1, 'NULL') from users where id = %2").arg(column).arg(id)).toString();
    }

    // Opens the window, runs `inside` while it is shown and closes it with its button.
    void openManager(testsupport::ScriptedInteraction& ui, const std::function<void(TUserManagerForm&)>& inside)
    {
        // The handler is queued before ShowUserManagerForm because that call returns only once the
        // window is closed; clicking BitBtn1 at the end is what lets it return.
        ui.expectDialog([&](QDialog& dialog) {
            auto& f = static_cast<TUserManagerForm&>(dialog);
            inside(f);
            f.BitBtn1->click();
        }, "UserManagerForm");
        ShowUserManagerForm();
    }

    // The login column of the list as shown (filter and sort applied).
    static QStringList shownLogins(platform::DataSet& list, const char* field = "login")
    {
        QStringList logins;
        // The current row is saved and restored so that collecting the column does not move the
        // row the test is checking.
        const int recNo = list.recNo();
        for (list.first(); !list.eof(); list.next())
            logins << list.fieldByName(QLatin1String(field)).asString();
        list.moveTo(recNo);
        return logins;
    }
    static void selectUser(TUserManagerForm& f, const QString& login)
    {
        // A failed locate ends only this helper, not the calling test, which goes on with whatever
        // row is current.
        ASSERT_TRUE(f.ZQuery_Users.locate("login", login)) << login.toStdString();
    }

    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TUserManagerForm> form;
    int managerId = 0;
};
