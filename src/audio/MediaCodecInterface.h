#pragma once

#include <QString>
#include <QtPlugin>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

/// Decoded audio, channels interleaved.
struct DecodedAudio {
    std::vector<float> samples;
    int sampleRate = 0;
    int channels = 0;
    std::size_t frameCount() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
};

/// The format a whole file is decoded to.
struct MediaDecodeOutput {
    int sampleRate = 0; ///< 0: the track's own rate
    int channels = 0;   ///< 0: the track's own channels; 1 downmixes
    /// Convert through signed 16-bit samples, read back as value / 32767.
    bool through16Bit = false;
};

/// Why the media codec module failed, as a value: nothing is thrown across
/// the module's boundary. Codes are FFmpeg's (negative) or the ones below.
struct MediaCodecError {
    QString message;
    int code = -1;
};

/// A track whose rate or channel count is missing or beyond the limits.
inline constexpr int kMediaUnsupportedFormatCode = 1;
/// The media codec module is missing or does not load.
inline constexpr int kMediaCodecMissingCode = 2;

/// The largest track format decoded: beyond what real recordings use.
inline constexpr int kMediaMaxSampleRate = 384000;
inline constexpr int kMediaMaxChannels = 32;

/// Samples to be written to a file, channels interleaved.
struct InterleavedPcm {
    enum class SampleFormat { int16, int32, float32 };
    const char* data = nullptr;
    std::size_t bytes = 0;
    std::uint32_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    SampleFormat format = SampleFormat::float32;
};

/// One media file read piece by piece at its track's own rate and channel
/// count. One reader, one thread at a time.
class MediaStreamReader {
public:
    virtual ~MediaStreamReader() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    /// The length the container announces, in frames; 0 when unknown.
    virtual std::int64_t lengthFrames() const = 0;
    /// Up to `maxFrames` interleaved float frames into `out`, their count in
    /// `framesRead` (0 at the end); an error when reading fails or the file
    /// ends well before its announced length.
    virtual std::optional<MediaCodecError> read(float* out, std::size_t maxFrames, std::size_t& framesRead) = 0;
};

/// What the media codec module exports (its Qt plugin instance): decoding
/// and writing of audio and video files with FFmpeg. Any thread.
class MediaCodec {
public:
    /// What the module needs of the program it is loaded into.
    struct Host {
        /// Where the module's log lines go: the application's logger.
        void (*log)(bool isError, const QString& line) = nullptr;
        /// Whether a WAV file's data chunk announces more bytes than the file
        /// holds (FFmpeg reads such a file to its end without complaint).
        bool (*isTruncatedWav)(const QString& path) = nullptr;
    };

    virtual ~MediaCodec() = default;
    /// Called once, before anything else.
    virtual void setHost(const Host& host) = 0;
    /// The first audio track of the file, converted to `output`.
    virtual std::optional<MediaCodecError> decode(const QString& path, const MediaDecodeOutput& output,
                                                  DecodedAudio& audio) = 0;
    /// A reader of the first audio track of the file.
    virtual std::optional<MediaCodecError> openStream(const QString& path,
                                                      std::unique_ptr<MediaStreamReader>& reader) = 0;
    /// Writes a new file; the container follows the extension.
    virtual std::optional<MediaCodecError> writeFile(const InterleavedPcm& pcm, const QString& path) = 0;
};

} // namespace velm

#define VELM_MEDIA_CODEC_IID "com.velmorandine.MediaCodec/1"
Q_DECLARE_INTERFACE(velm::MediaCodec, VELM_MEDIA_CODEC_IID)
