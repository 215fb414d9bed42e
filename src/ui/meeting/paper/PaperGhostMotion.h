#pragma once

#include "ui/meeting/paper/PaperGhostGeometry.h"
#include "ui/meeting/paper/PaperSheet.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

namespace velm {

class PointerQuery;

/// The paper ghost's life apart from its window: the sheet, its clock, the
/// window's place and when the ghost is stranded, has landed or has
/// vanished. Rectangles and points are in screen points with y up (the
/// window converts Qt's screens once); times come from `clock`, seconds.
/// Each completion and the stranded callback run at most once. Main thread only.
class PaperGhostMotion {
public:
    enum class Tick {
        Draw,     // draw a frame of sheet() with look() at windowOrigin()
        Gone,     // the ghost has ended: hide the window, draw no more
    };

    PaperGhostMotion(const QRectF& card, QPointF grab, std::function<double()> clock, PointerQuery* pointer,
                     double devicePixelRatio);

    std::function<void()> onStranded;

    void move(const QRectF& card);
    void flyBack(const QRectF& home, std::function<void()> completion);
    void vanish(std::function<void()> completion);
    void close();

    /// Once per display refresh.
    Tick tick();
    /// The fly-back's end when the landing test never passes: finishes
    /// the flight once 2 s have passed since it began.
    void checkFlightFallback();

    const PaperSheet& sheet() const { return m_sheet; }
    double margin() const { return m_margin; }
    double side() const { return m_side; }
    /// The window's bottom-left corner, moved only when the hand leaves the margin band.
    QPointF windowOrigin() const { return m_windowOrigin; }
    /// The hand's place in the window, points from its bottom-left.
    QPointF handInWindow() const;
    GhostFrameLook look() const;
    double vanishProgress() const;
    bool isFlying() const { return m_sheet.flightTarget.has_value(); }
    bool isVanishing() const { return m_vanishStart.has_value(); }
    bool isGone() const { return m_gone; }
    void setDevicePixelRatio(double ratio) { m_ratio = ratio; }

    static constexpr int kColumns = 25;
    static constexpr int kRows = 33;
    static constexpr double kStrandedAfter = 1.0;
    static constexpr double kFlightFallback = 2.0;

private:
    void finishFlight();
    void placeWindow();

    std::function<double()> m_clock;
    PointerQuery* m_pointer;
    double m_ratio;
    QPointF m_grab;
    QSizeF m_liftedSize;
    PaperSheet m_sheet;
    double m_margin;
    double m_side;
    QPointF m_windowOrigin;
    double m_started;
    double m_lastTick;
    double m_lastInput;
    std::optional<double> m_flightStart;
    std::function<void()> m_flightCompletion;
    std::optional<double> m_vanishStart;
    std::function<void()> m_vanishCompletion;
    bool m_gone = false;
};

} // namespace velm
