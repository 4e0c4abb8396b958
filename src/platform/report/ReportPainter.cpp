/*
 * Paints prepared pages with QPainter and writes them to PDF. Box geometry is stored in
 * millimetres and turned into reference pixels (Px per mm). paintPage then scales the painter so
 * those pixels land on the device at its own resolution. Each box is painted in order: fill, then
 * its text or picture, then its frame, with the optional highlight drawn over it last. exportPdf
 * sets up a QPdfWriter from pageLayoutOf, runs paintPage once per page, and checks the written
 * file afterwards.
 */
#include "ReportPainter.h"

#include "ReportStrings.h"
#include "ReportText.h"

#include <QCache>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <malloc.h>
#include <new>

namespace platform::report {

namespace {

constexpr double Px = ReferencePxPerMm;

// Multiplies each coordinate by Px, so a 10 mm wide box becomes 10 * Px reference pixels wide.
QRectF toPx(const QRectF& mm)
{
    return {mm.x() * Px, mm.y() * Px, mm.width() * Px, mm.height() * Px};
}

// Decoded images are cached by their encoded bytes, so boxes that share one picture decode it only
// once. The cache's capacity is 64 MiB, counted in KiB, and each image costs its decoded size in
// KiB, at least 1. When insert refuses an entry, QCache deletes the image and nullptr is returned.
// The returned pointer is used by the caller before any further insert can evict it.
const QImage* decodedImage(const QByteArray& data)
{
    static QCache<QByteArray, QImage> cache(64 * 1024 * 1024 / 1024);  // cost in KiB
    if (QImage* hit = cache.object(data))
        return hit;
    auto* image = new QImage(QImage::fromData(data));
    const qsizetype cost = std::max<qsizetype>(1, image->sizeInBytes() / 1024);
    if (!cache.insert(data, image, cost))
        return nullptr;
    return cache.object(data);
}

void drawFrame(QPainter& p, const BoxLook& b, const QRectF& r)
{
    // Boxes without sides or with a width of zero or less get no frame.
    if (!b.frameSides || b.frameWidth <= 0)
        return;
    QPen pen(b.frameColor, b.frameWidth * Px);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    // A frame with all four sides is drawn as one rectangle with no brush. This keeps a fill
    // already painted and avoids four separate joins.
    if (b.frameSides == FrameAll) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (b.frameSides & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (b.frameSides & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (b.frameSides & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (b.frameSides & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Lines are drawn at their baselines, as measured for the layout; a line wider than its
// box is cut at the box.
void drawText(QPainter& p, const PlacedBox& box, const QRectF& r)
{
    // A box with zero lines draws nothing and leaves the painter's font and pen as they were.
    const qsizetype lineCount = box.lineCount();
    if (lineCount == 0)
        return;
    const BoxLook& b = *box.look;
    const QFont font = reportFont(b.style);
    // Font and pen are set only when they differ, which saves state changes across the many boxes
    // of a page.
    if (p.font() != font)
        p.setFont(font);
    if (p.pen().color() != b.style.color || p.pen().style() != Qt::SolidLine)
        p.setPen(b.style.color);
    const double pad = TextPadding * Px;
    const double lineHeight = b.lineHeight * Px;
    const double textHeight = lineHeight * double(lineCount);
    const QRectF inner = r.adjusted(pad, pad, -pad, -pad);
    double top = inner.top();
    // Centred text starts half the spare height down. For example, an inner height of 40 and a
    // text height of 30 give a top 5 lower. When the text is taller than the box, std::max keeps
    // the first line at the top padding.
    if (b.style.vAlign == VAlign::Center)
        top += std::max(0.0, (inner.height() - textHeight) / 2);
    else if (b.style.vAlign == VAlign::Bottom)
        top += std::max(0.0, inner.height() - textHeight);
    const double ascent = ascentMm(b.style) * Px;
    // The last line may reach into the bottom padding; beyond the box it is cut.
    const bool tooTall = top + textHeight > r.bottom() + 0.5;
    bool clipped = false;
    qsizetype i = 0;
    box.forEachLine([&](const QString& line) {
        // Lines whose top lies below the box are skipped, but i still counts them.
        const double y = top + double(i++) * lineHeight;
        if (y > r.bottom())
            return;
        const bool left = b.style.hAlign == HAlign::Left;
        // The width is measured only when it is needed: for centring, right alignment, or a
        // left-aligned line that might overflow. Once the whole text is too tall, clipping is on
        // anyway, so no width is measured for left-aligned lines.
        const double width = left && (tooTall || fitsWidth(line, b.style, inner.width() / Px))
            ? 0.0  // left aligned and inside the box: no need to know how wide
            : textWidthMm(line, b.style) * Px;
        // The clip is set up at most once per box, on the first line that needs it, and is undone
        // by the single restore below.
        if (!clipped && (tooTall || width > inner.width())) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
            clipped = true;
        }
        double x = inner.left();
        if (b.style.hAlign == HAlign::Center)
            x += (inner.width() - width) / 2;
        else if (b.style.hAlign == HAlign::Right)
            x += inner.width() - width;
        p.drawText(QPointF(x, y + ascent), line);
    });
    if (clipped)
        p.restore();
}

void drawPicture(QPainter& p, const BoxLook& b, const QRectF& r)
{
    if (b.imageData.isEmpty())
        return;
    const QImage* image = decodedImage(b.imageData);
    if (!image || image->isNull())
        return;
    QRectF target = r;
    // With keepAspect, the image is scaled to fit inside the box and centred. For example, a
    // 200x100 image in a 50x50 box is drawn 50x25, starting 12.5 from the top.
    if (b.keepAspect && image->width() > 0 && image->height() > 0) {
        QSizeF size = QSizeF(image->size()).scaled(r.size(), Qt::KeepAspectRatio);
        target = QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    p.drawImage(target, *image);
}

}  // namespace

void paintPage(QPainter& painter, const PreparedPage& page, double dotsPerMm, const PaintOptions& options)
{
    painter.save();
    // Box coordinates are in reference pixels. Scaling by dotsPerMm / Px makes them device dots,
    // so a device with twice Px dots per mm is scaled by 2. save and restore keep this scale from
    // reaching the caller's painter.
    painter.scale(dotsPerMm / Px, dotsPerMm / Px);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (qsizetype i = 0; i < page.boxes.size(); ++i) {
        const PlacedBox& box = page.boxes[i];
        const BoxLook& b = *box.look;
        const QRectF r = toPx(box.rect);
        switch (box.type) {
        case ObjectType::Line:
            if (b.frameWidth > 0) {
                painter.setPen(QPen(b.frameColor, b.frameWidth * Px));
                // A line box runs along the diagonal of its rect, which may have a negative width
                // or height.
                painter.drawLine(r.topLeft(), r.bottomRight());
            }
            break;
        case ObjectType::Text:
        case ObjectType::Rect:
        case ObjectType::Picture:
            if (b.fillColor.isValid())
                painter.fillRect(r, b.fillColor);
            if (box.type == ObjectType::Text)
                drawText(painter, box, r);
            else if (box.type == ObjectType::Picture)
                drawPicture(painter, b, r);
            drawFrame(painter, b, r);
            break;
        }
        // The highlight is painted after the box, so it tints the box's text and frame too.
        if (i == options.highlightBox)
            painter.fillRect(r, QColor(255, 200, 0, 110));
    }
    painter.restore();
}

QPageLayout pageLayoutOf(const PreparedReport& report)
{
    const QSizeF size = report.pageSize;
    // A page wider than high is written as a portrait size with landscape orientation. For
    // example, 297x210 mm becomes a 210x297 size turned to landscape. FuzzyMatch snaps sizes close
    // to a standard paper to that paper.
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

KeepFreedMemory::KeepFreedMemory()
{
    // Blocks below 32 MiB come from the heap instead of their own mappings. The heap grows by an
    // extra 64 MiB each time, so freed buffers are reused for the next page.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

KeepFreedMemory::~KeepFreedMemory()
{
    mallopt(M_TOP_PAD, 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The thresholds go back to 128 KiB, and malloc_trim hands unused heap memory back to the
    // system once the export is over.
    malloc_trim(0);
}

bool exportPdf(const PreparedReport& report, const QString& path, QString* error)
{
    // Lives until the function returns, covering both the writing and the file check that follows.
    const KeepFreedMemory keep;
    try {
        QPdfWriter writer(path);
        writer.setResolution(int(ReferenceDpi));
        writer.setPageLayout(pageLayoutOf(report));
        writer.setTitle(report.title);
        writer.setCreator(QCoreApplication::applicationName());
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = rsrepfilenotwritten.text().arg(path, QString());
            return false;
        }
        // Painting uses the writer's actual resolution, which is read back after setResolution, so
        // the millimetre layout lands at true size.
        const double dotsPerMm = writer.resolution() / MmPerInch;
        for (qsizetype i = 0; i < report.pages.size(); ++i) {
            // Every page but the first opens a new PDF page; the writer already has a first one.
            if (i > 0)
                writer.newPage();
            paintPage(painter, report.pages[i], dotsPerMm);
        }
        painter.end();
    } catch (const std::bad_alloc&) {
        if (error)
            *error = rsrepfilenotwritten.text().arg(path, rsrepoutputoutofmemory.text());
        return false;
    }
    // QPdfWriter reports no write failure of its own, so a missing or empty file counts as not
    // written.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        if (error)
            *error = rsrepfilenotwritten.text().arg(path, QString());
        return false;
    }
    return true;
}

}  // namespace platform::report
