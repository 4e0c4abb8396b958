/*
 * Checks that commands which write repairs data refuse to run for a user without the needed right,
 * showing the refusal and writing nothing. DialogRightsTest inserts a part group, a supplier, a
 * part, an order with a booked part and a report by another user, then calls the handlers of
 * repairs dialogs opened on those rows. PageRightsTest starts the main window, logs in a user
 * holding view rights only, puts each page's query on a row and calls the page handlers. Both pass
 * their commands to expectRefusedWithoutWriting, which compares table checksums taken before and
 * after each call.
 */
#include "RepairsFixture.h"

#include "core/SessionFixture.h"

#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList.h"
#include "repairs/Module.h"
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

#include "platform/db/Query.h"

#include "support/NoRightTexts.h"
#include "support/ScriptedInteraction.h"

#include <QLineEdit>

#include <functional>

using testsupport::ScriptedInteraction;

namespace {

using testsupport::noRightMessage;

// Every table a repairs command writes, as the server's checksums: any written row changes it.
QString snapshot(platform::Connection& connection)
{
    platform::Query q(&connection);
    q.sql() << QStringLiteral("checksum table inbox, mandate, mandatparts, statuslisten, statuslistentry, teile, teilegroups, lieferanten");
    q.open();
    QStringList sums;
    // MySQL's checksum table returns one row per table, with the name in column 0 and the checksum
    // in column 1. The pairs are joined in result order, so two snapshots are equal only when
    // every listed table's checksum is unchanged.
    for (q.first(); !q.eof(); q.next())
        sums << q.field(0).asString() + u'=' + q.field(1).asString();
    return sums.join(u' ');
}

// One handler call and the refusal it must show. The name is passed to SCOPED_TRACE, so a failure
// says which command it came from.
struct Command {
    const char* name;
    QString refusal;  // names the rights the command needs
    std::function<void()> call;
};

// Calls each command without its right: the refusal is shown and nothing is written.
void expectRefusedWithoutWriting(platform::Connection& connection, const std::vector<Command>& commands)
{
    const QString before = snapshot(connection);
    // An empty result would make every later comparison pass trivially, so the snapshot must hold
    // rows.
    ASSERT_FALSE(before.isEmpty());
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        // A fresh script for each command, so an expectation left over from one command cannot be
        // met by the next.
        ScriptedInteraction ui;
        ui.expectMessage(c.refusal);
        c.call();
        // Zero pending expectations means the refusal was shown. Exactly one recorded call means
        // no other prompt, such as a confirmation, came before or after it.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(ui.calls().size(), 1u);
        // Every check compares with the one snapshot taken before the loop. A write by any command
        // therefore also fails the checks of every later command, and the trace names each of
        // them.
        EXPECT_EQ(snapshot(connection), before);
    }
}

// The dialogs, on a user with no right at all, each on a row it would change.
class DialogRightsTest : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        group = insert("teilegroups", "locid, bezeichnung", "1, 'Rahmen'");
        supplier = insert("lieferanten", "locid, name", "1, 'Nord'");
        part = insert("teile", "locid, bezeichnung, partgroup, lieferant_id, bestand, public",
                      QStringLiteral("1, 'Stütze', %1, %2, 4, 1").arg(group).arg(supplier));
        order = insert("mandate", "locid, vlist, status, emptying, repdone, group_id, bauteil_id, position",
                       QStringLiteral("1, 1, 2, 3, 0, %1, %2, 'A1'").arg(group).arg(part));
        insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 2").arg(order).arg(part));
        // The report is created by a separate user, so for the fixture's user it is another user's
        // report, as the report commands below are named.
        const int author = addUser(QStringLiteral("autor"));
        report = insert("inbox", "locid, group_id, bauteil_id, position, level, bincount, erstellt_user, status",
                        QStringLiteral("1, %1, %2, 'A1', 'A', 1, %3, -1").arg(group).arg(part).arg(author));
    }
    int group = 0;
    int supplier = 0;
    int part = 0;
    int order = 0;
    int report = 0;
};

TEST_F(DialogRightsTest, EveryWritingCommandRefusesWithoutItsRight)
{
    TPartGroupListForm groups;
    TLieferantenListForm suppliers;
    TLieferantEditForm supplierEdit;
    TTeileEditForm partEdit;
    TTeileBestandForm stock;
    TReparaturClosedForm orderDialog;
    TInBoxForm reportDialog;
    // Parented to the dialogs, which delete them along with themselves; no pointer is kept here.
    new TTeileListForm(&orderDialog);
    new TTeileBestandForm(&orderDialog);
    new TTeileListForm(&reportDialog);

    // These globals are set before any dialog is shown. They pick the rows the dialogs work on:
    // the supplier, the part and its stock, the order and the report from SetUp.
    LieferantenListMode = 0;
    LieferantEditID = supplier;
    TeileEditID = part;
    BestandMode = 1;
    BestandPartID = part;
    ReparaturMandateID = order;
    InboxEditID = report;
    for (QDialog* d : std::initializer_list<QDialog*>{&groups, &suppliers, &supplierEdit, &partEdit, &stock, &reportDialog})
        d->show();
    // A new stock of 5 differs from the 4 stored in SetUp, so a stock correction that went through
    // would change the part row and its checksum.
    stock.Edit1->setText(QStringLiteral("5"));

    expectRefusedWithoutWriting(data->ZConnection, {
        {"add part group", noRightMessage({&TUser::rpartse}), [&] { groups.ToolButton_AddGroupClick(); }},
        {"rename part group", noRightMessage({&TUser::rpartse}), [&] { groups.ToolButton_EditGroupClick(); }},
        {"delete part group", noRightMessage({&TUser::rpartse}), [&] { groups.ToolButton_DelGroupClick(); }},
        {"add supplier", noRightMessage({&TUser::rpartse}), [&] { suppliers.ToolButton_AddClick(); }},
        {"edit supplier", noRightMessage({&TUser::rpartse}), [&] { suppliers.ToolButton_EditClick(); }},
        {"delete supplier", noRightMessage({&TUser::rpartse}), [&] { suppliers.ToolButton_DelClick(); }},
        {"save supplier", noRightMessage({&TUser::rpartse}), [&] { supplierEdit.BitBtn1Click(); }},
        {"save part", noRightMessage({&TUser::rpartse}), [&] { partEdit.BitBtn1Click(); }},
        {"remove the part's supplier", noRightMessage({&TUser::rpartse}), [&] { partEdit.ToolButton_DelLieferantClick(); }},
        {"open the stock correction", noRightMessage({&TUser::rpartse}), [&] { partEdit.ToolButton_BestandClick(); }},
        {"stock correction", noRightMessage({&TUser::rpartse}), [&] { stock.BitBtn1Click(); }},
        {"save order", noRightMessage({&TUser::rrepe}, true), [&] { orderDialog.BitBtn1Click(); }},
        {"add booked part", noRightMessage({&TUser::rrepe}, true), [&] { orderDialog.ToolButton_AddPartClick(); }},
        {"change booked part", noRightMessage({&TUser::rrepe}, true), [&] { orderDialog.ToolButton_EditPartClick(); }},
        {"delete booked part", noRightMessage({&TUser::rrepe}, true), [&] { orderDialog.ToolButton_DelPartClick(); }},
        {"save another user's report", noRightMessage({&TUser::rinbox, &TUser::raudite, &TUser::rrepe}, true), [&] { reportDialog.BitBtn1Click(); }},
        {"cancel another user's report", noRightMessage({&TUser::rinbox, &TUser::raudite, &TUser::rrepe}, true), [&] { reportDialog.ToolButton_StornoClick(); }},
    });
    // A refusal leaves these dialogs open instead of closing them.
    EXPECT_TRUE(stock.isVisible());
    EXPECT_TRUE(reportDialog.isVisible());
}

// The pages of the running program, for a user who may view repairs and parts only.
class PageRightsTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        addUser("tester", "", {}, -1);
        addUser("viewer", "pw", "rrepv = 1, rpartsv = 1, rauditv = 1");
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        // The login form is parented to the main window, which deletes it.
        new TLoginForm(form.get());
        repairs::registerModule(*form);
        ASSERT_TRUE(startLikeTheProgram(*form));
        login(prompts, "viewer", "pw");
        // Confirms the login took effect: the viewer may view repairs but not edit them, so each
        // refusal below comes from the missing right and not from a failed login.
        ASSERT_EQ(CurrentUser.rrepv, 1);
        ASSERT_EQ(CurrentUser.rrepe, 0);
    }
    // Answers the login prompts in SetUp and lives as long as the fixture.
    ScriptedInteraction prompts;
};

TEST_F(PageRightsTest, EveryWritingCommandRefusesWithoutItsRight)
{
    // Inserts a row and returns its id, read back as the largest id in the table. That is the new
    // row's id as long as nothing else inserts in between.
    auto add = [&](const QString& table, const QString& columns, const QString& values) {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    };
    const int hall = add("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Halle'").arg(site));
    const int row = add("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 1").arg(hall));
    const QString orderColumns = QStringLiteral("locid, anlage_id, row_id, level, position, vlist, status, emptying, risiko");
    // Two orders in the same hall row. The delete command is aimed at deletable, and waiting
    // becomes the entry of the status list created next.
    const int deletable = add("mandate", orderColumns, QStringLiteral("%1, %2, %3, 'A', 'A1', 1, 2, 3, 2").arg(site).arg(hall).arg(row));
    const int waiting = add("mandate", orderColumns, QStringLiteral("%1, %2, %3, 'A', 'A2', 1, 0, 2, 2").arg(site).arg(hall).arg(row));
    const int slid = add("statuslisten", "locid, typ, status, erstellt_date, update_date",
                         QStringLiteral("%1, 0, 0, now(), now()").arg(site));
    add("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(slid).arg(waiting));
    const int part = add("teile", "locid, bezeichnung", QStringLiteral("%1, 'Stütze'").arg(site));
    // The pages are found among the main window's children, and the test stops if any of them is
    // missing.
    auto* lists = form->findChild<uMainTabRepMeldeList*>();
    auto* orders = form->findChild<uMainTabReparatur*>();
    auto* parts = form->findChild<uMainTabParts*>();
    auto* info = form->findChild<uMainTabInfo*>();
    ASSERT_TRUE(lists && orders && parts && info);
    // Each page on a row its command would change.
    form->ShowPage(form->TabSheet_Reparaturen);
    // Each locate moves a query's current row to the record that the page's commands act on, and
    // fails the test if that record is not in the query.
    ASSERT_TRUE(data->ZQuery_Mandate.locate("mid", deletable));
    form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_CallList);
    ASSERT_TRUE(data->ZQuery_RepStatusMeldungList.locate("slid", slid));
    form->ShowPage(form->TabSheet_Teile);
    ASSERT_TRUE(data->ZQuery_Parts.locate("tid", part));
    expectRefusedWithoutWriting(db->connection(), {
        {"close report list", noRightMessage({&TUser::rrepe}, true), [&] { lists->ToolButton_RepMessageListDoneClick(); }},
        {"close report list (routine)", noRightMessage({&TUser::rrepe}, true), [&] { lists->CloseSelectedStatusList(slid); }},
        {"remove list entry", noRightMessage({&TUser::rrepe}, true), [&] { lists->ToolButton_RepMessageListDelClick(); }},
        {"delete order", noRightMessage({&TUser::rrepe}, true), [&] { orders->ToolButton_RepDelClick(); }},
        {"add part", noRightMessage({&TUser::rpartse}), [&] { parts->ToolButton_PartAddClick(); }},
        {"edit part", noRightMessage({&TUser::rpartse}), [&] { parts->ToolButton_PartEditClick(); }},
        {"delete part", noRightMessage({&TUser::rpartse}), [&] { parts->DeletePart(); }},
        {"suppliers", noRightMessage({&TUser::rpartse}), [&] { parts->ToolButton_LieferantListClick(); }},
        {"part groups", noRightMessage({&TUser::rpartse}), [&] { parts->ToolButton_PartGroupListClick(); }},
        {"confirm clearing", noRightMessage({&TUser::remptyd}), [&] { info->ConfirmEmptying(); }},
        {"close clearing list", noRightMessage({&TUser::remptyd}), [&] { info->ToolButton_InboxEmptyListDoneClick(); }},
    });
}

}  // namespace
