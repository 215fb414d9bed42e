#pragma once

#include "meeting/MeetingWindowTranscript.h"
#include "meeting/session/SpeakerColorIdentity.h"
#include "transcription/MeetingTranscriptBlockPolicy.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace velm {

class MeetingManager;

/// The live meeting window's transcript rows, rebuilt from the controller's
/// speaker-labelled blocks and its unconfirmed words: colours and row ids
/// kept stable across rebuilds, the row holding the unconfirmed words
/// marked as the draft. Main thread.
class MeetingLiveTranscriptRows {
public:
    static constexpr MeetingTranscriptBlockPolicy::Configuration kLiveConfiguration = kMeetingBlockConfiguration;

    /// What the window shows and whether it can show a rebuild now.
    struct Shown {
        bool isLive = false;
        MeetingPhase phase = MeetingPhase::idle;
        bool windowTransitioning = false;
        bool windowVisible = false;
        bool genieArmed = false;
        const std::vector<MeetingTranscriptSegment>& segments;
        const QStringList& knownSpeakerNames;
        std::optional<qint64> draftRowID;
    };

    /// The controller's side.
    struct Source {
        bool isRecording = false;
        const std::vector<WindowTranscriptSegment>& blocks;
        const std::optional<RecordingSegment>& hypothesis;
        QStringList knownSpeakerNames; ///< From `knownSpeakerNames`.
    };

    enum class Outcome { applied, skipped, deferred };
    /// The changes to apply to the window; unset fields stay as shown.
    struct Result {
        Outcome outcome = Outcome::skipped;
        std::optional<QStringList> knownSpeakerNames;
        std::optional<std::optional<qint64>> draftRowID;
        /// New rows: the window shows them all and starts no word reveal.
        std::optional<std::vector<MeetingTranscriptSegment>> segments;
    };

    Result rebuild(const Source& source, const Shown& shown);
    /// A new meeting: colours and row ids start afresh.
    void reset();

    /// The rows with provisional ids and no colours.
    static std::vector<MeetingTranscriptSegment> liveSegments(const std::vector<WindowTranscriptSegment>& blocks,
                                                              const std::optional<RecordingSegment>& hypothesis);
    /// The controller's rows, its unconfirmed words merged in while it records.
    static std::vector<MeetingTranscriptSegment> liveSegments(MeetingManager& controller);
    /// The call roster's and the calendar event's names, once each, sorted.
    static QStringList knownSpeakerNames(const QStringList& participants, const QStringList& attendees);
    static MeetingTranscriptSegment transcriptSegment(const WindowTranscriptSegment& block, qint64 id);
    static std::vector<MeetingTranscriptSegment> mergingHypothesis(const std::optional<RecordingSegment>& hypothesis,
                                                                   std::vector<MeetingTranscriptSegment> rows,
                                                                   std::optional<float> lastEnd);
    static std::optional<MeetingTranscriptSegment>
    blockSegment(qint64 index, const MeetingTranscriptBlockPolicy::Block& block, const MeetingTranscriptSegment& base);
    static Speaker anonymousSpeaker();

    const SpeakerColorIdentity& speakerColors() const { return m_speakerColors; }
    const TranscriptRowIdentity& transcriptIdentity() const { return m_transcriptIdentity; }

private:
    SpeakerColorIdentity m_speakerColors;
    TranscriptRowIdentity m_transcriptIdentity;
};

} // namespace velm
