/*
 * Drives TReparaturClosedForm, the dialog that moves a repair order on, against a real test
 * database. Each test inserts an order with optional status-list entries and part bookings, shows
 * the dialog through open(), works its widgets and handlers in a script, and then reads the order
 * state, the list entries and the bookings back with SQL. A ScriptedInteraction holds the expected
 * messages and nested dialogs (part picker, amount dialog, login) with their answers, in the order
 * in which the dialog raises them. Several tests end by checking that none of them is left unused.
 */
#include "RepairsFixture.h"

#include "repairs/ReparaturClosed.h"
#include "repairs/ReparaturClosed_resstrings.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileBestand_resstrings.h"
#include "repairs/TeileList.h"

#include "core/Login.h"

#include "support/NoRightTexts.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;
using namespace MandateAction;

namespace {

// Item data in combo order, so a test can compare the offered actions exactly, order included.
QList<int> codes(const QComboBox* box)
{
    QList<int> values;
    for (int i = 0; i < box->count(); ++i)
        values << box->itemData(i).toInt();
    return values;
}

// findData gives -1 for a missing code, and setCurrentIndex(-1) then leaves no item selected
// instead of failing.
void choose(QComboBox* box, int code)
{
    box->setCurrentIndex(box->findData(code));
}

class ReparaturClosedTest : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        // rrepe and IsExpert live in the global CurrentUser, so TearDown sets them back for the
        // next test.
        CurrentUser.rrepe = 1;
        CurrentUser.IsExpert = true;
        group = insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("1, 'Rahmen'"));
        // Stock is 7 for part and 3 for part2. The cancel test checks that these values stay "7,3"
        // after bookings.
        part = insert(QStringLiteral("teile"), QStringLiteral("locid, bezeichnung, partgroup, public, expert, bestand"),
                      QStringLiteral("1, 'Stütze', %1, 1, 0, 7").arg(group));
        part2 = insert(QStringLiteral("teile"), QStringLiteral("locid, bezeichnung, partgroup, public, expert, bestand"),
                       QStringLiteral("1, 'Traverse', %1, 1, 0, 3").arg(group));
        dialog = std::make_unique<TReparaturClosedForm>();
        // The picker, amount and login forms are created with the dialog as parent, so they exist
        // before it is shown.
        new TTeileListForm(dialog.get());
        new TTeileBestandForm(dialog.get());
        new TLoginForm(dialog.get());
    }
    void TearDown() override
    {
        dialog.reset();
        // These globals are restored, radmin included, because the unblock test sets up users with
        // it and changes IsExpert.
        CurrentUser.IsExpert = false;
        CurrentUser.rrepe = 0;
        CurrentUser.radmin = 0;
        RepairsFixture::TearDown();
    }

    // Every order has risk 2, position 'A1' and ticket 'T1', and points at the fixture's group and
    // part. The read-only test relies on 'T1' staying unchanged.
    int addOrder(int vlist, int status, int emptying, int repdone = 0)
    {
        return insert(QStringLiteral("mandate"),
                      QStringLiteral("locid, vlist, status, emptying, risiko, repdone, group_id, bauteil_id, position, ticket"),
                      QStringLiteral("1, %1, %2, %3, 2, %4, %5, %6, 'A1', 'T1'")
                          .arg(vlist).arg(status).arg(emptying).arg(repdone).arg(group).arg(part));
    }
    // For an open list (listStatus 0) the site's existing open list of that type is reused.
    // value() gives a null QVariant when there is no row, its toInt() is 0, and a new list is then
    // inserted. A closed list is always inserted anew.
    static void addEntry(int order, int typ, int listStatus, int entryStatus = 0)
    {
        // A site has one open list per type.
        const int open = listStatus == 0 ? value(QStringLiteral("select id from statuslisten where locid = 1 and typ = %1 and status = 0")
                                                     .arg(typ)).toInt()
                                         : 0;
        const int list = open > 0 ? open : insert(QStringLiteral("statuslisten"), QStringLiteral("locid, typ, status"),
                                                  QStringLiteral("1, %1, %2").arg(typ).arg(listStatus));
        insert(QStringLiteral("statuslistentry"), QStringLiteral("statuslist_id, mandat_id, status"),
               QStringLiteral("%1, %2, %3").arg(list).arg(order).arg(entryStatus));
    }
    // Writes the booking row directly, leaving the stock column of teile untouched.
    static void book(int order, int partId, int amount)
    {
        insert(QStringLiteral("mandatparts"), QStringLiteral("mandat_id, part_id, menge"),
               QStringLiteral("%1, %2, %3").arg(order).arg(partId).arg(amount));
    }
    // The order's list entries as "list type/list status/entry status", by type and list status.
    static QString entries(int order)
    {
        // An order with no entries yields SQL NULL, which reads as an empty string. Two entries
        // read e.g. "0/1/0 4/0/0".
        return value(QStringLiteral("select group_concat(concat(sl.typ, '/', sl.status, '/', sle.status) "
                                    "order by sl.typ, sl.status separator ' ') from statuslistentry sle "
                                    "join statuslisten sl on sl.id = sle.statuslist_id where sle.mandat_id = %1")
                         .arg(order))
            .toString();
    }
    static QString orderState(int order)
    {
        // For example "1/0/2". A status of -1 shows as "1/-1/1".
        return value(QStringLiteral("select concat(vlist, '/', status, '/', emptying) from mandate where id = %1").arg(order))
            .toString();
    }
    // Shows the dialog on the order and lets the script work in it; the dialog's result, or -1
    // while it is still open.
    int open(int order, ScriptedInteraction&, const std::function<void(TReparaturClosedForm&)>& script)
    {
        // The dialog reads the order to show from this global when it is shown, so it must be set
        // before show().
        ReparaturMandateID = order;
        // Clears the result of an earlier open so that a stale value is not taken for this one.
        dialog->setResult(-1);
        dialog->show();
        // show() does not block, so the script runs at once while the dialog is on screen.
        script(*dialog);
        // A dialog still visible has not finished, which is reported as -1 whatever result()
        // holds.
        const int result = dialog->isVisible() ? -1 : dialog->result();
        // Hiding it lets the next open() start from a hidden dialog even when the script left it
        // open.
        dialog->hide();
        return result;
    }

    int group = 0;
    int part = 0;
    int part2 = 0;
    std::unique_ptr<TReparaturClosedForm> dialog;
};

TEST_F(ReparaturClosedTest, EachActionMovesTheOrderAndItsListsAsTheStateMachineSays)
{
    struct Case {
        const char* name;
        int vlist, status, emptying;
        bool parts;
        std::vector<std::pair<int, int>> lists;  // entries before: list type, list status
        QList<int> offered;
        int listChoice;   // -1: untouched
        int clearing;     // -1: untouched
        int action;
        const char* message;  // expected information, empty for none
        const char* state;    // vlist/status/emptying after
        const char* entries;  // after
    };
    // For example, "repaired from 0" starts with open lists of types 0 and 2 and a status-1 list
    // of type 0. The open clearing entries are dropped, the status-1 entry stays and an open
    // type-4 entry is added, giving "0/1/0 4/0/0". Status becomes 4 ("1/4/2").
    const Case cases[] = {
        {"clearing needed", 1, -1, 1, false, {}, {NoChange, ClearingNeeded, Repaired}, -1, -1, ClearingNeeded, "", "1/0/2", "0/0/0"},
        {"no change", 1, 0, 2, false, {{0, 0}}, {NoChange, Repaired}, -1, -1, NoChange, "", "1/0/2", "0/0/0"},
        {"repaired from 0 removes open clearing entries", 1, 0, 2, true, {{0, 0}, {2, 0}, {0, 1}}, {NoChange, Repaired},
         -1, -1, Repaired, "Auftrag erfolgreich abgeschlossen", "1/4/2", "0/1/0 4/0/0"},
        {"repaired from 2 keeps open entries", 1, 2, 3, true, {{1, 0}}, {NoChange, ClearAgain, Block, Repaired}, -1, -1,
         Repaired, "Auftrag erfolgreich abgeschlossen", "1/4/3", "1/0/0 4/0/0"},
        {"clear again marks reported entries done", 1, 1, 2, false, {{0, 1}}, {NoChange, ClearAgain, ClearingDone, Repaired},
         -1, -1, ClearAgain, "", "1/0/2", "0/1/1 2/0/0"},
        {"clearing done", 1, 1, 2, false, {{0, 1}}, {NoChange, ClearAgain, ClearingDone, Repaired}, -1, -1, ClearingDone, "",
         "1/2/3", "0/1/0 1/0/0"},
        {"block a repair order", 1, 2, 3, false, {}, {NoChange, ClearAgain, Block, Repaired}, -1, -1, Block, "", "1/3/3", ""},
        {"unblock a repair order", 1, 3, 3, false, {}, {NoChange, Unblock}, -1, -1, Unblock, "", "1/2/3", ""},
        {"block an observation", 0, -1, 1, false, {}, {NoChange, Block}, -1, -1, Block, "", "0/3/1", ""},
        {"unblock an observation", 0, 3, 1, false, {}, {NoChange, Unblock}, -1, -1, Unblock, "", "0/-1/1", ""},
        {"observation to repair, clearing needed", 0, -1, 0, false, {}, {NoChange, Block}, 1, 2, MakeRepairOrder, "", "1/0/2",
         "0/0/0"},
        {"observation to repair, clearing done", 0, -1, 0, false, {}, {NoChange, Block}, 1, 3, MakeRepairOrder, "", "1/2/3",
         "1/0/0"},
        {"observation to repair, no clearing", 0, -1, 0, false, {}, {NoChange, Block}, 1, 1, MakeRepairOrder, "", "1/-1/1",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own order. Open lists are shared between the orders, which is
        // harmless because entries() filters by order id.
        const int order = addOrder(c.vlist, c.status, c.emptying);
        for (const auto& [typ, listStatus] : c.lists)
            addEntry(order, typ, listStatus);
        // Booking a part keeps Repaired from asking about completing without parts. The next test
        // covers that question.
        if (c.parts)
            book(order, part, 2);
        ScriptedInteraction ui;
        // An empty expected text means no information message is queued for the case.
        if (*c.message)
            ui.expectMessage(QString::fromUtf8(c.message));
        const int result = open(order, ui, [&](TReparaturClosedForm& d) {
            EXPECT_EQ(codes(d.ComboBox_SetStatus), c.offered);
            if (c.listChoice >= 0) {
                choose(d.ComboBox_SetRepListe, c.listChoice);
                // The change handler is called directly after the programmatic selection. For an
                // observation, picking a repair list narrows the actions to NoChange and
                // MakeRepairOrder.
                d.ComboBox_SetRepListeChange();
                EXPECT_EQ(codes(d.ComboBox_SetStatus), (QList<int>{NoChange, MakeRepairOrder}));
            }
            // The clearing choice decides the result. 2 gives "1/0/2" with an open type-0 entry, 3
            // gives "1/2/3" with a type-1 entry, and 1 gives "1/-1/1" with no entry.
            if (c.clearing >= 0)
                choose(d.ComboBox_Empty, c.clearing);
            choose(d.ComboBox_SetStatus, c.action);
            // BitBtn1Click is the save handler. Every case expects it to write and close with
            // ResultSaved.
            d.BitBtn1Click();
        });
        EXPECT_EQ(result, TReparaturClosedForm::ResultSaved);
        EXPECT_EQ(orderState(order), QLatin1String(c.state));
        EXPECT_EQ(entries(order), QLatin1String(c.entries));
    }
}

// With no parts booked, Yes removes the open type-1 entry, leaving only "4/0/0". In the table case
// with parts, the same starting state keeps "1/0/0".
TEST_F(ReparaturClosedTest, RepairedWithoutPartsAsksAndYesClearsEveryOpenList)
{
    const int order = addOrder(1, 2, 3);
    addEntry(order, 1, 0);
    ScriptedInteraction ui;
    ui.expectMessage(rscompletewithoutparts, Answer::Yes);
    const int result = open(order, ui, [&](TReparaturClosedForm& d) {
        choose(d.ComboBox_SetStatus, Repaired);
        d.BitBtn1Click();
    });
    EXPECT_EQ(result, TReparaturClosedForm::ResultSaved);
    EXPECT_EQ(orderState(order), QLatin1String("1/4/3"));
    EXPECT_EQ(entries(order), QLatin1String("4/0/0"));
}

// Answering No opens the part picker instead of saving. Cancelling the picker leaves the dialog
// open with nothing written, so it is then left through the discard question.
TEST_F(ReparaturClosedTest, RepairedWithoutPartsAnsweredNoOpensThePickerAndWritesNoAction)
{
    const int order = addOrder(1, 0, 2);
    ScriptedInteraction ui;
    ui.expectMessage(rscompletewithoutparts, Answer::No);
    ui.expectDialog(TTeileListForm::ResultCancel, QStringLiteral("TeileListForm"));
    const int result = open(order, ui, [&](TReparaturClosedForm& d) {
        choose(d.ComboBox_SetStatus, Repaired);
        d.BitBtn1Click();
        EXPECT_TRUE(d.isVisible());
        ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), Answer::Yes);  // the status chosen is not saved
        d.BitBtn2->click();
    });
    EXPECT_EQ(result, TReparaturClosedForm::ResultCancel);
    EXPECT_EQ(orderState(order), QLatin1String("1/0/2"));
    EXPECT_EQ(entries(order), QString());
}

// Status 4, status 5, repdone 1 at status 2, and a user without rights all open read-only. The
// trace value is status*10+repdone, e.g. 21 for the repdone case.
TEST_F(ReparaturClosedTest, OrdersThatAreDoneOpenReadOnlyAndCloseWithoutWriting)
{
    struct Case {
        int status, repdone;
        bool rights;
    };
    for (const Case c : {Case{4, 0, true}, Case{5, 0, true}, Case{2, 1, true}, Case{0, 0, false}}) {
        SCOPED_TRACE(c.status * 10 + c.repdone);
        CurrentUser.IsExpert = c.rights;
        CurrentUser.rrepe = c.rights ? 1 : 0;
        const int order = addOrder(1, c.status, 2, c.repdone);
        book(order, part, 1);
        ScriptedInteraction ui;
        const int result = open(order, ui, [&](TReparaturClosedForm& d) {
            EXPECT_TRUE(d.ReadOnly());
            EXPECT_EQ(d.BitBtn1->text(), rsclose.text());
            EXPECT_FALSE(d.BitBtn2->isVisibleTo(&d));
            EXPECT_FALSE(d.ToolButton_AddPart->isEnabled());
            EXPECT_FALSE(d.ToolButton_EditPart->isEnabled());
            EXPECT_FALSE(d.ComboBox_SetStatus->isEnabled());
            d.Edit_Ticket->setText(QStringLiteral("changed"));
            // In read-only mode the first button only closes. The ticket typed here must not reach
            // the database, and laststatus_date stays NULL.
            d.BitBtn1Click();
        });
        EXPECT_EQ(result, TReparaturClosedForm::ResultClosed);
        EXPECT_TRUE(value(QStringLiteral("select laststatus_date from mandate where id = %1").arg(order)).isNull());
        EXPECT_EQ(value(QStringLiteral("select ticket from mandate where id = %1").arg(order)).toString(), QLatin1String("T1"));
    }
}

TEST_F(ReparaturClosedTest, UnblockByAnUnprivilegedUserNeedsAValidConfirmer)
{
    // Without expert rights, unblocking asks for a confirming login. Each case adds an order and a
    // ScriptedInteraction of its own.
    CurrentUser.IsExpert = false;
    const int admin = addUser(QStringLiteral("admin"), QStringLiteral("radmin = 1"));
    const int plain = addUser(QStringLiteral("plain"));
    const int gone = addUser(QStringLiteral("gone"), QStringLiteral("radmin = 1, disact = 1"));
    struct Case {
        const char* name;
        int confirmer;  // 0: the login dialog is cancelled
        QString message;
        bool unblocked;
    };
    // A plain user lacks radmin and the deactivated one has disact = 1, so both get the same
    // no-right message. Only the active administrator unblocks, changing "1/3/3" to "1/2/3".
    const Case cases[] = {
        {"cancelled", 0, "", false},
        {"without the right", plain, testsupport::noRightMessage({&TUser::radmin}, true), false},
        {"deactivated", gone, testsupport::noRightMessage({&TUser::radmin}, true), false},
        {"administrator", admin, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int order = addOrder(1, 3, 3);
        ScriptedInteraction ui;
        ui.expectDialog([&](QDialog& d) {
            // LoginMode 1 is the mode the dialog uses for this confirmation. The script reports
            // the confirmer through LoginAuthUserID before accepting.
            EXPECT_EQ(LoginMode, 1);
            if (c.confirmer == 0) {
                d.done(TLoginForm::ResultCancelled);
                return;
            }
            LoginAuthUserID = c.confirmer;
            d.done(QDialog::Accepted);
        }, QStringLiteral("LoginForm"));
        if (!c.message.isEmpty())
            ui.expectMessage(c.message);
        const int result = open(order, ui, [&](TReparaturClosedForm& d) {
            choose(d.ComboBox_SetStatus, Unblock);
            d.BitBtn1Click();
            // A refused unblock leaves the dialog open. It is then cancelled so that the case ends
            // with ResultCancel and the order unchanged.
            if (d.isVisible()) {
                ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), Answer::Yes);  // the status chosen is not saved
                d.BitBtn2->click();
            }
        });
        EXPECT_EQ(result, c.unblocked ? TReparaturClosedForm::ResultSaved : TReparaturClosedForm::ResultCancel);
        EXPECT_EQ(orderState(order), QLatin1String(c.unblocked ? "1/2/3" : "1/3/3"));
    }
}

TEST_F(ReparaturClosedTest, AnOrderDeletedMeanwhileIsNotWrittenAgain)
{
    const int order = addOrder(1, 0, 2);
    ScriptedInteraction ui;
    ui.expectMessage(rsordergone);
    const int result = open(order, ui, [&](TReparaturClosedForm& d) {
        // The row is deleted while the dialog shows it. Saving must then report rsordergone and
        // neither re-create the order nor add list entries.
        db->exec(QStringLiteral("delete from mandate where id = %1").arg(order));
        choose(d.ComboBox_SetStatus, Repaired);
        d.BitBtn1Click();
    });
    EXPECT_EQ(result, TReparaturClosedForm::ResultCancel);
    EXPECT_EQ(count(QStringLiteral("mandate where id = %1").arg(order)), 0);
    EXPECT_EQ(count(QStringLiteral("statuslistentry where mandat_id = %1").arg(order)), 0);
}

TEST_F(ReparaturClosedTest, NoChangeSavesTheEditsAndKeepsOrRemovesThePicture)
{
    const int order = addOrder(1, 0, 2);
    db->exec(QStringLiteral("update mandate set picture = 'JPEGDATA' where id = %1").arg(order));
    AppConfig.TicketUrl = QStringLiteral("https://tickets.example");
    ScriptedInteraction ui;
    EXPECT_EQ(open(order, ui, [&](TReparaturClosedForm& d) {
                  // On leaving the ticket field, the configured ticket address prefix and the
                  // trailing space are removed, leaving "/123". The save then trims " 123 " to
                  // "123".
                  d.Edit_Ticket->setText(QStringLiteral("https://tickets.example/123 "));
                  d.Edit_TicketExit();
                  EXPECT_EQ(d.Edit_Ticket->text(), QLatin1String("/123"));
                  d.Edit_Ticket->setText(QStringLiteral(" 123 "));
                  d.BitBtn1Click();
              }),
              TReparaturClosedForm::ResultSaved);
    EXPECT_EQ(value(QStringLiteral("select ticket from mandate where id = %1").arg(order)).toString(), QLatin1String("123"));
    // The stored picture survives a save that did not touch it, and laststatus_user becomes the
    // current user.
    EXPECT_EQ(value(QStringLiteral("select picture from mandate where id = %1").arg(order)).toByteArray(), QByteArray("JPEGDATA"));
    EXPECT_EQ(value(QStringLiteral("select laststatus_user from mandate where id = %1").arg(order)).toInt(), CurrentUser.Id);

    EXPECT_EQ(open(order, ui, [&](TReparaturClosedForm& d) {
                  // The second open removes the picture and saves. The column becomes NULL while
                  // the order state stays "1/0/2".
                  d.ToolButton_DelImageClick();
                  d.BitBtn1Click();
              }),
              TReparaturClosedForm::ResultSaved);
    EXPECT_TRUE(value(QStringLiteral("select picture from mandate where id = %1").arg(order)).isNull());
    EXPECT_EQ(orderState(order), QLatin1String("1/0/2"));
    // AppConfig is global, so the ticket prefix is cleared for the following tests.
    AppConfig.TicketUrl.clear();
}

TEST_F(ReparaturClosedTest, RedRiskPreselectsNecessaryClearing)
{
    const int order = addOrder(1, -1, 0);
    ScriptedInteraction ui;
    open(order, ui, [&](TReparaturClosedForm& d) {
        // The order starts with emptying 0, status -1, and the clearing box can be edited.
        EXPECT_TRUE(d.ComboBox_Empty->isEnabled());
        choose(d.ComboBox_Risiko, 3);
        // The handler is called directly after each risk change. Risk 3 preselects clearing 2 and
        // risk 1 preselects 1.
        d.ComboBox_RisikoChange();
        EXPECT_EQ(d.ComboBox_Empty->currentData().toInt(), 2);
        choose(d.ComboBox_Risiko, 1);
        d.ComboBox_RisikoChange();
        EXPECT_EQ(d.ComboBox_Empty->currentData().toInt(), 1);
        ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), Answer::Yes);
        d.BitBtn2->click();
    });
}

// The booked parts.

// Picks the part in the picker.
ScriptedInteraction::DialogScript pick(int partId)
{
    // Returns a part through the global result id and ResultOk, without using the picker's list.
    return [partId](QDialog& d) {
        TeileListResultID = partId;
        d.done(TTeileListForm::ResultOk);
    };
}

// Chooses the part in the picker's list and presses its OK, as the person does.
ScriptedInteraction::DialogScript chooseInPicker(int partId)
{
    // ASSERT_TRUE inside the lambda returns from the lambda, so the OK click is skipped when the
    // part is not in the picker's query.
    return [partId](QDialog& d) {
        auto& picker = static_cast<TTeileListForm&>(d);
        ASSERT_TRUE(picker.ZQuery.locate(QStringLiteral("tid"), partId));
        picker.BitBtn1->click();
    };
}

// Types the amount into the amount dialog and confirms it.
ScriptedInteraction::DialogScript amount(const QString& typed, int* shownAtOpening = nullptr)
{
    // Records the amount shown when the dialog opens, then types the given text and confirms
    // through the dialog's own handler.
    return [typed, shownAtOpening](QDialog& d) {
        auto& form = static_cast<TTeileBestandForm&>(d);
        if (shownAtOpening)
            *shownAtOpening = form.Edit1->text().toInt();
        form.Edit1->setText(typed);
        form.BitBtn1Click();
    };
}

// The first add books the part at once with amount 0; the amount dialog opened showing 1. The
// second add of the same part gives rspartbooked and no second row. Stock stays 7, and leaving
// needs the close question because a booking is stored.
TEST_F(ReparaturClosedTest, PartsAreBookedAtOnceAndADuplicateIsRefused)
{
    const int order = addOrder(1, 0, 2);
    ScriptedInteraction ui;
    int shown = -1;
    ui.expectDialog(pick(part), QStringLiteral("TeileListForm"));
    ui.expectDialog(amount(QStringLiteral("0"), &shown), QStringLiteral("TeileBestandForm"));
    ui.expectDialog(pick(part), QStringLiteral("TeileListForm"));
    ui.expectMessage(rspartbooked);
    ui.expectMessageContaining(rsclosewindowquestion, Answer::Yes);
    const int result = open(order, ui, [&](TReparaturClosedForm& d) {
        EXPECT_TRUE(d.ToolButton_AddPart->isEnabled());
        EXPECT_FALSE(d.ToolButton_EditPart->isEnabled());
        EXPECT_FALSE(d.ToolButton_DelPart->isEnabled());
        d.ToolButton_AddPartClick();
        // Both globals equal the fixture's group and part, which are also the order's group_id and
        // bauteil_id.
        EXPECT_EQ(TeileListGroupID, group);
        EXPECT_EQ(TeileListPartID, part);
        EXPECT_TRUE(d.ToolButton_EditPart->isEnabled());
        d.ToolButton_AddPartClick();
        d.BitBtn2->click();
    });
    EXPECT_EQ(result, TReparaturClosedForm::ResultCancel);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(count(QStringLiteral("mandatparts where mandat_id = %1").arg(order)), 1);
    EXPECT_EQ(value(QStringLiteral("select menge from mandatparts where mandat_id = %1").arg(order)).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select bestand from teile where id = %1").arg(part)).toInt(), 7);
}

// part2 is booked with 3 before the dialog opens. The script books part with 2 and removes part2,
// so the question names "2 x Stütze" and "Traverse entfernt".
TEST_F(ReparaturClosedTest, CancelNamesThePartChangesThatStayAndNoKeepsTheWindowOpen)
{
    const int order = addOrder(1, 0, 2);
    book(order, part2, 3);
    const QString question = QStringLiteral("Diese Änderungen an den Bauteilen des Auftrags sind schon gespeichert und bleiben "
                                            "es auch nach dem Abbruch:\n2 x Stütze\nTraverse entfernt\n\nFenster trotzdem schließen?");
    const QString bookings = QStringLiteral("select group_concat(concat(part_id, ':', menge) order by part_id) from mandatparts where mandat_id = %1").arg(order);
    const QString stock = QStringLiteral("select group_concat(bestand order by id) from teile");
    const struct {
        const char* way;
        std::function<void(TReparaturClosedForm&)> cancel;
    } ways[] = {
        {"Abbruch", [](TReparaturClosedForm& d) { d.BitBtn2->click(); }},
        {"Escape", [](TReparaturClosedForm& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button", [](TReparaturClosedForm& d) { d.close(); }},
    };
    ScriptedInteraction ui;
    ui.expectDialog(chooseInPicker(part), QStringLiteral("TeileListForm"));
    ui.expectDialog(amount(QStringLiteral("2")), QStringLiteral("TeileBestandForm"));
    ui.expectMessage(QStringLiteral("3 x „Traverse“: Soll das Bauteil gelöscht werden?"), Answer::Yes);
    // One No for each cancel way, each of which keeps the window, then a Yes for the final
    // Abbruch.
    for (size_t i = 0; i < std::size(ways); ++i)
        ui.expectMessage(question, Answer::No);
    ui.expectMessage(question, Answer::Yes);
    const int result = open(order, ui, [&](TReparaturClosedForm& d) {
        // Before any change of parts, nothing is asked.
        ASSERT_TRUE(d.ZQuery_PartList.locate(QStringLiteral("part_id"), part2));
        d.ToolButton_AddPartClick();
        ASSERT_TRUE(d.ZQuery_PartList.locate(QStringLiteral("part_id"), part2));
        d.ToolButton_DelPartClick();
        const QString booked = value(bookings).toString();
        ASSERT_EQ(booked, QStringLiteral("%1:2").arg(part));
        for (const auto& w : ways) {
            w.cancel(d);
            EXPECT_TRUE(d.isVisible()) << w.way;
            EXPECT_EQ(value(bookings).toString(), booked) << w.way;
            // Bookings are stored at once and cancelling does not undo them. Stock stays at part 7
            // and part2 3 all the same.
            EXPECT_EQ(value(stock).toString(), "7,3") << w.way;
        }
        d.BitBtn2->click();
    });
    EXPECT_EQ(result, TReparaturClosedForm::ResultCancel);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(value(bookings).toString(), QStringLiteral("%1:2").arg(part)) << "what the window stored stays";

    // Shown again, the window starts without stored changes: it closes without the question.
    ScriptedInteraction again;
    // No expectations are queued here, so the window must close without any question.
    EXPECT_EQ(open(order, again, [](TReparaturClosedForm& d) { d.BitBtn2->click(); }), TReparaturClosedForm::ResultCancel);
}

// A picture chosen in the file dialog, or the stored one removed, is an edit: leaving asks first.
TEST_F(ReparaturClosedTest, AChosenOrRemovedPictureIsAChangeThatCancelAsksAbout)
{
    QTemporaryDir dir;
    // A real JPEG is written so that the scripted file dialog hands the dialog an existing image
    // file.
    const QString jpeg = dir.filePath("schaden.jpg");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(jpeg, "JPEG"));
    const int order = addOrder(1, 0, 2);
    ScriptedInteraction ui;
    EXPECT_EQ(open(order, ui, [&](TReparaturClosedForm& d) {
        ui.expectOpenFile(jpeg);
        d.ToolButton_AddImage->click();
        ui.expectMessage("Änderungen verwerfen?", Answer::No);
        QTest::keyClick(&d, Qt::Key_Escape);
        ASSERT_TRUE(d.isVisible()) << "No keeps the window with the picture";
        d.ToolButton_DelImage->click();
        // Removing the just-chosen picture brings the order back to no picture, so leaving asks
        // nothing and nothing is stored.
        d.BitBtn2->click();  // back to no picture: nothing to lose
    }), TReparaturClosedForm::ResultCancel);
    EXPECT_TRUE(value(QStringLiteral("select picture from mandate where id = %1").arg(order)).isNull());

    // The image bytes are stored as a hex literal so that the second open starts with a picture.
    db->exec(QStringLiteral("update mandate set picture = 0x%1 where id = %2")
                 .arg(QString::fromLatin1(testsupport::readFile(jpeg).toHex()))
                 .arg(order));
    EXPECT_EQ(open(order, ui, [&](TReparaturClosedForm& d) {
        d.ToolButton_DelImage->click();
        ui.expectMessage("Änderungen verwerfen?", Answer::Yes);
        d.BitBtn2->click();
    }), TReparaturClosedForm::ResultCancel);
    // Yes to the discard question drops only the removal, and the stored picture stays.
    EXPECT_FALSE(value(QStringLiteral("select picture from mandate where id = %1").arg(order)).isNull()) << "kept";
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

// The question compares each part's amount at opening with its amount now, ignoring the steps in
// between. A change from 2 to 5 to 4 reads "Stütze: 2 x → 4 x", and 2 to 3 and back to 2 asks
// nothing.
TEST_F(ReparaturClosedTest, CancelNamesEachPartsBookingBeforeAndNowNotTheSteps)
{
    enum Step { Add, Change, Remove };
    const struct {
        const char* what;
        int bookedBefore;  // 0: not booked when the window opens
        std::vector<std::pair<Step, int>> steps;
        const char* lines;  // nullptr: nothing to name, no question
    } cases[] = {
        {"booked here, 2 then 3 then 2", 0, {{Add, 2}, {Change, 3}, {Change, 2}}, "2 x Stütze"},
        {"booked before, 2 then 3 then back to 2", 2, {{Change, 3}, {Change, 2}}, nullptr},
        {"booked before, 2 then 5 then 4", 2, {{Change, 5}, {Change, 4}}, "Stütze: 2 x → 4 x"},
        {"booked here and removed again", 0, {{Add, 2}, {Remove, 0}}, nullptr},
        {"booked before, removed and booked again as before", 3, {{Remove, 0}, {Add, 3}}, nullptr},
        {"booked before, removed", 4, {{Change, 1}, {Remove, 0}}, "Stütze entfernt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int order = addOrder(1, 0, 2);
        if (c.bookedBefore > 0)
            book(order, part, c.bookedBefore);
        ScriptedInteraction ui;
        // Tracks the last amount typed, because the delete question names the amount booked at
        // that moment.
        int booked = c.bookedBefore;  // the amount the removal names
        for (const auto& [step, n] : c.steps) {
            if (step == Add)
                ui.expectDialog(chooseInPicker(part), QStringLiteral("TeileListForm"));
            // Remove expects the delete question. Add and Change both expect the amount dialog,
            // and Add is preceded by the picker.
            if (step == Remove) {
                ui.expectMessage(QStringLiteral("%1 x „Stütze“: Soll das Bauteil gelöscht werden?").arg(booked), Answer::Yes);
            } else {
                ui.expectDialog(amount(QString::number(n)), QStringLiteral("TeileBestandForm"));
                booked = n;
            }
        }
        if (c.lines)
            ui.expectMessage(rspartsstaybooked.text() + u'\n' + QString::fromUtf8(c.lines) + QStringLiteral("\n\n")
                                 + rsclosewindowquestion.text(),
                             Answer::Yes);
        const int result = open(order, ui, [&](TReparaturClosedForm& d) {
            for (const auto& [step, n] : c.steps) {
                if (step == Add)
                    d.ToolButton_AddPartClick();
                else if (step == Change)
                    d.ToolButton_EditPartClick();
                else
                    d.ToolButton_DelPartClick();
            }
            d.BitBtn2->click();
        });
        EXPECT_EQ(result, TReparaturClosedForm::ResultCancel);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
}

TEST_F(ReparaturClosedTest, CancelNamesTheBookingAsStoredNowWhenAnotherWorkstationChangedIt)
{
    const int order = addOrder(1, 0, 2);
    ScriptedInteraction ui;
    ui.expectDialog(chooseInPicker(part), QStringLiteral("TeileListForm"));
    ui.expectDialog(amount(QStringLiteral("2")), QStringLiteral("TeileBestandForm"));
    ui.expectMessage(rspartsstaybooked.text() + QStringLiteral("\n5 x Stütze\n\n") + rsclosewindowquestion.text(), Answer::Yes);
    open(order, ui, [&](TReparaturClosedForm& d) {
        d.ToolButton_AddPartClick();
        // The amount is changed behind the dialog's back. The question names the stored 5, not the
        // 2 typed here.
        db->exec(QStringLiteral("update mandatparts set menge = 5 where mandat_id = %1").arg(order));
        d.BitBtn2->click();
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(ReparaturClosedTest, ChangingAnAmountUpdatesOrOnZeroAsksToDelete)
{
    const int order = addOrder(1, 0, 2);
    book(order, part, 4);
    const QString amountSql = QStringLiteral("select menge from mandatparts where mandat_id = %1").arg(order);
    ScriptedInteraction ui;
    int shown = -1;
    ui.expectDialog(amount(QStringLiteral("6"), &shown), QStringLiteral("TeileBestandForm"));
    ui.expectDialog(amount(QStringLiteral("0")), QStringLiteral("TeileBestandForm"));
    // The amount changes from 4 (shown at opening) to 6. Typing 0 combines rsamountneeded with the
    // delete question, and No keeps 6. A second 0 answered Yes deletes the booking, after which
    // DelPart is disabled.
    ui.expectMessage(rsamountneeded.text() + QStringLiteral("\n\r") + QStringLiteral("6 x „Stütze“: Soll das Bauteil gelöscht werden?"), Answer::No);
    ui.expectDialog(amount(QStringLiteral("0")), QStringLiteral("TeileBestandForm"));
    ui.expectMessageContaining(QStringLiteral("6 x „Stütze“: Soll das Bauteil gelöscht werden?"), Answer::Yes);
    ui.expectMessageContaining(rsclosewindowquestion, Answer::Yes);
    open(order, ui, [&](TReparaturClosedForm& d) {
        d.ToolButton_EditPartClick();
        EXPECT_EQ(value(amountSql).toInt(), 6);
        d.ToolButton_EditPartClick();
        EXPECT_EQ(value(amountSql).toInt(), 6);
        d.ToolButton_EditPartClick();
        EXPECT_FALSE(d.ToolButton_DelPart->isEnabled());
        d.BitBtn2->click();
    });
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(count(QStringLiteral("mandatparts where mandat_id = %1").arg(order)), 0);
}

TEST_F(ReparaturClosedTest, DeletingABookingAsksFirstAndThePickerStartsOnTheSelectedBooking)
{
    const int order = addOrder(1, 0, 2);
    book(order, part2, 3);
    ScriptedInteraction ui;
    ui.expectDialog(TTeileListForm::ResultCancel, QStringLiteral("TeileListForm"));
    ui.expectMessage(QStringLiteral("3 x „Traverse“: Soll das Bauteil gelöscht werden?"), Answer::No);
    ui.expectMessage(QStringLiteral("3 x „Traverse“: Soll das Bauteil gelöscht werden?"), Answer::Yes);
    ui.expectMessageContaining(rsclosewindowquestion, Answer::Yes);
    open(order, ui, [&](TReparaturClosedForm& d) {
        d.ToolButton_AddPartClick();
        // The picker starts on the selected booking's part. It is cancelled, so nothing is booked.
        EXPECT_EQ(TeileListPartID, part2);
        d.ToolButton_DelPartClick();
        // No keeps the booking. The following Yes removes it, which makes the close question
        // necessary.
        EXPECT_EQ(count(QStringLiteral("mandatparts where mandat_id = %1").arg(order)), 1);
        d.ToolButton_DelPartClick();
        d.BitBtn2->click();
    });
    EXPECT_EQ(count(QStringLiteral("mandatparts where mandat_id = %1").arg(order)), 0);
}

// Released on another workstation while the dialog shows it editable: no booking changes.
TEST_F(ReparaturClosedTest, BookedPartsOfAnOrderReleasedMeanwhileStayAsTheyAre)
{
    const int order = addOrder(1, 2, 3);
    const QString bookings = QStringLiteral("select group_concat(concat(part_id, 'x', menge) order by id) from mandatparts "
                                            "where mandat_id = %1")
                                 .arg(order);
    ScriptedInteraction ui;
    ui.expectDialog(chooseInPicker(part), QStringLiteral("TeileListForm"));
    ui.expectDialog(amount(QStringLiteral("2")), QStringLiteral("TeileBestandForm"));
    ui.expectMessage(rsorderchanged);
    ui.expectDialog(amount(QStringLiteral("9")), QStringLiteral("TeileBestandForm"));
    ui.expectMessage(rsorderchanged);
    ui.expectMessage(QStringLiteral("3 x „Traverse“: Soll das Bauteil gelöscht werden?"), Answer::Yes);
    ui.expectMessage(rsorderchanged);
    open(order, ui, [&](TReparaturClosedForm& d) {
        ASSERT_TRUE(d.ToolButton_AddPart->isEnabled());
        // Another workstation releases the order while it still shows as editable. The add, edit
        // and delete each still run their dialogs, but each ends with rsorderchanged.
        db->exec(QStringLiteral("update mandate set status = 5, repdone = 1 where id = %1").arg(order));
        d.ToolButton_AddPartClick();
        EXPECT_EQ(value(bookings).toString(), QString());
        // A booking added from outside is made visible by refreshing the list. The amount 9 and
        // the deletion must then leave it at 3.
        book(order, part2, 3);
        d.ZQuery_PartList.refresh();
        d.ToolButton_EditPartClick();
        d.ToolButton_DelPartClick();
        // Nothing was changed here, so closing needs no question. The expectation count confirms
        // that.
        d.BitBtn2->click();
    });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(value(bookings).toString(), QStringLiteral("%1x3").arg(part2));
}

TEST_F(ReparaturClosedTest, AmountDialogTakesNoMoreDigitsThanTheColumnHolds)
{
    TTeileBestandForm& form = TeileBestandDialog();
    QString text = QStringLiteral("123456789012");
    int pos = 0;
    // Twelve digits exceed what the amount column holds and are not accepted, and a minus sign is
    // rejected outright.
    EXPECT_NE(form.Edit1->validator()->validate(text, pos), QValidator::Acceptable);
    text = QStringLiteral("-1");
    EXPECT_EQ(form.Edit1->validator()->validate(text, pos), QValidator::Invalid);
}

TEST(ReparaturClosedTextsTest, EveryTextHasAnEnglishEntry)
{
    // Every resource string of both forms must have an English text.
    testsupport::expectEnglishTexts(reparaturclosed_ResourceStrings());
    testsupport::expectEnglishTexts(teilebestand_ResourceStrings());
}

}  // namespace
