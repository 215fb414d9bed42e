/*
 * Places words left to right in a single pass, tracking the current line's position and tallest
 * word.
 */
#include "ui/content/WordFlow.h"

#include <algorithm>
#include <limits>

namespace velm::WordFlow {

Layout layout(const QList<Item>& items, qreal spacing, std::optional<qreal> proposedWidth)
{
    Layout result;
    result.size = QSizeF(0, 0);
    if (items.isEmpty())
        return result;
    const qreal limit = proposedWidth.value_or(std::numeric_limits<qreal>::infinity());
    qreal x = 0, y = 0, lineHeight = 0, widest = 0;
    for (const Item& item : items) {
        const qreal w = item.size.width(), h = item.size.height();
        // The x > 0 test keeps a line's first word in place however wide. With limit 80 and
        // spacing 5, two 40-wide words wrap, as 45 + 40 exceeds 80.
        if (x > 0 && (item.breaksLineBefore || x + w > limit)) {
            y += lineHeight;
            lineHeight = 0;
            x = 0;
        }
        result.frames.append(QRectF(x, y, w, h));
        lineHeight = std::max(lineHeight, h);
        x += w + spacing;
        // Leaves out the gap after the last word.
        widest = std::max(widest, x - spacing);
    }
    result.size = QSizeF(proposedWidth ? *proposedWidth : widest, y + lineHeight);
    return result;
}

} // namespace velm::WordFlow
