#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// Laid over a notes pane: dims it while the meeting is locked (the window's
/// own colour painted over it, so that the pane shows at the locked opacity)
/// and brightens it briefly on each lock pulse (a white wash). Mouse events
/// pass through to the pane below. Main thread only.
class MeetingLockOverlay : public WidgetBase {
    Q_OBJECT
public:
    using Clock = std::function<double()>; ///< Seconds, monotonic.

    /// `clock` times the dim change and the flash (none: the steady clock).
    explicit MeetingLockOverlay(QWidget* parent = nullptr, Clock clock = {});

    /// Dims or brightens the pane; eased over 0.5 s unless `animated` is false.
    void setLocked(bool locked, bool animated);
    /// Starts the flash again from nothing.
    void pulse();

    /// The pane's opacity now (0.55 to 1).
    double paneOpacity() const;
    /// The white wash's strength now (0 to the flash peak).
    double flashStrength() const;

    static constexpr double kDimSeconds = 0.5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double now() const;
    void tick();

    Clock m_clock;
    QTimer m_timer;
    double m_fromOpacity = 1;
    double m_toOpacity = 1;
    double m_dimStart = -1;
    double m_flashStart = -1;
};

} // namespace velm
