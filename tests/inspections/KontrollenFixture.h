#pragma once

#include "core/SessionFixture.h"

#include "inspections/Module.h"
#include "inspections/umaintabkontrollen.h"

// The running program with inspections, their staff and installations added per test.
class KontrollenFixture : public SessionFixture {
protected:
    // An inspection of the site (or of `locid`) whose start and planned end are `startSql`, a SQL
    // expression such as "curdate()" or "'2024-03-10'". Returns its id.
    int addKontrolle(int typ, int status, const QString& startSql = QStringLiteral("curdate()"), int locid = 0)
    {
        db->exec(QStringLiteral("insert into kontrollen (locid, start, datum, typ, status, osva) values (%1, %2, %2, %3, %4, 1)")
                     .arg(locid ? locid : site)
                     .arg(startSql)
                     .arg(typ)
                     .arg(status));
        return db->scalar(QStringLiteral("select max(id) from kontrollen")).toInt();
    }
    void addStaff(int kid, int userId, int validity = 0)
    {
        db->exec(QStringLiteral("insert into kontrollusers (kontroll_id, users_id, validity, datum) values (%1, %2, %3, now())")
                     .arg(kid)
                     .arg(userId)
                     .arg(validity));
    }
    // A new installation of the site, added to the inspection.
    void addInstallation(int kid)
    {
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Regal %2')").arg(site).arg(kid));
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)")
                     .arg(kid)
                     .arg(db->scalar("select max(id) from anlagen").toInt()));
    }
    int count(const QString& sql) { return db->scalar(sql).toInt(); }
};

// The program with the inspections library registered, user "anna" logged in on the inspections page.
class KontrollenPageFixture : public KontrollenFixture {
protected:
    void TearDown() override
    {
        tab = nullptr;
        SessionFixture::TearDown();
    }
    // Rights as "raudite = 1"; the user's id goes to `me`.
    void startAs(testsupport::ScriptedInteraction& ui, const QString& rights)
    {
        me = addUser(QStringLiteral("anna"), QStringLiteral("pw"), rights);
        ASSERT_TRUE(start(ui));
        inspections::registerModule(*form);
        tab = MainTabKontrollenModule;
        ASSERT_NE(tab, nullptr);
        login(ui, QStringLiteral("anna"), QStringLiteral("pw"));
        ASSERT_TRUE(CurrentUser.LoggedIn);
    }
    void showPage()
    {
        form->ShowPage(form->TabSheet_Info);
        form->ShowPage(form->TabSheet_Kontrollen);
    }
    void select(int kid) { ASSERT_TRUE(DataModul->ZQuery_Kontrollen.locate(QStringLiteral("kid"), kid)); }
    MainTabKontrollen* tab = nullptr;
    int me = 0;
};
