#pragma once

#include "audio/MediaCodecInterface.h"

#include <memory>

namespace velm {

/// Reads the first audio track of a media file with FFmpeg piece by piece,
/// at the track's own rate and channel count, as interleaved floats.
class FfmpegStreamReader final : public MediaStreamReader {
public:
    /// Opens the file and its decoder. Throws CodecFailure when it cannot be
    /// opened or has no audio track; a track without a usable rate or
    /// channels, or beyond the limits, with kMediaUnsupportedFormatCode.
    explicit FfmpegStreamReader(const QString& path);
    ~FfmpegStreamReader() override;
    FfmpegStreamReader(const FfmpegStreamReader&) = delete;
    FfmpegStreamReader& operator=(const FfmpegStreamReader&) = delete;

    int sampleRate() const override;
    int channels() const override;
    std::int64_t lengthFrames() const override;
    std::optional<MediaCodecError> read(float* out, std::size_t maxFrames, std::size_t& framesRead) override;

private:
    /// Throws CodecFailure when reading fails or the file ends well before
    /// its announced length (a truncated file).
    std::size_t readFrames(float* out, std::size_t maxFrames);

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace velm
