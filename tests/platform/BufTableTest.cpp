/*
 * Tests BufTable, an in-memory table with typed fields, a record cursor, a record filter and a
 * sort, which is saved to and loaded from a binary file. A table without fields takes the fields
 * stored in the file it loads, while a table with fields accepts only a file with the same fields.
 * Every failed load tested here leaves the table active but without records and with its own
 * fields, and the status says why. Saving writes every stored record in stored order, even with a
 * filter and a sort set.
 */
#include "platform/db/BufTable.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::BufFileStatus;
using platform::BufRecord;
using platform::BufTable;
using platform::FieldType;

namespace {

// The quick-start reader's file list.
void defineFileList(BufTable& table)
{
    table.addField("ID", FieldType::Integer);
    table.addField("SUB", FieldType::String, 259);
    table.addField("DIRECTORY", FieldType::String, 259);
    table.addField("DOCFILE", FieldType::String, 259);
}

void fillFileList(BufTable& table)
{
    table.appendRecord({1, "..\\", "/help/", "a"});
    table.appendRecord({2, "de", "/help/de/", "b"});
    table.appendRecord({3, "de", "/help/x/de/", "c"});
}

QStringList column(BufTable& table, const QString& field)
{
    // The loop visits only the records that pass the filter, as the filter test's counts show.
    // Afterwards the cursor is put back on the first record.
    QStringList values;
    for (table.first(); !table.eof(); table.next())
        values << table.fieldByName(field).asString();
    table.first();
    return values;
}

class BufTableTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(BufTableTest, SavedTableLoadsWithFieldsTypesAndValues)
{
    BufTable table;
    defineFileList(table);
    table.addField("SEEN", FieldType::DateTime);
    table.addField("DATA", FieldType::Blob);
    table.open();
    const QDateTime seen(QDate(2024, 3, 12), QTime(9, 41, 5));
    // The blob holds a NUL byte, so its length of 3 is given explicitly. Without it, the
    // QByteArray would end at the NUL.
    table.appendRecord({1, "..\\", "C:/Programme/Karvex/help/", "Erste Schritte", seen, QByteArray("\0\x01{", 3)});
    // QVariant() stores a null, which is read back below with isNull. The curly quotes and the
    // dash check characters beyond Latin-1.
    table.appendRecord({2, QVariant(), "/help/äöü/", "Größe – “Zitat”", QVariant(), QVariant()});
    ASSERT_EQ(table.saveToFile(path("uhs.bds")), BufFileStatus::Ok);

    BufTable loaded; // without fields: takes the file's
    ASSERT_EQ(loaded.loadFromFile(path("uhs.bds")), BufFileStatus::Ok);
    // There are six fields: the four from defineFileList plus SEEN and DATA.
    ASSERT_EQ(loaded.definedFields().size(), 6u);
    EXPECT_EQ(loaded.definedFields()[1].name, "SUB");
    EXPECT_EQ(loaded.definedFields()[1].type, FieldType::String);
    EXPECT_EQ(loaded.definedFields()[1].size, 259);
    EXPECT_EQ(loaded.definedFields()[4].type, FieldType::DateTime);
    ASSERT_EQ(loaded.recordCount(), 2);
    // After loading, the cursor is on the first record, and recNo counts from 1.
    EXPECT_EQ(loaded.recNo(), 1);
    EXPECT_EQ(loaded.fieldByName("ID").asInteger(), 1);
    EXPECT_EQ(loaded.fieldByName("DIRECTORY").asString(), "C:/Programme/Karvex/help/");
    EXPECT_EQ(loaded.fieldByName("SEEN").asDateTime(), seen);
    EXPECT_EQ(loaded.fieldByName("DATA").asBytes(), QByteArray("\0\x01{", 3));
    loaded.next();
    EXPECT_TRUE(loaded.fieldByName("SUB").isNull());
    EXPECT_TRUE(loaded.fieldByName("SEEN").isNull());
    EXPECT_EQ(loaded.fieldByName("DIRECTORY").asString(), "/help/äöü/");
    EXPECT_EQ(loaded.fieldByName("DOCFILE").asString(), "Größe – “Zitat”");

    // a table with the same fields accepts the file; emptied and saved again it stays a valid table
    BufTable same;
    defineFileList(same);
    same.addField("SEEN", FieldType::DateTime);
    same.addField("DATA", FieldType::Blob);
    ASSERT_EQ(same.loadFromFile(path("uhs.bds")), BufFileStatus::Ok);
    EXPECT_EQ(same.recordCount(), 2);
    // emptyTable drops the records but keeps the fields, so the file saved next still declares six
    // fields.
    same.emptyTable();
    ASSERT_EQ(same.saveToFile(path("uhs.bds")), BufFileStatus::Ok);
    BufTable empty;
    EXPECT_EQ(empty.loadFromFile(path("uhs.bds")), BufFileStatus::Ok);
    EXPECT_EQ(empty.definedFields().size(), 6u);
    // A file with zero records still opens the table.
    EXPECT_TRUE(empty.active());
    EXPECT_EQ(empty.recordCount(), 0);
}

TEST_F(BufTableTest, DamagedForeignAndMissingFilesLoadEmpty)
{
    BufTable table;
    defineFileList(table);
    table.open();
    fillFileList(table);
    ASSERT_EQ(table.saveToFile(path("good.bds")), BufFileStatus::Ok);
    const QByteArray good = testsupport::readFile(path("good.bds"));
    ASSERT_GT(good.size(), 60);

    QByteArray newer = good;
    // The 8-byte magic fills bytes 0 to 7. Setting byte 9 to 2 makes the file claim format version
    // 2, which is reported as NewerVersion, not Broken.
    newer[9] = 2; // format version 2
    const struct {
        const char* name;
        QByteArray data;
        BufFileStatus status;
    } cases[] = {
        {"empty", QByteArray(), BufFileStatus::Foreign},
        {"text", "ID;SUB;DIRECTORY;DOCFILE\n1;..\\;/help/;a\n", BufFileStatus::Foreign},
        {"rtf", "{\\rtf1 a}", BufFileStatus::Foreign},
        {"magic only", "KVXBUFTB", BufFileStatus::Broken},
        {"newer", newer, BufFileStatus::NewerVersion},
        {"garbage after", good + "x", BufFileStatus::Broken},
    };
    auto expectEmpty = [&](BufFileStatus status, BufFileStatus expected, const std::string& what) {
        EXPECT_EQ(status, expected) << what;
        EXPECT_TRUE(table.active()) << what;
        EXPECT_EQ(table.recordCount(), 0) << what;
        EXPECT_EQ(table.definedFields().size(), 4u) << what;
    };
    for (const auto& c : cases) {
        // The table is refilled before each load, so a load that kept old records would be seen.
        fillFileList(table);
        testsupport::writeFile(path("bad.bds"), c.data);
        expectEmpty(table.loadFromFile(path("bad.bds")), c.status, c.name);
    }
    fillFileList(table);
    expectEmpty(table.loadFromFile(path("missing.bds")), BufFileStatus::NotFound, "missing");

    // every truncation and every flipped byte is noticed
    for (qsizetype length = 8; length < good.size(); ++length) {
        testsupport::writeFile(path("bad.bds"), good.left(length));
        expectEmpty(table.loadFromFile(path("bad.bds")), BufFileStatus::Broken, "cut at " + std::to_string(length));
    }
    // Flipping starts after the version byte. XOR 0x20 changes one bit, and any status other than
    // Ok is accepted.
    for (qsizetype i = 10; i < good.size(); ++i) {
        QByteArray flipped = good;
        flipped[i] = char(flipped[i] ^ 0x20);
        testsupport::writeFile(path("bad.bds"), flipped);
        fillFileList(table);
        const BufFileStatus status = table.loadFromFile(path("bad.bds"));
        EXPECT_NE(status, BufFileStatus::Ok) << "byte " << i;
        EXPECT_EQ(table.recordCount(), 0) << "byte " << i;
    }
    // After all the failed loads, the good file still loads its three records.
    EXPECT_EQ(table.loadFromFile(path("good.bds")), BufFileStatus::Ok);
    EXPECT_EQ(table.recordCount(), 3);
}

TEST_F(BufTableTest, OtherFieldsAreRefusedAndWriteFailuresReported)
{
    BufTable other;
    other.addField("NAME", FieldType::String, 20);
    other.open();
    other.appendRecord({"x"});
    ASSERT_EQ(other.saveToFile(path("other.bds")), BufFileStatus::Ok);

    BufTable table;
    defineFileList(table);
    // The records are refused, and the table keeps its own four fields.
    EXPECT_EQ(table.loadFromFile(path("other.bds")), BufFileStatus::FieldsDiffer);
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_EQ(table.fieldNames().mid(0, 4), (QStringList{"ID", "SUB", "DIRECTORY", "DOCFILE"}));

    fillFileList(table);
    // A missing parent folder is not created, so the save fails.
    EXPECT_EQ(table.saveToFile(path("no/such/folder/uhs.bds")), BufFileStatus::WriteFailed);
    QDir(dir.path()).mkdir("folder.bds");
    // A directory in place of the file also makes the save fail.
    EXPECT_EQ(table.saveToFile(path("folder.bds")), BufFileStatus::WriteFailed);
}

TEST_F(BufTableTest, RecordFilterSelectsBySubfolderAndMovesToTheFirstRecord)
{
    BufTable table;
    defineFileList(table);
    table.open();
    fillFileList(table);
    QString selected; // the folder list's entry: empty for files directly in the help folder
    // The lambda captures selected by reference, so changing selected changes the test. It takes
    // effect on the next applyRecordFilter.
    table.setRecordFilter([&selected](const BufRecord& r) {
        return selected.isEmpty() ? r.asString("SUB") == "..\\" : r.asString("SUB") == selected;
    });

    table.applyRecordFilter();
    EXPECT_EQ(column(table, "DOCFILE"), QStringList{"a"});

    selected = "de";
    // The cursor starts on the last record, which shows that applying the filter moves it to the
    // first match, record 1 with DOCFILE b.
    table.last();
    table.applyRecordFilter();
    EXPECT_EQ(table.recNo(), 1);
    EXPECT_EQ(table.fieldByName("DOCFILE").asString(), "b");
    EXPECT_EQ(column(table, "DOCFILE"), (QStringList{"b", "c"}));
    // storedRecordCount counts all three records, while the visible count is two.
    EXPECT_EQ(table.storedRecordCount(), 3);

    // records added while filtered are asked as they come
    table.appendRecord({4, "de", "/help/de/", "d"});
    table.appendRecord({5, "..\\", "/help/", "e"});
    EXPECT_EQ(column(table, "DOCFILE"), (QStringList{"b", "c", "d"}));
    // A record built with append, setValue and post has SUB de, so it shows in fourth place.
    table.append();
    table.fieldByName("SUB").setValue("de");
    table.fieldByName("DOCFILE").setValue("f");
    table.post();
    EXPECT_EQ(column(table, "DOCFILE"), (QStringList{"b", "c", "d", "f"}));
    EXPECT_TRUE(table.locate("ID", 4));
    EXPECT_EQ(table.fieldByName("DOCFILE").asString(), "d");

    // An empty function removes filtering. Applying it shows all six stored records: the three
    // fills, IDs 4 and 5, and the posted one.
    table.setRecordFilter({});
    table.applyRecordFilter();
    EXPECT_EQ(table.recordCount(), 6);
}

TEST_F(BufTableTest, SavingIgnoresFilterAndSort)
{
    BufTable table;
    defineFileList(table);
    table.open();
    fillFileList(table);
    table.setRecordFilter([](const BufRecord& r) { return r.asInteger("ID") == 2; });
    table.applyRecordFilter();
    // The ID 2 filter leaves one visible record, and the descending sort is set as well.
    table.setSortedFields("DOCFILE DESC");
    ASSERT_EQ(table.recordCount(), 1);
    ASSERT_EQ(table.saveToFile(path("uhs.bds")), BufFileStatus::Ok);

    BufTable loaded;
    ASSERT_EQ(loaded.loadFromFile(path("uhs.bds")), BufFileStatus::Ok);
    // The file holds all three records in stored order a, b, c, not sorted descending.
    EXPECT_EQ(column(loaded, "DOCFILE"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(loaded.fieldNames().size(), 4);
}
