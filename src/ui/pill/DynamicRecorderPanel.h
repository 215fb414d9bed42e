#pragma once

#include "ui/motion/SpringMotionPanel.h"
#include "util/SnapPoint.h"

#include <QColor>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <functional>

namespace velm {

class CompositorStatus;
class GlassWindowShape;

class NotificationCenter;

/// The recorder pill's window: a 240 x 160 transparent panel that stays on
/// top without taking the focus. Tells a click from a 0.25 s hold that
/// drags the pill, follows the pointer during the drag, catches a release
/// lost outside the window, and snaps the pill to the nearest point. Reports
/// presses, drags and the nearest point on the bus. Main thread only.
class DynamicRecorderPanel : public SpringMotionPanel {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 250;
    /// What the window shows under the pill where no compositor draws it
    /// translucent: the dark of the pill's body, lit or not.
    static constexpr QColor kOpaqueBodyFill = QColor(14, 14, 15);
    static constexpr int kReleaseWatchMs = 50;
    static constexpr auto kPressBegan = "DynamicRecorderPanelPressBegan";
    static constexpr auto kPressEnded = "DynamicRecorderPanelPressEnded";
    static constexpr auto kDidStartDragging = "DynamicRecorderPanelDidStartDragging";
    static constexpr auto kDidEndDragging = "DynamicRecorderPanelDidEndDragging";
    static constexpr auto kNearestSnapUpdated = "DynamicRecorderNearestSnapUpdated";

    /// The available areas of the screens, in screen order.
    using ScreenAreas = std::function<QList<QRectF>()>;

    DynamicRecorderPanel(NotificationCenter& bus, ScreenAreas screens, QWidget* parent = nullptr);
    ~DynamicRecorderPanel() override;

    /// Puts `content` into the window, filling it.
    void setContent(QWidget* content);
    /// The point the pill would snap to now.
    std::optional<SnapPoint> nearestSnapPoint() const;
    /// Glides to the snap point whose window corner is (x, y), on a later
    /// turn; nothing when a new press has begun by then.
    void moveToSnapPoint(qreal x, qreal y);
    /// Cuts the window to `region` when there is no compositor (else clears it).
    /// Follows `status`: see-through with a compositor, else opaque and cut
    /// to the visible region.
    void followCompositor(CompositorStatus& status);
    /// What the pill draws, in window coordinates.
    void setVisibleRegion(const QRegion& region);
    bool drawsOpaque() const;

    bool isDraggingPanel() const { return m_dragging; }
    bool isUserInteracting() const { return m_interacting; }
    /// Reads whether the left button is down (the release watch); tests
    /// replace it to lose a release.
    void setButtonProbe(std::function<bool()> probe) { m_leftButtonDown = std::move(probe); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRegion m_visibleRegion;
    GlassWindowShape* m_shape = nullptr;
    void pressed(QPoint global);
    void released();
    void beginDrag();
    void endDrag();
    bool belongsHere(QObject* object) const;

    NotificationCenter& m_bus;
    ScreenAreas m_screens;
    QPointer<QWidget> m_content;
    bool m_dragging = false;
    bool m_interacting = false;
    bool m_finishedDragWithoutMouseUp = false;
    QPoint m_pressGlobal;
    QPoint m_pressWindowPos;
    QTimer m_holdTimer;
    QTimer m_releaseWatch;
    std::function<bool()> m_leftButtonDown;
};

} // namespace velm
