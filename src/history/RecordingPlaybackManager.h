#pragma once

#include "history/Recording.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace QCoro {
template <typename T> class Task;
}

namespace velm {

class AudioPlayback;
class SerialExecutor;

/// The one player behind the history list and the recording details: plays
/// one recording at a time and publishes the recording, the position, the
/// duration and whether it plays, refreshed every 50 ms while playing. The
/// audio is decoded off the main thread. Main thread only.
class RecordingPlaybackManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimerIntervalMs = 50;

    explicit RecordingPlaybackManager(AudioPlayback& playback, QObject* parent = nullptr);
    ~RecordingPlaybackManager() override;

    double playbackTime() const { return m_playbackTime; }
    bool playbackActive() const { return m_playbackActive; }
    double playbackDuration() const { return m_playbackDuration; }
    const std::optional<Recording>& currentRecording() const { return m_currentRecording; }
    const std::optional<QUuid>& currentRecordingID() const { return m_currentRecordingID; }
    bool hasPlayer() const;

    /// Makes the recording current and loads its audio, unless it is already.
    QCoro::Task<void> prepare(Recording recording);
    /// Plays the current recording from `position` seconds, loading it first when needed.
    QCoro::Task<void> play(float position);
    void pause();
    /// Moves the current recording's position without starting or pausing;
    /// a play waiting for the audio starts there instead.
    void seek(double seconds);
    void stopPlayback();
    void reset();

signals:
    void playbackTimeChanged(double seconds);
    void playbackActiveChanged(bool active);
    void playbackDurationChanged(double seconds);
    void currentRecordingChanged();

private:
    void startPlayer(double position);
    void startTimer();
    void tick();
    void setPlaybackTime(double seconds);
    void setPlaybackActive(bool active);
    void setPlaybackDuration(double seconds);

    AudioPlayback& m_playback;
    std::unique_ptr<SerialExecutor> m_decoder;
    QTimer m_timer;
    double m_playbackTime = 0;
    bool m_playbackActive = false;
    double m_playbackDuration = 0;
    std::optional<Recording> m_currentRecording;
    std::optional<QUuid> m_currentRecordingID;
    /// Counts resets, so that a decode finishing after one is dropped.
    quint64 m_generation = 0;
    bool m_preparing = false;
    /// A play asked for while the audio was still being decoded.
    std::optional<double> m_pendingPlayPosition;
};

} // namespace velm
