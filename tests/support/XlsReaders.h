#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QList>
#include <QString>
#include <QStringList>

// Two independent readers of the old spreadsheet format, for checking what the program writes:
// Debian's python3-xlrd (run as /usr/bin/python3) and catdoc's xls2csv.
namespace testsupport {

struct XlsCell {
    int type = 0;  // xlrd's cell type: 0 empty, 1 text, 2 number, 6 blank
    QString text;
};

struct XlsSheet {
    QString name;
    int rows = 0;
    int columns = 0;
    QHash<QPair<int, int>, XlsCell> cells;  // the cells that are not empty, by row and column
    XlsCell cell(int row, int column) const { return cells.value({row, column}); }
    QString text(int row, int column) const { return cell(row, column).text; }
};

struct XlsBook {
    bool ok = false;
    QString error;  // the reader's complaint when !ok
    int biffVersion = 0;
    int codepage = 0;
    QList<XlsSheet> sheets;
};

// Every sheet and cell as xlrd reads the file (with formatting records).
XlsBook readWithXlrd(const QString& path);

struct CompoundStream {
    bool found = false;
    qint64 size = 0;
    QByteArray md5;  // hex
    QString log;     // what xlrd's compound-file reader warned about
};

// One stream of an OLE2 compound file as xlrd's compound-file reader finds it.
CompoundStream readCompoundStream(const QString& path, const QString& streamName);

// xls2csv's output in UTF-8, split into sheets (at form feeds), rows and cells (quotes removed).
// ok false, with its error output, when xls2csv failed.
struct Xls2CsvResult {
    bool ok = false;
    QString error;
    QList<QList<QStringList>> sheets;
};
Xls2CsvResult readWithXls2csv(const QString& path);

}  // namespace testsupport
