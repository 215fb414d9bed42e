#pragma once

#include "ui/meeting/paper/CardGhost.h"

#include <QEasingCurve>
#include <QImage>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QTimer;

namespace velm {

class PointerQuery;

/// The card's snapshot in a frameless, click-through window that follows
/// the pointer and tilts with its speed: the ghost used where the paper
/// cannot be drawn. Its fly-back springs and its vanish run on the given
/// clock, ticked 120 times a second. Rectangles are global, in Qt's screen
/// coordinates; `grab` is in unit card coordinates with y from the bottom.
class LegacyCardGhost final : public WidgetBase, public CardGhost {
public:
    LegacyCardGhost(const QImage& snapshot, const QRectF& card, QPointF grab, std::function<double()> clock,
                    PointerQuery* pointer);
    ~LegacyCardGhost() override;

    void move(const QRectF& card) override;
    void flyBack(const QRectF& home, std::function<void()> completion) override;
    void vanish(std::function<void()> completion) override;
    void close() override;

    /// One step of the ghost's clock work; the ghost's own timer calls it.
    void tick();

    /// The window's place: the card grown on every side by grow().
    QRectF windowRect() const { return m_windowRect; }
    double grow() const { return m_grow; }
    double tilt() const { return m_tilt; }
    bool isFlying() const { return m_flying; }
    bool isFinished() const { return m_finished; }
    /// Seconds the fly-back springs take to settle; 0 before a fly-back.
    double flightDuration() const { return m_flightDuration; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeWindow(const QRectF& rect);
    void finish();
    QPointF velocity(double now, bool requireFresh) const;

    QImage m_snapshot;
    std::function<double()> m_clock;
    PointerQuery* m_pointer;
    QTimer* m_timer;
    QRectF m_card;        // latest card rectangle, global
    QPointF m_grab;       // y from the bottom
    double m_grow = 0;
    QRectF m_windowRect;
    std::deque<std::pair<double, QPointF>> m_samples;
    double m_tilt = 0;
    double m_tiltVelocity = 0;
    double m_lastTick = 0;
    double m_lastInput = 0;
    bool m_flying = false;
    bool m_finished = false;
    bool m_closed = false;
    double m_flightDuration = 0;
    std::function<void()> m_completion;

    // What paintEvent draws, in window coordinates.
    QPointF m_anchor;     // the grab point of the drawn card
    QSizeF m_size;
    double m_scale = 1;
    double m_opacity = 1;
    double m_shadowOpacity = 0.14;
    double m_shadowRadius = 12;
    double m_shadowOffset = 5; // downwards

    struct Animation {
        double from = 0, to = 0, velocity = 0;
    };
    std::optional<double> m_flightStart;
    Animation m_x, m_y, m_w, m_h, m_rotation, m_shadowOpacityAnim, m_shadowRadiusAnim, m_shadowOffsetAnim;
    std::optional<double> m_vanishStart;
    QEasingCurve m_vanishCurve;
};

} // namespace velm
