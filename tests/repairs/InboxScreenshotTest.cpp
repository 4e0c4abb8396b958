/*
 * Drives the damage report list and the report dialog through a logged-in session, then saves PNG
 * grabs of both so their look can be checked by eye. SetUp chooses the output folder. `add`
 * inserts one row and returns the table's highest id, which the next inserts use as a foreign key.
 * The test seeds an installation, a row, a group and five reports. It sets the grid colours,
 * builds the list and lays out its columns before the first grab. It then scripts the dialog
 * inside an expected-dialog callback, which runs only once `execDialog` shows the dialog.
 */
#include "core/SessionFixture.h"

#include "repairs/InboxList.h"
#include "repairs/inbox.h"

#include "platform/ui/DBGrid.h"
#include "support/ClippedTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

// Pictures of the damage report list and dialog, written to the folder named by
// KARVEX_SCREENSHOT_DIR (for a look at them), else to a temporary one.
class InboxScreenshot : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A set variable wins; an unset or empty one falls back to the temporary directory, which
        // is removed when the fixture is destroyed.
        folder = qEnvironmentVariable("KARVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            folder = scratch.path();
        // `mkpath` creates any missing parent folders and also succeeds when the folder already
        // exists.
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // The list is released before the base teardown, so it is destroyed while the session
        // objects it was built on still exist.
        list.reset();
        SessionFixture::TearDown();
    }
    static void settle()
    {
        // Several passes let events posted during earlier passes (layout, repaint) run too, before
        // anything is grabbed.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    void save(QWidget& widget, const QString& name)
    {
        const QPixmap shot = widget.grab();
        // An ASSERT inside a void helper returns only from `save`; the test goes on, but the
        // failure is recorded.
        ASSERT_FALSE(shot.isNull());
        const QString path = folder + u'/' + name;
        EXPECT_TRUE(shot.save(path, "PNG"));
        // Reading the file back shows that a decodable PNG with the grabbed dimensions reached the
        // disk.
        EXPECT_EQ(QImage(path).size(), shot.size());
    }
    int add(const QString& table, const QString& columns, const QString& values)
    {
        db->exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns, values));
        // `max(id)` is taken as the id of the row just inserted, so rows must be added one at a
        // time.
        return db->scalar(QStringLiteral("select max(id) from %1").arg(table)).toInt();
    }

    QTemporaryDir scratch;
    QString folder;
    std::unique_ptr<TInboxList> list;
};

TEST_F(InboxScreenshot, ListWithColoursAndDialogWithAPosition)
{
    addUser("vera", "pw", "rinbox = 1");
    // The hall id links the row, and the row and hall ids link every report below.
    const int hall = add("anlagen", "locid, bezeichnung, gapbay, incbay, bins, highlevel", QStringLiteral("%1, 'Halle 1', 1, 1, 4, 5").arg(site));
    const int row = add("anlagenrows", "anlagen_id, rowname, rowfirstbay, rowlastbay", QStringLiteral("%1, 3, 1, 12").arg(hall));
    add("teilegroups", "locid, bezeichnung", QStringLiteral("%1, 'Rahmen'").arg(site));
    // A long name the installation box must show whole.
    add("anlagen", "locid, bezeichnung, gapbay, incbay, bins, highlevel", QStringLiteral("%1, 'Halle 2 Regalanlage Nord-West', 1, 1, 4, 5").arg(site));
    // Each report gives its position text, then risk (`NULL` leaves the column empty), status and
    // del_flag. The level is the first character of the position, so `"A1 A2"` is stored at level
    // `'A'`.
    const char* const reports[][4] = {
        {"A1 A2", "3", "-1", "0"}, {"B5", "2", "-1", "0"}, {"C7 C8", "1", "0", "0"}, {"D2", "NULL", "-1", "1"}, {"E4", "2", "0", "1"},
    };
    // Placeholders `%1` to `%3` take site, hall and row; the last call fills `%4` to `%8` in
    // order. The part name keeps its escaped double quotes inside the single-quoted SQL literal.
    for (const auto& r : reports)
        add("inbox", "locid, anlage_id, row_id, level, position, bincount, risiko, status, del_flag, bauteil_id, partbezeichnung, erstellt_date, erstellt_user",
            QStringLiteral("%1, %2, %3, '%4', '%5', 1, %6, %7, %8, -1, 'Stütze \"S 100\"', now(), 1")
                .arg(site)
                .arg(hall)
                .arg(row)
                .arg(QLatin1String(r[0]).left(1), QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[3])));
    testsupport::ScriptedInteraction ui;
    ASSERT_TRUE(start(ui));
    form->showNormal();
    form->resize(1280, 720);
    login(ui, "vera", "pw");
    // The colours go into the global configuration before the list is created.
    AppConfig.RowColor1 = QStringLiteral("clWhite");
    AppConfig.RowColor2 = QStringLiteral("$00D7FFFF");
    AppConfig.SelectionColor = QStringLiteral("$00C08000");
    list = std::make_unique<TInboxList>(*form);
    list->ShowInboxList();
    // Each column gives a field name, caption, width and a flag. The list is set after
    // `ShowInboxList` so these columns are the ones grabbed.
    const QList<platform::DBGrid::Column> columns = {
        {"risiko", "Risiko", 50, true},        {"anlage", "Anlage", 110, true},   {"reihe", "Reihe", 50, true},
        {"position", "Position", 90, true},    {"bauteil", "Bauteil", 150, true}, {"Status_SetText", "Status", 110, true},
        {"Storno_SetText", "Storno", 90, true}, {"erstellt", "erstellt", 130, true}, {"Created_Login", "von", 120, true},
    };
    form->DBGrid_Inbox->setColumns(columns);
    settle();
    EXPECT_TRUE(list->Panel47->isVisible());
    // All five seeded reports appear, the two with del_flag 1 included.
    EXPECT_EQ(form->DBGrid_Inbox->model()->rowCount(), 5);
    save(*form, QStringLiteral("inbox_list.png"));

    // -1 makes the dialog open as a new report rather than editing a stored one.
    InboxEditID = -1;
    TInBoxForm& dialog = InBoxDialog();
    ui.expectDialog([&](QDialog& d) {
        dialog.ComboBox_Anlage->setCurrentIndex(1);
        dialog.ComboBox_Bays->setCurrentIndex(4);
        dialog.ComboBox_Level->setCurrentIndex(1);
        // Rows 0 and 2 are selected and row 2 is made current. The first take-over fills
        // Panel_Position; the second, at another level with only row 1, becomes one extra group in
        // ListBox1, which the two checks below expect.
        for (int i : {0, 2})
            dialog.ListBox_Bins->item(i)->setSelected(true);
        dialog.ListBox_Bins->setCurrentRow(2, QItemSelectionModel::Select);
        dialog.SpeedButton3Click();
        dialog.ComboBox_Level->setCurrentIndex(2);
        dialog.ListBox_Bins->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
        dialog.SpeedButton3Click();
        dialog.ComboBox_BTGroup->setCurrentIndex(1);
        dialog.ComboBox_Risiko->setCurrentIndex(2);
        settle();
        EXPECT_EQ(dialog.Panel_Position->text(), QStringLiteral("B5 B7"));
        EXPECT_EQ(dialog.ListBox1->count(), 1);
        save(dialog, QStringLiteral("inbox_dialog.png"));
        // `clippedTexts` lists every text that does not fit its widget; an empty list means the
        // long installation name added above is shown whole.
        EXPECT_EQ(testsupport::clippedTexts(dialog), QStringList()) << "every text fits";
        // Cancelling ends the dialog without storing the report that was filled in.
        d.done(TInBoxForm::ResultCancel);
    }, "InBoxForm");
    platform::interaction().execDialog(dialog);
}

}  // namespace
