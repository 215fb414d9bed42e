/*
 * Pulls interleaved frames from a source, averages them to mono and feeds the mono to a soxr
 * resampler until a chunk of output is full. Both constructors end in setUp, which refuses an
 * unusable source and sizes the buffers before a read can happen. What one read leaves unconverted
 * stays in m_mono, with m_monoOffset marking how far the resampler got, and the next read resumes
 * there. The end comes in two steps: the source runs dry, then the resampler is drained.
 */
#include "diarization/DiarizationAudioReader.h"

#include "audio/MediaStreamDecoder.h"
#include "diarization/DiarizationError.h"

#include "audio/SoxrLibrary.h"

#include <cmath>

namespace velm {

namespace {

const QString kUnsupportedFormat = QStringLiteral("Unsupported PCM format");

class DecoderSource : public DiarizationAudioReader::Source {
public:
    explicit DecoderSource(const QString& path) : m_decoder(path) {}
    double sampleRate() const override { return m_decoder.sampleRate(); }
    int channels() const override { return m_decoder.channels(); }
    std::int64_t lengthFrames() const override { return m_decoder.lengthFrames(); }
    std::size_t read(float* interleaved, std::size_t maxFrames) override
    {
        return m_decoder.read(interleaved, maxFrames);
    }

private:
    MediaStreamDecoder m_decoder;
};

std::unique_ptr<DiarizationAudioReader::Source> openFile(const QUrl& url)
{
    if (!url.isLocalFile())
        throw DiarizationError::invalidAudioFile(QStringLiteral("Expected a local file URL"));
    try {
        return std::make_unique<DecoderSource>(url.toLocalFile());
    } catch (const MediaDecodeError& error) {
        // Only the unsupported-format code is translated; the bare throw passes other decoder
        // errors on with their type and code intact.
        if (error.code() == MediaStreamDecoder::kUnsupportedFormatCode)
            throw DiarizationError::invalidAudioFile(kUnsupportedFormat);
        throw;
    }
}

} // namespace

struct DiarizationAudioReader::Converter {
    soxr_t handle = nullptr;
    ~Converter() { SoxrLibrary::get().soxr_delete(handle); }
};

DiarizationAudioReader::DiarizationAudioReader(const QUrl& url) : m_source(openFile(url))
{
    setUp();
}

DiarizationAudioReader::DiarizationAudioReader(std::unique_ptr<Source> source) : m_source(std::move(source))
{
    setUp();
}

// Defaulted here, where Converter is complete: unique_ptr cannot delete an incomplete type.
DiarizationAudioReader::~DiarizationAudioReader() = default;

void DiarizationAudioReader::setUp()
{
    if (!m_source)
        throw DiarizationError::invalidAudioFile(kUnsupportedFormat);
    const double rate = m_source->sampleRate();
    const int channels = m_source->channels();
    // Checked before use: the rate goes to soxr and divides the length below, and the channel
    // count divides each sum in read().
    if (!std::isfinite(rate) || !(rate > 0) || channels < 1)
        throw DiarizationError::invalidAudioFile(kUnsupportedFormat);
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = SoxrLibrary::get().soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = SoxrLibrary::get().soxr_quality_spec(SOXR_HQ, 0);
    m_converter = std::make_unique<Converter>();
    // One channel, because the downmix comes before the rate conversion.
    m_converter->handle = SoxrLibrary::get().soxr_create(rate, kTargetSampleRate, 1, &error, &io, &quality, nullptr);
    if (error != nullptr || m_converter->handle == nullptr)
        throw DiarizationError::invalidAudioFile(kUnsupportedFormat);
    // Room for one full source read: two channels take 4096 × 2 = 8192 floats.
    m_input.resize(kInputFrames * std::size_t(channels));
    m_mono.reserve(kInputFrames);
    // A negative announced length counts as 0; 441000 frames at 44100 Hz give 10 s.
    m_duration = double(std::max<std::int64_t>(m_source->lengthFrames(), 0)) / rate;
}

std::optional<std::vector<float>> DiarizationAudioReader::read()
{
    if (m_ended)
        return std::nullopt;
    const auto channels = std::size_t(m_source->channels());
    std::vector<float> output(kOutputFrames);
    std::size_t produced = 0;
    int stalls = 0;
    while (produced < kOutputFrames) {
        // Refilled only once the resampler has taken all of m_mono; an earlier resize would lose
        // frames not yet converted.
        if (m_monoOffset == m_mono.size() && !m_sourceEnded) {
            const std::size_t frames = m_source->read(m_input.data(), kInputFrames);
            m_mono.resize(frames);
            m_monoOffset = 0;
            if (frames == 0)
                m_sourceEnded = true;
            // The average keeps a full-scale signal on every channel at full scale.
            for (std::size_t f = 0; f < frames; ++f) {
                float sum = 0;
                for (std::size_t c = 0; c < channels; ++c)
                    sum += m_input[f * channels + c];
                m_mono[f] = sum / float(channels);
            }
        }
        // Nothing pending even after the refill means the source has ended; null input then tells
        // soxr to give out its tail.
        const bool flushing = m_monoOffset == m_mono.size();
        std::size_t consumed = 0;
        std::size_t made = 0;
        const soxr_error_t error =
            SoxrLibrary::get().soxr_process(m_converter->handle, flushing ? nullptr : m_mono.data() + m_monoOffset,
                                            flushing ? 0 : m_mono.size() - m_monoOffset, &consumed,
                                            output.data() + produced, kOutputFrames - produced, &made);
        if (error != nullptr)
            throw DiarizationError::invalidAudioFile(QStringLiteral("PCM conversion failed"));
        m_monoOffset += consumed;
        produced += made;
        if (flushing && made == 0) {
            m_ended = true; // the resampler has given out everything it held
            break;
        }
        // Three rounds in a row that neither take nor give samples raise an error instead of
        // looping forever; progress resets the count.
        stalls = consumed == 0 && made == 0 ? stalls + 1 : 0;
        if (stalls > 2)
            throw DiarizationError::invalidAudioFile(QStringLiteral("PCM conversion made no progress"));
    }
    if (produced == 0)
        return std::nullopt;
    output.resize(produced);
    return output;
}

} // namespace velm
