/*
 * Finds speech in audio while it is still being recorded, and answers yes or no for single
 * stretches of a stream. append collects samples and has them analysed once a block is full;
 * processPending commits segments in whole-recording positions and keeps back speech that may not
 * be over. finish analyses the rest and merges close neighbours, so it belongs after the last
 * append. SpeechGate keeps no audio between calls, only its model.
 */
#include "dictation/LiveSilenceDetector.h"

#include "util/Logger.h"

#include <algorithm>
#include <cstdlib>

namespace velm {

// At 16000 Hz a block is 16000 samples and the hold-back 8000. A minimum silence of 500 ms gives a
// merge gap of 8000 samples; 120 ms would give 1920, so the floor of 6400 applies.
LiveSilenceDetector::Blocks LiveSilenceDetector::dictationBlocks(const VoiceActivityFactory::Parameters& parameters)
{
    Blocks blocks;
    blocks.blockSampleCount = std::size_t(std::max(1, parameters.sampleRate));
    blocks.holdBackSampleCount = blocks.blockSampleCount / 2;
    blocks.mergeGapSampleCount =
        std::max(kMergeGapSampleCount, double(parameters.sampleRate) * double(parameters.minSilenceMs) / 1000.0);
    return blocks;
}

LiveSilenceDetector::LiveSilenceDetector(std::shared_ptr<VoiceActivityModel> model)
    : LiveSilenceDetector(std::move(model), Blocks{})
{
}

LiveSilenceDetector::LiveSilenceDetector(std::shared_ptr<VoiceActivityModel> model, Blocks blocks)
    : m_model(std::move(model)), m_blocks(blocks)
{
}

void LiveSilenceDetector::append(const std::vector<float>& chunk)
{
    m_pending.insert(m_pending.end(), chunk.begin(), chunk.end());
    m_appendedSampleCount += static_cast<long long>(chunk.size());
    if (m_pending.size() >= m_blocks.blockSampleCount)
        processPending(false);
}

void LiveSilenceDetector::processPending(bool flush)
{
    if (m_failed || m_pending.empty())
        return;
    std::vector<Segment> found;
    try {
        found = m_model->segments(m_pending);
    } catch (const std::exception& error) {
        m_failed = true;
        logErrorMessage(QStringLiteral("Live silence detection failed: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    const auto n = static_cast<long long>(m_pending.size());
    long long consumed = n;
    if (!flush && !found.empty()) {
        // With 320000 samples pending and a hold-back of 8000, a last segment from 300000 to
        // 315000 is held back and its audio from 300000 on stays pending. Requiring the start to
        // lie in the second half means at least half the buffer is consumed, so long unbroken
        // speech cannot make it grow with every block.
        const Segment& last = found.back();
        // Speech that runs into the block's end is analysed again with what follows.
        if (static_cast<long long>(last.end) >= n - static_cast<long long>(m_blocks.holdBackSampleCount) &&
            static_cast<long long>(last.start) >= n / 2) {
            consumed = static_cast<long long>(last.start);
            found.pop_back();
        }
    }
    for (Segment segment : found) {
        // The model counts from the start of m_pending, so the offset is added before it moves on
        // below.
        segment.start += double(m_pendingOffset);
        segment.end += double(m_pendingOffset);
        m_segments.push_back(segment);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + consumed);
    m_pendingOffset += consumed;
}

std::optional<std::vector<LiveSilenceDetector::Segment>> LiveSilenceDetector::finish(long long totalSampleCount)
{
    processPending(true);
    if (m_failed || std::llabs(m_appendedSampleCount - totalSampleCount) > kCountTolerance) {
        logErrorMessage(QStringLiteral("Live silence detection unusable (failed=%1 appended=%2 samples=%3); running "
                                       "the full pass")
                            .arg(m_failed ? QStringLiteral("true") : QStringLiteral("false"))
                            .arg(m_appendedSampleCount)
                            .arg(totalSampleCount));
        return std::nullopt;
    }
    std::vector<Segment> merged;
    const double total = double(totalSampleCount);
    for (const Segment& segment : m_segments) {
        // The appended audio may exceed the total by up to kCountTolerance, so ends are cut to the
        // recording's length.
        const double end = std::min(segment.end, total);
        if (!merged.empty() && segment.start - merged.back().end <= m_blocks.mergeGapSampleCount)
            merged.back().end = std::max(merged.back().end, end);
        else
            merged.push_back({segment.start, end});
    }
    logDebug(
        QStringLiteral("Live silence detection: %1 segments over %2 samples").arg(merged.size()).arg(totalSampleCount));
    return merged;
}

SpeechGate::SpeechGate(std::shared_ptr<VoiceActivityFactory> factory) : m_factory(std::move(factory)) {}

bool SpeechGate::hasSpeech(const std::vector<float>& samples)
{
    if (!m_attempted) {
        // Set before the attempt, so a factory that yields no model is not asked again on every
        // check.
        m_attempted = true;
        if (m_factory)
            m_model = m_factory->create(parameters());
    }
    if (!m_model)
        return true;
    if (samples.empty())
        return false;
    try {
        return !m_model->segments(samples).empty();
    } catch (...) {
        return true;
    }
}

} // namespace velm
