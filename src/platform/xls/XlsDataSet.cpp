/*
 * Streams a data set into an XlsWriter: a header row of field names, then each record's values as
 * text or blank cells. Records past the sheet's row limit are only counted.
 */
#include "platform/xls/XlsDataSet.h"

#include "platform/db/DataSet.h"
#include "platform/xls/XlsWriter.h"

namespace platform::xls {

void writeDataSet(XlsWriter& sheet, DataSet& dataSet, const std::function<void(int)>& progress)
{
    const int fields = dataSet.fieldCount();
    for (int f = 0; f < fields; ++f)
        sheet.writeText(0, f, dataSet.field(f).fieldName());
    int row = 0;
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        ++row;
        // From MaxRows on, one blank per record reaches the writer's fits(), which adds the row to
        // rowsCut without reading any cell value.
        if (row >= XlsWriter::MaxRows) {
            sheet.writeBlank(row, 0);  // beyond the last row: only counted
        } else {
            const int stored = dataSet.currentStoredRow();
            for (int f = 0; f < fields; ++f) {
                if (dataSet.cellIsNull(stored, f))
                    sheet.writeBlank(row, f);
                else
                    sheet.writeText(row, f, dataSet.cellString(stored, f));
            }
        }
        if (progress)
            progress(row);
    }
    // Rewinds here because the loop leaves the data set at eof.
    dataSet.first();
}

}  // namespace platform::xls
