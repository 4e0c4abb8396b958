#pragma once

#include <functional>

namespace platform {
class DataSet;
}

namespace platform::xls {

class XlsWriter;

// Writes an open data set into the sheet: row 0 holds the field names in field order, then one
// row per record from the first, every value as text and a NULL as an empty cell. `progress` is
// called with n after record n. The data set is left on its first record.
void writeDataSet(XlsWriter& sheet, DataSet& dataSet, const std::function<void(int)>& progress = {});

}  // namespace platform::xls
