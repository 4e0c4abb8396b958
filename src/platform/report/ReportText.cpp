#include "ReportText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextBoundaryFinder>

#include <memory>
#include <vector>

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

QFont makeFont(const TextStyle& style)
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

bool sameFont(const TextStyle& a, const TextStyle& b)
{
    return a.fontSize == b.fontSize && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline
        && a.fontFamily == b.fontFamily;
}

// A template uses a handful of fonts: the last ones stay measured.
struct MeasuredFont {
    TextStyle style;
    QFont font;
    QFontMetricsF metrics;
    double lineHeightMm;
    std::vector<double> latin1Advances;  // px, filled when first asked
};

MeasuredFont& measured(const TextStyle& style)
{
    static std::vector<std::unique_ptr<MeasuredFont>> cache;
    for (const auto& entry : cache)
        if (sameFont(entry->style, style))
            return *entry;
    if (cache.size() >= 32)
        cache.erase(cache.begin());
    QFont font = makeFont(style);
    QFontMetricsF metrics(font, referenceDevice());
    const double lineHeight = metrics.lineSpacing() / PxPerMm;
    cache.push_back(std::make_unique<MeasuredFont>(MeasuredFont{style, font, metrics, lineHeight, {}}));
    return *cache.back();
}

qsizetype trimmedEnd(const QString& text, qsizetype start, qsizetype end)
{
    while (end > start && text[end - 1].isSpace())
        --end;
    return end;
}

// Greedy lines of one paragraph, broken where Unicode allows a line break; a piece without such
// a place that is wider than the line is broken between characters. Every piece is measured
// once, so the time grows with the text's length.
void wrapParagraph(const QString& paragraph, const QFontMetricsF& metrics, double widthPx, QStringList& lines)
{
    qsizetype lineStart = 0;
    qsizetype lineEnd = 0;   // end of the pieces on the line, trailing blanks included
    double lineWidth = 0;    // width up to lineEnd
    auto finishLine = [&](qsizetype end) {
        lines.append(paragraph.mid(lineStart, trimmedEnd(paragraph, lineStart, end) - lineStart));
        lineStart = lineEnd = end;
        lineWidth = 0;
    };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    qsizetype pieceStart = 0;
    while (pieceStart < paragraph.size()) {
        qsizetype pieceEnd = finder.toNextBoundary();
        if (pieceEnd <= pieceStart)
            pieceEnd = paragraph.size();
        const qsizetype visibleEnd = trimmedEnd(paragraph, pieceStart, pieceEnd);
        const double visible = metrics.horizontalAdvance(paragraph.mid(pieceStart, visibleEnd - pieceStart));
        if (lineEnd > lineStart && lineWidth + visible > widthPx)
            finishLine(pieceStart);
        if (visible <= widthPx || visibleEnd == pieceStart) {
            lineWidth += visibleEnd == pieceEnd ? visible
                                                : metrics.horizontalAdvance(paragraph.mid(pieceStart, pieceEnd - pieceStart));
            lineEnd = pieceEnd;
        } else {
            // Too wide on its own: as many characters as fit on each line, at least one.
            double width = 0;
            qsizetype at = pieceStart;
            while (at < visibleEnd) {
                const qsizetype next = at + (paragraph[at].isHighSurrogate() && at + 1 < visibleEnd ? 2 : 1);
                const double advance = metrics.horizontalAdvance(paragraph.mid(at, next - at));
                if (at > lineStart && width + advance > widthPx) {
                    lineEnd = at;
                    finishLine(at);
                    width = 0;
                }
                width += advance;
                at = next;
            }
            lineEnd = pieceEnd;
            lineWidth = width;
        }
        pieceStart = pieceEnd;
    }
    if (lineEnd > lineStart || lines.isEmpty())
        finishLine(paragraph.size());
}

}  // namespace

QFont reportFont(const TextStyle& style)
{
    return measured(style).font;
}

double lineHeightMm(const TextStyle& style)
{
    return measured(style).lineHeightMm;
}

double ascentMm(const TextStyle& style)
{
    return measured(style).metrics.ascent() / PxPerMm;
}

bool fitsWidth(const QString& text, const TextStyle& style, double widthMm)
{
    MeasuredFont& font = measured(style);
    std::vector<double>& advances = font.latin1Advances;
    if (advances.empty()) {
        advances.resize(256);
        for (int c = 0; c < 256; ++c)
            advances[size_t(c)] = font.metrics.horizontalAdvance(QChar(c));
    }
    // Kerning and ligatures only narrow Latin text: the sum of the letters' advances is its
    // widest. Only a line near the edge, or with other letters, is measured whole.
    double sum = 0;
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return textWidthMm(text, style) <= widthMm;
        sum += advances[c.unicode()];
    }
    const double limit = widthMm * PxPerMm;
    if (sum <= limit * 0.995)
        return true;
    return textWidthMm(text, style) <= widthMm;
}

double textWidthMm(const QString& text, const TextStyle& style)
{
    return measured(style).metrics.horizontalAdvance(text) / PxPerMm;
}

QStringList layoutLines(const QString& text, const TextStyle& style, double widthMm)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    const QStringList paragraphs = normalized.split(u'\n');
    if (!style.wordWrap)
        return paragraphs;

    const QFontMetricsF& metrics = measured(style).metrics;
    const double widthPx = std::max(widthMm, 0.1) * PxPerMm;
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty())
            lines.append(QString());
        else if (metrics.horizontalAdvance(paragraph) <= widthPx)
            lines.append(paragraph.left(trimmedEnd(paragraph, 0, paragraph.size())));
        else
            wrapParagraph(paragraph, metrics, widthPx, lines);
    }
    return lines;
}

}  // namespace platform::report
