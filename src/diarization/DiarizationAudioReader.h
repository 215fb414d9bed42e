#pragma once

#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velm {

/// Turns any local audio file into mono 16 kHz float samples for a batch
/// diarization pass, one chunk of at most a second at a time: the file is
/// pulled in reads of at most 4096 frames, channels are averaged, and a
/// resampler that keeps its state between chunks converts the rate. Never
/// holds the whole file. One batch pass at a time; not shared between threads.
class DiarizationAudioReader {
public:
    static constexpr int kTargetSampleRate = 16000;
    static constexpr std::size_t kInputFrames = 4096;
    static constexpr std::size_t kOutputFrames = 16000;

    /// Where the reader's frames come from: interleaved float frames at the
    /// file's own rate and channel count.
    class Source {
    public:
        virtual ~Source() = default;
        virtual double sampleRate() const = 0;
        virtual int channels() const = 0;
        /// Announced length in frames; 0 when unknown.
        virtual std::int64_t lengthFrames() const = 0;
        /// Up to `maxFrames` frames; 0 at the end; throws on a read error.
        virtual std::size_t read(float* interleaved, std::size_t maxFrames) = 0;
    };

    /// Opens a local file. Throws DiarizationError::invalidAudioFile with
    /// "Expected a local file URL" or "Unsupported PCM format"; a file that
    /// is missing or of an unknown type throws the decoder's own error.
    explicit DiarizationAudioReader(const QUrl& url);
    /// Reads from `source`; throws "Unsupported PCM format" for a rate that is
    /// not finite and positive or a source without channels.
    explicit DiarizationAudioReader(std::unique_ptr<Source> source);
    ~DiarizationAudioReader();
    DiarizationAudioReader(const DiarizationAudioReader&) = delete;
    DiarizationAudioReader& operator=(const DiarizationAudioReader&) = delete;

    /// The next chunk (1 to 16 000 samples), or none once the file is
    /// exhausted (and at once on every later call). Throws the source's read
    /// error unchanged, or invalidAudioFile with "PCM conversion failed" or
    /// "PCM conversion made no progress".
    std::optional<std::vector<float>> read();

    /// Announced length ÷ sample rate, known right after opening.
    double duration() const { return m_duration; }
    bool ended() const { return m_ended; }

private:
    void setUp();

    std::unique_ptr<Source> m_source;
    struct Converter;
    std::unique_ptr<Converter> m_converter;
    std::vector<float> m_input;   ///< interleaved frames of one source read
    std::vector<float> m_mono;    ///< downmixed frames not yet converted
    std::size_t m_monoOffset = 0; ///< how much of m_mono the converter took
    bool m_sourceEnded = false;
    bool m_ended = false;
    double m_duration = 0;
};

} // namespace velm
