#pragma once

#include "meeting/session/MeetingSession.h"

#include <QSet>

#include <optional>
#include <vector>

namespace velm {

/// Decides how each new transcript reaches the list: at once or inside the
/// 0.65 s rewrite animation, which blocks play the entrance, and, while a
/// live rewrite animates, keeps the shown copy frozen until the animation
/// ends. Plain state, no timers: the owner runs the reflow's end.
class TranscriptUpdatePlanner {
public:
    static constexpr double kReflowSeconds = 0.65;

    struct Context {
        MeetingPhase phase = MeetingPhase::idle;
        bool isLive = false;
        bool usesRealtimeTranscription = false;
        bool reduceMotion = false;
        bool isLiveRealtime() const { return isLive && phase != MeetingPhase::review && usesRealtimeTranscription; }
    };

    /// What one update asks of the list.
    struct Step {
        bool present = false;      ///< `presented()` took the new transcript.
        bool animated = false;     ///< ... inside the 0.65 s animation.
        double captureSeconds = 0; ///< How long the reader's place is held.
        bool startsReflow = false; ///< A new reflow revision began.
    };

    Step apply(const std::vector<MeetingTranscriptSegment>& segments, const Context& context);
    /// The 0.65 s of an animated rewrite have passed: ends the offset-and-
    /// fade insertion and any live reflow, then applies `latest`.
    Step endReflow(const std::vector<MeetingTranscriptSegment>& latest, const Context& context);

    const std::optional<std::vector<MeetingTranscriptSegment>>& presented() const { return m_presented; }
    bool isReflowing() const { return m_reflowing; }
    bool resolvingSpeakers() const { return m_resolvingSpeakers; }
    int reflowRevision() const { return m_reflowRevision; }
    const QSet<qint64>& enteringRowIDs() const { return m_entering; }

private:
    /// Makes `segments` the presented blocks, copying only the rows that
    /// differ: a live update changes the last row of thousands.
    void present(const std::vector<MeetingTranscriptSegment>& segments);
    Step applyLiveRealtime(const std::vector<MeetingTranscriptSegment>& old,
                           const std::vector<MeetingTranscriptSegment>& segments, const Context& context);
    Step applyOther(const std::vector<MeetingTranscriptSegment>& old,
                    const std::vector<MeetingTranscriptSegment>& segments, const Context& context);

    std::optional<std::vector<MeetingTranscriptSegment>> m_presented;
    bool m_reflowing = false;
    bool m_resolvingSpeakers = false;
    int m_reflowRevision = 0;
    QSet<qint64> m_entering;
};

} // namespace velm
