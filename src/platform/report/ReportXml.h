#pragma once

#include "ReportModel.h"

#include "platform/text/ResourceString.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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

// "Zeile, Spalte" message for a reader that stopped with an error.
QString errorMessage(const ::platform::ResourceString& format, const QString& path, const QXmlStreamReader& reader);

}  // namespace platform::report::xml
