#include "ReportText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextBoundaryFinder>

#include <memory>
#include <utility>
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

// Qt adds advances in 26.6 fixed point, so a run wider than 2^25 px (about 360,000 letters
// at 10 pt at the reference resolution) overflows. Long runs are measured in pieces that
// stay far below that; kerning across a piece's edge is left out.
constexpr qsizetype MeasureChunk = 512;

double advancePx(const QFontMetricsF& metrics, const QString& text, qsizetype start, qsizetype length)
{
    if (length <= 0)
        return 0;
    if (length <= MeasureChunk)
        return metrics.horizontalAdvance(start == 0 && length == text.size() ? text
                                         : QString::fromRawData(text.constData() + start, length));
    double width = 0;
    const qsizetype end = start + length;
    while (start < end) {
        qsizetype pieceEnd = std::min(end, start + MeasureChunk);
        if (pieceEnd < end && text[pieceEnd - 1].isHighSurrogate())
            --pieceEnd;
        width += metrics.horizontalAdvance(QString::fromRawData(text.constData() + start, pieceEnd - start));
        start = pieceEnd;
    }
    return width;
}

qsizetype nextCharacter(const QString& text, qsizetype at, qsizetype end)
{
    return at + (text[at].isHighSurrogate() && at + 1 < end ? 2 : 1);
}

// Collects the lines of one text and stops at the budget's bounds.
class LineSink {
public:
    LineSink(QStringList& lines, const LineBudget& budget) : m_lines(lines), m_budget(budget) {}

    bool full() const { return m_stopped; }

    void add(QString line)
    {
        if (m_stopped)
            return;
        m_pending += 32 + 2 * qint64(line.size());
        m_lines.append(std::move(line));
        if (m_budget.maxLines >= 0 && m_lines.size() >= m_budget.maxLines)
            m_stopped = true;
        else if (m_budget.keepGoing && ++m_sinceAsked >= 256)
            ask();
    }

    void finish()
    {
        if (!m_stopped && m_budget.keepGoing && m_pending > 0)
            ask();
    }

private:
    void ask()
    {
        m_sinceAsked = 0;
        if (!m_budget.keepGoing(std::exchange(m_pending, 0)))
            m_stopped = true;
    }

    QStringList& m_lines;
    const LineBudget& m_budget;
    qint64 m_pending = 0;
    int m_sinceAsked = 0;
    bool m_stopped = false;
};

// The places where a paragraph may break. A long paragraph is looked at a window at a time,
// each ending after a blank, so the finder never holds the whole of a huge text.
class BreakFinder {
public:
    explicit BreakFinder(const QString& paragraph) : m_text(paragraph) {}

    // The next place to break after `from`, a place the previous call returned (or 0).
    qsizetype next(qsizetype from)
    {
        if (!m_finder || from >= m_end)
            openWindow(from);
        const qsizetype at = m_finder->toNextBoundary();
        return at < 0 ? m_end : m_start + at;
    }

private:
    static constexpr qsizetype Window = 64 * 1024;

    void openWindow(qsizetype from)
    {
        m_start = from;
        m_end = std::min(m_text.size(), from + Window);
        if (m_end < m_text.size()) {
            qsizetype blank = m_end;
            while (blank > from + Window / 2 && !m_text[blank - 1].isSpace())
                --blank;
            if (m_text[blank - 1].isSpace())
                m_end = blank;
            else if (m_text[m_end - 1].isHighSurrogate())
                --m_end;
        }
        m_window = m_start == 0 && m_end == m_text.size()
            ? m_text
            : QString::fromRawData(m_text.constData() + m_start, m_end - m_start);
        m_finder = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Line, m_window);
    }

    const QString& m_text;
    QString m_window;
    std::unique_ptr<QTextBoundaryFinder> m_finder;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

// Greedy lines of one paragraph, broken where Unicode allows a line break; a piece without such
// a place that is wider than the line is broken between characters. Every piece is measured
// once, so the time grows with the text's length.
void wrapParagraph(const QString& paragraph, const QFontMetricsF& metrics, double widthPx, LineSink& lines)
{
    qsizetype lineStart = 0;
    qsizetype lineEnd = 0;   // end of the pieces on the line, trailing blanks included
    double lineWidth = 0;    // width up to lineEnd
    bool any = false;
    auto finishLine = [&](qsizetype end) {
        lines.add(paragraph.mid(lineStart, trimmedEnd(paragraph, lineStart, end) - lineStart));
        any = true;
        lineStart = lineEnd = end;
        lineWidth = 0;
    };
    BreakFinder finder(paragraph);
    qsizetype pieceStart = 0;
    while (pieceStart < paragraph.size() && !lines.full()) {
        qsizetype pieceEnd = finder.next(pieceStart);
        if (pieceEnd <= pieceStart)
            pieceEnd = paragraph.size();
        const qsizetype visibleEnd = trimmedEnd(paragraph, pieceStart, pieceEnd);
        // A piece longer than any line needs no exact width: it is broken between characters.
        const bool huge = visibleEnd - pieceStart > 8 * MeasureChunk;
        const double visible = huge ? widthPx + 1 : advancePx(metrics, paragraph, pieceStart, visibleEnd - pieceStart);
        if (lineEnd > lineStart && lineWidth + visible > widthPx)
            finishLine(pieceStart);
        if (visible <= widthPx || visibleEnd == pieceStart) {
            lineWidth += visibleEnd == pieceEnd ? visible : advancePx(metrics, paragraph, pieceStart, pieceEnd - pieceStart);
            lineEnd = pieceEnd;
        } else {
            // Too wide on its own: as many characters as fit on each line, at least one.
            double width = 0;
            qsizetype at = pieceStart;
            while (at < visibleEnd && !lines.full()) {
                const qsizetype next = nextCharacter(paragraph, at, visibleEnd);
                const double advance = advancePx(metrics, paragraph, at, next - at);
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
    if (!lines.full() && (lineEnd > lineStart || !any))
        finishLine(paragraph.size());
}

// A line of a box without wrap that is far wider than the box shows only its start: it is cut
// where it leaves the box and ends with the mark, and the rest is never shaped.
constexpr qsizetype LongLine = 256;

QString cutLongLine(const QString& line, const QFontMetricsF& metrics, double widthPx)
{
    constexpr qsizetype Step = 64;
    double width = 0;
    qsizetype at = 0;
    while (at < line.size()) {
        qsizetype end = std::min(line.size(), at + Step);
        if (end < line.size() && line[end - 1].isHighSurrogate())
            --end;
        const double step = advancePx(metrics, line, at, end - at);
        if (width + step > widthPx)
            break;
        width += step;
        at = end;
    }
    if (at >= line.size())
        return line;
    while (at < line.size()) {
        const qsizetype next = nextCharacter(line, at, line.size());
        const double advance = advancePx(metrics, line, at, next - at);
        if (width + advance > widthPx)
            break;
        width += advance;
        at = next;
    }
    static const QString mark = QStringLiteral("…");
    QString cut = line.left(at);
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + mark) > widthPx)
        cut.chop(cut.size() >= 2 && cut[cut.size() - 1].isLowSurrogate() ? 2 : 1);
    return cut + mark;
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
    return advancePx(measured(style).metrics, text, 0, text.size()) / PxPerMm;
}

QStringList layoutLines(const QString& text, const TextStyle& style, double widthMm, const LineBudget& budget)
{
    QString normalized = text;
    if (normalized.contains(u'\r')) {
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalized.replace(u'\r', u'\n');
    }
    // A short line without wrap is taken as it is, unmeasured.
    const QFontMetricsF* measuredMetrics = nullptr;
    auto metrics = [&]() -> const QFontMetricsF& {
        if (!measuredMetrics)
            measuredMetrics = &measured(style).metrics;
        return *measuredMetrics;
    };
    const double widthPx = std::max(widthMm, 0.1) * PxPerMm;
    QStringList lines;
    LineSink sink(lines, budget);
    qsizetype start = 0;
    while (!sink.full()) {
        qsizetype end = normalized.indexOf(u'\n', start);
        if (end < 0)
            end = normalized.size();
        const QString paragraph = normalized.mid(start, end - start);
        if (!style.wordWrap)
            sink.add(paragraph.size() > LongLine ? cutLongLine(paragraph, metrics(), widthPx) : paragraph);
        else if (paragraph.isEmpty())
            sink.add(QString());
        else if (paragraph.size() <= 8 * MeasureChunk && advancePx(metrics(), paragraph, 0, paragraph.size()) <= widthPx)
            sink.add(paragraph.left(trimmedEnd(paragraph, 0, paragraph.size())));
        else
            wrapParagraph(paragraph, metrics(), widthPx, sink);
        if (end >= normalized.size())
            break;
        start = end + 1;
    }
    sink.finish();
    return lines;
}

}  // namespace platform::report
