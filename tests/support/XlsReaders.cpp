/*
 * Runs two external readers of .xls files as child processes and turns their output into the
 * header's structs. readWithXlrd and readCompoundStream call a Python script with a "book" or
 * "stream" subcommand and parse the JSON it prints. readWithXls2csv runs xls2csv and splits its
 * CSV text at form feeds into sheets. Every call goes through run, which reports a failed start, a
 * crash or a non-zero exit as ok false, together with the reader's error output.
 */
#include "TestPaths.h"
#include "support/XlsReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace testsupport {
namespace {

// Five minutes for one reader run.
constexpr int ReaderTimeoutMs = 300000;

struct Run {
    bool ok = false;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // When the program cannot start, there is no output to read; the error string names the
    // program, so a missing reader is easy to spot.
    if (!process.waitForStarted()) {
        result.err = (program + QStringLiteral(": ") + process.errorString()).toUtf8();
        return result;
    }
    // Closing standard input means a reader that reads it sees end of input instead of waiting for
    // data that never comes.
    process.closeWriteChannel();
    process.waitForFinished(ReaderTimeoutMs);
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // Both conditions are needed: a crashed reader can report exit code 0 together with CrashExit.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

Run xlrd(const QStringList& arguments)
{
    return run(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral(KARVEX_TEST_DATA_DIR "/platform/xls/data/read_xls.py")} + arguments);
}

// One CSV record per line; quoted cells may hold separators, doubled quotes and line breaks.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    // any records whether the pending row has content, so a final newline adds no empty row; a
    // blank line in the middle still gives a row with one empty cell.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character and the second one is
            // skipped; for example "a""b" gives a"b.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // Catches a last record with no newline after it; for example "x,y" gives the row {"x", "y"}.
    if (any)
        rows << (row << cell);
    return rows;
}

}  // namespace

XlsBook readWithXlrd(const QString& path)
{
    XlsBook book;
    const Run r = xlrd({QStringLiteral("book"), path});
    if (!r.ok) {
        book.error = QString::fromUtf8(r.err);
        return book;
    }
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    book.ok = true;
    book.biffVersion = root.value(QStringLiteral("biff")).toInt();
    book.codepage = root.value(QStringLiteral("codepage")).toInt();
    for (const QJsonValue& s : root.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject o = s.toObject();
        XlsSheet sheet;
        sheet.name = o.value(QStringLiteral("name")).toString();
        sheet.rows = o.value(QStringLiteral("nrows")).toInt();
        sheet.columns = o.value(QStringLiteral("ncols")).toInt();
        for (const QJsonValue& cellValue : o.value(QStringLiteral("cells")).toArray()) {
            const QJsonArray entry = cellValue.toArray();
            XlsCell cell;
            // Each cell comes as the array [row, column, type, value].
            cell.type = entry.at(2).toInt();
            // Values that are not strings, such as numbers, are converted through QVariant; for
            // example, 2.5 becomes "2.5".
            cell.text = entry.at(3).isString() ? entry.at(3).toString() : entry.at(3).toVariant().toString();
            sheet.cells.insert({entry.at(0).toInt(), entry.at(1).toInt()}, cell);
        }
        book.sheets << sheet;
    }
    return book;
}

CompoundStream readCompoundStream(const QString& path, const QString& streamName)
{
    CompoundStream stream;
    const Run r = xlrd({QStringLiteral("stream"), path, streamName});
    // The error output is kept whether or not the run succeeded, because it holds the
    // compound-file reader's warnings.
    stream.log = QString::fromUtf8(r.err);
    if (!r.ok)
        return stream;
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    stream.found = root.value(QStringLiteral("found")).toBool();
    stream.size = root.value(QStringLiteral("size")).toInteger();
    // The hex digest arrives as a JSON string and is stored as Latin-1 bytes.
    stream.md5 = root.value(QStringLiteral("md5")).toString().toLatin1();
    return stream;
}

Xls2CsvResult readWithXls2csv(const QString& path)
{
    Xls2CsvResult result;
    const Run r = run(QStringLiteral("xls2csv"), {QStringLiteral("-d"), QStringLiteral("utf-8"), path});
    result.error = QString::fromUtf8(r.err);
    if (!r.ok)
        return result;
    result.ok = true;
    // A form feed ends each sheet. Pages that hold only whitespace, such as the text after the
    // last feed, are skipped. The newline that follows a feed is dropped, so the sheet does not
    // start with an empty row.
    const QStringList pages = QString::fromUtf8(r.out).split(u'\f');
    for (const QString& page : pages) {
        if (page.trimmed().isEmpty())
            continue;
        result.sheets << parseCsv(page.startsWith(u'\n') ? page.mid(1) : page);
    }
    return result;
}

}  // namespace testsupport
