/*
 * Keeps a playback position in seconds without producing sound. `load` works out the duration,
 * `play` takes effect only on a loaded clip, and `advance` moves the position while playing.
 */
#pragma once

#include "platform/AudioPlayback.h"

#include <algorithm>

namespace velm {

/// A player whose clock the test moves with `advance`; it stops at the end.
class ScriptedAudioPlayback final : public AudioPlayback {
public:
    bool load(std::vector<float> interleaved, Format format) override
    {
        ++loads;
        // A refused load still counts in `loads` but returns before the state changes, so a clip
        // loaded earlier stays loaded and keeps its position.
        if (!loadSucceeds || format.sampleRate <= 0 || format.channels == 0)
            return false;
        // The integer division counts whole frames and drops an incomplete last one: 96001 samples
        // on 2 channels give 48000 frames, which last 1 second at a rate of 48000.
        m_duration = double(interleaved.size() / format.channels) / format.sampleRate;
        m_time = 0;
        m_playing = false;
        m_loaded = true;
        return true;
    }
    void unload() override
    {
        m_loaded = false;
        m_playing = false;
        m_time = 0;
        m_duration = 0;
    }
    bool isLoaded() const override { return m_loaded; }
    double duration() const override { return m_duration; }
    double currentTime() const override { return m_time; }
    void setCurrentTime(double seconds) override { m_time = std::clamp(seconds, 0.0, m_duration); }
    bool play() override
    {
        ++plays;
        m_playing = m_loaded && playSucceeds;
        return m_playing;
    }
    void pause() override { m_playing = false; }
    bool isPlaying() const override { return m_playing; }
    void setVolume(float volume) override { m_volume = std::clamp(volume, 0.0f, 1.0f); }
    float volume() const override { return m_volume; }

    /// Plays on for `seconds`; reaching the end stops.
    void advance(double seconds)
    {
        if (!m_playing)
            return;
        // With a duration of 2 and a position of 1.5, advancing by 1 lands on 2 and stops.
        m_time = std::min(m_time + seconds, m_duration);
        if (m_time >= m_duration)
            m_playing = false;
    }

    bool loadSucceeds = true;
    bool playSucceeds = true;
    int loads = 0;
    int plays = 0;

private:
    bool m_loaded = false;
    bool m_playing = false;
    double m_time = 0;
    double m_duration = 0;
    float m_volume = 1;
};

} // namespace velm
