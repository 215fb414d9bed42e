#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace velm {

/// The mark at the end of a button that opens a pop-up list: one plain
/// down-pointing chevron, as pop-up buttons read on Linux desktops (not a
/// stacked up-down pair).
namespace PopUpIndicator {

/// The symbol drawn, from the kit's icon table.
QString symbolName();
/// Draws the chevron centred in `rect` (the shorter side is its size).
void paint(QPainter& painter, const QRectF& rect, const QColor& color);

} // namespace PopUpIndicator

} // namespace velm
