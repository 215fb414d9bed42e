#pragma once

#include "audio/MediaDecoder.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace velm {

/// Decodes the first audio track of any common media file piece by piece, at
/// the track's own rate and channel count, so a long file is never held in
/// memory. One reader, one thread at a time.
class MediaStreamDecoder {
public:
    /// MediaDecodeError codes of this class.
    static constexpr int kUnsupportedFormatCode = kMediaUnsupportedFormatCode; // FFmpeg's own codes are negative

    /// Opens the file and its decoder. Throws MediaDecodeError when it cannot
    /// be opened or has no audio track; a track without a usable rate or
    /// channels, or beyond MediaDecoder's limits, throws with
    /// kUnsupportedFormatCode; a missing media codec module throws with
    /// kMediaCodecMissingCode.
    explicit MediaStreamDecoder(const QString& path);
    ~MediaStreamDecoder();
    MediaStreamDecoder(const MediaStreamDecoder&) = delete;
    MediaStreamDecoder& operator=(const MediaStreamDecoder&) = delete;

    int sampleRate() const;
    int channels() const;
    /// The length the container announces, in frames; 0 when unknown.
    std::int64_t lengthFrames() const;
    /// Frames handed out so far.
    std::int64_t position() const;

    /// Up to `maxFrames` interleaved float frames into `out`; 0 at the end.
    /// Throws MediaDecodeError when reading fails or the file ends well before
    /// its announced length (a truncated file).
    std::size_t read(float* out, std::size_t maxFrames);

private:
    std::unique_ptr<MediaStreamReader> m_reader;
    std::int64_t m_position = 0;
};

} // namespace velm
