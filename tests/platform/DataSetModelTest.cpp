/*
 * Tests DataSetModel, a Qt item model over a DataSet. fill builds an in-memory table of five typed
 * fields and three rows with some NULLs, and watch counts model resets and current-row signals.
 * The tests check display texts per field type and the extra roles, configured columns, following
 * filter, sort and cursor moves in both directions, deferred resets while controls are disabled,
 * and release of a destroyed data set.
 */
#include "platform/db/DataSetModel.h"
#include "platform/db/MemDataset.h"

#include <gtest/gtest.h>

#include <QSize>

using platform::DataSetModel;
using platform::FieldType;
using platform::MemDataset;

namespace {

// Row 2 has NULL date, time and blob and row 3 NULL time and blob; the cursor is left on the first
// row.
void fill(MemDataset& ds)
{
    ds.addField("id", FieldType::Integer);
    ds.addField("name", FieldType::String, 40);
    ds.addField("datum", FieldType::Date);
    ds.addField("zeit", FieldType::DateTime);
    ds.addField("bild", FieldType::Blob);
    ds.open();
    ds.appendRecord({1, "eins", QDate(2024, 1, 2), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), QByteArray("x")});
    ds.appendRecord({2, "zwei", QVariant(), QVariant(), QVariant()});
    ds.appendRecord({3, "drei", QDate(2024, 12, 31), QVariant(), QVariant()});
    ds.first();
}

struct Counts {
    int resets = 0;
    // -2 marks that no signal came yet, apart from -1, which currentRow reports when there is no
    // current row.
    int lastCurrent = -2;
    int currentChanges = 0;
};

void watch(DataSetModel& model, Counts& c)
{
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&c] { ++c.resets; });
    QObject::connect(&model, &DataSetModel::currentRowChanged, [&c](int row) {
        ++c.currentChanges;
        c.lastCurrent = row;
    });
}

TEST(DataSetModelTest, RowsColumnsAndTexts)
{
    MemDataset ds;
    fill(ds);
    DataSetModel model(&ds);
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "name");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "eins");
    // Dates show as dd.MM.yyyy, date-times to the minute, and blobs as a fixed marker instead of
    // their content.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "02.01.2024");
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "02.01.2024 03:04");
    EXPECT_EQ(model.data(model.index(0, 4)).toString(), "(BLOB)");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "");
    // NULL shows as empty text; IsNullRole tells it apart from an empty string.
    EXPECT_TRUE(model.data(model.index(1, 2), DataSetModel::IsNullRole).toBool());
    EXPECT_EQ(model.data(model.index(2, 0), DataSetModel::ValueRole), QVariant(3));
    // RecNoRole counts from 1, so row index 2 gives 3.
    EXPECT_EQ(model.data(model.index(2, 0), DataSetModel::RecNoRole).toInt(), 3);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    // A row past the end yields an invalid value.
    EXPECT_FALSE(model.data(model.index(5, 0)).isValid());

    // Configured columns: order, titles and widths; a field the data set lacks stays empty.
    model.setColumns({{"name", "Bezeichnung", 120}, {"id", "", 0}, {"fehlt", "Fehlt", 0}});
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Bezeichnung");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "id");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, DataSetModel::ColumnWidthRole).toInt(), 120);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::SizeHintRole).isValid()); // the header sizes its row itself
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "drei");
    // The column for a field the data set lacks has invalid cells and no field index, and field
    // lookup is case-sensitive.
    EXPECT_FALSE(model.data(model.index(2, 2)).isValid());
    EXPECT_EQ(model.columnOfField("id"), 1);
    EXPECT_EQ(model.columnOfField("ID"), -1);
    EXPECT_EQ(model.fieldIndexOfColumn(2), -1);
}

TEST(DataSetModelTest, ResetsAndFollowsTheCursorBothWays)
{
    MemDataset ds;
    fill(ds);
    DataSetModel model(&ds);
    Counts c;
    watch(model, c);

    ds.setFilter("id > 1");
    ds.setFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_GE(c.resets, 1);
    EXPECT_EQ(c.lastCurrent, 0);
    // Record numbers count the filtered view: id 2 is record 1 once id 1 is filtered out.
    EXPECT_EQ(model.data(model.index(0, 0), DataSetModel::RecNoRole).toInt(), 1); // record numbers of the view

    ds.next();
    EXPECT_EQ(c.lastCurrent, 1);
    EXPECT_EQ(model.currentRow(), 1);

    int scrolls = 0;
    ds.setAfterScroll([&](platform::DataSet&) { ++scrolls; });
    // Setting the row in the model moves the data set's cursor and fires its after-scroll handler
    // exactly once.
    model.setCurrentRow(0);
    EXPECT_EQ(ds.fieldByName("id").asInteger(), 2);
    EXPECT_EQ(scrolls, 1);

    ds.setSortedFields("id desc");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "3");
    // Descending by id puts 3 before 2, so the current record, id 2, moves to row 1: the model
    // follows the record, not the row index.
    EXPECT_EQ(model.currentRow(), 1); // still record 2

    const int resetsBefore = c.resets;
    ds.disableControls();
    // While controls are disabled no reset comes, rowCount stays at the old 2, and a read of the
    // missing row returns an invalid value.
    ds.setFilter("id = 3"); // one row left while the model still counts two
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.data(model.index(1, 0)).isValid()); // a paint meanwhile reads nothing, safely
    ds.setFilter("");
    ds.setFiltered(false);
    EXPECT_EQ(c.resets, resetsBefore);
    ds.enableControls();
    // Enabling controls sends one reset for all changes made while they were disabled.
    EXPECT_EQ(c.resets, resetsBefore + 1);
    EXPECT_EQ(model.rowCount(), 3);

    ds.close();
    // A closed data set shows no rows, no columns and no current row.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.currentRow(), -1);
    ds.open();
    EXPECT_EQ(model.rowCount(), 3);
}

TEST(DataSetModelTest, EditedRowsAndDestroyedDataSet)
{
    auto ds = std::make_unique<MemDataset>();
    fill(*ds);
    DataSetModel model(ds.get());
    int changed = 0;
    // Editing one field sends dataChanged once, and the new text is read at once.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    ds->fieldByName("name").setValue("EINS");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "EINS");
    // Destroying the data set clears the model's pointer, leaving an empty model.
    ds.reset();
    EXPECT_EQ(model.dataSet(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
