/*
 * Leaves the drawing to `SymbolIcons`, with `symbolName` as the one place that names the symbol.
 */
#include "ui/kit/PopUpIndicator.h"

#include "ui/kit/SymbolIcons.h"

namespace velm::PopUpIndicator {

QString symbolName()
{
    return QStringLiteral("chevron.down");
}

void paint(QPainter& painter, const QRectF& rect, const QColor& color)
{
    SymbolIcons::paint(painter, rect, symbolName(), color);
}

} // namespace velm::PopUpIndicator
