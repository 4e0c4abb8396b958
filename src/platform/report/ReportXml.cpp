/*
 * Writes report styles, frames and rectangles as XML attributes and reads them back with range
 * checks, along with the file handling around a whole document. The write helpers leave out
 * attributes that hold their default (black, left, top, flags off), and Attributes::textStyle and
 * readFrame fill in those same defaults, so both sides must change together. Attributes reads the
 * attributes of one start element. Its first bad value raises an error on the shared
 * QXmlStreamReader, and every later read returns its fallback. readFile, parseDocument, readRoot
 * and readToEnd form the read path, and writeFile stores a finished document in one step.
 */
#include "ReportXml.h"

#include "ReportStrings.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace platform::report::xml {

QString number(double value)
{
    // Ten significant digits in the shortest form: 25.4 gives "25.4" and 1.0/3 gives
    // "0.3333333333". Very large or very small values switch to exponent form.
    return QString::number(value, 'g', 10);
}

QString colorText(const QColor& color)
{
    if (!color.isValid())
        return {};
    // An opaque colour drops its alpha, so opaque red is "#ff0000". With alpha 128 the same red is
    // "#80ff0000".
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

QString frameText(int sides)
{
    // The letters always come in l, t, r, b order, so left plus bottom gives "lb". No sides gives
    // an empty string.
    QString s;
    if (sides & FrameLeft)
        s += u'l';
    if (sides & FrameTop)
        s += u't';
    if (sides & FrameRight)
        s += u'r';
    if (sides & FrameBottom)
        s += u'b';
    return s;
}

void writeRect(QXmlStreamWriter& w, const QRectF& rect)
{
    w.writeAttribute(QStringLiteral("x"), number(rect.x()));
    w.writeAttribute(QStringLiteral("y"), number(rect.y()));
    w.writeAttribute(QStringLiteral("w"), number(rect.width()));
    w.writeAttribute(QStringLiteral("h"), number(rect.height()));
}

namespace {

const char* hAlignKey(HAlign a)
{
    return a == HAlign::Center ? "center" : a == HAlign::Right ? "right" : "left";
}

const char* vAlignKey(VAlign a)
{
    return a == VAlign::Center ? "center" : a == VAlign::Bottom ? "bottom" : "top";
}

}  // namespace

void writeTextStyle(QXmlStreamWriter& w, const TextStyle& s)
{
    w.writeAttribute(QStringLiteral("font"), s.fontFamily);
    w.writeAttribute(QStringLiteral("size"), number(s.fontSize));
    // Flags, black colour, left and top alignment are written only when they differ from the
    // defaults Attributes::textStyle falls back to, so a round trip keeps the style.
    if (s.bold)
        w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
    if (s.italic)
        w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
    if (s.underline)
        w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
    if (s.color != QColor(Qt::black))
        w.writeAttribute(QStringLiteral("color"), colorText(s.color));
    if (s.hAlign != HAlign::Left)
        w.writeAttribute(QStringLiteral("align"), QLatin1String(hAlignKey(s.hAlign)));
    if (s.vAlign != VAlign::Top)
        w.writeAttribute(QStringLiteral("valign"), QLatin1String(vAlignKey(s.vAlign)));
    if (s.wordWrap)
        w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
}

void writeFrame(QXmlStreamWriter& w, int sides, double width, const QColor& color, const QColor& fill)
{
    if (sides)
        w.writeAttribute(QStringLiteral("frame"), frameText(sides));
    // The width is always written, even when no sides are set. A missing fill attribute reads back
    // as no fill.
    w.writeAttribute(QStringLiteral("frame-width"), number(width));
    if (color != QColor(Qt::black))
        w.writeAttribute(QStringLiteral("frame-color"), colorText(color));
    if (fill.isValid())
        w.writeAttribute(QStringLiteral("fill"), colorText(fill));
}

QString Attributes::text(const char* name, const QString& fallback) const
{
    const QLatin1String key(name);
    // An attribute that is present but empty returns the empty string, not the fallback.
    return m_attrs.hasAttribute(key) ? m_attrs.value(key).toString() : fallback;
}

void Attributes::fail(const QString& message)
{
    // Only the first error is kept, so the reader reports the line and column of the first bad
    // value.
    if (!m_reader.hasError())
        m_reader.raiseError(message);
}

void Attributes::badValue(const char* name)
{
    // The message shows at most 40 characters of the value, so a huge attribute cannot flood it.
    fail(rsrepbadvalue.text().arg(text(name).left(40), QLatin1String(name)));
}

double Attributes::number(const char* name, double fallback, double min, double max)
{
    // Once the reader holds an error, values are no longer checked, so no second message replaces
    // the first.
    if (!has(name) || m_reader.hasError())
        return fallback;
    bool ok = false;
    const double v = text(name).trimmed().toDouble(&ok);
    // Infinite and NaN results are refused along with out-of-range ones. The bounds are inclusive,
    // so size "0.5" fails against min 1.0.
    if (!ok || !std::isfinite(v) || v < min || v > max) {
        badValue(name);
        return fallback;
    }
    return v;
}

int Attributes::integer(const char* name, int fallback, int min, int max)
{
    if (!has(name) || m_reader.hasError())
        return fallback;
    bool ok = false;
    // Fractions such as "1.5" and numbers beyond int fail toInt and count as bad values.
    const int v = text(name).trimmed().toInt(&ok);
    if (!ok || v < min || v > max) {
        badValue(name);
        return fallback;
    }
    return v;
}

bool Attributes::flag(const char* name, bool fallback)
{
    if (!has(name) || m_reader.hasError())
        return fallback;
    const QString v = text(name).trimmed();
    // Only these four spellings are accepted, and case matters: "TRUE" or "yes" is a bad value.
    if (v == u"1" || v == u"true")
        return true;
    if (v == u"0" || v == u"false")
        return false;
    badValue(name);
    return fallback;
}

QColor Attributes::color(const char* name, const QColor& fallback)
{
    if (!has(name) || m_reader.hasError())
        return fallback;
    const QString v = text(name).trimmed();
    // An empty value means no colour, and the invalid QColor goes back to the caller. For fill
    // that means no fill; for text and frame colour the callers turn it into black.
    if (v.isEmpty())
        return QColor();
    // Only #rgb forms, not colour names: the file must read the same on every system.
    const QColor c = v.startsWith(u'#') ? QColor::fromString(v) : QColor();
    if (!c.isValid()) {
        badValue(name);
        return fallback;
    }
    return c;
}

int Attributes::frame(const char* name, int fallback)
{
    if (!has(name) || m_reader.hasError())
        return fallback;
    int sides = 0;
    // Letters may come in any order and may repeat. An empty value yields 0 sides, while any other
    // letter rejects the whole value.
    for (QChar c : text(name)) {
        switch (c.unicode()) {
        case 'l':
            sides |= FrameLeft;
            break;
        case 't':
            sides |= FrameTop;
            break;
        case 'r':
            sides |= FrameRight;
            break;
        case 'b':
            sides |= FrameBottom;
            break;
        default:
            badValue(name);
            return fallback;
        }
    }
    return sides;
}

QRectF Attributes::rect(double maxExtent)
{
    // Each coordinate, width and height included, must lie in -maxExtent..maxExtent. A bad one
    // becomes 0.
    const double x = number("x", 0, -maxExtent, maxExtent);
    const double y = number("y", 0, -maxExtent, maxExtent);
    const double w = number("w", 0, -maxExtent, maxExtent);
    const double h = number("h", 0, -maxExtent, maxExtent);
    return {x, y, w, h};
}

TextStyle Attributes::textStyle()
{
    TextStyle s;
    // The family name is cut to 200 characters rather than refused.
    s.fontFamily = text("font", s.fontFamily).left(200);
    s.fontSize = number("size", s.fontSize, 1.0, MaxFontSize);
    s.bold = flag("bold", false);
    s.italic = flag("italic", false);
    s.underline = flag("underline", false);
    s.color = color("color", s.color);
    if (!s.color.isValid())
        s.color = Qt::black;
    // The match is exact and case-sensitive. An unknown word raises a bad value and leaves the
    // default alignment in place.
    const QString align = text("align", QStringLiteral("left"));
    if (align == u"left")
        s.hAlign = HAlign::Left;
    else if (align == u"center")
        s.hAlign = HAlign::Center;
    else if (align == u"right")
        s.hAlign = HAlign::Right;
    else
        badValue("align");
    const QString valign = text("valign", QStringLiteral("top"));
    if (valign == u"top")
        s.vAlign = VAlign::Top;
    else if (valign == u"center")
        s.vAlign = VAlign::Center;
    else if (valign == u"bottom")
        s.vAlign = VAlign::Bottom;
    else
        badValue("valign");
    s.wordWrap = flag("wrap", false);
    return s;
}

bool readRoot(QXmlStreamReader& r, const QString& root, const ::platform::ResourceString& notThisKind,
              int maxVersion)
{
    if (!r.readNextStartElement() || r.name() != root) {
        if (!r.hasError())
            r.raiseError(notThisKind.text());
        return false;
    }
    Attributes a(r);
    // A missing version reads as 0 and so fails the 1..maxVersion check below. A value outside
    // 0..1000000 is already a bad value here.
    const int version = a.integer("version", 0, 0, 1000000);
    if (!r.hasError() && (version < 1 || version > maxVersion))
        r.raiseError(rsrepversion.text().arg(version));
    return !r.hasError();
}

bool readToEnd(QXmlStreamReader& r)
{
    // Reading every remaining token lets QXmlStreamReader flag anything after the root element
    // that is not well formed.
    while (!r.hasError() && !r.atEnd())
        r.readNext();
    return !r.hasError();
}

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes,
                                   const ::platform::ResourceString& brokenFormat, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = rsrepfilenotopened.text().arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        if (error)
            *error = brokenFormat.text().arg(path, QStringLiteral("1"), QStringLiteral("1"), rsreptoolong.text());
        return std::nullopt;
    }
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary that commit renames over the target, so a failed write
    // leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        if (error)
            *error = rsrepfilenotwritten.text().arg(path, file.errorString());
        return false;
    }
    return true;
}

QString errorMessage(const ::platform::ResourceString& format, const QString& path, const QXmlStreamReader& reader)
{
    // QXmlStreamReader counts lines from 1 but columns from 0, hence the +1 on the column only.
    return format.text().arg(path, QString::number(reader.lineNumber()), QString::number(reader.columnNumber() + 1),
                             reader.errorString());
}

}  // namespace platform::report::xml
