#pragma once

#include "CoreFixture.h"

#include "core/Karvex_MainData.h"
#include "core/Karvex_MainPrg.h"
#include "core/Login.h"
#include "core/karvex_mainsys_location.h"
#include "core/karvex_mainsys_session.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <QPushButton>

// A running program at site "Werk Nord" of system SysA00000001 with the Windows user "tester",
// against a fresh database; users are added per test.
class SessionFixture : public CoreFixture {
protected:
    static constexpr const char* SystemId = "SysA00000001";

    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("Session")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        CoreFixture::SetUp();
        db->clearTables();
        writeConfig();
        db->exec(QStringLiteral("insert into standorte (systemid, standort, std) values ('%1', 'Werk Nord', 1)").arg(SystemId));
        site = db->scalar("select id from standorte").toInt();
    }
    void TearDown() override
    {
        form.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    void writeConfig(const QByteArray& options = {})
    {
        QByteArray text = "[Anwendung]\nAdmin=" + EncryptText(AdminPassword).toLatin1() + "\nSystem=" + SystemId
                          + "\nStandort=Werk Nord\nSprache=de\nHilfe=online\n" + options;
        text += "[Server]\nProtokoll=MySQL\nServer=" + TestDatabase::host().toUtf8() + "\nZeitzone=0:00\nPort="
                + QByteArray::number(TestDatabase::port()) + "\nDatenbank=" + db->name().toUtf8() + "\nUser="
                + EncryptText(TestDatabase::user()).toLatin1() + "\nPasswort="
                + EncryptText(TestDatabase::password()).toLatin1() + "\n";
        writeFile(configPath(), text);
    }

    // Starts like the program entry, with the login dialog made up front (tests reach it as LoginForm).
    bool start(testsupport::ScriptedInteraction& ui)
    {
        form.reset();
        data.reset();
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        new TLoginForm(form.get());
        return startLikeTheProgram(*form);
    }

    // The session alone: connected, the site found and the Windows user logged in automatically,
    // without any window.
    void startWithoutWindow()
    {
        form.reset();
        data.reset();
        data = std::make_unique<TDataModul>();
        data->MemDataset.open();
        LoadConfigAndConnect();
        ASSERT_TRUE(data->connected());
        SetupLocation();
        AutoLoginWindowsUser();
    }

    // A user of the site; rights as "radmin = 1, rrepv = 1". Returns its id.
    int addUser(const QString& login, const QString& password, const QString& more = {}, int account = 1)
    {
        db->exec(QStringLiteral("insert into users (locid, login, vorname, nachname, passwrd, account, disact) "
                                "values (%1, '%2', 'Vor', '%2', %3, %4, 0)")
                     .arg(site)
                     .arg(login, password.isEmpty() ? QStringLiteral("NULL") : u'\'' + EncryptText(password) + u'\'')
                     .arg(account));
        const int id = db->scalar(QStringLiteral("select id from users where login = '%1'").arg(login)).toInt();
        if (!more.isEmpty())
            db->exec(QStringLiteral("update users set %1 where id = %2").arg(more).arg(id));
        return id;
    }

    // The login dialog from the login button, filled and confirmed; its result. The prompts the
    // dialog and the login show are expected by `inside`.
    int login(testsupport::ScriptedInteraction& ui, const QString& name, const QString& password,
              const std::function<void()>& inside = {})
    {
        int result = -1;
        ui.expectDialog([&](QDialog& dialog) {
            auto& f = static_cast<TLoginForm&>(dialog);
            f.Edit1->setText(name);
            f.Edit1Exit();
            f.Edit2->setText(password);
            if (f.BitBtn1->isEnabled())
                f.BitBtn1Click();
            else
                f.done(TLoginForm::ResultCancelled);
            result = f.result();
        }, "LoginForm");
        if (inside)
            inside();
        form->Login_BitBtnClick();
        return result;
    }

    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TKarvex_MainForm> form;
    int site = 0;
};
