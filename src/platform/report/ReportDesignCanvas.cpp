#include "ReportDesignCanvas.h"

#include "ReportPainter.h"
#include "ReportStrings.h"
#include "ReportText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace platform::report {

namespace {

constexpr int CaptionHeight = 18;
constexpr int StripGap = 2;
constexpr int HandleSize = 6;
constexpr double Grid = 0.5;  // mm
constexpr double MinObjectSize = 1.0;

}  // namespace

QString bandKindLabel(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return rsbandreporttitle;
    case BandKind::PageHeader:
        return rsbandpageheader;
    case BandKind::MasterHeader:
        return rsbandmasterheader;
    case BandKind::MasterData:
        return rsbandmasterdata;
    case BandKind::MasterFooter:
        return rsbandmasterfooter;
    case BandKind::PageFooter:
        return rsbandpagefooter;
    case BandKind::ReportSummary:
        return rsbandreportsummary;
    default:
        break;
    }
    const int level = bandDataLevel(kind);
    if (isHeaderBand(kind))
        return rsbanddetailheader.text().arg(level);
    if (isFooterBand(kind))
        return rsbanddetailfooter.text().arg(level);
    return rsbanddetaildata.text().arg(level);
}

ReportDesignCanvas::ReportDesignCanvas(ReportTemplate& report, QWidget* parent) : QWidget(parent), m_report(report)
{
    setObjectName("DesignCanvas");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    relayout();
}

double ReportDesignCanvas::dotsPerMm() const
{
    return m_zoom * logicalDpiX() / MmPerInch;
}

void ReportDesignCanvas::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 6.0);
    relayout();
}

void ReportDesignCanvas::setInsertTool(std::optional<ObjectType> tool)
{
    m_tool = tool;
    setCursor(tool ? Qt::CrossCursor : Qt::ArrowCursor);
}

void ReportDesignCanvas::relayout()
{
    m_strips.clear();
    const double d = dotsPerMm();
    int y = StripGap;
    for (const Band& b : m_report.bands()) {
        Strip s{b.kind, y, y + CaptionHeight, std::max(2, int(std::lround(b.height * d)))};
        m_strips.append(s);
        y = s.areaTop + s.areaHeight + StripGap;
    }
    const int width = int(std::lround(m_report.pageSizeMm().width() * d));
    setFixedSize(width + 2, std::max(y, 100));
    if (m_band && !m_report.band(*m_band))
        select(std::nullopt);
    update();
}

const ReportDesignCanvas::Strip* ReportDesignCanvas::strip(BandKind kind) const
{
    for (const Strip& s : m_strips)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

QRectF ReportDesignCanvas::objectRectPx(const Strip& s, const ReportObject& o) const
{
    const double d = dotsPerMm();
    const QRectF r = o.rect.normalized();
    return QRectF((m_report.page.margins.left() + r.x()) * d, s.areaTop + r.y() * d, r.width() * d, r.height() * d);
}

QPointF ReportDesignCanvas::toBandMm(const Strip& s, const QPoint& pos) const
{
    const double d = dotsPerMm();
    return {pos.x() / d - m_report.page.margins.left(), (pos.y() - s.areaTop) / d};
}

QRect ReportDesignCanvas::bandArea(BandKind kind) const
{
    const Strip* s = strip(kind);
    return s ? QRect(0, s->areaTop, width(), s->areaHeight) : QRect();
}

QRect ReportDesignCanvas::objectArea(BandKind kind, int object) const
{
    const Strip* s = strip(kind);
    const Band* b = m_report.band(kind);
    if (!s || !b || object < 0 || object >= b->objects.size())
        return {};
    return objectRectPx(*s, b->objects[object]).toAlignedRect();
}

ReportObject* ReportDesignCanvas::currentObject()
{
    Band* b = currentBand();
    return b && m_object >= 0 && m_object < b->objects.size() ? &b->objects[m_object] : nullptr;
}

Band* ReportDesignCanvas::currentBand()
{
    return m_band ? m_report.band(*m_band) : nullptr;
}

void ReportDesignCanvas::select(std::optional<BandKind> band, int object)
{
    if (band == m_band && object == m_object)
        return;
    m_band = band;
    m_object = band ? object : -1;
    update();
    Q_EMIT selectionChanged();
}

void ReportDesignCanvas::deleteSelected()
{
    Band* b = currentBand();
    if (!b)
        return;
    if (m_object >= 0 && m_object < b->objects.size()) {
        b->objects.removeAt(m_object);
        m_object = -1;
    } else {
        m_report.removeBand(b->kind);
        m_band.reset();
        m_object = -1;
    }
    relayout();
    Q_EMIT selectionChanged();
    Q_EMIT templateChanged();
}

ReportDesignCanvas::Hit ReportDesignCanvas::hitTest(const QPoint& pos) const
{
    Hit hit;
    for (const Strip& s : m_strips) {
        if (pos.y() < s.captionTop || pos.y() > s.areaTop + s.areaHeight + StripGap / 2 + 1)
            continue;
        hit.band = s.kind;
        hit.mm = toBandMm(s, pos);
        if (std::abs(pos.y() - (s.areaTop + s.areaHeight)) <= 2)
            hit.bandEdge = true;
        const Band* b = m_report.band(s.kind);
        // Topmost (last drawn) object first; the selected one wins for its handles.
        for (qsizetype i = b->objects.size() - 1; i >= 0; --i) {
            const QRectF r = objectRectPx(s, b->objects[i]).adjusted(-3, -3, 3, 3);
            if (!r.contains(pos))
                continue;
            if (hit.object < 0 || (m_band == s.kind && i == m_object)) {
                hit.object = int(i);
                hit.handle = 0;
                if (m_band == s.kind && i == m_object) {
                    const QRectF o = objectRectPx(s, b->objects[i]);
                    if (std::abs(pos.x() - o.left()) <= HandleSize / 2 + 1)
                        hit.handle |= 1;
                    if (std::abs(pos.y() - o.top()) <= HandleSize / 2 + 1)
                        hit.handle |= 2;
                    if (std::abs(pos.x() - o.right()) <= HandleSize / 2 + 1)
                        hit.handle |= 4;
                    if (std::abs(pos.y() - o.bottom()) <= HandleSize / 2 + 1)
                        hit.handle |= 8;
                }
            }
        }
        if (hit.object >= 0)
            hit.bandEdge = false;
        return hit;
    }
    return hit;
}

double ReportDesignCanvas::snap(double mm)
{
    return std::round(mm / Grid) * Grid;
}

void ReportDesignCanvas::addObjectAt(BandKind kind, QPointF mm)
{
    Band* b = m_report.band(kind);
    if (!b || b->objects.size() >= MaxObjectsPerBand)
        return;
    ReportObject o;
    o.type = *m_tool;
    o.name = m_report.newObjectName(o.type);
    const double areaWidth = m_report.pageSizeMm().width() - m_report.page.margins.left()
        - m_report.page.margins.right();
    const double x = std::clamp(snap(mm.x()), 0.0, std::max(0.0, areaWidth - 5));
    const double y = std::clamp(snap(mm.y()), 0.0, std::max(0.0, b->height - 1));
    switch (o.type) {
    case ObjectType::Text:
        o.text = o.name;
        o.rect = QRectF(x, y, 40, std::min(6.0, std::max(MinObjectSize, b->height - y)));
        break;
    case ObjectType::Line:
        o.rect = QRectF(x, y, 40, 0);
        break;
    case ObjectType::Rect:
        o.frameSides = FrameAll;
        o.rect = QRectF(x, y, 30, std::min(10.0, std::max(MinObjectSize, b->height - y)));
        break;
    case ObjectType::Picture:
        o.rect = QRectF(x, y, 20, std::min(20.0, std::max(MinObjectSize, b->height - y)));
        break;
    }
    b->objects.append(o);
    setInsertTool(std::nullopt);
    select(kind, int(b->objects.size() - 1));
    Q_EMIT templateChanged();
}

void ReportDesignCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitTest(event->position().toPoint());
    m_dragged = false;
    if (!hit.band) {
        select(std::nullopt);
        return;
    }
    if (m_tool) {
        addObjectAt(*hit.band, hit.mm);
        return;
    }
    if (hit.bandEdge) {
        select(*hit.band, -1);
        m_drag = Drag::BandHeight;
        m_dragStartMm = hit.mm;
        m_dragStartHeight = currentBand()->height;
        return;
    }
    select(*hit.band, hit.object);
    if (ReportObject* o = currentObject()) {
        m_drag = hit.handle ? Drag::Resize : Drag::Move;
        m_dragHandle = hit.handle;
        m_dragStartMm = hit.mm;
        m_dragStartRect = o->rect;
    }
}

void ReportDesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None) {
        const Hit hit = hitTest(pos);
        if (m_tool)
            setCursor(Qt::CrossCursor);
        else if (hit.bandEdge)
            setCursor(Qt::SizeVerCursor);
        else if (hit.handle == 1 || hit.handle == 4)
            setCursor(Qt::SizeHorCursor);
        else if (hit.handle == 2 || hit.handle == 8)
            setCursor(Qt::SizeVerCursor);
        else if (hit.handle == 3 || hit.handle == 12)
            setCursor(Qt::SizeFDiagCursor);
        else if (hit.handle == 6 || hit.handle == 9)
            setCursor(Qt::SizeBDiagCursor);
        else
            setCursor(Qt::ArrowCursor);
        return;
    }
    const Strip* s = m_band ? strip(*m_band) : nullptr;
    Band* b = currentBand();
    if (!s || !b)
        return;
    const QPointF mm = toBandMm(*s, pos);
    const QPointF delta = mm - m_dragStartMm;
    if (m_drag == Drag::BandHeight) {
        b->height = std::clamp(snap(m_dragStartHeight + delta.y()), 1.0, MaxPageLength);
        m_dragged = true;
        relayout();
        Q_EMIT templateChanged();
        return;
    }
    ReportObject* o = currentObject();
    if (!o)
        return;
    QRectF r = m_dragStartRect;
    if (m_drag == Drag::Move) {
        r.moveTo(snap(r.x() + delta.x()), snap(r.y() + delta.y()));
        const QRectF n = r.normalized();
        // Objects stay inside their band.
        const double top = std::clamp(n.top(), 0.0, std::max(0.0, b->height - n.height()));
        r.translate(0, top - n.top());
    } else {
        const bool line = o->type == ObjectType::Line;
        if (m_dragHandle & 1)
            r.setLeft(snap(r.left() + delta.x()));
        if (m_dragHandle & 2)
            r.setTop(snap(r.top() + delta.y()));
        if (m_dragHandle & 4)
            r.setRight(snap(r.right() + delta.x()));
        if (m_dragHandle & 8)
            r.setBottom(snap(r.bottom() + delta.y()));
        if (!line)
            r = QRectF(r.normalized().topLeft(),
                       QSizeF(std::max(MinObjectSize, r.normalized().width()),
                              std::max(MinObjectSize, r.normalized().height())));
    }
    if (r != o->rect) {
        o->rect = r;
        m_dragged = true;
        update();
        Q_EMIT templateChanged();
    }
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    if (m_drag != Drag::None && m_dragged)
        Q_EMIT selectionChanged();  // the property panel shows the new geometry
    m_drag = Drag::None;
}

void ReportDesignCanvas::nudge(double dx, double dy, bool resize)
{
    ReportObject* o = currentObject();
    if (!o)
        return;
    if (resize)
        o->rect.setSize(QSizeF(std::max(MinObjectSize, o->rect.width() + dx),
                               std::max(o->type == ObjectType::Line ? 0.0 : MinObjectSize, o->rect.height() + dy)));
    else
        o->rect.translate(dx, dy);
    update();
    Q_EMIT templateChanged();
    Q_EMIT selectionChanged();
}

void ReportDesignCanvas::keyPressEvent(QKeyEvent* event)
{
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Delete:
        deleteSelected();
        return;
    case Qt::Key_Left:
        nudge(-Grid, 0, resize);
        return;
    case Qt::Key_Right:
        nudge(Grid, 0, resize);
        return;
    case Qt::Key_Up:
        nudge(0, -Grid, resize);
        return;
    case Qt::Key_Down:
        nudge(0, Grid, resize);
        return;
    case Qt::Key_Escape:
        if (m_tool) {
            setInsertTool(std::nullopt);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void ReportDesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const double d = dotsPerMm();
    const QMarginsF& margins = m_report.page.margins;
    const double pageWidth = m_report.pageSizeMm().width();
    for (const Strip& s : m_strips) {
        const Band* b = m_report.band(s.kind);
        const bool selected = m_band == s.kind;
        const QRect caption(0, s.captionTop, width(), CaptionHeight);
        p.fillRect(caption, selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
        p.setPen(selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::WindowText));
        QString flags;
        if (b->canGrow)
            flags += QStringLiteral(" ↕");
        if (b->printOnEveryPage && isHeaderBand(b->kind))
            flags += QStringLiteral(" ⟳");
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   bandKindLabel(s.kind) + QStringLiteral(": ") + b->name + flags);
        const QRect area(0, s.areaTop, int(std::lround(pageWidth * d)), s.areaHeight);
        p.fillRect(area, Qt::white);
        p.setPen(QPen(QColor(200, 200, 255), 0, Qt::DotLine));
        p.drawLine(QPointF(margins.left() * d, area.top()), QPointF(margins.left() * d, area.bottom()));
        p.drawLine(QPointF((pageWidth - margins.right()) * d, area.top()),
                   QPointF((pageWidth - margins.right()) * d, area.bottom()));

        // Objects drawn as the prepared report draws them, texts as written.
        PreparedPage page;
        const double bandTopMm = s.areaTop / d;
        for (const ReportObject& o : b->objects)
            page.boxes.append(placedBox(o, s.kind, QPointF(margins.left(), bandTopMm), o.text));
        p.save();
        p.setClipRect(area);
        paintPage(p, page, d);
        for (qsizetype i = 0; i < b->objects.size(); ++i) {
            const ReportObject& o = b->objects[i];
            const QRectF r = objectRectPx(s, o);
            if (o.type == ObjectType::Picture && o.imageData.isEmpty()) {
                p.setPen(QPen(Qt::gray, 0, Qt::DashLine));
                p.drawRect(r);
                p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, o.imageField.isEmpty() ? o.name : o.imageField);
            } else if ((o.type == ObjectType::Text && !o.frameSides) || o.type == ObjectType::Rect) {
                p.setPen(QPen(QColor(170, 170, 170), 0, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
        }
        p.restore();
        if (selected && m_object >= 0 && m_object < b->objects.size()) {
            const QRectF r = objectRectPx(s, b->objects[m_object]);
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            p.setPen(Qt::NoPen);
            p.setBrush(palette().color(QPalette::Highlight));
            for (QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(),
                              QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()),
                              QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y())})
                p.drawRect(QRectF(c - QPointF(HandleSize / 2.0, HandleSize / 2.0), QSizeF(HandleSize, HandleSize)));
        }
    }
}

}  // namespace platform::report
