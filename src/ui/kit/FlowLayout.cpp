/*
 * Wraps items into rows with two separate passes over the same size hints: measure answers how
 * much room is needed, and place gives the corners that setGeometry applies. The size queries go
 * through measure or the hints alone and move nothing. The layout owns its items until takeAt
 * hands one out.
 */
#include "ui/kit/FlowLayout.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace velm {

FlowLayout::FlowLayout(qreal hspacing, qreal vspacing, QWidget* parent)
    : QLayout(parent), m_hspacing(hspacing), m_vspacing(vspacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop. Deleting a layout item does
    // not delete the widget it wraps.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

// The caller owns the returned item. An index out of range gives null and changes nothing.
QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSizeF FlowLayout::measure(qreal availableWidth) const
{
    // No sum exceeds infinity, so a negative width keeps everything on one row.
    const qreal available = availableWidth < 0 ? std::numeric_limits<qreal>::infinity() : availableWidth;
    qreal rowWidth = 0, rowHeight = 0, totalHeight = 0, widest = 0;
    for (QLayoutItem* item : m_items) {
        const QSize size = item->sizeHint();
        // The gap counts even on an empty row, as the placing pass never does:
        // a first item that only fits without it leaves an empty first row.
        if (rowWidth + size.width() + m_hspacing > available) {
            widest = std::max(widest, rowWidth);
            totalHeight += rowHeight + m_vspacing;
            rowWidth = size.width();
            rowHeight = size.height();
        } else {
            rowWidth += size.width() + (rowWidth > 0 ? m_hspacing : 0);
            rowHeight = std::max<qreal>(rowHeight, size.height());
        }
    }
    // The last row is not closed inside the loop, so its height is added here, without a gap
    // below.
    totalHeight += rowHeight;
    return QSizeF(std::max(widest, rowWidth), totalHeight);
}

QList<QPointF> FlowLayout::place(const QRectF& bounds) const
{
    QList<QPointF> corners;
    qreal x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        const QSize size = item->sizeHint();
        // Between 0 and 100 with gaps of 8, widths 40, 40 and 30 start at 0, 48 and, since 96 + 30
        // passes 100, at 0 on the next row. The test is not repeated after wrapping, so an item
        // wider than the bounds is placed anyway.
        if (x + size.width() > bounds.right()) {
            x = bounds.left();
            y += rowHeight + m_vspacing;
            rowHeight = 0;
        }
        corners.append(QPointF(x, y));
        x += size.width() + m_hspacing;
        rowHeight = std::max<qreal>(rowHeight, size.height());
    }
    return corners;
}

int FlowLayout::heightForWidth(int width) const
{
    // Rounded up, so a fractional gap does not cut off the last row.
    return int(std::ceil(measure(width).height()));
}

QSize FlowLayout::sizeHint() const
{
    const QSizeF size = measure(-1);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize FlowLayout::minimumSize() const
{
    // The largest hint in each direction: enough for any one item on a row of its own.
    QSize widest;
    for (QLayoutItem* item : m_items)
        widest = widest.expandedTo(item->sizeHint());
    return widest;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // A placing pass uses the bounds as a real right edge (QRect's right() is one short).
    const QRectF bounds(rect.x(), rect.y(), rect.width(), rect.height());
    const QList<QPointF> corners = place(bounds);
    // place returns one corner per item in list order, so the same index fits both lists.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QRect(corners[i].toPoint(), m_items[i]->sizeHint()));
}

} // namespace velm
