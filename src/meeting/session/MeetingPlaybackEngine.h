#pragma once

#include "meeting/session/MeetingPreparedAudio.h"

#include <memory>

namespace velm {

class StreamingAudioPlayback;

/// Plays one prepared meeting file, streaming it from disk, at 1x, 1.5x or
/// 2x with the pitch kept. The position is what was actually heard. Each
/// engine keeps the file open, so an engine goes on playing when another
/// deletes the file; the owning engine deletes it when it goes. Main thread.
class MeetingPlaybackEngine {
public:
    struct State {
        bool playing = false;
        double position = 0; ///< Seconds.
    };

    /// None, logged, when the file cannot be opened or the sound server
    /// cannot play it; the file is then left alone.
    static std::unique_ptr<MeetingPlaybackEngine> create(MeetingPreparedAudio prepared, bool ownsFile,
                                                         std::unique_ptr<StreamingAudioPlayback> output);
    ~MeetingPlaybackEngine();
    MeetingPlaybackEngine(const MeetingPlaybackEngine&) = delete;
    MeetingPlaybackEngine& operator=(const MeetingPlaybackEngine&) = delete;

    /// Plays from `seconds` (clamped to the recording); a non-finite value
    /// changes nothing, and at or past the end nothing starts.
    void play(double seconds);
    /// Keeps the position.
    void pause();
    /// 1, 1.5 or 2; playing goes on at the new rate from where it is.
    void setRate(float rate);
    /// After the end has been played: not playing, at the end, until the
    /// next play or pause.
    State playbackState() const;

    const MeetingPreparedAudio& prepared() const { return m_prepared; }
    bool playbackRequested() const { return m_playbackRequested; }

private:
    struct Feed;
    MeetingPlaybackEngine(MeetingPreparedAudio prepared, bool ownsFile, std::unique_ptr<StreamingAudioPlayback> output,
                          std::shared_ptr<Feed> feed);
    double heardPosition() const;
    /// The output paused and flushed, the feed at `seconds`.
    void restartAt(double seconds);

    MeetingPreparedAudio m_prepared;
    bool m_ownsFile;
    std::unique_ptr<StreamingAudioPlayback> m_output;
    std::shared_ptr<Feed> m_feed;
    bool m_playbackRequested = false;
    float m_rate = 1;      ///< As asked.
    float m_heardRate = 1; ///< As played.
    uint64_t m_outBase = 0;
    double m_sourceBase = 0;
};

} // namespace velm
