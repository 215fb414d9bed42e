#pragma once

#include "platform/StreamingAudioPlayback.h"

#include <vector>

namespace velm {

/// A streaming output whose sink the test drains with `consume`: every
/// frame pulled counts as heard at once.
class ScriptedStreamingPlayback final : public StreamingAudioPlayback {
public:
    bool open(Format format, Pull pull) override
    {
        if (!openSucceeds)
            return false;
        m_format = format;
        m_pull = std::move(pull);
        m_open = true;
        return true;
    }
    void close() override
    {
        m_open = false;
        m_playing = false;
        m_pull = {};
    }
    bool start() override
    {
        m_playing = m_open && !m_ended;
        return m_playing;
    }
    void pause() override { m_playing = false; }
    void flush() override { m_ended = false; }
    uint64_t heardFrames() const override { return m_heard; }
    bool isPlaying() const override { return m_playing; }

    /// The sink takes `frames` frames; returns how many the stream gave.
    std::size_t consume(std::size_t frames)
    {
        if (!m_playing)
            return 0;
        std::vector<float> buffer(frames * m_format.channels);
        std::size_t total = 0;
        while (total < frames) {
            const std::size_t got = m_pull(buffer.data() + total * m_format.channels, frames - total);
            if (got == 0) {
                m_ended = true;
                m_playing = false;
                break;
            }
            total += got;
        }
        m_heard += total;
        heard.insert(heard.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(total * m_format.channels));
        return total;
    }

    bool openSucceeds = true;
    std::vector<float> heard; ///< Every frame played, in order.

private:
    Format m_format;
    Pull m_pull;
    bool m_open = false;
    bool m_playing = false;
    bool m_ended = false;
    uint64_t m_heard = 0;
};

} // namespace velm
