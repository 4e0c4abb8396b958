#include "SessionFixture.h"

#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTabWidget>

namespace {

class MainFormScreenshot : public SessionFixture {};

// The main window after an explicit login, grabbed to a PNG file: the one named by
// KARVEX_SCREENSHOT (for a look at the window under a real display server), else a temporary one.
TEST_F(MainFormScreenshot, AfterAnExplicitLogin)
{
    QTemporaryDir scratch;
    QString target = qEnvironmentVariable("KARVEX_SCREENSHOT");
    if (target.isEmpty())
        target = scratch.filePath(QStringLiteral("main.png"));
    addUser("anna", "pw", "radmin = 1, ruserm = 1, rstamm = 1, rauditv = 1, rrepv = 1, rconstrv = 1, rpartsv = 1");
    addUser("antrag", "", {}, 0);
    testsupport::ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    form->showNormal();
    form->resize(1366, 768);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    login(ui, "anna", "pw", [&] { ui.expectMessage("Neue Kontoanträge vorhanden Direkt zur Benutzerverwaltung wechseln",
                                                   platform::Answer::No); });
    platform::Query& list = data->ZQuery_Inbox;
    list.sql().add("select id, login, vorname, nachname, account from users");
    list.open();
    // Every column with a width of its own, as a loaded layout gives them.
    for (int i = 0; i < form->DBGrid_Inbox->columnCount(); ++i)
        form->DBGrid_Inbox->setGridColumnWidth(i, 90 + 10 * i);
    form->JvXPBar3Items0Click();
    form->MainPageControl->setCurrentWidget(form->TabSheet_Info);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    // What the picture must show: the side bar, the info board with its titled list, the status bar.
    EXPECT_TRUE(form->TabSheet_Info->isVisible());
    EXPECT_GT(form->DBGrid_Inbox->horizontalHeader()->height(), 0);
    EXPECT_EQ(form->DBGrid_Inbox->model()->rowCount(), 3);  // the two and the recorded OS user
    // On a 1366-pixel screen every status-bar panel lies inside the window, none of them squeezed away.
    ASSERT_EQ(form->width(), 1366);
    for (int i = 0; i < TKarvex_MainForm::StatusPanelCount; ++i) {
        const QLabel* panel = form->findChild<QLabel*>(QStringLiteral("StatusBar_Panel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        const QRect inWindow(panel->mapTo(form.get(), QPoint(0, 0)), panel->size());
        EXPECT_LE(inWindow.right(), form->width() - 1) << i;
        EXPECT_GE(panel->width(), 20) << i;
    }
    const QPixmap shot = form->grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(target, "PNG"));
    EXPECT_EQ(QImage(target).size(), shot.size());
}

}  // namespace
