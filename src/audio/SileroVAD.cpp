/*
 * Wraps one native context behind three detecting methods: spans from a whole recording,
 * probabilities for successive windows of a stream, and spans from such probabilities. create()
 * checks the settings, turns them into JSON and hands both the JSON and the context to the object.
 * release() drops the context and ensureContext() builds a new one from the kept JSON; in between,
 * the detecting methods throw once they need the library. speechSamples() cuts spans out of the
 * audio without the context, so it also works after release().
 */
#include "audio/SileroVAD.h"

#include "audio/VelmodiarizeError.h"
#include "velmodiarize/velmodiarize.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {

namespace {

QByteArray configurationFor(const QString& modelPath, int sampleRate, int windowSizeMs, int minSilenceMs,
                            int minSpeechMs, float threshold)
{
    // Only the voice-activity part of the library is used; the other keys are
    // required by its configuration and play no part here.
    const QString units = QStringLiteral("cpu_and_ane");
    QJsonObject config{
        {QStringLiteral("VAD_MODEL_PATH"), modelPath},
        {QStringLiteral("SEGMENTATION_MODEL_PATH"), QString()},
        {QStringLiteral("EMBEDDING_MODEL_PATH"), QString()},
        {QStringLiteral("VAD_COMPUTE_UNITS"), units},
        {QStringLiteral("SEGMENTATION_COMPUTE_UNITS"), units},
        {QStringLiteral("EMBEDDING_COMPUTE_UNITS"), units},
        {QStringLiteral("VAD_WINDOW_SIZE_MS"), windowSizeMs},
        {QStringLiteral("VAD_THRESHOLD"), double(threshold)},
        {QStringLiteral("VAD_MIN_SILENCE_DURATION_MS"), minSilenceMs},
        {QStringLiteral("VAD_MIN_SPEECH_DURATION_MS"), minSpeechMs},
        {QStringLiteral("EMBEDDING_BATCH_SIZE"), 96},
        {QStringLiteral("EMBEDDING_WINDOW_LENGTH"), 1.5},
        {QStringLiteral("EMBEDDING_OVERLAP_PERIOD"), 0.75},
        {QStringLiteral("CLUSTERING_TYPE"), QStringLiteral("NMESC")},
        {QStringLiteral("SPEAKER_PROFILES_DIR"), QString()},
        {QStringLiteral("SAMPLE_RATE"), sampleRate},
        {QStringLiteral("VAD_OR_SEG"), QStringLiteral("VAD")},
        {QStringLiteral("SILENCE_TOLERANCE"), 0.5},
        {QStringLiteral("MIN_SPEAKER_PROFILE_HITS"), 5},
        {QStringLiteral("MIN_SEGMENT_LENGTH"), 0.25},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

// Sample positions far outside any buffer are clamped before they become
// integers, so the arithmetic below cannot overflow.
std::int64_t clampedPosition(double value)
{
    // 2^52 is exact as a double, and two clamped values add up to at most 2^53, which fits an
    // int64. The value must be a number: speechSamples() skips non-finite spans before it calls
    // this.
    constexpr double kLimit = double(std::int64_t(1) << 52);
    return std::int64_t(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

/// The library's spans as ours; frees them.
std::vector<SpeechSpan> takeSpans(diar_timestamp_t* spans, std::uint32_t count)
{
    std::vector<SpeechSpan> result;
    result.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        result.push_back({spans[i].start_time, spans[i].end_time});
    // The array belongs to the library, so it is given back only after the last span has been
    // copied.
    diar_free_timestamps(spans);
    return result;
}

} // namespace

QString SileroVAD::modelFileName()
{
    return QStringLiteral(DIAR_VAD_WEIGHTS_FILE_NAME);
}

QString SileroVAD::modelPath(const QString& modelsFolder)
{
    return QDir(modelsFolder).filePath(modelFileName());
}

std::unique_ptr<SileroVAD> SileroVAD::create(const QString& modelPath, int sampleRate, int windowSizeMs,
                                             int minSilenceMs, int minSpeechMs, float threshold)
{
    // The threshold's range test is negated as a whole so that NaN is refused: both comparisons
    // are false for it, whereas testing for below 0 or above 1 would let it through.
    if (modelPath.isEmpty() || !QFileInfo::exists(modelPath) || sampleRate <= 0 || windowSizeMs <= 0 ||
        !(threshold >= 0.0f && threshold <= 1.0f))
        return nullptr;
    // The JSON is kept beyond this call because ensureContext() builds later contexts from the
    // same bytes.
    QByteArray json = configurationFor(modelPath, sampleRate, windowSizeMs, minSilenceMs, minSpeechMs, threshold);
    diar_handle* handle = diar_create_context(json.constData());
    if (!handle)
        return nullptr;
    // The library's windows are whole milliseconds of 16 samples.
    return std::unique_ptr<SileroVAD>(new SileroVAD(std::move(json), handle, sampleRate, windowSizeMs * 16));
}

// Takes over the handle, which create() has already checked for null; the destructor or release()
// frees it.
SileroVAD::SileroVAD(QByteArray configurationJSON, diar_handle* handle, int sampleRate, int windowSamples)
    : m_configurationJSON(std::move(configurationJSON)), m_contextHandle(handle), m_sampleRate(sampleRate),
      m_windowSamples(windowSamples)
{
}

SileroVAD::~SileroVAD()
{
    diar_free_context(m_contextHandle);
}

std::vector<SpeechSpan> SileroVAD::voiceActivitySegments(std::span<const float> samples)
{
    if (samples.empty())
        return {};
    // Tested after the empty case, so empty input gives an empty result even after release().
    if (!m_contextHandle)
        throw VelmodiarizeError(VelmodiarizeError::Kind::modelUnavailable);
    // The library counts samples in 32 bits (more than 37 hours at 16 kHz).
    if (samples.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw VelmodiarizeError(VelmodiarizeError::Kind::invalidAudioData);
    std::uint32_t count = 0;
    diar_timestamp_t* spans =
        getVoiceActivitySegments(m_contextHandle, samples.data(), std::int32_t(samples.size()), &count);
    if (!spans) {
        diar_free_timestamps(spans);
        throw VelmodiarizeError(VelmodiarizeError::Kind::memoryAllocationFailed);
    }
    return takeSpans(spans, count);
}

std::vector<float> SileroVAD::streamProbabilities(std::span<const float> samples, bool restart)
{
    if (!m_contextHandle)
        throw VelmodiarizeError(VelmodiarizeError::Kind::modelUnavailable);
    // With windows of 32 ms, or 512 samples, 1536 samples give 3 probabilities while 1600 are
    // refused. Zero samples pass this test and still reach the library, along with the restart
    // flag.
    if (samples.size() % std::size_t(m_windowSamples) != 0 ||
        samples.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        throw VelmodiarizeError(VelmodiarizeError::Kind::invalidAudioData);
    // Sized before the call because the library writes one value per window straight into this
    // memory and is told only the number of samples.
    std::vector<float> probabilities(samples.size() / std::size_t(m_windowSamples));
    if (!diar_vad_stream_probabilities(m_contextHandle, samples.data(), std::int32_t(samples.size()), restart ? 1 : 0,
                                       probabilities.data()))
        throw VelmodiarizeError(VelmodiarizeError::Kind::memoryAllocationFailed);
    return probabilities;
}

std::vector<SpeechSpan> SileroVAD::segmentsOfProbabilities(std::span<const float> probabilities,
                                                           std::int64_t sampleCount)
{
    if (probabilities.empty() && sampleCount <= 0)
        return {};
    if (!m_contextHandle)
        throw VelmodiarizeError(VelmodiarizeError::Kind::modelUnavailable);
    // The audio may be longer than its windows but not shorter: 3 windows of 512 need at least
    // 1536 samples, and 1600 leaves a tail of 64 without a probability. The product is taken in 64
    // bits. Both limits together also keep the number of probabilities within the int32 it is cast
    // to below.
    if (sampleCount < std::int64_t(probabilities.size()) * m_windowSamples ||
        sampleCount > std::numeric_limits<std::int32_t>::max())
        throw VelmodiarizeError(VelmodiarizeError::Kind::invalidAudioData);
    std::uint32_t count = 0;
    diar_timestamp_t* spans = diar_vad_segments_of_probabilities(
        m_contextHandle, probabilities.data(), std::int32_t(probabilities.size()), std::int32_t(sampleCount), &count);
    if (!spans)
        throw VelmodiarizeError(VelmodiarizeError::Kind::memoryAllocationFailed);
    return takeSpans(spans, count);
}

std::vector<float> SileroVAD::speechSamples(std::span<const float> samples, const std::vector<SpeechSpan>& segments,
                                            int paddingMs) const
{
    std::vector<float> result;
    if (segments.empty())
        return result;
    const std::int64_t padding = clampedPosition(double(m_sampleRate) * (double(paddingMs) / 1000.0));
    const std::int64_t total = std::int64_t(samples.size());
    // The end of what has been copied so far. Starting at 0, it also cuts off a padded start that
    // falls before the buffer.
    std::int64_t cursor = 0;
    for (const SpeechSpan& span : segments) {
        if (!std::isfinite(span.start) || !std::isfinite(span.end))
            continue;
        std::int64_t from = clampedPosition(span.start) - padding;
        std::int64_t to = clampedPosition(span.end) + padding;
        // At 16 kHz with 100 ms of padding (1600 samples), spans 8000-16000 and 18000-24000 widen
        // to 6400-17600 and 16400-25600. The second then starts at 17600, so the shared 1200
        // samples are copied once. This relies on ascending spans: a span that lies wholly before
        // the cursor adds nothing.
        from = std::max(from, cursor);
        to = std::min(to, total);
        if (from < to) {
            result.insert(result.end(), samples.begin() + from, samples.begin() + to);
            cursor = to;
        }
    }
    return result;
}

void SileroVAD::release()
{
    if (!m_contextHandle)
        return;
    diar_release_context(m_contextHandle);
    diar_free_context(m_contextHandle);
    // Null marks the released state: it makes a second release() do nothing and tells
    // ensureContext() to build a new context.
    m_contextHandle = nullptr;
}

void SileroVAD::ensureContext()
{
    if (m_contextHandle)
        return;
    m_contextHandle = diar_create_context(m_configurationJSON.constData());
    // After a failure the handle stays null, so a later call tries again.
    if (!m_contextHandle)
        throw VelmodiarizeError(VelmodiarizeError::Kind::contextCreationFailed);
}

} // namespace velm
