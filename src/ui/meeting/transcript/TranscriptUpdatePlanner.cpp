/*
 * Decides how a new transcript replaces the presented one: not at all, at once, or animated as a
 * reflow. The public overloads keep the presented copy and pass it to the overloads that do the
 * planning, which choose between the live realtime path and the other one. A running reflow can
 * hold back updates during recording, so `endReflow` must be called with the latest segments to
 * bring in what was held. The reflow flag, its revision and the set of entering ids are shared by
 * all paths.
 */
#include "ui/meeting/transcript/TranscriptUpdatePlanner.h"

namespace velm {

namespace {

/// Equality, deciding a live update at its last block: the draft that gains
/// words is last, so most updates differ there and the thousands of blocks
/// before it need not be compared word by word.
bool sameSegments(const std::vector<MeetingTranscriptSegment>& a, const std::vector<MeetingTranscriptSegment>& b)
{
    // The cheap checks only find differences early; equal lists still go through the full
    // comparison.
    if (a.size() != b.size())
        return false;
    if (!a.empty() && !(a.back() == b.back()))
        return false;
    return a == b;
}

} // namespace

TranscriptUpdatePlanner::Step TranscriptUpdatePlanner::apply(const std::vector<MeetingTranscriptSegment>& segments,
                                                             const Context& context)
{
    const Step step = apply(m_presented ? &*m_presented : nullptr, segments, context);
    // Replaced only after planning, because the step is worked out from a pointer into this very
    // copy. A step that presents nothing leaves it alone, so the next update is compared with what
    // is really shown.
    if (step.present)
        m_presented = segments;
    return step;
}

TranscriptUpdatePlanner::Step TranscriptUpdatePlanner::endReflow(const std::vector<MeetingTranscriptSegment>& latest,
                                                                 const Context& context)
{
    const Step step = endReflow(m_presented ? &*m_presented : nullptr, latest, context);
    if (step.present)
        m_presented = latest;
    return step;
}

TranscriptUpdatePlanner::Step TranscriptUpdatePlanner::apply(const std::vector<MeetingTranscriptSegment>* presented,
                                                             const std::vector<MeetingTranscriptSegment>& segments,
                                                             const Context& context)
{
    // With nothing presented yet this check is skipped, so even an empty first transcript yields a
    // step.
    if (presented && (presented == &segments || sameSegments(*presented, segments)))
        return {};
    // Updates wait while rows are moving, so that they do not disturb the animation. With reduced
    // motion there is nothing to wait for.
    if (m_reflowing && context.phase == MeetingPhase::recording && !context.reduceMotion)
        return {};
    static const std::vector<MeetingTranscriptSegment> kNothing;
    const std::vector<MeetingTranscriptSegment>& old = presented ? *presented : kNothing;
    if (context.isLiveRealtime())
        return applyLiveRealtime(old, segments, context);
    return applyOther(old, segments, context);
}

TranscriptUpdatePlanner::Step TranscriptUpdatePlanner::endReflow(const std::vector<MeetingTranscriptSegment>* presented,
                                                                 const std::vector<MeetingTranscriptSegment>& latest,
                                                                 const Context& context)
{
    // The offset-and-fade insertion of a rewrite ends with its animation on
    // every path, not only after a live rewrite.
    m_resolvingSpeakers = false;
    if (!m_reflowing)
        return {};
    // Cleared before `apply`, which would otherwise hold the latest segments back again while
    // recording.
    m_reflowing = false;
    return apply(presented, latest, context);
}

TranscriptUpdatePlanner::Step
TranscriptUpdatePlanner::applyLiveRealtime(const std::vector<MeetingTranscriptSegment>& old,
                                           const std::vector<MeetingTranscriptSegment>& segments,
                                           const Context& context)
{
    const bool rewrite = hasNonAppendLiveChange(old, segments);
    // Reduced motion never animates, a rewrite otherwise does, and a plain append animates only if
    // a reflow is already running.
    const bool animate = (rewrite || context.reduceMotion) ? !context.reduceMotion : m_reflowing;
    Step step;
    step.present = true;
    step.animated = animate;
    step.captureSeconds = animate ? kReflowSeconds : 0;
    m_entering.clear();
    if (rewrite && !context.reduceMotion) {
        m_resolvingSpeakers = true;
        m_reflowing = true;
        ++m_reflowRevision;
        step.startsReflow = true;
    }
    // Reached for reduced motion or an append outside a reflow; both leave no animation whose end
    // could clear these flags.
    if (!animate) {
        m_resolvingSpeakers = false;
        m_reflowing = false;
    }
    return step;
}

TranscriptUpdatePlanner::Step TranscriptUpdatePlanner::applyOther(const std::vector<MeetingTranscriptSegment>& old,
                                                                  const std::vector<MeetingTranscriptSegment>& segments,
                                                                  const Context& context)
{
    const bool rewrite = hasNonAppendChange(old, segments);
    const bool animatedRewrite = rewrite && !context.reduceMotion;
    if (animatedRewrite)
        m_resolvingSpeakers = true;
    Step step;
    step.present = true;
    step.captureSeconds = animatedRewrite ? kReflowSeconds : 0;

    m_entering.clear();
    // Only words appended to a live recording that already shows blocks fade in; a first fill or a
    // rewrite marks no block as entering.
    if (context.isLive && context.phase == MeetingPhase::recording && !context.reduceMotion && !rewrite &&
        !old.empty() && gainedWords(old, segments)) {
        QSet<qint64> oldIDs;
        for (const MeetingTranscriptSegment& segment : old)
            oldIDs.insert(segment.id);
        // This is the start of the last old block, not its end. If that is 12.0, a new id starting
        // at 12.5 enters, while one at 12.0 or earlier appears without the effect.
        const double previousEnd = old.back().start;
        for (const MeetingTranscriptSegment& segment : segments)
            if (!oldIDs.contains(segment.id) && segment.start > previousEnd)
                m_entering.insert(segment.id);
    }

    if (context.phase == MeetingPhase::recording) {
        if (animatedRewrite) {
            ++m_reflowRevision;
            step.startsReflow = true;
            step.animated = true;
        } else if (!rewrite && !context.reduceMotion && m_reflowing) {
            step.animated = true;
        }
    } else if (!old.empty() && !context.reduceMotion && (rewrite || m_reflowing)) {
        // Outside recording an unfinished reflow is started anew even if this change only appends.
        // The first fill, with no old blocks, is never animated.
        ++m_reflowRevision;
        step.startsReflow = true;
        step.animated = true;
    } else {
        // Clears a reflow left over from before, for example when reduced motion was turned on
        // midway.
        m_reflowing = false;
    }
    return step;
}

} // namespace velm
