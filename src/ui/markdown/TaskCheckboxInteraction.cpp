/*
 * Animates checkbox toggles, at most one for each line, all driven by one timer. An entry lives in
 * m_toggles only while its toggle is pending or running; without one, progress falls back to the
 * plain checked state.
 */
#include "ui/markdown/TaskCheckboxInteraction.h"

#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"

#include <algorithm>

namespace velm {

TaskCheckboxInteraction::TaskCheckboxInteraction(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TaskCheckboxInteraction::advanceAnimations);
}

double TaskCheckboxInteraction::progress(int line, bool checked) const
{
    const auto found = m_toggles.constFind(line);
    if (found == m_toggles.cend()) {
        return checked ? 1.0 : 0.0;
    }
    // Until the first tick stamps a start time, the old state is held.
    if (!found->startedAt) {
        return found->target ? 0.0 : 1.0;
    }
    const double t = std::clamp((motionClockNow() - *found->startedAt) / kDuration, 0.0, 1.0);
    // Fast first, then slowing: halfway through, checking is at 0.875 and unchecking at 0.125.
    const double eased = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    return found->target ? eased : 1.0 - eased;
}

void TaskCheckboxInteraction::beginToggleAnimation(int line, bool checked)
{
    if (ReducedMotion::shared().isOn()) {
        // Dropping a running entry makes progress report the final state at once.
        m_toggles.remove(line);
        invalidateLine(line);
        return;
    }
    m_toggles.insert(line, Toggle{checked, std::nullopt});
    if (!m_timer.isActive()) {
        m_timer.start();
    }
    invalidateLine(line);
}

void TaskCheckboxInteraction::invalidateLine(std::optional<int> line)
{
    if (!line) {
        return;
    }
    const auto box = boxes.constFind(*line);
    if (box != boxes.cend() && invalidateRect) {
        invalidateRect(box->adjusted(-4, -4, 4, 4));
    } else if (invalidateRange) {
        invalidateRange(*line, 8);
    }
}

void TaskCheckboxInteraction::advanceAnimations()
{
    const double now = motionClockNow();
    // The keys are copied because the loop removes entries.
    const QList<int> lines = m_toggles.keys();
    for (int line : lines) {
        Toggle& toggle = m_toggles[line];
        if (!toggle.startedAt) {
            toggle.startedAt = now;
        } else if (now - *toggle.startedAt >= kDuration) {
            m_toggles.remove(line);
        }
        // Also runs after a removal, so the settled state gets painted.
        invalidateLine(line);
    }
    if (m_toggles.isEmpty()) {
        m_timer.stop();
    }
}

} // namespace velm
