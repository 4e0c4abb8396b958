#include "KontrollenFixture.h"
#include "support/AtOnce.h"

#include "inspections/Anlagen.h"
#include "inspections/AnlagenList.h"
#include "inspections/ExpertsList.h"
#include "inspections/KontrollClosed.h"
#include "inspections/KontrollenRecords.h"
#include "inspections/Kontrolle.h"
#include "inspections/umaintabanlagen.h"

#include "core/WriteGuard.h"

#include "documents/DruckenDialog.h"

#include "platform/db/Transaction.h"
#include "platform/ui/DBRichMemo.h"

#include "support/StarterTemplates.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <barrier>
#include <thread>

using testsupport::ScriptedInteraction;
namespace Code = KontrollCodes;

namespace {

const QString Stale =
    QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.");

// Workstation A shows an installation and an active external inspection; workstation B, on its own
// connection, changes one column of the record A's window writes; then A saves.
class StaleSaves : public KontrollenPageFixture {
protected:
    void SetUp() override
    {
        KontrollenPageFixture::SetUp();
        other = db->newConnection();
    }
    void TearDown() override
    {
        other.reset();
        KontrollenPageFixture::TearDown();
    }
    void start(ScriptedInteraction& ui)
    {
        startAs(ui, QStringLiteral("raudite = 1"));
        CurrentUser.rconstre = 1;
        if (!DruckenDialogForm)
            new TDruckenDialogForm(form.get());
        testsupport::installStarterTemplate(*db, AppConfig.ConfigDir, site, 1100, 1110, "Kontrolle Report");
    }
    // A fresh installation with one row, shown and selected on the installations page.
    int showInstallation()
    {
        db->exec("delete from kontrollanlagen");
        db->exec("delete from anlagenrows");
        db->exec("delete from anlagen");
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, asystem, firstrow, lastrow, gaprow, firstbay, lastbay, gapbay, "
                                "incbay, bins, highlevel, description, plaintext) values (%1, 'Halle', 'Alt', 1, 3, 2, 10, 19, 1, 3, "
                                "3, 4, '{\\\\rtf1 Beschreibung}', 'Beschreibung')")
                     .arg(site));
        const int aid = count("select max(id) from anlagen");
        db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) "
                                "values (%1, 1, 10, 19, 48)").arg(aid));
        form->ShowPage(form->TabSheet_Anlagen);
        page = MainTabAnlagenModule;
        page->RefreshAnlagen();
        EXPECT_TRUE(DataModul->ZQuery_Anlagen.locate(QStringLiteral("aid"), aid));
        page->RefreshAnlagenRows();
        return aid;
    }
    // A fresh active external inspection with a firm, shown and selected on the inspections page.
    int showInspection()
    {
        const int kid = addKontrolle(Code::External, Code::InWork, QStringLiteral("'2026-05-04'"));
        addInstallation(kid);
        addStaff(kid, me, 1);
        db->exec(QStringLiteral("update kontrollen set firma = 'Prüf GmbH', firmam = 'Ute', anmerkung = NULL, plaintext = NULL "
                                "where id = %1").arg(kid));
        showPage();
        tab->ToolButton_KontrollenRefreshClick();
        select(kid);
        return kid;
    }
    QString stored(const QString& table, const QString& column, int id)
    {
        return db->scalar(QStringLiteral("select %1 from %2 where id = %3").arg(column, table).arg(id)).toString();
    }

    std::unique_ptr<platform::Connection> other;
    MainTabAnlagen* page = nullptr;
};

}  // namespace

TEST_F(StaleSaves, AColumnTheWindowWritesChangedElsewhereRefusesTheSaveAndOthersDoNot)
{
    enum Window { InstallationDialog, InstallationRow, Description, InspectionDialog, Firm, Remarks };
    struct Case {
        Window window;
        const char* column;  // what B changes, to `value` (an SQL literal)
        const char* value;
        bool refused;
    };
    const Case cases[] = {
        {InstallationDialog, "bezeichnung", "'Halle Nord'", true},
        {InstallationDialog, "lastrow", "5", true},
        {InstallationDialog, "hu_date", "'2027-01-31 23:59:59'", true},
        {InstallationDialog, "plaintext", "'Anders'", false},
        {InstallationRow, "rowlastbay", "22", true},
        {InstallationRow, "rowname", "7", false},
        {Description, "description", "'{\\\\rtf1 Von B}'", true},
        {Description, "asystem", "'Neu'", false},
        {InspectionDialog, "datum", "'2026-05-20'", true},
        {InspectionDialog, "firma", "'Andere GmbH'", false},
        {Firm, "firmam", "'Ute\\r\\nOtto'", true},
        {Firm, "datum", "'2026-05-22'", false},
        {Remarks, "anmerkung", "'{\\\\rtf1 Von B}'", true},
        {Remarks, "firma", "'Andere GmbH'", false},
    };
    ScriptedInteraction ui;
    start(ui);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        const bool installation = c.window == InstallationDialog || c.window == InstallationRow || c.window == Description;
        const int id = installation ? showInstallation() : showInspection();
        const int arid = count(QStringLiteral("select max(id) from anlagenrows"));
        const QString table = c.window == InstallationRow ? "anlagenrows" : installation ? "anlagen" : "kontrollen";
        const int row = c.window == InstallationRow ? arid : id;
        const QString change = QStringLiteral("update %1 set %2 = %3 where id = %4").arg(table, c.column, c.value).arg(row);
        auto elsewhere = [&] { other->exec(change); };
        auto expectRefusal = [&] {
            if (c.refused)
                ui.expectMessage(Stale);
        };
        switch (c.window) {
        case InstallationDialog:
            // A changes the system; a refused dialog stays open and shows B's values.
            ui.expectDialog([&](QDialog& d) {
                auto& f = static_cast<TAnlagenForm&>(d);
                elsewhere();
                f.Edit_Anlagen_asystem->setText("Von A");
                expectRefusal();
                f.BitBtn1Click();
                EXPECT_EQ(f.isVisible(), c.refused);
                if (!c.refused)
                    return;
                EXPECT_EQ(f.Edit_Anlagen_Bezeichnung->text(), stored("anlagen", "bezeichnung", id));
                EXPECT_EQ(f.Edit_Anlagen_asystem->text(), "Alt");
                EXPECT_EQ(f.Edit_Anlagen_LastRow->text(), stored("anlagen", "lastrow", id));
                f.BitBtn2->click();
            }, "AnlagenForm");
            page->ToolButton_AnlagenEditClick();
            EXPECT_EQ(stored("anlagen", "asystem", id) == "Von A", !c.refused);
            break;
        case InstallationRow:
            elsewhere();
            page->Edit_AnlagenRowStart->setText("10");
            page->Edit_AnlagenRowEnde->setText("40");
            expectRefusal();
            EXPECT_EQ(page->SaveAnlagenRow(arid), !c.refused);
            EXPECT_EQ(stored("anlagenrows", "rowfirstbay", arid) + "-" + stored("anlagenrows", "rowlastbay", arid),
                      c.refused ? "10-22" : "10-40");
            EXPECT_EQ(page->Edit_AnlagenRowEnde->text(), stored("anlagenrows", "rowlastbay", arid)) << "the page shows the row";
            break;
        case Description:
            elsewhere();
            page->RichMemo2->setPlainText("Von A");
            expectRefusal();
            page->ToolButton_Anlagen_DeskSaveClick();
            EXPECT_EQ(stored("anlagen", "plaintext", id) == "Von A", !c.refused);
            EXPECT_EQ(page->RichMemo2->plainText(), c.refused ? "Von B" : "Von A") << "a refused save shows B's description";
            break;
        case InspectionDialog:
            // A moves the start; a refused dialog stays open and shows B's planned day.
            ui.expectDialog([&](QDialog& d) {
                auto& f = static_cast<TKontrolleForm&>(d);
                elsewhere();
                f.DateTimePicker1->setDate(QDate(2026, 5, 6));
                expectRefusal();
                f.BitBtn1Click();
                EXPECT_EQ(f.isVisible(), c.refused);
                if (!c.refused)
                    return;
                EXPECT_EQ(f.DateTimePicker2->date(), QDate(2026, 5, 20));
                EXPECT_EQ(f.DateTimePicker1->date(), QDate(2026, 5, 4));
                f.BitBtn2->click();
            }, "KontrolleForm");
            tab->ToolButton_KontrollenEditClick();
            EXPECT_EQ(db->scalar(QStringLiteral("select date(start) from kontrollen where id = %1").arg(id)).toDate(),
                      c.refused ? QDate(2026, 5, 4) : QDate(2026, 5, 6));
            break;
        case Firm: {
            auto* staffTab = tab->findChild<ExpertsListTab*>();
            ASSERT_NE(staffTab, nullptr);
            elsewhere();
            tab->Edit_Firma->setText("Prüf AG");
            expectRefusal();
            staffTab->ToolButton_KontrollenExternSaveClick();
            EXPECT_EQ(stored("kontrollen", "firma", id), c.refused ? "Prüf GmbH" : "Prüf AG");
            EXPECT_EQ(tab->Edit_Firma->text(), stored("kontrollen", "firma", id)) << "the page shows the firm as stored";
            break;
        }
        case Remarks:
            // The closing dialog's remarks, typed and saved.
            ui.expectDialog([&](QDialog& d) {
                auto& f = static_cast<TKontrollClosedForm&>(d);
                elsewhere();
                f.RichMemo1->setPlainText("Von A");
                expectRefusal();
                f.ToolButton_SaveAnmerkung->click();
                EXPECT_EQ(f.RichMemo1->plainText(), c.refused ? "Von B" : "Von A");
                f.BitBtn2->click();
            }, "KontrollClosedForm");
            tab->ToolButton_KontrollenDoneClick();
            EXPECT_EQ(stored("kontrollen", "plaintext", id) == "Von A", !c.refused);
            break;
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(db->scalar(QStringLiteral("select %1 <=> %2 from %3 where id = %4").arg(c.column, c.value, table).arg(row)).toInt(), 1)
            << "B's value stays";
    }
}

// Workstation A widens an installation's row range in the dialog; B, on its own connection, adds
// rows meanwhile. A's save keeps B's rows as they are and names those of A's range; rows A saw
// when the dialog opened, and B's rows outside A's range, are not named.
TEST_F(StaleSaves, RowsAddedElsewhereWhileTheDialogIsOpenAreKeptAndNamed)
{
    struct Case {
        QList<int> added;     // B's rows, each with bays 0-0 and 0 bins
        const char* named;    // the rows A's message names; nullptr: no message
    };
    const Case cases[] = {
        {{}, nullptr},
        {{5}, "Die Reihe 5 war"},
        {{3, 7}, "Die Reihen 3, 7 waren"},
        {{3, 5, 7}, "Die Reihen 3–7 waren"},
        {{4, 9}, nullptr},  // between A's steps and beyond A's range
    };
    ScriptedInteraction ui;
    start(ui);
    for (const Case& c : cases) {
        QStringList trace;
        for (int n : c.added)
            trace << QString::number(n);
        SCOPED_TRACE("B adds " + trace.join(u',').toStdString());
        const int id = showInstallation();  // rows 1 to 3 in steps of 2, only row 1 stored
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TAnlagenForm&>(d);
            for (int n : c.added)
                other->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) "
                                           "values (%1, %2, 0, 0, 0)").arg(id).arg(n));
            f.Edit_Anlagen_LastRow->setText("7");
            if (c.named)
                ui.expectMessageContaining(QString::fromUtf8(c.named));
            f.BitBtn1Click();
            EXPECT_FALSE(f.isVisible());
        }, "AnlagenForm");
        const size_t before = ui.messages().size();
        page->ToolButton_AnlagenEditClick();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        ASSERT_EQ(ui.messages().size(), before + (c.named ? 1 : 0));
        if (c.named) {
            EXPECT_EQ(ui.messages().back().kind, platform::MessageKind::Information);
        }
        QStringList expected;
        QList<int> all = c.added;
        for (int n : {1, 3, 5, 7})
            if (!all.contains(n))
                all.append(n);
        std::sort(all.begin(), all.end());
        for (int n : all)
            expected << QStringLiteral("%1:%2").arg(n).arg(c.added.contains(n) ? "0-0=0" : "10-19=48");
        EXPECT_EQ(db->scalar(QStringLiteral("select group_concat(concat(rowname, ':', rowfirstbay, '-', rowlastbay, '=', rowbincount) "
                                            "order by rowname separator ' ') from anlagenrows where anlagen_id = %1").arg(id))
                      .toString(),
                  expected.join(u' '));
    }
}

// Workstation A starts a command of the inspections page on what it shows; B, on its own
// connection, first changes what the command's rule decides on without writing it, does the same
// work, or deletes the record. A is told, and the stored state is B's.
TEST_F(StaleSaves, ACommandWhoseRuleOrWorkChangedElsewhereSaysSoAndStoresNothingOfItsOwn)
{
    enum Command { AddStaff, RemoveStaff, ConfirmStaff, AddInstallation, RemoveInstallation, EditDates, ToInternal, Close, Delete };
    struct Case {
        Command command;
        const char* elsewhere;  // B's statement: %1 the inspection, %2 bert, %3 an installation not in it, %4 the site
        const char* check;      // after A's command: this query gives `stored`
        const char* stored;
        const char* message;    // what A is told; nullptr: the message of a record changed elsewhere
    };
    const char* const Closed = "Die Kontrolle ist bereits abgeschlossen";
    const char* const Unchecked = "Die Detail-Tabelle enthält Einträge von nicht geprüften Anlagen";
    const Case cases[] = {
        // B added him (the work done), took his account away or closed the inspection (the rule).
        {AddStaff, "insert into kontrollusers (kontroll_id, users_id, validity, datum) values (%1, %2, 0, now())",
         "select count(*) from kontrollusers where kontroll_id = %1 and users_id = %2", "1", nullptr},
        {AddStaff, "update users set disact = 1 where id = %2", "select count(*) from kontrollusers where users_id = %2", "0", nullptr},
        {AddStaff, "update experts set ex_active = 0 where user_id = %2", "select count(*) from kontrollusers where users_id = %2", "0", nullptr},
        {AddStaff, "update kontrollen set status = 2 where id = %1", "select count(*) from kontrollusers where users_id = %2", "0", nullptr},
        {RemoveStaff, "delete from kontrollusers where users_id = %2", "select count(*) from kontrollusers where kontroll_id = %1", "1", nullptr},
        {RemoveStaff, "update kontrollen set status = 2 where id = %1", "select count(*) from kontrollusers where users_id = %2", "1", nullptr},
        {ConfirmStaff, "update kontrollusers set validity = 1 where users_id = %2", "select validity from kontrollusers where users_id = %2", "1",
         nullptr},
        {ConfirmStaff, "delete from kontrollusers where users_id = %2", "select count(*) from kontrollusers where users_id = %2", "0", nullptr},
        {ConfirmStaff, "update kontrollen set status = 2 where id = %1", "select validity from kontrollusers where users_id = %2", "0", nullptr},
        {AddInstallation, "insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %3)",
         "select concat(count(*), '/', min(ku.validity)) from kontrollanlagen ka, kontrollusers ku where ka.kontroll_id = %1 "
         "and ka.anlage_id = %3 and ku.kontroll_id = %1", "1/1", nullptr},
        {AddInstallation, "delete from anlagen where id = %3", "select count(*) from kontrollanlagen where kontroll_id = %1", "1", nullptr},
        {RemoveInstallation, "delete from kontrollanlagen where kontroll_id = %1", "select count(*) from kontrollusers where validity = 1", "1",
         nullptr},
        // The status choice needs a complete inspection: B emptied the firm's employees or took the
        // installation away. The change to internal clears the firm: B stored another one.
        {EditDates, "update kontrollen set firmam = NULL where id = %1", "select date(start) from kontrollen where id = %1", "2026-05-04", nullptr},
        {EditDates, "delete from kontrollanlagen where kontroll_id = %1", "select date(start) from kontrollen where id = %1", "2026-05-04", nullptr},
        {ToInternal, "update kontrollen set firma = 'Andere GmbH' where id = %1", "select concat(typ, firma) from kontrollen where id = %1",
         "1Andere GmbH", nullptr},
        // Closing: B reset the confirmations (the status is not decided again yet), made it
        // internal (no badge then), gave an order for an installation that is not inspected, or
        // closed it himself.
        {Close, "update kontrollusers set validity = 0 where kontroll_id = %1", "select concat(status, fanlage is null) from kontrollen where id = %1",
         "11", nullptr},
        {Close, "update kontrollen set typ = 0 where id = %1", "select concat(status, fanlage is null) from kontrollen where id = %1", "11",
         nullptr},
        {Close, "insert into mandate (locid, kontroll_id, anlage_id, status) values (%4, %1, %3, 0)",
         "select concat(status, fanlage is null) from kontrollen where id = %1", "11", Unchecked},
        {Close, "update kontrollen set status = 2 where id = %1", "select concat(status, fanlage is null) from kontrollen where id = %1", "21",
         Closed},
        {Delete, "delete from kontrollen where id = %1", "select count(*) from kontrollusers where kontroll_id = %1", "1", nullptr},
        {Delete, "update kontrollen set status = 2 where id = %1", "select count(*) from kontrollen where id = %1", "1", nullptr},
    };
    ScriptedInteraction ui;
    start(ui);
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("pw"));
    db->exec(QStringLiteral("insert into experts (user_id, ex_active) values (%1, 1)").arg(bert));
    db->exec(QStringLiteral("insert into schulungen (expert_id, confirm) values (%1, 1)").arg(bert));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elsewhere);
        const int kid = showInspection();
        db->exec(QStringLiteral("update users set disact = 0 where id = %1").arg(bert));
        db->exec(QStringLiteral("update experts set ex_active = 1 where user_id = %1").arg(bert));
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Lager %2')").arg(site).arg(kid));
        const int lager = count("select max(id) from anlagen");
        if (c.command == RemoveStaff || c.command == ConfirmStaff) {
            addStaff(kid, bert);
            tab->ToolButton_KontrollenRefreshClick();
            select(kid);
            ASSERT_TRUE(DataModul->ZQuery_Kontrollusers.locate(
                QStringLiteral("kuid"), count(QStringLiteral("select id from kontrollusers where users_id = %1").arg(bert))));
        }
        ASSERT_FALSE(DataModul->ZQuery_KontrollAnlagen.isEmpty());
        auto sql = [&](const char* text) {
            return QString::fromUtf8(text)
                .replace("%1", QString::number(kid))
                .replace("%2", QString::number(bert))
                .replace("%3", QString::number(lager))
                .replace("%4", QString::number(site));
        };
        auto elsewhere = [&] { other->exec(sql(c.elsewhere)); };
        const QString told = c.message ? QString::fromUtf8(c.message) : Stale;
        switch (c.command) {
        case AddStaff:
            ui.expectDialog([&](QDialog& d) {
                auto& f = static_cast<TExpertsListForm&>(d);
                ASSERT_TRUE(f.ZQuery_ExpertList.locate(QStringLiteral("uid"), bert));
                elsewhere();
                f.BitBtn1Click();
            }, "ExpertsListForm");
            ui.expectMessage(told);
            tab->findChild<ExpertsListTab*>()->ToolButton_KontrollenExpertAddClick();
            break;
        case RemoveStaff:
            elsewhere();
            ui.expectMessage(told);
            tab->findChild<ExpertsListTab*>()->ToolButton_KontrollenExpertDeleteClick();
            break;
        case ConfirmStaff:
            elsewhere();
            ui.expectMessage(told);  // asked for no password
            tab->findChild<ExpertsListTab*>()->ToolButton_KontrollenExpertValidityClick();
            break;
        case AddInstallation:
            ui.expectDialog([&](QDialog& d) {
                auto& f = static_cast<TAnlagenListForm&>(d);
                ASSERT_TRUE(f.ZQuery.locate(QStringLiteral("aid"), lager));
                elsewhere();
                ui.expectMessage(told);
                f.BitBtn1Click();
            }, "AnlagenListForm");
            tab->ToolButton_KontrollAnlageAdd->click();
            break;
        case RemoveInstallation:
            elsewhere();
            ui.expectMessage(told);
            tab->ToolButton_KontrollAnlageDelete->click();
            break;
        case EditDates:
        case ToInternal:
            // A refused dialog stays open and shows the inspection as it is now.
            ui.expectDialog([&](QDialog& d) {
                auto& f = static_cast<TKontrolleForm&>(d);
                EXPECT_TRUE(f.ComboBox_Status->isEnabled());
                elsewhere();
                if (c.command == ToInternal)
                    f.ComboBox_Typ->setCurrentIndex(Code::Internal);
                else
                    f.DateTimePicker1->setDate(QDate(2026, 5, 3));
                ui.expectMessage(told);
                f.BitBtn1Click();
                EXPECT_TRUE(f.isVisible());
                EXPECT_EQ(f.DateTimePicker1->date(), QDate(2026, 5, 4));
                EXPECT_EQ(f.ComboBox_Typ->currentIndex(), Code::External);
                EXPECT_EQ(f.Label_FirmaData->text(), stored("kontrollen", "firma", kid));
                EXPECT_EQ(f.ComboBox_Status->isEnabled(), c.command == ToInternal) << "a status is offered only when complete";
                f.BitBtn2->click();
            }, "KontrolleForm");
            tab->ToolButton_KontrollenEditClick();
            break;
        case Close:
            ui.expectDialog([&](QDialog& d) {
                auto& f = static_cast<TKontrollClosedForm&>(d);
                elsewhere();
                other->exec(QStringLiteral("update kontrollen set anmerkung = '{\\\\rtf1 Von B}', plaintext = 'Von B' where id = %1").arg(kid));
                f.RichMemo1->setPlainText("Von A");
                f.CheckBox_HUReady->setChecked(true);
                f.ComboBox_HUMonth->setCurrentIndex(3);
                ui.expectMessage(told);
                f.BitBtn1Click();
                EXPECT_EQ(f.isVisible(), c.message == Unchecked) << "orders still to check leave the dialog open";
                if (!f.isVisible())
                    return;
                // B's remarks, stored before A's OK and read again after its refusal, are not taken
                // as what A's editor was filled with.
                ui.expectMessage(Stale);
                f.ToolButton_SaveAnmerkungClick();
                EXPECT_EQ(f.RichMemo1->plainText(), "Von B");
                EXPECT_EQ(stored("kontrollen", "plaintext", kid), "Von B");
                f.BitBtn2->click();  // nothing unsaved: the window was filled again
            }, "KontrollClosedForm");
            tab->ToolButton_KontrollenDoneClick();
            break;
        case Delete:
            elsewhere();
            ui.expectMessage(QStringLiteral("Kontrolle %1 löschen? Ihre Anlagen und Kontrolleure werden mit entfernt; das "
                                            "lässt sich nicht rückgängig machen.")
                                 .arg(kid),
                             platform::Answer::Yes);
            ui.expectMessage(told);
            tab->ToolButton_KontrollenDeleteClick();
            break;
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(db->scalar(sql(c.check)).toString(), QString::fromUtf8(c.stored));
        db->exec("delete from mandate");
        db->exec("delete from kontrollusers");
        db->exec("delete from kontrollanlagen");
        db->exec("delete from kontrollen");
    }
}

// Workstation A runs one command of its own on what its window shows, B changes the record on its
// own connection, then A runs a second command on the record as the window still shows it. The
// second is refused with nothing written and B's value kept, or, where B's change is none of its
// business, it does its work.
TEST_F(StaleSaves, ASecondCommandComparesWithWhatTheWindowShowsAfterTheFirst)
{
    enum Command { SaveRow, SaveDescription, SaveFirm, ClearFirm, SaveRemarks, CloseWithBadge, CloseRefusedForOrders };
    struct Case {
        Command first;
        const char* elsewhere;  // B's statement: %1 the record the commands act on, %2 its row
        Command second;
        bool refused;
        const char* check;  // after A's second command this query gives `stored`
        const char* stored;
        const char* before = nullptr;  // B's statement after the window is drawn, before A's first command
    };
    const Case cases[] = {
        {SaveRow, "update anlagenrows set rowlastbay = 22 where id = %2", SaveRow, true,
         "select concat(rowfirstbay, '-', rowlastbay) from anlagenrows where id = %2", "10-22"},
        {SaveRow, "update anlagen set description = '{\\\\rtf1 Von B}', plaintext = 'Von B' where id = %1", SaveDescription, true,
         "select plaintext from anlagen where id = %1", "Von B"},
        // The row save redraws the total but not the description, whose save then compares with
        // what the editor was loaded from.
        {SaveRow, "", SaveDescription, true, "select plaintext from anlagen where id = %1", "Von B",
         "update anlagen set description = '{\\\\rtf1 Von B}', plaintext = 'Von B' where id = %1"},
        {SaveRow, "update anlagen set asystem = 'Von B' where id = %1", SaveDescription, false,
         "select concat(asystem, ' ', plaintext) from anlagen where id = %1", "Von B Von A 2"},
        {SaveRow,
         "insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) values (%1, 2, 10, 12, 12)",
         SaveRow, false, "select sum(rowbincount) from anlagenrows where anlagen_id = %1", "108"},
        {SaveDescription, "update anlagen set description = '{\\\\rtf1 Von B}', plaintext = 'Von B' where id = %1",
         SaveDescription, true, "select plaintext from anlagen where id = %1", "Von B"},
        {SaveDescription, "update anlagenrows set rowlastbay = 22 where id = %2", SaveRow, true,
         "select concat(rowfirstbay, '-', rowlastbay) from anlagenrows where id = %2", "10-22"},
        {SaveDescription, "update anlagen set asystem = 'Von B' where id = %1", SaveDescription, false,
         "select concat(asystem, ' ', plaintext) from anlagen where id = %1", "Von B Von A 2"},
        {SaveFirm, "update kontrollen set firmam = 'Otto' where id = %1", SaveFirm, true,
         "select concat(firma, ' ', firmam) from kontrollen where id = %1", "Prüf AG Otto"},
        {SaveFirm, "update kontrollen set firma = 'Andere GmbH' where id = %1", ClearFirm, true,
         "select firma from kontrollen where id = %1", "Andere GmbH"},
        {SaveFirm, "update kontrollen set anmerkung = '{\\\\rtf1 Von B}', plaintext = 'Von B' where id = %1", SaveFirm, false,
         "select concat(firma, ' ', plaintext) from kontrollen where id = %1", "Prüf AG 2 Von B"},
        // The closing dialog: its remarks, then its closing with a badge.
        {SaveRemarks, "update kontrollen set anmerkung = '{\\\\rtf1 Von B}', plaintext = 'Von B' where id = %1", SaveRemarks,
         true, "select plaintext from kontrollen where id = %1", "Von B"},
        {SaveRemarks, "update kontrollen set anmerkung = '{\\\\rtf1 Von B}', plaintext = 'Von B' where id = %1",
         CloseWithBadge, true, "select concat(status, ' ', plaintext, ' ', hu) from kontrollen where id = %1", "1 Von B 0"},
        {SaveRemarks, "update kontrollen set typ = 0 where id = %1", CloseWithBadge, true,
         "select concat(status, ' ', typ, ' ', hu) from kontrollen where id = %1", "1 0 0"},
        // B made it internal before A's first command: the remarks' save reads it again, but the
        // dialog still shows the badge A chooses.
        {SaveRemarks, "", CloseWithBadge, true, "select concat(status, ' ', typ, ' ', hu) from kontrollen where id = %1",
         "1 0 0", "update kontrollen set typ = 0 where id = %1"},
        // B widened the row before A's first command, which reads the installation again but not
        // its rows.
        {SaveDescription, "", SaveRow, true, "select concat(rowfirstbay, '-', rowlastbay) from anlagenrows where id = %2",
         "10-22", "update anlagenrows set rowlastbay = 22 where id = %2"},
        {CloseRefusedForOrders, "update kontrollen set typ = 0 where id = %1; delete from mandate", CloseWithBadge, true,
         "select concat(status, ' ', typ, ' ', hu) from kontrollen where id = %1", "1 0 0"},
        {SaveRemarks, "update kontrollen set datum = '2026-05-22' where id = %1", CloseWithBadge, false,
         "select concat(status, ' ', plaintext, ' ', hu) from kontrollen where id = %1", "2 Von A 1"},
    };
    const char* const Unchecked = "Die Detail-Tabelle enthält Einträge von nicht geprüften Anlagen";
    ScriptedInteraction ui;
    start(ui);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases) << ": " << c.elsewhere << (c.before ? c.before : ""));
        const bool installation = c.first == SaveRow || c.first == SaveDescription;
        const int id = installation ? showInstallation() : showInspection();
        const int arid = count(QStringLiteral("select max(id) from anlagenrows"));
        auto sql = [&](const char* text) {
            return QString::fromUtf8(text).replace("%1", QString::number(id)).replace("%2", QString::number(arid));
        };
        int round = 0;
        // One command as the window offers it: the page's, or the closing dialog's `dialog`.
        TKontrollClosedForm* dialog = nullptr;
        auto run = [&](Command command, bool refused) {
            ++round;
            if (refused)
                ui.expectMessage(Stale);
            switch (command) {
            case SaveRow:
                page->Edit_AnlagenRowStart->setText("10");
                page->Edit_AnlagenRowEnde->setText(QString::number(30 + round));
                page->ToolButton_AnlagenRowSaveClick();
                // Saved or refused, the total shown is what the installation's rows now add up to.
                EXPECT_EQ(page->Label_BinCountTotal->text(),
                          db->scalar(sql("select sum(rowbincount) from anlagenrows where anlagen_id = %1")).toString());
                break;
            case SaveDescription:
                page->RichMemo2->setPlainText(QStringLiteral("Von A %1").arg(round));
                page->ToolButton_Anlagen_DeskSaveClick();
                break;
            case SaveFirm:
                tab->Edit_Firma->setText(round == 1 ? QStringLiteral("Prüf AG") : QStringLiteral("Prüf AG 2"));
                tab->findChild<ExpertsListTab*>()->ToolButton_KontrollenExternSaveClick();
                break;
            case ClearFirm:
                tab->findChild<ExpertsListTab*>()->ToolButton_KontrollenExternClearClick();
                break;
            case SaveRemarks:
                dialog->RichMemo1->setPlainText("Von A");
                dialog->ToolButton_SaveAnmerkung->click();
                break;
            case CloseRefusedForOrders:
                // B gives an order for an installation the inspection does not hold.
                other->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Lager %2')").arg(site).arg(id));
                other->exec(QStringLiteral("insert into mandate (locid, kontroll_id, anlage_id, status) values (%1, %2, "
                                           "(select max(id) from anlagen), 0)")
                                .arg(site)
                                .arg(id));
                ui.expectMessage(QString::fromUtf8(Unchecked));
                [[fallthrough]];
            case CloseWithBadge:
                dialog->CheckBox_HUReady->setChecked(true);
                dialog->ComboBox_HUMonth->setCurrentIndex(3);
                dialog->BitBtn1Click();
                break;
            }
        };
        auto elsewhere = [&](const char* statements) {
            if (statements && *statements)
                for (const QString& statement : sql(statements).split(QStringLiteral("; ")))
                    other->exec(statement);
        };
        auto sequence = [&] {
            elsewhere(c.before);
            run(c.first, false);
            elsewhere(c.elsewhere);
            run(c.second, c.refused);
        };
        if (c.first == SaveRemarks || c.first == CloseRefusedForOrders) {
            ui.expectDialog([&](QDialog& d) {
                dialog = &static_cast<TKontrollClosedForm&>(d);
                sequence();
                // Refused, the window shows the inspection as it is now, or it is closed.
                if (dialog->isVisible()) {
                    EXPECT_EQ(dialog->RichMemo1->plainText(), stored("kontrollen", "ifnull(plaintext, '')", id));
                    dialog->BitBtn2->click();
                }
            }, "KontrollClosedForm");
            tab->ToolButton_KontrollenDoneClick();
        } else {
            sequence();
            // The page shows the record as it is now.
            if (c.second == SaveRow) {
                EXPECT_EQ(page->Edit_AnlagenRowEnde->text(), stored("anlagenrows", "rowlastbay", arid));
            } else if (c.second == SaveDescription) {
                EXPECT_EQ(page->RichMemo2->plainText(), stored("anlagen", "plaintext", id));
            } else {
                EXPECT_EQ(tab->Edit_Firma->text(), stored("kontrollen", "ifnull(firma, '')", id));
            }
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(db->scalar(sql(c.check)).toString(), QString::fromUtf8(c.stored));
        db->exec("delete from mandate");
        db->exec("delete from kontrollusers");
        db->exec("delete from kontrollanlagen");
        db->exec("delete from kontrollen");
    }
}

// Two workstations add the same staff member or installation to an inspection at the same moment,
// each on its own connection, through the routine the page's add command runs.
class SameLinkAtOnce : public KontrollenFixture {
protected:
    // Runs `add` on two connections at once; how many added a row. Each other one is told.
    int race(const std::function<void(platform::Connection&)>& add)
    {
        const std::array<QString, 2> told = testsupport::atOnce(*db, [&](platform::Connection& c, size_t) {
            add(c);
            return true;
        });
        int added = 0;
        for (const QString& t : told) {
            if (t.isEmpty())
                ++added;
            else
                EXPECT_EQ(t, Stale);
        }
        return added;
    }
};

TEST_F(SameLinkAtOnce, StaffAndInstallationAreAddedOnceAndTheOtherIsTold)
{
    AppConfig.LocationId = site;  // the workstations' site, whose users the picker offers
    const int bert = addUser(QStringLiteral("bert"), QStringLiteral("pw"));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const int kid = addKontrolle(Code::Internal, Code::InWork);
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung) values (%1, 'Lager %2')").arg(site).arg(round));
        const int aid = count("select max(id) from anlagen");
        EXPECT_EQ(race([&](platform::Connection& c) { StoreKontrollUser(c, kid, bert, false); }), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollusers where kontroll_id = %1 and users_id = %2").arg(kid).arg(bert)), 1);
        EXPECT_EQ(race([&](platform::Connection& c) { StoreKontrollAnlage(c, aid, kid); }), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from kontrollanlagen where kontroll_id = %1 and anlage_id = %2").arg(kid).arg(aid)), 1);
    }
    // The key holds without the check: a second row of the same link is refused.
    const int kid = addKontrolle(Code::Internal, Code::InWork);
    addStaff(kid, bert);
    EXPECT_THROW(addStaff(kid, bert), platform::DbError);
}
