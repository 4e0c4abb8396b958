#pragma once

#include <QByteArray>

class QTextDocument;

namespace platform {

// Writes the document as a plain \rtf1\ansi\ansicpg1252 document with font and colour tables,
// one paragraph per block (alignment, indents, spacing) and a group per run of one character format
// (font, size, bold, italic, underline, strike-out, super/subscript, colour, highlight), as WordPad,
// Word and LibreOffice read it. Characters outside Windows-1252 go as \uN with "?" for older readers.
QByteArray writeRtf(const QTextDocument& document);

}
