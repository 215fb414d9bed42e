#include "ui/meeting/transcript/TranscriptUpdatePlanner.h"

namespace velm {

TranscriptUpdatePlanner::Step TranscriptUpdatePlanner::apply(const std::vector<MeetingTranscriptSegment>& segments,
                                                             const Context& context)
{
    if (m_presented && *m_presented == segments)
        return {};
    if (m_reflowing && context.phase == MeetingPhase::recording && !context.reduceMotion)
        return {};
    static const std::vector<MeetingTranscriptSegment> kNothing;
    const std::vector<MeetingTranscriptSegment>& old = m_presented ? *m_presented : kNothing;
    if (context.isLiveRealtime())
        return applyLiveRealtime(old, segments, context);
    return applyOther(old, segments, context);
}

void TranscriptUpdatePlanner::present(const std::vector<MeetingTranscriptSegment>& segments)
{
    if (!m_presented) {
        m_presented = segments;
        return;
    }
    std::vector<MeetingTranscriptSegment>& shown = *m_presented;
    if (shown.size() > segments.size())
        shown.erase(shown.begin() + qsizetype(segments.size()), shown.end());
    for (size_t i = 0; i < shown.size(); ++i)
        if (!(shown[i] == segments[i]))
            shown[i] = segments[i];
    shown.insert(shown.end(), segments.begin() + qsizetype(shown.size()), segments.end());
}

TranscriptUpdatePlanner::Step TranscriptUpdatePlanner::endReflow(const std::vector<MeetingTranscriptSegment>& latest,
                                                                 const Context& context)
{
    // The offset-and-fade insertion of a rewrite ends with its animation on
    // every path, not only after a live rewrite.
    m_resolvingSpeakers = false;
    if (!m_reflowing)
        return {};
    m_reflowing = false;
    return apply(latest, context);
}

TranscriptUpdatePlanner::Step
TranscriptUpdatePlanner::applyLiveRealtime(const std::vector<MeetingTranscriptSegment>& old,
                                           const std::vector<MeetingTranscriptSegment>& segments,
                                           const Context& context)
{
    const bool rewrite = hasNonAppendLiveChange(old, segments);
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
    if (!animate) {
        m_resolvingSpeakers = false;
        m_reflowing = false;
    }
    present(segments);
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
    if (context.isLive && context.phase == MeetingPhase::recording && !context.reduceMotion && !rewrite &&
        !old.empty() && gainedWords(old, segments)) {
        QSet<qint64> oldIDs;
        for (const MeetingTranscriptSegment& segment : old)
            oldIDs.insert(segment.id);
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
        ++m_reflowRevision;
        step.startsReflow = true;
        step.animated = true;
    } else {
        m_reflowing = false;
    }
    present(segments);
    return step;
}

} // namespace velm
