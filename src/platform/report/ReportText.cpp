#include "ReportText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

namespace platform::report {

namespace {

constexpr double PxPerMm = ReferencePxPerMm;

QPaintDevice* referenceDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(ReferenceDpi / MmPerInch * 1000.0);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QString styleKey(const TextStyle& s)
{
    return s.fontFamily + u'|' + QString::number(s.fontSize) + u'|' + QChar(s.bold ? u'b' : u'-')
        + QChar(s.italic ? u'i' : u'-') + QChar(s.underline ? u'u' : u'-');
}

}  // namespace

QFont reportFont(const TextStyle& style)
{
    QFont font(style.fontFamily);
    // Pixel size at the reference resolution: measuring and every device's
    // painting (scaled to reference pixels) then use the very same font.
    font.setPixelSize(std::max(1, qRound(style.fontSize * ReferenceDpi / 72.0)));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

double lineHeightMm(const TextStyle& style)
{
    static QHash<QString, double> cache;
    const QString key = styleKey(style);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QFontMetricsF metrics(reportFont(style), referenceDevice());
    const double mm = metrics.lineSpacing() / PxPerMm;
    if (cache.size() > 1000)  // templates use a handful of styles; stay small whatever comes
        cache.clear();
    cache.insert(key, mm);
    return mm;
}

double textWidthMm(const QString& text, const TextStyle& style)
{
    const QFontMetricsF metrics(reportFont(style), referenceDevice());
    return metrics.horizontalAdvance(text) / PxPerMm;
}

QStringList layoutLines(const QString& text, const TextStyle& style, double widthMm)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    const QStringList paragraphs = normalized.split(u'\n');
    if (!style.wordWrap)
        return paragraphs;

    const QFont font = reportFont(style);
    const double widthPx = std::max(widthMm, 0.1) * PxPerMm;
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font, referenceDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthPx);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(u' '))
                part.chop(1);
            lines.append(part);
        }
        layout.endLayout();
    }
    return lines;
}

}  // namespace platform::report
