/*
 * Builds a report-lists scene in the database and opens the repairs call list as a user with
 * repair rights. It saves pictures of the page, of the close question and of the progress panel
 * during a close. The close is run twice. First the program's real message box is answered No by a
 * timer, which must leave the list open and the stock alone. Then scripted answers close the list,
 * which books 2 parts off the stock. The pictures go to the folder in KARVEX_SCREENSHOT_DIR or to
 * a temporary one.
 */
#include "core/SessionFixture.h"

#include "repairs/Module.h"
#include "repairs/uMainTabRepMeldeList.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/QtInteraction.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// A picture of the report lists page with an open and a reported list, written to the folder named
// by KARVEX_SCREENSHOT_DIR (for a look at it), else to a temporary one.
class uMainTabRepMeldeListScreenshot : public SessionFixture {
protected:
    // Inserts a row and returns the table's largest id as the id of that row.
    int add(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    // Holds the pictures when no folder is named, and is removed together with the fixture.
    QTemporaryDir scratch;
};

TEST_F(uMainTabRepMeldeListScreenshot, OpenAndReportedList)
{
    addUser("tester", "", {}, -1);
    addUser("anna", "pw", "rrepv = 1, rrepe = 1");
    const int hall = add("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Süd'").arg(site));
    const int row = add("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, 7").arg(hall));
    const int group = add("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Rahmen'").arg(site));
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss");
    // Two status lists: a reported one with typ 0 and status 1, and an open one with typ 4 and
    // status 0, updated an hour later.
    const int reported = add("statuslisten", "locid, typ, status, erstellt_date, update_date, update_user",
                             QStringLiteral("%1, 0, 1, '%2', '%2', 2").arg(site).arg(now));
    const int open = add("statuslisten", "locid, typ, status, erstellt_date, update_date, update_user",
                         QStringLiteral("%1, 4, 0, '%2', '%2' + interval 1 hour, 2").arg(site).arg(now));
    const int frame = add("teile", "locid, bezeichnung, bestand", QStringLiteral("%1, 'Stütze S 100', 20").arg(site));
    // Each row is position, risiko, bincount. For "A1 A2" the level is A, risiko 3 and bincount 2,
    // because the multi-argument arg fills %4 to %7 in order and %8 takes the group.
    const char* const orders[][3] = {{"A1 A2", "3", "2"}, {"B5", "2", "1"}, {"C7", "1", "3"}};
    for (const auto& o : orders) {
        const int m = add("mandate", "locid, anlage_id, row_id, level, position, bincount, vlist, status, emptying, risiko, group_id, bauteil_id, partbezeichnung",
                          QStringLiteral("%1, %2, %3, '%4', '%5', %6, 1, 4, 2, %7, %8, -1, 'Stütze S 100'")
                              .arg(site).arg(hall).arg(row)
                              .arg(QLatin1String(o[0]).left(1), QLatin1String(o[0]), QLatin1String(o[2]), QLatin1String(o[1]))
                              .arg(group));
        // Each order enters the open list, and also the reported list with entry status 1. Only B5
        // books 2 of the frame part, which the close question and the stock check rely on.
        add("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(open).arg(m));
        if (QLatin1String(o[0]) == QLatin1String("B5"))
            add("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 2").arg(m).arg(frame));
        add("statuslistentry", "statuslist_id, mandat_id, status", QStringLiteral("%1, %2, 1").arg(reported).arg(m));
    }
    testsupport::ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    repairs::registerModule(*form);
    form->showNormal();
    form->resize(1280, 720);
    login(ui, "anna", "pw");
    AppConfig.RowColor1 = QStringLiteral("clWhite");
    AppConfig.RowColor2 = QStringLiteral("$00D7FFFF");
    AppConfig.SelectionColor = QStringLiteral("$00C08000");
    form->ShowPage(form->TabSheet_Reparaturen);
    form->PageControl_Reparaturen->setCurrentWidget(form->TabSheet_CallList);
    auto* tab = form->findChild<uMainTabRepMeldeList*>();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(data->ZQuery_RepStatusMeldungList.locate("slid", open));
    // Lets queued events run so the grids are filled before rows are counted and the page is
    // grabbed.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    // Two lists, and the three entries of the open list located above.
    EXPECT_EQ(form->DBGrid_RepStatusMeldeList->model()->rowCount(), 2);
    EXPECT_EQ(form->DBGrid_RepStatusMeldeListEntry->model()->rowCount(), 3);
    EXPECT_TRUE(tab->ToolButton_RepMessageListDone->isEnabled());

    QString folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = scratch.path();
    QDir().mkpath(folder);
    const QPixmap shot = form->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = folder + QStringLiteral("/report_lists.png");
    EXPECT_TRUE(shot.save(path, "PNG"));
    // Reading the file back checks that it was written at the picture's size.
    EXPECT_EQ(QImage(path).size(), shot.size());

    // The progress panel half way through the close.
    bool grabbed = false;
    // Grabs once, when the bar first reaches 2, which only happens in the close that goes through.
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (grabbed || value < 2)
            return;
        grabbed = true;
        EXPECT_TRUE(form->Panel_ProgressBar->isVisible());
        EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/report_lists_closing.png"), "PNG"));
    });
    // The question before the close, as the program's own message box shows it; No closes nothing.
    {
        // Within this block the real message boxes answer instead of the scripted interaction.
        platform::QtInteraction real;
        platform::ScopedInteraction shown(real);
        QString asked;
        // Every 20 ms the timer looks for a modal message box while the click waits for it to
        // close. The first box found is recorded, pictured and answered No.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !asked.isEmpty())
                return;
            asked = box->text();
            EXPECT_TRUE(box->grab().save(folder + QStringLiteral("/close_list_question.png"), "PNG"));
            box->button(QMessageBox::No)->click();
        });
        answer.start(20);
        tab->ToolButton_RepMessageListDone->click();
        // The shown text must equal the question the program builds for this list.
        EXPECT_EQ(asked, StatusListCloseQuestion(data->ZConnection, site, open));
        EXPECT_TRUE(asked.contains(QStringLiteral("2 x Stütze S 100 (Bestand 20 → 18)"))) << asked.toStdString();
        EXPECT_FALSE(grabbed);
        EXPECT_EQ(db->scalar(QStringLiteral("select status from statuslisten where id = %1").arg(open)).toInt(), 0);
    }

    // Scripted again: Yes closes the list and No skips printing the report.
    ui.expectMessageContaining(QStringLiteral("Liste %1 abschließen?").arg(open), platform::Answer::Yes);
    ui.expectMessage("Meldungs Liste abgeschlossen, das Protkoll drucken?", platform::Answer::No);
    tab->ToolButton_RepMessageListDone->click();
    EXPECT_TRUE(grabbed);
    // The 2 booked on B5 come off the stock: 20 → 18.
    EXPECT_EQ(db->scalar(QStringLiteral("select bestand from teile where id = %1").arg(frame)).toInt(), 18);
}

}  // namespace
