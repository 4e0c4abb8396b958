/*
 * Shows RTF in a text editor whose document holds the text at the zoomed size. loadRtf reads bytes
 * into the document and then scales them to the current zoom, while rtf() writes a copy scaled
 * back by 1/zoom, so the bytes given out never carry the zoom. setZoomFactor rescales by the ratio
 * of the new zoom to the old one, through scaleFonts. refresh, run by the field link, reloads only
 * when the stored row or the field's bytes differ from those last loaded.
 */
#include "platform/ui/DBRichMemo.h"

#include "platform/text/RtfReader.h"
#include "platform/text/RtfWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <vector>

namespace platform {

DBRichMemo::DBRichMemo(QWidget* parent) : QTextEdit(parent), FieldControl([this] { refresh(); })
{
    setAcceptRichText(true);
}

bool DBRichMemo::loadRtf(const QByteArray& rtf)
{
    QTextDocument* doc = document();
    // Reset before every load because scaleFonts also scales the default font; without this, a
    // default already doubled at zoom 2 would be doubled again.
    doc->setDefaultFont(font());
    const bool ok = readRtf(rtf, *doc) != RtfReadStatus::NotRtf;
    // Read text is at its stored size: at zoom 2 a 10-point run becomes 20 points, matching what
    // the memo shows.
    if (m_zoom != 1)
        scaleFonts(*doc, m_zoom);
    // Cleared after scaling, since scaling changes formats as an edit would.
    doc->setModified(false);
    moveCursor(QTextCursor::Start);
    return ok;
}

bool DBRichMemo::loadRtfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loadRtf(QByteArray());
        return false;
    }
    return loadRtf(file.readAll());
}

QByteArray DBRichMemo::rtf() const
{
    if (m_zoom == 1)
        return writeRtf(*document());
    // The clone is scaled, not the shown document, so the view and its undo history stay as they
    // are. At zoom 2 a 20-point run is written as 10 points.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(document()->defaultFont());
    scaleFonts(*copy, 1 / m_zoom);
    return writeRtf(*copy);
}

bool DBRichMemo::saveRtfFile(const QString& path) const
{
    const QByteArray bytes = rtf();
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves the old file
    // in place.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void DBRichMemo::setZoomFactor(double factor)
{
    if (factor <= 0 || factor == m_zoom)
        return;
    QTextDocument* doc = document();
    const bool modified = doc->isModified();
    // The ratio keeps sizes tied to the stored ones: going from zoom 2 to 1.5 multiplies every
    // size by 0.75.
    scaleFonts(*doc, factor / m_zoom);
    m_zoom = factor;
    // A zoom is not an edit, so the earlier modified state is restored.
    doc->setModified(modified);
}

// Every size explicit and scaled, the default font too (text typed into an empty memo uses it).
void DBRichMemo::scaleFonts(QTextDocument& doc, double factor) const
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    QFont base = doc.defaultFont();
    // A default font without a point size counts as 12 points.
    const double baseSize = base.pointSizeF() > 0 ? base.pointSizeF() : 12;
    auto scaled = [&](const QTextCharFormat& f) {
        // A run without its own size takes the base size, so after scaling every run carries an
        // explicit size.
        const double size = f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0 ? f.fontPointSize() : baseSize;
        QTextCharFormat change;
        change.setFontPointSize(size * factor);
        return change;
    };
    // ranges first: a changed format may merge fragments under a running iterator
    struct Range {
        int start;
        int length; // 0: the block's own (paragraph mark) format
        QTextCharFormat format;
    };
    std::vector<Range> ranges;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        ranges.push_back({block.position(), 0, scaled(block.charFormat())});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            ranges.push_back({fragment.position(), fragment.length(), scaled(fragment.charFormat())});
        }
    }
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (const Range& r : ranges) {
        cursor.setPosition(r.start);
        if (r.length == 0) {
            cursor.mergeBlockCharFormat(r.format);
        } else {
            cursor.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(r.format);
        }
    }
    cursor.endEditBlock();
    base.setPointSizeF(baseSize * factor);
    doc.setDefaultFont(base);
    doc.setUndoRedoEnabled(undo);
}

void DBRichMemo::refresh()
{
    DataSet* dataSet = m_link.dataSet();
    if (!dataSet || m_link.fieldName().isEmpty()) {
        if (m_fromField) { // unlinked: the record's text is no longer shown
            m_fromField = false;
            loadRtf(QByteArray());
        }
        return;
    }
    const Field* field = m_link.field();
    const QByteArray bytes = field && !field->isNull() ? field->asBytes() : QByteArray();
    // -1 without a field, so the first load after the field appears counts as a new record.
    const int row = field ? dataSet->currentStoredRow() : -1;
    if (m_fromField && row == m_loadedRow && bytes == m_loadedBytes)
        return; // same record, same text: keep what the user is editing
    m_fromField = true;
    m_loadedRow = row;
    m_loadedBytes = bytes;
    loadRtf(bytes);
    Q_EMIT recordLoaded();
}

}
