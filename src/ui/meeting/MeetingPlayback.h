#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

class MeetingViewModel;
struct MeetingSession;
struct MeetingTranscriptSegment;

/// A speaker sample: seconds from `start` up to (not including) `end`.
struct MeetingSampleRange {
    double start = 0;
    double end = 0;
    bool operator==(const MeetingSampleRange&) const = default;
};

/// Playback of a finished meeting for one window's model: its own clock,
/// the players the window's owner installs, seeking, speed and speaker
/// samples. What it shows (playing, speed, playhead, sample) is the model's
/// announced state. Main thread only.
class MeetingPlayback {
public:
    static constexpr double kPlaybackInterval = 1.0 / 30;

    /// What playback changes in its model beyond the model's public face:
    /// the clock's ticks, the playhead and the meeting's length.
    class Port {
    public:
        virtual std::shared_ptr<DelayScheduler::Handle> schedule(double seconds, std::function<void()> work) = 0;
        virtual double playhead() const = 0;
        virtual void setPlayhead(double seconds) = 0;
        virtual void updateSession(const std::function<void(MeetingSession&)>& change) = 0;

    protected:
        ~Port() = default;
    };

    MeetingPlayback(MeetingViewModel& model, Port& port);
    ~MeetingPlayback();
    MeetingPlayback(const MeetingPlayback&) = delete;
    MeetingPlayback& operator=(const MeetingPlayback&) = delete;

    // The players the window's owner installs; the model plays nothing itself.
    struct PlayerState {
        double position = 0;
        bool isPlaying = false;
    };
    std::function<void(double)> livePlay;
    std::function<void()> livePause;
    std::function<void(double)> liveSeek;
    std::function<void(float)> liveSetRate;
    std::function<PlayerState()> livePlaybackState;
    std::function<void(double)> samplePlay;
    std::function<void()> samplePause;
    std::function<PlayerState()> samplePlaybackState;

    bool preparingPlayback() const { return m_preparingPlayback; }
    bool requiresPlaybackAudio() const { return m_requiresPlaybackAudio; }

    void togglePlayback();
    void startPlayback();
    void pausePlayback();
    void syncPlayhead(bool stopAtEnd, double now);
    void scrub(double seconds);
    void commitSeek(double seconds);
    void cycleSpeed();
    void playSegment(MeetingTranscriptSegment segment);
    void beginPreparingPlayback();
    void applyPreparedAudio(double duration, std::vector<double> waveform);
    void finishPreparingPlayback();
    void playSpeakerSample(double start, double end);
    void stopSpeakerSample();
    void sampleTick(double now);
    /// The block of the transcript that `seconds` falls in.
    std::optional<qint64> segmentID(double seconds) const;

private:
    void reanchorPlayback();
    void schedulePlaybackTick();
    void scheduleSampleTick();

    MeetingViewModel& m_model;
    Port& m_port;
    bool m_preparingPlayback = false;
    bool m_requiresPlaybackAudio = false;
    std::shared_ptr<DelayScheduler::Handle> m_playbackTimer;
    std::shared_ptr<DelayScheduler::Handle> m_sampleTimer;
    std::optional<double> m_playbackAnchorDate;
    double m_playbackAnchorTime = 0;
    std::optional<double> m_sampleStartedAt;
};

} // namespace velm
