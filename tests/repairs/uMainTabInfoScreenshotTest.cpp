/*
 * Builds a board with one damage report and three clearing orders on a reported clearing list,
 * starts the main form as a user holding remptyd and rinbox, and saves a picture of the window as
 * a PNG. Before the grab it checks that the clearing group is shown, that both grids hold the
 * expected rows and that the confirm command is enabled, so the picture shows a filled board.
 */
#include "core/SessionFixture.h"

#include "repairs/Module.h"
#include "repairs/uMainTabInfo.h"

#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// A picture of the info board with damage reports and clearings waiting, written to the folder
// named by KARVEX_SCREENSHOT_DIR (for a look at it), else to a temporary one.
class uMainTabInfoScreenshot : public SessionFixture {
protected:
    // Returns the table's highest id after the insert, taken as the new row's id.
    int add(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    // Fallback folder for the picture when the environment variable is unset; it is removed with
    // the fixture.
    QTemporaryDir scratch;
};

TEST_F(uMainTabInfoScreenshot, BoardWithClearings)
{
    addUser("tester", "", {}, -1);
    const int clara = addUser("clara", "pw", "remptyd = 1, rinbox = 1");
    const int hall = add("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Süd'").arg(site));
    const int row = add("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 7").arg(hall));
    const int group = add("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Rahmen'").arg(site));
    add("inbox", "locid, anlage_id, row_id, level, position, bins, bincount, risiko, emptying, status, erstellt_date, erstellt_user, group_id, bauteil_id, partbezeichnung",
        QStringLiteral("%1, %2, %3, 'C', 'C3', 'C3', 1, 2, 2, -1, now(), %4, %5, -1, 'Traverse T 80'").arg(site).arg(hall).arg(row).arg(clara).arg(group));
    const int reported = add("statuslisten", "locid, typ, status, erstellt_date, update_date", QStringLiteral("%1, 0, 1, now(), now()").arg(site));
    // Each row holds position, risk and bins, and the level is the position's first letter. So
    // {"A1 A2", "3", "A1, A2"} becomes level A, position A1 A2, risk 3 and bins A1, A2.
    const char* const orders[][3] = {{"A1 A2", "3", "A1, A2"}, {"B5", "2", "B5"}, {"D7", "1", "D7"}};
    for (const auto& o : orders) {
        const int m = add("mandate", "locid, anlage_id, row_id, level, position, bins, bincount, vlist, status, emptying, risiko, group_id, bauteil_id, partbezeichnung, laststatus_date, laststatus_user",
                          QStringLiteral("%1, %2, %3, '%4', '%5', '%6', 1, 1, 1, 2, %7, %8, -1, 'Stütze S 100', now(), %9")
                              .arg(site).arg(hall).arg(row)
                              .arg(QLatin1String(o[0]).left(1), QLatin1String(o[0]), QLatin1String(o[2]), QLatin1String(o[1]))
                              .arg(group).arg(clara));
        // Every order gets an entry on the one reported list, which is what places it in the
        // clearing grid.
        add("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(reported).arg(m));
    }
    testsupport::ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    repairs::registerModule(*form);
    form->showNormal();
    form->resize(1280, 720);
    // Row and selection colours for the grids in the picture, in the config's colour notation.
    AppConfig.RowColor1 = QStringLiteral("clWhite");
    AppConfig.RowColor2 = QStringLiteral("$00D7FFFF");
    AppConfig.SelectionColor = QStringLiteral("$00C08000");
    login(ui, "clara", "pw");
    auto* info = form->findChild<uMainTabInfo*>();
    ASSERT_TRUE(info);
    // Lets queued events run, so the board is refreshed and laid out before the checks and the
    // grab.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(info->GroupBox_Emptying->isVisible());
    EXPECT_EQ(form->DBGrid_InboxEmptying->model()->rowCount(), 3);
    // One row for the single damage report in the inbox grid.
    EXPECT_EQ(form->DBGrid_Inbox->model()->rowCount(), 1);
    EXPECT_TRUE(info->ToolButton_InboxEmptying->isEnabled());

    QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = scratch.path();
    // The folder is created if missing. The saved file is read back to prove it holds an image of
    // the window's size.
    QDir().mkpath(folder);
    const QPixmap shot = form->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = folder + QStringLiteral("/info_board.png");
    EXPECT_TRUE(shot.save(path, "PNG"));
    EXPECT_EQ(QImage(path).size(), shot.size());
}

}  // namespace
