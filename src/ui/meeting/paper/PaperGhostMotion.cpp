/*
 * Runs a ghost from lift to its end, driven by tick(). move() feeds the hand to the sheet during
 * the drag; after that either flyBack() or vanish() takes over, and each keeps the other from
 * starting. tick() steps the sheet, places the window again and checks for the ends: timed out,
 * stranded, vanished or landed. Once m_gone is set, move(), flyBack() and vanish() do nothing, and
 * a completion passed to them is dropped without being called.
 */
#include "ui/meeting/paper/PaperGhostMotion.h"

#include "platform/PointerQuery.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr double kGhostVanishSeconds = 0.2;

} // namespace

PaperGhostMotion::PaperGhostMotion(const QRectF& card, QPointF grab, std::function<double()> clock,
                                   PointerQuery* pointer, double devicePixelRatio)
    : m_clock(std::move(clock))
    , m_pointer(pointer)
    , m_ratio(devicePixelRatio)
    , m_grab(std::clamp(grab.x(), 0.0, 1.0), std::clamp(grab.y(), 0.0, 1.0))
    , m_liftedSize(card.size())
    , m_sheet(kColumns, kRows, QVector2D(float(card.width()), float(card.height())),
              QVector2D(float(m_grab.x()), float(m_grab.y())))
    , m_margin(PaperGhostGeometry::margin(card.width(), card.height()))
    , m_side(PaperGhostGeometry::side(m_margin))
{
    // The sheet gets times counted from m_started, so its first sample is at 0.
    m_started = m_lastTick = m_lastInput = m_clock();
    const QPointF hand = PaperGhostGeometry::handOf(card, m_grab);
    m_windowOrigin = hand - QPointF(m_side / 2, m_side / 2);
    m_sheet.moveHand(QVector2D(hand), 0);
    placeWindow();
}

QPointF PaperGhostMotion::handInWindow() const { return m_sheet.hand.toPointF() - m_windowOrigin; }

void PaperGhostMotion::placeWindow()
{
    m_windowOrigin =
        PaperGhostGeometry::windowOrigin(m_windowOrigin, m_sheet.hand.toPointF(), m_margin, m_side, m_ratio);
}

void PaperGhostMotion::move(const QRectF& card)
{
    if (isFlying() || isVanishing() || m_gone)
        return;
    const double now = m_clock();
    m_lastInput = now;
    m_sheet.moveHand(QVector2D(PaperGhostGeometry::handOf(card, m_grab)), now - m_started);
}

void PaperGhostMotion::flyBack(const QRectF& home, std::function<void()> completion)
{
    if (isVanishing() || m_gone)
        return;
    const double now = m_clock();
    m_lastInput = now;
    // A card lifted at 220 points wide with a home 200 wide flies to scale 0.909; a zero width
    // keeps scale 1 rather than dividing by it.
    const float scaleTarget = m_liftedSize.width() > 0 ? float(home.width() / m_liftedSize.width()) : 1.f;
    m_sheet.startFlight(QVector2D(PaperGhostGeometry::handOf(home, m_grab)), scaleTarget);
    // A later fly-back replaces an earlier one's completion, which never runs.
    m_flightCompletion = std::move(completion);
    m_flightStart = now;
}

void PaperGhostMotion::vanish(std::function<void()> completion)
{
    if (isFlying() || isVanishing() || m_gone)
        return;
    m_vanishStart = m_clock();
    m_vanishCompletion = std::move(completion);
}

void PaperGhostMotion::close() { m_gone = true; }

void PaperGhostMotion::finishFlight()
{
    if (!m_flightCompletion)
        return;
    // The completion is moved out and cleared, and m_gone set, before the call, so a callback that
    // comes back into this object cannot run it twice.
    auto completion = std::move(m_flightCompletion);
    m_flightCompletion = nullptr;
    m_gone = true;
    completion();
}

void PaperGhostMotion::checkFlightFallback()
{
    if (m_flightStart && m_clock() - *m_flightStart >= kFlightFallback)
        finishFlight();
}

PaperGhostMotion::Tick PaperGhostMotion::tick()
{
    // A pending flight may still finish by its fallback after close().
    checkFlightFallback();
    if (m_gone)
        return Tick::Gone;
    const double now = m_clock();
    if (!isFlying() && !isVanishing()) {
        const auto state = m_pointer ? m_pointer->query() : std::nullopt;
        // Without a pointer service or an answer from it the ghost is not taken for stranded; a
        // held button also keeps it, however long the hand rests.
        if (state && !state->primaryDown && now - m_lastInput > kStrandedAfter) {
            auto stranded = std::move(onStranded);
            onStranded = nullptr;
            m_gone = true;
            if (stranded)
                stranded();
            return Tick::Gone;
        }
    }
    // After a pause of 0.5 s the sheet still advances by just 1/30 s, and since m_lastTick moves
    // to now the rest is not made up.
    const double dt = std::clamp(now - m_lastTick, 0.0, 1.0 / 30);
    m_lastTick = now;
    m_sheet.step(float(dt));
    if (m_vanishStart && now - *m_vanishStart >= kGhostVanishSeconds) {
        auto completion = std::move(m_vanishCompletion);
        m_vanishCompletion = nullptr;
        m_gone = true;
        if (completion)
            completion();
        return Tick::Gone;
    }
    if (PaperGhostGeometry::hasLanded(m_sheet)) {
        // Puts the sheet exactly on its target, so the last frame does not stop a fraction of a
        // point short. flightTarget stays set, so look() keeps the flying look.
        m_sheet.land();
        placeWindow();
        finishFlight();
        // The landed frame is the last one drawn.
        return Tick::Draw;
    }
    placeWindow();
    return Tick::Draw;
}

GhostFrameLook PaperGhostMotion::look() const
{
    if (isFlying())
        return PaperGhostGeometry::flyingLook(m_sheet.scale, m_sheet.flightScaleTarget);
    return PaperGhostGeometry::draggedLook(m_clock() - m_started);
}

double PaperGhostMotion::vanishProgress() const
{
    return m_vanishStart ? PaperGhostGeometry::vanishProgress(m_clock() - *m_vanishStart) : 0.0;
}

} // namespace velm
