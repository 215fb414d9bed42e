#pragma once

#include "meeting/session/MeetingLiveTranscriptRows.h"
#include "meeting/session/MeetingPreparedAudio.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingLiveSource.h"
#include "ui/meeting/MeetingTiming.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class HistoryManager;
class MeetingPlaybackEngine;
class MeetingViewModel;

/// Keeps the live meeting window's model in step with the meeting session
/// controller, from the start of a recording through processing to review:
/// the transcript (rebuilt at most every 200 ms), the pause, mute and level
/// indicators, the title both ways, the playback of the finished meeting
/// and its notes. Made once with the live window's model and kept for the
/// process. Main thread only.
class MeetingLiveBridge : public QObject {
    Q_OBJECT
public:
    static constexpr double kTranscriptThrottle = 0.2;
    static constexpr double kMinimumProcessing = 3.0;

    struct Services {
        HistoryManager* history = nullptr;
        /// Decodes a finished meeting's output.ogg for playback (off the main
        /// thread), stopping early when asked; none on failure.
        std::function<QCoro::Task<std::optional<MeetingPreparedAudio>>(QString audioPath, std::stop_token stop)>
            prepareAudio;
        /// Opens a player on prepared audio; none when it cannot play.
        std::function<std::unique_ptr<MeetingPlaybackEngine>(const MeetingPreparedAudio&, bool ownsFile)> makeEngine;
        /// Whether the live window is shown, and whether it has the focus.
        std::function<bool()> isWindowVisible;
        std::function<bool()> isWindowFocused;
    };

    MeetingLiveBridge(MeetingViewModel& model, MeetingLiveSource& source, MeetingTiming timing, Services services,
                      QObject* parent = nullptr);
    ~MeetingLiveBridge() override;

    /// Drops the playback of the previous meeting; the live window's close.
    void resetPlayback();
    /// The window was shown or hidden, or its focus changed.
    void windowPresenceChanged();
    int transcriptRebuilds() const { return m_rebuilds; }
    bool audioFinalized() const { return m_audioFinalized; }

private:
    void handleStateChange();
    void transcriptSourcesChanged();
    void throttleWindowEnded();
    void rebuildTranscript();
    void beginFinalizing();
    QCoro::Task<void> finalizePlayback(std::shared_ptr<RecordingSession> session, int revision);
    void installPreparedAudio(std::optional<MeetingPreparedAudio> prepared, int revision);
    bool finalizationIsCurrent(int revision) const;
    void attachLivePlayback();
    void receivePartialSummary();
    void receiveSummary();
    void applyPendingSummary();
    bool acceptsSummaryOf(const std::weak_ptr<RecordingSession>& session) const;
    void updateSpeechBump(float level);
    void refreshReviewRecording();
    /// The review's copy of the meeting becomes its session's record, once
    /// the session's queued writes have run.
    void readReviewFromSession(RecordingSession& session);
    /// Reads the record again once the window's edits are stored.
    void readReviewAfterEdits();

    MeetingViewModel& m_model;
    MeetingLiveSource& m_source;
    MeetingTiming m_timing;
    Services m_services;
    MeetingLiveSource::State m_lastState = MeetingLiveSource::State::idle;
    std::unique_ptr<MeetingPlaybackEngine> m_playback;
    std::unique_ptr<MeetingPlaybackEngine> m_samplePlayback;
    int m_playbackRevision = 0;
    std::optional<double> m_processingBeganAt;
    MeetingLiveTranscriptRows m_rows;
    bool m_transcriptRebuildPending = false;
    bool m_audioFinalized = false;
    std::optional<MeetingNotesResult> m_pendingSummary;
    std::optional<QString> m_pendingPartialSummary;
    std::shared_ptr<DelayScheduler::Handle> m_throttle;
    std::shared_ptr<DelayScheduler::Handle> m_minimumProcessing;
    /// Stops the decoding of the finalisation in flight.
    std::shared_ptr<std::stop_source> m_finalizeStop;
    bool m_throttledChange = false;
    QString m_lastOfferedName;
    /// Numbers the meetings this window follows; each has its own notes sink.
    int m_liveMeetings = 0;
    int m_rebuilds = 0;
    /// Numbers the reads of the session's record; only the last one counts.
    int m_reviewReads = 0;
    bool m_reviewReadAfterEdits = false;
};

} // namespace velm
