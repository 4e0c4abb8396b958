#pragma once

#include "ReportModel.h"

#include "platform/text/ResourceString.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

// Pieces shared by the template file and the prepared-report file: writing and
// reading styles, frames and rectangles as attributes, with every value
// checked against its range so a broken file is refused, never half-believed.
namespace platform::report::xml {

QString number(double value);
QString colorText(const QColor& color);  // "#rrggbb" or "#aarrggbb"; empty for an invalid colour
QString frameText(int sides);            // "ltrb" letters

void writeRect(QXmlStreamWriter& w, const QRectF& rect);
void writeTextStyle(QXmlStreamWriter& w, const TextStyle& style);
void writeFrame(QXmlStreamWriter& w, int sides, double width, const QColor& color, const QColor& fill);

// Reads the attributes of the current start element. The first bad value
// raises an error on the reader (which keeps its line and column); later reads
// return the defaults.
class Attributes {
public:
    explicit Attributes(QXmlStreamReader& reader) : m_reader(reader), m_attrs(reader.attributes()) {}

    bool has(const char* name) const { return m_attrs.hasAttribute(QLatin1String(name)); }
    QString text(const char* name, const QString& fallback = {}) const;
    double number(const char* name, double fallback, double min, double max);
    int integer(const char* name, int fallback, int min, int max);
    bool flag(const char* name, bool fallback);
    QColor color(const char* name, const QColor& fallback);
    int frame(const char* name, int fallback);
    QRectF rect(double maxExtent);
    TextStyle textStyle();

    void fail(const QString& message);
    void badValue(const char* name);

private:
    QXmlStreamReader& m_reader;
    QXmlStreamAttributes m_attrs;
};

// Frame and fill of a template object or a placed box (both carry the same members).
template <class Framed>
void readFrame(Attributes& a, Framed& o)
{
    o.frameSides = a.frame("frame", 0);
    o.frameWidth = a.number("frame-width", o.frameWidth, 0, MaxFrameWidth);
    o.frameColor = a.color("frame-color", o.frameColor);
    if (!o.frameColor.isValid())
        o.frameColor = Qt::black;
    o.fillColor = a.color("fill", QColor());
}

// Opens the root element `root` and checks its version against 1..maxVersion; `notThisKind`
// is the error for another root. False (with the error raised) when it does not fit.
bool readRoot(QXmlStreamReader& r, const QString& root, const ::platform::ResourceString& notThisKind,
              int maxVersion);
// Reads to the end of the document, so content after the root is an error too.
bool readToEnd(QXmlStreamReader& r);

// "Zeile, Spalte" message for a reader that stopped with an error.
QString errorMessage(const ::platform::ResourceString& format, const QString& path, const QXmlStreamReader& reader);

// Parses `xml` into a fresh value with `read` and hands it over only when the whole document
// was read; otherwise `brokenFormat` names `source`, line and column in `error`.
template <class Value, class Read>
bool parseDocument(Value& out, const QByteArray& xml, const QString& source,
                   const ::platform::ResourceString& brokenFormat, QString* error, Read read)
{
    QXmlStreamReader reader(xml);
    Value parsed;
    if (!read(reader, parsed) || !readToEnd(reader)) {
        if (error)
            *error = errorMessage(brokenFormat, source, reader);
        return false;
    }
    out = std::move(parsed);
    return true;
}

// The whole file when it opens and is at most maxBytes long; otherwise nullopt with the message.
std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes,
                                   const ::platform::ResourceString& brokenFormat, QString* error);
// Writes the file whole or not at all.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace platform::report::xml
