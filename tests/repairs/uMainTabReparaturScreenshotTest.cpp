/*
 * Builds a site with two halls and their rows, part groups and parts, an inspection, eight orders
 * of varied state and one clearing list. It then starts the program, logs in and saves the repair
 * orders page as PNG files. SetUp picks the output folder before anything is drawn. settle() pumps
 * the event loop so that loading and layout finish before a check or a grab. The test checks the
 * row count, the status panel, the bins list and the ticket styling, then saves the details view
 * and after it the parts view.
 */
#include "core/SessionFixture.h"

#include "repairs/Module.h"
#include "repairs/uMainTabReparatur.h"

#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// A picture of the repair orders page with a site's orders, written to the folder named by
// KARVEX_SCREENSHOT_DIR (for a look at it), else to a temporary one.
class uMainTabReparaturScreenshot : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // An unset or empty variable falls back to the temporary folder, which is removed with the
        // fixture. mkpath creates a named folder that does not exist yet.
        folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            folder = scratch.path();
        QDir().mkpath(folder);
    }
    // Twenty rounds of processEvents, a fixed count rather than a wait for a condition.
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    // Returns max(id) of the table as the id of the row just inserted.
    int add(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }
    QTemporaryDir scratch;
    QString folder;
};

TEST_F(uMainTabReparaturScreenshot, OrdersWithTheirDetails)
{
    const int vera = addUser("vera", "pw", "rrepv = 1, rrepe = 1");
    db->exec(QStringLiteral("update users set vorname = 'Vera', nachname = 'Keller' where id = %1").arg(vera));
    const int north = add("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Nord'").arg(site));
    const int south = add("anlagen", "locid, bezeichnung", QStringLiteral("%1, 'Hochregal Süd'").arg(site));
    const int rowN = add("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, '03'").arg(north));
    const int rowS = add("anlagenrows", "anlagen_id, rowname", QStringLiteral("%1, '11'").arg(south));
    const int beams = add("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Traversen'").arg(site));
    const int frames = add("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Rahmen'").arg(site));
    const int beam = add("teile", "locid, partgroup, bezeichnung, bestand", QStringLiteral("%1, %2, 'Traverse 2700 mm', 14").arg(site).arg(beams));
    const int frame = add("teile", "locid, partgroup, bezeichnung, bestand", QStringLiteral("%1, %2, 'Rahmenstütze 6000', 3").arg(site).arg(frames));
    const int guard = add("teile", "locid, partgroup, bezeichnung, bestand", QStringLiteral("%1, %2, 'Anfahrschutz', 8").arg(site).arg(frames));
    const int inspection = add("kontrollen", "locid, typ, status, start", QStringLiteral("%1, 1, 1, '2026-11-03'").arg(site));
    struct Order {
        int anlage, row;
        const char* level;
        const char* position;
        int group, part, risiko, emptying, status, vlist, repdone;
        const char* ticket;
    };
    // Fields follow Order: anlage, row, level, position, group, part, risiko, emptying, status,
    // vlist, repdone, ticket. Status runs from -1 to 4, emptying from 0 to 3, and vlist takes 0
    // and 1 across the eight orders.
    const Order orders[] = {
        {north, rowN, "2", "03-014-2", beams, beam, 3, 2, 0, 1, 0, "INC-20417"},
        {north, rowN, "4", "03-015-4", beams, beam, 2, 2, 1, 1, 0, ""},
        {south, rowS, "1", "11-002-1", frames, frame, 3, 3, 2, 1, 0, "INC-20388"},
        {south, rowS, "0", "11-007-0", frames, guard, 1, 1, -1, 0, 0, ""},
        {north, rowN, "3", "03-021-3", beams, beam, 3, 3, 3, 1, 0, "INC-20102"},
        {south, rowS, "5", "11-030-5", frames, frame, 2, 0, 0, 1, 0, ""},
        {north, rowN, "1", "03-002-1", frames, guard, 1, 1, 4, 1, 0, "INC-19950"},
        {south, rowS, "2", "11-011-2", beams, beam, 2, 1, -1, 0, 1, ""},
    };
    QList<int> ids;
    // The position fills both position and bins (%5 appears twice). The creation minute is 10 plus
    // the number of orders already inserted, so the orders get minutes 10 to 17. One user is both
    // creator and last changer.
    for (const Order& o : orders)
        ids << add("mandate",
                   "locid, anlage_id, row_id, level, position, bins, bincount, group_id, bauteil_id, risiko, emptying, status, vlist,"
                   " repdone, ticket, plaintext, kontroll_id, erstellt_date, erstellt_user, laststatus_date, laststatus_user",
                   QStringLiteral("%1, %2, %3, '%4', '%5', '%5', 1, %6, %7, %8, %9, %10, %11, %12, '%13', 'Stapler angefahren', %14,"
                                  " '2026-11-03 10:%15:00', %16, '2026-11-20 14:05:00', %16")
                       .arg(site).arg(o.anlage).arg(o.row).arg(QLatin1String(o.level), QLatin1String(o.position))
                       .arg(o.group).arg(o.part).arg(o.risiko).arg(o.emptying).arg(o.status).arg(o.vlist).arg(o.repdone)
                       .arg(QLatin1String(o.ticket)).arg(inspection).arg(10 + ids.size()).arg(vera));
    // The first order gets three bins separated by \n, which the doubled backslash carries into
    // the SQL text, and an RTF description whose backslashes come from char(92).
    db->exec(QStringLiteral("update mandate set bins = '03-014-2\\n03-014-3\\n03-015-2', bincount = 3,"
                            " beschreibung = concat('{', char(92), 'rtf1 Traverse im Fach 3 verbogen, Sicherungsstift fehlt.', char(92), 'par}')"
                            " where id = %1").arg(ids[0]));
    add("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 2").arg(ids[0]).arg(beam));
    add("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 1").arg(ids[0]).arg(guard));
    // A clearing list of typ 0 with status 1 that holds the second order.
    const int clearing = add("statuslisten", "locid, typ, status, erstellt_date, update_date", QStringLiteral("%1, 0, 1, '2026-11-04 08:00', '2026-11-05 09:30'").arg(site));
    add("statuslistentry", "statuslist_id, mandat_id", QStringLiteral("%1, %2").arg(clearing).arg(ids[1]));

    testsupport::ScriptedInteraction ui;
    // The data module and the main form are built only after all rows are inserted.
    data = std::make_unique<TDataModul>();
    form = std::make_unique<TKarvex_MainForm>();
    new TLoginForm(form.get());
    repairs::registerModule(*form);
    ASSERT_TRUE(startLikeTheProgram(*form));
    form->showNormal();
    form->resize(1280, 760);
    login(ui, "vera", "pw");
    // The ticket address and row colours are set after login and before the page is shown.
    AppConfig.TicketUrl = QStringLiteral("https://tickets.example");
    AppConfig.RowColor1 = QStringLiteral("clWhite");
    AppConfig.RowColor2 = QStringLiteral("$00F0F0F0");
    AppConfig.SelectionColor = QStringLiteral("$00C08000");
    auto* tab = form->findChild<uMainTabReparatur*>();
    ASSERT_TRUE(tab);
    form->ShowPage(form->TabSheet_Reparaturen);
    settle();
    // All eight orders are listed, including those with vlist 0 and with repdone 1.
    ASSERT_EQ(form->DBGrid_Mandate->model()->rowCount(), 8);
    ASSERT_TRUE(data->ZQuery_Mandate.locate("mid", ids[0]));
    settle();
    EXPECT_TRUE(tab->Panel_MandatStatus->isVisible());
    EXPECT_EQ(tab->ListBox_MandateBins->count(), 3);
    // Here a non-empty style sheet on the ticket label is what marks it as a link.
    EXPECT_FALSE(tab->DBText_MandatTicket->styleSheet().isEmpty()) << "a ticket with the ticket address is a link";

    const QPixmap shot = form->grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = folder + QStringLiteral("/orders_tab.png");
    EXPECT_TRUE(shot.save(path, "PNG"));
    // Reading the file back at the grabbed size shows that the PNG was written whole.
    EXPECT_EQ(QImage(path).size(), shot.size());

    // The second picture has the parts tab of the details current.
    form->PageControl_MandatDetails->setCurrentWidget(form->TabSheet_MandatDetailsParts);
    settle();
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/orders_tab_parts.png"), "PNG"));
}

}  // namespace
