/*
 * Moves a height between a header's size hint and a collapsed value, and tells a callback about
 * it. install sets the height at once; update, which does nothing before install, starts a run
 * when the expanded state flips; advance then works out each step from the clock until the target
 * is reached. An animation counts as running while the two tokens differ.
 */
#include "ui/markdown/ScrollingHeaderController.h"

#include "ui/motion/MotionClock.h"

#include <QEasingCurve>

#include <cmath>

namespace velm {

namespace {

const QEasingCurve& easeInOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

} // namespace

ScrollingHeaderController::ScrollingHeaderController(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &ScrollingHeaderController::advance);
}

double ScrollingHeaderController::expandedHeight() const
{
    return m_header ? std::max(0, m_header->sizeHint().height()) : 0;
}

void ScrollingHeaderController::setHeight(double height)
{
    // m_height stays as it was for a skipped change, so small steps add up until they pass the
    // threshold.
    if (std::abs(height - m_height) <= 0.1) {
        return;
    }
    m_height = height;
    if (onHeightChanged) {
        onHeightChanged(height);
    }
}

void ScrollingHeaderController::install(QWidget* header, bool expanded, double collapsedHeight)
{
    m_header = header;
    m_lastExpanded = expanded;
    m_followsHeader = expanded;
    setHeight(expanded ? expandedHeight() : std::max(collapsedHeight, 0.0));
}

void ScrollingHeaderController::update(bool expanded, double collapsedHeight)
{
    if (!m_header || !m_lastExpanded) {
        return;
    }
    const double collapsed = std::max(collapsedHeight, 0.0);
    if (*m_lastExpanded != expanded) {
        m_lastExpanded = expanded;
        // The height is frozen where it is, then moves.
        m_followsHeader = false;
        m_expanding = expanded;
        animateTo(expanded ? std::max(collapsed, expandedHeight()) : collapsed);
        return;
    }
    if (expanded) {
        // False during an expansion, so an update in the middle of it does not jump to the full
        // height.
        if (m_followsHeader) {
            setHeight(expandedHeight());
        }
        return;
    }
    // At rest a new collapsed height applies directly. During a run towards 40, a value of 40.4
    // changes nothing, while 48 starts a new run.
    if (!isAnimating()) {
        if (std::abs(m_height - collapsed) > 0.5) {
            setHeight(collapsed);
        }
    } else if (m_target && std::abs(*m_target - collapsed) > 0.5) {
        m_expanding = false;
        animateTo(collapsed);
    }
}

void ScrollingHeaderController::animateTo(double target)
{
    ++m_animationToken;
    m_target = target;
    // Starting from the current height keeps a reversal free of jumps.
    m_from = m_height;
    m_startedAt = motionClockNow();
    if (std::abs(target - m_height) <= 0.5) {
        advance(); // lands at once
        return;
    }
    m_timer.start();
}

void ScrollingHeaderController::advance()
{
    if (!m_target) {
        m_timer.stop();
        return;
    }
    const double elapsed = motionClockNow() - m_startedAt;
    // Without this, the direct call from animateTo would see almost no time elapsed and not land.
    const bool instant = std::abs(*m_target - m_from) <= 0.5;
    const double t = instant ? 1.0 : std::clamp(elapsed / kAnimationSeconds, 0.0, 1.0);
    // From 40 to 120, half the duration gives 80, as the curve is symmetric.
    setHeight(m_from + (*m_target - m_from) * easeInOut().valueForProgress(t));
    if (t < 1.0) {
        return;
    }
    m_timer.stop();
    setHeight(*m_target);
    m_settledToken = m_animationToken;
    m_target.reset();
    if (m_expanding) {
        m_followsHeader = true;
        // The size hint may have changed during the run, so it is read again.
        setHeight(expandedHeight());
    }
}

void ScrollingHeaderController::uninstall()
{
    ++m_animationToken;
    // Equal tokens end the animation without its landing step.
    m_settledToken = m_animationToken;
    m_target.reset();
    m_timer.stop();
    m_header = nullptr;
    m_lastExpanded.reset();
    m_followsHeader = false;
    setHeight(0);
}

} // namespace velm
