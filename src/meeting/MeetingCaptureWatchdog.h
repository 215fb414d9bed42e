#pragma once

#include "audio/MeetingCaptureHealth.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace velm {

/// The once-a-second watchdog of a recording meeting's capture. It keeps the
/// health record of when each source last delivered audio, asks in the
/// background whether another program plays sound, and restarts the system
/// capture through the hub when the system stream says it runs but has
/// delivered nothing for 8 s while playback has lasted 5 s or the
/// microphone is silent too: at most five attempts, 10, 30, 60 and 60 s
/// apart. A stream that reports itself stopped is never restarted here. It
/// also stops the meeting when its audio cannot be saved, and tells when the
/// microphone stops delivering audio while it should.
///
/// Main thread; only the playback probe runs elsewhere. Meetings are told
/// apart by the number the controller gives each one; work of an earlier
/// meeting is dropped. Times are seconds of a monotonic clock.
class MeetingCaptureWatchdog : public QObject {
    Q_OBJECT
public:
    /// The controller's state as a tick reads it.
    struct Conditions {
        bool recording = false;
        bool capturesSystemAudio = false;
        bool paused = false;
        bool micMuted = false;
        /// The dictation holds the microphone, so the meeting gets none.
        bool dictationMicActive = false;
    };

    struct Dependencies {
        /// Monotonic seconds; empty: the steady clock.
        std::function<double()> uptime;
        /// The controller's state for the meeting it records now.
        std::function<Conditions()> conditions;
        /// The system-audio hub's restart with a reason for its log.
        std::function<QCoro::Task<void>(QString reason)> restartSystemCapture;
        /// Whether a program other than this one plays sound. Blocks; run
        /// off the main thread. Empty: nothing ever plays.
        std::function<bool()> isOtherAudioPlaying;
        /// Runs a blocking job elsewhere; empty: the global thread pool.
        std::function<void(std::function<void()>)> runInBackground;
        /// Publishes the message, stops the meeting and shows its window.
        std::function<void(const QString& message)> stopForWriteFailure;
        /// The microphone has delivered nothing for `kStaleSeconds` while it
        /// should: told once until it delivers again.
        std::function<void()> microphoneLost;
        /// False: the owner calls `checkCaptureHealth` once a second on its own clock.
        bool tickOnOwnTimer = true;
    };

    static constexpr int kTickMilliseconds = 1000;
    /// An observation older than this says nothing about playback now.
    static constexpr double kObservationFreshSeconds = 6;
    /// A new probe once the last observation is this old.
    static constexpr double kProbeIntervalSeconds = 2;
    static constexpr auto kWriteFailureMessage = "Couldn't save meeting audio, so the recording was stopped.";

    explicit MeetingCaptureWatchdog(Dependencies dependencies, QObject* parent = nullptr);

    /// A meeting starts recording: a fresh record, no playback observation,
    /// and the tick runs.
    void begin(quint64 meeting);
    /// The meeting stops: no more ticks.
    void end();
    bool isTicking() const { return m_timer.isActive(); }

    /// One tick; the timer calls it.
    void checkCaptureHealth();
    /// The audio of `meeting` cannot be written.
    void handleAudioWriteFailure(quint64 meeting);

    // Events of the capture pipeline, main thread.
    // `at`: when the buffer arrived, on the uptime clock; none: now.
    void noteMicBuffer(quint64 meeting, std::optional<double> at = std::nullopt);
    void noteSystemBuffer(quint64 meeting, std::optional<double> at = std::nullopt);
    void noteSystemStreamState(quint64 meeting, bool alive);

    const std::optional<MeetingCaptureHealth>& health() const { return m_health; }
    bool isRecoveryInFlight() const { return m_recoveryID != 0; }
    bool isProbeRunning() const { return m_probeStartedAt.has_value(); }
    struct PlaybackObservation {
        bool playing = false;
        double at = 0;
    };
    const std::optional<PlaybackObservation>& playbackObservation() const { return m_observation; }

private:
    double now() const;
    bool isCurrent(quint64 meeting) const { return m_meeting && *m_meeting == meeting; }
    static QCoro::Task<void> restartSystemCapture(QPointer<MeetingCaptureWatchdog> self, quint64 meeting,
                                                  MeetingCaptureHealth::RestartReason reason, quint64 recoveryID);
    void probePlayback(quint64 meeting);
    void recordPlaybackObservation(quint64 meeting, bool playing);

    Dependencies m_deps;
    QTimer m_timer;
    std::optional<quint64> m_meeting;
    std::optional<MeetingCaptureHealth> m_health;
    std::optional<PlaybackObservation> m_observation;
    std::optional<double> m_probeStartedAt;
    quint64 m_recoveryID = 0; ///< 0: none in flight
    bool m_micLostTold = false;
    quint64 m_lastRecoveryID = 0;
};

} // namespace velm
