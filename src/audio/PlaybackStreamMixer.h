#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace velm {

/// Mixes the separately recorded streams of several programs into one
/// signal. The streams share the output's clock but arrive in their own
/// fragments, so the mix is handed on a short hold behind the stream that is
/// furthest ahead; a stream that falls further behind (paused, then playing
/// again) rejoins at the mix's current point instead of holding it up.
/// One thread at a time.
class PlaybackStreamMixer {
public:
    using MixHandler = std::function<void(const std::vector<float>&)>;

    /// `holdFrames`: how far the mix stays behind the leading stream.
    /// `blockFrames`: the least the mix is handed on in (but for a last
    /// stream's end), so that a sound server's short fragments do not each
    /// make a mix of their own.
    PlaybackStreamMixer(size_t holdFrames, MixHandler onMix, size_t blockFrames = 1);

    /// Returns where on the mix the first of the samples went.
    int64_t add(uint32_t stream, const float* samples, size_t count);
    /// The stream leads no more; when it was the last, everything held is handed on.
    void end(uint32_t stream);

private:
    void emitUpTo(int64_t position);

    size_t m_holdFrames;
    MixHandler m_onMix;
    size_t m_blockFrames;
    std::vector<float> m_pending;          ///< Mix from m_emitted on.
    int64_t m_emitted = 0;                 ///< Frames handed on so far.
    std::map<uint32_t, int64_t> m_written; ///< Each stream's next frame position.
};

} // namespace velm
