#pragma once

#include "util/Error.h"

#include <QString>

#include <vector>

namespace velm {

/// A media file could not be decoded. The description says why.
class MediaDecodeError : public Error {
public:
    explicit MediaDecodeError(QString message, int code = -1) : m_message(std::move(message)), m_code(code) {}
    QString domain() const override { return QStringLiteral("MediaDecode"); }
    int code() const override { return m_code; }
    QString localizedDescription() const override { return m_message; }

private:
    QString m_message;
    int m_code;
};

/// Decoded audio, channels interleaved.
struct DecodedAudio {
    std::vector<float> samples;
    int sampleRate = 0;
    int channels = 0;
    std::size_t frameCount() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
};

/// Decodes the first audio track of any common audio or video file (WAV,
/// MP3, M4A/AAC, FLAC, Ogg, MP4, WebM, CAF, ...) with FFmpeg. Any thread.
class MediaDecoder {
public:
    struct Output {
        int sampleRate = 0; ///< 0: the track's own rate
        int channels = 0;   ///< 0: the track's own channels; 1 downmixes
        /// Convert through signed 16-bit samples, read back as value / 32767.
        bool through16Bit = false;
    };

    /// The largest track format decoded: beyond what real recordings use.
    static constexpr int kMaxSampleRate = 384000;
    static constexpr int kMaxChannels = 32;

    /// Throws MediaDecodeError when the file cannot be opened, has no audio
    /// track, has a sample rate or channel count beyond the limits above,
    /// fails while being read, ends before its announced length, or needs
    /// more memory than there is. Single undecodable packets are logged and
    /// skipped.
    static DecodedAudio decode(const QString& path, const Output& output);

    /// 16000 Hz mono, converted through 16-bit samples. Throws MediaDecodeError.
    static std::vector<float> decodeForTranscription(const QString& path);

private:
    static DecodedAudio decodeFile(const QString& path, const Output& output);
};

} // namespace velm
