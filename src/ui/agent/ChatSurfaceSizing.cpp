/*
 * Works out how tall and wide the chat bubble should be and tells its owner through callbacks when
 * that changes. Content updates, body measurements and offered panel heights come in. The first
 * two produce a target height, while the offered height only caps what is framed. A changed target
 * normally reaches the displayed height through one delayed settle, which a newer change replaces.
 * Until the body has been measured, a layout hint, if there is one, stands in for the computed
 * height.
 */
#include "ui/agent/ChatSurfaceSizing.h"

#include <algorithm>
#include <cmath>

namespace velm {

ChatSurfaceSizing::ChatSurfaceSizing(DelayScheduler& scheduler, Callbacks callbacks)
    : m_scheduler(scheduler), m_callbacks(std::move(callbacks))
{
}

ChatSurfaceSizing::~ChatSurfaceSizing()
{
    *m_alive = false;
    cancelSettle();
}

double ChatSurfaceSizing::maxPanelHeight() const
{
    if (m_input.hint)
        return m_input.hint->maxHeight;
    // The limit is inclusive: 300 characters is still the small class, 301 the large one.
    return m_input.markdownLength <= kLargeClassLength ? kSmallMaxHeight : kLargeMaxHeight;
}

double ChatSurfaceSizing::panelWidth() const
{
    if (m_input.hint)
        return m_input.hint->width;
    return m_input.markdownLength <= kLargeClassLength ? kSmallWidth : kLargeWidth;
}

bool ChatSurfaceSizing::isLargeClass() const
{
    if (m_input.hint)
        return m_input.hint->width > kSmallWidth;
    return m_input.markdownLength > kLargeClassLength;
}

double ChatSurfaceSizing::progressHeight() const
{
    return m_input.questionCount > 1 || m_input.batchCount > 1 ? kProgressHeight : 0;
}

double ChatSurfaceSizing::computedHeight() const
{
    // Example in the small class: a 64-point body with two options and no title or progress strip
    // gives 64 + 44 + 56 + 6 = 170, between the minimum 86 and the upper bound 410 - 44 = 366.
    const double upper = maxPanelHeight() - kBodyPadding;
    double content = m_summaryHeight + kBodyPadding + progressHeight();
    if (m_input.hasTitle)
        content += kTitleHeight;
    if (m_input.optionCount > 0)
        content += m_input.optionCount * kOptionHeight + kOptionsPadding;
    return std::min(std::max(content, kMinimumBubbleHeight), upper);
}

double ChatSurfaceSizing::targetSummaryHeight() const
{
    if (m_measured || !m_input.hint)
        return computedHeight();
    return m_input.hint->summaryHeight;
}

double ChatSurfaceSizing::effectiveSummaryHeight() const
{
    // An unmeasured hint bypasses the displayed height, so it frames the bubble without waiting
    // for a settle.
    const double height = m_measured || !m_input.hint ? m_displayedSummaryHeight : m_input.hint->summaryHeight;
    return std::min(std::max(m_availablePanelHeight - kSpaceAboveBubble, 1.0), height);
}

double ChatSurfaceSizing::settledSummaryHeight() const
{
    // Uses the target rather than the displayed height, so it already gives the end value while a
    // settle is pending.
    return std::min(std::max(m_availablePanelHeight - kSpaceAboveBubble, 1.0), targetSummaryHeight());
}

void ChatSurfaceSizing::firstShown(const ChatSurfaceSizingInput& input)
{
    m_input = input;
    cancelSettle(); // a settle from before the first showing is stale
    applySettledHeight(targetSummaryHeight());
    reportLayout();
}

void ChatSurfaceSizing::update(const ChatSurfaceSizingInput& input)
{
    if (input == m_input)
        return;
    const ChatSurfaceSizingInput previous = m_input;
    // Must be read before `m_input` and `m_measured` change, because the target is derived from
    // both.
    const double previousTarget = targetSummaryHeight();
    const bool previousLarge = isLargeClass();
    m_input = input;
    bool layout = false;
    bool height = false;
    if (input.hint != previous.hint) {
        // The last body height stays in `m_summaryHeight`, so without a hint the target is still
        // computed from it until a new report arrives.
        m_measured = false;
        cancelSettle();
        applySettledHeight(targetSummaryHeight());
        layout = height = true;
    }
    if (input.markdown != previous.markdown) {
        m_measured = false;
        if (usesMaxSummaryHeight()) {
            cancelSettle();
            applySettledHeight(targetSummaryHeight());
        }
        layout = height = true;
    }
    if (isLargeClass() != previousLarge || input.shown != previous.shown)
        layout = height = true;
    if (input.title != previous.title || input.questionCount != previous.questionCount ||
        input.batchCount != previous.batchCount || input.questionIndex != previous.questionIndex ||
        input.permissionIndex != previous.permissionIndex)
        height = true;
    reactToTarget(previousTarget);
    if (layout)
        reportLayout();
    if (height)
        reportHeight();
}

void ChatSurfaceSizing::bodyHeightReported(double height)
{
    // The same height as before still measures content that is new since.
    if (!std::isfinite(height) || (height == m_summaryHeight && m_measured))
        return;
    const double previousTarget = targetSummaryHeight();
    m_summaryHeight = height;
    m_measured = true;
    reactToTarget(previousTarget);
    reportLayout();
    reportHeight();
}

void ChatSurfaceSizing::panelHeightOffered(double height)
{
    // Compared with the last accepted height, so small steps add up: from 680, 680.4 is ignored
    // but 680.6 is taken.
    if (!std::isfinite(height) || height <= 0 || std::abs(height - m_availablePanelHeight) <= kPanelHeightTolerance)
        return;
    m_availablePanelHeight = height;
    if (m_callbacks.effectiveHeightChanged)
        m_callbacks.effectiveHeightChanged();
}

void ChatSurfaceSizing::settleNow()
{
    if (!m_settle)
        return;
    cancelSettle();
    applySettledHeight(targetSummaryHeight());
}

void ChatSurfaceSizing::reactToTarget(double previousTarget)
{
    const double target = targetSummaryHeight();
    if (target != previousTarget)
        scheduleHeightSettle(usesMaxSummaryHeight(), target);
    else if (m_callbacks.effectiveHeightChanged)
        m_callbacks.effectiveHeightChanged(); // the hint's height may frame the bubble now
}

void ChatSurfaceSizing::scheduleHeightSettle(bool immediate, double height)
{
    // Each new target restarts the wait: changes at 0 s and 0.1 s settle once, at about 0.22 s.
    cancelSettle();
    if (immediate) {
        applySettledHeight(height);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_settle = m_scheduler.schedule(kSettleDelay, [this, alive, height] {
        if (alive.expired())
            return;
        // Cleared before the height is applied, so callbacks no longer see a pending settle.
        m_settle.reset();
        applySettledHeight(height);
    });
}

void ChatSurfaceSizing::cancelSettle()
{
    if (m_settle)
        m_settle->cancel();
    m_settle.reset();
}

void ChatSurfaceSizing::applySettledHeight(double height)
{
    m_displayedSummaryHeight = height;
    if (m_callbacks.effectiveHeightChanged)
        m_callbacks.effectiveHeightChanged();
    // Only fully faded text is brought back, after the new height is applied. `cancelSettle` does
    // not reach this timer; the weak pointer guards it once the object is gone.
    if (m_callbacks.textOpacity && m_callbacks.textOpacity() == 0 && m_callbacks.setTextOpacity) {
        std::weak_ptr<bool> alive = m_alive;
        m_scheduler.schedule(kOpacityRestoreDelay, [this, alive] {
            if (!alive.expired())
                m_callbacks.setTextOpacity(1);
        });
    }
}

void ChatSurfaceSizing::reportLayout()
{
    if (m_callbacks.onLayoutChange)
        m_callbacks.onLayoutChange(maxPanelHeight(), panelWidth());
}

void ChatSurfaceSizing::reportHeight()
{
    // Reports the target, not the displayed height, so the panel hears of it before a delayed
    // settle: a 170-point bubble reports 212.
    if (m_callbacks.onHeightChange)
        m_callbacks.onHeightChange(targetSummaryHeight() + kSpaceAboveBubble);
}

} // namespace velm
