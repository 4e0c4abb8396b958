#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace platform {

enum class RtfReadStatus {
    Ok,
    Truncated, // the input ended inside a group: what was read is kept
    NotRtf,    // the input does not start with "{\rtf": the document is left empty
};

// Reads RTF as word processors write it into the document, which is cleared first.
// Broken or hostile input never fails hard: the parser is iterative, its state depth is bounded
// and its time linear in the input.
RtfReadStatus readRtf(const QByteArray& rtf, QTextDocument& document);

// The plain text that readRtf would put into a document (as QTextDocument::toPlainText() gives it),
// without building one.
QString rtfToPlainText(const QByteArray& rtf);

// True when the bytes start like an RTF document.
bool isRtf(const QByteArray& data);

}
