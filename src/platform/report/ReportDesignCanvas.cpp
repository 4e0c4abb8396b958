/*
 * Shows a report template as stacked strips, one per band, each a caption bar above a page-wide
 * area scaled by dotsPerMm, and edits the template's bands and objects with the mouse, keys and
 * clipboard. relayout rebuilds the strips whenever zoom or band heights change, and every mouse or
 * key action finds its band through these strips. The selection names one band and a list of
 * object indices, and the last index is the current object that gets handles and leads moves. A
 * drag records start rects in selection order on press; moves recompute from them, and release may
 * drop them into another band. Changes emit templateChanged, and edited marks an undoable step.
 */
#include "ReportDesignCanvas.h"

#include "ReportPainter.h"
#include "ReportStrings.h"
#include "ReportTemplateFile.h"
#include "ReportText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace platform::report {

namespace {

constexpr int CaptionHeight = 18;
constexpr int StripGap = 2;
constexpr int HandleSize = 6;
// Every placed, moved or resized coordinate snaps to this step in millimetres, and arrow keys move
// by it.
constexpr double Grid = 0.5;  // mm
constexpr double MinObjectSize = 1.0;
constexpr char ObjectsMimeType[] = "application/x-karvex-report-objects";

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
    // The detail header, data and footer kinds are labelled with the level taken from
    // bandDataLevel.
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
    // Strong focus lets the canvas receive the arrow, Delete and Escape keys. Mouse tracking lets
    // mouseMoveEvent set the cursor shape while no button is pressed.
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
    // Zoom is limited to 0.25 to 6 before relayout rebuilds the strips at the new scale.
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
        // Each band takes a caption of 18 px, then its area, then a 2 px gap. At 4 dots per mm, a
        // 20 mm first band gets captionTop 2, areaTop 20 and height 80, and the next strip starts
        // at 102. The area is at least 2 px high.
        Strip s{b.kind, y, y + CaptionHeight, std::max(2, int(std::lround(b.height * d)))};
        m_strips.append(s);
        y = s.areaTop + s.areaHeight + StripGap;
    }
    const int width = int(std::lround(m_report.pageSizeMm().width() * d));
    // The widget is 2 px wider than the page and at least 100 px high, so a template without bands
    // still has room to click.
    setFixedSize(width + 2, std::max(y, 100));
    select(m_selection);  // drops what is gone
    update();
}

double ReportDesignCanvas::printableWidth() const
{
    return std::max(0.0, m_report.pageSizeMm().width() - m_report.page.margins.left() - m_report.page.margins.right());
}

const ReportDesignCanvas::Strip* ReportDesignCanvas::strip(BandKind kind) const
{
    for (const Strip& s : m_strips)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

// The gap below an area still belongs to its strip, so every y from the first caption to the last
// gap maps to some band.
const ReportDesignCanvas::Strip* ReportDesignCanvas::stripAt(int y) const
{
    for (const Strip& s : m_strips)
        if (y >= s.captionTop && y < s.areaTop + s.areaHeight + StripGap)
            return &s;
    return nullptr;
}

QRectF ReportDesignCanvas::objectRectPx(const Strip& s, const ReportObject& o) const
{
    const double d = dotsPerMm();
    const QRectF r = o.rect.normalized();
    // Object rects are kept in mm relative to the band's printable left edge, so the left margin
    // is added before scaling. toBandMm is the inverse.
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
    const int current = selectedObject();
    return b && current >= 0 && current < b->objects.size() ? &b->objects[current] : nullptr;
}

Band* ReportDesignCanvas::currentBand()
{
    return m_selection.band ? m_report.band(*m_selection.band) : nullptr;
}

void ReportDesignCanvas::select(std::optional<BandKind> band, int object)
{
    DesignSelection selection{band, {}};
    if (object >= 0)
        selection.objects.append(object);
    select(selection);
}

void ReportDesignCanvas::select(const DesignSelection& wanted)
{
    DesignSelection selection;
    // An unknown band gives an empty selection. Indices that are out of range or repeated are
    // dropped and their order is kept, so the last valid one stays current.
    if (const Band* b = wanted.band ? m_report.band(*wanted.band) : nullptr) {
        selection.band = wanted.band;
        for (int index : wanted.objects)
            if (index >= 0 && index < b->objects.size() && !selection.objects.contains(index))
                selection.objects.append(index);
    }
    // Equal selections return early, so selectionChanged fires only on a real change.
    if (selection == m_selection)
        return;
    m_selection = selection;
    update();
    Q_EMIT selectionChanged();
}

void ReportDesignCanvas::toggleSelected(BandKind band, int object)
{
    if (m_selection.band != band) {
        select(band, object);
        return;
    }
    DesignSelection selection = m_selection;
    // A clicked object already in the selection is taken out; any other object is appended and so
    // becomes current.
    if (!selection.objects.removeAll(object))
        selection.objects.append(object);
    select(selection);
}

void ReportDesignCanvas::deleteSelected()
{
    Band* b = currentBand();
    if (!b)
        return;
    if (!m_selection.objects.isEmpty()) {
        QList<int> doomed = m_selection.objects;
        // Indices are removed from the highest down so that earlier ones stay valid: [1, 3]
        // removes 3 first, then 1. When no object is selected, the whole band is deleted instead.
        std::sort(doomed.begin(), doomed.end(), std::greater<>());
        for (int index : doomed)
            b->objects.removeAt(index);
        m_selection.objects.clear();
    } else {
        m_report.removeBand(b->kind);
        m_selection = {};
    }
    relayout();
    Q_EMIT selectionChanged();
    Q_EMIT templateChanged();
    Q_EMIT edited(QString());
}

void ReportDesignCanvas::copySelected()
{
    const Band* b = currentBand();
    if (!b || m_selection.objects.isEmpty())
        return;
    // The copied objects travel as a one-band template in XML under a private MIME type, in
    // ascending index order. The clipboard takes ownership of the QMimeData.
    ReportTemplate clip;
    Band& copied = clip.addBand(b->kind);
    QList<int> order = m_selection.objects;
    std::sort(order.begin(), order.end());
    for (int index : order)
        copied.objects.append(b->objects[index]);
    auto* data = new QMimeData;
    data->setData(QLatin1String(ObjectsMimeType), reportTemplateToXml(clip));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool ReportDesignCanvas::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ReportTemplate clip;
    // What comes from the clipboard is read like a template file: checked, never half-believed.
    if (!data || !data->hasFormat(QLatin1String(ObjectsMimeType))
        || !reportTemplateFromXml(clip, data->data(QLatin1String(ObjectsMimeType)), QString(), nullptr)
        || clip.bands().isEmpty())
        return false;
    const Band& source = clip.bands().first();
    // The target is the selected band, else an existing band of the copied kind, else the first
    // band. Only the clip's first band is pasted.
    std::optional<BandKind> target = m_selection.band;
    if (!target && m_report.band(source.kind))
        target = source.kind;
    if (!target && !m_report.bands().isEmpty())
        target = m_report.bands().first().kind;
    Band* b = target ? m_report.band(*target) : nullptr;
    if (!b || source.objects.isEmpty())
        return false;
    DesignSelection pasted{target, {}};
    for (ReportObject o : source.objects) {
        if (b->objects.size() >= MaxObjectsPerBand)
            break;
        // A copy over its original moves a little aside.
        const bool covers = std::any_of(b->objects.begin(), b->objects.end(),
                                        [&o](const ReportObject& other) { return other.rect == o.rect; });
        if (covers)
            o.rect.translate(2, 2);
        // Each pasted object is kept inside the target band and given a fresh name. Pasting stops
        // once the band holds MaxObjectsPerBand objects.
        o.rect = keptInside(o.rect, *b, o.type == ObjectType::Line, false);
        o.name = m_report.newObjectName(o.type);
        b->objects.append(o);
        pasted.objects.append(int(b->objects.size() - 1));
    }
    select(pasted);
    update();
    Q_EMIT templateChanged();
    Q_EMIT edited(QString());
    return true;
}

ReportDesignCanvas::Hit ReportDesignCanvas::hitTest(const QPoint& pos) const
{
    Hit hit;
    const int current = selectedObject();
    for (const Strip& s : m_strips) {
        // A strip is hit from its caption down to 2 px into its gap, so a strip's area bottom edge
        // can be grabbed from either side.
        if (pos.y() < s.captionTop || pos.y() > s.areaTop + s.areaHeight + StripGap / 2 + 1)
            continue;
        hit.band = s.kind;
        hit.mm = toBandMm(s, pos);
        // A point within 2 px of the area bottom grabs the band's height, unless an object is hit
        // there too.
        if (std::abs(pos.y() - (s.areaTop + s.areaHeight)) <= 2)
            hit.bandEdge = true;
        const Band* b = m_report.band(s.kind);
        // Topmost (last drawn) object first; the current one wins for its handles.
        for (qsizetype i = b->objects.size() - 1; i >= 0; --i) {
            // Objects are hit 3 px outside their drawn rect. The first hit from the top is kept,
            // and a lower object overrides it only when it is the current one.
            const QRectF r = objectRectPx(s, b->objects[i]).adjusted(-3, -3, 3, 3);
            if (!r.contains(pos))
                continue;
            const bool isCurrent = m_selection.band == s.kind && i == current;
            if (hit.object < 0 || isCurrent) {
                hit.object = int(i);
                hit.handle = 0;
                if (isCurrent) {
                    const QRectF o = objectRectPx(s, b->objects[i]);
                    // Handle bits are 1 left, 2 top, 4 right and 8 bottom, each within 4 px of the
                    // edge. Corners combine two bits, so 12 is bottom-right. Only the current
                    // object reports handles.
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
        // The first strip that contains the point decides the result; later strips are not
        // checked.
        return hit;
    }
    return hit;
}

double ReportDesignCanvas::snap(double mm)
{
    // For example, 3.26 mm becomes round(6.52) × 0.5 = 3.5 mm.
    return std::round(mm / Grid) * Grid;
}

QRectF ReportDesignCanvas::keptInside(QRectF rect, const Band& band, bool line, bool resizing) const
{
    // The room is the printable width by the band height, in band mm. A moved rect is shifted as a
    // whole: with a width of 190, a rect at x 180 and 20 wide gets dx -10 and lands at 170.
    const QRectF room(0, 0, printableWidth(), band.height);
    if (!resizing) {
        // Moved: shifted back inside as a whole, as far as it fits.
        const QRectF n = rect.normalized();
        double dx = 0;
        double dy = 0;
        if (n.right() > room.right())
            dx = room.right() - n.right();
        if (n.left() + dx < 0)
            dx = -n.left();
        if (n.bottom() > room.bottom())
            dy = room.bottom() - n.bottom();
        if (n.top() + dy < 0)
            dy = -n.top();
        rect.translate(dx, dy);
    }
    // What is still outside (a resized edge, an object larger than the room) ends at the edge.
    auto clampX = [&](double x) { return std::clamp(x, 0.0, room.right()); };
    auto clampY = [&](double y) { return std::clamp(y, 0.0, std::max(0.0, room.bottom())); };
    QRectF kept(QPointF(clampX(rect.left()), clampY(rect.top())), QPointF(clampX(rect.right()), clampY(rect.bottom())));
    // A line keeps its direction, because normalizing would swap its ends.
    return line ? kept : kept.normalized();
}

void ReportDesignCanvas::addObjectAt(BandKind kind, QPointF mm)
{
    Band* b = m_report.band(kind);
    if (!b || b->objects.size() >= MaxObjectsPerBand)
        return;
    ReportObject o;
    // This is only reached while an insert tool is set, and the tool is cleared after one
    // insertion.
    o.type = *m_tool;
    o.name = m_report.newObjectName(o.type);
    const double x = snap(mm.x());
    const double y = snap(mm.y());
    switch (o.type) {
    case ObjectType::Text:
        o.text = o.name;
        // The height fits the room below y but is at least 1 mm. For example, in an 8 mm band at y
        // 5, a text gets min(6, max(1, 3)) = 3 mm.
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
    o.rect = keptInside(o.rect, *b, o.type == ObjectType::Line, false);
    b->objects.append(o);
    setInsertTool(std::nullopt);
    select(kind, int(b->objects.size() - 1));
    Q_EMIT templateChanged();
    Q_EMIT edited(QString());
}

void ReportDesignCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitTest(event->position().toPoint());
    m_dragged = false;
    m_dropBand.reset();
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
        // The starting height is kept so that moves set height from it plus the pointer delta, not
        // step by step.
        m_dragStartHeight = currentBand()->height;
        return;
    }
    if (hit.object >= 0 && (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        toggleSelected(*hit.band, hit.object);
        return;
    }
    if (hit.object >= 0 && m_selection.band == hit.band && m_selection.objects.contains(hit.object)) {
        // A click on one of several selected objects keeps them and makes it the current one.
        DesignSelection selection = m_selection;
        selection.objects.removeAll(hit.object);
        selection.objects.append(hit.object);
        select(selection);
    } else {
        select(*hit.band, hit.object);
    }
    // Start rects are recorded in selection order; their last entry is the current object, which
    // moveSelection and the resize code use as the lead.
    if (currentObject()) {
        m_drag = hit.handle ? Drag::Resize : Drag::Move;
        m_dragHandle = hit.handle;
        m_dragStartMm = hit.mm;
        m_dragStartRects.clear();
        for (int index : m_selection.objects)
            m_dragStartRects.append(currentBand()->objects[index].rect);
    }
}

void ReportDesignCanvas::moveSelection(QPointF delta)
{
    Band* b = currentBand();
    if (!b || m_dragStartRects.size() != m_selection.objects.size())
        return;
    // The current object lands on the grid; the others keep their distance to it.
    const QRectF& lead = m_dragStartRects.last();
    // The lead's new top-left is snapped and the same step moves all the others. With the lead at
    // x 10.2 and delta 3.1, snap(13.3) = 13.5 gives a step of 3.3.
    QPointF step = QPointF(snap(lead.x() + delta.x()), snap(lead.y() + delta.y())) - lead.topLeft();
    QRectF group;
    for (const QRectF& r : m_dragStartRects)
        group = group.isNull() ? r.normalized() : group.united(r.normalized());
    // The step is clamped by the bounding rect of the whole group, so the group stops as one at
    // the band edge and keeps its spacing.
    const QRectF keptGroup = keptInside(group.translated(step), *b, false, false);
    step += keptGroup.topLeft() - group.translated(step).topLeft();
    if (m_dropBand)
        step.setY(delta.y());  // over another band: the objects follow the pointer there
    for (qsizetype i = 0; i < m_selection.objects.size(); ++i)
        b->objects[m_selection.objects[i]].rect = m_dragStartRects[i].translated(step);
}

void ReportDesignCanvas::dropIntoBand(BandKind targetKind, QPointF pointerMm)
{
    Band* source = currentBand();
    Band* target = m_report.band(targetKind);
    if (!source || !target || source == target)
        return;
    QList<int> order = m_selection.objects;
    std::sort(order.begin(), order.end());
    QList<ReportObject> moving;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (target->objects.size() + moving.size() >= MaxObjectsPerBand)
            break;
        ReportObject o = source->objects[order[i]];
        // m_dragStartRects follows selection order while order is sorted, hence the indexOf
        // lookup.
        const QRectF start = m_dragStartRects[m_selection.objects.indexOf(order[i])];
        // The point where the object was taken stays under the pointer.
        o.rect.moveTop(snap(pointerMm.y() - (m_dragStartMm.y() - start.top())));
        o.rect = keptInside(o.rect, *target, o.type == ObjectType::Line, false);
        moving.append(o);
    }
    // Only the first moving.size() indices in sorted order moved, so those are removed from the
    // highest down to keep the lower ones valid.
    for (qsizetype i = moving.size() - 1; i >= 0; --i)
        source->objects.removeAt(order[i]);
    DesignSelection moved{targetKind, {}};
    for (const ReportObject& o : moving) {
        target->objects.append(o);
        moved.objects.append(int(target->objects.size() - 1));
    }
    select(moved);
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
    const Strip* s = m_selection.band ? strip(*m_selection.band) : nullptr;
    Band* b = currentBand();
    if (!s || !b)
        return;
    const QPointF mm = toBandMm(*s, pos);
    const QPointF delta = mm - m_dragStartMm;
    if (m_drag == Drag::BandHeight) {
        // The band height stays between 1 mm and MaxPageLength, and relayout rebuilds the strips
        // below it.
        b->height = std::clamp(snap(m_dragStartHeight + delta.y()), 1.0, MaxPageLength);
        m_dragged = true;
        relayout();
        Q_EMIT templateChanged();
        return;
    }
    ReportObject* o = currentObject();
    if (!o)
        return;
    // The rects are compared before and after, so templateChanged and m_dragged follow only a real
    // change.
    const QList<QRectF> before = [&] {
        QList<QRectF> rects;
        for (int index : m_selection.objects)
            rects.append(b->objects[index].rect);
        return rects;
    }();
    if (m_drag == Drag::Move) {
        const Strip* under = stripAt(pos.y());
        const std::optional<BandKind> drop =
            under && under->kind != s->kind ? std::optional<BandKind>(under->kind) : std::nullopt;
        if (drop != m_dropBand) {
            m_dropBand = drop;
            m_dragged = true;
            update();
        }
        moveSelection(delta);
    } else {
        // A resize starts from the current object's start rect each time. A rect that is not a
        // line is normalized and kept at least 1 mm wide and high before clamping.
        QRectF r = m_dragStartRects.last();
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
        o->rect = keptInside(r, *b, line, true);
    }
    QList<QRectF> after;
    for (int index : m_selection.objects)
        after.append(b->objects[index].rect);
    if (after != before) {
        m_dragged = true;
        update();
        Q_EMIT templateChanged();
    }
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Move && m_dropBand) {
        const BandKind target = *m_dropBand;
        m_dropBand.reset();
        if (const Strip* s = strip(target))
            dropIntoBand(target, toBandMm(*s, event->position().toPoint()));
        update();
    }
    // m_dragged tells a drag that changed something from a plain click, so a click alone creates
    // no edit step.
    if (drag != Drag::None && m_dragged) {
        Q_EMIT selectionChanged();  // the property panel shows the new geometry
        Q_EMIT edited(QString());
    }
}

void ReportDesignCanvas::nudge(double dx, double dy, bool resize)
{
    Band* b = currentBand();
    ReportObject* o = currentObject();
    if (!o)
        return;
    if (resize) {
        const bool line = o->type == ObjectType::Line;
        o->rect.setSize(QSizeF(std::max(MinObjectSize, o->rect.width() + dx),
                               std::max(line ? 0.0 : MinObjectSize, o->rect.height() + dy)));
        o->rect = keptInside(o->rect, *b, line, true);
    } else {
        // The start rects are reset to the current rects and the drop band is set aside for the
        // call, so moveSelection clamps the vertical step as well instead of following a pointer.
        m_dragStartRects.clear();
        for (int index : m_selection.objects)
            m_dragStartRects.append(b->objects[index].rect);
        const std::optional<BandKind> drop = std::exchange(m_dropBand, std::nullopt);
        moveSelection(QPointF(dx, dy));
        m_dropBand = drop;
    }
    update();
    Q_EMIT templateChanged();
    Q_EMIT selectionChanged();
    Q_EMIT edited(QStringLiteral("nudge"));
}

void ReportDesignCanvas::keyPressEvent(QKeyEvent* event)
{
    // Shift with an arrow key resizes the current object by one grid step instead of moving the
    // selection.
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
    // Keys not handled here, including Escape with no insert tool, go on to QWidget.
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
        const bool selected = m_selection.band == s.kind;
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
        // The band's top in mm places every box at its canvas position, so paintPage draws objects
        // exactly as a prepared page and clipping keeps them inside the area.
        const double bandTopMm = s.areaTop / d;
        for (const ReportObject& o : b->objects) {
            PlacedBox& box =
                page.boxes.emplace_back(placedBox(o, boxLookOf(o), s.kind, QPointF(margins.left(), bandTopMm)));
            if (o.type == ObjectType::Text)
                box.setLines(objectLines(o, o.text));
        }
        p.save();
        p.setClipRect(area);
        paintPage(p, page, d);
        for (qsizetype i = 0; i < b->objects.size(); ++i) {
            const ReportObject& o = b->objects[i];
            const QRectF r = objectRectPx(s, o);
            // Objects that would otherwise be invisible get guide outlines: a picture without
            // image data shows its field or name, and unframed texts and rects get a dotted frame.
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
        if (m_dropBand == s.kind) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(area.adjusted(1, 1, -1, -1));
        }
        if (!selected)
            continue;
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        for (int index : m_selection.objects)
            if (index >= 0 && index < b->objects.size())
                p.drawRect(objectRectPx(s, b->objects[index]));
        // The current object gets eight filled handles at its corners and edge midpoints, matching
        // the edges that hitTest recognizes.
        if (const int current = selectedObject(); current >= 0 && current < b->objects.size()) {
            const QRectF r = objectRectPx(s, b->objects[current]);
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
