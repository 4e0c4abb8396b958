/*
 * Tests the page that lists a site's installations (MainTabAnlagen) with its rows grid,
 * description editor and tool buttons. The fixture seeds the database directly with installations,
 * rows and closed inspections, then starts the program, registers the inspections module and logs
 * in a user with the given rights. It opens the page through the side bar. Each test drives
 * buttons and grid events and answers dialogs, messages and file choosers through a
 * ScriptedInteraction. It then checks the installation query, the grids, which widgets are
 * enabled, the stored database values and the layout files.
 */
#include "TestPaths.h"
#include "core/SessionFixture.h"

#include "inspections/Anlagen.h"
#include "inspections/Module.h"
#include "inspections/umaintabanlagen.h"
#include "inspections/umaintabanlagen_resstrings.h"

#include "core/karvex_mainsys_usersets.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBRichMemo.h"

#include "platform/text/Translation.h"

#include "support/NoRightTexts.h"
#include "support/TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QApplication>
#include <QPixmap>
#include <QToolButton>

using testsupport::ScriptedInteraction;

namespace {

// The message expected whenever an action needs the rconstre right and the user lacks it; the
// tests queue it before each refused command.
const QString NoRight = testsupport::noRightMessage({&TUser::rconstre});

// Fixture shared by every test here: database seeding helpers, program start and login, and
// readers for the page's grids and queries.
class MainTabAnlagenTest : public SessionFixture {
protected:
    void TearDown() override
    {
        // The page pointer comes from the module's global, so it is dropped here before the base
        // teardown runs rather than left pointing into the finished program.
        tab = nullptr;
        SessionFixture::TearDown();
    }

    // The program started with the module registered and a user with the given installation
    // rights logged in.
    void startAs(ScriptedInteraction& ui, const QString& rights)
    {
        // The user must exist in the database before start, because login looks the account up
        // there.
        user = addUser(QStringLiteral("anna"), QStringLiteral("pw"), rights);
        ASSERT_TRUE(start(ui));
        // The module is registered only after start has created the main form, because
        // registration needs that form and sets the page global read on the next line.
        inspections::registerModule(*form);
        tab = MainTabAnlagenModule;
        ASSERT_NE(tab, nullptr);
        // Logging in last means the page's right-dependent state is evaluated for this user the
        // first time the page is shown.
        login(ui, QStringLiteral("anna"), QStringLiteral("pw"));
        ASSERT_TRUE(CurrentUser.LoggedIn);
    }
    // The page from the side bar; shown again when it is the active page.
    void showPage()
    {
        // Clicking the side bar item while the page is already current might not show it again, so
        // the helper switches to the info page first; this forces the page's show logic, and its
        // refresh of rights and data, to run each time.
        if (form->MainPageControl->currentWidget() == form->TabSheet_Anlagen)
            form->ShowPage(form->TabSheet_Info);
        form->JvXPBar4Items1Click();
        ASSERT_EQ(form->MainPageControl->currentWidget(), form->TabSheet_Anlagen);
    }

    int addInstallation(const QString& name, const QString& more = {}, int locid = 0)
    {
        // Every seeded installation gets the same geometry: rows 1 to 11, bays 10 to 19 with step
        // 3, 3 bins and 4 levels. The row-save test's expected bin counts rest on these values.
        db->exec(QStringLiteral("insert into anlagen (locid, bezeichnung, asystem, firstrow, lastrow, gaprow, firstbay, "
                                "lastbay, gapbay, incbay, bins, highlevel) values (%1, '%2', 'Palette', 1, 11, 1, 10, 19, "
                                "1, 3, 3, 4)")
                     .arg(locid ? locid : site)
                     .arg(name));
        // The new id is read back as the largest id, which holds while ids only grow and nothing
        // else inserts in between.
        const int id = db->scalar(QStringLiteral("select max(id) from anlagen")).toInt();
        // The extra text is a raw SET clause, for example "hu_date = '…'", applied to the new row
        // only when given.
        if (!more.isEmpty())
            db->exec(QStringLiteral("update anlagen set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    void addRows(int anlageId, const QList<int>& names, int count = 48)
    {
        // Each row name becomes a row spanning bays 10 to 19 with the given bin count, so four
        // rows of 48 make a BinCountTotal of 192.
        for (int name : names)
            db->exec(QStringLiteral("insert into anlagenrows (anlagen_id, rowname, rowfirstbay, rowlastbay, rowbincount) "
                                    "values (%1, %2, 10, 19, %3)")
                         .arg(anlageId)
                         .arg(name)
                         .arg(count));
    }
    void closedInspection(int anlageId, int typ)
    {
        // Status 2 marks the inspection as closed; the listing test adds a status 1 inspection to
        // show that only closed ones are counted. Type 0 shows up in count_int_audits and type 1
        // in count_ext_audits.
        db->exec(QStringLiteral("insert into kontrollen (locid, typ, status) values (%1, %2, 2)").arg(site).arg(typ));
        // The link row takes the newest inspection id, so this must directly follow the insert
        // above.
        db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)")
                     .arg(db->scalar("select max(id) from kontrollen").toInt())
                     .arg(anlageId));
    }

    // Reads a field of the query's current record as text; numbers and views are compared as
    // strings.
    QString field(platform::Query& q, const char* name) { return q.fieldByName(QLatin1String(name)).asString(); }
    // The row numbers the rows grid shows, in its order.
    QStringList shownRows()
    {
        // Column 0 of the rows grid holds rowname, as the title check in the listing test
        // confirms, so this yields the row names in display order.
        QStringList names;
        platform::DBGrid* grid = tab->DBGrid_AnlagenRows;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            names.append(grid->model()->index(r, 0).data().toString());
        return names;
    }
    QStringList titles(platform::DBGrid* grid)
    {
        // Each column is rendered as "field=title", so one comparison covers both the bound field
        // and its caption.
        QStringList list;
        for (const auto& c : grid->columns())
            list.append(c.fieldName + u'=' + c.title);
        return list;
    }
    // Moving the installation query's current record is what makes the page update its details,
    // rows grid and buttons, so tests use it to select an installation.
    bool located(const QString& name) { return data->ZQuery_Anlagen.locate(QStringLiteral("bezeichnung"), name); }

    // Set by startAs; null outside a running test.
    MainTabAnlagen* tab = nullptr;
    int user = 0;
};

TEST_F(MainTabAnlagenTest, EveryTextHasItsEnglishTranslation)
{
    // Every resource string of the page must have an English entry.
    testsupport::expectEnglishTexts(umaintabanlagen_ResourceStrings());
}

TEST_F(MainTabAnlagenTest, PageListsTheSitesInstallationsWithTheirRowsCountsAndDueDates)
{
    // Nord has due and last inspection dates, while Alpha has none, so the month label can be
    // checked both filled and empty.
    const int nord = addInstallation(QStringLiteral("Nord"), "hu_date = '2025-05-31 23:59:59', hu_lastdate = '2024-05-31 23:59:59'");
    const int ab = addInstallation(QStringLiteral("Alpha"));
    // An installation at another site must not appear on the page, which is why the record count
    // below is 2 and not 3.
    addInstallation(QStringLiteral("Fremd"), {}, site + 100);
    // Rows are inserted out of order so the grid's numeric sort can be checked: 1, 2, 10, 11, not
    // the text order 1, 10, 11, 2.
    addRows(nord, {11, 2, 1, 10});
    addRows(ab, {5}, 12);
    // One closed type-0 and two closed type-1 inspections give an internal count of 1 and an
    // external count of 2.
    closedInspection(nord, 0);
    closedInspection(nord, 1);
    closedInspection(nord, 1);
    db->exec(QStringLiteral("insert into kontrollen (locid, typ, status) values (%1, 1, 1)").arg(site));  // open: not counted
    db->exec(QStringLiteral("insert into kontrollanlagen (kontroll_id, anlage_id) values (%1, %2)")
                 .arg(db->scalar("select max(id) from kontrollen").toInt())
                 .arg(nord));

    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1, rconstre = 1"));
    showPage();
    platform::Query& q = data->ZQuery_Anlagen;
    // Alpha sorts before Nord, so the page opens on Alpha with its single row 5 and an empty
    // due-date label.
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(field(q, "bezeichnung"), QStringLiteral("Alpha"));  // by name
    EXPECT_EQ(tab->PageControl_Anlagen->currentWidget(), tab->TabSheet_AnlagenDetails);
    EXPECT_EQ(shownRows(), QStringList{"5"});
    EXPECT_EQ(tab->Label_Anlagen_HU_MonthYear->text(), QString());

    ASSERT_TRUE(located(QStringLiteral("Nord")));
    EXPECT_EQ(field(q, "aid").toInt(), nord);
    // The date views show month and year only, so 2025-05-31 becomes "05.2025".
    EXPECT_EQ(field(q, "hu_date_view"), QStringLiteral("05.2025"));
    EXPECT_EQ(field(q, "hu_lastdate_view"), QStringLiteral("05.2024"));
    // Four rows of 48 bins each give 192.
    EXPECT_EQ(field(q, "BinCountTotal").toInt(), 4 * 48);
    EXPECT_EQ(field(q, "count_int_audits"), QStringLiteral("1"));
    EXPECT_EQ(field(q, "count_ext_audits"), QStringLiteral("2"));
    EXPECT_EQ(shownRows(), (QStringList{"1", "2", "10", "11"}));
    EXPECT_EQ(tab->Label_Anlagen_HU_MonthYear->text(), QStringLiteral("05.2025"));
    EXPECT_EQ(tab->DBText_Bezeichnung->text(), QStringLiteral("Nord"));
    EXPECT_EQ(tab->DBText_ExtAudits->text(), QStringLiteral("2"));
    // The row edits show the current row's first and last bay, here 10 and 19 from addRows.
    EXPECT_EQ(tab->Edit_AnlagenRowStart->text(), QStringLiteral("10"));
    EXPECT_EQ(tab->Edit_AnlagenRowEnde->text(), QStringLiteral("19"));

    EXPECT_EQ(titles(tab->DBGrid_Anlagen), (QStringList{"bezeichnung=Bezeichnung", "asystem=System",
                                                         "hu_date_view=fällige HU", "hu_lastdate_view=letzte HU"}));
    EXPECT_EQ(titles(tab->DBGrid_AnlagenRows),
              (QStringList{"rowname=Reihe", "rowfirstbay=Start", "rowlastbay=Ende", "rowbincount=Fächer"}));
    // Index 3 of the inner page control is the rows tab.
    EXPECT_EQ(tab->PageControl_Anlagen->tabText(3), QStringLiteral("Reihen"));
    EXPECT_EQ(tab->ToolButton_AnlagenAdd->toolTip(), QStringLiteral("Anlage erstellen (Einfg)"));  // with its key
    // Both delete buttons stay disabled even with the edit right, and whichever installation or
    // row is selected.
    EXPECT_FALSE(tab->ToolButton_AnlagenDel->isEnabled());
    EXPECT_FALSE(tab->ToolButton_AnlagenRowDel->isEnabled());
}

TEST_F(MainTabAnlagenTest, EnglishColumnTitlesFitTheirDefaultColumns)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1"));
    // English is loaded after the page exists, so the check covers titles retranslated at show
    // time, not only at construction.
    ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
    showPage();
    for (platform::DBGrid* grid : {tab->DBGrid_Anlagen, tab->DBGrid_AnlagenRows}) {
        const QHeaderView* header = grid->horizontalHeader();
        const QFontMetrics metrics(header->font());
        // A header section has margins on both sides, so twice the style's header margin is added
        // to the text width.
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const auto columns = grid->columns();
        for (int i = 0; i < columns.size(); ++i)
            EXPECT_GE(grid->columnWidth(i), metrics.horizontalAdvance(columns[i].title) + margins)
                << columns[i].title.toStdString();
    }
}

TEST_F(MainTabAnlagenTest, ButtonsAndCommandsFollowTheEditRight)
{
    // Only Nord gets a stored description, so the hand-over button can be checked with and without
    // one.
    const int nord = addInstallation(QStringLiteral("Nord"), "description = '{\\\\rtf1\\\\ansi Text}'");
    addRows(nord, {1});
    // Sorted by name, "Anfang ohne Reihen" comes first, so the page opens on an installation with
    // no rows and no description.
    addInstallation(QStringLiteral("Zeilenlos"));
    addInstallation(QStringLiteral("Anfang ohne Reihen"));
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1, rconstre = 2"));  // only 1 grants a right
    showPage();
    // With rconstre 2 none of these editing controls may be enabled.
    for (QWidget* w : {static_cast<QWidget*>(tab->ToolButton_AnlagenAdd), static_cast<QWidget*>(tab->ToolButton_AnlagenEdit),
                       static_cast<QWidget*>(tab->ToolButton_AnlagenRowSave), static_cast<QWidget*>(tab->Edit_AnlagenRowStart),
                       static_cast<QWidget*>(tab->RichMemo2), static_cast<QWidget*>(tab->ToolButton_Anlagen_DeskSave)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(tab->ToolButton_Anlagen_DeskOffice->isEnabled());  // no description
    ASSERT_TRUE(located(QStringLiteral("Nord")));
    EXPECT_TRUE(tab->ToolButton_Anlagen_DeskOffice->isEnabled());  // the description can still be handed over
    EXPECT_FALSE(tab->ToolButton_AnlagenRowSave->isEnabled());
    EXPECT_FALSE(tab->RichMemo2->isEnabled());
    // Each refused command is preceded by the expected no-right message, so a missing or different
    // message shows up as a failure.
    ui.expectMessage(NoRight);
    tab->ToolButton_AnlagenAddClick();
    ui.expectMessage(NoRight);
    tab->ToolButton_AnlagenEditClick();
    ui.expectMessage(NoRight);
    // With rconstre 2, a double click still goes through the edit command, which answers with the
    // warning; nothing is inserted or changed.
    tab->DBGrid_AnlagenDblClick();  // a right other than 0 runs the edit, which refuses
    EXPECT_EQ(ui.messages().back().kind, platform::MessageKind::Warning);
    EXPECT_EQ(db->scalar("select count(*) from anlagen").toInt(), 3);

    // With rconstre 0, a double click is ignored completely, so no message is queued before it.
    CurrentUser.rconstre = 0;
    tab->DBGrid_AnlagenDblClick();  // does nothing
    CurrentUser.rconstre = 1;
    // The right is changed on the global user, so the page has to be shown again to recompute its
    // enabled states.
    showPage();
    // The first installation has no rows: nothing to save there, also right after the show.
    EXPECT_FALSE(tab->ToolButton_AnlagenRowSave->isEnabled());
    EXPECT_FALSE(tab->Edit_AnlagenRowEnde->isEnabled());
    ASSERT_TRUE(located(QStringLiteral("Nord")));
    EXPECT_TRUE(tab->ToolButton_AnlagenAdd->isEnabled());
    EXPECT_TRUE(tab->RichMemo2->isEnabled());
    EXPECT_TRUE(tab->ToolButton_AnlagenRowSave->isEnabled());
    EXPECT_TRUE(tab->Edit_AnlagenRowEnde->isEnabled());
    EXPECT_FALSE(tab->ToolButton_Anlagen_DeskSave->isEnabled());
    EXPECT_TRUE(tab->ToolButton_Anlagen_DeskOffice->isEnabled());
    // An installation without rows: no row to save.
    ASSERT_TRUE(located(QStringLiteral("Zeilenlos")));
    EXPECT_FALSE(tab->ToolButton_AnlagenRowSave->isEnabled());
    EXPECT_FALSE(tab->Edit_AnlagenRowStart->isEnabled());
    EXPECT_FALSE(tab->ToolButton_Anlagen_DeskOffice->isEnabled());  // no description
    EXPECT_TRUE(tab->RichMemo2->isEnabled());
    // Any change in the memo enables saving, and hand-over is enabled once there is text, even
    // before it is saved.
    tab->RichMemo2->setPlainText(QStringLiteral("neu"));
    EXPECT_TRUE(tab->ToolButton_Anlagen_DeskSave->isEnabled());
    EXPECT_TRUE(tab->ToolButton_Anlagen_DeskOffice->isEnabled());
}

TEST_F(MainTabAnlagenTest, CreateAndEditRefreshTheListsAndKeepThePosition)
{
    addInstallation(QStringLiteral("Alpha"));
    const int nord = addInstallation(QStringLiteral("Nord"));
    addRows(nord, {1, 2});
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1, rconstre = 1"));
    showPage();
    ASSERT_TRUE(located(QStringLiteral("Nord")));

    // The create dialog starts with id -1 and mode 0. It is filled field by field and accepted
    // through its OK button.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenForm&>(d);
        EXPECT_EQ(AnlageEditID, -1);
        EXPECT_EQ(AnlageEditMode, 0);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Anlage erstellen"));
        for (auto [edit, text] : {std::pair{f.Edit_Anlagen_Bezeichnung, "Beta"}, std::pair{f.Edit_Anlagen_FirstRow, "1"},
                                  std::pair{f.Edit_Anlagen_LastRow, "3"}, std::pair{f.Edit_Anlagen_GapRow, "1"},
                                  std::pair{f.Edit_Anlagen_FirstBay, "1"}, std::pair{f.Edit_Anlagen_LastBay, "2"},
                                  std::pair{f.Edit_Anlagen_GapBay, "1"}, std::pair{f.Edit_Anlagen_IncBay, "1"},
                                  std::pair{f.Edit_Anlagen_Bins, "1"}, std::pair{f.Edit_Anlagen_HLevel, "1"}})
            edit->setText(QString::fromUtf8(text));
        f.BitBtn1->click();
    }, "AnlagenForm");
    // Creating keeps the selection on Nord rather than jumping to the new record, while the count
    // grows from 2 to 3.
    tab->ToolButton_AnlagenAdd->click();
    EXPECT_EQ(data->ZQuery_Anlagen.recordCount(), 3);
    EXPECT_EQ(field(data->ZQuery_Anlagen, "aid").toInt(), nord);  // still on its row
    EXPECT_EQ(shownRows(), (QStringList{"1", "2"}));

    // Editing passes the selected id with mode 1 and prefills the name.
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TAnlagenForm&>(d);
        EXPECT_EQ(AnlageEditID, nord);
        EXPECT_EQ(AnlageEditMode, 1);
        EXPECT_EQ(f.Edit_Anlagen_Bezeichnung->text(), QStringLiteral("Nord"));
        f.Edit_Anlagen_LastRow->setText(QStringLiteral("4"));
        f.BitBtn1->click();
    }, "AnlagenForm");
    // Lowering lastrow from the seeded 11 to 4 leaves Nord with rows 1 to 4; rows 3 and 4 are
    // added beside the seeded 1 and 2. Each row counts 48 bins, so the total is 192.
    tab->DBGrid_AnlagenDblClick();
    // The edit id is reset to -1 once the dialog closes.
    EXPECT_EQ(AnlageEditID, -1);
    EXPECT_EQ(field(data->ZQuery_Anlagen, "aid").toInt(), nord);
    EXPECT_EQ(field(data->ZQuery_Anlagen, "lastrow"), QStringLiteral("4"));
    EXPECT_EQ(shownRows(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(field(data->ZQuery_Anlagen, "BinCountTotal").toInt(), 4 * 48);

    // Cancelled: nothing refreshed or stored.
    ui.expectDialog(TAnlagenForm::ResultCancel, "AnlagenForm");
    tab->ToolButton_AnlagenEditClick();
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from anlagenrows where anlagen_id = %1").arg(nord)).toInt(), 4);
}

TEST_F(MainTabAnlagenTest, EmptySiteShowsEmptyListsAndCreateWorks)
{
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1, rconstre = 1"));
    showPage();
    EXPECT_EQ(tab->DBGrid_Anlagen->model()->rowCount(), 0);
    EXPECT_EQ(tab->DBGrid_AnlagenRows->model()->rowCount(), 0);
    EXPECT_TRUE(tab->ToolButton_AnlagenAdd->isEnabled());
    EXPECT_FALSE(tab->RichMemo2->isEnabled());  // no installation to describe
    EXPECT_FALSE(tab->ToolButton_AnlagenRowSave->isEnabled());
    // No dialog is scripted here, so the edit command must not open one when no installation is
    // selected.
    tab->ToolButton_AnlagenEditClick();  // nothing to edit, nothing asked
    ui.expectDialog([](QDialog& d) {
        auto& f = static_cast<TAnlagenForm&>(d);
        for (QLineEdit* edit : {f.Edit_Anlagen_FirstRow, f.Edit_Anlagen_LastRow, f.Edit_Anlagen_GapRow, f.Edit_Anlagen_FirstBay,
                                f.Edit_Anlagen_LastBay, f.Edit_Anlagen_GapBay, f.Edit_Anlagen_IncBay, f.Edit_Anlagen_Bins,
                                f.Edit_Anlagen_HLevel})
            edit->setText(QStringLiteral("1"));
        f.Edit_Anlagen_Bezeichnung->setText(QStringLiteral("Erste"));
        // All nine numeric fields are set to 1, so the new installation gets exactly one row,
        // named 1.
        f.BitBtn1Click();
    }, "AnlagenForm");
    tab->ToolButton_AnlagenAddClick();
    EXPECT_EQ(data->ZQuery_Anlagen.recordCount(), 1);
    EXPECT_EQ(shownRows(), QStringList{"1"});
    EXPECT_EQ(tab->DBText_Bezeichnung->text(), QStringLiteral("Erste"));
}

TEST_F(MainTabAnlagenTest, RowSearchFiltersByTextAndLocatesThePrefix)
{
    const int nord = addInstallation(QStringLiteral("Nord"));
    // The row names are chosen so that "1" and "2" each match several names as substrings and only
    // one as the whole name.
    addRows(nord, {2, 11, 1, 10, 21});
    addRows(addInstallation(QStringLiteral("Ost")), {1, 3});
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1"));
    showPage();
    ASSERT_TRUE(located(QStringLiteral("Nord")));
    platform::Query& rows = data->ZQuery_AnlagenRows;
    // The filter keeps names containing the text ("1" keeps 1, 10, 11, 21) and the current row
    // moves to the one starting with it.
    tab->Edit_SearchAnlagenRow->setText(QStringLiteral("1"));
    EXPECT_EQ(shownRows(), (QStringList{"1", "10", "11", "21"}));
    EXPECT_EQ(field(rows, "rowname"), QStringLiteral("1"));
    tab->Edit_SearchAnlagenRow->setText(QStringLiteral("2"));
    EXPECT_EQ(shownRows(), (QStringList{"2", "21"}));
    // A quote and a backslash are matched as plain characters, so no name matches.
    tab->Edit_SearchAnlagenRow->setText(QStringLiteral("'1"));  // a quote is searched for, not syntax
    EXPECT_EQ(shownRows(), QStringList{});
    tab->Edit_SearchAnlagenRow->setText(QStringLiteral("\\1"));  // so is a backslash
    EXPECT_EQ(shownRows(), QStringList{});
    // "?" matches any single character, so "?1" needs a character before a 1: 11 and 21 match,
    // while 1 and 10 do not.
    tab->Edit_SearchAnlagenRow->setText(QStringLiteral("?1"));  // the wildcards stay the user's
    EXPECT_EQ(shownRows(), (QStringList{"11", "21"}));
    tab->Edit_SearchAnlagenRow->setText(QString());
    EXPECT_EQ(shownRows().size(), 5);
    tab->Edit_SearchAnlagenRow->setText(QStringLiteral("1"));
    // Another installation clears the search.
    ASSERT_TRUE(located(QStringLiteral("Ost")));
    EXPECT_EQ(tab->Edit_SearchAnlagenRow->text(), QString());
    EXPECT_EQ(shownRows(), (QStringList{"1", "3"}));
}

TEST_F(MainTabAnlagenTest, RowSaveRecountsTheBinsOfTheRow)
{
    const int nord = addInstallation(QStringLiteral("Nord"));
    addRows(nord, {1, 2}, 7);
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1, rconstre = 1"));
    showPage();
    platform::Query& rows = data->ZQuery_AnlagenRows;
    // Row 2 is chosen so the saved row can be told apart from row 1; its id is kept so the stored
    // values can be read directly.
    ASSERT_TRUE(rows.locate(QStringLiteral("rowname"), 2));
    const int arid = field(rows, "arid").toInt();
    auto stored = [&] {
        return db->scalar(QStringLiteral("select concat_ws('|', rowfirstbay, rowlastbay, rowbincount) from anlagenrows "
                                         "where id = %1")
                              .arg(arid))
            .toString();
    };
    tab->Edit_AnlagenRowStart->setText(QStringLiteral("10"));
    tab->Edit_AnlagenRowEnde->setText(QStringLiteral("19"));
    // The expected 48 matches stepping from bay 10 to 19 by incbay 3 (10, 13, 16, 19), with 3 bins
    // on each of 4 levels: 4 × 3 × 4.
    tab->ToolButton_AnlagenRowSave->click();  // incbay 3, bins 3, four levels
    EXPECT_EQ(stored(), QStringLiteral("10|19|48"));
    // After saving, the rows query is refreshed but stays on the same row and shows the new count.
    EXPECT_EQ(field(rows, "arid").toInt(), arid);
    EXPECT_EQ(field(rows, "rowbincount"), QStringLiteral("48"));

    // Each refused input must show its message and leave the stored 10|19|48 unchanged. Letters,
    // empty text and a value beyond the 32-bit int range are input errors. An incbay of 0 has its
    // own message.
    const struct {
        const char* start;
        const char* end;
        const char* incbay;
        QString message;
    } refused[] = {
        {"1a", "19", "3", umaintabanlagen::rsrowinput},
        {"", "19", "3", umaintabanlagen::rsrowinput},
        {"10", "9999999999", "3", umaintabanlagen::rsrowinput},
        {"10", "19", "0", umaintabanlagen::rsrowincbay},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.start);
        // incbay is changed in the database before each case, and restored to 3 after the loop.
        db->exec(QStringLiteral("update anlagen set incbay = %1 where id = %2").arg(QLatin1String(c.incbay)).arg(nord));
        tab->Edit_AnlagenRowStart->setText(QLatin1String(c.start));
        tab->Edit_AnlagenRowEnde->setText(QLatin1String(c.end));
        ui.expectMessage(c.message);
        tab->ToolButton_AnlagenRowSaveClick();
        EXPECT_EQ(stored(), QStringLiteral("10|19|48"));
    }
    // Last bay below the first: no bays, no bins.
    db->exec(QStringLiteral("update anlagen set incbay = 3 where id = %1").arg(nord));
    // A reversed range is accepted and stored with 0 bins rather than refused.
    tab->Edit_AnlagenRowStart->setText(QStringLiteral("19"));
    tab->Edit_AnlagenRowEnde->setText(QStringLiteral("10"));
    tab->ToolButton_AnlagenRowSaveClick();
    EXPECT_EQ(stored(), QStringLiteral("19|10|0"));
}

TEST_F(MainTabAnlagenTest, DescriptionIsStoredAsRtfAndUtf8PlainText)
{
    const int nord = addInstallation(QStringLiteral("Nord"));
    // An RTF text that never closes, used to check that loading a broken description reports
    // nothing.
    const int kaputt = addInstallation(QStringLiteral("Kaputt"), "description = '{\\\\rtf1 {{{ kein Ende'");
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1, rconstre = 1"));
    showPage();
    ASSERT_TRUE(located(QStringLiteral("Nord")));
    // Non-ASCII letters, a dash and the euro sign check that the plain-text copy survives as
    // UTF-8.
    const QString text = QString::fromUtf8("Prüfgerät Größe ÄÖÜ – 5 €");
    tab->RichMemo2->setPlainText(text);
    tab->ToolButton_Anlagen_DeskSave->click();
    // Saving disables the save button until the next change.
    EXPECT_FALSE(tab->ToolButton_Anlagen_DeskSave->isEnabled());
    EXPECT_EQ(db->scalar(QStringLiteral("select plaintext from anlagen where id = %1").arg(nord)).toString(), text);
    const QByteArray rtf = db->scalar(QStringLiteral("select description from anlagen where id = %1").arg(nord)).toByteArray();
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_EQ(tab->RichMemo2->toPlainText(), text);  // read back after the refresh

    // Text made only of whitespace counts as empty: both the RTF and the plain-text column are set
    // to null.
    tab->RichMemo2->setPlainText(QStringLiteral("   \n  "));
    tab->ToolButton_Anlagen_DeskSaveClick();
    EXPECT_TRUE(db->scalar(QStringLiteral("select description is null and plaintext is null from anlagen where id = %1")
                               .arg(nord))
                    .toBool());

    // A broken stored description is shown as far as it reads, without its markup, and nothing else happens.
    ASSERT_TRUE(located(QStringLiteral("Kaputt")));
    // The broken description is shown as plain text, so its RTF keyword must not appear.
    EXPECT_FALSE(tab->RichMemo2->toPlainText().contains(QStringLiteral("rtf1")));
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(field(data->ZQuery_Anlagen, "aid").toInt(), kaputt);
}

TEST_F(MainTabAnlagenTest, DescriptionHandOverWritesTheRtfFileAndOpensIt)
{
    const int nord = addInstallation(QStringLiteral("Nord"));
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1, rconstre = 1"));
    // The documents folder is redirected into the program folder so the save dialog's start folder
    // is known.
    const QString documents = programDir_ + QStringLiteral("docs/");
    QDir().mkpath(documents);
    platform::setSpecialFolder(platform::SpecialFolder::Documents, documents);
    showPage();
    ASSERT_TRUE(located(QStringLiteral("Nord")));
    tab->RichMemo2->setPlainText(QStringLiteral("Beschreibung der Anlage"));

    // Cancelling the file chooser still records its request, so the proposed name, filter,
    // extension and folder can be checked, and nothing is opened.
    ui.expectFileCancel();
    tab->ToolButton_Anlagen_DeskOffice->click();
    const platform::FileDialogRequest& asked = ui.calls().back().file;
    EXPECT_EQ(asked.kind, platform::FileDialogKind::Save);
    // The proposed file name carries the installation id in parentheses.
    EXPECT_EQ(asked.proposedName, QStringLiteral("Anlagen - (%1) - Beschreibung.rtf").arg(nord));
    EXPECT_EQ(asked.filter, QStringLiteral("RTF Files (*.rtf)|*.rtf"));
    EXPECT_EQ(asked.defaultExtension, QStringLiteral("rtf"));
    EXPECT_EQ(asked.startFolder, documents);
    EXPECT_TRUE(ui.openedDocuments().isEmpty());

    const QString path = documents + QStringLiteral("anlage.rtf");
    ui.expectSaveFile(path);
    tab->ToolButton_Anlagen_DeskOfficeClick();
    // The written file is RTF, and the same path is handed to the system to open.
    EXPECT_TRUE(testsupport::readFile(path).startsWith("{\\rtf"));
    EXPECT_EQ(ui.openedDocuments(), QStringList{path});

    // A file that cannot be written is not opened.
    ui.expectSaveFile(programDir_ + QStringLiteral("missing/folder/anlage.rtf"));
    tab->ToolButton_Anlagen_DeskOfficeClick();
    EXPECT_EQ(ui.openedDocuments().size(), 1);
    // The documents folder is reset so later tests see the default again.
    platform::setSpecialFolder(platform::SpecialFolder::Documents, QString());
}

TEST_F(MainTabAnlagenTest, LayoutsAreWrittenOnlyForAnExplicitLogin)
{
    addInstallation(QStringLiteral("Nord"));
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1"));
    showPage();
    // The two grids keep their layouts in separate files, numbered 1200 and 1210.
    const QString anlagen = GridLayoutFile(1200);
    const QString rows = GridLayoutFile(1210);
    // A changed column title shows whether the next show takes the stored layout.
    tab->DBGrid_Anlagen->setColumnTitle(0, QStringLiteral("Name der Anlage"));
    tab->TabSheet_AnlagenExit();
    ASSERT_TRUE(QFile::exists(anlagen));
    EXPECT_TRUE(QFile::exists(rows));
    // The next show takes the stored layout instead of the default titles.
    showPage();
    EXPECT_EQ(tab->DBGrid_Anlagen->gridColumn(0).title, QStringLiteral("Name der Anlage"));

    QFile::remove(anlagen);
    QFile::remove(rows);
    // Without an explicit login nothing is written, even though a user is set.
    CurrentUser.LoggedIn = false;  // the automatic login of the Windows user
    tab->TabSheet_AnlagenExit();
    EXPECT_FALSE(QFile::exists(anlagen));
    CurrentUser.LoggedIn = true;
    // Account 0 also suppresses writing, with LoggedIn true.
    CurrentUser.Account = 0;
    tab->TabSheet_AnlagenExit();
    EXPECT_FALSE(QFile::exists(anlagen));
    EXPECT_FALSE(QFile::exists(rows));

    // Leaving the page for another stores them.
    CurrentUser.Account = 1;
    // Switching to another page runs the page's exit handler, which writes both files.
    showPage();
    form->ShowPage(form->TabSheet_Info);
    EXPECT_TRUE(QFile::exists(anlagen));
    EXPECT_TRUE(QFile::exists(rows));
}

}  // namespace

namespace {

// The page with an installation of several rows, and the dialog editing it, grabbed to PNG files in
// the folder KARVEX_SCREENSHOT_DIR names (for a look at them), else in a temporary one.
TEST_F(MainTabAnlagenTest, ScreenshotsOfThePageAndTheDialog)
{
    // The temporary folder is removed when the test ends, so screenshots stay only when the
    // environment variable names a folder.
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = scratch.path();
    const int nord = addInstallation(QStringLiteral("Hochregal Nord"),
                                     "hu_date = '2027-05-31 23:59:59', hu_lastdate = '2025-05-31 23:59:59'");
    addRows(nord, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    addRows(addInstallation(QStringLiteral("Kragarm Süd"), "asystem = 'Kragarm'"), {1, 2, 3});
    addInstallation(QStringLiteral("Fachboden West"), "asystem = 'Fachboden'");
    closedInspection(nord, 1);
    ScriptedInteraction ui;
    startAs(ui, QStringLiteral("rconstrv = 1, rconstre = 1"));
    // A fixed normal window size keeps the screenshots comparable.
    form->showNormal();
    form->resize(1280, 800);
    form->ShowPage(form->TabSheet_Anlagen);
    // The main page is made current first, so the side-bar helper switches away and back and runs
    // the show logic.
    showPage();
    ASSERT_TRUE(located(QStringLiteral("Hochregal Nord")));
    tab->PageControl_Anlagen->setCurrentWidget(tab->TabSheet_AnlagenRows);
    // Repeated event processing lets layout and painting finish before the window is grabbed.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(tab->DBGrid_Anlagen->isVisible());
    EXPECT_TRUE(tab->DBGrid_AnlagenRows->isVisible());
    // Three installations and Hochregal Nord's eleven rows must be in the grids before grabbing,
    // so the images are not empty.
    EXPECT_EQ(tab->DBGrid_Anlagen->model()->rowCount(), 3);
    EXPECT_EQ(tab->DBGrid_AnlagenRows->model()->rowCount(), 11);
    const QPixmap page = form->grab();
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(page.save(folder + QStringLiteral("/installations_page.png"), "PNG"));
    // The details and matrix tabs are grabbed in turn, each after one pass of events.
    for (auto [inner, name] : {std::pair{tab->TabSheet_AnlagenDetails, "details"}, std::pair{tab->TabSheet_AnlagenMatrix, "matrix"}}) {
        tab->PageControl_Anlagen->setCurrentWidget(inner);
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/installations_%1.png").arg(QLatin1String(name)), "PNG"));
    }

    // The dialog is grabbed from within the scripted handler, while it is still open.
    ui.expectDialog([&](QDialog& d) {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/installation_dialog.png"), "PNG"));
    }, "AnlagenForm");
    // The edit command opens the dialog for the selected Hochregal Nord.
    tab->ToolButton_AnlagenEditClick();
}

}  // namespace
