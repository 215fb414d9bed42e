#pragma once

#include "audio/PcmBuffer.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace velm {

/// An audio file opened for reading, like the platform's audio file object:
/// a length in frames, a file format, a processing format (standard float at
/// the file's rate and channels) and a read position. The whole file is
/// decoded when it is opened. One thread at a time.
class AudioFile {
public:
    /// Throws MediaDecodeError when the file cannot be decoded.
    explicit AudioFile(const QString& path);

    const QString& path() const { return m_path; }
    std::int64_t length() const { return std::int64_t(m_frames.size() / m_format.channelCount); }
    const AudioFormat& fileFormat() const { return m_format; }
    const AudioFormat& processingFormat() const { return m_format; }
    std::int64_t framePosition() const { return m_position; }
    void setFramePosition(std::int64_t frame) { m_position = std::clamp<std::int64_t>(frame, 0, length()); }

    /// length / sample rate, in seconds.
    double duration() const;

    /// Reads from the position into the buffer, after its frames, as many as
    /// fit. False when the formats differ.
    bool read(PcmBuffer& buffer);

    /// The whole file in one buffer, or none when no buffer can be made.
    std::optional<PcmBuffer> readIntoBuffer();
    /// readIntoBuffer() then channelSamples().
    std::optional<std::vector<std::vector<float>>> readChannelSamples();

    /// Cuts [start, end] (end 0: to the end), fades with exponential curves
    /// when asked, and writes a new CAF file (the extension becomes .caf).
    /// None (logged) on failure.
    std::optional<AudioFile> trimmedAndFadedCopy(const QString& path, double start, double end, double fadeIn,
                                                 double fadeOut);

    /// Writes the buffer to a new file in the buffer's sample format; the
    /// container follows the extension (.caf, .wav, ...). Throws on failure.
    static AudioFile writeToNewFile(const PcmBuffer& buffer, const QString& path);

private:
    QString m_path;
    AudioFormat m_format;
    std::vector<float> m_frames; // interleaved
    std::int64_t m_position = 0;
};

} // namespace velm
