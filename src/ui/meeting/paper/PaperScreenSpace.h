#pragma once

#include <QPointF>
#include <QRectF>

namespace velm {

/// Converts between Qt's screens (y down) and the ghosts' sums (y up) by
/// mirroring about the virtual desktop's bottom edge; the mirror is its own
/// inverse, so one function serves both ways.
class PaperScreenSpace {
public:
    /// `desktop`: the virtual desktop in Qt's coordinates.
    explicit PaperScreenSpace(const QRectF& desktop)
        : m_bottom(desktop.y() + desktop.height())
    {
    }

    QPointF flip(QPointF p) const { return {p.x(), m_bottom - p.y()}; }
    QRectF flip(const QRectF& r) const { return {r.x(), m_bottom - (r.y() + r.height()), r.width(), r.height()}; }

private:
    double m_bottom;
};

} // namespace velm
