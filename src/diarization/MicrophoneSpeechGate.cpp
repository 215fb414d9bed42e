/*
 * Decides which sample ranges of a stream hold speech and cuts speaker segments down to them.
 * append buffers audio and calls evaluate at fixed stream positions; evaluate runs the detection
 * function over a window and commits the outcome to m_accepted, which filter intersects with the
 * segments. Positions are absolute sample indexes, with m_offset marking the first one still
 * buffered. The first failure is final: afterwards append ignores audio and filter returns its
 * input unchanged.
 */
#include "diarization/MicrophoneSpeechGate.h"

#include "audio/SileroVAD.h"
#include "util/Error.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace velm {

namespace speech_gate {
constexpr auto kMissingAudio = "The speech gate's evaluation window is no longer buffered.";
} // namespace speech_gate

MicrophoneSpeechGate::MicrophoneSpeechGate(Detect detect) : m_detect(std::move(detect)) {}

std::unique_ptr<MicrophoneSpeechGate> MicrophoneSpeechGate::fromModel(const QString& vadModelPath)
{
    std::shared_ptr<SileroVAD> detector =
        SileroVAD::create(vadModelPath, kSampleRate, kWindowMs, kMinSilenceMs, kMinSpeechMs, kThreshold);
    if (!detector)
        return nullptr;
    return std::make_unique<MicrophoneSpeechGate>(detectorFunction(std::move(detector)));
}

MicrophoneSpeechGate::Detect MicrophoneSpeechGate::detectorFunction(std::shared_ptr<SileroVAD> detector)
{
    return [detector](std::span<const float> samples) {
        const auto n = std::int64_t(samples.size());
        std::vector<Range> ranges;
        for (const SpeechSpan& span : detector->voiceActivitySegments(samples)) {
            // NaN would pass through clamp unchanged, and converting it to an integer is
            // undefined.
            if (!std::isfinite(span.start) || !std::isfinite(span.end))
                continue;
            // Truncation first, then clamping, in 64 bits: a huge float cannot overflow.
            const double first = std::trunc(double(span.start));
            const double last = std::trunc(double(span.end));
            const std::int64_t start = std::int64_t(std::clamp(first, 0.0, double(n)));
            const std::int64_t end = std::int64_t(std::clamp(last, -1.0, double(n)));
            if (start < end)
                ranges.emplace_back(start, end);
        }
        return ranges;
    };
}

void MicrophoneSpeechGate::append(std::span<const float> samples, bool final)
{
    // Events describe the latest call alone, so a reader must take them before the next append.
    m_events.clear();
    if (m_failure)
        return;
    m_audio.insert(m_audio.end(), samples.begin(), samples.end());
    m_received += std::int64_t(samples.size());
    while (m_received >= m_nextEnd) {
        const std::int64_t end = m_nextEnd;
        // The first round looks at samples 0 to 8000 but commits 0 to 4000; the second looks up to
        // 16000 and commits 4000 to 12000. The held-back tail is judged again with more audio
        // after it.
        const bool ok = evaluate(end, end - kCommitLag);
        m_nextEnd += kEvaluationStep;
        if (!ok)
            return;
    }
    // The lag is dropped here: in a 10000-sample stream the loop has committed 4000, and this call
    // decides 4000 to 10000.
    if (final && m_evaluatedThrough < m_received) {
        if (!evaluate(m_received, m_received))
            return;
    }
    // Trimming waits until every due window has been read. The next regular window ends after
    // m_received, so it starts inside the kept 32000 samples.
    const std::int64_t keepFrom = std::max(m_received - kRetainedAudio, m_offset);
    const std::int64_t drop = std::min<std::int64_t>(keepFrom - m_offset, std::int64_t(m_audio.size()));
    if (drop > 0) {
        m_audio.erase(m_audio.begin(), m_audio.begin() + drop);
        m_offset += drop;
    }
}

bool MicrophoneSpeechGate::evaluate(std::int64_t end, std::int64_t commit)
{
    // A final call may have decided past this point: after one at 14000, the regular round at
    // 16000 would commit only 12000.
    if (m_evaluatedThrough >= commit)
        return true;
    QElapsedTimer timer;
    timer.start();
    const std::int64_t windowStart = std::max<std::int64_t>(end - kAnalysisWindow, 0);
    if (windowStart < m_offset || end > m_offset + std::int64_t(m_audio.size())) {
        fail(QString::fromLatin1(speech_gate::kMissingAudio));
        return false;
    }
    std::vector<float> window(m_audio.begin() + (windowStart - m_offset), m_audio.begin() + (end - m_offset));
    // Zeros fill a very short window up to 512 samples; length below counts real samples only, so
    // speech reported in the padding is cut off.
    if (std::int64_t(window.size()) < kMinimumAnalysed)
        window.resize(std::size_t(kMinimumAnalysed), 0.0f);
    std::vector<Range> detected;
    try {
        detected = m_detect(window);
    } catch (const std::exception& error) {
        fail(localizedDescriptionOf(error));
        return false;
    }
    const std::int64_t length = end - windowStart;
    std::vector<Range> kept;
    for (const auto& [rawStart, rawEnd] : detected) {
        const std::int64_t s = std::clamp<std::int64_t>(rawStart, 0, length);
        const std::int64_t t = std::clamp<std::int64_t>(rawEnd, 0, length);
        if (s >= t)
            continue;
        // Padding must not reopen decided audio or pass the commit point. With 4000 decided,
        // commit 12000 and speech at 5000 to 11000, the padded 3400 to 12600 becomes 4000 to
        // 12000.
        const std::int64_t lo = std::max(m_evaluatedThrough, windowStart + s - kSpeechPadding);
        const std::int64_t hi = std::min(windowStart + t + kSpeechPadding, commit);
        if (lo < hi)
            kept.emplace_back(lo, hi);
    }
    QVariantList acceptedEvent;
    for (const auto& [lo, hi] : kept)
        acceptedEvent.append(
            QVariantMap{{QStringLiteral("startSample"), qint64(lo)}, {QStringLiteral("endSample"), qint64(hi)}});
    std::vector<Range> sorted = kept;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    // Ranges that touch are joined, so speech running across a commit point stays one range. This
    // keeps m_accepted ascending and disjoint, which the binary search in intersect relies on.
    for (const auto& [lo, hi] : sorted) {
        if (!m_accepted.empty() && m_accepted.back().second >= lo)
            m_accepted.back().second = std::max(m_accepted.back().second, hi);
        else
            m_accepted.emplace_back(lo, hi);
    }
    m_events.append(QVariantMap{{QStringLiteral("fromSample"), qint64(m_evaluatedThrough)},
                                {QStringLiteral("throughSample"), qint64(commit)},
                                {QStringLiteral("accepted"), acceptedEvent},
                                {QStringLiteral("processingMilliseconds"), double(timer.nsecsElapsed()) / 1e6}});
    m_evaluatedThrough = commit;
    return true;
}

void MicrophoneSpeechGate::fail(const QString& description)
{
    m_failure = description;
    m_events.append(QVariantMap{{QStringLiteral("error"), description},
                                {QStringLiteral("fallback"), QStringLiteral("unfiltered-microphone")}});
    m_audio.clear();
    m_audio.shrink_to_fit();
}

std::vector<LabeledSegment> MicrophoneSpeechGate::filter(const std::vector<LabeledSegment>& segments) const
{
    if (m_failure)
        return segments;
    return intersect(segments, m_accepted);
}

std::vector<LabeledSegment> MicrophoneSpeechGate::intersect(const std::vector<LabeledSegment>& segments,
                                                            const std::vector<Range>& ranges)
{
    std::vector<LabeledSegment> pieces;
    for (const LabeledSegment& segment : segments) {
        // Finds the first range ending after the segment starts. Range 4000 to 12000 is 0.25 to
        // 0.75 s, so a segment from 0.5 to 1.0 s yields 0.5 to 0.75 s.
        auto it = std::partition_point(ranges.begin(), ranges.end(), [&](const Range& range) {
            return !(float(range.second) / 16000.0f > segment.start);
        });
        for (; it != ranges.end() && float(it->first) / 16000.0f < segment.end; ++it) {
            const float start = std::max(segment.start, float(it->first) / 16000.0f);
            const float end = std::min(segment.end, float(it->second) / 16000.0f);
            if (end > start)
                pieces.push_back({start, end, segment.speaker});
        }
    }
    return pieces;
}

} // namespace velm
