/*
 * Flows layout items left to right in lines at their preferred sizes. One routine, arrange, both
 * measures the height a width needs (heightForWidth) and places the items (setGeometry), so the
 * height measured and the height used always agree. The layout owns the items in its list and
 * deletes them when it goes; an item removed by takeAt passes to the caller. Gaps come from
 * spacing() or, when that is unset, from the parent widget's style.
 */
#include "platform/ui/FlowLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace platform {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    // Only items still in the list are deleted; one handed out by takeAt is the caller's.
    qDeleteAll(m_items);
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

void FlowLayout::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    // An index below 0 or past the end appends, so -1 or size()+3 both put the widget last;
    // invalidate makes the next geometry pass run arrange again.
    m_items.insert(index >= 0 && index <= m_items.size() ? index : m_items.size(), new QWidgetItem(widget));
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value() yields nullptr for an index out of range, which ends the loops that walk itemAt.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No expanding direction: items keep their preferred sizes and leftover space stays empty.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A dry run of arrange at that width with apply false measures without moving any item.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // Width and height are each the largest among the visible items, taken independently, so one
    // item alone on a line always fits.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The gap goes only between items: widths 40, 50 and 60 with gap 6 give 40+6+50+6+60 =
        // 162.
        width += (width > 0 ? gap(Qt::Horizontal) : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::gap(Qt::Orientation orientation) const
{
    // A negative spacing() means unset; then the style metric is used, 0 without a parent widget,
    // and negative metrics are clamped to 0.
    if (spacing() >= 0)
        return spacing();
    const QWidget* owner = parentWidget();
    if (!owner)
        return 0;
    const auto metric = orientation == Qt::Horizontal ? QStyle::PM_LayoutHorizontalSpacing : QStyle::PM_LayoutVerticalSpacing;
    return std::max(0, owner->style()->pixelMetric(metric, nullptr, owner));
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int across = gap(Qt::Horizontal);
    const int down = gap(Qt::Vertical);
    int top = area.top();
    QList<std::pair<QLayoutItem*, QSize>> line;
    int lineWidth = 0;
    int lineHeight = 0;
    const auto closeLine = [&] {
        if (apply) {
            int x = area.left();
            for (const auto& [item, size] : line) {
                item->setGeometry(QRect(QPoint(x, top + (lineHeight - size.height()) / 2), size));
                x += size.width() + across;
            }
        }
        // Each line adds its height plus the vertical gap, so one gap too many is counted after
        // the last line.
        top += lineHeight + down;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The size is held between the item's minimum and maximum, then its width is capped at the
        // area's width, so an item wider than the area takes a line of its own instead of running
        // past it.
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        size.setWidth(std::min(size.width(), area.width()));
        // A break comes only before an item on a non-empty line, so each line holds at least one
        // item. Width 100, gap 6: items 40 and 50 take 96; a third of 20 would need 122 and starts
        // a new line.
        if (!line.isEmpty() && lineWidth + across + size.width() > area.width())
            closeLine();
        lineWidth += (line.isEmpty() ? 0 : across) + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line.append({item, size});
    }
    if (!line.isEmpty())
        closeLine();
    const QMargins margins = contentsMargins();
    // That final gap is taken off; with no visible items top is still area.top() and the negative
    // result is clamped to 0. The margins removed from the area are added back.
    return std::max(0, top - down - area.top()) + margins.top() + margins.bottom();
}

} // namespace platform
