/*
 * Tests the XLS export. XlsWriter collects text and blank cells for one named sheet and counts in
 * cuts() what the format's limits force it to drop or change. The saved file is then read back by
 * two external readers, an xlrd-based one and xls2csv. compoundFile is checked on its own for
 * stream sizes around the container's size boundaries. writeDataSet is checked for turning a data
 * set into a header row and text rows while returning the cursor to the first record.
 */
#include "platform/db/MemDataset.h"
#include "platform/xls/XlsDataSet.h"
#include "platform/xls/XlsWriter.h"

#include "support/TestFiles.h"
#include "support/XlsReaders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::xls::XlsWriter;
using namespace testsupport;

namespace {

class XlsWriterTest : public ::testing::Test {
protected:
    // Files live in the fixture's temporary directory, which is removed with it.
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // A failed save is reported with the writer's error text but does not stop the test; the path
    // is returned either way.
    QString save(const XlsWriter& writer, const char* name) const
    {
        const QString file = path(name);
        QString error;
        EXPECT_TRUE(writer.save(file, &error)) << error.toStdString();
        return file;
    }
    QTemporaryDir m_dir;
};

}  // namespace

// Texts of every kind the exports meet, read back by both readers.
TEST_F(XlsWriterTest, BothReadersFindTheSheetAndItsTexts)
{
    // Umlauts, ß and the euro sign all exist in code page 1252, so none of these texts should be
    // replaced.
    const QStringList header{QStringLiteral("id"), QStringLiteral("Größe"), QStringLiteral("Preis €")};
    const QList<QStringList> rows{
        {QStringLiteral("1"), QStringLiteral("Ständer \"A\", groß"), QStringLiteral("3.50")},
        {QStringLiteral("2"), QString(), QStringLiteral("-12")},
        {QStringLiteral("3"), QStringLiteral("Zeile\nzwei"), QStringLiteral("ÄÖÜäöüß")},
    };
    // The constructor argument becomes the sheet's name.
    XlsWriter writer(QStringLiteral("Query"));
    for (int c = 0; c < header.size(); ++c)
        writer.writeText(0, c, header[c]);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            writer.writeText(r + 1, c, rows[r][c]);
    // Row 4 starts with a blank cell and ends with text, so it has no trailing empty cells.
    writer.writeBlank(4, 0);
    writer.writeText(4, 1, QStringLiteral("nach NULL"));
    // Nothing here passes a limit, so no cut of any kind is counted.
    EXPECT_FALSE(writer.cuts().any());
    const QString file = save(writer, "texts.xls");

    const XlsBook book = readWithXlrd(file);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.biffVersion, 50);
    EXPECT_EQ(book.codepage, 1252);
    ASSERT_EQ(book.sheets.size(), 1);
    const XlsSheet& sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, QStringLiteral("Query"));
    // The used range runs through row index 4 and column index 2, giving 5 rows and 3 columns.
    EXPECT_EQ(sheet.rows, 5);
    EXPECT_EQ(sheet.columns, 3);
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(sheet.text(0, c), header[c]);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            // This includes the numeric-looking "3.50" and "-12" and the empty string in row 2,
            // which is not turned into a blank.
            EXPECT_EQ(sheet.cell(r + 1, c).type, 1) << "every value is a text cell";
            EXPECT_EQ(sheet.text(r + 1, c), rows[r][c]) << r << "," << c;
        }
    }
    EXPECT_EQ(sheet.cell(4, 0).type, 6);  // the blank cell
    EXPECT_EQ(sheet.text(4, 1), QStringLiteral("nach NULL"));

    const Xls2CsvResult csv = readWithXls2csv(file);
    ASSERT_TRUE(csv.ok) << csv.error.toStdString();
    ASSERT_EQ(csv.sheets.size(), 1);
    const QList<QStringList>& lines = csv.sheets[0];
    // xls2csv gives one line per used row here, since none is empty.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], header);
    for (int r = 0; r < rows.size(); ++r)
        EXPECT_EQ(lines[r + 1], rows[r]);
    EXPECT_EQ(lines[4], (QStringList{QString(), QStringLiteral("nach NULL")}));  // no trailing empty cells
}

// The format's limits: the cells beyond them are left out and counted; long texts are cut and
// characters without a code page entry become "?".
TEST_F(XlsWriterTest, CellsBeyondTheLimitsAreCountedNotWritten)
{
    XlsWriter writer(QStringLiteral("Query"));
    // 300 characters exceed the cell text limit; the read-back shows the first 255 kept.
    const QString longText = QString(300, u'x');
    writer.writeText(0, 0, longText);
    writer.writeText(0, 255, QStringLiteral("letzte Spalte"));
    writer.writeText(0, 256, QStringLiteral("zu weit"));
    writer.writeText(0, 259, QStringLiteral("zu weit"));
    // The emoji (one code point in two UTF-16 units) and Ω each become one "?". The literal "?" is
    // kept and not counted, giving charactersReplaced 2.
    writer.writeText(1, 0, QStringLiteral("a😀b Ω?"));
    writer.writeText(16383, 0, QStringLiteral("letzte Zeile"));
    writer.writeText(16384, 0, QStringLiteral("zu weit"));
    writer.writeBlank(16390, 0);
    const platform::xls::XlsCuts& cuts = writer.cuts();
    // The counts measure how far the furthest cell lies past the limit, not how many cells were
    // dropped. Rows 16384 to 16390 make 7, and columns 256 to 259 make 4.
    EXPECT_EQ(cuts.rowsCut, 7);
    EXPECT_EQ(cuts.columnsCut, 4);
    EXPECT_EQ(cuts.textsCut, 1);
    EXPECT_EQ(cuts.charactersReplaced, 2);
    const QString file = save(writer, "limits.xls");

    const XlsBook book = readWithXlrd(file);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    const XlsSheet& sheet = book.sheets[0];
    // Row 16383 and column 255 were written, so the used range reaches MaxRows and MaxColumns
    // exactly.
    EXPECT_EQ(sheet.rows, XlsWriter::MaxRows);
    EXPECT_EQ(sheet.columns, XlsWriter::MaxColumns);
    EXPECT_EQ(sheet.text(0, 0), QString(255, u'x'));
    EXPECT_EQ(sheet.text(0, 255), QStringLiteral("letzte Spalte"));
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("a?b ??"));
    EXPECT_EQ(sheet.text(16383, 0), QStringLiteral("letzte Zeile"));

    const Xls2CsvResult csv = readWithXls2csv(file);
    ASSERT_TRUE(csv.ok) << csv.error.toStdString();
    ASSERT_EQ(csv.sheets.size(), 1);
    const QList<QStringList>& lines = csv.sheets[0];  // xls2csv leaves out empty rows
    // Only rows 0, 1 and 16383 have content.
    ASSERT_EQ(lines.size(), 3);
    // Row 0 reaches column 255, so its line holds every column, with empty fields filling the gap.
    EXPECT_EQ(lines[0].size(), XlsWriter::MaxColumns);
    EXPECT_EQ(lines[0].last(), QStringLiteral("letzte Spalte"));
    EXPECT_EQ(lines[1], QStringList{QStringLiteral("a?b ??")});
    EXPECT_EQ(lines[2], QStringList{QStringLiteral("letzte Zeile")});
}

// Streams on both sides of the mini-stream cut-off, and big enough to need more FAT sectors
// than the header lists, come back byte for byte.
TEST_F(XlsWriterTest, CompoundFileHoldsStreamsOfEverySize)
{
    // 63/64 and 4095/4096/4097 straddle the compound format's 64-byte mini sector and 4096-byte
    // mini-stream cut-off. The last size is large enough to need extra FAT sectors.
    const qsizetype sizes[] = {1, 63, 64, 4095, 4096, 4097, 512 * 128, 8 * 1024 * 1024 + 17};
    for (const qsizetype size : sizes) {
        QByteArray stream(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            stream[i] = char((i * 7 + i / 511) & 0xFF);
        const QString file = path("stream.bin");
        writeFile(file, platform::xls::compoundFile(QStringLiteral("Book"), stream));
        const CompoundStream read = readCompoundStream(file, QStringLiteral("Book"));
        ASSERT_TRUE(read.found) << size << ": " << read.log.toStdString();
        EXPECT_EQ(read.size, size);
        EXPECT_EQ(read.md5, QCryptographicHash::hash(stream, QCryptographicHash::Md5).toHex()) << size;
        EXPECT_EQ(read.log, QString()) << size;
    }
}

// A data set as a sheet: field names, values as text, NULLs empty, the cursor back on the first.
TEST_F(XlsWriterTest, DataSetBecomesHeaderAndTextRows)
{
    platform::MemDataset data;
    data.addField(QStringLiteral("name"), platform::FieldType::String, 40);
    data.addField(QStringLiteral("menge"), platform::FieldType::Integer);
    data.open();
    // Row 2 has a NULL name and row 3 a NULL quantity; both must become blank cells.
    const QVariant values[][2] = {{QStringLiteral("Träger"), 12}, {QVariant(), -3}, {QStringLiteral("Öse"), QVariant()}};
    for (const auto& v : values) {
        data.append();
        data.field(0).setValue(v[0]);
        data.field(1).setValue(v[1]);
        data.post();
    }
    // The cursor is moved off the first record so the test can see writeDataSet put it back.
    data.last();
    std::vector<int> progress;
    XlsWriter writer(QStringLiteral("Query"));
    // The callback gets the number of records written so far, once per record.
    platform::xls::writeDataSet(writer, data, [&](int n) { progress.push_back(n); });
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(data.recNo(), 1);
    const XlsBook book = readWithXlrd(save(writer, "dataset.xls"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const XlsSheet& sheet = book.sheets.value(0);
    // Field names form the header; integers appear as decimal text and NULLs as empty text.
    const QStringList expected[] = {{"name", "menge"}, {"Träger", "12"}, {"", "-3"}, {"Öse", ""}};
    ASSERT_EQ(sheet.rows, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(sheet.text(r, c), expected[r][c]) << r << "," << c;
    // The NULL cells are blank cells, type 6 as in the text test, not empty text cells.
    EXPECT_EQ(sheet.cell(2, 0).type, 6);
    EXPECT_EQ(sheet.cell(3, 1).type, 6);
}
