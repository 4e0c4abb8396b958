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
    doc->setDefaultFont(font());
    const bool ok = readRtf(rtf, *doc) != RtfReadStatus::NotRtf;
    if (zoom_ != 1)
        scaleFonts(*doc, zoom_);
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
    if (zoom_ == 1)
        return writeRtf(*document());
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(document()->defaultFont());
    scaleFonts(*copy, 1 / zoom_);
    return writeRtf(*copy);
}

bool DBRichMemo::saveRtfFile(const QString& path) const
{
    const QByteArray bytes = rtf();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void DBRichMemo::setZoomFactor(double factor)
{
    if (factor <= 0 || factor == zoom_)
        return;
    QTextDocument* doc = document();
    const bool modified = doc->isModified();
    scaleFonts(*doc, factor / zoom_);
    zoom_ = factor;
    doc->setModified(modified);
}

// Every size explicit and scaled, the default font too (text typed into an empty memo uses it).
void DBRichMemo::scaleFonts(QTextDocument& doc, double factor) const
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    QFont base = doc.defaultFont();
    const double baseSize = base.pointSizeF() > 0 ? base.pointSizeF() : 12;
    auto scaled = [&](const QTextCharFormat& f) {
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
    DataSet* dataSet = link_.dataSet();
    if (!dataSet || link_.fieldName().isEmpty()) {
        if (fromField_) { // unlinked: the record's text is no longer shown
            fromField_ = false;
            loadRtf(QByteArray());
        }
        return;
    }
    const Field* field = link_.field();
    const QByteArray bytes = field && !field->isNull() ? field->asBytes() : QByteArray();
    const int row = field ? dataSet->currentStoredRow() : -1;
    if (fromField_ && row == loadedRow_ && bytes == loadedBytes_)
        return; // same record, same text: keep what the user is editing
    fromField_ = true;
    loadedRow_ = row;
    loadedBytes_ = bytes;
    loadRtf(bytes);
    Q_EMIT recordLoaded();
}

}
