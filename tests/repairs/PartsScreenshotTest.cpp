/*
 * Produces pictures of the parts page and its dialogs with realistic data. It builds the main form
 * with the repairs module, logs in a user with both parts rights, then stores groups, suppliers,
 * five parts, orders and one order part. save() lets pending events run, grabs the widget, writes
 * a PNG and checks the file reads back at the same size. Each dialog script is queued before the
 * click or execDialog that opens the dialog, in the order the dialogs appear.
 */
#include "core/SessionFixture.h"

#include "repairs/LieferantenList.h"
#include "repairs/Module.h"
#include "repairs/PartGroupList.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileEdit.h"
#include "repairs/uMainTabParts.h"

#include "platform/ui/DBGrid.h"

#include "support/ScriptedInteraction.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Pictures of the parts page and its dialogs, written to the folder named by
// KARVEX_SCREENSHOT_DIR (for a look at them), else to a temporary one.
class PartsScreenshot : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
        // Without the environment variable the pictures go to a temporary folder that is removed
        // with the fixture.
        if (folder.isEmpty())
            folder = scratch.path();
        QDir().mkpath(folder);
    }
    static void settle()
    {
        // Twenty rounds of event processing let queued layout and paint events run before a
        // picture is taken.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    void save(QWidget& widget, const QString& name)
    {
        settle();
        const QPixmap shot = widget.grab();
        ASSERT_FALSE(shot.isNull());
        const QString path = folder + u'/' + name;
        EXPECT_TRUE(shot.save(path, "PNG"));
        // Reading the file back shows the PNG was really written and is complete.
        EXPECT_EQ(QImage(path).size(), shot.size());
    }
    int add(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        // The largest id is the row just added, because nothing else writes during the test.
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }

    QTemporaryDir scratch;
    QString folder;
};

TEST_F(PartsScreenshot, PartsPageAndItsDialogs)
{
    addUser("paul", "pw", "rpartsv = 1, rpartse = 1");
    data = std::make_unique<TDataModul>();
    form = std::make_unique<TKarvex_MainForm>();
    new TLoginForm(form.get());
    repairs::registerModule(*form);
    testsupport::ScriptedInteraction ui;
    ASSERT_TRUE(startLikeTheProgram(*form));
    form->showNormal();
    form->resize(1280, 720);
    login(ui, "paul", "pw");
    // The grid colours are set as configuration strings before the parts page is shown, so the
    // picture uses them.
    AppConfig.RowColor1 = QStringLiteral("clWhite");
    AppConfig.RowColor2 = QStringLiteral("$00D7FFFF");
    AppConfig.SelectionColor = QStringLiteral("$00C08000");
    const int frames = add("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Rahmen'").arg(site));
    const int beams = add("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Träger'").arg(site));
    const int nord = add("lieferanten", "locid, name, partner, telefon, mail, adresse",
                         QStringLiteral("%1, 'Regalbau Nord GmbH', 'Frau Ost', '040 1234', 'service@regalbau-nord.de', "
                                        "'Hafenstraße 1\n20457 Hamburg'").arg(site));
    add("lieferanten", "locid, name", QStringLiteral("%1, 'Stahl Süd'").arg(site));
    // Columns are name, short text, stock, manufacturer number and a group flag, where F means
    // 'Rahmen' and B means 'Träger'.
    const char* const parts[][5] = {{"Stütze S 100", "Rahmenstütze verzinkt", "12", "HN-100", "F"},
                                    {"Anfahrschutz", "gelb-schwarz", "0", "AS-2", "F"},
                                    {"Diagonale 'D4'", "1100 mm", "-2", "D4-11", "B"},
                                    {"Fachbodenträger", "1800 mm", "45", "FB-18", "B"},
                                    {"Sicherungsstift", "", "300", "SS-1", "F"}};
    int stuetze = 0;
    for (const auto& p : parts) {
        const int id = add("teile", "locid, bezeichnung, kurztext, bestand, hersteller_nr, partgroup, lieferant_id, public, lagerort, info",
                           QStringLiteral("%1, %2, '%3', %4, '%5', %6, %7, 1, 'Lager A / Regal 3', 'Nur mit Prüfzeichen einbauen.'")
                               .arg(site)
                               .arg(db->connection().quote(QString::fromUtf8(p[0])))
                               .arg(QString::fromUtf8(p[1]), QLatin1String(p[2]), QLatin1String(p[3]))
                               .arg(p[4][0] == 'F' ? frames : beams)
                               .arg(nord));
        // The first part stored is the one the orders, the order part and the part dialog refer
        // to.
        if (!stuetze)
            stuetze = id;
    }
    for (int i = 0; i < 3; ++i)
        add("mandate", "locid, vlist, bauteil_id, status, repdone", QStringLiteral("%1, 1, %2, %3, %4").arg(site).arg(stuetze).arg(i * 2).arg(i == 2 ? 1 : 0));
    // The order part belongs to the last order stored, with quantity 4.
    add("mandatparts", "mandat_id, part_id, menge", QStringLiteral("%1, %2, 4").arg(db->scalar("select max(id) from mandate").toInt()).arg(stuetze));

    form->ShowPage(form->TabSheet_Teile);
    form->MainPageControl->setCurrentWidget(form->TabSheet_Teile);
    settle();
    auto* tab = form->findChild<uMainTabParts*>();
    ASSERT_TRUE(tab);
    // All five parts of the site are loaded on the page.
    EXPECT_EQ(data->ZQuery_Parts.recordCount(), 5);
    save(*form, QStringLiteral("parts_tab.png"));

    QTemporaryDir pictures;
    // A small drawn picture is saved as JPEG, so the image button has a real file to open.
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(230, 230, 240));
    QPainter painter(&image);
    painter.fillRect(140, 20, 40, 160, QColor(40, 90, 170));
    painter.end();
    const QString picture = pictures.filePath("stuetze.jpg");
    ASSERT_TRUE(image.save(picture, "JPEG"));

    TeileEditID = stuetze;
    // The part dialog opens on the first part because TeileEditID was set just before.
    TTeileEditForm& dialog = TeileEditDialog();
    ui.expectDialog([&](QDialog& d) {
        save(d, QStringLiteral("part_dialog.png"));
        // The image button uses the open-file answer queued below.
        dialog.ToolButton_Image->click();
        save(d, QStringLiteral("part_dialog_picture.png"));
        // The stock button opens the stock dialog whose script is queued next.
        dialog.ToolButton_Bestand->click();
        d.done(TTeileEditForm::ResultCancel);
    }, "TeileEditForm");
    ui.expectOpenFile(picture);
    ui.expectDialog([&](QDialog& d) {
        auto& stock = static_cast<TTeileBestandForm&>(d);
        stock.Edit1->setText(QStringLiteral("5"));
        save(d, QStringLiteral("stock_dialog.png"));
        d.done(TTeileBestandForm::ResultCancel);
    }, "TeileBestandForm");
    platform::interaction().execDialog(dialog);

    ui.expectDialog([&](QDialog& d) {
        save(d, QStringLiteral("supplier_list.png"));
        d.done(TLieferantenListForm::ResultClosed);
    }, "LieferantenListForm");
    // Each button opens the dialog queued just before it, and that script saves and closes it.
    tab->ToolButton_LieferantList->click();
    ui.expectDialog([&](QDialog& d) {
        save(d, QStringLiteral("part_groups.png"));
        d.done(QDialog::Accepted);
    }, "PartGroupListForm");
    tab->ToolButton_PartGroupList->click();
}

}  // namespace
