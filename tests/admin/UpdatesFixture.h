#pragma once

#include "core/CoreFixture.h"

#include "admin/prg_updates.h"

#include "core/Karvex_MainData.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TestZip.h"
#include "support/UpdatePublisher.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>

// The updates window of a super administrator on a data module connected to the suite's database,
// the installed program at version 2.9.0 with database version 1.9, and a publisher whose key the
// installation trusts. The update tool is played by the test: when the window starts it, the
// published description and the files a test names arrive where the tool puts them.
class UpdatesFixture : public CoreFixture {
protected:
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("Updates")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        db->exec(QStringLiteral("drop table if exists upd_probe"));
        db->exec(QStringLiteral("delete from dbversion"));
        // The first row is not the highest.
        db->exec(QStringLiteral("insert into dbversion (version) values ('1.2'), ('1.9')"));
        db->exec(QStringLiteral("insert into appversion (appversion, dbversion) values ('2.4.0', '1.2'), ('2.9.0', '1.9'), "
                                "('Update', '1.9')"));
        CurrentUser.SuperAdmin = true;
        CurrentUser.Id = 7;
        CurrentUser.Name = QStringLiteral("Anna Admin");
        trustPublisher(publisher.updateKey());
        form = std::make_unique<TUpdatesForm>();
    }
    void TearDown() override
    {
        form.reset();
        data.reset();
        CoreFixture::TearDown();
    }

public:
    QString configDir() const { return incDir(); }
    void trustPublisher(const QString& key)
    {
        platform::IniFile(incDir() + QStringLiteral("installation.cfg")).writeString("Installation", "UpdateKey", key);
    }

    QString updatesDir() const { return incDir() + QStringLiteral("updates/"); }
    QString backupDir() const { return incDir() + QStringLiteral(".backup/"); }

    static void put(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        testsupport::writeFile(path, data);
    }

protected:
    // When the tool is started: the published description with its signature and the tool's log
    // arrive in "updates/", each program file in the configuration folder (a name "a=b" arrives
    // as b, as the tool renames "x.ex_" to "x.exe"), each extra in "updates/"; then `after` runs.
    void fetchOnLaunch(const QStringList& programFiles, const QStringList& extras = {},
                       std::function<void()> after = {})
    {
        ui.onProcess([=, this](const platform::ProcessRequest&) {
            fetch(programFiles, extras);
            if (after)
                after();
            return platform::ProcessResult{true, 0, false, {}};
        });
    }
    // What the tool does in fetchOnLaunch, at once.
    void fetch(const QStringList& programFiles, const QStringList& extras = {})
    {
        const QString from = publisher.folder();
        put(updatesDir() + QStringLiteral("update.cfg"), testsupport::readFile(from + QStringLiteral("update.cfg")));
        put(updatesDir() + QStringLiteral("update.cfg.sig"), testsupport::readFile(from + QStringLiteral("update.cfg.sig")));
        QByteArray log = "[Update]\n";
        int n = 0;
        for (const QString& file : programFiles) {
            const QString listed = file.section(u'=', 0, 0);
            const QString arrived = file.contains(u'=') ? file.section(u'=', 1) : listed;
            put(incDir() + arrived, testsupport::readFile(from + listed));
            log += "Update_" + QByteArray::number(++n) + '=' + listed.toUtf8() + '\n';
        }
        for (const QString& name : extras)
            put(updatesDir() + name, testsupport::readFile(from + name));
        put(updatesDir() + QStringLiteral("updatelog.ini"), log);
    }

    // Shows the window and presses "auf Updates prüfen".
    void press()
    {
        form->show();
        form->BitBtn_updates->click();
    }


    // The names of the files (hidden ones too) in the folder, sorted.
    static QStringList files(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
    QStringList listLines() const { return form->Lines(); }
    int appVersionRows() const { return db->scalar(QStringLiteral("select count(*) from appversion")).toInt(); }
    bool probeTableExists() const
    {
        return db->scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema = database() "
                                         "and table_name = 'upd_probe'"))
                   .toInt()
               == 1;
    }
    static QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

    static inline std::unique_ptr<TestDatabase> db;
    testsupport::ScriptedInteraction ui;
    testsupport::UpdatePublisher publisher;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TUpdatesForm> form;
};
