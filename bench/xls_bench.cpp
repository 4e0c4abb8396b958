// Exports a full sheet of 16,384 rows by 20 columns (the field names and 16,383 records) from an
// in-memory data set to a spreadsheet file, and writes the same texts as a CSV file in the same
// run for comparison; then reads the spreadsheet back with xlrd (/usr/bin/python3).
//
//   xls_bench [runs]   (KARVEX_BENCH_SMOKE=1: 300 records)
#include "platform/db/MemDataset.h"
#include "platform/xls/XlsDataSet.h"
#include "platform/xls/XlsWriter.h"

#include "support/Guarded.h"
#include "support/Rounds.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Columns = 20;
// Set at static initialisation, so KARVEX_BENCH_SMOKE is read before main. With the field-name
// row, the sheet gets Records + 1 rows, which is MaxRows in the full run.
const int Records = bench::sized(platform::xls::XlsWriter::MaxRows - 1, 300);

const char* const words[] = {"Stütze", "verbogen", "Traverse", "Anfahrschaden", "Riss", "Schweißnaht", "Regal",
                             "Fach", "Palette", "Bodenanker", "locker", "prüfen", "Austausch", "dringend"};

// Numbers, words with umlauts, dates and NULLs, as query results carry them.
void fill(platform::MemDataset& data)
{
    for (int c = 0; c < Columns; ++c)
        data.addField(QStringLiteral("feld%1").arg(c), platform::FieldType::String, 60);
    data.open();
    // A fixed seed gives the same words and NULLs in every run.
    QRandomGenerator rng(4711);
    for (int r = 0; r < Records; ++r) {
        QVariantList values;
        for (int c = 0; c < Columns; ++c) {
            // Chosen by c % 4. Column 0 gets r * Columns + c, so row 2, column 4 gives "44".
            // Column 2 gets a date: r = 30 gives 30 % 28 + 1 = 3 and 30 % 12 + 1 = 7, so
            // "03.07.2024". Column 3 is NULL one time in five on average.
            switch (c % 4) {
            case 0: values << QString::number(r * Columns + c); break;
            case 1: values << QString::fromUtf8(words[rng.bounded(int(std::size(words)))]) + u' '
                                  + QString::fromUtf8(words[rng.bounded(int(std::size(words)))]); break;
            case 2: values << QStringLiteral("%1.%2.2024").arg(1 + r % 28, 2, 10, QChar('0')).arg(1 + r % 12, 2, 10, QChar('0')); break;
            default: values << (rng.bounded(5) == 0 ? QVariant() : QVariant(QStringLiteral("%1.50").arg(rng.bounded(1000))));
            }
        }
        data.appendRecord(values);
    }
}

void writeCsv(platform::DataSet& data, const QString& path)
{
    QByteArray out;
    for (data.first(); !data.eof(); data.next()) {
        // Cells are read by stored row while first/next walks the data set, so records come out in
        // the data set's order.
        const int row = data.currentStoredRow();
        for (int c = 0; c < data.fieldCount(); ++c) {
            if (c)
                out += ',';
            out += '"' + data.cellString(row, c).toUtf8() + '"';
        }
        out += '\n';
    }
    QFile file(path);
    // A failed write is only reported and does not change the exit code.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runGuarded([&] {
        // The round count comes from the first argument, defaulting to 5 and never below 1, so
        // KARVEX_BENCH_ROUNDS does not apply here.
        const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
        QTemporaryDir dir;
        platform::MemDataset data;
        fill(data);
        const QString xls = dir.filePath(QStringLiteral("query.xls"));
        const QString csv = dir.filePath(QStringLiteral("query.csv"));

        bool saved = true;
        const std::vector<double> ms = bench::interleavedMedians(
            {{[&] {
                 platform::xls::XlsWriter sheet(QStringLiteral("Query"));
                 platform::xls::writeDataSet(sheet, data);
                 // saved becomes false for good once any round fails to save.
                 saved = sheet.save(xls) && saved;
             }},
             {[&] { writeCsv(data, csv); }}},
            runs);
        // The size is that of the file written in the last round.
        const qint64 bytes = QFile(xls).size();
        std::printf("export of %d rows x %d columns to .xls: %lld bytes%s\n", Records + 1, Columns, static_cast<long long>(bytes),
                    saved ? "" : ", SAVE FAILED");
        bench::printAgainstPeer("export", ".xls", ms[0], "the same texts as CSV", ms[1], runs);

        // Read back with an independent reader.
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, xlrd\n"
                                     "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                     "print(s.name, s.nrows, s.ncols, s.cell_value(s.nrows - 1, 0), s.cell_value(1, 1))\n"),
                      xls});
        reader.waitForFinished(300000);
        const QString out = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
        // The last record's column 0 holds (Records - 1) * Columns; with 300 records that is 299 *
        // 20 = 5980. startsWith lets a value that xlrd reads back as "5980.0" still match.
        const QString expected = QStringLiteral("Query %1 %2 %3").arg(Records + 1).arg(Columns).arg((Records - 1) * Columns);
        const bool readBack = reader.exitCode() == 0 && out.startsWith(expected);
        // When stdout is empty, the reader's stderr is printed in its place.
        std::printf("read back by xlrd: %s (%s)\n", qPrintable(out.isEmpty() ? QString::fromUtf8(reader.readAllStandardError()) : out),
                    readBack ? "as written" : "NOT AS WRITTEN");
        return saved && readBack ? 0 : 1;
    });
}
