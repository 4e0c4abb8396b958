#pragma once

#include <QByteArray>
#include <QString>

namespace platform::xls {

// What a sheet could not hold as it was given.
struct XlsCuts {
    int rowsCut = 0;            // rows beyond the last row of the format
    int columnsCut = 0;         // columns beyond the last column
    int textsCut = 0;           // texts shortened to the longest cell text
    int charactersReplaced = 0; // characters without a Windows-1252 code, written as "?"
    bool any() const { return rowsCut || columnsCut || textsCut || charactersReplaced; }
};

// A workbook of the old spreadsheet format (Excel 5, BIFF5): an OLE2 compound file holding one
// "Book" stream with the workbook globals and one worksheet of text cells (LABEL records in
// Windows-1252). A cell outside the format's limits is left out and counted; a longer text is
// cut to MaxTextLength characters.
class XlsWriter {
public:
    static constexpr int MaxRows = 16384;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 255;

    explicit XlsWriter(const QString& sheetName);

    // A text cell. Rows come in ascending order, columns ascending within a row.
    void writeText(int row, int column, const QString& text);
    // A cell without a value (a NULL).
    void writeBlank(int row, int column);

    const XlsCuts& cuts() const { return m_cuts; }

    // The whole file.
    QByteArray toBytes() const;
    // Writes the file (through a temporary renamed into place); false with the reason in `error`.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    bool fits(int row, int column);  // notes the cell, or counts it as cut
    QByteArray bookStream() const;

    QString m_sheetName;
    QByteArray m_cells;     // cell records of the sheet, in order
    int m_lastRow = -1;     // highest row and column written
    int m_lastColumn = -1;
    int m_lastCutRow = -1;  // highest row and column left out
    int m_lastCutColumn = -1;
    XlsCuts m_cuts;
};

// Wraps one stream into an OLE2 compound file (version 3, 512-byte sectors); a stream below
// 4096 bytes goes into the mini stream, as readers expect.
QByteArray compoundFile(const QString& streamName, const QByteArray& stream);

}  // namespace platform::xls
