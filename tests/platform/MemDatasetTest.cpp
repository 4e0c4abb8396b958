#include "platform/db/MemDataset.h"

#include <gtest/gtest.h>

using platform::DataSetError;
using platform::FieldType;
using platform::MemDataset;

TEST(MemDatasetTest, RowsAreEditedInMemory)
{
    MemDataset ds;
    ds.addField("Group", FieldType::String, 40);
    ds.addField("Message", FieldType::String, 255);
    ds.open();
    EXPECT_THROW(ds.addField("x", FieldType::Integer), DataSetError);
    EXPECT_TRUE(ds.isEmpty());

    ds.append();
    ds.fieldByName("Group").setValue("Benutzerverwaltung");
    ds.fieldByName("Message").setAsString("2 neue Anträge");
    ds.post();
    ds.append();
    ds.fieldByName("group").setValue(QString(50, QChar('g'))); // cut to 40
    ds.post();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName("Group").asString(), QString(40, QChar('g')));
    EXPECT_TRUE(ds.fieldByName("Message").isNull());

    ds.first();
    ds.insert(); // before the current record
    ds.fieldByName("Group").setValue("Meldelisten");
    ds.post();
    QStringList groups;
    for (ds.first(); !ds.eof(); ds.next())
        groups.append(ds.fieldByName("Group").asString().left(18));
    EXPECT_EQ(groups, QStringList({"Meldelisten", "Benutzerverwaltung", QString(18, QChar('g'))}));

    ASSERT_TRUE(ds.locate("Group", "Benutzerverwaltung"));
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.recNo(), 2); // the next record became current
    EXPECT_FALSE(ds.locate("Group", "Benutzerverwaltung"));

    // A filtered table: a posted row that does not pass leaves the view.
    ds.setFilter("Group = 'Meldelisten'");
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 1);
    ds.append();
    EXPECT_EQ(ds.recordCount(), 2); // shown while being filled
    ds.fieldByName("Group").setValue("anders");
    ds.post();
    EXPECT_EQ(ds.recordCount(), 1);
    ds.setFiltered(false);

    ds.close();
    ds.open();
    EXPECT_EQ(ds.recordCount(), 3); // rows stay over close and open
    ds.emptyTable();
    EXPECT_TRUE(ds.isEmpty());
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
    ds.fieldByName("n").setValue("42");
    ds.fieldByName("when").setValue(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    ds.fieldByName("data").setValue(QByteArray("\0\1\2", 3));
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 42);
    EXPECT_EQ(ds.fieldByName("when").asDateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(ds.fieldByName("when").displayText(), "06.05.2024 07:08");
    EXPECT_EQ(ds.fieldByName("data").asBytes(), QByteArray("\0\1\2", 3));
    EXPECT_THROW(ds.fieldByName("n").setValue("zwölf"), DataSetError);
    EXPECT_EQ(ds.fieldByName("n").asInteger(), 42);
}
