/*
 * Tests the supplier list window and the supplier edit dialog against a seeded lieferanten table.
 * Site 1 has two suppliers, one of them used by a part, and site 2 has one more. Both windows are
 * built in SetUp and destroyed before the fixture's teardown. ScriptedInteraction queues the
 * dialogs and messages each test expects. expectList and expectEdit script what happens inside a
 * modal run, and run sets LieferantenListMode before executing the list. The tests cover manage
 * and pick modes, the rpartse right, adding, validation, editing, a row deleted elsewhere, and the
 * English entries of both text tables.
 */
#include "RepairsFixture.h"

#include "repairs/LieferantEdit.h"
#include "repairs/LieferantenList.h"
#include "repairs/LieferantenList_resstrings.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// The supplier dialog's texts (its names would clash with the list's here).
std::vector<const platform::ResourceString*> lieferantedit_ResourceStrings();

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class LieferantenListTest : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        // Grants the right the list's buttons depend on. WithoutThePartsRightEveryButtonIsOff sets
        // it back to 0.
        CurrentUser.rpartse = 1;
        // Only north is referenced by a part at the start, so only its delete is refused.
        north = insert("lieferanten", "locid, name, mail", "1, 'Regalbau Nord', 'info@nord.de'");
        south = insert("lieferanten", "locid, name", "1, 'Stahl Süd'");
        // This supplier belongs to site 2. It is absent from the site-1 list, and its name stays
        // free for a site-1 supplier.
        insert("lieferanten", "locid, name", "2, 'Fremdlieferant'");
        part = insert("teile", "locid, bezeichnung, lieferant_id", QStringLiteral("1, 'Stütze', %1").arg(north));
        edit = std::make_unique<TLieferantEditForm>();
        list = std::make_unique<TLieferantenListForm>();
    }
    void TearDown() override
    {
        // The windows are released before RepairsFixture::TearDown runs.
        list.reset();
        edit.reset();
        RepairsFixture::TearDown();
    }
    // Queues the list in the mode: `inside` runs on it, then it is left by its first button.
    static void expectList(ScriptedInteraction& ui, const std::function<void(TLieferantenListForm&)>& inside)
    {
        ui.expectDialog([inside](QDialog& d) {
            auto& f = static_cast<TLieferantenListForm&>(d);
            inside(f);
            // Skipped when `inside` has already closed the list itself.
            if (f.isVisible())
                f.BitBtn1->click();
        }, "LieferantenListForm");
    }
    int run(int mode)
    {
        LieferantenListMode = mode;
        return platform::interaction().execDialog(*list);
    }
    // Queues the supplier dialog with the fields given; OK is pressed, then it is cancelled if still open.
    static void expectEdit(ScriptedInteraction& ui, const QStringList& fields, const QString& address = {})
    {
        ui.expectDialog([fields, address](QDialog& d) {
            auto& f = static_cast<TLieferantEditForm&>(d);
            // Typing and then overwriting proves that an emptied name leaves OK enabled, so an
            // empty name reaches the dialog's own check and its message.
            f.Edit1->setText(QStringLiteral("x"));  // typed and emptied again: OK stays enabled
            QLineEdit* edits[] = {f.Edit1, f.Edit2, f.Edit3, f.Edit4};
            // Fields are placed in order onto Edit1 to Edit4, and edits not given keep what the
            // dialog filled in.
            for (int i = 0; i < fields.size(); ++i)
                edits[i]->setText(fields[i]);
            f.Memo1->setPlainText(address);
            f.BitBtn1->click();
            // A refused save leaves the dialog open. Ending it with ResultCancel lets the modal
            // run return, which is what the refusal cases check for.
            if (f.isVisible())
                f.done(TLieferantEditForm::ResultCancel);  // closed by the test: no question
        }, "LieferantEditForm");
    }
    // Name of the query's current record, the row the list has selected.
    static QString current(TLieferantenListForm& f) { return f.ZQuery_Lieferanten.fieldByName("name").asString(); }

    int north = 0, south = 0, part = 0;
    std::unique_ptr<TLieferantEditForm> edit;
    std::unique_ptr<TLieferantenListForm> list;
};

TEST_F(LieferantenListTest, ManageModeListsTheSitesSuppliersAndDeletesOnlyUnusedOnes)
{
    ScriptedInteraction ui;
    expectList(ui, [&](TLieferantenListForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Lieferanten Liste"));
        EXPECT_FALSE(f.BitBtn2->isVisible());
        // Two rows: the site-2 supplier is not listed, and the first row's delete is off because
        // the part uses it.
        EXPECT_EQ(f.ZQuery_Lieferanten.recordCount(), 2);
        EXPECT_EQ(current(f), QStringLiteral("Regalbau Nord"));
        EXPECT_FALSE(f.ToolButton_Del->isEnabled());
        // The part moves to the other supplier on another workstation: the list as read still
        // offers no delete, and the database decides when the button is pressed anyway.
        db->exec(QStringLiteral("update teile set lieferant_id = %1").arg(south));
        f.ZQuery_Lieferanten.locate("liid", south);
        ASSERT_TRUE(f.ToolButton_Del->isEnabled());
        // The list now offers delete for south, but south is used by the part, so the press ends
        // in the in-use message and south stays.
        f.ToolButton_Del->click();
        f.Edit_Search->setText(QStringLiteral("nord"));
        EXPECT_EQ(f.ZQuery_Lieferanten.recordCount(), 1);
        // Refreshing reads usage again, so north, now unused, can be deleted.
        f.RefreshLieferanten();
        EXPECT_TRUE(f.ToolButton_Del->isEnabled());
        f.ToolButton_Del->click();
        EXPECT_EQ(f.ZQuery_Lieferanten.recordCount(), 0);
        EXPECT_FALSE(f.ToolButton_Edit->isEnabled());
    });
    // Messages are queued in the order they appear: the question for south, the in-use notice for
    // one part, then the question for north.
    ui.expectMessage(QStringLiteral("Lieferant „Stahl Süd“ löschen?"), Answer::Yes);
    ui.expectMessage(rssupplierinuse.text().arg(1));
    ui.expectMessage(QStringLiteral("Lieferant „Regalbau Nord“ löschen?"), Answer::Yes);
    EXPECT_EQ(run(0), TLieferantenListForm::ResultClosed);
    // South survives because of its part, while north is gone.
    EXPECT_EQ(count(QStringLiteral("lieferanten where id = %1").arg(south)), 1);
    EXPECT_EQ(count(QStringLiteral("lieferanten where id = %1").arg(north)), 0);
}

TEST_F(LieferantenListTest, PickModeHandsBackTheCurrentSupplierOrZeroOnAnEmptyList)
{
    ScriptedInteraction ui;
    expectList(ui, [&](TLieferantenListForm& f) {
        EXPECT_TRUE(f.BitBtn2->isVisible());
        f.ZQuery_Lieferanten.locate("liid", south);
    });
    // Pick mode hands back the id of the current row.
    EXPECT_EQ(run(1), TLieferantenListForm::ResultPicked);
    EXPECT_EQ(LieferantenListResultID, south);
    db->exec("delete from lieferanten");
    expectList(ui, [](TLieferantenListForm&) {});
    // With no rows left, pick mode still reports ResultPicked but hands back 0.
    EXPECT_EQ(run(1), TLieferantenListForm::ResultPicked);
    EXPECT_EQ(LieferantenListResultID, 0);
}

TEST_F(LieferantenListTest, WithoutThePartsRightEveryButtonIsOff)
{
    CurrentUser.rpartse = 0;
    ScriptedInteraction ui;
    expectList(ui, [](TLieferantenListForm& f) {
        EXPECT_FALSE(f.ToolButton_Add->isEnabled());
        EXPECT_FALSE(f.ToolButton_Edit->isEnabled());
        EXPECT_FALSE(f.ToolButton_Del->isEnabled());
        // Moving to another record does not bring delete back without the right.
        f.ZQuery_Lieferanten.last();
        EXPECT_FALSE(f.ToolButton_Del->isEnabled());
    });
    run(0);
}

TEST_F(LieferantenListTest, AddStoresTheSupplierMakesItCurrentAndABlankAddressIsNull)
{
    ScriptedInteraction ui;
    expectList(ui, [](TLieferantenListForm& f) {
        f.ToolButton_Add->click();
        // The new row becomes current. Its quote and four-byte character are read back unchanged.
        EXPECT_EQ(current(f), QStringLiteral("Anker 'A' \U0001F529"));
    });
    // A mail starting with '-' is accepted, and an address of three spaces is stored as NULL
    // (checked below).
    expectEdit(ui, {QStringLiteral("Anker 'A' \U0001F529"), "Herr West", "0171", "-x@y.de"}, "   ");
    run(0);
    const QString row = QStringLiteral("lieferanten where id = %1").arg(LieferantEditID);
    // locid 1 is the site the fixture works in.
    EXPECT_EQ(value("select concat(locid, '|', partner, '|', telefon, '|', mail) from " + row).toString(),
              QStringLiteral("1|Herr West|0171|-x@y.de"));
    EXPECT_TRUE(value("select adresse from " + row).isNull());
}

TEST_F(LieferantenListTest, TheSupplierDialogRefusesWhatCannotBeStored)
{
    struct Case {
        QStringList fields;
        QString message;
    };
    // Refused inputs: empty and blank names, a mail whose domain has no dot, a mail carrying a
    // line break, and an existing site-1 name in any letter case, umlaut included.
    const Case cases[] = {
        {{""}, "Sie müssen einen Namen eingeben"},
        {{"  "}, "Sie müssen einen Namen eingeben"},
        {{"Neu", "", "", "a@b"}, "Bitte geben Sie eine gültige email Adresse ein"},
        {{"Neu", "", "", "a@b.de\r\nBcc: x@y.de"}, "Bitte geben Sie eine gültige email Adresse ein"},
        {{"Stahl Süd"}, "Datensatz bereits vorhanden"},
        {{"STAHL SÜD"}, "Datensatz bereits vorhanden"},
    };
    for (const Case& c : cases) {
        // -1 opens the dialog for a new supplier, the "Lieferant erstellen" mode.
        LieferantEditID = -1;
        ScriptedInteraction ui;
        expectEdit(ui, c.fields);
        ui.expectMessage(c.message);
        EXPECT_EQ(platform::interaction().execDialog(*edit), TLieferantEditForm::ResultCancel) << c.message.toStdString();
    }
    // Still three rows, so no refused case stored anything.
    EXPECT_EQ(count("lieferanten"), 3);
}

TEST_F(LieferantenListTest, EditingKeepsItsOwnNameAndAnotherSitesNameIsFree)
{
    LieferantEditID = south;
    ScriptedInteraction ui;
    ui.expectDialog([](QDialog& d) {
        auto& f = static_cast<TLieferantEditForm&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Lieferant bearbeiten"));
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("Stahl Süd"));
        // In edit mode OK is enabled at once.
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        f.Memo1->setPlainText(QStringLiteral("Werkstr. 2\n80000 Stadt"));
        f.BitBtn1->click();
    }, "LieferantEditForm");
    EXPECT_EQ(platform::interaction().execDialog(*edit), TLieferantEditForm::ResultOk);
    EXPECT_EQ(value(QStringLiteral("select adresse from lieferanten where id = %1").arg(south)).toString(),
              QStringLiteral("Werkstr. 2\n80000 Stadt"));

    LieferantEditID = south;
    expectEdit(ui, {"Fremdlieferant"});
    EXPECT_EQ(platform::interaction().execDialog(*edit), TLieferantEditForm::ResultOk);
    // The name of the site-2 supplier is accepted for south, so two rows now carry it.
    EXPECT_EQ(count("lieferanten where name = 'Fremdlieferant'"), 2);

    LieferantEditID = -1;
    ui.expectDialog([](QDialog& d) {
        auto& f = static_cast<TLieferantEditForm&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Lieferant erstellen"));
        // In create mode OK starts disabled, is enabled by the first typing, and stays enabled
        // after clearing.
        EXPECT_FALSE(f.BitBtn1->isEnabled());
        f.Edit1->setText(QStringLiteral("x"));
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        f.Edit1->clear();
        EXPECT_TRUE(f.BitBtn1->isEnabled());
        f.BitBtn2->click();
    }, "LieferantEditForm");
    platform::interaction().execDialog(*edit);
}

TEST_F(LieferantenListTest, ASupplierDeletedElsewhereIsNotStoredAgain)
{
    LieferantEditID = south;
    ScriptedInteraction ui;
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TLieferantEditForm&>(d);
        // The row is deleted while the dialog is open, as another workstation would do.
        db->exec(QStringLiteral("delete from lieferanten where id = %1").arg(south));
        f.Edit2->setText(QStringLiteral("Herr West"));
        f.BitBtn1->click();
        // The refused save keeps the dialog open after showing the message queued below.
        // Cancelling with changes then asks the discard question, answered Yes.
        EXPECT_TRUE(f.isVisible());
        ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), platform::Answer::Yes);
        f.BitBtn2->click();
    }, "LieferantEditForm");
    ui.expectMessage(QStringLiteral("Der Lieferant wurde inzwischen gelöscht."));
    platform::interaction().execDialog(*edit);
    // Every queued dialog and message was consumed.
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    // Neither the deleted row nor the typed partner was written back.
    EXPECT_EQ(count(QStringLiteral("lieferanten where id = %1 or partner = 'Herr West'").arg(south)), 0);
}

TEST_F(LieferantenListTest, EveryTextHasItsEnglishEntry)
{
    testsupport::expectEnglishTexts(lieferantenlist_ResourceStrings());
    testsupport::expectEnglishTexts(lieferantedit_ResourceStrings());
}

}  // namespace
