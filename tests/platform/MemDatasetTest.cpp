/*
 * Exercises MemDataset, a table held in memory. Fields are declared with addField before open.
 * Rows are then written through append or insert, fieldByName setters and post, and read by first,
 * next, locate, recNo and eof. A filter hides rows that do not match without removing them. Rows
 * outlive close and open; only emptyTable clears them. Typed fields convert what they are given
 * and refuse, with DataSetError, any value their type cannot hold, keeping the old value.
 */
#include "platform/db/MemDataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::DataSetError;
using platform::FieldType;
using platform::MemDataset;

TEST(MemDatasetTest, RowsAreEditedInMemory)
{
    MemDataset ds;
    ds.addField("Group", FieldType::String, 40);
    ds.addField("Message", FieldType::String, 255);
    ds.open();
    // Once the dataset is open, the field list is fixed.
    EXPECT_THROW(ds.addField("x", FieldType::Integer), DataSetError);
    EXPECT_TRUE(ds.isEmpty());

    ds.append();
    ds.fieldByName("Group").setValue("Benutzerverwaltung");
    ds.fieldByName("Message").setAsString("2 neue Anträge");
    ds.post();
    ds.append();
    // Field names are found without regard to case. The 50-character string is stored cut to the
    // declared size of 40.
    ds.fieldByName("group").setValue(QString(50, QChar('g'))); // cut to 40
    ds.post();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName("Group").asString(), QString(40, QChar('g')));
    // Message was never set on this row, so it stays null rather than empty.
    EXPECT_TRUE(ds.fieldByName("Message").isNull());

    ds.first();
    // insert puts the new row before the current one. After first() the order becomes Meldelisten,
    // Benutzerverwaltung, then the 40 g's.
    ds.insert(); // before the current record
    ds.fieldByName("Group").setValue("Meldelisten");
    ds.post();
    QStringList groups;
    for (ds.first(); !ds.eof(); ds.next())
        groups.append(ds.fieldByName("Group").asString().left(18));
    // Only 18 characters of each group are compared, so the third entry is 18 g's even though 40
    // are stored.
    EXPECT_EQ(groups, QStringList({"Meldelisten", "Benutzerverwaltung", QString(18, QChar('g'))}));

    ASSERT_TRUE(ds.locate("Group", "Benutzerverwaltung"));
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 2);
    // Deleting record 2 of three leaves two rows, and the former record 3 moves up to number 2 and
    // becomes current.
    EXPECT_EQ(ds.recNo(), 2); // the next record became current
    EXPECT_FALSE(ds.locate("Group", "Benutzerverwaltung"));

    // A filtered table: a posted row that does not pass leaves the view.
    ds.setFilter("Group = 'Meldelisten'");
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 1);
    ds.append();
    // The new row counts as visible until post checks it against the filter.
    EXPECT_EQ(ds.recordCount(), 2); // shown while being filled
    ds.fieldByName("Group").setValue("anders");
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);
    ds.setFiltered(false);

    ds.close();
    ds.open();
    // After setFiltered(false) all three rows show again: Meldelisten, the g's and "anders".
    EXPECT_EQ(ds.recordCount(), 3); // rows stay over close and open
    ds.emptyTable();
    EXPECT_TRUE(ds.isEmpty());
    // With the table empty there is no current record, so any write through a field throws.
    EXPECT_THROW(ds.fieldByName("Group").setValue("x"), DataSetError); // no record
}

TEST(MemDatasetTest, TypedFields)
{
    MemDataset ds;
    ds.addField("n", FieldType::Integer);
    ds.addField("when", FieldType::DateTime);
    ds.addField("data", FieldType::Blob);
    ds.open();
    ds.append();
    // Text is converted for an Integer field, so "42" is stored as 42. Text that is not a number,
    // as "zwölf", throws and leaves 42 in place.
    ds.fieldByName("n").setValue("42");
    ds.fieldByName("when").setValue(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    ds.fieldByName("data").setValue(QByteArray("\0\1\2", 3));
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 42);
    EXPECT_EQ(ds.fieldByName("when").asDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // displayText drops the seconds that asDateTime keeps.
    EXPECT_EQ(ds.fieldByName("when").displayText(), "06.05.2024 07:08");
    EXPECT_EQ(ds.fieldByName("data").asBytes(), QByteArray("\0\1\2", 3));
    EXPECT_THROW(ds.fieldByName("n").setValue("zwölf"), DataSetError);
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 42);
}

TEST(MemDatasetTest, NumberFieldsRefuseWhatTheyCannotHold)
{
    MemDataset ds;
    ds.addField("i", FieldType::Integer);
    ds.addField("big", FieldType::LargeInt);
    ds.addField("f", FieldType::Float);
    ds.open();
    // appendRecord fills the fields in declaration order: i = 7, big = 7, f = 7.5.
    ds.appendRecord({7, 7, 7.5});
    const double inf = std::numeric_limits<double>::infinity();
    // Each row is one past a type's range or a value the type cannot hold. Examples are 2147483648
    // for a 32-bit field, 2^63 for a 64-bit one, infinity or NaN for Float, and numeric text that
    // overflows.
    const struct {
        const char* field;
        QVariant value;
    } refused[] = {
        {"i", QVariant(qint64(2147483648))},  {"i", QVariant(qint64(-2147483649))}, {"i", QVariant(1e10)},
        {"i", QVariant("99999999999")},       {"i", QVariant(std::nan(""))},        {"big", QVariant(1e19)},
        {"big", QVariant(quint64(1) << 63)},  {"big", QVariant(-inf)},              {"big", QVariant("1e300")},
        {"big", QVariant("92233720368547758070")}, {"f", QVariant(inf)},           {"f", QVariant(std::nan(""))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value.toString().toStdString());
        try {
            ds.fieldByName(c.field).setValue(c.value);
            ADD_FAILURE() << "stored as " << ds.fieldByName(c.field).asString().toStdString();
        } catch (const DataSetError& e) {
            // The error message has to name the field that refused the value.
            EXPECT_TRUE(e.message().contains(c.field)) << e.message().toStdString();
        }
        // After every refusal the field still reads as it was left by appendRecord.
        EXPECT_EQ(ds.fieldByName(c.field).asString(), c.field == std::string("f") ? "7.5" : "7"); // the old value stays
    }

    // The exact bounds are accepted: 2147483647 as a 64-bit value and -2147483648 as a double. The
    // expected value is written as -2147483647 - 1 so that the literal stays an int.
    ds.fieldByName("i").setValue(qint64(2147483647));
    EXPECT_EQ(ds.fieldByName("i").asInteger(), 2147483647);
    ds.fieldByName("i").setValue(-2147483648.0);
    EXPECT_EQ(ds.fieldByName("i").asInteger(), -2147483647 - 1);
    // An unsigned value equal to the largest signed 64-bit value is accepted unchanged.
    ds.fieldByName("big").setValue(quint64(std::numeric_limits<qint64>::max()));
    EXPECT_EQ(ds.fieldByName("big").asInt64(), std::numeric_limits<qint64>::max());
    // Negative zero keeps its sign both through asDouble and through the variant.
    ds.fieldByName("f").setValue(-0.0);
    EXPECT_TRUE(std::signbit(ds.fieldByName("f").asDouble()));
    EXPECT_TRUE(std::signbit(ds.fieldByName("f").asVariant().toDouble()));
}
