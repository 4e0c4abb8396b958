/*
 * Drives the part edit dialog, the stock correction dialog and the supplier picker end to end
 * against the fixture's database. SetUp seeds two part groups, one supplier and one part, and
 * creates one instance of each form that every run in a test reuses. Each test queues dialog
 * scripts and expected messages on a ScriptedInteraction, then calls run, which sets the global
 * TeileEditID and opens the edit form through the platform interaction layer. Scripts are used up
 * in the order their dialogs open, so a nested dialog's script must be queued before run is
 * called. Outcomes are checked on the returned dialog code, on globals such as
 * TeileEditLieferantID and BestandNewStock, and on rows read back with value and count.
 */
#include "RepairsFixture.h"

#include "repairs/LieferantenList.h"
#include "repairs/TeileBestand.h"
#include "repairs/TeileBestand_resstrings.h"
#include "repairs/TeileEdit.h"
#include "repairs/TeileEdit_resstrings.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/Mnemonics.h"

#include "support/KeysAndIcons.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;

namespace {

// Holds the ids of the seeded rows and the three forms; a test may run the same edit form several
// times with different scripts.
class TeileEditTest : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        CurrentUser.rpartse = 1;
        // Two groups are seeded, yet the first test expects three combo entries with index 0
        // selected for a new part, so index 0 holds no group; the "no group" case depends on this.
        frames = insert("teilegroups", "locid, bezeichnung", "1, 'Rahmen'");
        beams = insert("teilegroups", "locid, bezeichnung", "1, 'Träger'");
        // Every contact field is filled so the first test can check all detail lines in Memo2.
        supplier = insert("lieferanten", "locid, name, partner, telefon, mail, adresse",
                          "1, 'Regalbau Nord', 'Frau Ost', '0401', 'info@nord.de', 'Hafenstr. 1'");
        // The part starts with stock 3, public 0, expert 1, group frames and the seeded supplier;
        // later stock results are worked out from this 3.
        part = insert("teile", "locid, bezeichnung, kurztext, bestand, partgroup, lieferant_id, public, expert, hersteller_nr",
                      QStringLiteral("1, 'Stütze', 'S 100', 3, %1, %2, 0, 1, 'HN-7'").arg(frames).arg(supplier));
        // The forms are created only after the rows above exist.
        stock = std::make_unique<TTeileBestandForm>();
        suppliers = std::make_unique<TLieferantenListForm>();
        edit = std::make_unique<TTeileEditForm>();
    }
    void TearDown() override
    {
        // Forms are released in reverse order of creation and before the base fixture tears down.
        edit.reset();
        suppliers.reset();
        stock.reset();
        RepairsFixture::TearDown();
    }
    // Queues the part dialog; `inside` fills and presses its buttons, then it is cancelled if still open.
    void expectEdit(ScriptedInteraction& ui, const std::function<void(TTeileEditForm&)>& inside)
    {
        ui.expectDialog([inside](QDialog& d) {
            inside(static_cast<TTeileEditForm&>(d));
            // Closing a dialog the script left open lets run return, so a refused save shows up as
            // ResultCancel rather than hanging the test.
            if (d.isVisible())
                d.done(TTeileEditForm::ResultCancel);
        }, "TeileEditForm");
    }
    // TeileEditID is -1 for a new part or a row id to load one; after an insert the tests read the
    // new row's id back from the same global.
    int run(int id)
    {
        TeileEditID = id;
        return platform::interaction().execDialog(*edit);
    }
    // Builds a stock dialog script: pick a combo entry, type the amount only if the amount field
    // is enabled for that entry, then press the first button.
    static ScriptedInteraction::DialogScript correction(int entry, const char* amount)
    {
        return [entry, amount](QDialog& d) {
            auto& f = static_cast<TTeileBestandForm&>(d);
            f.ComboBox->setCurrentIndex(entry);
            if (f.Edit1->isEnabled())
                f.Edit1->setText(QString::fromUtf8(amount));
            f.BitBtn1->click();
            if (f.isVisible())
                f.done(TTeileBestandForm::ResultCancel);  // closed by the test: no question
        };
    }
    // Gives a new part the minimum a save needs, a name and a real group, picked by text so the
    // stored partgroup can be compared with beams.
    static void fillNew(TTeileEditForm& f, const QString& name)
    {
        f.Edit1->setText(name);
        f.ComboBox_PartGroup->setCurrentIndex(f.ComboBox_PartGroup->findText(QStringLiteral("Träger")));
    }

    // Row ids returned by insert in SetUp.
    int frames = 0, beams = 0, supplier = 0, part = 0;
    std::unique_ptr<TTeileBestandForm> stock;
    std::unique_ptr<TLieferantenListForm> suppliers;
    std::unique_ptr<TTeileEditForm> edit;
};

TEST_F(TeileEditTest, NewPartStartsEmptyAndAnExistingPartIsLoaded)
{
    ScriptedInteraction ui;
    expectEdit(ui, [](TTeileEditForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Teile hinzufügen"));
        // A new part's stock field is editable and starts at 0, while a stored part's stock is
        // read-only below and changes only through ToolButton_Bestand.
        EXPECT_EQ(f.Edit3->text(), QStringLiteral("0"));
        EXPECT_FALSE(f.Edit3->isReadOnly());
        EXPECT_TRUE(f.CheckBox1->isChecked());
        EXPECT_FALSE(f.CheckBox2->isChecked());
        EXPECT_FALSE(f.ToolButton_Bestand->isEnabled());
        EXPECT_TRUE(f.ToolButton_Lieferant->isEnabled());
        EXPECT_FALSE(f.ToolButton_DelLieferant->isEnabled());
        EXPECT_EQ(f.ComboBox_PartGroup->currentIndex(), 0);
        EXPECT_EQ(f.ComboBox_PartGroup->count(), 3);
        // Tab 1 is the picture page, hidden while the part has no picture.
        EXPECT_FALSE(f.PageControl->isTabVisible(1));
    });
    EXPECT_EQ(run(-1), TTeileEditForm::ResultCancel);
    expectEdit(ui, [](TTeileEditForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Teile bearbeiten"));
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("Stütze"));
        EXPECT_EQ(f.Edit3->text(), QStringLiteral("3"));
        EXPECT_TRUE(f.Edit3->isReadOnly());
        EXPECT_TRUE(f.Label6->font().bold());
        // Positive stock is shown bold green; a later test shows that negative stock turns it red.
        EXPECT_EQ(f.Label6->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        EXPECT_EQ(f.ComboBox_PartGroup->currentText(), QStringLiteral("Rahmen"));
        EXPECT_FALSE(f.CheckBox1->isChecked());
        EXPECT_TRUE(f.CheckBox2->isChecked());
        EXPECT_TRUE(f.ToolButton_Bestand->isEnabled());
        EXPECT_EQ(f.Label1->text(), QStringLiteral("Regalbau Nord"));
        // The lines are address, contact, then phone and mail joined on one line, the same layout
        // SupplierDetailLines produces.
        EXPECT_EQ(f.Memo2->toPlainText(), QStringLiteral("Hafenstr. 1\nFrau Ost\nTel: 0401 | Mail: info@nord.de"));
        EXPECT_FALSE(f.ToolButton_Lieferant->isEnabled());
        EXPECT_TRUE(f.ToolButton_DelLieferant->isEnabled());
        EXPECT_EQ(f.Edit4->text(), QStringLiteral("HN-7"));
    });
    run(part);
}

// The supplier's name is a value: shown as stored, '&' and all, it takes no key and is no field's
// caption; the key of the tab's field is on the field's own caption.
TEST_F(TeileEditTest, ASuppliersNameShowsAsStoredWithoutAKeyAndCaptionsNoField)
{
    db->exec(QStringLiteral("update lieferanten set name = 'Stahl & Söhne' where id = %1").arg(supplier));
    const platform::MnemonicKeys keys;  // as the program's entry has them
    ScriptedInteraction ui;
    expectEdit(ui, [](TTeileEditForm& f) {
        QApplication::processEvents();
        // Events are processed first so the loaded texts are in place; the supplier name is then
        // excluded from both fault checks as a value, not a caption.
        platform::assignMnemonics(f);
        EXPECT_EQ(f.Label1->text(), QStringLiteral("Stahl & Söhne"));
        EXPECT_EQ(f.Label1->buddy(), nullptr);
        EXPECT_EQ(f.Label1->textFormat(), Qt::PlainText);
        const QStringList faults = testsupport::mnemonicFaults(f, {QStringLiteral("Stahl & Söhne")})
                                   + testsupport::labelsWithoutTheirField(f, {QStringLiteral("Stahl & Söhne")});
        // Joining all faults into one string prints every fault in a failure; an empty string
        // means none was found.
        EXPECT_EQ(faults.join(u'\n').toStdString(), std::string());
    });
    run(part);
}

TEST_F(TeileEditTest, SupplierDetailsLeaveOutWhatIsNotSet)
{
    // Empty parts are left out one by one: with only a mail, the phone and mail line keeps its " |
    // " separator; with only a phone, the line is just "Tel: 07".
    EXPECT_EQ(SupplierDetailLines("", "", "", "a@b.de"), QStringList{" | Mail: a@b.de"});
    EXPECT_EQ(SupplierDetailLines("Weg 1\n12345 Ort", "", "07", ""), (QStringList{"Weg 1\n12345 Ort", "Tel: 07"}));
    // All fields empty gives no lines at all, not one empty line.
    EXPECT_TRUE(SupplierDetailLines("", "", "", "").isEmpty());
}

TEST_F(TeileEditTest, InsertStoresTheDialogWithThePickedSupplierAndAnEmptyStockAsZero)
{
    // A quote and a character outside the Basic Multilingual Plane check that quoting and
    // four-byte UTF-8 survive the insert and the read-back.
    const QString name = QStringLiteral("Träger 'L' \U0001F527");
    ScriptedInteraction ui;
    expectEdit(ui, [&](TTeileEditForm& f) {
        fillNew(f, name);
        f.Edit2->setText(QStringLiteral("kurz"));
        // An empty stock field is stored as 0, checked below.
        f.Edit3->clear();
        f.CheckBox2->setChecked(true);
        // Opens the supplier list, whose script is queued after this one but runs during this
        // click.
        f.ToolButton_Lieferant->click();
        EXPECT_EQ(f.Label1->text(), QStringLiteral("Regalbau Nord"));
        EXPECT_TRUE(f.ToolButton_DelLieferant->isEnabled());
        f.BitBtn1->click();
    });
    ui.expectDialog([](QDialog& d) {
        auto& list = static_cast<TLieferantenListForm&>(d);
        EXPECT_EQ(list.windowTitle(), QStringLiteral("Lieferant auswäählen"));
        // The first button takes the list's current row, which is the only seeded supplier.
        list.BitBtn1->click();
    }, "LieferantenListForm");
    EXPECT_EQ(run(-1), TTeileEditForm::ResultOk);
    // A new row's id is greater than the id of the part seeded before it.
    EXPECT_GT(TeileEditID, part);
    const QString row = QStringLiteral("teile where id = %1").arg(TeileEditID);
    EXPECT_EQ(value("select bezeichnung from " + row).toString(), name);
    EXPECT_EQ(value("select bestand from " + row).toInt(), 0);
    EXPECT_EQ(value("select lieferant_id from " + row).toInt(), supplier);
    EXPECT_EQ(value("select partgroup from " + row).toInt(), beams);
    // The digits are public, expert and locid: CheckBox1 on by default, CheckBox2 set on here,
    // location 1.
    EXPECT_EQ(value("select concat(public, expert, locid) from " + row).toString(), QStringLiteral("111"));
    // No picture was chosen, so the image column stays NULL instead of holding empty bytes.
    EXPECT_TRUE(value("select image from " + row).isNull());
}

TEST_F(TeileEditTest, SavingRefusesWhatCannotBeStoredAndKeepsTheDialogOpen)
{
    struct Case {
        const char* what;
        QString name;
        bool group;
        QString message;
    };
    // In every case the name is typed, group index 1 is picked unless "no group", and the given
    // message must appear while the dialog stays open.
    const Case cases[] = {
        {"empty name", "", true, "Sie müssen eine Teilebezeichnung eingeben"},
        {"blanks only", "   ", true, "Sie müssen eine Teilebezeichnung eingeben"},
        {"no group", "Neu", false, "Bitte wählen Sie eine Baueil Gruppe"},
        {"other part's name", "Stütze", true, "Datensatz bereits vorhanden"},
        {"other part's name in other case", "STÜTZE", true, "Datensatz bereits vorhanden"},
    };
    for (const Case& c : cases) {
        // A fresh ScriptedInteraction per case keeps one case's expectations from leaking into the
        // next.
        ScriptedInteraction ui;
        expectEdit(ui, [&](TTeileEditForm& f) {
            f.Edit1->setText(c.name);
            if (c.group)
                f.ComboBox_PartGroup->setCurrentIndex(1);
            f.BitBtn1->click();
            EXPECT_TRUE(f.isVisible()) << c.what;
        });
        ui.expectMessage(c.message);
        EXPECT_EQ(run(-1), TTeileEditForm::ResultCancel) << c.what;
    }
    // Only the seeded part remains, so none of the refused saves wrote a row.
    EXPECT_EQ(count("teile"), 1);
}

TEST_F(TeileEditTest, NamesLongerThanTheColumnAreCutAtTypingAndDigitsOnlyEnterTheStock)
{
    ScriptedInteraction ui;
    expectEdit(ui, [&](TTeileEditForm& f) {
        // Inserting 300 characters leaves 255, so over-long names are cut while typing and never
        // reach the database.
        f.Edit1->insert(QString(300, u'x'));
        EXPECT_EQ(f.Edit1->text().size(), 255);
        f.Edit3->clear();
        // Each of these inputs is refused as a whole and leaves the field empty: a sign, a letter,
        // twelve digits, a decimal point.
        for (const char* pasted : {"-5", "12a", "123456789012", "1.5"}) {
            f.Edit3->insert(QString::fromUtf8(pasted));
            EXPECT_EQ(f.Edit3->text(), QString()) << pasted;
        }
        // Nine digits are accepted and stored as 123456789.
        f.Edit3->insert(QStringLiteral("123456789"));
        f.ComboBox_PartGroup->setCurrentIndex(1);
        f.BitBtn1->click();
    });
    ASSERT_EQ(run(-1), TTeileEditForm::ResultOk);
    EXPECT_EQ(value(QStringLiteral("select bestand from teile where id = %1").arg(TeileEditID)).toInt(), 123456789);
}

TEST_F(TeileEditTest, UpdateKeepsTheStockAndSavingUnderItsOwnNameIsAllowed)
{
    ScriptedInteraction ui;
    expectEdit(ui, [&](TTeileEditForm& f) {
        // Stock changed through another connection while the dialog is open; saving must keep 40
        // and not write back the 3 shown.
        db->exec("update teile set bestand = 40 where id = " + QString::number(part));  // another workstation
        f.Edit2->setText(QStringLiteral("S 200"));
        f.Edit_Lagerort->setText(QStringLiteral("Regal 4"));
        f.ComboBox_PartGroup->setCurrentIndex(f.ComboBox_PartGroup->findText(QStringLiteral("Träger")));
        f.BitBtn1->click();
    });
    EXPECT_EQ(run(part), TTeileEditForm::ResultOk);
    EXPECT_EQ(TeileEditID, part);
    const QString row = QStringLiteral("teile where id = %1").arg(part);
    EXPECT_EQ(value("select concat(bezeichnung, '|', kurztext, '|', lagerort, '|', bestand, '|', partgroup) from " + row).toString(),
              QStringLiteral("Stütze|S 200|Regal 4|40|%1").arg(beams));
}

TEST_F(TeileEditTest, PictureIsKeptRemovedOrReplacedAndAFileThatIsNoPictureIsRefused)
{
    QTemporaryDir dir;
    // Writes an 8x8 picture of one colour in the given format into the temporary directory and
    // returns its path.
    auto picture = [&](const char* name, Qt::GlobalColor colour, const char* format) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(image.save(path, format));
        return path;
    };
    const QString red = picture("red.jpg", Qt::red, "JPEG");
    const QString green = picture("green.png", Qt::green, "PNG");
    // The file has a picture's name but text content, so only the content can make loading fail.
    const QString text = dir.filePath("notes.jpg");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    QFile redFile(red);
    ASSERT_TRUE(redFile.open(QIODevice::ReadOnly));
    const QByteArray redBytes = redFile.readAll();
    const QString image = QStringLiteral("select image from teile where id = %1").arg(part);

    ScriptedInteraction ui;
    // The first click is answered with the text file, refused with a message, and the tab stays
    // hidden; the second click takes the red JPEG, shows and selects the picture tab, and disables
    // the image button.
    expectEdit(ui, [](TTeileEditForm& f) {
        f.ToolButton_Image->click();
        EXPECT_FALSE(f.PageControl->isTabVisible(1));
        f.ToolButton_Image->click();
        EXPECT_TRUE(f.PageControl->isTabVisible(1));
        EXPECT_EQ(f.PageControl->currentIndex(), 1);
        EXPECT_FALSE(f.ToolButton_Image->isEnabled());
        f.BitBtn1->click();
    });
    ui.expectOpenFile(text);
    ui.expectMessage(QStringLiteral("Die Datei ist kein lesbares Bild."));
    ui.expectOpenFile(red);
    ASSERT_EQ(run(part), TTeileEditForm::ResultOk);
    // The JPEG file's bytes are stored unchanged.
    EXPECT_EQ(value(image).toByteArray(), redBytes);

    // A save that does not touch the picture keeps the same bytes.
    expectEdit(ui, [](TTeileEditForm& f) {
        EXPECT_TRUE(f.PageControl->isTabVisible(1));
        EXPECT_TRUE(f.ToolButton_DelPicture->isEnabled());
        f.Edit2->setText(QStringLiteral("nur Text"));
        f.BitBtn1->click();
    });
    ASSERT_EQ(run(part), TTeileEditForm::ResultOk);
    EXPECT_EQ(value(image).toByteArray(), redBytes);

    // After a delete, the PNG is chosen; the stored bytes decode as JPEG, so the file was
    // converted on loading.
    expectEdit(ui, [](TTeileEditForm& f) {
        f.ToolButton_DelPicture->click();
        f.ToolButton_Image->click();
        f.BitBtn1->click();
    });
    ui.expectOpenFile(green);
    ASSERT_EQ(run(part), TTeileEditForm::ResultOk);
    const QByteArray stored = value(image).toByteArray();
    const QImage replaced = QImage::fromData(stored, "JPEG");  // a PNG file is stored as a JPEG
    ASSERT_FALSE(replaced.isNull());
    // Colour thresholds rather than exact values, because JPEG encoding shifts pixel colours.
    EXPECT_GT(replaced.pixelColor(4, 4).green(), 200);
    EXPECT_LT(replaced.pixelColor(4, 4).red(), 60);

    // Removing the picture hides the tab, and the save stores NULL.
    expectEdit(ui, [](TTeileEditForm& f) {
        f.ToolButton_DelPicture->click();
        EXPECT_FALSE(f.PageControl->isTabVisible(1));
        f.BitBtn1->click();
    });
    ASSERT_EQ(run(part), TTeileEditForm::ResultOk);
    EXPECT_TRUE(value(image).isNull());
}

// The delete-supplier button writes -1 to the row at once, so cancelling afterwards does not bring
// the supplier back.
TEST_F(TeileEditTest, RemovingTheSupplierIsWrittenAtOnceAlsoWhenCancelled)
{
    ScriptedInteraction ui;
    expectEdit(ui, [](TTeileEditForm& f) {
        f.ToolButton_DelLieferant->click();
        // -1 in the global stands for no supplier, the same value written to lieferant_id.
        EXPECT_EQ(TeileEditLieferantID, -1);
        EXPECT_EQ(f.Label1->text(), QString());
        EXPECT_EQ(f.Memo2->toPlainText(), QString());
        EXPECT_TRUE(f.ToolButton_Lieferant->isEnabled());
        f.BitBtn2->click();
    });
    EXPECT_EQ(run(part), TTeileEditForm::ResultCancel);
    EXPECT_EQ(value(QStringLiteral("select lieferant_id from teile where id = %1").arg(part)).toInt(), -1);
}

// A value chosen in a picker is an edit like typed text: Escape asks first, No keeps the dialog
// with the choice, Yes drops it. A supplier removed is written at once and leaves nothing to ask.
TEST_F(TeileEditTest, APickedSupplierIsAChangeThatEscapeAsksAbout)
{
    const int plain = insert("lieferanten", "locid, name", "1, 'Stahl & Söhne'");  // a name and nothing else
    // A stored part with no supplier (-1), so picking one is a real change for a stored part as
    // well as a new one.
    const int bare = insert("teile", "locid, bezeichnung, partgroup, lieferant_id", QStringLiteral("1, 'Bolzen', %1, -1").arg(frames));
    // F2 in the name field opens the picker, whose script locates the plain supplier by liid
    // before taking it; the window must be active for the key event to reach it.
    const auto pickWithF2 = [this, plain](ScriptedInteraction& ui, TTeileEditForm& f) {
        ui.expectDialog([plain](QDialog& d) {
            auto& list = static_cast<TLieferantenListForm&>(d);
            ASSERT_TRUE(list.ZQuery_Lieferanten.locate("liid", plain));
            list.BitBtn1->click();
        }, "LieferantenListForm");
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(f.Edit1, Qt::Key_F2);
        EXPECT_EQ(TeileEditLieferantID, plain);
        EXPECT_EQ(f.Label1->text(), QStringLiteral("Stahl & Söhne"));
    };
    // The same flow runs for a new part and for the stored part without a supplier.
    for (const int id : {-1, bare}) {
        SCOPED_TRACE(id < 0 ? "new part" : "stored part");
        ScriptedInteraction ui;
        expectEdit(ui, [&](TTeileEditForm& f) {
            pickWithF2(ui, f);
            // No keeps the dialog and the pick; the second question, raised by the cancel button,
            // is answered Yes and closes the dialog.
            ui.expectMessage("Änderungen verwerfen?", Answer::No);
            QTest::keyClick(f.Edit1, Qt::Key_Escape);
            ASSERT_TRUE(f.isVisible()) << "No keeps the dialog";
            EXPECT_EQ(f.Label1->text(), QStringLiteral("Stahl & Söhne"));
            ui.expectMessage("Änderungen verwerfen?", Answer::Yes);
            f.BitBtn2->click();
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(run(id), TTeileEditForm::ResultCancel);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    // The pick was never saved, so the stored part still has no supplier.
    EXPECT_EQ(value(QStringLiteral("select lieferant_id from teile where id = %1").arg(bare)).toInt(), -1);

    // Picked and dropped again in a new part: nothing left to lose.
    ScriptedInteraction ui;
    // Picking and removing in a new part leaves no change, so Escape closes at once, returning
    // Rejected rather than ResultCancel.
    expectEdit(ui, [&](TTeileEditForm& f) {
        pickWithF2(ui, f);
        f.ToolButton_DelLieferant->click();
        QTest::keyClick(f.Edit1, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(run(-1), QDialog::Rejected);

    // Removed from the stored part, written at once, and then a typed change: only that is asked about.
    ScriptedInteraction ui2;
    // The removal is already written, so only the typed change is asked about; typing the old text
    // back removes that change and Escape closes without a question.
    expectEdit(ui2, [&](TTeileEditForm& f) {
        f.ToolButton_DelLieferant->click();
        f.Edit2->setText(QStringLiteral("S 200"));
        ui2.expectMessage("Änderungen verwerfen?", Answer::No);
        QTest::keyClick(f.Edit1, Qt::Key_Escape);
        ASSERT_TRUE(f.isVisible());
        f.Edit2->setText(QStringLiteral("S 100"));
        QTest::keyClick(f.Edit1, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(run(part), QDialog::Rejected);
    EXPECT_EQ(ui2.pendingExpectations(), 0u);

    // A picture chosen in the file dialog is a choice too.
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("bild.jpg");
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(jpeg, "JPEG"));
    ScriptedInteraction ui3;
    // Picking a picture also counts as a change; Yes discards it, so the image column stays NULL.
    expectEdit(ui3, [&](TTeileEditForm& f) {
        ui3.expectOpenFile(jpeg);
        f.ToolButton_Image->click();
        ui3.expectMessage("Änderungen verwerfen?", Answer::Yes);
        QTest::keyClick(f.Edit1, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(run(part), QDialog::Rejected);
    EXPECT_TRUE(value(QStringLiteral("select image from teile where id = %1").arg(part)).isNull());
    EXPECT_EQ(ui3.pendingExpectations(), 0u);
}

// The part is deleted after loading; the save reports it, keeps the dialog and the typed text, and
// inserts nothing in its place.
TEST_F(TeileEditTest, APartDeletedElsewhereIsReportedAndNothingIsWritten)
{
    ScriptedInteraction ui;
    expectEdit(ui, [&](TTeileEditForm& f) {
        db->exec("delete from teile where id = " + QString::number(part));
        f.Edit2->setText(QStringLiteral("geändert"));
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Edit2->text(), QStringLiteral("geändert"));
    });
    ui.expectMessage(rspartgone.text());
    EXPECT_EQ(run(part), TTeileEditForm::ResultCancel);
    EXPECT_EQ(count("teile"), 0);
}

// What the part refers to, removed elsewhere while the dialog is open: the part is not written.
TEST_F(TeileEditTest, APartIsNotSavedOnAGroupOrSupplierDeletedElsewhere)
{
    struct Case {
        const char* table;
        int id;
        QString message;
    };
    // Snapshot of the fields a save would change, compared after each refused save.
    const QString stored = QStringLiteral("select concat_ws('|', kurztext, partgroup, lieferant_id) from teile where id = %1").arg(part);
    const QString before = value(stored).toString();
    // One case deletes the chosen group, the other the chosen supplier, each with its own message.
    for (const Case& c : {Case{"teilegroups", beams, rsgroupgone.text()}, Case{"lieferanten", supplier, rssuppliergone.text()}}) {
        SCOPED_TRACE(c.table);
        ScriptedInteraction ui;
        expectEdit(ui, [&](TTeileEditForm& f) {
            f.ComboBox_PartGroup->setCurrentIndex(f.ComboBox_PartGroup->findData(beams));
            // Setting the global picks the supplier without going through the picker.
            TeileEditLieferantID = supplier;
            // The referenced row is deleted after the choice is made, so only the save can notice
            // it.
            db->exec(QStringLiteral("delete from %1 where id = %2").arg(QLatin1String(c.table)).arg(c.id));
            f.Edit2->setText(QStringLiteral("geändert"));
            f.BitBtn1->click();
            EXPECT_TRUE(f.isVisible());
        });
        ui.expectMessage(c.message);
        EXPECT_EQ(run(part), TTeileEditForm::ResultCancel);
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        EXPECT_EQ(value(stored).toString(), before);
        // The deleted row is inserted again under its old id, so the next case still finds the
        // group and supplier it picks.
        db->exec(QStringLiteral("insert into %1 (id, locid, %2) values (%3, 1, 'wieder')")
                     .arg(QLatin1String(c.table), QLatin1String(c.table == QLatin1String("teilegroups") ? "bezeichnung" : "name"))
                     .arg(c.id));
    }
}

// The correction is applied as a difference: 3 seeded, plus 10 booked elsewhere while the dialog
// is open, plus 2 entered, gives 15 rather than 3 + 2 = 5.
TEST_F(TeileEditTest, StockCorrectionIsRelativeSoAConcurrentBookingIsKept)
{
    ScriptedInteraction ui;
    expectEdit(ui, [](TTeileEditForm& f) { f.ToolButton_Bestand->click(); });
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TTeileBestandForm&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Bestand korrigieren"));
        EXPECT_EQ(f.Label2->text(), QStringLiteral("Korrektur"));
        EXPECT_EQ(f.ComboBox->currentText(), QStringLiteral("Bestand einbuchen"));
        EXPECT_TRUE(f.ComboBox->isEnabled());
        EXPECT_EQ(f.Edit1->text(), QString());
        // The status bar shows the stock read when the dialog opened, before the concurrent
        // booking.
        EXPECT_EQ(f.StatusBar->currentMessage(), QStringLiteral("aktueller Bestand: 3"));
        db->exec("update teile set bestand = bestand + 10 where id = " + QString::number(part));  // another workstation
        f.Edit1->setText(QStringLiteral("2"));
        f.BitBtn1->click();
    }, "TeileBestandForm");
    run(part);
    EXPECT_EQ(BestandNewStock, 15);
    EXPECT_EQ(value(QStringLiteral("select bestand from teile where id = %1").arg(part)).toInt(), 15);
}

TEST_F(TeileEditTest, AStockCorrectionOfAPartDeletedElsewhereWritesNothing)
{
    ScriptedInteraction ui;
    int correctionResult = -1;
    // The part is deleted before the correction is confirmed: a message appears, the stock dialog
    // ends with ResultCancel, and no row is recreated.
    expectEdit(ui, [](TTeileEditForm& f) { f.ToolButton_Bestand->click(); });
    ui.expectDialog([&](QDialog& d) {
        auto& f = static_cast<TTeileBestandForm&>(d);
        db->exec("delete from teile where id = " + QString::number(part));  // another workstation
        f.Edit1->setText(QStringLiteral("2"));
        f.BitBtn1->click();
        correctionResult = f.result();
    }, "TeileBestandForm");
    ui.expectMessage(rsstockpartgone);
    run(part);
    EXPECT_EQ(ui.pendingExpectations(), 0u);
    EXPECT_EQ(correctionResult, TTeileBestandForm::ResultCancel);
    EXPECT_EQ(count("teile"), 0);
}

// Booking out 5 from 3 gives -2; the edit form reloads its stock field and turns the label red.
TEST_F(TeileEditTest, StockBookedOutBelowZeroTurnsTheLabelRed)
{
    ScriptedInteraction ui;
    expectEdit(ui, [](TTeileEditForm& f) {
        f.ToolButton_Bestand->click();
        EXPECT_EQ(f.Edit3->text(), QStringLiteral("-2"));
        EXPECT_EQ(f.Label6->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_TRUE(f.Label6->font().bold());
        // Cancelling the edit form afterwards does not undo the correction, which the stock form
        // already wrote.
        f.BitBtn2->click();
    });
    ui.expectDialog(correction(TTeileBestandForm::BookOut, "5"), "TeileBestandForm");
    run(part);
    EXPECT_EQ(value(QStringLiteral("select bestand from teile where id = %1").arg(part)).toInt(), -2);
}

TEST_F(TeileEditTest, ClearingAsksFirstAndAnEmptyAmountIsRefused)
{
    // The stock form is opened on its own for the seeded part, with the mode and part given
    // through the globals.
    BestandMode = 1;
    BestandPartID = part;
    ScriptedInteraction ui;
    // Booking in needs an amount; the empty field is refused with a message, and the script then
    // closes the dialog, giving ResultCancel.
    ui.expectDialog(correction(TTeileBestandForm::BookIn, ""), "TeileBestandForm");
    ui.expectMessage(QStringLiteral("Sie müssen eine Anzahl eingeben"));
    EXPECT_EQ(platform::interaction().execDialog(*stock), TTeileBestandForm::ResultCancel);
    // Clearing needs no amount but asks first, naming the part and the old and new stock; No
    // leaves 3, and Yes writes 0 and sets BestandNewStock.
    ui.expectDialog(correction(TTeileBestandForm::ClearStock, ""), "TeileBestandForm");
    ui.expectMessage(QStringLiteral("Teil „Stütze“, Bestand 3 → 0: Der aktuelle Bestand wird gelöscht, sicher?"), Answer::No);
    EXPECT_EQ(platform::interaction().execDialog(*stock), TTeileBestandForm::ResultCancel);
    EXPECT_EQ(value(QStringLiteral("select bestand from teile where id = %1").arg(part)).toInt(), 3);
    ui.expectDialog(correction(TTeileBestandForm::ClearStock, ""), "TeileBestandForm");
    ui.expectMessage(QStringLiteral("Teil „Stütze“, Bestand 3 → 0: Der aktuelle Bestand wird gelöscht, sicher?"), Answer::Yes);
    EXPECT_EQ(platform::interaction().execDialog(*stock), TTeileBestandForm::ResultOk);
    EXPECT_EQ(value(QStringLiteral("select bestand from teile where id = %1").arg(part)).toInt(), 0);
    EXPECT_EQ(BestandNewStock, 0);
}

TEST_F(TeileEditTest, AmountModeHandsBackTheAmountAndWritesNothing)
{
    // Mode 2 prefills BestandAmount, locks the entry combo and only hands the entered amount back
    // in BestandResultAmount; the stored stock stays 3.
    BestandMode = 2;
    BestandPartID = part;
    BestandAmount = 4;
    ScriptedInteraction ui;
    ui.expectDialog([](QDialog& d) {
        auto& f = static_cast<TTeileBestandForm&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Bauteil ausbuchen"));
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("4"));
        EXPECT_FALSE(f.ComboBox->isEnabled());
        // Zero is accepted as an amount in this mode.
        f.Edit1->setText(QStringLiteral("0"));
        f.BitBtn1->click();
    }, "TeileBestandForm");
    EXPECT_EQ(platform::interaction().execDialog(*stock), TTeileBestandForm::ResultOk);
    EXPECT_EQ(BestandResultAmount, 0);
    EXPECT_EQ(value(QStringLiteral("select bestand from teile where id = %1").arg(part)).toInt(), 3);
}

TEST_F(TeileEditTest, EveryTextHasItsEnglishEntry)
{
    // Checks that each resource string of both forms has an English text.
    testsupport::expectEnglishTexts(teileedit_ResourceStrings());
    testsupport::expectEnglishTexts(teilebestand_ResourceStrings());
}

}  // namespace
