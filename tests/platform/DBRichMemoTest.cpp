/*
 * Tests DBRichMemo, a rich text editor that loads and hands back RTF, zooms, and can follow a
 * field of the current record of a data set. RTF is compared through describeRtf, which reads it
 * into a fresh document and describes its runs, so two RTF byte strings count as equal when they
 * give the same formatting. The suite creates the remarks table once and shares it; the last test
 * writes rows to it, edits one through the memo and stores it back as RTF blob and plain text.
 */
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/text/RtfReader.h"
#include "platform/ui/DBRichMemo.h"

#include "RtfRuns.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFragment>

#include <gtest/gtest.h>

using platform::DBRichMemo;

namespace {

// Compares by content: reading into a QTextDocument and describing it hides differences in how RTF
// writers lay out the bytes.
QStringList describeRtf(const QByteArray& rtf)
{
    QTextDocument doc;
    platform::readRtf(rtf, doc);
    return rtftest::describe(doc);
}

// The size shown for the first fragment of the first block, which is where zoom becomes visible;
// the document needs at least one fragment.
double firstPointSize(const DBRichMemo& memo)
{
    return memo.document()->begin().begin().fragment().charFormat().fontPointSize();
}

} // namespace

class DBRichMemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created once per suite and dropped in TearDownTestSuite, so rows one test inserts stay
        // visible to later tests of the suite.
        db = std::make_unique<TestDatabase>("DBRichMemo", false);
        db->exec("create table remarks (id int primary key, anmerkung blob, plaintext text)");
    }
    static void TearDownTestSuite() { db.reset(); }
    static std::unique_ptr<TestDatabase> db;
};
std::unique_ptr<TestDatabase> DBRichMemoTest::db;

TEST_F(DBRichMemoTest, LoadsAndHandsBackRtfAndPlainText)
{
    DBRichMemo memo;
    const QByteArray fixture = rtftest::fixture("wordpad.rtf");
    ASSERT_TRUE(memo.loadRtf(fixture));
    EXPECT_EQ(memo.plainText(), platform::rtfToPlainText(fixture));
    // Loading clears the modified flag, so a freshly loaded text does not count as an edit.
    EXPECT_FALSE(memo.document()->isModified());
    EXPECT_EQ(describeRtf(memo.rtf()), describeRtf(fixture));

    memo.textCursor().insertText("Neu: ");
    EXPECT_TRUE(memo.document()->isModified());
    EXPECT_TRUE(platform::rtfToPlainText(memo.rtf()).startsWith("Neu: Prüfbericht"));

    QTemporaryDir dir;
    // A file name with spaces, dashes and parentheses, to show that saving and loading take such
    // paths as given.
    const QString path = dir.filePath("Anlagen - (12) - Beschreibung.rtf");
    ASSERT_TRUE(memo.saveRtfFile(path));
    DBRichMemo other;
    ASSERT_TRUE(other.loadRtfFile(path));
    EXPECT_EQ(other.plainText(), memo.plainText());

    // what cannot be read leaves the memo empty
    EXPECT_FALSE(other.loadRtfFile(dir.filePath("fehlt.rtf")));
    // A failed file load empties the memo instead of keeping the previous text.
    EXPECT_TRUE(other.plainText().isEmpty());
    ASSERT_TRUE(other.loadRtf(fixture));
    // Bytes that are not RTF are refused and still clear the fixture text loaded just before.
    EXPECT_FALSE(other.loadRtf("kein RTF"));
    EXPECT_TRUE(other.plainText().isEmpty());
    // A missing directory makes the save return false rather than throw.
    EXPECT_FALSE(other.saveRtfFile(dir.filePath("kein/Ordner.rtf")));

    EXPECT_TRUE(other.isBlank());
    other.setPlainText("  \n\t ");
    // Text of only spaces, tabs and line breaks still counts as blank.
    EXPECT_TRUE(other.isBlank());
    other.setPlainText(" x ");
    EXPECT_FALSE(other.isBlank());
}

TEST_F(DBRichMemoTest, ZoomShowsLargerButStoresTheOriginalSizes)
{
    DBRichMemo memo;
    const QByteArray fixture = rtftest::fixture("wordpad.rtf");
    memo.loadRtf(fixture);
    ASSERT_EQ(firstPointSize(memo), 16);
    // Zoom scales the shown sizes: the fixture's 16 point run shows at 32.
    memo.setZoomFactor(2);
    EXPECT_EQ(firstPointSize(memo), 32);
    // Zoom is not an edit, and rtf() still writes the sizes stored in the fixture.
    EXPECT_FALSE(memo.document()->isModified());
    EXPECT_EQ(describeRtf(memo.rtf()), describeRtf(fixture));

    // loading while zoomed shows the new text zoomed as well
    memo.loadRtf(rtftest::fixture("libreoffice.rtf"));
    // Text loaded while zoomed is shown at the current factor at once.
    EXPECT_EQ(firstPointSize(memo), 32);
    EXPECT_EQ(describeRtf(memo.rtf()), describeRtf(rtftest::fixture("libreoffice.rtf")));
    memo.setZoomFactor(1);
    EXPECT_EQ(firstPointSize(memo), 16);

    // text typed into an empty memo keeps its size through zoom and back
    DBRichMemo typed;
    // Text typed while zoomed has to store the same size at factor 2 and at 1, so zoom is never
    // written into typed text.
    typed.setZoomFactor(2);
    typed.textCursor().insertText("getippt");
    const QStringList atTwo = describeRtf(typed.rtf());
    typed.setZoomFactor(1);
    EXPECT_EQ(describeRtf(typed.rtf()), atTwo);
}

TEST_F(DBRichMemoTest, FollowsTheRecordOfAnInMemoryTable)
{
    platform::MemDataset table;
    table.addField("id", platform::FieldType::Integer);
    table.addField("beschreibung", platform::FieldType::Blob);
    table.open();
    table.appendRecord({1, QByteArray("{\\rtf1 erster}")});
    table.appendRecord({2, QByteArray("{\\rtf1 zweiter}")});
    table.first();

    DBRichMemo memo;
    int loads = 0;
    // Expected loads: the first record, the changed field and the next record; the refresh that
    // brings the same bytes does not reload.
    QObject::connect(&memo, &DBRichMemo::recordLoaded, [&loads] { ++loads; });
    // The field name is set before the data set here and after it in the last test; both orders
    // have to work.
    memo.setFieldName("beschreibung");
    memo.setDataSet(&table);
    EXPECT_EQ(memo.plainText(), "erster");

    // a change of the record's field shows; an edit survives a refresh of the same bytes
    table.fieldByName("beschreibung").setValue(QByteArray("{\\rtf1 ge\\'e4ndert}"));
    EXPECT_EQ(memo.plainText(), "geändert");
    memo.textCursor().insertText("bearbeitet ");
    // A refresh with unchanged bytes keeps the unsaved edit in the memo.
    table.refresh();
    EXPECT_EQ(memo.plainText(), "bearbeitet geändert");
    table.next();
    EXPECT_EQ(memo.plainText(), "zweiter");
    EXPECT_EQ(loads, 3);

    // An emptied table clears the memo, and the next appended record shows without any other call.
    table.emptyTable();
    EXPECT_TRUE(memo.plainText().isEmpty());
    table.appendRecord({3, QByteArray("{\\rtf1 dritter}")});
    EXPECT_EQ(memo.plainText(), "dritter");
    // Unlinking clears the memo, and from then on record moves no longer replace its text.
    memo.setDataSet(nullptr);
    EXPECT_TRUE(memo.plainText().isEmpty());
    // unlinked, it is the caller's again
    memo.loadRtf("{\\rtf1 von Hand}");
    table.first();
    EXPECT_EQ(memo.plainText(), "von Hand");
}

TEST_F(DBRichMemoTest, ShowsTheBlobOfTheCurrentRowAndStoresTheEditedText)
{
    platform::Query insert(&db->connection());
    insert.sql().add("insert into remarks (id, anmerkung, plaintext) values (:id, :anmerkung, :plaintext)");
    const QByteArray word = rtftest::fixture("word.rtf");
    insert.setParam("id", 1);
    insert.paramByName("anmerkung").setAsBlob(word);
    insert.setParam("plaintext", platform::rtfToPlainText(word));
    insert.execSql();
    insert.setParam("id", 2);
    insert.paramByName("anmerkung").setAsBlob(QByteArray("{\\rtf1\\ansi Gr\\'f6\\'dfe}"));
    insert.setParam("plaintext", "Größe");
    insert.execSql();
    insert.setParam("id", 3);
    // Row 3 gets NULL in both columns, and the memo has to show that as empty text.
    insert.paramByName("anmerkung").clear();
    insert.paramByName("plaintext").clear();
    insert.execSql();

    platform::Query query(&db->connection());
    query.sql().add("select id, anmerkung, plaintext from remarks order by id");
    query.open();
    DBRichMemo memo;
    memo.setDataSet(&query);
    memo.setFieldName("anmerkung");
    // Row 1's plain text was made by rtfToPlainText at insert time, so it has to equal what the
    // memo extracts.
    EXPECT_EQ(memo.plainText(), query.fieldByName("plaintext").asString());
    query.next();
    EXPECT_EQ(memo.plainText(), "Größe");
    query.next();
    EXPECT_TRUE(memo.plainText().isEmpty());

    // edit the second row's text and store it as the dialogs do: RTF blob and plain text
    ASSERT_TRUE(query.locate("id", 2));
    memo.textCursor().movePosition(QTextCursor::End);
    QTextCursor cursor = memo.textCursor();
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(" in mm", bold);
    platform::Query update(&db->connection());
    update.sql().add("update remarks set anmerkung = :anmerkung, plaintext = :plaintext where id = :id");
    // Stored as the dialogs store it: the blob from rtf() and the plain text column from
    // plainText().
    update.paramByName("anmerkung").setAsBlob(memo.rtf());
    update.setParam("plaintext", memo.plainText());
    update.setParam("id", 2);
    update.execSql();

    // The refresh keeps the cursor on id 2, which the next line asserts.
    query.refresh();
    ASSERT_EQ(query.fieldByName("id").asInteger(), 2);
    EXPECT_EQ(query.fieldByName("plaintext").asString(), "Größe in mm");
    DBRichMemo shown;
    shown.setFieldName("anmerkung");
    shown.setDataSet(&query);
    EXPECT_EQ(shown.plainText(), "Größe in mm");
    // The reloaded first block must hold a second fragment with exactly the appended text and a
    // bold weight, showing the formatting went through the blob.
    const QTextBlock block = shown.document()->begin();
    auto it = block.begin();
    ++it;
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.fragment().text(), " in mm");
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Bold);
}
