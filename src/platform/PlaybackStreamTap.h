#pragma once

#include "platform/AudioClients.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace velm {

/// Records what single playback streams of the default output play, each
/// stream on its own (not the output's whole mix), as mono float at the
/// output's rate. Follows streams as they appear on the output and leave it.
/// Open and close block for at most a few seconds: never on the main thread.
class PlaybackStreamTap {
public:
    struct Handlers {
        /// Which playback streams to record. Backend thread.
        std::function<bool(const AudioClientStream&)> include;
        /// Samples of one recorded stream, the first of them captured (left
        /// the loudspeaker) at `capturedAt` on the SoundCaptureClock, NaN when
        /// the server cannot tell. Backend thread; must return quickly.
        std::function<void(uint32_t stream, const float* samples, size_t count, double capturedAt)> onSamples;
        /// A recorded stream left the output or ended. Backend thread.
        std::function<void(uint32_t stream)> onStreamEnded;
        /// The tap stopped on its own: "default output changed" or "output
        /// device went away". Once; backend thread.
        std::function<void(QString reason)> onDeath;
    };

    struct Opened {
        double sampleRate = 0; ///< Rate of every stream's samples; 0 when not opened.
        QString failure;       ///< Why it did not open: a sound-server error's text or a plain reason.
    };

    virtual ~PlaybackStreamTap() = default;
    /// Starts recording the included streams of the default output.
    virtual Opened open(Handlers handlers) = 0;
    /// Stops every recording; no handler runs once it returns. Harmless twice.
    virtual void close() = 0;
};

} // namespace velm
