#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace velm {

/// One output stream of the sound server playing decoded audio from memory,
/// on the default output. Calls: the main thread (or any one thread), each
/// blocking for at most a few seconds.
class AudioPlayback {
public:
    struct Format {
        double sampleRate = 0;
        uint32_t channels = 0;
        bool operator==(const Format&) const = default;
    };

    virtual ~AudioPlayback() = default;

    /// Replaces what is loaded with interleaved 32-bit float frames, paused at
    /// the start. False (nothing loaded) when the sound server cannot play them.
    virtual bool load(std::vector<float> interleaved, Format format) = 0;
    /// The same with 16-bit frames. A backend that plays them as they are holds
    /// half the memory; by default they are converted to float.
    virtual bool load(std::vector<std::int16_t> interleaved, Format format)
    {
        std::vector<float> samples;
        samples.reserve(interleaved.size());
        for (const std::int16_t sample : std::exchange(interleaved, {}))
            samples.push_back(float(sample) / 32768.0f);
        return load(std::move(samples), format);
    }
    virtual void unload() = 0;
    virtual bool isLoaded() const = 0;
    /// Seconds of the loaded audio.
    virtual double duration() const = 0;
    /// The position being heard, in seconds.
    virtual double currentTime() const = 0;
    /// Seeks; playing goes on from there.
    virtual void setCurrentTime(double seconds) = 0;
    /// False when the sound server refused to start it (or nothing is loaded).
    virtual bool play() = 0;
    /// Keeps the position.
    virtual void pause() = 0;
    /// False when paused, not loaded, or once the end has been played.
    virtual bool isPlaying() const = 0;
    /// Linear gain from 0 (silent) to 1 (as recorded), applied at once to what
    /// plays and kept for later loads.
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
};

} // namespace velm
