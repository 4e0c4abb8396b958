/*
 * Supplies the SQL viewer tests with two test databases shared by the whole suite and, for each
 * test, a data module connected as super administrator plus a new viewer window. The second
 * database gets a table and a column whose names hold a backquote (doubled inside backquotes, as
 * MySQL quoting requires) and a plain table. SetUp fills the application and database
 * configuration before it connects the module and builds the viewer. TearDown destroys them in the
 * reverse order. execute drives the viewer the way a user would.
 */
#pragma once

#include "core/CoreFixture.h"

#include "admin/SQLViewer.h"
#include "admin/ShowQuery.h"

#include "core/Karvex_MainData.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

// The SQL viewer on a data module connected to the suite's database, as a super administrator;
// a second database of the same server to switch to.
class AdminFixture : public CoreFixture {
protected:
    static void SetUpTestSuite()
    {
        db = std::make_unique<TestDatabase>(QStringLiteral("SQLViewer"));
        other = std::make_unique<TestDatabase>(QStringLiteral("SQLViewerOther"), false);
        other->exec(QStringLiteral("create table `lager``halle` (nr int, `bez``eichnung` varchar(20))"));
        other->exec(QStringLiteral("create table regal (id int)"));
    }
    static void TearDownTestSuite()
    {
        other.reset();
        db.reset();
    }

    void SetUp() override
    {
        CoreFixture::SetUp();
        AppConfig.AppName = QStringLiteral("Karvex-Tool");
        DBConfig.Protokoll = QStringLiteral("MySQL");
        DBConfig.Server = TestDatabase::host();
        DBConfig.Port = TestDatabase::port();
        DBConfig.Datenbank = db->name();
        DBConfig.User = TestDatabase::user();
        DBConfig.Passwort = TestDatabase::password();
        CurrentUser.SuperAdmin = true;
        data = connectedDataModule(*db);
        // A fatal failure here ends SetUp, and gtest then does not run the test body, so no test
        // works on a null data module.
        ASSERT_TRUE(data);
        viewer = std::make_unique<TSQLViewerForm>();
    }
    void TearDown() override
    {
        // The viewer goes before the data module it was created on, the reverse of SetUp's order.
        viewer.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    // The database the shared connection works on now.
    static QString currentDatabase() { return DataModul->ZConnection.scalar(QStringLiteral("SELECT DATABASE()")).toString(); }

    static void settle()
    {
        // Several rounds let events posted while earlier ones are handled, such as those after
        // show(), also run before the test checks the window.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }

    void showViewer()
    {
        viewer->show();
        settle();
    }

    // Types the statement into the memo and presses "ausführen".
    void execute(const QString& sql)
    {
        viewer->SQLCommandEdit->setPlainText(sql);
        viewer->BitBtn2->click();
    }

    // The export folder lies under the program directory in the folder named after
    // AppConfig.AppName set in SetUp.
    QString exportFolder() const { return programDir_ + QStringLiteral("appdata/Karvex-Tool/export/"); }

    static inline std::unique_ptr<TestDatabase> db;
    static inline std::unique_ptr<TestDatabase> other;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TSQLViewerForm> viewer;
};
