/*
 * Gives each documents test a connected data module on one shared suite database, a site row named
 * "Werk Süd", fixed application and user settings, an existing template folder and a fresh print
 * dialog. Helpers add template rows and .lrf template files, seed damage reports, orders with
 * parts, report lists and a clearing order, and open the data module's queries with SQL and master
 * links like the pages. showDialog registers a scripted handler before opening the print dialog,
 * so test code runs while the dialog is shown. The PDF helpers call the external pdftotext and
 * pdfinfo programs and read their standard output.
 */
#pragma once

#include "core/CoreFixture.h"

#include "documents/DruckenDialog.h"
#include "documents/TemplateFiles.h"

#include "core/Karvex_MainData.h"

#include "platform/report/ReportTemplateFile.h"

#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

// A connected data module at site "Werk Süd" with a few rows of every list, the lists opened as
// the main window's pages open them, an empty template folder and the print dialog.
class DocumentsFixture : public CoreFixture {
protected:
    // One database serves every test of the suite; each SetUp connects a new data module to it.
    static void SetUpTestSuite() { db = std::make_unique<TestDatabase>(QStringLiteral("Documents")); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override
    {
        // Base setup runs first, then the settings below are set on top of it.
        CoreFixture::SetUp();
        data = connectedDataModule(*db);
        ASSERT_TRUE(data);
        db->exec("insert into standorte (systemid, standort, std) values ('SysD00000001', 'Werk Süd', 1)");
        // The site id is read back with an unfiltered select, so it depends on the row returned
        // being the site just inserted.
        site = db->scalar("select id from standorte").toInt();
        AppConfig.AppName = QStringLiteral("Karvex-Tool");
        AppConfig.AppVersion = QStringLiteral("1.0.0");
        AppConfig.DBVersion = QStringLiteral("1.0.3");
        AppConfig.Standort = QStringLiteral("Werk Süd");
        // LocationId matches site, the value openLists binds to every :locid parameter.
        AppConfig.LocationId = site;
        CurrentUser.Id = 1;
        CurrentUser.Name = QStringLiteral("Jürgen Müller");
        CurrentUser.Area = QStringLiteral("Instandhaltung");
        // mkpath creates the .formulare folder and any missing parents; an existing folder is left
        // as it is.
        QDir().mkpath(templateDir());
        // The dialog is created only after all settings and the current user above are in place.
        dialog = std::make_unique<TDruckenDialogForm>();
    }
    void TearDown() override
    {
        // Dialog and data module are released before the base teardown, in reverse order of
        // creation.
        dialog.reset();
        data.reset();
        CoreFixture::TearDown();
    }

    QString templateDir() const { return incDir() + QStringLiteral(".formulare/"); }

    // A template row of the site; returns its id.
    int bindTemplate(int kind, int subKind, const QString& name, int isPublic = 1, int isStd = 0, int locid = -1)
    {
        // A negative locid means the fixture's site; for example bindTemplate(2, 1, "liste")
        // inserts locid = site, public 1 and std 0.
        db->exec(QStringLiteral("insert into templates (locid, hgroup, ugroup, template, public, std) values (%1, %2, %3, '%4', %5, %6)")
                     .arg(locid < 0 ? site : locid)
                     .arg(kind)
                     .arg(subKind)
                     .arg(name)
                     .arg(isPublic)
                     .arg(isStd));
        // The new row's id is taken as the largest id, which holds as long as ids rise with each
        // insert.
        return db->scalar("select max(id) from templates").toInt();
    }

    void writeTemplate(const QString& name, const platform::report::ReportTemplate& report)
    {
        QString error;
        // The file is saved as templateDir() + name + ".lrf"; a failed save stops the test and
        // prints the error text.
        ASSERT_TRUE(platform::report::saveReportTemplate(report, templateDir() + name + ".lrf", &error)) << error.toStdString();
    }

    // The damage reports, orders with parts, report lists with entries and a clearing order of
    // the site; names with umlauts.
    void seedRows()
    {
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Hochregal Süd')").arg(site));
        // Each inserted row's id is fetched the same way, as the largest id of its table.
        const int anlage = db->scalar("select max(id) from anlagen").toInt();
        db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname) values (%1, 3)").arg(anlage));
        const int row = db->scalar("select max(id) from anlagenrows").toInt();
        db->exec(QStringLiteral("insert into teilegroups (locid, bezeichnung) values (%1, 'Stützen')").arg(site));
        const int group = db->scalar("select max(id) from teilegroups").toInt();
        db->exec(QStringLiteral("insert into teile (locid, bezeichnung, bestand, partgroup) values (%1, 'Rahmenstütze 90', 12, %2)")
                     .arg(site)
                     .arg(group));
        const int part = db->scalar("select max(id) from teile").toInt();
        const char* texts[] = {"Stütze verbogen", "Traverse gelöst", "Anfahrschutz fehlt"};
        // Worked example: i = 0 gives level '1', position '01', risiko 3 (Rot), date 2024-05-01
        // and text "Stütze verbogen"; i = 2 gives level '3', position '03', risiko 1 (Grün), date
        // 2024-05-03.
        for (int i = 0; i < 3; ++i) {
            // Damage reports get status -1 and emptying 2, which the inbox list shows as
            // "notwendig".
            db->exec(QStringLiteral("insert into inbox (locid, anlage_id, row_id, level, position, group_id, bauteil_id, risiko, emptying, "
                                    "plaintext, erstellt_date, erstellt_user, status) values (%1, %2, %3, '%4', '0%4', %5, %6, %7, 2, '%8', "
                                    "'2024-05-0%4 08:15:00', 1, -1)")
                         .arg(site)
                         .arg(anlage)
                         .arg(row)
                         .arg(i + 1)
                         .arg(group)
                         .arg(part)
                         .arg(3 - i)
                         .arg(QString::fromUtf8(texts[i])));
            // Each order has bincount 2, vlist 1 ("Reparatur") and status 1 ("wartet auf
            // Beräumung"), with update times one hour after creation.
            db->exec(QStringLiteral("insert into mandate (locid, anlage_id, row_id, level, position, bincount, group_id, bauteil_id, risiko, "
                                    "emptying, plaintext, erstellt_date, erstellt_user, laststatus_date, vlist, status) values "
                                    "(%1, %2, %3, '%4', '0%4', 2, %5, %6, %7, 2, '%8', '2024-05-0%4 09:00:00', 1, '2024-05-0%4 10:00:00', 1, 1)")
                         .arg(site)
                         .arg(anlage)
                         .arg(row)
                         .arg(i + 1)
                         .arg(group)
                         .arg(part)
                         .arg(3 - i)
                         .arg(QString::fromUtf8(texts[i])));
            const int order = db->scalar("select max(id) from mandate").toInt();
            // Each order gets one part row with amounts 2, 3 and 4 for i = 0, 1 and 2.
            db->exec(QStringLiteral("insert into mandatparts (mandat_id, part_id, menge) values (%1, %2, %3)").arg(order).arg(part).arg(i + 2));
        }
        db->exec(QStringLiteral("insert into kontrollen (locid, start, datum, typ, status, firma, firmam, hu, huneu, plaintext) values "
                                "(%1, '2024-05-01 08:00:00', '2024-05-03 16:00:00', 1, 2, 'Regalprüfung Köhler GmbH', 'Jörg Weiß', 1, "
                                "'2025-05-01 00:00:00', 'Prüfung ohne Beanstandung der Böden')")
                     .arg(site));
        const int kontrolle = db->scalar("select max(id) from kontrollen").toInt();
        // The update has no where clause, so every row in mandate, whatever its site, gets this
        // clearing order.
        db->exec(QStringLiteral("update mandate set kontroll_id = %1").arg(kontrolle));
        // Closed with a badge: the replaced due date stays in hu_date, the new one is in hu_lastdate.
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id, hu_date, hu_lastdate) values "
                                "(%1, %2, '2024-05-01 00:00:00', '2025-05-01 00:00:00')")
                     .arg(kontrolle)
                     .arg(anlage));
        // The inspector is a user of the site; kontrollusers below picks this user as the largest
        // user id.
        db->exec(QStringLiteral("insert into users (locid, login, vorname, nachname) values (%1, 'gruen', 'Grete', 'Grün')").arg(site));
        db->exec(QStringLiteral("insert into kontrollusers (kontroll_id, users_id, expert, validity, datum) values "
                                "(%1, (select max(id) from users), 1, 1, '2024-05-03 00:00:00')")
                     .arg(kontrolle));
        // Two report lists: the first has typ 0 and status 1 ("Beräumung notwendig", "gemeldet"),
        // the second typ 4 and status 0 ("Reparatur durchgeführt", "offen").
        db->exec(QStringLiteral("insert into statuslisten (locid, typ, status, erstellt_date, update_date) values "
                                "(%1, 0, 1, '2024-05-06 07:00:00', '2024-05-06 12:00:00'), (%1, 4, 0, '2024-05-07 07:00:00', '2024-05-07 07:00:00')")
                     .arg(site));
        // The first list gets one open entry for every order; with the three seeded orders its
        // SLE_RecCount is 3.
        db->exec("insert into statuslistentry (statuslist_id, mandat_id, status) "
                 "select (select min(id) from statuslisten), id, 0 from mandate");
        // The second list gets one entry, for the order with the smallest id.
        db->exec("insert into statuslistentry (statuslist_id, mandat_id, status) "
                 "select (select max(id) from statuslisten), min(id), 0 from mandate");
    }

    // Closes the query, sets its key field and replaces its SQL lines; locid is bound only when
    // the SQL declares that parameter, which the part list's SQL does not. Returns the query for
    // chaining.
    static platform::Query& open(platform::Query& q, const QStringList& sql, const QString& key, int site)
    {
        q.close();
        q.setKeyField(key);
        q.sql().clear();
        for (const QString& line : sql)
            q.sql() << line;
        if (q.findParam(QStringLiteral("locid")))
            q.setParam(QStringLiteral("locid"), site);
        q.open();
        return q;
    }

    // The lists with the columns the pages give them.
    void openLists()
    {
        TDataModul& d = *data;
        open(d.ZQuery_Inbox,
             {"select ib.id as ibid, a.bezeichnung as anlage, ar.rowname as reihe, ib.level, ib.position, ib.bins, ib.bincount,",
              "tg.bezeichnung as pgroup, t.bezeichnung as bauteil, ib.risiko,",
              "case ib.risiko when 1 then 'Grün' when 2 then 'Orange' when 3 then 'Rot' else '' end as Risiko_SetText,",
              "case ib.emptying when 1 then 'nicht notwendig' when 2 then 'notwendig' when 3 then 'durchgeführt' else '' end as Emptying_SetText,",
              "ib.plaintext, ib.ticket, ib.status, 'neu' as Status_SetText, '' as Kontroll_Typ,",
              "date_format(ib.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt, 'Jürgen Müller' as Created_Login,",
              "date_format(ib.laststatus_date, '%d.%m.%Y - %H:%i') as updated, '' as Updated_Login, ib.erstellt_user",
              "from inbox ib left join anlagen a on a.id = ib.anlage_id left join anlagenrows ar on ar.id = ib.row_id",
              "left join teile t on t.id = ib.bauteil_id left join teilegroups tg on tg.id = ib.group_id",
              "where ib.locid = :locid order by ib.risiko desc"},
             "ibid", site);
        // Column list shared by ZQuery_Mandate and ZQuery_KontrollDetails; orderJoins is also used
        // by ZQuery_InboxEmptying.
        const QString orderColumns =
            "a.bezeichnung as anlage, ar.rowname, m.level, m.position, m.bins, m.bincount, tg.bezeichnung as pgroup, "
            "t.bezeichnung as bauteil, m.ticket, m.plaintext, m.risiko, m.status, "
            "case m.risiko when 1 then 'Grün' when 2 then 'Orange' when 3 then 'Rot' else '' end as Risiko_SetText, "
            "case m.status when 0 then 'Auftrag zur Beräumung erstellt' when 1 then 'wartet auf Beräumung' else '' end as Status_SetText, "
            "case m.vlist when 0 then 'Beobachtung' when 1 then 'Reparatur' else '' end as List_SetText, "
            "case m.emptying when 1 then 'nicht notwendig' when 2 then 'notwendig' when 3 then 'durchgeführt' else '' end as Emptying_SetText, "
            "date_format(m.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt, 'Jürgen Müller' as Created_Login, "
            "date_format(m.laststatus_date, '%d.%m.%Y - %H:%i') as updated, 'Jürgen Müller' as Updated_Login";
        const QString orderJoins = "left join anlagen a on a.id = m.anlage_id left join anlagenrows ar on ar.id = m.row_id "
                                   "left join teile t on t.id = m.bauteil_id left join teilegroups tg on tg.id = m.group_id";
        open(d.ZQuery_Mandate,
             {"select m.id as mid, " + orderColumns + ", '' as Kontroll_Typ", "from mandate m " + orderJoins,
              "where m.locid = :locid order by m.id"},
             "mid", site);
        open(d.ZQuery_MandatePartList,
             {"select mp.id as rplid, mp.mandat_id, mp.part_id, mp.menge, t.bezeichnung as bauteil, t.bestand, tg.bezeichnung as pgroup",
              "from mandatparts mp left join teile t on t.id = mp.part_id left join teilegroups tg on tg.id = t.partgroup",
              "order by mp.id"},
             "rplid", site);
        // Links the part list to ZQuery_Mandate, its mandat_id column to the order's mid.
        d.ZQuery_MandatePartList.setMasterLink(&d.ZQuery_Mandate, "mid", "mandat_id");
        open(d.ZQuery_MandateMeldeList,
             {"select sle.mandat_id as slmid, sl.id as slid, sle.id as sleid, sl.typ, sl.status,",
              "date_format(sl.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt_date, date_format(sl.update_date, '%d.%m.%Y - %H:%i') as update_date,",
              "case sl.status when 0 then 'offen' when 1 then 'gemeldet' else '' end as Status_SetText,",
              "case sl.typ when 0 then 'Beräumung notwendig' when 4 then 'Reparatur durchgeführt' else '' end as CallTyp_SetText",
              "from statuslistentry sle left join statuslisten sl on sl.id = sle.statuslist_id where sl.locid = :locid",
              "order by sl.update_date desc"},
             "sleid", site);
        // The order's report list entries are linked through slmid, the entry's mandat_id.
        d.ZQuery_MandateMeldeList.setMasterLink(&d.ZQuery_Mandate, "mid", "slmid");
        open(d.ZQuery_RepStatusMeldungList,
             {"select sl.id as slid, sl.typ, sl.status,",
              "date_format(sl.erstellt_date, '%d.%m.%Y - %H:%i') as erstellt_date, date_format(sl.update_date, '%d.%m.%Y - %H:%i') as update_date,",
              "case sl.status when 0 then 'offen' when 1 then 'gemeldet' else '' end as Status_SetText,",
              "case sl.typ when 0 then 'Beräumung notwendig' when 4 then 'Reparatur durchgeführt' else '' end as CallTyp_SetText,",
              "'Jürgen Müller' as last_user,",
              "(select count(statuslist_id) from statuslistentry sle where sle.statuslist_id = sl.id) as SLE_RecCount",
              "from statuslisten sl where sl.locid = :locid order by sl.id"},
             "slid", site);
        open(d.ZQuery_RepStatusMeldungEntry,
             {"select sle.id as sleid, sle.statuslist_id, sle.mandat_id, sle.status as slestatus, a.bezeichnung as anlage, ar.rowname,",
              "m.id as repid, m.level, m.position, m.bins, m.bincount, tg.bezeichnung as groupname,",
              "if (m.bauteil_id = -1, m.partbezeichnung, t.bezeichnung) as bauteil, m.ticket, m.risiko, m.status as mstatus,",
              "case m.risiko when 1 then 'Grün' when 2 then 'Orange' when 3 then 'Rot' else '' end as Risiko_SetText",
              "from statuslistentry sle left join statuslisten sl on sle.statuslist_id = sl.id left join mandate m on sle.mandat_id = m.id",
              "left join anlagen a on m.anlage_id = a.id left join anlagenrows ar on m.row_id = ar.id",
              "left join teilegroups tg on m.group_id = tg.id left join teile t on m.bauteil_id = t.id",
              "where sl.locid = :locid order by sle.id"},
             "sleid", site);
        // Entries are linked to their list through statuslist_id.
        d.ZQuery_RepStatusMeldungEntry.setMasterLink(&d.ZQuery_RepStatusMeldungList, "slid", "statuslist_id");
        // dauer counts both end days: start 2024-05-01 and datum 2024-05-03 give DATEDIFF 2, plus
        // 1, so 3; with the seeded rows the counts come to 1 user, 1 installation and 3 orders.
        open(d.ZQuery_Kontrollen,
             {"select k.id as kid, k.locid, k.start, k.datum, DATEDIFF(k.datum, k.start) + 1 as dauer, k.typ, k.status, k.firma,",
              "k.firmam, k.hu, k.huneu, k.plaintext,",
              "case k.typ when 0 then 'interne Kontrolle' when 1 then 'externe Kontrolle' else '' end as Typ_SetText,",
              "case k.status when 2 then 'abgeschlossen' else '' end as Status_SetText,",
              "(select count(*) from kontrollusers ku where ku.kontroll_id = k.id) as intern_users,",
              "(select count(*) from kontrollanlagen ka where ka.kontroll_id = k.id) as count_anlagen,",
              "(select count(*) from mandate m where m.kontroll_id = k.id) as count_orders",
              "from kontrollen k where k.locid = :locid order by k.start desc"},
             "kid", site);
        // Month_Jahr is built from hu_date, the replaced due date: 2024-05-01 gives "05.2024".
        open(d.ZQuery_KontrollAnlagen,
             {"select a.bezeichnung, ka.id as kaid, ka.kontroll_id as kakid, ka.hu_date as ka_hudate, ka.hu_lastdate as ka_hulastdate,",
              "CONCAT(DATE_FORMAT(ka.hu_date, '%m'), '.', YEAR(ka.hu_date)) as Month_Jahr",
              "from kontrollanlagen ka left join kontrollen k on k.id = ka.kontroll_id left join anlagen a on a.id = ka.anlage_id",
              "where k.locid = :locid order by bezeichnung asc"},
             "kaid", site);
        d.ZQuery_KontrollAnlagen.setMasterLink(&d.ZQuery_Kontrollen, "kid", "kakid");
        // Users are filtered by the user row's own locid, not by the clearing order's site.
        open(d.ZQuery_Kontrollusers,
             {"select u.id as uid, ku.id as kuid, ku.kontroll_id, ku.datum, ku.validity, ku.expert,",
              "concat(u.vorname, ' ', u.nachname) as Mitarbeiter, case ku.expert when 1 then '*' else '' end as Expert_SetText",
              "from kontrollusers ku left join users u on ku.users_id = u.id where u.locid = :locid order by Mitarbeiter"},
             "kuid", site);
        d.ZQuery_Kontrollusers.setMasterLink(&d.ZQuery_Kontrollen, "kid", "kontroll_id");
        open(d.ZQuery_KontrollDetails,
             {"select m.id as mid, m.kontroll_id, " + orderColumns, "from mandate m " + orderJoins,
              "where m.locid = :locid order by anlage, rowname, level, position"},
             "mid", site);
        d.ZQuery_KontrollDetails.setMasterLink(&d.ZQuery_Kontrollen, "kid", "kontroll_id");
        // Only orders on a reported list (status 1) with an open entry, list typ 0 or 2, emptying
        // 2 and status below 3 appear; all three seeded orders qualify through the first report
        // list.
        open(d.ZQuery_InboxEmptying,
             {"select sl.id as slid, sle.id as sleid, m.id as mid, sle.statuslist_id, sle.mandat_id, sl.status as ListStatus,",
              "case sl.typ when 0 then 'notwendig' when 2 then 'erneut durchführen' else '' end as CallTyp_SetText,",
              "case m.risiko when 1 then 'Grün' when 2 then 'Orange' when 3 then 'Rot' else '' end as Risiko_SetText,",
              "case m.status when 1 then 'wartet auf Beräumung' else '' end as Status_SetText,",
              "m.emptying, 'notwendig' as Emptying_SetText, " + QString("a.bezeichnung as anlage, ar.rowname, m.level, m.position, m.bins, m.bincount,"),
              "date_format(m.laststatus_date, '%d.%m.%Y - %H:%i') as updated, 'Jürgen Müller' as Updated_Mitarbeiter,",
              "t.bezeichnung as bauteil, m.ticket, m.risiko, m.status as AuftragStatus, tg.bezeichnung as groupname",
              "from mandate m join statuslistentry sle on sle.mandat_id = m.id join statuslisten sl on sl.id = sle.statuslist_id",
              orderJoins,
              "where m.locid = :locid and sl.status = 1 and sle.status = 0 and sl.typ in (0, 2) and m.emptying = 2 and m.status < 3",
              "order by anlage, rowname, position, updated desc"},
             "mid", site);
    }

    // The dialog shown as the print commands show it; `inside` runs while it is open.
    void showDialog(testsupport::ScriptedInteraction& ui, int kind, int recordId, const QString& filter,
                    const std::function<void(TDruckenDialogForm&)>& inside)
    {
        // The handler must be registered before ShowPrintDialog, which opens the dialog; after
        // `inside` the dialog is rejected if it is still visible, so the print command returns.
        ui.expectDialog(
            [&](QDialog& d) {
                inside(static_cast<TDruckenDialogForm&>(d));
                if (d.isVisible())
                    d.reject();
            },
            "DruckenDialogForm");
        // kind, recordId and filter are passed through unchanged to the print command.
        documents::ShowPrintDialog(kind, recordId, filter);
    }

    static QString runTool(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        // Waits up to 30 seconds and returns whatever standard output there is, decoded as UTF-8;
        // a missing program or a timeout yields partial or empty text.
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // -layout keeps the page's column arrangement, and "-" sends the text to standard output.
    static QString pdfText(const QString& path) { return runTool("pdftotext", {"-layout", path, "-"}); }
    static int pdfPages(const QString& path)
    {
        // Reads the "Pages:" line of pdfinfo's output; mid(6) drops that prefix, and -1 is
        // returned when no such line appears, for example when the file is not a PDF.
        const QString info = runTool("pdfinfo", {path});
        for (const QString& line : info.split(u'\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    // Static inline member, so one database object lives across all tests of the suite.
    static inline std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDataModul> data;
    std::unique_ptr<TDruckenDialogForm> dialog;
    // Stays 0 until SetUp reads the inserted site's id.
    int site = 0;
};
