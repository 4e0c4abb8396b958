/*
 * Tests the damage report dialog against a database seeded per test: bin-wise position matching,
 * choosing a position from installation, row, bay, level and bins, and the checks OK makes. It
 * also covers leaving with or without a question, pictures, ticket addresses, cancelling and
 * restoring, and verifying a report into an order with its status list entries. InboxTest seeds
 * two installations with rows, a part group and a part. Its `run` helper sets InboxEditID, queues
 * a script for the next dialog named InBoxForm and executes the dialog. Every expected message or
 * nested dialog must therefore be queued on the ScriptedInteraction before the action that raises
 * it. InboxVerifyTest adds the verification right, and InboxMailTest switches the mail system on
 * for site 1.
 */
#include "TestPaths.h"
#include "RepairsFixture.h"

#include "core/Karvex_MainPrg.h"

#include "repairs/RepairRecords.h"
#include "repairs/TeileList.h"
#include "repairs/inbox.h"
#include "repairs/inbox_resstrings.h"

#include "documents/uMainMailSystem.h"

#include "platform/files/Paths.h"
#include "platform/files/Process.h"
#include "platform/text/Cp1252.h"
#include "platform/text/RtfReader.h"
#include "platform/text/Translation.h"
#include "platform/ui/DBRichMemo.h"

#include "support/NoRightTexts.h"
#include "support/ScriptedInteraction.h"
#include "support/StarterTemplates.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

using platform::Answer;
using testsupport::ScriptedInteraction;
using namespace InboxPositions;

namespace {

// The cases show how ContainsBins compares: by whole bin tokens, not substrings. `"A10"` does not
// contain `"A1"`, the level letter must match, every token of the position must occur in the
// container, and an empty position is never contained.
TEST(InboxPositionsTest, PositionsCompareBinByBin)
{
    struct Case {
        const char* container;
        const char* position;
        bool contains;
    };
    const Case cases[] = {
        {"A10", "A1", false},       {"A1 A10", "A1", true},  {"A10 A11", "A10 A11", true},
        {"A10 A11 A12", "A11", true}, {"A10 A12", "A11 A12", false}, {"B10", "A10", false},
        {"A10", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainsBins(QLatin1String(c.container), QLatin1String(c.position)), c.contains)
            << c.container << " / " << c.position;
}

class InboxTest : public RepairsFixture {
protected:
    void SetUp() override
    {
        RepairsFixture::SetUp();
        // The application name becomes the prefix of the mail subjects checked in InboxMailTest.
        AppConfig.AppName = QStringLiteral("Karvex-Tool");
        // The picture file dialog starts in this folder; PictureMustBeAJpegUnderTwentyMegabytes
        // checks the start folder with a trailing slash.
        platform::setSpecialFolder(platform::SpecialFolder::Pictures, programDir_ + QStringLiteral("pictures"));
        // The tests rely on what these numbers yield. In row 1 the bay list shows 10, 20 and 30.
        // Bay 10 offers bins 10, 12 and 14, stepping by gapbay from the bay number. Hochregal's
        // highlevel of 30 still gives only 26 level entries.
        hall = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung, gapbay, incbay, bins, highlevel"),
                      QStringLiteral("1, 'Halle 1', 2, 10, 3, 4"));
        row1 = insert(QStringLiteral("anlagenrows"), QStringLiteral("anlagen_id, rowname, rowfirstbay, rowlastbay"),
                      QStringLiteral("%1, 1, 0, 30").arg(hall));
        // A second row of the hall, whose first and last bay are both 10.
        insert(QStringLiteral("anlagenrows"), QStringLiteral("anlagen_id, rowname, rowfirstbay, rowlastbay"),
               QStringLiteral("%1, 2, 10, 10").arg(hall));
        tall = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung, gapbay, incbay, bins, highlevel"),
                      QStringLiteral("1, 'Hochregal', 1, 1, 2, 30"));
        insert(QStringLiteral("anlagenrows"), QStringLiteral("anlagen_id, rowname, rowfirstbay, rowlastbay"),
               QStringLiteral("%1, 7, 1, 2").arg(tall));
        group = insert(QStringLiteral("teilegroups"), QStringLiteral("locid, bezeichnung"), QStringLiteral("1, 'Rahmen'"));
        // public 1 and expert 0; the part belongs to the seeded group, so picking it also sets the
        // group combo to Rahmen.
        part = insert(QStringLiteral("teile"), QStringLiteral("locid, bezeichnung, kurztext, partgroup, public, expert"),
                      QStringLiteral("1, 'Stütze', 'S 100', %1, 1, 0").arg(group));
        dialog = std::make_unique<TInBoxForm>();
        // The picker has the dialog as its Qt parent, so it is deleted with the dialog. `pickPart`
        // receives it as the dialog named TeileListForm.
        new TTeileListForm(dialog.get());
    }
    void TearDown() override
    {
        // The dialog and its picker go first, before the pictures folder and the base fixture they
        // were built with are reset.
        dialog.reset();
        platform::setSpecialFolder(platform::SpecialFolder::Pictures, QString());
        RepairsFixture::TearDown();
    }

    // Opens the dialog for the report id and runs the script in it; the dialog's result.
    int run(int editId, const std::function<void(TInBoxForm&)>& script)
    {
        // The global edit id decides whether the dialog opens a new report (-1) or loads the
        // stored one.
        InboxEditID = editId;
        // The result stays -1 if the callback never runs, a value no test expects.
        int result = -1;
        ui.expectDialog([&](QDialog& d) {
            script(static_cast<TInBoxForm&>(d));
            // A script that closed the dialog itself leaves it hidden, so the result it produced
            // is kept.
            if (d.isVisible())
                d.done(QDialog::Rejected);  // closed by the test, not by the person: no question
            // The result is read inside the callback, while the dialog still holds it.
            result = d.result();
        }, "InBoxForm");
        platform::interaction().execDialog(*dialog);
        return result;
    }
    // Installation, row, bay (by its list position), level and the bins taken over.
    static void choose(TInBoxForm& f, const QString& installation, int row, int bay, const QString& level, QList<int> bins)
    {
        // `findText` gives -1 for an unknown name, which leaves the combo with no current item.
        f.ComboBox_Anlage->setCurrentIndex(f.ComboBox_Anlage->findText(installation));
        f.ComboBox_Rows->setCurrentIndex(row);
        f.ComboBox_Bays->setCurrentIndex(bay);
        f.ComboBox_Level->setCurrentIndex(f.ComboBox_Level->findText(level));
        // The selection is cleared first so bins from an earlier call do not carry over into this
        // take-over.
        f.ListBox_Bins->clearSelection();
        for (int i = 0; i < f.ListBox_Bins->count(); ++i)
            if (bins.contains(f.ListBox_Bins->item(i)->text().toInt())) {
                f.ListBox_Bins->item(i)->setSelected(true);
                // Each chosen bin is both selected and made the current item.
                f.ListBox_Bins->setCurrentItem(f.ListBox_Bins->item(i), QItemSelectionModel::Select);
            }
        // The take-over fills Panel_Position the first time; later take-overs are added as further
        // groups in ListBox1.
        f.SpeedButton3Click();
    }
    // Index 1 is the group seeded in SetUp.
    static void chooseGroup(TInBoxForm& f) { f.ComboBox_BTGroup->setCurrentIndex(1); }
    // The picker answers with the part.
    void pickPart(TInBoxForm& f)
    {
        // The picker script is queued before the click, so it is waiting when the button executes
        // the picker.
        ui.expectDialog([&](QDialog& d) {
            auto& picker = static_cast<TTeileListForm&>(d);
            // `locate` moves the picker's query to the seeded part by its tid, and BitBtn1
            // confirms the pick.
            picker.ZQuery.locate(QStringLiteral("tid"), part);
            picker.BitBtn1->click();
        }, "TeileListForm");
        f.ToolButton_AddPart->click();
    }
    // A new report of the user at bins B10 B12 of "Halle 1", row 1, bay 10; its id.
    int storeReport(const QString& more = {})
    {
        // The row matches a dialog entry for bins B10 and B12: bay_index 0 is bay 10, level B, two
        // bins, risk 2 and emptying 2. A fixed creation time lets the status panel text be
        // compared exactly.
        const int id = insert(QStringLiteral("inbox"),
                              QStringLiteral("locid, anlage_id, row_id, bay_index, level, position, bincount, group_id, "
                                             "bauteil_id, partbezeichnung, risiko, emptying, erstellt_date, erstellt_user"),
                              QStringLiteral("1, %1, %2, 0, 'B', 'B10 B12', 2, %3, %4, 'Stütze', 2, 2, '2024-03-01 08:30', %5")
                                  .arg(hall)
                                  .arg(row1)
                                  .arg(group)
                                  .arg(part)
                                  .arg(CurrentUser.Id));
        // `more` is a raw SET clause for the same row, for example `"bincount = 3"`.
        if (!more.isEmpty())
            db->exec(QStringLiteral("update inbox set %1 where id = %2").arg(more).arg(id));
        return id;
    }
    QString jpeg(const QString& name, int size = 16)
    {
        // A flat image of the given edge length; different sizes give files with different bytes,
        // so the test can tell which picture was stored.
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = programDir_ + name;
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    void loadPicture(TInBoxForm& f, const QString& path, const QString& refusal = {})
    {
        // The open-file answer is queued first; a refusal, when given, is expected right after it,
        // before the button is clicked.
        ui.expectOpenFile(path);
        if (!refusal.isEmpty())
            ui.expectMessage(refusal);
        f.ToolButton_AddPicture->click();
    }
    void verifyAs(TInBoxForm& f, int choice, int risk, int emptying)
    {
        // As the tests use ComboBox_Validet, choices 1 and 2 create an order (vlist 1 and 0), 3
        // marks the report for later and 4 deletes it. Risk and emptying are set by index, and OK
        // follows.
        f.ComboBox_Validet->setCurrentIndex(choice);
        f.ComboBox_Risiko->setCurrentIndex(risk);
        f.ComboBox_Empty->setCurrentIndex(emptying);
        f.BitBtn1->click();
    }
    QString row(const QString& sql) { return value(sql).toString(); }

    ScriptedInteraction ui;
    std::unique_ptr<TInBoxForm> dialog;
    int hall = 0;
    int row1 = 0;
    int tall = 0;
    int group = 0;
    int part = 0;
};

TEST_F(InboxTest, PositionIsChosenOverTheMatrixAndCounted)
{
    run(-1, [&](TInBoxForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Meldung eingeben"));
        EXPECT_FALSE(f.GroupBox_Verify->isVisible());
        EXPECT_FALSE(f.ToolButton_Storno->isEnabled());
        f.ComboBox_Anlage->setCurrentIndex(f.ComboBox_Anlage->findText(QStringLiteral("Hochregal")));
        // 26 entries even though Hochregal's highlevel is 30.
        EXPECT_EQ(f.ComboBox_Level->count(), 26);
        f.ComboBox_Anlage->setCurrentIndex(f.ComboBox_Anlage->findText(QStringLiteral("Halle 1")));
        EXPECT_EQ(f.ComboBox_Bays->count(), 3);
        EXPECT_EQ(f.ComboBox_Bays->itemText(0), QStringLiteral("10"));
        EXPECT_EQ(f.ComboBox_Bays->itemText(2), QStringLiteral("30"));
        EXPECT_EQ(f.ListBox_Bins->count(), 3);
        EXPECT_EQ(f.ListBox_Bins->item(1)->text(), QStringLiteral("12"));

        // Row index 0, bay index 0 (bay 10), level B and bins 10 and 12 give the position `"B10
        // B12"`.
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("B"), {10, 12});
        EXPECT_EQ(f.Panel_Position->text(), QStringLiteral("B10 B12"));
        EXPECT_EQ(f.Label_Position->text(), QStringLiteral("Halle 1 - 1 (B10 B12)"));
        EXPECT_EQ(f.BinCount(), 2);
        EXPECT_EQ(f.Label_BinCount->text(), QStringLiteral("Fächer: 2"));

        // A further selection becomes an additional group; bins already in the position do not count twice.
        f.ComboBox_Level->setCurrentIndex(f.ComboBox_Level->findText(QStringLiteral("C")));
        // All three bins of bay 10 at level C are selected; NoUpdate moves the current row without
        // changing that selection.
        for (int i = 0; i < 3; ++i)
            f.ListBox_Bins->item(i)->setSelected(true);
        f.ListBox_Bins->setCurrentRow(2, QItemSelectionModel::NoUpdate);
        f.SpeedButton3Click();
        ASSERT_EQ(f.ListBox1->count(), 1);
        EXPECT_EQ(f.ListBox1->item(0)->text(), QStringLiteral("C10 C12 C14"));
        // 2 bins from the position plus the 3 bins of the new group make 5.
        EXPECT_EQ(f.BinCount(), 5);
        f.SpeedButton3Click();  // the same group again adds nothing
        EXPECT_EQ(f.ListBox1->count(), 1);
        f.ListBox1->setCurrentRow(0);
        // SpeedButton4 removes the current group, leaving the 2 bins of the position.
        f.SpeedButton4Click();
        EXPECT_EQ(f.BinCount(), 2);
        // SpeedButton1 clears the position and every group; the bin count label is hidden at 0.
        f.SpeedButton1Click();
        EXPECT_EQ(f.BinCount(), 0);
        EXPECT_TRUE(f.Panel_Position->text().isEmpty());
        EXPECT_FALSE(f.Label_BinCount->isVisible());
    });
}

TEST_F(InboxTest, KeysResetThePositionOpenThePickerAndClose)
{
    const int result = run(-1, [&](TInBoxForm& f) {
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {10, 12});
        ASSERT_EQ(f.BinCount(), 2);
        // Ctrl+X in the ticket field resets the whole position, not only the text of that field.
        QKeyEvent cut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
        QApplication::sendEvent(f.Edit_Ticket, &cut);
        EXPECT_EQ(f.BinCount(), 0);
        EXPECT_TRUE(f.Panel_Position->text().isEmpty());
        // F2 in the part field opens the picker, which is scripted to answer with cancel.
        ui.expectDialog(TTeileListForm::ResultCancel, "TeileListForm");
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(f.Edit_Bauteil, &f2);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The installation chosen above counts as a change, so Escape asks before closing.
        ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), Answer::Yes);  // the installation was chosen
        QApplication::sendEvent(&f, &escape);
        EXPECT_FALSE(f.isVisible());
    });
    // Confirming the discard ends the dialog with ResultCancel.
    EXPECT_EQ(result, TInBoxForm::ResultCancel);
}

// A filled report left with Escape, "Abbruch" or the window's close button asks first: No keeps
// the window as filled, Yes closes it storing nothing. Unchanged, it closes without a word.
TEST_F(InboxTest, LeavingAFilledReportAsksBeforeDiscardingIt)
{
    // The count before the loop proves that none of the three ways of leaving stores a report.
    const int reports = count(QStringLiteral("inbox"));
    const std::pair<const char*, std::function<void(TInBoxForm&)>> leaves[] = {
        {"Escape", [](TInBoxForm& f) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&f, &escape);
         }},
        {"Abbruch", [](TInBoxForm& f) { f.BitBtn2->click(); }},
        {"close button", [](TInBoxForm& f) { f.close(); }},
    };
    for (const auto& [how, leave] : leaves) {
        SCOPED_TRACE(how);
        const int result = run(-1, [&](TInBoxForm& f) {
            leave(f);
            // With nothing entered, no question is queued; the window must close at once.
            EXPECT_FALSE(f.isVisible()) << "nothing entered";
        });
        // Only ResultSaved is excluded, since closing by the window button may report a result
        // other than ResultCancel.
        EXPECT_NE(result, TInBoxForm::ResultSaved);
        run(-1, [&](TInBoxForm& f) {
            choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("B"), {10, 12});
            f.RichMemo1->setPlainText(QStringLiteral("Traverse verbogen"));
            ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), Answer::No);
            leave(f);
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(f.Panel_Position->text(), QStringLiteral("B10 B12"));
            EXPECT_EQ(f.RichMemo1->toPlainText(), QStringLiteral("Traverse verbogen"));
            ui.expectMessage(QStringLiteral("Änderungen verwerfen?"), Answer::Yes);
            leave(f);
            EXPECT_FALSE(f.isVisible());
        });
        // Each queued answer was used, so every leave asked exactly the questions expected of it.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
    }
    EXPECT_EQ(count(QStringLiteral("inbox")), reports);
}

TEST_F(InboxTest, OkNamesTheMissingInputAndStaysOpen)
{
    run(-1, [&](TInBoxForm& f) {
        // The missing bins are reported first; the group check comes only after a position exists.
        ui.expectMessage(QStringLiteral("noch keine Fächer ausgewählt\n"
                                        "Wählen Sie Fächer in der Liste und klicken Sie auf „Auswahl übernehmen“."));
        f.BitBtn1->click();
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {10});
        ui.expectMessage(QStringLiteral("Bitte wählen Sie eine Gruppe\nWählen Sie sie im Feld „Gruppe“."));
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible());
    });
    // Neither refused OK stored a row.
    EXPECT_EQ(count(QStringLiteral("inbox")), 0);
}

TEST_F(InboxTest, ReporterStoresANewReportAsEntered)
{
    // An active inspection with osva 1 takes new reports: its id is stored as kontroll_id.
    const int inspection = insert(QStringLiteral("kontrollen"), QStringLiteral("locid, status, osva"), QStringLiteral("1, 1, 1"));
    CurrentUser.ActiveInspectionId = inspection;
    CurrentUser.ActiveInspectionOsva = 1;
    const int result = run(-1, [&](TInBoxForm& f) {
        // Bay index 1 is bay 20. Bins 20 and 22 form the position, then level D bin 24 (row 2)
        // becomes one extra group. That stores bins `"D24"` with CR LF and a bincount of 3.
        choose(f, QStringLiteral("Halle 1"), 0, 1, QStringLiteral("B"), {20, 22});
        f.ComboBox_Level->setCurrentIndex(f.ComboBox_Level->findText(QStringLiteral("D")));
        f.ListBox_Bins->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
        f.SpeedButton3Click();
        chooseGroup(f);
        // Double quotes, an emoji and an apostrophe must reach the column unchanged.
        f.Edit_Bauteil->setText(QStringLiteral("Träger \"krumm\" 😀 '"));
        // The surrounding spaces are trimmed, so `"T-1"` is stored.
        f.Edit_Ticket->setText(QStringLiteral("  T-1 "));
        f.RichMemo1->setPlainText(QStringLiteral("Stapler 'angefahren'"));
        f.BitBtn1->click();
    });
    EXPECT_EQ(result, TInBoxForm::ResultSaved);
    ASSERT_GT(InboxResultID, 0);
    // concat_ws joins the columns with `|`; CR and LF are replaced so the line end of the bins
    // column can be compared. The expected row has part id -1 (free text), risk NULL, emptying 0,
    // status -1 and del_flag 0.
    EXPECT_EQ(row(QStringLiteral("select concat_ws('|', anlage_id, row_id, bay_index, level, position, replace(replace(bins, '\\r', 'CR'), '\\n', 'LF'), "
                                 "bincount, bauteil_id, partbezeichnung, ticket, coalesce(risiko, 'NULL'), emptying, status, "
                                 "del_flag, kontroll_id, erstellt_user, plaintext) from inbox where id = %1")
                      .arg(InboxResultID)),
              QStringLiteral("%1|%2|1|B|B20 B22|D24CRLF|3|-1|Träger \"krumm\" 😀 '|T-1|NULL|0|-1|0|%3|%4|Stapler 'angefahren'")
                  .arg(hall)
                  .arg(row1)
                  .arg(inspection)
                  .arg(CurrentUser.Id));
    // The description is stored as RTF, while the plaintext column keeps the text.
    EXPECT_TRUE(platform::isRtf(db->scalar(QStringLiteral("select beschreibung from inbox")).toByteArray()));

    // An inspection whose observations stay out (option 2) does not take the reports either.
    CurrentUser.ActiveInspectionOsva = 2;
    run(-1, [&](TInBoxForm& f) {
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {10});
        chooseGroup(f);
        f.BitBtn1->click();
    });
    // With osva 2 no kontroll_id is stored, and an empty memo leaves beschreibung NULL.
    EXPECT_TRUE(value(QStringLiteral("select kontroll_id from inbox where id = %1").arg(InboxResultID)).isNull());
    EXPECT_TRUE(value(QStringLiteral("select beschreibung from inbox where id = %1").arg(InboxResultID)).isNull());
}

// The title names the step whole in either language: English cannot be put together word by word
// from the German parts ("Report enter and verify").
TEST_F(InboxTest, TitleNamesTheStepInEitherLanguage)
{
    const int id = storeReport();
    struct Case {
        int editId;
        int rinbox;
        const char* german;
        const char* english;
    };
    const Case cases[] = {
        {-1, 0, "Meldung eingeben", "Enter Report"},
        {id, 0, "Meldung bearbeiten", "Edit Report"},
        {-1, 1, "Meldung eingeben und verifizieren", "Enter and Verify Report"},
        {id, 1, "Meldung bearbeiten und verifizieren", "Edit and Verify Report"},
    };
    for (const bool english : {false, true}) {
        if (english) {
            // The language stays loaded for every case that follows in this loop.
            ASSERT_TRUE(platform::Translation::loadLanguage(QStringLiteral(KARVEX_SOURCE_DIR "/lang"), QStringLiteral("en")));
        }
        for (const Case& c : cases) {
            // rinbox 1 adds the verification step to the title, as the two cases for each edit id
            // show.
            CurrentUser.rinbox = c.rinbox;
            run(c.editId, [&](TInBoxForm& f) {
                EXPECT_EQ(f.windowTitle(), QString::fromUtf8(english ? c.english : c.german)) << c.editId << " " << c.rinbox;
            });
        }
    }
}

TEST_F(InboxTest, EditorWhoSeesTheVerificationStillOnlySavesTheReport)
{
    // raudite alone shows the verification group, but the title stays the edit title.
    CurrentUser.raudite = 1;
    const int id = storeReport();
    const int result = run(id, [&](TInBoxForm& f) {
        EXPECT_TRUE(f.GroupBox_Verify->isVisible());
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Meldung bearbeiten"));
        f.ComboBox_Validet->setCurrentIndex(1);
        f.ComboBox_Risiko->setCurrentIndex(3);
        f.ComboBox_Empty->setCurrentIndex(3);
        f.BitBtn1->click();
    });
    EXPECT_EQ(result, TInBoxForm::ResultSaved);
    // No order is created: only risk and emptying are saved, and the status stays -1.
    EXPECT_EQ(count(QStringLiteral("mandate")), 0);
    EXPECT_EQ(row(QStringLiteral("select concat_ws('|', risiko, emptying, status) from inbox where id = %1").arg(id)),
              QStringLiteral("3|3|-1"));
}

TEST_F(InboxTest, PickedPartTurnsIntoFreeTextWhenTyped)
{
    run(-1, [&](TInBoxForm& f) {
        pickPart(f);
        EXPECT_EQ(f.Edit_Bauteil->text(), QStringLiteral("Stütze"));
        EXPECT_EQ(f.Edit_BauteilNotiz->text(), QStringLiteral("S 100"));
        EXPECT_EQ(f.ComboBox_BTGroup->currentText(), QStringLiteral("Rahmen"));
        EXPECT_EQ(f.PartId(), part);
        f.Edit_Bauteil->setFocus();
        // `textEdited` is emitted directly, as a user edit would; `setText` does not emit it. Any
        // edit unlinks the part: the part id becomes -1 and the part note is cleared.
        f.Edit_Bauteil->textEdited(QStringLiteral("Stütze x"));
        EXPECT_EQ(f.PartId(), -1);
        EXPECT_TRUE(f.Edit_BauteilNotiz->text().isEmpty());
    });
}

TEST_F(InboxTest, RiskPresetsTheClearingOption)
{
    run(-1, [&](TInBoxForm& f) {
        CurrentUser.rrepe = 1;
        // Indexed by risk: risk 0 gives option 0, risk 1 gives 1, and risks 2 and 3 both give 2.
        // The loop visits 1, 2, 3, 0 so each step changes the risk from the previous one.
        const int expected[] = {0, 1, 2, 2};
        for (int risk : {1, 2, 3, 0}) {
            f.ComboBox_Risiko->setCurrentIndex(risk);
            EXPECT_EQ(f.ComboBox_Empty->currentIndex(), expected[risk]) << risk;
            const QColor text = RiskGroupColors(risk).text;
            // When RiskGroupColors has no valid text colour, the panel keeps the dialog's own text
            // colour.
            EXPECT_EQ(f.Panel_Risiko->palette().color(QPalette::WindowText), text.isValid() ? text : f.palette().color(QPalette::WindowText));
        }
        EXPECT_EQ(f.ComboBox_Empty->itemText(2), QStringLiteral("Beräumung notwendig"));
    });
}

TEST_F(InboxTest, EditingKeepsTheStoredPictureUntilItIsRemoved)
{
    const QByteArray stored = testsupport::readFile(jpeg(QStringLiteral("stored.jpg")));
    // The bins column holds one group while bincount is 3. The checks below show the dialog takes
    // the count as stored rather than recounting from the position and groups.
    const int id = storeReport(QStringLiteral("bins = 'C10\\r\\n', bincount = 3"));
    {
        // The picture bytes go in as a bound parameter, not as part of the SQL text.
        platform::Query q(&DataModul->ZConnection);
        q.sql() << QStringLiteral("update inbox set picture = :p where id = :id");
        q.setParam(QStringLiteral("p"), stored);
        q.setParam(QStringLiteral("id"), id);
        q.execSql();
    }
    run(id, [&](TInBoxForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Meldung bearbeiten"));
        EXPECT_EQ(f.Panel_Position->text(), QStringLiteral("B10 B12"));
        EXPECT_EQ(f.ListBox1->count(), 1);
        EXPECT_EQ(f.BinCount(), 3);
        EXPECT_EQ(f.ComboBox_Bays->currentText(), QStringLiteral("10"));
        EXPECT_EQ(f.ComboBox_BTGroup->currentText(), QStringLiteral("Rahmen"));
        EXPECT_TRUE(f.PictureShown());
        // The status panel shows the creation time as day.month.year - hour:minute, followed by
        // the creator's name.
        EXPECT_TRUE(f.StatusPanel0->text().startsWith(QStringLiteral("erstellt: 01.03.2024 - 08:30   (Vor tester)")));
        f.Edit_Ticket->setText(QStringLiteral("T-9"));
        f.BitBtn1->click();
    });
    // Saving other changes leaves the picture bytes untouched and records the editor as
    // laststatus_user.
    EXPECT_EQ(value(QStringLiteral("select picture from inbox where id = %1").arg(id)).toByteArray(), stored);
    EXPECT_EQ(row(QStringLiteral("select concat_ws('|', ticket, laststatus_user, bins) from inbox where id = %1").arg(id)),
              QStringLiteral("T-9|%1|C10\r\n").arg(CurrentUser.Id));

    run(id, [&](TInBoxForm& f) {
        // Double-clicking the picture removes it and hides the picture tab; OK then stores NULL.
        f.Image1DblClick();
        EXPECT_FALSE(f.PageControl1->isTabVisible(1));
        f.BitBtn1->click();
    });
    EXPECT_TRUE(value(QStringLiteral("select picture from inbox where id = %1").arg(id)).isNull());
}

TEST_F(InboxTest, PictureMustBeAJpegUnderTwentyMegabytes)
{
    const QString text = programDir_ + QStringLiteral("notes.jpg");
    testsupport::writeFile(text, "no picture at all");
    const QString huge = programDir_ + QStringLiteral("huge.jpg");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A 200 MB file, well above the 20 MB limit.
        ASSERT_TRUE(f.resize(200LL * 1024 * 1024));
    }
    run(-1, [&](TInBoxForm& f) {
        // A `.jpg` name is not enough: a file that is not a readable JPEG is refused.
        loadPicture(f, text, QStringLiteral("Die Datei ist kein lesbares JPEG-Bild, es wurde kein Bild übernommen"));
        loadPicture(f, huge, QStringLiteral("Das Bild ist größer als 20 MB, es wurde kein Bild übernommen"));
        EXPECT_FALSE(f.PictureShown());
        EXPECT_FALSE(f.PageControl1->isTabVisible(1));
        loadPicture(f, jpeg(QStringLiteral("ok.jpg")));
        EXPECT_TRUE(f.PictureShown());
        EXPECT_EQ(f.PageControl1->currentIndex(), 1);
        EXPECT_EQ(f.Panel_ImagePfad->text(), programDir_ + QStringLiteral("ok.jpg"));
    });
    // The first recorded file dialog call carries the filter string and start folder the dialog
    // used.
    const auto files = ui.calls();
    const auto dialogCall = std::find_if(files.begin(), files.end(), [](const auto& c) {
        return c.kind == ScriptedInteraction::CallKind::FileDialog;
    });
    ASSERT_NE(dialogCall, files.end());
    EXPECT_EQ(dialogCall->file.filter, QStringLiteral("Bild Dateien (*.jpg) |*.jpg"));
    EXPECT_EQ(dialogCall->file.startFolder, programDir_ + QStringLiteral("pictures/"));
}

TEST_F(InboxTest, TicketOpensOnlyAsOneSegmentOfAWebAddress)
{
    AppConfig.TicketUrl = QStringLiteral("https://tickets.example/t");
    run(-1, [&](TInBoxForm& f) {
        struct Case {
            const char* typed;
            const char* address;
        };
        // Typed text is trimmed, then percent-encoded as one path segment, so slash, `?`, `#`, `%`
        // and space cannot change the address. An absolute address typed in becomes a mere
        // segment, and an empty ticket gives an empty address.
        const Case cases[] = {
            {" 4711 ", "https://tickets.example/t/4711"},
            {"a/b?c#d%e f", "https://tickets.example/t/a%2Fb%3Fc%23d%25e%20f"},
            {"https://evil.example/x", "https://tickets.example/t/https%3A%2F%2Fevil.example%2Fx"},
            {"", ""},
        };
        for (const Case& c : cases) {
            f.Edit_Ticket->setText(QString::fromUtf8(c.typed));
            EXPECT_EQ(f.TicketAddress(), QString::fromUtf8(c.address)) << c.typed;
        }
        // Leaving the field strips the address only from the front.
        f.Edit_Ticket->setText(QStringLiteral("https://tickets.example/t 12"));
        f.Edit_TicketExit();
        // The configured base and the space after it are removed when they lead the text.
        EXPECT_EQ(f.Edit_Ticket->text(), QStringLiteral("12"));
        f.Edit_Ticket->setText(QStringLiteral("12 https://tickets.example/t"));
        f.Edit_TicketExit();
        EXPECT_EQ(f.Edit_Ticket->text(), QStringLiteral("12 https://tickets.example/t"));
        f.Edit_Ticket->setText(QStringLiteral("99"));
        // Clicking the label opens the address of ticket 99 through the interaction, which records
        // it in openedDocuments.
        f.Label_TicketClick();
    });
    EXPECT_EQ(ui.openedDocuments(), QStringList{"https://tickets.example/t/99"});
    // A base that uses the file scheme yields no address at all.
    AppConfig.TicketUrl = QStringLiteral("file:///etc");
    run(-1, [&](TInBoxForm& f) {
        f.Edit_Ticket->setText(QStringLiteral("passwd"));
        EXPECT_TRUE(f.TicketAddress().isEmpty());
    });
}

TEST_F(InboxTest, DescriptionGoesToAPrivateFileThatIsDeletedOnClose)
{
    const int id = storeReport();
    QString file;
    run(id, [&](TInBoxForm& f) {
        f.RichMemo1->setPlainText(QStringLiteral("Riss im Rahmen"));
        // The Office button writes the memo to an RTF file named after the report id and opens it.
        // The folder holding the file is limited to its owner.
        f.ToolButton_Office->click();
        file = f.DescriptionFile();
        EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Meldung - (%1) - Beschreibung.rtf").arg(id));
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                      | QFileDevice::WriteUser | QFileDevice::ExeUser);
        EXPECT_TRUE(platform::rtfToPlainText(testsupport::readFile(file)).contains(QStringLiteral("Riss im Rahmen")));
    });
    EXPECT_EQ(ui.openedDocuments(), QStringList{file});
    // The file is gone once the dialog has closed.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(InboxTest, CancellingAsksAndCanBeUndone)
{
    const int id = storeReport();
    int result = run(id, [&](TInBoxForm& f) {
        f.Edit_Ticket->setText(QStringLiteral("kept"));
        // The question names the report id and its position; No leaves the dialog open with the
        // typed ticket.
        ui.expectMessage(QStringLiteral("Meldung %1 (B10 B12): Datensatz wirklich stornieren, sicher?").arg(id), Answer::No);
        f.ToolButton_Storno->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.Edit_Ticket->text(), QStringLiteral("kept"));
        ui.expectMessage(QStringLiteral("Meldung %1 (B10 B12): Datensatz wirklich stornieren, sicher?").arg(id), Answer::Yes);
        f.ToolButton_Storno->click();
    });
    EXPECT_EQ(result, TInBoxForm::ResultStorno);
    // No is the default button of the question.
    EXPECT_EQ(ui.messages().back().defaultButton, Answer::No);
    // Only the cancellation is stored: the ticket typed before it is not saved.
    EXPECT_EQ(row(QStringLiteral("select concat_ws('|', del_flag, coalesce(ticket, '')) from inbox where id = %1").arg(id)),
              QStringLiteral("1|"));
    // The author may not touch his cancelled report any more; a reviewer restores it.
    result = run(id, [&](TInBoxForm& f) {
        // Reopened, the author no longer has the right to restore the report; the message lists
        // the rights that would grant it.
        ui.expectMessage(testsupport::noRightMessage({&TUser::rinbox, &TUser::raudite, &TUser::rrepe}, true));
        f.ToolButton_Storno->click();
    });
    EXPECT_EQ(value(QStringLiteral("select del_flag from inbox where id = %1").arg(id)).toInt(), 1);
    // With rrepe the reviewer sees the report as cancelled and may restore it.
    CurrentUser.rrepe = 1;
    result = run(id, [&](TInBoxForm& f) {
        EXPECT_EQ(f.Panel_Risiko->text(), QStringLiteral("Storniert"));
        ui.expectMessage(QStringLiteral("Meldung %1 (B10 B12): Stornierung wird aufgehoben, sicher?").arg(id), Answer::Yes);
        f.ToolButton_Storno->click();
    });
    EXPECT_EQ(result, TInBoxForm::ResultStorno);
    EXPECT_EQ(value(QStringLiteral("select del_flag from inbox where id = %1").arg(id)).toInt(), 0);
}

TEST_F(InboxTest, ReportDeletedElsewhereIsNotStoredAgain)
{
    const int id = storeReport();
    const int result = run(id, [&](TInBoxForm& f) {
        // The row vanishes while the dialog is open, as if removed at another workplace.
        db->exec(QStringLiteral("delete from inbox where id = %1").arg(id));
        ui.expectMessage(QStringLiteral("Die Meldung wurde inzwischen an einem anderen Arbeitsplatz entfernt, es wurde nichts gespeichert"));
        f.BitBtn1->click();
    });
    // OK ends with ResultCancel and inserts the row neither into inbox nor into mandate.
    EXPECT_EQ(result, TInBoxForm::ResultCancel);
    EXPECT_EQ(count(QStringLiteral("inbox")), 0);
    EXPECT_EQ(count(QStringLiteral("mandate")), 0);
}

class InboxVerifyTest : public InboxTest {
protected:
    void SetUp() override
    {
        InboxTest::SetUp();
        CurrentUser.rinbox = 1;
        // The verification path also needs a logged-in user, besides rinbox.
        CurrentUser.LoggedIn = true;
    }
    QString order(int id)
    {
        // One order row as `|`-joined columns, with kontroll_id shown as the text `NULL` when
        // empty.
        return row(QStringLiteral("select concat_ws('|', vlist, status, emptying, risiko, position, bauteil_id, "
                                  "coalesce(kontroll_id, 'NULL'), erstellt_user) from mandate where id = %1")
                       .arg(id));
    }
    // The entries of the order: list type and state of each.
    QString entries(int orderId)
    {
        // Each entry reads as list type/list status/entry status, comma-joined; an order with no
        // entries gives an empty string.
        return row(QStringLiteral("select coalesce(group_concat(concat(sl.typ, '/', sl.status, '/', sle.status)), '') "
                                  "from statuslistentry sle join statuslisten sl on sl.id = sle.statuslist_id "
                                  "where sle.mandat_id = %1")
                       .arg(orderId));
    }
};

TEST_F(InboxVerifyTest, EachChoiceLeavesItsRows)
{
    struct Case {
        int choice;
        int emptying;
        const char* order;   // vlist|status
        const char* entries;
    };
    // Choice 1 with emptying 1 makes an order of status -1 and no entry. Emptying 2 gives status 0
    // and an entry in a list of type 0; emptying 3 gives status 2 and an entry in a list of type
    // 1. Choice 2 gives vlist 0, status -1 and no entries.
    const Case cases[] = {
        {1, 1, "1|-1", ""}, {1, 2, "1|0", "0/0/0"}, {1, 3, "1|2", "1/0/0"},
        {2, 2, "0|-1", ""}, {2, 3, "0|-1", ""},
    };
    for (const Case& c : cases) {
        const int id = storeReport();
        const int result = run(id, [&](TInBoxForm& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Meldung bearbeiten und verifizieren"));
            EXPECT_EQ(f.ComboBox_Validet->count(), 5);
            verifyAs(f, c.choice, 3, c.emptying);
        });
        EXPECT_EQ(result, TInBoxForm::ResultSaved);
        ASSERT_GT(InboxOrderID, 0);
        // The order takes risk 3, the report's position and part, no inspection, and the verifier
        // as creator.
        EXPECT_EQ(order(InboxOrderID), QStringLiteral("%1|%2|3|B10 B12|%3|NULL|%4").arg(QLatin1String(c.order)).arg(c.emptying).arg(part).arg(CurrentUser.Id))
            << c.choice << "/" << c.emptying;
        EXPECT_EQ(entries(InboxOrderID), QLatin1String(c.entries)) << c.choice << "/" << c.emptying;
        // The verified report leaves the inbox.
        EXPECT_EQ(count(QStringLiteral("inbox")), 0);
        db->exec("delete from mandate");
    }
    // Lists are reused across cases rather than created per order, so two open lists remain, one
    // per type.
    EXPECT_EQ(count(QStringLiteral("statuslisten where status = 0")), 2);  // one open list per type
}

TEST_F(InboxVerifyTest, ChecksComeInOrder)
{
    // The stored report has no part, no risk and no emptying option, so each check has something
    // to refuse.
    const int id = storeReport(QStringLiteral("bauteil_id = -1, risiko = NULL, emptying = 0"));
    run(id, [&](TInBoxForm& f) {
        ui.expectMessage(QStringLiteral("Bitte wählen Sie die passende Option aus"));
        f.BitBtn1->click();
        f.ComboBox_Validet->setCurrentIndex(1);
        ui.expectMessage(QStringLiteral("Bitte ein Bauteil auswählen"));
        // A missing part opens the picker on its own; the scripted cancel leaves the part still
        // missing.
        ui.expectDialog(TTeileListForm::ResultCancel, "TeileListForm");
        f.BitBtn1->click();
        pickPart(f);
        ui.expectMessage(QStringLiteral("Bitte wählen Sie die Risikogruppe"));
        f.BitBtn1->click();
        f.ComboBox_Risiko->setCurrentIndex(2);
        // Emptying index 0 is the remaining missing input.
        f.ComboBox_Empty->setCurrentIndex(0);
        ui.expectMessage(QStringLiteral("Bitte die Option zur Beräumung auswählen"));
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible());
    });
    // Every refusal kept the dialog open, and nothing moved from inbox to mandate.
    EXPECT_EQ(count(QStringLiteral("mandate")), 0);
    EXPECT_EQ(count(QStringLiteral("inbox")), 1);
}

TEST_F(InboxVerifyTest, OpenOrderAtTheSameBinsBlocksBinByBin)
{
    struct Case {
        const char* orderPosition;
        int orderStatus;
        bool blocks;
    };
    // Blocking needs every bin of the report in the order's position, matched token by token. `"B1
    // B12"` lacks B10 and `"B100 B120"` matches nothing. Open orders of status 2 and -1 block,
    // while an order of status 3 at the same bins does not.
    const Case cases[] = {
        {"B10 B12 B14", 2, true}, {"B10 B12", -1, true}, {"B1 B12", 0, false},
        {"B100 B120", 1, false},  {"B10 B12", 3, false},
    };
    for (const Case& c : cases) {
        db->exec("delete from mandate");
        insert(QStringLiteral("mandate"), QStringLiteral("locid, anlage_id, row_id, level, position, bauteil_id, status"),
               QStringLiteral("1, %1, %2, 'B', '%3', %4, %5").arg(hall).arg(row1).arg(QLatin1String(c.orderPosition)).arg(part).arg(c.orderStatus));
        const int id = storeReport();
        run(id, [&](TInBoxForm& f) {
            if (c.blocks)
                ui.expectMessage(QStringLiteral("Auftrag bereits vorhanden"));
            verifyAs(f, 2, 1, 1);
        });
        // A blocked report stays in the inbox and adds no order.
        EXPECT_EQ(count(QStringLiteral("mandate")), c.blocks ? 1 : 2) << c.orderPosition;
        EXPECT_EQ(count(QStringLiteral("inbox")), c.blocks ? 1 : 0) << c.orderPosition;
        db->exec("delete from inbox");
    }
    const auto refusals = ui.messages();
    ASSERT_FALSE(refusals.empty());
    // The refusal is shown as a warning.
    EXPECT_EQ(refusals.front().kind, platform::MessageKind::Warning);
}

TEST_F(InboxVerifyTest, InspectionOfTheOrderFollowsTheVerifier)
{
    const int own = insert(QStringLiteral("kontrollen"), QStringLiteral("locid, status"), QStringLiteral("1, 2"));
    const int active = insert(QStringLiteral("kontrollen"), QStringLiteral("locid, status, osva"), QStringLiteral("1, 1, 2"));
    struct Case {
        int activeInspection;
        int choice;
        QString kontroll;
    };
    // With an active inspection, choice 2 stores no inspection and choice 1 stores the active one.
    // Without one (-1), the report's own kontroll_id is kept.
    const Case cases[] = {
        {active, 2, QStringLiteral("NULL")},
        {active, 1, QString::number(active)},
        {-1, 2, QString::number(own)},
    };
    for (const Case& c : cases) {
        CurrentUser.ActiveInspectionId = c.activeInspection;
        CurrentUser.ActiveInspectionOsva = 2;
        const int id = storeReport(QStringLiteral("kontroll_id = %1").arg(own));
        run(id, [&](TInBoxForm& f) { verifyAs(f, c.choice, 1, 1); });
        EXPECT_EQ(row(QStringLiteral("select coalesce(kontroll_id, 'NULL') from mandate where id = %1").arg(InboxOrderID)), c.kontroll)
            << c.choice;
        db->exec("delete from mandate");
    }
}

TEST_F(InboxVerifyTest, ReportEnteredAndVerifiedAtOnceBelongsToTheVerifier)
{
    const QString other = jpeg(QStringLiteral("new.jpg"));
    run(-1, [&](TInBoxForm& f) {
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {14});
        pickPart(f);
        loadPicture(f, other);
        verifyAs(f, 1, 2, 3);
    });
    // Entered and verified in one pass, the order belongs to the verifier and the report never
    // stays in the inbox.
    EXPECT_EQ(order(InboxOrderID), QStringLiteral("1|2|3|2|A14|%1|NULL|%2").arg(part).arg(CurrentUser.Id));
    // The picture loaded in this dialog becomes the order's picture.
    EXPECT_EQ(value(QStringLiteral("select picture from mandate")).toByteArray(), testsupport::readFile(other));
    EXPECT_EQ(count(QStringLiteral("inbox")), 0);
}

TEST_F(InboxVerifyTest, OrderKeepsTheReportsOwnPicture)
{
    const QByteArray stored = testsupport::readFile(jpeg(QStringLiteral("stored.jpg")));
    const int id = storeReport();
    platform::Query q(&DataModul->ZConnection);
    q.sql() << QStringLiteral("update inbox set picture = :p where id = :id");
    q.setParam(QStringLiteral("p"), stored);
    q.setParam(QStringLiteral("id"), id);
    q.execSql();
    const QString other = jpeg(QStringLiteral("other.jpg"), 32);
    run(id, [&](TInBoxForm& f) {
        loadPicture(f, other);
        // A report that already has a picture keeps it: the file loaded while verifying is not
        // stored.
        verifyAs(f, 2, 1, 1);
    });
    EXPECT_EQ(value(QStringLiteral("select picture from mandate")).toByteArray(), stored);
    // The order also keeps the report's creation time.
    EXPECT_EQ(value(QStringLiteral("select erstellt_date from mandate")).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
}

TEST_F(InboxVerifyTest, MarkingForLaterAndDeleting)
{
    run(-1, [&](TInBoxForm& f) {
        // Four choices: deleting is not offered for a report that is not stored yet.
        EXPECT_EQ(f.ComboBox_Validet->count(), 4);  // no deletion of a new report
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {10});
        chooseGroup(f);
        f.ComboBox_Validet->setCurrentIndex(3);
        f.BitBtn1->click();
    });
    // Marking a new report for later still stores it with status -1.
    EXPECT_EQ(value(QStringLiteral("select status from inbox where id = %1").arg(InboxResultID)).toInt(), -1);

    const int id = storeReport();
    run(id, [&](TInBoxForm& f) {
        f.ComboBox_Validet->setCurrentIndex(3);
        f.BitBtn1->click();
    });
    // Marking a stored report sets status 0 and records the verifier as laststatus_user.
    EXPECT_EQ(row(QStringLiteral("select concat_ws('|', status, laststatus_user) from inbox where id = %1").arg(id)),
              QStringLiteral("0|%1").arg(CurrentUser.Id));
    run(id, [&](TInBoxForm& f) {
        EXPECT_EQ(f.ComboBox_Validet->currentIndex(), 3);
        EXPECT_EQ(f.Panel_Risiko->text(), QStringLiteral("pausiert"));
        f.ComboBox_Validet->setCurrentIndex(4);
        // Deleting asks a question naming the report; No keeps both reports.
        ui.expectMessageContaining(QStringLiteral("Meldung %1 (").arg(id), Answer::No);
        f.BitBtn1->click();
    });
    EXPECT_EQ(count(QStringLiteral("inbox")), 2);
    const int result = run(id, [&](TInBoxForm& f) {
        f.ComboBox_Validet->setCurrentIndex(4);
        ui.expectMessageContaining(QStringLiteral("Meldung %1 (").arg(id), Answer::Yes);
        f.BitBtn1->click();
    });
    EXPECT_EQ(result, TInBoxForm::ResultSaved);
    EXPECT_EQ(count(QStringLiteral("inbox")), 1);
}

TEST_F(InboxVerifyTest, TheStatusBarSaysWhatTheOkStored)
{
    // The main window is created so the status note has somewhere to show.
    TKarvex_MainForm mainWindow;
    const int kept = storeReport();
    const int verified = storeReport();
    const int deleted = storeReport();
    const struct {
        const char* name;
        int editId;
        int rinbox;
        std::function<void(TInBoxForm&)> ok;
        std::function<QString()> line;
    } cases[] = {
        {"new report", -1, 0,
         [](TInBoxForm& f) {
             choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {10});
             chooseGroup(f);
             f.BitBtn1->click();
         },
         [] { return QStringLiteral("Meldung %1 gespeichert").arg(InboxResultID); }},
        {"edited report", kept, 0, [](TInBoxForm& f) { f.BitBtn1->click(); },
         [&] { return QStringLiteral("Meldung %1 gespeichert").arg(kept); }},
        {"verified into an order", verified, 1, [&](TInBoxForm& f) { verifyAs(f, 1, 2, 2); },
         [&] { return QStringLiteral("Meldung %1 verifiziert: Auftrag %2 angelegt").arg(verified).arg(InboxOrderID); }},
        {"entered and verified at once", -1, 1,
         [&](TInBoxForm& f) {
             choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("C"), {10});
             chooseGroup(f);
             pickPart(f);
             verifyAs(f, 2, 1, 1);
         },
         [] { return QStringLiteral("Meldung verifiziert: Auftrag %1 angelegt").arg(InboxOrderID); }},
        {"marked for later", kept, 1,
         [](TInBoxForm& f) {
             f.ComboBox_Validet->setCurrentIndex(3);
             f.BitBtn1->click();
         },
         [&] { return QStringLiteral("Meldung %1 für später markiert").arg(kept); }},
        {"deleted", deleted, 1,
         [&](TInBoxForm& f) {
             f.ComboBox_Validet->setCurrentIndex(4);
             ui.expectMessageContaining(QStringLiteral("Meldung %1 (").arg(deleted), Answer::Yes);
             f.BitBtn1->click();
         },
         [&] { return QStringLiteral("Meldung %1 gelöscht").arg(deleted); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser.rinbox = c.rinbox;
        // The note is cleared before each case so a line left by the previous case cannot pass.
        ShowStatusNote(QString());
        EXPECT_EQ(run(c.editId, c.ok), TInBoxForm::ResultSaved);
        // Each line is built after the run, since InboxResultID and InboxOrderID are set by it.
        EXPECT_EQ(StatusNote(), c.line());
    }
    // A cancelled dialog stored nothing and says nothing.
    ShowStatusNote(QString());
    // BitBtn2 leaves an unchanged report without storing anything, so no note is written.
    run(kept, [](TInBoxForm& f) { f.BitBtn2->click(); });
    EXPECT_EQ(StatusNote(), QString());
}

TEST_F(InboxVerifyTest, VerifyingTheLastReportStartsTheIdsAgain)
{
    storeReport();
    const int last = storeReport();
    // Only the last report remains, so verifying it empties the inbox table.
    db->exec(QStringLiteral("delete from inbox where id <> %1").arg(last));
    run(last, [&](TInBoxForm& f) { verifyAs(f, 1, 1, 1); });
    EXPECT_EQ(count(QStringLiteral("inbox")), 0);
    // The first id the server gives an empty table: 1 on one server, the node's offset on a cluster.
    const int next = storeReport();
    EXPECT_LT(next, last);
    // After the reset the server hands out the table's first id again: 1 on a single server, or
    // the node's offset on a cluster.
    EXPECT_EQ(next, value(QStringLiteral("select @@auto_increment_offset")).toInt());
}

TEST_F(InboxVerifyTest, CounterThatCannotBeResetIsOnlyANote)
{
    const int id = storeReport();
    db->exec(QStringLiteral("drop user if exists 'karvex_noalter'@'%'"));
    // This user may read and write rows but lacks ALTER, so resetting the counter fails.
    db->exec(QStringLiteral("create user 'karvex_noalter'@'%' identified by 'pw'"));
    db->exec(QStringLiteral("grant select, insert, update, delete on %1.* to 'karvex_noalter'@'%'").arg(db->name()));
    DataModul->ZConnection.setUser(QStringLiteral("karvex_noalter"));
    DataModul->ZConnection.setPassword(QStringLiteral("pw"));
    // The dialog's connection reconnects as the restricted user.
    DataModul->ZConnection.connect();
    const int result = run(id, [&](TInBoxForm& f) {
        // The failed reset is only reported as a note; the verification itself goes through.
        ui.expectMessageContaining(QStringLiteral("Der Zähler der Meldungen konnte nicht zurückgesetzt werden"));
        verifyAs(f, 1, 1, 1);
    });
    EXPECT_EQ(result, TInBoxForm::ResultSaved);
    EXPECT_EQ(count(QStringLiteral("mandate")), 1);
    EXPECT_EQ(count(QStringLiteral("inbox")), 0);
    // The restricted user is removed so later tests do not find it.
    db->exec(QStringLiteral("drop user 'karvex_noalter'@'%'"));
}

TEST_F(InboxTest, BrokenDescriptionAndHugePositionAreRefusedCleanly)
{
    // The C++ escapes leave two backslashes in the SQL literal, so the stored description starts
    // with one backslash and is RTF that does not parse. The dialog must still open and show the
    // position.
    const int id = storeReport(QStringLiteral("beschreibung = '{\\\\rtf1 {{{ kaputt', plaintext = 'kaputt'"));
    const int wide = insert(QStringLiteral("anlagen"), QStringLiteral("locid, bezeichnung, gapbay, incbay, bins, highlevel"),
                            QStringLiteral("1, 'Breit', 1, 1, 500, 1"));
    // One bay with 500 bins; taking them all over makes a position longer than OK accepts.
    insert(QStringLiteral("anlagenrows"), QStringLiteral("anlagen_id, rowname, rowfirstbay, rowlastbay"), QStringLiteral("%1, 1, 1000, 1000").arg(wide));
    run(id, [&](TInBoxForm& f) {
        EXPECT_EQ(f.Panel_Position->text(), QStringLiteral("B10 B12"));
        f.SpeedButton1Click();
        f.ComboBox_Anlage->setCurrentIndex(f.ComboBox_Anlage->findText(QStringLiteral("Breit")));
        f.ListBox_Bins->selectAll();
        f.SpeedButton3Click();
        EXPECT_EQ(f.BinCount(), 500);
        ui.expectMessage(QStringLiteral("Die Position ist zu lang, bitte die Fächer auf mehrere Gruppen verteilen"));
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible());
    });
    // The refused OK leaves the stored position as it was.
    EXPECT_EQ(value(QStringLiteral("select position from inbox where id = %1").arg(id)).toString(), QStringLiteral("B10 B12"));
}

// The part text and the ticket hold as many characters as their columns, an emoji counting one.
TEST_F(InboxTest, PartTextAndTicketAreLimitedToTheirColumnsInCharacters)
{
    struct Case {
        const char* what;
        QString part;
        QString ticket;
        QString refusal;  // empty: stored as typed
    };
    const QString emoji = QStringLiteral("😀");
    // Limits count characters, so 255 emoji fit even though each takes two UTF-16 units; 256
    // letters do not.
    const Case cases[] = {
        {"part text of 255 emoji", emoji.repeated(255), QStringLiteral("T"), {}},
        {"part text of 256 letters", QStringLiteral("a").repeated(256), QStringLiteral("T"),
         QStringLiteral("Der Bauteiltext darf höchstens 255 Zeichen lang sein.")},
        {"part text of 255 emoji and a letter", emoji.repeated(255) + u'a', QStringLiteral("T"),
         QStringLiteral("Der Bauteiltext darf höchstens 255 Zeichen lang sein.")},
        {"ticket of 100 emoji", QStringLiteral("Träger"), emoji.repeated(100), {}},
        {"ticket of 101 letters", QStringLiteral("Träger"), QStringLiteral("b").repeated(101),
         QStringLiteral("Das Ticket darf höchstens 100 Zeichen lang sein.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = count(QStringLiteral("inbox"));
        // Reset so an id from an earlier case cannot satisfy the query below.
        InboxResultID = 0;
        const int result = run(-1, [&](TInBoxForm& f) {
            choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {10});
            chooseGroup(f);
            f.Edit_Bauteil->setText(c.part);
            f.Edit_Ticket->setText(c.ticket);
            if (!c.refusal.isEmpty())
                ui.expectMessage(c.refusal);
            f.BitBtn1->click();
        });
        // Each refusal was raised exactly once, and no question went unanswered.
        EXPECT_EQ(ui.pendingExpectations(), 0u);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result, TInBoxForm::ResultSaved);
            EXPECT_EQ(row(QStringLiteral("select concat_ws('|', partbezeichnung, ticket) from inbox where id = %1").arg(InboxResultID)),
                      c.part + u'|' + c.ticket);
        } else {
            EXPECT_NE(result, TInBoxForm::ResultSaved);
            EXPECT_EQ(count(QStringLiteral("inbox")), before);
        }
    }
}

TEST_F(InboxTest, EveryTextHasItsEnglishEntry)
{
    // Fails if any resource string of the inbox texts has no English entry.
    testsupport::expectEnglishTexts(inbox_ResourceStrings());
}


// The mail system on for site 1 with its damage-report address.
class InboxMailTest : public InboxTest {
protected:
    void SetUp() override
    {
        InboxTest::SetUp();
        // Matches the systemid of the site row inserted below, so the site's report address is
        // used.
        AppConfig.SystemID = QStringLiteral("SysR00000001");
        AppConfig.Standort = QStringLiteral("Werk Süd");
        AppConfig.AppVersion = QStringLiteral("1.0.0");
        db->exec("insert into standorte (id, systemid, standort, std, inbox_mailaddr) "
                 "values (1, 'SysR00000001', 'Werk Süd', 1, 'eingang@werk-sued.de')");
        settings("");
    }
    void settings(const QString& more)
    {
        // Mail system and archiving are switched on; `more` appends further lines to the same
        // section before the settings are reloaded.
        writeFile(configPath(), ("[E-Mail]\nMailSystem=1\nArchiv=1\n" + more).toUtf8());
        LoadMailSettings();
    }
    // The subject of the last mail, read from the mail folder as Latin-1.
    QString subject() const { return QString::fromLatin1(readFile(MailDir() + "/tmp_sub.oms")); }
    // The context of the newest maillog row, which names the state the mail reported.
    QString lastContext() const { return value("select context from maillog order by id desc limit 1").toString(); }
};

TEST_F(InboxMailTest, SavedCancelledRestoredAndPostponedReportsAreMailedWithTheirSubState)
{
    run(-1, [&](TInBoxForm& f) {
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {10});
        chooseGroup(f);
        f.BitBtn1->click();
    });
    const int id = InboxResultID;
    // A new report is mailed with the state `neu`, its id and a closing CR LF.
    EXPECT_EQ(subject(), QStringLiteral("Karvex-Tool: Eingang [neu ID.%1]\r\n").arg(id));
    ASSERT_EQ(ui.startedProcesses().size(), 1u);
    // The second argument of the started sender is the site's report address.
    EXPECT_EQ(ui.startedProcesses()[0].arguments.at(1), "eingang@werk-sued.de");
    // The list was filtered to the report meanwhile and is whole again.
    EXPECT_FALSE(data->ZQuery_Inbox.filtered());
    EXPECT_EQ(data->ZQuery_Inbox.filter(), QString());

    // Saving an unchanged report is still mailed, as an update.
    run(id, [&](TInBoxForm& f) { f.BitBtn1->click(); });
    EXPECT_EQ(lastContext(), "update");
    run(id, [&](TInBoxForm& f) {
        ui.expectMessage(QStringLiteral("Meldung %1 (A10): Datensatz wirklich stornieren, sicher?").arg(id), Answer::Yes);
        f.ToolButton_Storno->click();
    });
    EXPECT_EQ(lastContext(), "storniert");
    // A cancelled report is no longer its author's to change: a reviewer restores it.
    CurrentUser.rrepe = 1;
    run(id, [&](TInBoxForm& f) {
        ui.expectMessage(QStringLiteral("Meldung %1 (A10): Stornierung wird aufgehoben, sicher?").arg(id), Answer::Yes);
        f.ToolButton_Storno->click();
    });
    EXPECT_EQ(lastContext(), "Stornierung aufgehoben");

    CurrentUser.rinbox = 1;
    CurrentUser.LoggedIn = true;
    run(id, [&](TInBoxForm& f) {
        f.ComboBox_Validet->setCurrentIndex(3);
        f.BitBtn1->click();
    });
    EXPECT_EQ(lastContext(), "pausiert");
    EXPECT_EQ(subject(), QStringLiteral("Karvex-Tool: Eingang [pausiert ID.%1]\r\n").arg(id));
    // Verification sends nothing.
    run(storeReport(), [&](TInBoxForm& f) { verifyAs(f, 2, 1, 1); });
    // Five mails so far (new, update, cancelled, restored, postponed); the verification added
    // none, and the site's mail counter agrees.
    EXPECT_EQ(ui.startedProcesses().size(), 5u);
    EXPECT_EQ(value("select mailcount from standorte where id = 1").toInt(), 5);

    // Without the site's address no mail goes out.
    CurrentUser.rinbox = 0;
    // With the address emptied and the settings reloaded, a saved report starts no sender.
    db->exec("update standorte set inbox_mailaddr = '' where id = 1");
    LoadMailSettings();
    run(-1, [&](TInBoxForm& f) {
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("B"), {10});
        chooseGroup(f);
        f.BitBtn1->click();
    });
    EXPECT_EQ(ui.startedProcesses().size(), 5u);
}

TEST_F(InboxMailTest, DamageReportMailReachesTheMailServerWithItsPdf)
{
    // A loopback SMTP server, msmtp pointed at it, and the real sender beside the program.
    QTemporaryDir received;
    QProcess server;
    // The sink writes its listening port on the first line of standard output.
    server.start("/usr/bin/python3", {QStringLiteral(KARVEX_TEST_DATA_DIR "/support/smtp_sink.py"), received.path()});
    ASSERT_TRUE(server.waitForReadyRead(20000)) << server.readAllStandardError().toStdString();
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    const QString msmtprc = programDir_ + "msmtprc";
    writeFile(msmtprc, QStringLiteral("defaults\nauth off\ntls off\naccount default\nhost 127.0.0.1\nport %1\n"
                                      "from karvex@werk-sued.de\n").arg(port).toUtf8());
    // The sender configuration is readable and writable by its owner only.
    QFile::setPermissions(msmtprc, QFile::ReadOwner | QFile::WriteOwner);
    settings("Sendmail=/usr/bin/msmtp -C " + msmtprc + "\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARVEX_PROGRAM_DIR "/Karvex-Mail"), programDir_ + "Karvex-Mail"));
    QFile::setPermissions(programDir_ + "Karvex-Mail", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Process requests are started for real, detached, instead of only being recorded.
    ui.onProcess([](const platform::ProcessRequest& r) {
        platform::ProcessResult result;
        result.started = platform::startProcessDetached(r.program, r.arguments, {}, &result.error);
        return result;
    });
    // Sets up the starter template group 1000 that the mail template below belongs to.
    testsupport::installStarterTemplate(*db, incDir(), Site, 1000, 1010, QStringLiteral("Eingang Report"));
    platform::Query mailTemplate(&data->ZConnection);
    mailTemplate.setSql("insert into mailtemplates (locid, hgroup, subject, body, public, std) values (1, 1000, :s, :b, 1, 1)");
    // Subject and body are stored as CP1252 blobs with placeholders that the sender fills in.
    mailTemplate.paramByName("s").setAsBlob(platform::toCp1252("Schadensmeldung für {location_name}: {function_context}"));
    mailTemplate.paramByName("b").setAsBlob(platform::toCp1252("Grüße aus {location_name}\r\nAnhang:\r\n{function_files_attached}"));
    mailTemplate.execSql();

    run(-1, [&](TInBoxForm& f) {
        choose(f, QStringLiteral("Halle 1"), 0, 0, QStringLiteral("A"), {10});
        chooseGroup(f);
        f.Edit_Bauteil->setText(QStringLiteral("Stütze verbogen"));
        f.BitBtn1->click();
    });
    const QString folder = MailDir();
    // The attachment list holds one path per CR LF line; exactly one PDF is expected.
    const QStringList attached = QString::fromLatin1(readFile(folder + "/tmp_attach.oms")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(attached.size(), 1);
    const QString pdfName = QFileInfo(attached[0]).fileName();

    const QString eml = received.path() + "/0.eml";
    QElapsedTimer wait;
    wait.start();
    // Polls up to 30 seconds for the sink's first message; on failure the sender's log is printed.
    while (!QFileInfo::exists(eml) && wait.elapsed() < 30000)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(eml)) << QString::fromUtf8(readFile(folder + "/Karvex-Mail.log")).toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(received.path() + "/0.rcpt")), "eingang@werk-sued.de");

    QProcess parse;
    parse.start("/usr/bin/python3", {QStringLiteral(KARVEX_TEST_DATA_DIR "/support/mail_parse.py"), eml, received.path()});
    parse.waitForFinished(30000);
    const QJsonObject mail = QJsonDocument::fromJson(parse.readAllStandardOutput()).object();
    EXPECT_EQ(mail["to"].toString(), "eingang@werk-sued.de");
    // Placeholders are replaced by the site name and the state `neu`, and the subject is prefixed
    // with the application name.
    EXPECT_EQ(mail["subject"].toString(), "Karvex-Tool: Schadensmeldung für Werk Süd: neu");
    // The attachment placeholder becomes the PDF's file name.
    EXPECT_EQ(mail["body"].toString(), "Grüße aus Werk Süd\r\nAnhang:\r\n" + pdfName + "\r\n\r\n");
    const QJsonArray attachments = mail["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject()["name"].toString(), pdfName);
    QProcess text;
    text.start("pdftotext", {received.path() + "/" + pdfName, "-"});
    text.waitForFinished(30000);
    // The PDF's extracted text holds the part text typed in the dialog.
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).simplified().contains("Stütze verbogen"));

    // Three seconds after sending the sender removes its four files; the PDF stays.
    while (QFileInfo::exists(folder + "/SendMail.vbs") && wait.elapsed() < 40000)
        QThread::msleep(100);
    for (const char* name : {"tmp_sub.oms", "tmp_mail.oms", "tmp_attach.oms", "SendMail.vbs"})
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + name)) << name;
    // The attached PDF is still present after the sender's own files are removed.
    EXPECT_TRUE(QFileInfo::exists(attached[0]));
    server.closeWriteChannel();
    // The sink's input is closed before waiting up to ten seconds for it to exit.
    server.waitForFinished(10000);
}

}  // namespace
