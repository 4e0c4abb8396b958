/*
 * Tests that a window saving a record another workstation has changed since the window read it
 * refuses the save when the change touches what the window writes, and lets the save through
 * otherwise. A second connection, `other`, plays workstation B. Each row of the case table names a
 * window member function and gives B's SQL, a query for the value B stored, and whether a refusal
 * and which message are expected. The window function calls elsewhere() at the moment B's change
 * belongs, which runs B's SQL and records keptQuery and keptValue. After the window returns, the
 * loop checks that B's value is still what B stored.
 */
#include "RepairsFixture.h"

#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList.h"
#include "repairs/PartGroupList.h"
#include "repairs/ReparaturClosed.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"
#include "repairs/uMainTabInfo.h"
#include "repairs/uMainTabParts.h"
#include "repairs/uMainTabRepMeldeList.h"
#include "repairs/uMainTabReparatur.h"

#include "core/Karvex_MainPrg.h"
#include "core/Login.h"

#include "support/ScriptedInteraction.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// The general refusal, expected whenever a case gives no `told` text (see told()).
const QString Stale =
    QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.");
// Expected by the repair order dialog's save and unblock cases, not through told().
const QString OrderChanged = QStringLiteral("Der Auftrag wurde inzwischen an einem anderen Arbeitsplatz geändert");
// Used as `told` by the list close, empty list delete, entry removal and clearing report cases.
const char* const ListChanged =
    "Die Meldeliste wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde nichts gespeichert.";
// Used as `told` by the list close cases whose change comes while the question is open.
const char* const ListChangedWhileAsked =
    "Die Meldeliste wurde an einem anderen Arbeitsplatz geändert, während die Frage offen war; es wurde nichts "
    "gespeichert. Die Liste wird jetzt so gezeigt, wie sie ist.";
// Used as `told` by the clearing confirmation cases when B changes bins, bin count or row.
const char* const ClearingChanged =
    "Der Auftrag der Beräumung wurde an einem anderen Arbeitsplatz geändert und ist nicht mehr so, wie die Frage ihn "
    "nannte; es wurde nichts gespeichert. Die Beräumungs Aufträge werden jetzt so gezeigt, wie sie sind.";
const char* const ClearingDoneElsewhere = "Die Beräumung wurde inzwischen an einem anderen Arbeitsplatz bearbeitet";
const char* const StockChanged =
    "Der Bestand wurde an einem anderen Arbeitsplatz geändert und ist nicht mehr der, den die Frage nannte; es wurde "
    "nichts gespeichert. Der Bestand wird jetzt so gezeigt, wie er ist.";
// Used as `told` only when B blocks the order while the delete question is open.
const char* const OrderNotDeletable =
    "Der Auftrag wurde inzwischen an einem anderen Arbeitsplatz bearbeitet und kann nicht mehr gelöscht werden; es wurde "
    "nichts gelöscht.";
// Used as `told` when another verifier deletes the report during verification.
const char* const ReportGone = "Die Meldung wurde inzwischen an einem anderen Arbeitsplatz entfernt, es wurde nichts gespeichert";

// Declared ahead so Window can name a member function of the fixture, which Case stores and the
// fixture itself points back to through `current`.
class StaleSavesTest;
using Window = void (StaleSavesTest::*)(bool refused);

// Workstation B changes the record (SQL, "%1" its id; several statements joined by "; ") after
// this workstation's window read it; then the window saves. `kept` reads what B stored, which
// stays whatever the window does. A refused save shows `told`, or the general message without.
struct Case {
    // Shown through SCOPED_TRACE, so a failing expectation names its case.
    const char* what;
    // Called with `refused`. It must call elsewhere() once before the step B's change belongs to,
    // or clear keptQuery.
    Window window;
    // B's statements; "%1" becomes the id elsewhere() receives, and statements are split on "; ".
    const char* elsewhere;
    // Read right after B's change and again after the window; both reads must give the same text.
    const char* kept;
    bool refused;
    // Left null, told() falls back to Stale.
    const char* told = nullptr;
    // Read only by clearingTwice.
    bool beforeFirst = false;  // of two commands: B's change comes before A's first, not between them
};

// One workstation's windows and commands on the repairs records, a second workstation on its own
// connection changing the record in between.
class StaleSavesTest : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        // The part and repair rights the windows' saves need; TearDown resets rrepe but not
        // rpartse.
        CurrentUser.rpartse = 1;
        CurrentUser.rrepe = 1;
        // An administrator whose id the unblock case hands to the login dialog as the confirming
        // user.
        admin = addUser(QStringLiteral("admin"), QStringLiteral("radmin = 1"));
        // A connection of its own, so B's statements are another session's writes and not the
        // window's.
        other = db->newConnection();
    }
    void TearDown() override
    {
        // Resets the user rights and the globals that some cases set, so that the next test starts
        // from zero.
        CurrentUser.rinbox = 0;
        CurrentUser.rrepe = 0;
        CurrentUser.remptyd = 0;
        EmptyingConfirmCount = 0;
        EmptyingListID = 0;
        // Closes B's connection before the fixture's own teardown runs.
        other.reset();
        RepairsFixture::TearDown();
    }
    // A part of a group and a supplier, alone in the tables.
    void addRecords()
    {
        // All cases run in one test on one database. Emptying these tables before every case
        // leaves only the records stored below, plus whatever the case adds.
        for (const char* table : {"teile", "teilegroups", "lieferanten", "mandate", "mandatparts", "inbox", "statuslisten",
                                  "statuslistentry", "anlagenrows", "anlagen"})
            db->exec(QStringLiteral("delete from ") + QLatin1String(table));
        group = insert("teilegroups", "locid, bezeichnung", "1, 'Rahmen'");
        supplier = insert("lieferanten", "locid, name, telefon", "1, 'Nord', '0401'");
        // Stock 3 and the short text "S 100" are the values later checks and questions rely on,
        // for example 3 → 0 in stockClear.
        part = insert("teile", "locid, bezeichnung, kurztext, bestand, partgroup, lieferant_id, public",
                      QStringLiteral("1, 'Stütze', 'S 100', 3, %1, %2, 1").arg(group).arg(supplier));
    }

    // B's change of the record with the id; what it stored is checked after the save.
    void elsewhere(int id)
    {
        // Substitutes the id only where "%1" appears. Statements without it, such as "update teile
        // set kurztext = 'S 2'", pass unchanged and avoid QString::arg's warning about a missing
        // placeholder.
        const auto withId = [id](const char* sql) {
            const QString text = QString::fromUtf8(sql);
            return text.contains(QLatin1String("%1")) ? text.arg(id) : text;
        };
        // Runs B's statements one at a time. A case's SQL may therefore join several statements
        // with exactly "; " but must not contain that sequence inside a statement.
        for (const QString& sql : withId(current->elsewhere).split(QStringLiteral("; ")))
            other->exec(sql);
        // The kept value is read on this workstation's connection right after B's change, before
        // the window does anything, so it is B's result and not the window's.
        keptQuery = withId(current->kept);
        keptValue = value(keptQuery).toString();
    }
    static QString text(const QString& sql) { return value(sql).toString(); }
    // What a refused save shows.
    QString told() const { return current->told ? QString::fromUtf8(current->told) : Stale; }

public:
    // The windows and commands, each on a record of its own kind (public: the cases name them).

    // A dialog on the record with the id: B's change once it is shown, then A's edit and OK.
    // Refused, the dialog stays open and `shows` checks it against the record as stored now.
    template <class Form>
    void saveInDialog(Form& dialog, const char* name, int id, bool refused, const std::function<void(Form&)>& edit,
                      const std::function<void(Form&)>& shows)
    {
        // The script runs while the dialog is modal inside execDialog, so B's change comes after
        // the dialog has read the record and before A's edit.
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<Form&>(d);
            elsewhere(id);
            edit(f);
            // Pressing OK saves. A refused save keeps the dialog open, which the next line checks.
            f.BitBtn1->click();
            EXPECT_EQ(f.isVisible(), refused);
            if (refused) {
                // Runs the case's checks against the record as stored now, then presses Cancel to
                // close the dialog without a second save.
                shows(f);
                f.BitBtn2->click();
            }
        }, QLatin1String(name));
        // Queued after the dialog, because the message appears inside the OK press in the script.
        if (refused)
            ui.expectMessage(Stale);
        platform::interaction().execDialog(dialog);
    }

    // The part dialog: A changes the short text and saves.
    void partDialog(bool refused)
    {
        TTeileEditForm dialog;
        // Set after the dialog is built and before it runs, so the dialog reads this part when it
        // opens.
        TeileEditID = part;
        saveInDialog<TTeileEditForm>(
            dialog, "TeileEditForm", part, refused, [](TTeileEditForm& f) { f.Edit2->setText(QStringLiteral("S 200")); },
            [&](TTeileEditForm& f) {
                EXPECT_EQ(f.Edit1->text(), text(QStringLiteral("select bezeichnung from teile where id = %1").arg(part)));
                // Refused, the short text goes back to the stored "S 100" and A's "S 200" is
                // dropped from the window.
                EXPECT_EQ(f.Edit2->text(), QStringLiteral("S 100"));
            });
        // "S 100" means the refused save wrote nothing, and "S 200" means A's edit was stored over
        // B's change.
        EXPECT_EQ(text(QStringLiteral("select kurztext from teile where id = %1").arg(part)),
                  refused ? QStringLiteral("S 100") : QStringLiteral("S 200"));
    }

    // The part dialog's supplier removal, written at once.
    void partSupplierRemoval(bool refused)
    {
        TTeileEditForm dialog;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TTeileEditForm&>(d);
            elsewhere(part);
            // The removal writes the record at once, without OK. B's change has already been made,
            // so this is the step that can be refused.
            f.ToolButton_DelLieferant->click();
            // Refused, the supplier label keeps "Nord"; otherwise it is emptied.
            EXPECT_EQ(f.Label1->text(), refused ? QStringLiteral("Nord") : QString());
            // Either way the dialog now shows the stored short text, which is B's value when B
            // changed it.
            EXPECT_EQ(f.Edit2->text(), text(QStringLiteral("select kurztext from teile where id = %1").arg(part)));
            // Cancel closes the dialog; whether the supplier was removed was already decided by
            // the removal step.
            f.BitBtn2->click();
        }, "TeileEditForm");
        if (refused)
            ui.expectMessage(Stale);
        TeileEditID = part;
        platform::interaction().execDialog(dialog);
        // -1 is the stored value for "no supplier", as the removal writes it.
        EXPECT_EQ(value(QStringLiteral("select lieferant_id from teile where id = %1").arg(part)).toInt(),
                  refused ? supplier : -1);
    }

    // The supplier dialog: A changes the telephone and saves.
    void supplierDialog(bool refused)
    {
        TLieferantEditForm dialog;
        LieferantEditID = supplier;
        saveInDialog<TLieferantEditForm>(
            dialog, "LieferantEditForm", supplier, refused,
            [](TLieferantEditForm& f) { f.Edit3->setText(QStringLiteral("0999")); },
            [&](TLieferantEditForm& f) {
                EXPECT_EQ(f.Edit1->text(), text(QStringLiteral("select name from lieferanten where id = %1").arg(supplier)));
                EXPECT_EQ(f.Edit3->text(), QStringLiteral("0401"));
            });
        EXPECT_EQ(text(QStringLiteral("select telefon from lieferanten where id = %1").arg(supplier)),
                  refused ? QStringLiteral("0401") : QStringLiteral("0999"));
    }

    // The supplier list's delete of an unused supplier.
    void supplierDelete(bool refused)
    {
        // A supplier no part names, so the delete is allowed and only B's change can refuse it.
        const int unused = insert("lieferanten", "locid, name", "1, 'Süd'");
        TLieferantenListForm list;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TLieferantenListForm&>(d);
            // Moves the list's cursor to that supplier so the delete acts on it; ASSERT stops here
            // if the row is not shown.
            ASSERT_TRUE(f.ZQuery_Lieferanten.locate("liid", unused));
            elsewhere(unused);
            f.ToolButton_Del->click();
            if (refused) {
                // Refused, the row shows the name as stored, which is B's when B renamed it.
                EXPECT_EQ(f.ZQuery_Lieferanten.fieldByName("name").asString(),
                          text(QStringLiteral("select name from lieferanten where id = %1").arg(unused)));
            }
            // Closes the list once the delete has run.
            f.BitBtn1->click();
        }, "LieferantenListForm");
        // The question names the supplier as the list read it, "Süd", even when B has renamed it,
        // and is answered Yes.
        ui.expectMessage(QStringLiteral("Lieferant „Süd“ löschen?"), Answer::Yes);
        if (refused)
            ui.expectMessage(Stale);
        LieferantenListMode = 0;
        platform::interaction().execDialog(list);
        EXPECT_EQ(count(QStringLiteral("lieferanten where id = %1").arg(unused)), refused ? 1 : 0);
        // After a successful delete the row is gone, so B's value can no longer be read back and
        // the loop must not compare it.
        if (!refused)
            keptQuery.clear();
    }

    // The part group list: A renames the group from the row it shows.
    void partGroupRename(bool refused)
    {
        TPartGroupListForm list;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TPartGroupListForm&>(d);
            ASSERT_TRUE(f.ZQuery_PartGroup.locate("pgid", group));
            elsewhere(group);
            // The rename asks for the new name through the input queued below and writes "Rahmen
            // A".
            f.ToolButton_EditGroup->click();
            // Afterwards the row shows the stored name: "Rahmen A" after a successful rename, B's
            // name after a refused one.
            EXPECT_EQ(f.ZQuery_PartGroup.fieldByName("bezeichnung").asString(),
                      text(QStringLiteral("select bezeichnung from teilegroups where id = %1").arg(group)));
            // Closes the list after the rename so execDialog returns.
            f.BitBtn1->click();
        }, "PartGroupListForm");
        ui.expectInput(QStringLiteral("Gruppe bearbeiten"), QStringLiteral("Rahmen A"));
        if (refused)
            ui.expectMessage(Stale);
        platform::interaction().execDialog(list);
        // Exactly one group named "Rahmen A" exists after a successful rename, and none after a
        // refused one.
        EXPECT_EQ(count(QStringLiteral("teilegroups where bezeichnung = 'Rahmen A'")), refused ? 0 : 1);
    }

    // The part group list's delete of an empty group.
    void partGroupDelete(bool refused)
    {
        // A group no part belongs to, so the delete is allowed and only B's change can refuse it.
        const int empty = insert("teilegroups", "locid, bezeichnung", "1, 'Leer'");
        TPartGroupListForm list;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TPartGroupListForm&>(d);
            ASSERT_TRUE(f.ZQuery_PartGroup.locate("pgid", empty));
            elsewhere(empty);
            f.ToolButton_DelGroup->click();
            f.BitBtn1->click();
        }, "PartGroupListForm");
        ui.expectMessage(QStringLiteral("Gruppe „Leer“ löschen?"), Answer::Yes);
        if (refused)
            ui.expectMessage(Stale);
        platform::interaction().execDialog(list);
        EXPECT_EQ(count(QStringLiteral("teilegroups where id = %1").arg(empty)), refused ? 1 : 0);
    }

    int addOrder()
    {
        // Status 0, emptying 2, risk 2, position "A1", ticket "T1" and one bin are the values the
        // checks and questions below rely on, for example risk 2 in repairOrder and "(A1)" in the
        // removal question.
        return insert("mandate", "locid, vlist, status, emptying, risiko, group_id, bauteil_id, position, ticket, bincount",
                      QStringLiteral("1, 1, 0, 2, 2, %1, %2, 'A1', 'T1', 1").arg(group).arg(part));
    }
    // Shows the repair order dialog on the order and runs the script in it.
    void showOrder(int order, const std::function<void(TReparaturClosedForm&)>& script)
    {
        TReparaturClosedForm dialog;
        // The part list, stock and login forms, which the dialog's commands open in the cases
        // below. Parented to the dialog, they are deleted with it.
        new TTeileListForm(&dialog);
        new TTeileBestandForm(&dialog);
        new TLoginForm(&dialog);
        // Set before show() so the dialog opens on this order.
        ReparaturMandateID = order;
        // Shown without exec, so the script calls the dialog's slots directly and then hides it.
        dialog.show();
        script(dialog);
        dialog.hide();
    }

    // The repair order dialog: A sets the risk and saves without a status action.
    void repairOrder(bool refused)
    {
        const int order = addOrder();
        ScriptedInteraction ui;
        if (refused)
            ui.expectMessage(OrderChanged);
        showOrder(order, [&](TReparaturClosedForm& f) {
            elsewhere(order);
            // Chooses the risk by its item data, 3, not by its position in the list.
            f.ComboBox_Risiko->setCurrentIndex(f.ComboBox_Risiko->findData(3));
            f.BitBtn1Click();
            // A refused save keeps the dialog open and, as the next lines check, reloads the
            // order: the stored ticket and the stored risk 2.
            EXPECT_EQ(f.isVisible(), refused);
            if (refused) {
                EXPECT_EQ(f.Edit_Ticket->text(), text(QStringLiteral("select ticket from mandate where id = %1").arg(order)));
                EXPECT_EQ(f.ComboBox_Risiko->currentData().toInt(), 2);
            }
        });
        // Risk 2 means nothing was written, and 3 means A's choice was stored.
        EXPECT_EQ(value(QStringLiteral("select risiko from mandate where id = %1").arg(order)).toInt(), refused ? 2 : 3);
    }

    // The repair order dialog's change of a booked part's amount.
    void bookedAmount(bool refused)
    {
        const int order = addOrder();
        const int booking = insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 2").arg(order).arg(part));
        ScriptedInteraction ui;
        // The stock dialog, opened by the edit below, takes the new amount 3 and confirms it.
        ui.expectDialog([](QDialog& d) {
            auto& form = static_cast<TTeileBestandForm&>(d);
            form.Edit1->setText(QStringLiteral("3"));
            form.BitBtn1Click();
        }, "TeileBestandForm");
        if (refused)
            ui.expectMessage(Stale);
        showOrder(order, [&](TReparaturClosedForm& f) {
            // B's change comes before A opens the amount dialog, while the order dialog shows the
            // booking with its amount 2.
            elsewhere(booking);
            f.ToolButton_EditPartClick();
            // Afterwards the list shows the booking's amount as stored.
            EXPECT_EQ(f.ZQuery_PartList.fieldByName("menge").asInteger(),
                      value(QStringLiteral("select menge from mandatparts where id = %1").arg(booking)).toInt());
        });
        // 5 is B's amount after a refused change, and 3 is A's amount after a save that goes
        // through.
        EXPECT_EQ(value(QStringLiteral("select menge from mandatparts where id = %1").arg(booking)).toInt(), refused ? 5 : 3);
    }

    // The repair order dialog books the part, two of it; B's change comes while A enters the amount.
    void partBooking(bool refused)
    {
        const int order = addOrder();
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            // The part list dialog returns the part by setting the shared result id and closing
            // with ResultOk.
            TeileListResultID = part;
            d.done(TTeileListForm::ResultOk);
        }, "TeileListForm");
        ui.expectDialog([&](QDialog& d) {
            // B's change comes while the amount dialog is open, after A has chosen the part.
            elsewhere(order);
            auto& form = static_cast<TTeileBestandForm&>(d);
            form.Edit1->setText(QStringLiteral("2"));
            // Confirms two of the part, which books it onto the order unless the change is
            // refused.
            form.BitBtn1Click();
        }, "TeileBestandForm");
        if (refused)
            ui.expectMessage(told());
        showOrder(order, [&](TReparaturClosedForm& f) {
            f.ToolButton_AddPartClick();
            // Whether booked or refused, the list shows as many bookings as are stored, including
            // one B booked.
            EXPECT_EQ(f.ZQuery_PartList.recordCount(), count(QStringLiteral("mandatparts where mandat_id = %1").arg(order)));
        });
        if (!refused) {
            // Exactly one booking of this part with amount 2 proves A's booking was stored once.
            EXPECT_EQ(count(QStringLiteral("mandatparts where mandat_id = %1 and part_id = %2 and menge = 2").arg(order).arg(part)), 1);
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // The repair order dialog removes a booked part.
    void bookingRemoval(bool refused)
    {
        const int order = addOrder();
        const int booking = insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 2").arg(order).arg(part));
        ScriptedInteraction ui;
        // The question names the amount and the part as the list read them, 2 x „Stütze“, and is
        // answered Yes.
        ui.expectMessage(QStringLiteral("2 x „Stütze“: Soll das Bauteil gelöscht werden?"), Answer::Yes);
        if (refused)
            ui.expectMessage(told());
        showOrder(order, [&](TReparaturClosedForm& f) {
            // B's change comes while the order dialog shows the booking, before the removal is
            // pressed.
            elsewhere(booking);
            f.ToolButton_DelPartClick();
            // The list shows the booking as it is now.
            EXPECT_EQ(f.ZQuery_PartList.recordCount(), count(QStringLiteral("mandatparts where id = %1").arg(booking)));
            // When B removed the booking the list is empty and there is no amount to compare.
            if (!f.ZQuery_PartList.isEmpty()) {
                EXPECT_EQ(f.ZQuery_PartList.fieldByName("menge").asInteger(),
                          value(QStringLiteral("select menge from mandatparts where id = %1").arg(booking)).toInt());
            }
        });
        if (!refused) {
            EXPECT_EQ(count(QStringLiteral("mandatparts where id = %1").arg(booking)), 0);
            // Removed, the booking can no longer be read back, so B's value is not compared.
            keptQuery.clear();
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // The repair order dialog unblocks a blocked order; B's change comes while an administrator
    // confirms it, after the dialog's own save.
    void orderUnblock(bool refused)
    {
        const int order = addOrder();
        // Status 3 with emptying 3 makes the order blocked, so the unblock action applies.
        db->exec(QStringLiteral("update mandate set status = 3, emptying = 3 where id = %1").arg(order));
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            // B's change comes while the login dialog confirms the unblock, after the order
            // dialog's own save.
            elsewhere(order);
            // The administrator stored in SetUp is handed back as the user who confirmed.
            LoginAuthUserID = admin;
            d.done(QDialog::Accepted);
        }, "LoginForm");
        if (refused)
            ui.expectMessage(OrderChanged);
        showOrder(order, [&](TReparaturClosedForm& f) {
            // Chooses the unblock action by its item data, then saves through OK.
            f.ComboBox_SetStatus->setCurrentIndex(f.ComboBox_SetStatus->findData(MandateAction::Unblock));
            f.BitBtn1Click();
            EXPECT_EQ(f.isVisible(), refused);
            if (refused) {
                EXPECT_EQ(f.Edit_Ticket->text(), text(QStringLiteral("select ticket from mandate where id = %1").arg(order)));
            }
        });
        if (!refused) {
            // Status 2 is what a successful unblock stores.
            EXPECT_EQ(value(QStringLiteral("select status from mandate where id = %1").arg(order)).toInt(), 2);
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // The report lists page with the lists read and the list with the id current; B's change, then
    // the script presses A's button.
    void onListsPage(int slid, const std::function<void(uMainTabRepMeldeList&)>& script)
    {
        TKarvex_MainForm form;
        // The tab works on the main form and reads its lists from the shared data module.
        uMainTabRepMeldeList tab(form);
        tab.OpenStatusLists();
        // Makes the list current on the page; ASSERT stops here if the page does not show it.
        ASSERT_TRUE(data->ZQuery_RepStatusMeldungList.locate("slid", slid));
        elsewhere(slid);
        // The script presses A's button after B's change, so the window acts on what it read
        // before that change.
        script(tab);
    }
    int addList(int typ, const QList<int>& orders = {})
    {
        // An open list (status 0) of the given type. Its entries name the orders, each with the
        // entry's default status.
        const int slid = insert("statuslisten", "locid, typ, status, erstellt_date, update_date",
                                QStringLiteral("1, %1, 0, now(), now()").arg(typ));
        for (int order : orders)
            insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(slid).arg(order));
        return slid;
    }

    // A reports an open repair-done list whose order has two of the part booked. B's change comes
    // before A presses the button or, `whileAsked`, while A reads the question; refused then, A
    // sees the list as it is now.
    void closeRepairedList(bool refused, bool whileAsked)
    {
        const int order = addOrder();
        // Status 4 marks the order as repaired, and the list of type 4 holds it.
        db->exec(QStringLiteral("update mandate set status = 4 where id = %1").arg(order));
        // Two of the part are booked. Closing the list takes them from the stock of 3, leaving 1,
        // which the check below expects as "1 1".
        insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 2").arg(order).arg(part));
        const int slid = addList(4, {order});
        ScriptedInteraction ui;
        TKarvex_MainForm form;
        uMainTabRepMeldeList tab(form);
        // Reads the lists before B's change, so the page shows them as they were.
        tab.OpenStatusLists();
        ASSERT_TRUE(data->ZQuery_RepStatusMeldungList.locate("slid", slid));
        if (!whileAsked)
            elsewhere(slid);
        // The question is asked of the list as it stands when A presses the button.
        if (const QString question = StatusListCloseQuestion(db->connection(), 1, slid); !question.isEmpty())
            ui.expectMessage(question, Answer::Yes, [&] {
                if (whileAsked)
                    elsewhere(slid);
            });
        if (refused)
            ui.expectMessage(told());
        else
            ui.expectMessage(QStringLiteral("Meldungs Liste abgeschlossen, das Protkoll drucken?"), Answer::No);
        tab.ToolButton_RepMessageListDoneClick();
        // One text holding the list's status and the part's stock, for example "1 1" for reported
        // with stock 3 - 2.
        const QString state = QStringLiteral("select concat(status, ' ', (select bestand from teile)) from statuslisten where id = %1");
        if (!refused) {
            EXPECT_EQ(text(state.arg(slid)), QStringLiteral("1 1"));
        } else if (whileAsked) {
            // Refused while asked, the list is still open (status 0).
            EXPECT_EQ(text(state.arg(slid)).left(1), QStringLiteral("0")) << "not reported";
            const platform::Query& shown = data->ZQuery_RepStatusMeldungList;
            EXPECT_EQ(shown.fieldByName("slid").asInteger(), slid);
            // The page is reloaded onto the same list and shows its entry count as stored now.
            EXPECT_EQ(shown.fieldByName("SLE_RecCount").asInteger(),
                      count(QStringLiteral("statuslistentry where statuslist_id = %1").arg(slid)));
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    void listClose(bool refused) { closeRepairedList(refused, false); }
    void listCloseWhileAsked(bool refused) { closeRepairedList(refused, true); }

    // A deletes an open list the page shows empty.
    void emptyListDelete(bool refused)
    {
        // A list of type 0 with no entries, so the page offers to delete it empty.
        const int slid = addList(0);
        ScriptedInteraction ui;
        ui.expectMessage(QStringLiteral("Leere Liste %1 löschen?").arg(slid), Answer::Yes);
        if (refused)
            ui.expectMessage(told());
        // With an empty list, the page's delete button deletes the list itself.
        onListsPage(slid, [](uMainTabRepMeldeList& tab) { tab.ToolButton_RepMessageListDelClick(); });
        if (!refused) {
            // Deleted, the list can no longer be read back, so B's value is not compared.
            EXPECT_EQ(count(QStringLiteral("statuslisten where id = %1").arg(slid)), 0);
            keptQuery.clear();
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // A takes the one order waiting for its clearing order off an open clearing list.
    void listEntryRemoval(bool refused)
    {
        const int order = addOrder();
        const int slid = addList(0, {order});
        ScriptedInteraction ui;
        // With an entry on the list, the same button takes the order off; the question names it by
        // order id, position and list.
        ui.expectMessage(QStringLiteral("Auftrag %1 (A1) von Liste %2 nehmen?").arg(order).arg(slid), Answer::Yes);
        if (refused)
            ui.expectMessage(told());
        onListsPage(slid, [](uMainTabRepMeldeList& tab) { tab.ToolButton_RepMessageListDelClick(); });
        if (!refused) {
            // Taken off, the order is stored with status -1 and emptying 1.
            EXPECT_EQ(text(QStringLiteral("select concat(status, ' ', emptying) from mandate where id = %1").arg(order)),
                      QStringLiteral("-1 1"));
            EXPECT_EQ(count(QStringLiteral("statuslisten where id = %1").arg(slid)), 0) << "emptied, the list goes too";
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // The repair orders tab deletes an order at bay 2, level A of row 4 of "Halle 1"; B's change
    // comes while A reads the question that places it. Refused, the list shows the order as it is.
    void orderDelete(bool refused)
    {
        const int hall = insert("anlagen", "locid, bezeichnung", "1, 'Halle 1'");
        // Rows 4 and 5 of the same hall, so the case that moves the order to the highest row id
        // moves it to row 5.
        const int row = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 4").arg(hall));
        insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 5").arg(hall));
        const int order = addOrder();
        // Places the order at bay index 1, level 'A' of row 4, which the delete question shows as
        // "Halle 1 - 4 (A) - A1".
        db->exec(QStringLiteral("update mandate set anlage_id = %1, row_id = %2, bay_index = 1, level = 'A' where id = %3")
                     .arg(hall)
                     .arg(row)
                     .arg(order));
        ScriptedInteraction ui;
        TKarvex_MainForm form;
        uMainTabReparatur tab(form);
        // Reads the orders before B's change, so the question places the order as the tab read it.
        tab.ShowMandateTab();
        ASSERT_TRUE(data->ZQuery_Mandate.locate("mid", order));
        // B's change runs while the delete question is open, after the tab has read the order and
        // before the delete is written.
        ui.expectMessage(QStringLiteral("Auftrag %1 (Halle 1 - 4 (A) - A1) löschen?").arg(order), Answer::Yes,
                         [&] { elsewhere(order); });
        if (refused)
            ui.expectMessage(told());
        tab.ToolButton_RepDelClick();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(count(QStringLiteral("mandate where id = %1").arg(order)), refused ? 1 : 0);
        // Deleted, the order can no longer be read back, and nothing on the list remains to
        // compare.
        if (!refused) {
            keptQuery.clear();
            return;
        }
        const platform::Query& shown = data->ZQuery_Mandate;
        ASSERT_EQ(shown.fieldByName("mid").asInteger(), order);
        QStringList place;
        // Refused, the list's current row must show the order's place and status as stored,
        // compared as one space-joined text.
        for (const char* column : {"anlage_id", "row_id", "bay_index", "level", "position", "status"})
            place << shown.fieldByName(QLatin1String(column)).asString();
        EXPECT_EQ(place.join(u' '), text(QStringLiteral("select concat_ws(' ', anlage_id, row_id, bay_index, level, position, "
                                                        "status) from mandate where id = %1")
                                             .arg(order)));
    }

    // The info board reports the clearings this workstation confirmed onto the open done list.
    void clearingReport(bool refused)
    {
        // The clearing right, which the info board's report command requires; TearDown resets it.
        CurrentUser.remptyd = 1;
        const int order = addOrder();
        // Status 2 with emptying 3 is a confirmed clearing, held on an open done list (type 1).
        db->exec(QStringLiteral("update mandate set status = 2, emptying = 3 where id = %1").arg(order));
        const int slid = addList(1, {order});
        ScriptedInteraction ui;
        TKarvex_MainForm form;
        uMainTabInfo info(form);
        // These globals stand for one confirmation this workstation made onto that list, which the
        // button then reports.
        EmptyingConfirmCount = 1;
        EmptyingListID = slid;
        // B's change comes before the press, while the count still names the list.
        elsewhere(slid);
        if (refused)
            ui.expectMessage(told());
        info.ToolButton_InboxEmptyListDoneClick();
        // Reported here or there: nothing is left for this workstation to report.
        EXPECT_EQ(EmptyingConfirmCount, 0);
        EXPECT_EQ(EmptyingListID, 0);
        // With nothing left to report, the button is disabled.
        EXPECT_FALSE(info.ToolButton_InboxEmptyListDone->isEnabled());
        if (!refused) {
            // Reported, the list has status 1 and its lowest entry status is 1, which means every
            // entry was marked.
            EXPECT_EQ(text(QStringLiteral("select concat(status, ' ', (select min(status) from statuslistentry where "
                                          "statuslist_id = %1)) from statuslisten where id = %1")
                               .arg(slid)),
                      QStringLiteral("1 1"));
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // The info board confirms the clearing of an order's two bins in row 4 of "Halle 1", its entry
    // open on a reported clearing list. B's change comes before A presses the button or,
    // `whileAsked`, while A reads the question; refused then, the board shows the clearing as it
    // is now and nothing goes onto a done list.
    void confirmClearing(bool refused, bool whileAsked)
    {
        CurrentUser.remptyd = 1;
        const int hall = insert("anlagen", "locid, bezeichnung", "1, 'Halle 1'");
        const int row = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 4").arg(hall));
        const int order = addOrder();
        // Bins "F1, F2" and a count of 2 give the question the text the board builds from them.
        db->exec(QStringLiteral("update mandate set status = 1, anlage_id = %1, row_id = %2, bins = 'F1, F2', bincount = 2 "
                                "where id = %3")
                     .arg(hall)
                     .arg(row)
                     .arg(order));
        // A reported clearing list (type 0, status 1); the entry below is the open line the board
        // shows.
        const int slid = insert("statuslisten", "locid, typ, status, erstellt_date, update_date", "1, 0, 1, now(), now()");
        const int sleid = insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(slid).arg(order));
        ScriptedInteraction ui;
        TKarvex_MainForm form;
        uMainTabInfo info(form);
        // Reads the clearings before B's change, so the board shows them as they were.
        info.OpenEmptyingOrders();
        platform::Query& shown = data->ZQuery_InboxEmptying;
        ASSERT_TRUE(shown.locate("sleid", sleid));
        if (!whileAsked)
            elsewhere(order);
        // The question names the row as the board shows it.
        ui.expectMessage(QStringLiteral("Halle 1 - 4\n\rF1, F2\n\r2 gemeldete Fächer komplett beräumt?"), Answer::Yes, [&] {
            if (whileAsked)
                elsewhere(order);
        });
        if (refused)
            ui.expectMessage(told());
        info.ToolButton_InboxEmptyingClick();
        const QString entry = QStringLiteral("select status from statuslistentry where id = %1").arg(sleid);
        if (!refused) {
            EXPECT_EQ(text(QStringLiteral("select concat(status, ' ', emptying) from mandate where id = %1").arg(order)),
                      QStringLiteral("2 3"));
            EXPECT_EQ(text(entry), QStringLiteral("1"));
            EXPECT_EQ(count(QStringLiteral("statuslistentry e join statuslisten l on l.id = e.statuslist_id "
                                           "where l.typ = 1 and l.status = 1 and e.mandat_id = %1")
                                .arg(order)),
                      1)
                << "the last clearing reports its done list at once";
        } else {
            // Refused, no done list was created and there is nothing for this workstation to
            // report.
            EXPECT_EQ(count(QStringLiteral("statuslisten where typ = 1")), 0);
            EXPECT_EQ(EmptyingConfirmCount, 0);
            // Still to clear, the row is shown as it is now.
            if (shown.locate("sleid", sleid)) {
                EXPECT_EQ(shown.fieldByName("bins").asString(), text(QStringLiteral("select bins from mandate where id = %1").arg(order)));
                EXPECT_EQ(shown.fieldByName("bincount").asString(),
                          text(QStringLiteral("select bincount from mandate where id = %1").arg(order)));
            }
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    void clearing(bool refused) { confirmClearing(refused, false); }
    void clearingWhileAsked(bool refused) { confirmClearing(refused, true); }

    // The stock correction clears the stock of 3 the dialog shows; B's change comes while A reads
    // the question. Refused, the dialog stays open on the stock as it is now.
    void stockClear(bool refused)
    {
        // Mode 1 is set before the dialog is built.
        BestandMode = 1;
        BestandPartID = part;
        TTeileBestandForm dialog;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TTeileBestandForm&>(d);
            // Chooses the clear-stock kind by its item data.
            f.ComboBox->setCurrentIndex(f.ComboBox->findData(TTeileBestandForm::ClearStock));
            // OK asks the question queued below, during which B's change runs, and then writes
            // only if the stock is still the 3 that the question named.
            f.BitBtn1->click();
            EXPECT_EQ(f.isVisible(), refused);
            if (refused) {
                // Refused, the status bar shows the stock as stored now, for example 1 after B
                // booked it out.
                EXPECT_EQ(f.StatusBar->currentMessage(),
                          QStringLiteral("aktueller Bestand: ") + text(QStringLiteral("select bestand from teile where id = %1").arg(part)));
                f.done(TTeileBestandForm::ResultCancel);  // closed by the test: no question
            }
        }, "TeileBestandForm");
        // The question names the stock as read, 3 → 0, whatever B stores while it is open.
        ui.expectMessage(QStringLiteral("Teil „Stütze“, Bestand 3 → 0: Der aktuelle Bestand wird gelöscht, sicher?"), Answer::Yes,
                         [&] { elsewhere(part); });
        if (refused)
            ui.expectMessage(told());
        platform::interaction().execDialog(dialog);
        if (!refused) {
            // Cleared, the stock is stored as 0.
            EXPECT_EQ(text(QStringLiteral("select bestand from teile where id = %1").arg(part)), QStringLiteral("0"));
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    int storeReport()
    {
        // A report by the current user with risk 2, ticket "T1" and position "B10"; the save,
        // cancel and verify cases compare against these values.
        return insert("inbox",
                      "locid, bay_index, level, position, bincount, group_id, bauteil_id, partbezeichnung, risiko, "
                      "emptying, ticket, erstellt_date, erstellt_user",
                      QStringLiteral("1, 0, 'B', 'B10', 1, %1, %2, 'Stütze', 2, 2, 'T1', '2024-03-01 08:30', %3")
                          .arg(group)
                          .arg(part)
                          .arg(CurrentUser.Id));
    }
    // Opens the damage report dialog on the report and runs the script in it.
    void showReport(ScriptedInteraction& ui, int report, const std::function<void(TInBoxForm&)>& script)
    {
        TInBoxForm dialog;
        new TTeileListForm(&dialog);
        // The script runs inside the modal dialog. If it leaves the dialog open, it is rejected so
        // execDialog can return.
        ui.expectDialog([&](QDialog& d) {
            script(static_cast<TInBoxForm&>(d));
            if (d.isVisible())
                d.reject();
        }, "InBoxForm");
        // Set after the dialog is built and before it runs, so the dialog opens on this report.
        InboxEditID = report;
        platform::interaction().execDialog(dialog);
    }

    // The damage report dialog: its author changes the risk and saves.
    void reportSave(bool refused)
    {
        const int report = storeReport();
        ScriptedInteraction ui;
        showReport(ui, report, [&](TInBoxForm& f) {
            elsewhere(report);
            // Queued inside the script, after B's change and before OK, because the message
            // appears during the OK press.
            if (refused)
                ui.expectMessage(Stale);
            // In this dialog a risk's index equals its stored value, so index 3 stores risk 3 and
            // the refused check expects index 2 for the stored risk 2.
            f.ComboBox_Risiko->setCurrentIndex(3);
            f.BitBtn1->click();
            EXPECT_EQ(f.isVisible(), refused);
            if (refused) {
                EXPECT_EQ(f.Edit_Ticket->text(), text(QStringLiteral("select ticket from inbox where id = %1").arg(report)));
                EXPECT_EQ(f.ComboBox_Risiko->currentIndex(), 2);
            }
        });
        EXPECT_EQ(value(QStringLiteral("select risiko from inbox where id = %1").arg(report)).toInt(), refused ? 2 : 3);
    }

    // The damage report dialog's cancel mark, toggled from what the dialog read.
    void reportCancel(bool refused)
    {
        const int report = storeReport();
        ScriptedInteraction ui;
        showReport(ui, report, [&](TInBoxForm& f) {
            elsewhere(report);
            // The question names the report by id and position as read, and is answered Yes.
            ui.expectMessage(QStringLiteral("Meldung %1 (B10): Datensatz wirklich stornieren, sicher?").arg(report), Answer::Yes);
            if (refused)
                ui.expectMessage(Stale);
            f.ToolButton_Storno->click();
            EXPECT_EQ(f.isVisible(), refused);
            if (refused) {
                EXPECT_EQ(f.Panel_Risiko->text(), QStringLiteral("Storniert"));
            }
        });
        // 1 in both outcomes: either B's change set it and A's toggle was refused, or A's cancel
        // went through.
        EXPECT_EQ(value(QStringLiteral("select del_flag from inbox where id = %1").arg(report)).toInt(), 1);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // The verifier makes a repair order of the report.
    void reportVerify(bool refused)
    {
        // The verifier's right, which shows the verification and makes OK create a repair order;
        // TearDown resets it.
        CurrentUser.rinbox = 1;
        const int report = storeReport();
        const QString stored = QStringLiteral("inbox where id = %1").arg(report);
        ScriptedInteraction ui;
        showReport(ui, report, [&](TInBoxForm& f) {
            elsewhere(report);
            if (refused)
                ui.expectMessage(told());
            // Marks the report as verified and sets risk and emptying, so OK makes an order of it.
            f.ComboBox_Validet->setCurrentIndex(1);
            f.ComboBox_Risiko->setCurrentIndex(2);
            f.ComboBox_Empty->setCurrentIndex(1);
            f.BitBtn1->click();
            // Refused, the dialog stays open on a report still stored, shown as it is now.
            EXPECT_EQ(f.isVisible(), refused && count(stored) == 1);
            if (f.isVisible()) {
                EXPECT_EQ(f.ComboBox_Risiko->currentIndex(),
                          value(QStringLiteral("select risiko from inbox where id = %1").arg(report)).toInt());
                // The reloaded dialog marks the report's stored state: "Storniert" when cancelled,
                // "pausiert" when status 0.
                if (value(QStringLiteral("select del_flag from inbox where id = %1").arg(report)).toInt() == 1) {
                    EXPECT_EQ(f.Panel_Risiko->text(), QStringLiteral("Storniert"));
                } else if (value(QStringLiteral("select status from inbox where id = %1").arg(report)).toInt() == 0) {
                    EXPECT_EQ(f.Panel_Risiko->text(), QStringLiteral("pausiert"));
                }
            }
        });
        // Counts orders made from the report under either ticket: one after a verification that
        // goes through, none after a refused one.
        EXPECT_EQ(count("mandate where ticket = 'T1' or ticket = 'T-B'"), refused ? 0 : 1);
        if (!refused) {
            // A verified report leaves the inbox, so B's value can no longer be read back.
            EXPECT_EQ(count(stored), 0);
            keptQuery.clear();
        }
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }

    // Sequences: A's first command goes through, then B's change, then A's second command on the
    // record as A's window shows it after the first.

    // The part group list renames an empty group, then renames it again or deletes it.
    void groupCommandsInTurn(bool refused, bool thenDelete)
    {
        const int empty = insert("teilegroups", "locid, bezeichnung", "1, 'Leer'");
        TPartGroupListForm list;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TPartGroupListForm&>(d);
            ASSERT_TRUE(f.ZQuery_PartGroup.locate("pgid", empty));
            // The first rename goes through and stores "Leer A", which the row then shows.
            f.ToolButton_EditGroup->click();
            // B's change comes after A's first command, so the second command works from "Leer A"
            // as the list shows it.
            elsewhere(empty);
            (thenDelete ? f.ToolButton_DelGroup : f.ToolButton_EditGroup)->click();
            if (refused) {
                // Refused, the row shows the name as stored, which is B's name.
                EXPECT_EQ(f.ZQuery_PartGroup.fieldByName("bezeichnung").asString(),
                          text(QStringLiteral("select bezeichnung from teilegroups where id = %1").arg(empty)));
            }
            f.BitBtn1->click();
        }, "PartGroupListForm");
        ui.expectInput(QStringLiteral("Gruppe bearbeiten"), QStringLiteral("Leer A"));
        if (thenDelete)
            ui.expectMessage(QStringLiteral("Gruppe „Leer A“ löschen?"), Answer::Yes);
        else
            ui.expectInput(QStringLiteral("Gruppe bearbeiten"), QStringLiteral("Leer A2"));
        if (refused)
            ui.expectMessage(Stale);
        platform::interaction().execDialog(list);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        if (refused) {
            // Refused, B's rename has replaced A's "Leer A", and the second command stored
            // nothing, so no name starting with "Leer A" remains.
            EXPECT_EQ(count(QStringLiteral("teilegroups where bezeichnung like 'Leer A%'")), 0);
        } else if (thenDelete) {
            EXPECT_EQ(count(QStringLiteral("teilegroups where id = %1").arg(empty)), 0);
            keptQuery.clear();
        } else {
            EXPECT_EQ(text(QStringLiteral("select bezeichnung from teilegroups where id = %1").arg(empty)), QStringLiteral("Leer A2"));
        }
    }
    void groupRenameThenRename(bool refused) { groupCommandsInTurn(refused, false); }
    void groupRenameThenDelete(bool refused) { groupCommandsInTurn(refused, true); }

    // The supplier list edits an unused supplier's telephone in its dialog, then deletes it.
    void supplierEditThenDelete(bool refused)
    {
        const int unused = insert("lieferanten", "locid, name", "1, 'Süd'");
        TLieferantenListForm list;
        // The edit dialog is parented to the list, which opens it from the edit button.
        TLieferantEditForm edit(&list);
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TLieferantenListForm&>(d);
            ASSERT_TRUE(f.ZQuery_Lieferanten.locate("liid", unused));
            // Opens the edit dialog queued below, whose telephone change is stored before B's
            // change.
            f.ToolButton_Edit->click();
            elsewhere(unused);
            // The delete works from the row as the list shows it after the edit, and B's change
            // has come in between.
            f.ToolButton_Del->click();
            f.BitBtn1->click();
        }, "LieferantenListForm");
        ui.expectDialog([](QDialog& d) {
            auto& f = static_cast<TLieferantEditForm&>(d);
            // A's own telephone change, which the list's later delete must not mistake for a
            // change from elsewhere.
            f.Edit3->setText(QStringLiteral("0777"));
            f.BitBtn1->click();
        }, "LieferantEditForm");
        ui.expectMessage(QStringLiteral("Lieferant „Süd“ löschen?"), Answer::Yes);
        if (refused)
            ui.expectMessage(Stale);
        LieferantenListMode = 0;
        platform::interaction().execDialog(list);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(count(QStringLiteral("lieferanten where id = %1").arg(unused)), refused ? 1 : 0);
        if (!refused)
            keptQuery.clear();
    }

    // The parts page edits the part's short text in its dialog, then deletes the part.
    void partEditThenDelete(bool refused)
    {
        TKarvex_MainForm form;
        uMainTabParts tab(form);
        // The edit dialog is parented to the main form, which the parts tab opens it from.
        TTeileEditForm edit(&form);
        tab.ShowPartsTab();
        // Makes the part current on the tab, so the edit and the delete both act on it.
        ASSERT_TRUE(data->ZQuery_Parts.locate("tid", part));
        ScriptedInteraction ui;
        ui.expectDialog([](QDialog& d) {
            auto& f = static_cast<TTeileEditForm&>(d);
            f.Edit2->setText(QStringLiteral("S 200"));
            f.BitBtn1->click();
        }, "TeileEditForm");
        ui.expectMessage(QStringLiteral("Teil „Stütze“ löschen?"), Answer::Yes);
        if (refused)
            ui.expectMessage(Stale);
        tab.ToolButton_PartEditClick();
        // The first command is stored before B's change.
        EXPECT_EQ(text(QStringLiteral("select kurztext from teile where id = %1").arg(part)), QStringLiteral("S 200"));
        elsewhere(part);
        // Deletes through the question queued above; it works from the part as the tab shows it
        // after the edit.
        tab.DeletePart();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(count(QStringLiteral("teile where id = %1").arg(part)), refused ? 1 : 0);
        if (refused) {
            // Refused, the tab's current row shows the name as stored.
            EXPECT_EQ(data->ZQuery_Parts.fieldByName("bezeichnung").asString(),
                      text(QStringLiteral("select bezeichnung from teile where id = %1").arg(part)));
        } else {
            keptQuery.clear();
        }
    }

    // The part dialog removes the supplier (written at once), then A renames the part and saves.
    void supplierRemovalThenSave(bool refused)
    {
        TTeileEditForm dialog;
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            auto& f = static_cast<TTeileEditForm&>(d);
            f.ToolButton_DelLieferant->click();
            // The removal is written at once, before B's change.
            EXPECT_EQ(value(QStringLiteral("select lieferant_id from teile where id = %1").arg(part)).toInt(), -1);
            elsewhere(part);
            f.Edit1->setText(QStringLiteral("Stütze A"));
            // The later save writes the name. It counts A's own removal as read, but a change by B
            // of what it writes refuses the save.
            f.BitBtn1->click();
            EXPECT_EQ(f.isVisible(), refused);
            if (refused) {
                EXPECT_EQ(f.Edit2->text(), text(QStringLiteral("select kurztext from teile where id = %1").arg(part)));
                // Refused, Cancel closes the dialog, so the rename is never stored.
                f.BitBtn2->click();
            }
        }, "TeileEditForm");
        if (refused)
            ui.expectMessage(Stale);
        TeileEditID = part;
        platform::interaction().execDialog(dialog);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        // "Stütze" means the rename was refused, and "Stütze A" means it was stored.
        EXPECT_EQ(text(QStringLiteral("select bezeichnung from teile where id = %1").arg(part)),
                  refused ? QStringLiteral("Stütze") : QStringLiteral("Stütze A"));
    }

    // The report lists page takes the first of two orders waiting for their clearing order off an
    // open clearing list, then the second, which the page then shows.
    void entryRemovalTwice(bool refused)
    {
        const int first = addOrder();
        const int second = addOrder();
        const int slid = addList(0, {first, second});
        ScriptedInteraction ui;
        ui.expectMessage(QStringLiteral("Auftrag %1 (A1) von Liste %2 nehmen?").arg(first).arg(slid), Answer::Yes);
        ui.expectMessage(QStringLiteral("Auftrag %1 (A1) von Liste %2 nehmen?").arg(second).arg(slid), Answer::Yes);
        if (refused)
            ui.expectMessage(told());
        TKarvex_MainForm form;
        uMainTabRepMeldeList tab(form);
        tab.OpenStatusLists();
        ASSERT_TRUE(data->ZQuery_RepStatusMeldungList.locate("slid", slid));
        // The first removal goes through; the page then moves to the remaining entry, which the
        // next line checks.
        tab.ToolButton_RepMessageListDelClick();
        EXPECT_EQ(data->ZQuery_RepStatusMeldungEntry.fieldByName("mandat_id").asInteger(), second);
        // B's change touches only the second order, after the first removal.
        elsewhere(second);
        tab.ToolButton_RepMessageListDelClick();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        // The first order stays off the list with status -1 and emptying 1 whatever happens to the
        // second.
        EXPECT_EQ(text(QStringLiteral("select concat(status, ' ', emptying) from mandate where id = %1").arg(first)),
                  QStringLiteral("-1 1"));
        if (!refused) {
            // Emptied by the second removal, the list is deleted too.
            EXPECT_EQ(count(QStringLiteral("statuslisten where id = %1").arg(slid)), 0) << "emptied, the list goes too";
        }
    }

    // The info board confirms the clearing of one order, then of a second one in the same row.
    void clearingTwice(bool refused)
    {
        CurrentUser.remptyd = 1;
        const int hall = insert("anlagen", "locid, bezeichnung", "1, 'Halle 1'");
        const int row = insert("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 4").arg(hall));
        const int slid = insert("statuslisten", "locid, typ, status, erstellt_date, update_date", "1, 0, 1, now(), now()");
        QList<int> orders;
        for (int n = 0; n < 2; ++n) {
            const int order = addOrder();
            // Two orders in the same row with the same bins, told apart by positions A1 and A2.
            db->exec(QStringLiteral("update mandate set status = 1, anlage_id = %1, row_id = %2, bins = 'F1, F2', bincount = 2, "
                                    "position = 'A%3' where id = %4")
                         .arg(hall)
                         .arg(row)
                         .arg(n + 1)
                         .arg(order));
            insert("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(slid).arg(order));
            orders << order;
        }
        ScriptedInteraction ui;
        // Builds the text the board shows for a clearing of the given bins in row 4 of "Halle 1".
        const auto question = [](const QString& bins) {
            return QStringLiteral("Halle 1 - 4\n\r%1\n\r2 gemeldete Fächer komplett beräumt?").arg(bins);
        };
        TKarvex_MainForm form;
        uMainTabInfo info(form);
        info.OpenEmptyingOrders();
        platform::Query& shown = data->ZQuery_InboxEmptying;
        ASSERT_TRUE(shown.locate("mandat_id", orders[0]));
        // The beforeFirst case changes the second order before the first confirmation. After that
        // confirmation the board is read again and shows B's bins, so the second goes through.
        if (current->beforeFirst)
            elsewhere(orders[1]);
        ui.expectMessage(question(QStringLiteral("F1, F2")), Answer::Yes);
        info.ToolButton_InboxEmptyingClick();
        // After the first confirmation, the board's current row is the second order.
        ASSERT_EQ(shown.fieldByName("mandat_id").asInteger(), orders[1]);
        if (!current->beforeFirst)
            elsewhere(orders[1]);
        // The second question names the clearing as the board shows it after the first.
        ui.expectMessage(question(shown.fieldByName("bins").asString()), Answer::Yes);
        if (refused)
            ui.expectMessage(told());
        info.ToolButton_InboxEmptyingClick();
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        // The first confirmation is stored in every case (status 2, emptying 3).
        EXPECT_EQ(text(QStringLiteral("select concat(status, ' ', emptying) from mandate where id = %1").arg(orders[0])),
                  QStringLiteral("2 3"));
        // Refused, the second order stays unconfirmed with status 1 and emptying 2.
        EXPECT_EQ(text(QStringLiteral("select concat(status, ' ', emptying) from mandate where id = %1").arg(orders[1])),
                  refused ? QStringLiteral("1 2") : QStringLiteral("2 3"));
        // Refused, the first confirmation is still to be reported (1); otherwise the second
        // reported the list and the count is 0.
        EXPECT_EQ(EmptyingConfirmCount, refused ? 1 : 0) << "the first stays to be reported; the second reports the list";
        if (refused && shown.locate("mandat_id", orders[1])) {
            EXPECT_EQ(shown.fieldByName("bins").asString(), text(QStringLiteral("select bins from mandate where id = %1").arg(orders[1])));
        }
    }

protected:
    // B's connection, opened in SetUp and closed in TearDown.
    std::unique_ptr<platform::Connection> other;
    // The case being run. elsewhere() and told() read it, so it must be set before the window is
    // called.
    const Case* current = nullptr;
    // Set by elsewhere() and cleared by windows whose record is gone. Empty, it skips the final
    // check.
    QString keptQuery;
    QString keptValue;
    int group = 0, supplier = 0, part = 0;
    int admin = 0;
};

TEST_F(StaleSavesTest, AChangeElsewhereOfWhatTheWindowWritesRefusesItsSaveAndOtherChangesDoNot)
{
    using T = StaleSavesTest;
    // For each window, rows that change what the window writes expect a refusal, and rows that
    // change something else expect the save to go through. `kept` must read B's value whether or
    // not A's save is written.
    const Case cases[] = {
        {"part dialog, renamed", &T::partDialog, "update teile set bezeichnung = 'Stütze B' where id = %1",
         "select bezeichnung from teile where id = %1", true},
        {"part dialog, supplier changed", &T::partDialog, "update teile set lieferant_id = -1 where id = %1",
         "select lieferant_id from teile where id = %1", true},
        {"part dialog, stock booked", &T::partDialog, "update teile set bestand = 9 where id = %1",
         "select bestand from teile where id = %1", false},
        {"supplier removal, short text changed", &T::partSupplierRemoval, "update teile set kurztext = 'S B' where id = %1",
         "select kurztext from teile where id = %1", true},
        {"supplier removal, stock booked", &T::partSupplierRemoval, "update teile set bestand = 9 where id = %1",
         "select bestand from teile where id = %1", false},
        {"supplier dialog, renamed", &T::supplierDialog, "update lieferanten set name = 'Nord B' where id = %1",
         "select name from lieferanten where id = %1", true},
        {"supplier dialog, mail added", &T::supplierDialog, "update lieferanten set mail = 'b@nord.de' where id = %1",
         "select mail from lieferanten where id = %1", true},
        {"supplier dialog, a part names it", &T::supplierDialog,
         "insert into teile (locid, bezeichnung, lieferant_id) values (1, 'Neu', %1)",
         "select count(*) from teile where lieferant_id = %1", false},
        {"supplier delete, renamed", &T::supplierDelete, "update lieferanten set name = 'Süd B' where id = %1",
         "select name from lieferanten where id = %1", true},
        {"supplier delete, telephone changed", &T::supplierDelete, "update lieferanten set telefon = '1' where id = %1",
         "select telefon from lieferanten where id = %1", false},
        {"part group rename, renamed", &T::partGroupRename, "update teilegroups set bezeichnung = 'Rahmen B' where id = %1",
         "select bezeichnung from teilegroups where id = %1", true},
        {"part group rename, a part added", &T::partGroupRename,
         "insert into teile (locid, bezeichnung, partgroup) values (1, 'Neu', %1)",
         "select count(*) from teile where partgroup = %1", false},
        {"part group delete, renamed", &T::partGroupDelete, "update teilegroups set bezeichnung = 'Leer B' where id = %1",
         "select bezeichnung from teilegroups where id = %1", true},
        {"repair order, ticket changed", &T::repairOrder, "update mandate set ticket = 'T-B' where id = %1",
         "select ticket from mandate where id = %1", true},
        {"repair order, put on a list", &T::repairOrder, "update mandate set status = 1 where id = %1",
         "select status from mandate where id = %1", true},
        {"repair order, bins counted", &T::repairOrder, "update mandate set bincount = 5 where id = %1",
         "select bincount from mandate where id = %1", false},
        {"booked amount, changed", &T::bookedAmount, "update mandatparts set menge = 5 where id = %1",
         "select menge from mandatparts where id = %1", true},
        {"damage report, ticket changed", &T::reportSave, "update inbox set ticket = 'T-B' where id = %1",
         "select ticket from inbox where id = %1", true},
        {"damage report, its inspection set", &T::reportSave, "update inbox set kontroll_id = 7 where id = %1",
         "select kontroll_id from inbox where id = %1", false},
        {"damage report cancel, cancelled", &T::reportCancel, "update inbox set del_flag = 1 where id = %1",
         "select del_flag from inbox where id = %1", true},
        {"damage report cancel, ticket changed", &T::reportCancel, "update inbox set ticket = 'T-B' where id = %1",
         "select ticket from inbox where id = %1", false},
        {"verification, risk changed", &T::reportVerify, "update inbox set risiko = 3 where id = %1",
         "select risiko from inbox where id = %1", true},
        {"verification, stamp changed", &T::reportVerify, "update inbox set laststatus_date = '2024-04-01' where id = %1",
         "select laststatus_date from inbox where id = %1", false},
        {"verification, cancelled by its author", &T::reportVerify, "update inbox set del_flag = 1 where id = %1",
         "select del_flag from inbox where id = %1", true},
        {"verification, marked for later", &T::reportVerify, "update inbox set status = 0 where id = %1",
         "select status from inbox where id = %1", true},
        {"verification, its inspection changed", &T::reportVerify, "update inbox set kontroll_id = 7 where id = %1",
         "select kontroll_id from inbox where id = %1", true},
        {"verification, deleted by another verifier", &T::reportVerify, "delete from inbox where id = %1",
         "select count(*) from inbox where id = %1", true, ReportGone},
        {"part booking, booked elsewhere", &T::partBooking,
         "insert into mandatparts (mandat_id, part_id, menge) values (%1, (select min(id) from teile), 4)",
         "select group_concat(menge) from mandatparts where mandat_id = %1", true, "Bauteil bereits eingetragen"},
        {"part booking, the order's ticket changed", &T::partBooking, "update mandate set ticket = 'T-B' where id = %1",
         "select ticket from mandate where id = %1", false},
        {"booking removal, removed elsewhere", &T::bookingRemoval, "delete from mandatparts where id = %1",
         "select count(*) from mandatparts where id = %1", true},
        {"booking removal, amount changed", &T::bookingRemoval, "update mandatparts set menge = 5 where id = %1",
         "select menge from mandatparts where id = %1", true},
        {"booking removal, the part's short text changed", &T::bookingRemoval, "update teile set kurztext = 'S 2'",
         "select kurztext from teile", false},
        {"unblock, released while confirming", &T::orderUnblock, "update mandate set status = 5, ticket = 'T-B' where id = %1",
         "select concat(status, ' ', ticket) from mandate where id = %1", true},
        {"unblock, bins counted while confirming", &T::orderUnblock, "update mandate set bincount = 5 where id = %1",
         "select bincount from mandate where id = %1", false},
        {"list close, reported elsewhere", &T::listClose,
         "update statuslisten set status = 1 where id = %1; update teile set bestand = bestand - 2",
         "select concat(status, ' ', (select bestand from teile)) from statuslisten where id = %1", true, ListChanged},
        {"list close, emptied and deleted elsewhere", &T::listClose,
         "delete from statuslistentry where statuslist_id = %1; delete from statuslisten where id = %1",
         "select concat(count(*), ' ', (select bestand from teile)) from statuslisten where id = %1", true, ListChanged},
        {"list close, an order's ticket changed", &T::listClose, "update mandate set ticket = 'T-B'",
         "select ticket from mandate", false},
        {"list close, emptied while asked", &T::listCloseWhileAsked, "delete from statuslistentry where statuslist_id = %1",
         "select concat(count(*), ' ', (select bestand from teile)) from statuslistentry where statuslist_id = %1", true,
         ListChangedWhileAsked},
        {"list close, an entry added while asked", &T::listCloseWhileAsked,
         "insert into statuslistentry (statuslist_id, mandat_id) values (%1, 0)",
         "select concat(count(*), ' ', (select bestand from teile)) from statuslistentry where statuslist_id = %1", true,
         ListChangedWhileAsked},
        {"list close, the booking changed while asked", &T::listCloseWhileAsked, "update mandatparts set menge = 4",
         "select concat(menge, ' ', (select bestand from teile)) from mandatparts", true, ListChangedWhileAsked},
        {"list close, the stock corrected while asked", &T::listCloseWhileAsked, "update teile set bestand = 9",
         "select bestand from teile", true, ListChangedWhileAsked},
        {"list close, an order's ticket changed while asked", &T::listCloseWhileAsked, "update mandate set ticket = 'T-B'",
         "select ticket from mandate", false},
        {"empty list delete, an entry added", &T::emptyListDelete,
         "insert into statuslistentry (statuslist_id, mandat_id) values (%1, 0)",
         "select count(*) from statuslistentry where statuslist_id = %1", true, ListChanged},
        {"empty list delete, deleted elsewhere", &T::emptyListDelete, "delete from statuslisten where id = %1",
         "select count(*) from statuslisten where id = %1", true, ListChanged},
        {"empty list delete, touched elsewhere", &T::emptyListDelete,
         "update statuslisten set update_date = '2026-01-01' where id = %1", "select count(*) from statuslisten where id = %1",
         false},
        {"entry removal, removed elsewhere", &T::listEntryRemoval, "delete from statuslistentry where statuslist_id = %1",
         "select count(*) from statuslistentry where statuslist_id = %1", true, ListChanged},
        {"entry removal, its order's ticket changed", &T::listEntryRemoval, "update mandate set ticket = 'T-B'",
         "select ticket from mandate", false},
        {"order delete, moved to another row while asked", &T::orderDelete,
         "update mandate set row_id = (select max(id) from anlagenrows) where id = %1",
         "select row_id from mandate where id = %1", true},
        {"order delete, moved to another bay while asked", &T::orderDelete, "update mandate set bay_index = 2 where id = %1",
         "select bay_index from mandate where id = %1", true},
        {"order delete, moved to another level while asked", &T::orderDelete,
         "update mandate set level = 'B', position = 'B1' where id = %1", "select position from mandate where id = %1", true},
        {"order delete, moved to another installation while asked", &T::orderDelete,
         "insert into anlagen (locid, bezeichnung) values (1, 'Halle 2'); "
         "update mandate set anlage_id = (select max(id) from anlagen), row_id = 0 where id = %1",
         "select anlage_id from mandate where id = %1", true},
        {"order delete, its clearing done while asked", &T::orderDelete,
         "update mandate set status = 2, emptying = 3 where id = %1", "select concat(status, ' ', emptying) from mandate where id = %1",
         true},
        {"order delete, blocked while asked", &T::orderDelete, "update mandate set status = 3 where id = %1",
         "select status from mandate where id = %1", true, OrderNotDeletable},
        {"order delete, the ticket changed while asked", &T::orderDelete, "update mandate set ticket = 'T-B' where id = %1",
         "select ticket from mandate where id = %1", false},
        {"order delete, the risk changed while asked", &T::orderDelete, "update mandate set risiko = 3 where id = %1",
         "select risiko from mandate where id = %1", false},
        {"clearing, bins changed while asked", &T::clearingWhileAsked, "update mandate set bins = 'F3' where id = %1",
         "select bins from mandate where id = %1", true, ClearingChanged},
        {"clearing, bins counted again while asked", &T::clearingWhileAsked,
         "update mandate set bincount = 3 where id = %1", "select bincount from mandate where id = %1", true, ClearingChanged},
        {"clearing, moved to another row while asked", &T::clearingWhileAsked,
         "update mandate set row_id = 0 where id = %1", "select row_id from mandate where id = %1", true, ClearingChanged},
        {"clearing, bins changed before the press", &T::clearing, "update mandate set bins = 'F3' where id = %1",
         "select bins from mandate where id = %1", true, ClearingChanged},
        {"clearing, confirmed elsewhere while asked", &T::clearingWhileAsked,
         "update statuslistentry set status = 1 where mandat_id = %1; update mandate set status = 2, emptying = 3 where id = %1",
         "select concat(status, ' ', emptying) from mandate where id = %1", true, ClearingDoneElsewhere},
        {"clearing, the ticket changed while asked", &T::clearingWhileAsked, "update mandate set ticket = 'T-B' where id = %1",
         "select ticket from mandate where id = %1", false},
        {"stock clear, booked out while asked", &T::stockClear, "update teile set bestand = 1 where id = %1",
         "select bestand from teile where id = %1", true, StockChanged},
        {"stock clear, the short text changed while asked", &T::stockClear, "update teile set kurztext = 'S 2' where id = %1",
         "select kurztext from teile where id = %1", false},
        {"clearing report, reported elsewhere", &T::clearingReport,
         "update statuslistentry set status = 1 where statuslist_id = %1; update statuslisten set status = 1 where id = %1",
         "select status from statuslisten where id = %1", true, ListChanged},
        {"clearing report, a clearing added elsewhere", &T::clearingReport,
         "insert into statuslistentry (statuslist_id, mandat_id) values (%1, 0)",
         "select count(*) from statuslistentry where statuslist_id = %1", false},
        // One command of A's own first, then B's change, then A's second command.
        {"group rename then rename, renamed", &T::groupRenameThenRename,
         "update teilegroups set bezeichnung = 'Leer B' where id = %1", "select bezeichnung from teilegroups where id = %1", true},
        {"group rename then rename, a part added", &T::groupRenameThenRename,
         "insert into teile (locid, bezeichnung, partgroup) values (1, 'Neu', %1)",
         "select count(*) from teile where partgroup = %1", false},
        {"group rename then delete, renamed", &T::groupRenameThenDelete,
         "update teilegroups set bezeichnung = 'Leer B' where id = %1", "select bezeichnung from teilegroups where id = %1", true},
        {"supplier edit then delete, renamed", &T::supplierEditThenDelete,
         "update lieferanten set name = 'Süd B' where id = %1", "select name from lieferanten where id = %1", true},
        {"supplier edit then delete, telephone changed", &T::supplierEditThenDelete,
         "update lieferanten set telefon = '1' where id = %1", "select telefon from lieferanten where id = %1", false},
        {"part edit then delete, renamed", &T::partEditThenDelete, "update teile set bezeichnung = 'Stütze B' where id = %1",
         "select bezeichnung from teile where id = %1", true},
        {"part edit then delete, stock booked", &T::partEditThenDelete, "update teile set bestand = 9 where id = %1",
         "select bestand from teile where id = %1", false},
        {"supplier removal then save, short text changed", &T::supplierRemovalThenSave,
         "update teile set kurztext = 'S B' where id = %1", "select kurztext from teile where id = %1", true},
        {"supplier removal then save, supplier set again", &T::supplierRemovalThenSave,
         "update teile set lieferant_id = (select min(id) from lieferanten) where id = %1",
         "select lieferant_id from teile where id = %1", true},
        {"supplier removal then save, stock booked", &T::supplierRemovalThenSave, "update teile set bestand = 9 where id = %1",
         "select bestand from teile where id = %1", false},
        {"entry removal twice, the second removed elsewhere", &T::entryRemovalTwice,
         "delete from statuslistentry where mandat_id = %1", "select count(*) from statuslistentry where mandat_id = %1", true,
         ListChanged},
        {"entry removal twice, the second's ticket changed", &T::entryRemovalTwice, "update mandate set ticket = 'T-B' where id = %1",
         "select ticket from mandate where id = %1", false},
        {"clearing twice, the second's bins changed", &T::clearingTwice, "update mandate set bins = 'F3' where id = %1",
         "select bins from mandate where id = %1", true, ClearingChanged},
        {"clearing twice, the second's ticket changed", &T::clearingTwice, "update mandate set ticket = 'T-B' where id = %1",
         "select ticket from mandate where id = %1", false},
        {"clearing twice, the second's bins changed before the first", &T::clearingTwice,
         "update mandate set bins = 'F3' where id = %1", "select bins from mandate where id = %1", false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the tables and stores fresh records, so no case sees what an earlier one left.
        addRecords();
        current = &c;
        // Cleared before each window, so a case whose window never calls elsewhere() skips the
        // check instead of comparing the previous case's query.
        keptQuery.clear();
        (this->*c.window)(c.refused);
        // The window has run; B's stored value must still read as it did right after B's change.
        if (!keptQuery.isEmpty()) {
            EXPECT_EQ(value(keptQuery).toString(), keptValue);
        }
    }
}

}  // namespace
