/*
 * Opens the user manager with a few users, one expert with two trainings, two groups and two
 * departments. It shows each of the four tabs in turn and saves a grab of the window as a PNG.
 * Each grab is checked to be non-empty, to be written, and to read back at the same size; finally
 * the experts, groups and departments grids are checked for their row counts.
 */
#include "UserManagerFixture.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

using testsupport::ScriptedInteraction;

namespace {

class UserManagerScreenshot : public UserManagerFixture {};

// The four tabs with a few people, grabbed to PNG files: in the folder named by
// KARVEX_SCREENSHOT_DIR (for a look at them), else in a temporary one.
TEST_F(UserManagerScreenshot, FourTabs)
{
    // The temporary folder and its files are removed when the test ends, so the pictures are kept
    // only when KARVEX_SCREENSHOT_DIR is set.
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = scratch.path();
    db->exec("insert into areas (locid, name) values (1, 'Lager'), (1, 'Versand')");
    db->exec("insert into `groups` (locid, name, gauditv, gaudite, grepv) values (1, 'Prüfer', 1, 1, 1), (1, 'Lager', 0, 0, 0)");
    db->exec(QStringLiteral("update users set vorname = 'Carla', nachname = 'Chef', area_id = 1, lastlogin = '2026-12-01 08:15:00' "
                            "where id = %1").arg(managerId));
    const int anna = addUser("akruse", "vorname = 'Anna', nachname = 'Kruse', account = 1, group_id = 1, area_id = 1, "
                                       "rauditv = 1, raudite = 1, rrepv = 1, passwrd = 'x'");
    addUser("bneu", "vorname = 'Bernd', nachname = 'Neu', account = 0, area_id = 2");
    addUser("calt", "vorname = 'Clara', nachname = 'Alt', account = 1, disact = 1");
    addUser("dwin", "account = -1");
    addExpert(anna, 1);
    addTraining(anna, "Regalprüfung", 1, "sdatum = '2025-04-02', expired = '2027-04-02', cancelexpired = 0");
    addTraining(anna, "Stapler", -1, "sdatum = '2024-02-12', expired = NULL, fanlage = 'pdf'");
    ScriptedInteraction ui;
    openManager(ui, [&](TUserManagerForm& f) {
        f.resize(980, 720);
        selectUser(f, "akruse");
        const std::pair<QWidget*, const char*> tabs[] = {{f.TabSheet_User, "users"}, {f.TabSheet_Experts, "experts"},
                                                         {f.TabSheet_Groups, "groups"}, {f.TabSheet_Areas, "areas"}};
        for (const auto& [tab, name] : tabs) {
            f.PageControl->setCurrentWidget(tab);
            // Switching tabs queues layout and paint events; they get several rounds to run before
            // the grab, so the new tab is drawn.
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            EXPECT_TRUE(tab->isVisible()) << name;
            const QPixmap shot = f.grab();
            ASSERT_FALSE(shot.isNull());
            const QString path = folder + QStringLiteral("/usermanager_%1.png").arg(QLatin1String(name));
            EXPECT_TRUE(shot.save(path, "PNG"));
            // Reading the file back at the grab's size shows that the PNG was written and can be
            // decoded.
            EXPECT_EQ(QImage(path).size(), shot.size());
        }
        // akruse is the only expert, so the experts grid holds one row; the groups and departments
        // grids hold the two rows inserted above.
        EXPECT_EQ(f.DBGrid_Experts->model()->rowCount(), 1);
        EXPECT_EQ(f.DBGrid_Groups->model()->rowCount(), 2);
        EXPECT_EQ(f.DBGrid_Areas->model()->rowCount(), 2);
    });
}

}  // namespace
