/*
 * Tests the users tab of the user manager and its helpers. It covers sorting, filtering and
 * searching the user list; the record count caption; the settings and grid layouts stored on first
 * open and restored on reopening; when the experts tab is shown; the text colour of rows; and that
 * every text has an English version. Tests that need the window open it through openManager and
 * check it from inside the handler.
 */
#include "UserManagerFixture.h"

#include "admin/Schulung_resstrings.h"
#include "admin/UserManager_lists.h"
#include "admin/UserManager_resstrings.h"
#include "core/AccountRules.h"

#include "support/TestFiles.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QPalette>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

class UserManager : public UserManagerFixture {};

TEST_F(UserManager, ListOrdersFiltersSearchesAndCounts)
{
    addUser("bauer", "vorname = 'Anna', nachname = 'Zorn', account = 0");
    addUser("o'neil", "vorname = 'Zoe', nachname = 'Adler', account = 1, disact = 1");
    addUser("meyer", "vorname = 'Carl', nachname = 'Meyer', account = -1");
    addUser("fremd", "account = 0", OtherSite);
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        // Four users at site 1: chef, bauer, o'neil and meyer; fremd belongs to the other site and
        // is not counted.
        EXPECT_EQ(f.GroupBox_UserList->title(), "4 Datensätze");
        EXPECT_EQ(shownLogins(f.ZQuery_Users), QStringList({"bauer", "chef", "meyer", "o'neil"}));

        const struct {
            int sort;
            bool descending;
            QStringList logins;
        } orders[] = {
            {1, false, {"chef", "bauer", "meyer", "o'neil"}},   // first names: NULL first
            {2, true, {"bauer", "meyer", "o'neil", "chef"}},    // last names descending: NULL last
            {0, true, {"o'neil", "meyer", "chef", "bauer"}},
        };
        for (const auto& order : orders) {
            f.CheckBox_UserSortOption->setChecked(order.descending);
            f.ComboBox_UserSort->setCurrentIndex(order.sort);
            EXPECT_EQ(shownLogins(f.ZQuery_Users), order.logins) << order.sort;
            EXPECT_EQ(f.CheckBox_UserSortOption->text(), order.descending ? QString(QChar(0x25BC)) : QString(QChar(0x25B2)));
        }
        f.CheckBox_UserSortOption->setChecked(false);
        f.ComboBox_UserSort->setCurrentIndex(0);

        // Filter 1 keeps only bauer, the one with account 0; filter 2 keeps only o'neil, the one
        // with disact 1.
        f.ComboBox_UserFilter->setCurrentIndex(1);
        EXPECT_EQ(shownLogins(f.ZQuery_Users), QStringList({"bauer"}));
        EXPECT_EQ(f.GroupBox_UserList->title(), "1 Datensatz") << "the count of the rows shown";
        f.ComboBox_UserFilter->setCurrentIndex(2);
        EXPECT_EQ(shownLogins(f.ZQuery_Users), QStringList({"o'neil"}));

        // The search takes the filter's place until the filter is chosen again; a quote is text.
        f.ComboBox_UserSearchField->setCurrentIndex(0);
        // The search ignores case: "ER" matches bauer and meyer, "Me" positions on meyer, and
        // "o'n" finds o'neil with the quote taken as text.
        f.SearchUser_Edit->setText("ER");
        EXPECT_EQ(shownLogins(f.ZQuery_Users), QStringList({"bauer", "meyer"}));
        f.SearchUser_Edit->setText("Me");
        EXPECT_EQ(f.ZQuery_Users.fieldByName("login").asString(), "meyer");
        f.SearchUser_Edit->setText("o'n");
        EXPECT_EQ(shownLogins(f.ZQuery_Users), QStringList({"o'neil"}));
        f.ComboBox_UserSearchField->setCurrentIndex(2);
        EXPECT_TRUE(f.SearchUser_Edit->text().isEmpty()) << "another search field empties the box";
        // With search field 2, "zor" finds bauer through his last name Zorn.
        f.SearchUser_Edit->setText("zor");
        EXPECT_EQ(shownLogins(f.ZQuery_Users), QStringList({"bauer"}));
        // Choosing filter 1 and then filter 2 drops the search, so the filter applies again.
        f.ComboBox_UserFilter->setCurrentIndex(1);
        f.ComboBox_UserFilter->setCurrentIndex(2);
        EXPECT_EQ(shownLogins(f.ZQuery_Users), QStringList({"o'neil"}));
        f.ComboBox_UserFilter->setCurrentIndex(0);
        EXPECT_EQ(f.GroupBox_UserList->title(), "4 Datensätze");
    });
}

TEST(UserManagerLists, CountCaptionSaysNoneOneOrMany)
{
    EXPECT_EQ(usermanager::recordCountCaption(0), "keine Daten");
    EXPECT_EQ(usermanager::recordCountCaption(1), "1 Datensatz");
    EXPECT_EQ(usermanager::recordCountCaption(12), "12 Datensätze");
}

TEST_F(UserManager, FirstOpeningStoresSettingsAndLayoutAndReopeningShowsTheLastUser)
{
    addUser("bauer");
    addUser("meyer");
    ASSERT_EQ(db->scalar("select count(*) from usersets").toInt(), 0);
    ScriptedInteraction ui;
    const QString layout = AppConfig.UsersDir + QStringLiteral("%1_de_dbg210.inc").arg(managerId);
    openManager(ui, [&](TUserManagerForm& f) {
        // usersets is empty until the window opens; opening writes default values for grid 210 and
        // its layout file.
        EXPECT_EQ(db->scalar(QStringLiteral("select concat_ws('|', idx, src, srt, srto, flt) from usersets "
                                            "where users_id = %1 and dbg = 210").arg(managerId)).toString(),
                  "0|0|0|0|0");
        EXPECT_TRUE(QFile::exists(layout));
        EXPECT_FALSE(f.DBGrid_Users->gridColumn(0).visible) << "index column hidden";
        EXPECT_EQ(f.DBGrid_Users->gridColumn(6).title, "Letzter Login");
        EXPECT_EQ(f.ZQuery_Users.fieldByName("login").asString(), "bauer");
        f.CheckBox_ViewID->setChecked(true);
        EXPECT_TRUE(f.DBGrid_Users->gridColumn(0).visible);
        EXPECT_EQ(f.CheckBox_ViewID->text(), QString(QChar(0x2261)));
        f.ComboBox_UserFilter->setCurrentIndex(0);
        f.ComboBox_UserSort->setCurrentIndex(2);
        f.CheckBox_UserSortOption->setChecked(true);
        selectUser(f, "meyer");
    });
    // Each change shows up in the stored row: the visible id column as idx 1, sort 2 as srt 2 and
    // descending as srto 1, while filter 0 stays 0.
    EXPECT_EQ(db->scalar(QStringLiteral("select concat_ws('|', idx, src, srt, srto, flt) from usersets "
                                        "where users_id = %1 and dbg = 210").arg(managerId)).toString(),
              "1|0|2|1|0");
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from usersets where users_id = %1 and dbg = 220").arg(managerId)).toInt(), 1);
    // Every grid of the window has a layout file after the window closes.
    for (int grid : {210, 220, 221, 230, 240})
        EXPECT_TRUE(QFile::exists(AppConfig.UsersDir + QStringLiteral("%1_de_dbg%2.inc").arg(managerId).arg(grid))) << grid;

    // Reopening the same form object restores the row, the id column, the sort and the details.
    openManager(ui, [&](TUserManagerForm& f) {
        EXPECT_EQ(f.ZQuery_Users.fieldByName("login").asString(), "meyer");
        EXPECT_TRUE(f.CheckBox_ViewID->isChecked());
        EXPECT_EQ(f.ComboBox_UserSort->currentIndex(), 2);
        EXPECT_EQ(f.Edit_Login->text(), "meyer") << "details show the positioned user";
    });
    // A new run starts on the first row.
    form = std::make_unique<TUserManagerForm>();
    openManager(ui, [&](TUserManagerForm& f) { EXPECT_EQ(f.ZQuery_Users.recNo(), 1); });
    EXPECT_EQ(ui.pendingExpectations(), 0u);
}

TEST_F(UserManager, ExpertsTabOnlyWhenTheSiteHasExperts)
{
    // An expert of another site does not make the tab appear.
    const int stranger = addUser("fremd", {}, OtherSite);
    addExpert(stranger, 1);
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        EXPECT_FALSE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.TabSheet_Experts)));
        EXPECT_EQ(f.PageControl->currentWidget(), f.TabSheet_User);
        // Tab 3 keeps its title while the experts tab is hidden.
        EXPECT_EQ(f.PageControl->tabText(3), "Abteilungen");
    });
    // An expert of this site counts even when inactive.
    addExpert(addUser("pruefer"), 0);
    openManager(ui, [&](TUserManagerForm& f) {
        EXPECT_TRUE(f.PageControl->isTabVisible(f.PageControl->indexOf(f.TabSheet_Experts)));
    });
}

TEST_F(UserManager, RowsAreColouredByAccountExpertStateAndDeactivationLast)
{
    const QColor grey = QApplication::palette().color(QPalette::Dark);
    const int trained = addUser("a_trained", "account = 1");
    addExpert(trained, 1);
    addTraining(trained, "Stapler", 1);
    const int untrained = addUser("b_untrained", "account = 1");
    addExpert(untrained, 1);
    const int greyed = addUser("c_greyed", "account = 1, disact = 1");
    addExpert(greyed, 1);
    addTraining(greyed, "Stapler", 1);
    addUser("d_pending", "account = 0");
    addUser("e_recorded", "account = -1");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        const struct {
            const char* login;
            QColor colour;
        } rows[] = {{"a_trained", QColor(0, 0x80, 0)}, {"b_untrained", QColor(0x80, 0x40, 0)}, {"c_greyed", grey},
                    {"d_pending", QColor(255, 0, 0)},  {"e_recorded", QColor(0, 0, 0)},    {"chef", QColor(0, 0, 255)}};
        for (const auto& row : rows) {
            selectUser(f, row.login);
            // recNo counts from 1 and model rows from 0; column 1 is painted both unselected and
            // selected, and selected text is always white.
            const QModelIndex cell = f.DBGrid_Users->model()->index(f.ZQuery_Users.recNo() - 1, 1);
            EXPECT_EQ(f.DBGrid_Users->cellPaint(cell, false).textColor, row.colour) << row.login;
            EXPECT_EQ(f.DBGrid_Users->cellPaint(cell, true).textColor, QColor(Qt::white)) << row.login;
        }
    });
}

TEST(UserManagerTexts, EveryTextHasItsEnglishTranslation)
{
    testsupport::expectEnglishTexts(usermanager_ResourceStrings());
    testsupport::expectEnglishTexts(schulung_ResourceStrings());
    testsupport::expectEnglishTexts(accountrules_ResourceStrings());
}

}  // namespace
