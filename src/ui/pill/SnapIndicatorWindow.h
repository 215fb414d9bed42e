#pragma once

#include "util/SnapPoint.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class CompositorStatus;
class GlassWindowShape;
class NotificationCenter;

/// A window that marks one snap point while the pill is dragged: the pill's
/// 144 x 40 outline where the pill would rest, drawn blue while that point is
/// the nearest. Main thread only.
class SnapIndicatorWindow : public WidgetBase {
    Q_OBJECT
public:
    /// `compositor` null: CompositorStatus::shared().
    SnapIndicatorWindow(const SnapPoint& point, NotificationCenter& bus, CompositorStatus* compositor = nullptr,
                        QWidget* parent = nullptr);

    SnapPoint snapPoint() const { return m_point; }
    /// Moves the mark to `point` (after a screen change); the highlight then
    /// compares against the new place.
    void setSnapPoint(const SnapPoint& point);
    bool isNearest() const { return m_nearest; }
    /// The mark's rectangle in the window.
    QRectF markRect() const;
    /// Cut to the mark and drawn over black (no compositor).
    bool drawsOpaque() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void nearestUpdated(const QVariant& object);

    SnapPoint m_point;
    bool m_nearest = false;
    GlassWindowShape* m_shape = nullptr;
};

} // namespace velm
