/*
 * Drives the parts page of the repairs module through its widgets and slots, then reads the
 * results back from the shared parts query. The fixture starts the program as a user with the
 * parts rights. It seeds two suppliers, parts of this site and one of another site, orders, an
 * inbox row and bookings. Each test changes combo boxes, the search edit or the sort box, clicks
 * buttons, or calls slots, then compares the listed names, field texts, button states, stored
 * settings or database rows. Prompts are answered in order by scripted interactions.
 */
#include "core/SessionFixture.h"

#include "SearchTextTest.h"

#include "repairs/Module.h"
#include "repairs/TeileEdit.h"
#include "repairs/uMainTabParts.h"
#include "repairs/uMainTabParts_resstrings.h"

#include "support/NoRightTexts.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include "platform/ui/DBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// The running program with the repairs plugged in and a user with the right to edit parts.
class uMainTabPartsTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        addUser("tester", "", {}, -1);
        addUser("paul", "pw", "rpartsv = 1, rpartse = 1");
        data = std::make_unique<TDataModul>();
        form = std::make_unique<TKarvex_MainForm>();
        new TLoginForm(form.get());
        // The module is registered before the start; the tab is then looked up by type among the
        // form's children, and the test stops if it is missing.
        repairs::registerModule(*form);
        ASSERT_TRUE(startLikeTheProgram(*form));
        // Only paul logs in; the assertion below makes sure his edit right reached CurrentUser,
        // since the enabled buttons in most tests depend on it.
        login(prompts, "paul", "pw");
        ASSERT_EQ(CurrentUser.rpartse, 1);
        tab = form->findChild<uMainTabParts*>();
        ASSERT_TRUE(tab);
        const int nord = insert("lieferanten", "locid, name", QStringLiteral("%1, 'Nord'").arg(site));
        const int ost = insert("lieferanten", "locid, name", QStringLiteral("%1, 'Ost'").arg(site));
        // Ordered and reported, booked on a released and an open order.
        anker = part("Anker", 5, "HN-1", 1, 0, ost);
        // Only booked on an open order.
        boden = part("Boden", -1, "HN-2", 0, 0, nord);
        // Named only by a finished order.
        diagonale = part("Diagonale", 0, "X-3", 1, 1, nord);
        // Unused.
        stuetze = part("Stütze", 12, "HN-4", 1, 0, 0);
        // A part of site + 100 that no expected list contains, whatever the filter, search or
        // sort.
        part("Fremd", 1, "HN-5", 1, 0, 0, site + 100);
        // Orders are (part, status, repdone): anker gets status 4 with repdone 1 and status 2 with
        // repdone 0, and diagonale gets status 4 with repdone 0.
        const int released = order(anker, 4, 1);
        const int open = order(anker, 2, 0);
        order(diagonale, 4, 0);
        // With the two anker orders and the two anker bookings below, this inbox row makes five
        // rows naming anker, the UsedPart text the first test expects. Boden has one booking,
        // diagonale one order and stuetze none.
        insert("inbox", "locid, bauteil_id", QStringLiteral("%1, %2").arg(site).arg(anker));
        book(released, anker, 3);
        book(open, anker, 5);
        book(open, boden, 2);
    }
    // Runs a plain insert and returns the largest id of the table, which the fixture takes as the
    // id of the row just added.
    int insert(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    // A locid of 0 means the fixture's site. isPublic and expert fill the public and expert
    // columns that the filter box tests.
    int part(const char* name, int stock, const char* number, int isPublic, int expert, int supplier, int locid = 0)
    {
        return insert("teile", "locid, bezeichnung, bestand, hersteller_nr, public, expert, lieferant_id",
                      QStringLiteral("%1, '%2', %3, '%4', %5, %6, %7")
                          .arg(locid ? locid : site)
                          .arg(QString::fromUtf8(name))
                          .arg(stock)
                          .arg(QLatin1String(number))
                          .arg(isPublic)
                          .arg(expert)
                          .arg(supplier));
    }
    // Every order belongs to the fixture's site with vlist 1; status and repdone are stored as
    // given.
    int order(int partId, int status, int repdone)
    {
        return insert("mandate", "locid, vlist, bauteil_id, status, repdone",
                      QStringLiteral("%1, 1, %2, %3, %4").arg(site).arg(partId).arg(status).arg(repdone));
    }
    void book(int orderId, int partId, int amount)
    {
        insert("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, %3").arg(orderId).arg(partId).arg(amount));
    }
    // Walks the parts query from first to eof, so the names come in the current filter and sort
    // order.
    QStringList listed()
    {
        QStringList names;
        platform::Query& q = data->ZQuery_Parts;
        for (q.first(); !q.eof(); q.next())
            names << q.fieldByName("bezeichnung").asString();
        return names;
    }
    // Moves the query's cursor to the row whose tid is this part id. field then reads that row's
    // display text, and the empty expected texts in the first test are what it returns there.
    void select(int partId) { data->ZQuery_Parts.locate("tid", partId); }
    QString field(const char* name) { return data->ZQuery_Parts.fieldByName(QLatin1String(name)).displayText(); }

    // Answers the prompts of the login in SetUp.
    ScriptedInteraction prompts;
    uMainTabParts* tab = nullptr;
    int anker = 0, boden = 0, diagonale = 0, stuetze = 0;
};

TEST_F(uMainTabPartsTest, ListCountsUseReservationsAndReplacedAmounts)
{
    tab->ShowPartsTab();
    EXPECT_EQ(listed(), (QStringList{"Anker", "Boden", "Diagonale", "Stütze"}));
    struct Case {
        int part;
        const char* used;
        const char* reserved;
        const char* replaced;
    };
    // Anker's replaced text 3 equals the amount booked on its status 4 order; the other parts show
    // none. Only stuetze, with a used count of 0, can be deleted, while edit stays on for every
    // part.
    for (const Case& c : {Case{anker, "5", "2", "3"}, Case{boden, "1", "0", ""}, Case{diagonale, "1", "0", ""},
                          Case{stuetze, "0", "0", ""}}) {
        select(c.part);
        EXPECT_EQ(field("UsedPart"), QLatin1String(c.used)) << c.part;
        EXPECT_EQ(field("Reserviert"), QLatin1String(c.reserved)) << c.part;
        EXPECT_EQ(field("Verwendet"), QLatin1String(c.replaced)) << c.part;
        EXPECT_EQ(tab->ToolButton_PartDel->isEnabled(), c.part == stuetze) << c.part;
        EXPECT_TRUE(tab->ToolButton_PartEdit->isEnabled());
    }
    // The grid's column titles, in display order.
    QStringList titles;
    for (const platform::DBGrid::Column& c : tab->DBGrid_Teile->columns())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{"Bezeichnung", "Kurztext", "Gruppe", "Hersteller-Nr", "Lieferant", "Bestand",
                                   "Reserviert", "Ersetzt"}));
}

TEST_F(uMainTabPartsTest, FiltersAndTheSearchShareOneFilterText)
{
    tab->ShowPartsTab();
    const struct {
        int index;
        QStringList parts;
    } filters[] = {{1, {"Anker", "Stütze"}}, {2, {"Anker"}}, {3, {"Anker", "Diagonale", "Stütze"}}, {4, {"Diagonale"}},
                   {0, {"Anker", "Boden", "Diagonale", "Stütze"}}};
    for (const auto& f : filters) {
        tab->ComboBox_TeileFilter->setCurrentIndex(f.index);
        EXPECT_EQ(listed(), f.parts) << f.index;
    }
    tab->ComboBox_TeileFilter->setCurrentIndex(4);
    tab->Teile_Search_Edit->setText(QStringLiteral("n"));  // replaces the filter of the box
    EXPECT_EQ(listed(), (QStringList{"Anker", "Boden", "Diagonale"}));
    tab->ComboBox_TeileFilter->setCurrentIndex(2);  // replaces the search
    EXPECT_EQ(listed(), QStringList{"Anker"});
    // Switching the search field clears the edit. HN then matches HN-1, HN-2 and HN-4, while X-3
    // and the other site's HN-5 stay out.
    tab->ComboBox_TeileSearchField->setCurrentIndex(1);
    EXPECT_EQ(tab->Teile_Search_Edit->text(), QString());
    tab->Teile_Search_Edit->setText(QStringLiteral("HN"));
    EXPECT_EQ(listed(), (QStringList{"Anker", "Boden", "Stütze"}));
    // A quote and a star are searched as typed, and no part contains them.
    tab->Teile_Search_Edit->setText(QStringLiteral("'*"));
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(uMainTabPartsTest, SortFollowsTheBoxAndItsDirection)
{
    tab->ShowPartsTab();
    // Sort index 2 orders by stock, ascending: -1, 0, 5, 12.
    tab->ComboBox_TeileSort->setCurrentIndex(2);
    EXPECT_EQ(listed(), (QStringList{"Boden", "Diagonale", "Anker", "Stütze"}));
    // Checking the box reverses the order and sets a down triangle as its text.
    tab->CheckBox_TeileSortOption->setChecked(true);
    EXPECT_EQ(tab->CheckBox_TeileSortOption->text(), QStringLiteral("\u25BC"));
    EXPECT_EQ(listed(), (QStringList{"Stütze", "Anker", "Diagonale", "Boden"}));
    tab->ComboBox_TeileSort->setCurrentIndex(1);
    EXPECT_EQ(listed().last(), QStringLiteral("Stütze"));  // no supplier sorts last when descending
    EXPECT_EQ(listed().first(), QStringLiteral("Anker"));  // Ost
}

TEST_F(uMainTabPartsTest, SettingsAreStoredOnLeavingAndRestoredOnShowing)
{
    tab->ShowPartsTab();
    // Showing the page already leaves exactly one settings row for this user under grid number
    // 1300.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from usersets where users_id = %1 and dbg = 1300").arg(CurrentUser.Id)).toInt(), 1);
    tab->ComboBox_TeileSearchField->setCurrentIndex(1);
    tab->ComboBox_TeileSort->setCurrentIndex(2);
    tab->CheckBox_TeileSortOption->setChecked(true);
    tab->ComboBox_TeileFilter->setCurrentIndex(3);
    // Leaving stores idx 0, search field 1, sort 2, direction 1 and filter 3, which concatenate to
    // 01213.
    tab->TabSheet_TeileExit();
    EXPECT_EQ(db->scalar(QStringLiteral("select concat(idx, src, srt, srto, flt) from usersets where users_id = %1 and dbg = 1300")
                             .arg(CurrentUser.Id))
                  .toString(),
              QStringLiteral("01213"));
    // Changed after leaving and never stored, so showing the page again must bring back the stored
    // values.
    tab->ComboBox_TeileSort->setCurrentIndex(0);
    tab->CheckBox_TeileSortOption->setChecked(false);
    tab->ShowPartsTab();
    EXPECT_EQ(tab->ComboBox_TeileSearchField->currentIndex(), 1);
    EXPECT_EQ(tab->ComboBox_TeileSort->currentIndex(), 2);
    EXPECT_TRUE(tab->CheckBox_TeileSortOption->isChecked());
    EXPECT_EQ(tab->ComboBox_TeileFilter->currentIndex(), 3);
    // Filter 3 keeps the public parts, sorted by stock descending: 12, 5, 0.
    EXPECT_EQ(listed(), (QStringList{"Stütze", "Anker", "Diagonale"}));
}

TEST_F(uMainTabPartsTest, WithoutTheEditRightEveryButtonIsOffAndADoubleClickDoesNothing)
{
    // The right is taken away after login, so only the showing of the page can pick it up.
    CurrentUser.rpartse = 0;
    tab->ShowPartsTab();
    select(stuetze);
    for (QToolButton* b : {tab->ToolButton_PartAdd, tab->ToolButton_PartEdit, tab->ToolButton_PartDel,
                           tab->ToolButton_LieferantList, tab->ToolButton_PartGroupList})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    {
        ScriptedInteraction ui;  // any dialog would fail the test
        tab->DBGrid_TeileDblClick();
        EXPECT_TRUE(ui.calls().empty());
    }
    // Called directly, the managing windows refuse instead of opening.
    ScriptedInteraction ui;
    // Two calls give two identical no-right messages, expected in call order.
    ui.expectMessage(testsupport::noRightMessage({&TUser::rpartse}));
    ui.expectMessage(testsupport::noRightMessage({&TUser::rpartse}));
    tab->ToolButton_LieferantListClick();
    tab->ToolButton_PartGroupListClick();
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(uMainTabPartsTest, SearchTakesTypedCharactersLiterallyInBothFields)
{
    // Bookings, orders and inbox rows go before the parts, leaving only the names of the shared
    // search cases.
    db->exec("delete from mandatparts");
    db->exec("delete from mandate");
    db->exec("delete from inbox");
    db->exec("delete from teile");
    // Each name fills both the name and the maker number column, quoted by the connection so every
    // character stays as typed.
    for (const QString& name : searchtext::Names)
        db->exec(QStringLiteral("insert into teile (locid, bezeichnung, hersteller_nr) values (%1, %2, %2)")
                     .arg(site)
                     .arg(db->connection().quote(name)));
    tab->ShowPartsTab();
    for (const char* field : {"bezeichnung", "hersteller_nr"}) {
        // Index 0 searches the name and 1 the maker number.
        tab->ComboBox_TeileSearchField->setCurrentIndex(QLatin1String(field) == QLatin1String("bezeichnung") ? 0 : 1);
        for (const searchtext::Case& c : searchtext::Cases) {
            tab->Teile_Search_Edit->setText(c.typed);
            EXPECT_EQ(searchtext::shown(data->ZQuery_Parts, QLatin1String(field)), searchtext::sorted(c.found))
                << field << ": " << c.typed.toStdString();
        }
    }
}

TEST_F(uMainTabPartsTest, DeleteRechecksTheDatabase)
{
    tab->ShowPartsTab();
    select(stuetze);
    ASSERT_TRUE(tab->ToolButton_PartDel->isEnabled());
    // The row appears after the list was read, so the enabled button shows old data and only the
    // check at delete time finds the use.
    insert("inbox", "locid, bauteil_id", QStringLiteral("%1, %2").arg(site).arg(stuetze));  // another workstation
    ScriptedInteraction ui;
    ui.expectMessage(QStringLiteral("Teil „Stütze“ löschen?"), Answer::Yes);
    // The count 1 is the single new inbox row.
    ui.expectMessage(rspartinuse.text().arg(1));
    tab->ToolButton_PartDel->click();
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from teile where id = %1").arg(stuetze)).toInt(), 1);
    // After the refusal the button is off, in line with the new use.
    EXPECT_FALSE(tab->ToolButton_PartDel->isEnabled());

    db->exec(QStringLiteral("delete from inbox where bauteil_id = %1").arg(stuetze));
    // Rereading the list turns the button on again. The first click is answered No and changes
    // nothing; the second is answered Yes and deletes.
    tab->RefreshParts();
    ui.expectMessage(QStringLiteral("Teil „Stütze“ löschen?"), Answer::No);
    ui.expectMessage(QStringLiteral("Teil „Stütze“ löschen?"), Answer::Yes);
    tab->ToolButton_PartDel->click();
    tab->ToolButton_PartDel->click();
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from teile where id = %1").arg(stuetze)).toInt(), 0);
    EXPECT_EQ(listed(), (QStringList{"Anker", "Boden", "Diagonale"}));
}

// Another workstation changes the part after the list was read: a rename refuses the delete and
// the list shows the part as it is; a booking of stock does not.
TEST_F(uMainTabPartsTest, DeleteOfAPartRenamedSinceTheListWasReadIsRefused)
{
    tab->ShowPartsTab();
    // A second connection plays the other workstation.
    const auto other = db->newConnection();
    struct Case {
        const char* what;
        const char* elsewhere;
        bool refused;
    };
    const Case cases[] = {
        {"renamed", "update teile set bezeichnung = 'Stütze B' where id = %1", true},
        {"stock booked", "update teile set bestand = 1 where id = %1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(stuetze);
        // The question names the part as the list shows it.
        const QString listed = db->scalar(QStringLiteral("select bezeichnung from teile where id = %1").arg(stuetze)).toString();
        other->exec(QString::fromUtf8(c.elsewhere).arg(stuetze));
        ScriptedInteraction ui;
        ui.expectMessage(QStringLiteral("Teil „%1“ löschen?").arg(listed), Answer::Yes);
        if (c.refused)
            ui.expectMessage(QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz bearbeitet; es wurde "
                                            "nichts gespeichert."));
        tab->ToolButton_PartDel->click();
        EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from teile where id = %1").arg(stuetze)).toInt(), c.refused ? 1 : 0);
        if (c.refused) {
            // After the refusal the row is read again and shows the new name.
            EXPECT_EQ(field("bezeichnung"), QStringLiteral("Stütze B"));
        }
    }
}

TEST_F(uMainTabPartsTest, AddingMovesToTheNewPartAndCancellingKeepsThePosition)
{
    tab->ShowPartsTab();
    select(boden);
    ScriptedInteraction ui;
    // The first dialog is cancelled, and the cursor must stay on boden.
    ui.expectDialog(TTeileEditForm::ResultCancel, "TeileEditForm");
    tab->ToolButton_PartAdd->click();
    EXPECT_EQ(data->ZQuery_Parts.fieldByName("tid").asInteger(), boden);
    ui.expectDialog([](QDialog& d) {
        auto& f = static_cast<TTeileEditForm&>(d);
        // While an add is open TeileEditID is -1; after the save the test expects it to hold the
        // new part's id.
        EXPECT_EQ(TeileEditID, -1);
        f.Edit1->setText(QStringLiteral("Ausleger"));
        // A part group is created and offered in the box, and its last entry is chosen before the
        // save button is clicked.
        db->exec("insert into teilegroups (locid, bezeichnung) values (1, 'x')");
        f.ComboBox_PartGroup->addItem(QStringLiteral("x"), db->scalar("select max(id) from teilegroups"));
        f.ComboBox_PartGroup->setCurrentIndex(f.ComboBox_PartGroup->count() - 1);
        f.BitBtn1->click();
    }, "TeileEditForm");
    tab->ToolButton_PartAdd->click();
    EXPECT_EQ(data->ZQuery_Parts.fieldByName("bezeichnung").asString(), QStringLiteral("Ausleger"));
    EXPECT_EQ(data->ZQuery_Parts.fieldByName("tid").asInteger(), TeileEditID);
}

TEST_F(uMainTabPartsTest, EveryTextHasItsEnglishEntry)
{
    // Every resource string of the parts page must have an English text.
    testsupport::expectEnglishTexts(umaintabparts_ResourceStrings());
}

}  // namespace
