#pragma once

#include "audio/MediaCodecInterface.h"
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

/// Decodes the first audio track of any common audio or video file (WAV,
/// MP3, M4A/AAC, FLAC, Ogg, MP4, WebM, CAF, ...) with FFmpeg, through the
/// media codec module. Any thread.
class MediaDecoder {
public:
    using Output = MediaDecodeOutput;

    /// The largest track format decoded: beyond what real recordings use.
    static constexpr int kMaxSampleRate = kMediaMaxSampleRate;
    static constexpr int kMaxChannels = kMediaMaxChannels;

    /// Throws MediaDecodeError when the file cannot be opened, has no audio
    /// track, has a sample rate or channel count beyond the limits above,
    /// fails while being read, ends before its announced length, or needs
    /// more memory than there is, or when the media codec module is missing
    /// (code kMediaCodecMissingCode). Single undecodable packets are logged
    /// and skipped.
    static DecodedAudio decode(const QString& path, const Output& output);

    /// 16000 Hz mono, converted through 16-bit samples. Throws MediaDecodeError.
    static std::vector<float> decodeForTranscription(const QString& path);
};

} // namespace velm
