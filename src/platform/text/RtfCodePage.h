#pragma once

#include <QString>

// Windows code pages as RTF names them (\ansicpg, \cpg, \fcharset). Used by the RTF reader and writer.
namespace platform::rtf {

// Code page of an RTF \fcharset value; "default" and unknown sets fall back to the document's page.
int codePageForCharset(int charset, int documentCodePage);

// True when the page encodes characters in one or two bytes (Shift-JIS, GBK, ...).
bool isDoubleByteCodePage(int codePage);

// Appends the bytes decoded from the code page; bytes a page does not define become U+FFFD.
// Unknown pages decode as Windows-1252.
void appendDecoded(QString& out, int codePage, const char* bytes, qsizetype size);

// The Windows-1252 byte of a character, or -1 when the page has none.
int cp1252Byte(char16_t c);

}
