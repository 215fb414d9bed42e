/*
 * Drives one audio channel through a streaming speaker model and returns the speaker segments
 * known so far. Each process() call hands its samples to the optional gate and to the stream,
 * feeds the finished chunks to the timeline and the confidence accumulator, and then computes the
 * result from the whole timeline. finish() flushes the stream, closes open turns and ends the
 * channel. An exception while the stream runs or its output is taken in marks the channel failed,
 * after which process() and finish() throw. The last result is kept for empty input, repeated
 * finish() calls and speaker confirmation.
 */
#include "diarization/NemotronStreamingChannel.h"

#include "diarization/DiarizationError.h"

#include <QVariantList>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velm {

namespace streaming_channel {
// Signed overflow is undefined in C++, so the compiler builtin detects it and the function throws
// instead of returning a wrapped value.
std::int64_t checkedProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        throw std::overflow_error("diarization configuration overflows");
    return product;
}

// Describes the run as a flat map. Frames last 10 ms, hence the factor 0.01: with subsampling 8,
// chunk length 10 and right context 5, a chunk is 80 frames or 0.8 s and the latency is 8 * 15 =
// 120 frames or 1.2 s.
QVariantMap makeConfiguration(const StreamingDiarizationConfiguration& model, ComputeUnits units, bool capture)
{
    const std::int64_t chunkFrames = checkedProduct(model.subsamplingFactor, model.chunkLength);
    std::int64_t context = 0;
    if (__builtin_add_overflow(model.chunkLength, model.rightContext, &context))
        throw std::overflow_error("diarization configuration overflows");
    const std::int64_t latencyFrames = checkedProduct(model.subsamplingFactor, context);
    // activityThreshold and minimumTurnSeconds repeat the timeline accumulator's 0.5 threshold and
    // 20-frame minimum as literals, so a change there has to be made here too.
    return {
        {QStringLiteral("backend"), QString::fromLatin1(NemotronStreamingChannel::kBackend)},
        {QStringLiteral("identityPolicy"), QStringLiteral("native-arrival-ordered")},
        {QStringLiteral("modelSource"), QStringLiteral("local-model")},
        {QStringLiteral("runtimeRevision"), QString::fromLatin1(NemotronStreamingChannel::kRuntimeRevision)},
        {QStringLiteral("modelRepository"), QString::fromLatin1(NemotronStreamingChannel::kModelRepository)},
        {QStringLiteral("computeUnits"), rawValue(units)},
        {QStringLiteral("preset"), model.preset},
        {QStringLiteral("sampleRate"), qint64(model.sampleRate)},
        {QStringLiteral("numSpeakers"), qint64(model.numSpeakers)},
        {QStringLiteral("chunkSeconds"), double(chunkFrames) * 0.01},
        {QStringLiteral("latencySeconds"), double(latencyFrames) * 0.01},
        {QStringLiteral("activityThreshold"), 0.5},
        {QStringLiteral("minimumTurnSeconds"), 0.2},
        {QStringLiteral("confirmedIdentityMinimumSpeechSeconds"),
         QVariant::fromValue(NemotronStreamingChannel::kConfirmedSpeechSeconds)},
        {QStringLiteral("captureDiagnostics"), capture},
    };
}
} // namespace streaming_channel

NemotronStreamingChannel::NemotronStreamingChannel(std::unique_ptr<StreamingDiarizationStream> stream,
                                                   std::unique_ptr<MicrophoneSpeechGate> gate, bool captureDiagnostics,
                                                   ComputeUnits computeUnits,
                                                   ProbabilityListener onSpeakerProbabilities)
    : m_stream(std::move(stream)), m_gate(std::move(gate)), m_captureDiagnostics(captureDiagnostics),
      m_onSpeakerProbabilities(std::move(onSpeakerProbabilities))
{
    // Reads m_stream because the parameter has already been moved from. The stream must not be
    // null; the gate may be.
    m_configuration =
        streaming_channel::makeConfiguration(m_stream->configuration(), computeUnits, m_captureDiagnostics);
}

QList<QVariantMap> NemotronStreamingChannel::speechValidationEvidence() const
{
    return m_gate ? m_gate->events() : QList<QVariantMap>{};
}

// Adds up segment lengths per label in the last result, which is already cut by a working gate.
// Turns of 3.5 s and 2.5 s reach 6 s and confirm their speaker.
std::set<QString> NemotronStreamingChannel::confirmedSpeakerIDs() const
{
    std::map<QString, float> speech;
    for (const LabeledSegment& segment : m_lastResult)
        speech[segment.speaker] += std::max(segment.end - segment.start, 0.0f);
    std::set<QString> confirmed;
    for (const auto& [label, seconds] : speech)
        if (seconds >= kConfirmedSpeechSeconds)
            confirmed.insert(label);
    return confirmed;
}

std::map<QString, NemotronSpeakerConfidence::Evidence> NemotronStreamingChannel::speakerConfidence() const
{
    return m_confidence.confidence.evidenceByLabel();
}

float NemotronStreamingChannel::receivedSeconds() const
{
    return float(m_samplesReceived) / 16000.0f;
}

// The timeline before the gate cuts it, but still limited to the audio received.
std::vector<LabeledSegment> NemotronStreamingChannel::rawIdentityTimeline() const
{
    return m_timeline.segments(receivedSeconds());
}

std::vector<LabeledSegment> NemotronStreamingChannel::process(std::span<const float> samples)
{
    if (m_finished || m_failed)
        throw StreamingDiarizationError::invalidAudio();
    // Evidence belongs to the latest call, so even an empty buffer clears the previous chunks.
    m_latestEvidence.clear();
    if (samples.empty())
        return m_lastResult;
    // Runs before any sample is counted or forwarded. Bad samples throw without marking the
    // channel failed, so a later buffer can still be processed.
    for (float sample : samples)
        if (!std::isfinite(sample))
            throw StreamingDiarizationError::invalidAudio();
    // Must be raised before ingest() and computeResult(), which use the total to cut off frames
    // beyond the received audio.
    m_samplesReceived += std::int64_t(samples.size());
    if (m_gate)
        m_gate->append(samples, false);
    try {
        m_stream->addSamples(samples);
        ingest(m_stream->processChunks());
    } catch (...) {
        // Model and accumulators may have stopped midway through the data, so the channel refuses
        // further work.
        m_failed = true;
        throw;
    }
    return computeResult();
}

// Repeated calls return the stored result without touching the stream again.
std::vector<LabeledSegment> NemotronStreamingChannel::finish()
{
    if (m_finished)
        return m_lastResult;
    if (m_failed)
        throw StreamingDiarizationError::invalidAudio();
    // Ends the gate's input first, so its accepted ranges are final when computeResult() reads
    // them.
    if (m_gate)
        m_gate->append({}, true);
    try {
        ingest(m_stream->finishStream());
    } catch (...) {
        m_failed = true;
        throw;
    }
    // Has to follow the last ingest(), whose frames may still extend an open turn.
    m_timeline.closeAll();
    m_finished = true;
    return computeResult();
}

void NemotronStreamingChannel::ingest(const std::vector<StreamingChunkOutput>& outputs)
{
    // When finish() yields no chunks, the evidence of the preceding process() call stays
    // available.
    if (!outputs.empty())
        m_latestEvidence.clear();
    for (const StreamingChunkOutput& output : outputs) {
        // Read before append(), which advances frame() past this chunk.
        const std::int64_t startFrame = m_timeline.frame();
        // Throws on a malformed chunk, which ends up marking the channel failed. A chunk of zero
        // frames passes and is filtered out by the check below.
        m_timeline.append(output.probabilities, output.frameCount, output.speakerCount);
        bool usable = startFrame >= 0 && output.frameCount >= 1 && output.speakerCount == 8 &&
                      std::int64_t(output.probabilities.size()) == 8 * output.frameCount && m_samplesReceived >= 0;
        if (usable)
            for (float value : output.probabilities)
                if (!(value >= 0.0f && value <= 1.0f)) {
                    usable = false;
                    break;
                }
        if (usable) {
            // A started frame counts as received: 16001 samples give 101 frames. If the chunk
            // starts at frame 80 and has 40 frames, 21 of them are scored; the rest lie past the
            // audio.
            const std::int64_t receivedFrames = (m_samplesReceived + 159) / 160;
            const std::int64_t available = std::clamp<std::int64_t>(receivedFrames - startFrame, 0, output.frameCount);
            if (available >= 1) {
                // Rows are stored frame by frame, so the first 8 * available values are exactly
                // the available frames.
                std::vector<float> values(output.probabilities.begin(), output.probabilities.begin() + 8 * available);
                m_confidence.ingest(startFrame, values, 0.01f);
                // The listener runs synchronously inside process() or finish(), and an exception
                // from it marks the channel failed.
                if (m_onSpeakerProbabilities)
                    m_onSpeakerProbabilities({startFrame, available, 8, 0.01f, std::move(values)});
            }
        }
        // Captures the whole chunk, including frames past the received audio, under the keys that
        // NemotronConfidenceAccumulator::replay() reads.
        if (m_captureDiagnostics) {
            QVariantList probabilities;
            probabilities.reserve(qsizetype(output.probabilities.size()));
            for (float value : output.probabilities)
                probabilities.append(value);
            if (m_latestEvidence.size() >= kEvidenceLimit)
                m_latestEvidence.removeFirst();
            m_latestEvidence.append({{QStringLiteral("startFrame"), qint64(startFrame)},
                                     {QStringLiteral("frameCount"), qint64(output.frameCount)},
                                     {QStringLiteral("numSpeakers"), qint64(output.speakerCount)},
                                     {QStringLiteral("frameSeconds"), 0.01},
                                     {QStringLiteral("probabilities"), probabilities}});
        }
    }
}

std::vector<LabeledSegment> NemotronStreamingChannel::computeResult()
{
    std::vector<LabeledSegment> segments = m_timeline.segments(receivedSeconds());
    // Without a gate, or once the gate reports a failure, the segments are returned uncut, so
    // losing the gate does not lose the speakers.
    if (m_gate && !m_gate->failure())
        segments = MicrophoneSpeechGate::intersect(segments, m_gate->accepted());
    m_lastResult = segments;
    return segments;
}

} // namespace velm
