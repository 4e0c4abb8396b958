#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The Windows "ANSI code page" (Windows-1252), converted with iconv.
// Characters without a 1252 code become "?". The five bytes 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls U+0081 etc.
// and back, as Windows does, so every byte survives a round trip.
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);

} // namespace platform
