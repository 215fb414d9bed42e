#include "meeting/CaptureEchoRemover.h"

#include "velmoecho/EchoCanceller.h"

#include <algorithm>
#include <cmath>

namespace velm {

long CaptureEchoRemover::Stream::indexAt(double capturedAt) const
{
    return long(std::lround((capturedAt - anchor.value_or(capturedAt)) * kSampleRate));
}

void CaptureEchoRemover::Stream::settle(double capturedAt)
{
    recentAnchors.push_back(capturedAt - double(count) / kSampleRate);
    if (recentAnchors.size() > kSettlingBuffers)
        recentAnchors.pop_front();
    std::vector<double> sorted(recentAnchors.begin(), recentAnchors.end());
    const auto middle = sorted.begin() + std::ptrdiff_t(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    anchor = *middle;
}

namespace {

/// A 10 ms frame of the reference at or above this mean square (-50 dBFS) is remote sound.
constexpr double kRemoteSoundPower = 1e-5;
constexpr std::size_t kFrameSamples = 160;
/// Silence between the learning pass and the cleaning pass, longer than
/// the canceller's filter, so the pass for real starts from a quiet far end as
/// the stretch did.
constexpr std::size_t kPassGapSamples = 4800;
/// A measured delay counts when the microphone follows the reference at it
/// with at least this normalised correlation, the mean over stretches of
/// kCorrelationSegmentSamples (an echo 12 dB down alone gives about 0.9; a
/// user answering 0.4 s into the first words, 20 dB above the echo, about
/// 0.3; the local voice with no echo at all 0.08 to 0.16).
constexpr double kClearEchoCorrelation = 0.2;
/// The echo's delay is scored stretch by stretch: over the held stretch as a
/// whole, the user's answer drowned the echo of the words before it, and the
/// pairing stayed where it put a far loudspeaker's echo beyond the
/// canceller's filter.
constexpr std::size_t kCorrelationSegmentSamples = 3200;
/// The microphone before a held stretch the canceller is led in with:
/// longer than its filter and the stream delay before it.
constexpr std::size_t kLeadInSamples = 4800;

long remoteSoundSamples(const std::vector<float>& reference)
{
    long sound = 0;
    for (std::size_t begin = 0; begin < reference.size(); begin += kFrameSamples) {
        const std::size_t end = std::min(reference.size(), begin + kFrameSamples);
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i)
            sum += double(reference[i]) * reference[i];
        if (sum >= kRemoteSoundPower * double(end - begin))
            sound += long(end - begin);
    }
    return sound;
}

/// Sums of `step` samples: a coarse, low-passed copy for the delay search.
std::vector<double> decimated(const std::vector<float>& samples, std::size_t step)
{
    std::vector<double> out(samples.size() / step, 0.0);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::size_t k = 0; k < step; ++k)
            out[i] += samples[i * step + k];
    return out;
}

/// How well `later` follows `earlier` shifted by `lag`, `segment` samples at
/// a time: the mean of each stretch's correlation normalised by its own
/// energies, so that a stretch where the local voice speaks over the echo
/// lowers the score by its share and no more.
double correlationAt(const std::vector<double>& later, const std::vector<double>& earlier, std::size_t lag,
                     std::size_t segment)
{
    double sum = 0;
    std::size_t counted = 0;
    for (std::size_t begin = 0; begin < later.size(); begin += segment) {
        const std::size_t end = std::min(later.size(), begin + segment);
        double cross = 0;
        double laterEnergy = 0;
        double earlierEnergy = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const double reference = earlier[i + lag];
            cross += later[i] * reference;
            laterEnergy += later[i] * later[i];
            earlierEnergy += reference * reference;
        }
        if (laterEnergy <= 0 || earlierEnergy <= 0)
            continue;
        sum += cross / std::sqrt(laterEnergy * earlierEnergy);
        ++counted;
    }
    return counted > 0 ? sum / double(counted) : 0.0;
}

} // namespace

CaptureEchoRemover::CaptureEchoRemover(velmoecho::EchoCanceller& canceller, long lookAheadSamples,
                                       long echoPlacementSamples)
    : m_canceller(canceller), m_lookAhead(lookAheadSamples), m_skip(canceller.latency()),
      m_echoPlacement(echoPlacementSamples)
{
}

std::optional<long> CaptureEchoRemover::referenceOffset() const
{
    if (!m_microphone.anchor || !m_system.anchor)
        return std::nullopt;
    return long(std::lround((*m_microphone.anchor - *m_system.anchor) * kSampleRate)) + m_lookAhead +
           m_placementCorrection;
}

void CaptureEchoRemover::addReference(const std::vector<float>& samples, double capturedAt)
{
    if (samples.empty() || !std::isfinite(capturedAt))
        return;
    if (!m_system.anchor)
        m_system.anchor = capturedAt;
    const long missing = m_system.indexAt(capturedAt) - m_system.count;
    if (missing > kRepairSamples) {
        // A stretch never arrived: silence keeps what follows at its time.
        // A long one (the system audio switched off for a while) is not
        // stored: what lies outside the kept reference reads as silence.
        if (missing > long(kLongestWaitSamples)) {
            m_reference.clear();
            m_referenceBase = m_system.count + missing;
        } else {
            m_reference.insert(m_reference.end(), std::size_t(missing), 0.0f);
        }
        m_system.count += missing;
    } else if (missing < -kRepairSamples) {
        m_system.anchor = capturedAt - double(m_system.count) / kSampleRate;
        m_system.recentAnchors.clear();
    }
    if (m_phase == Phase::listening)
        m_system.settle(capturedAt);
    m_reference.insert(m_reference.end(), samples.begin(), samples.end());
    m_system.count += long(samples.size());

    // Keep only what a microphone sample still to come can read.
    const std::optional<long> offset = referenceOffset();
    long keepFrom = m_referenceBase + long(m_reference.size()) - long(4 * kLongestWaitSamples);
    if (offset) {
        const long firstToCome = !m_held.empty()      ? m_held.front().firstIndex
                                 : !m_pending.empty() ? m_pending.front().firstIndex
                                                      : m_microphone.count;
        // A stretch still to be held is searched this far back for its echo.
        keepFrom =
            firstToCome + *offset - (m_phase == Phase::trained ? 0 : kLongestEchoLagSamples + long(kLeadInSamples));
    }
    const long drop = std::clamp(keepFrom - m_referenceBase, 0L, long(m_reference.size()));
    m_reference.erase(m_reference.begin(), m_reference.begin() + drop);
    m_referenceBase += drop;
}

std::vector<CaptureEchoRemover::Cleaned> CaptureEchoRemover::addMicrophone(std::vector<float> samples,
                                                                           double capturedAt)
{
    std::vector<Cleaned> out;
    if (samples.empty() || !std::isfinite(capturedAt))
        return out;
    if (!m_microphone.anchor)
        m_microphone.anchor = capturedAt;
    if (std::labs(m_microphone.indexAt(capturedAt) - m_microphone.count) > kRepairSamples) {
        m_microphone.anchor = capturedAt - double(m_microphone.count) / kSampleRate;
        m_microphone.recentAnchors.clear();
    }
    if (m_phase == Phase::listening)
        m_microphone.settle(capturedAt);
    const std::size_t count = samples.size();
    m_pending.push_back(Pending{std::move(samples), capturedAt, m_microphone.count});
    m_microphone.count += long(count);
    m_pendingSamples += count;
    while (cleanFront(false)) {
    }
    handOut(out);
    return out;
}

bool CaptureEchoRemover::cleanFront(bool force)
{
    if (m_phase == Phase::holding) {
        const bool learntEnough =
            m_heldSpeechSamples >= kTrainingSpeechSamples || long(m_heldSamples) >= kLongestHoldSamples;
        if (learntEnough || (force && m_pending.empty())) {
            if (!m_echoPlaced) {
                placeEcho();
                m_echoPlaced = true;
            }
            // A pairing moved ahead may read reference still to come.
            const long heldEnd = m_held.back().firstIndex + long(m_held.back().samples.size());
            const std::optional<long> offset = referenceOffset();
            const bool referenceThere = offset && heldEnd + *offset <= m_referenceBase + long(m_reference.size());
            if (!referenceThere && !force && m_microphone.count - heldEnd < long(kLongestWaitSamples))
                return false;
            finishTraining();
            return true;
        }
    }
    if (m_pending.empty())
        return false;
    Pending& front = m_pending.front();
    const long count = long(front.samples.size());
    const std::optional<long> offset = referenceOffset();
    const long referenceEnd = m_referenceBase + long(m_reference.size());
    // Before the call's first remote sound, the reference is read as far
    // ahead as an echo is looked for: an echo before its reference starts the
    // hold where it starts.
    const long ahead = m_phase == Phase::listening ? kLongestEchoLeadSamples : 0;
    const bool referenceThere = offset && front.firstIndex + *offset + count + ahead <= referenceEnd;
    const bool waitedLongEnough = m_microphone.count - (front.firstIndex + count) >= long(kLongestWaitSamples);
    if (!referenceThere && !force && !waitedLongEnough)
        return false;
    if (m_phase != Phase::trained) {
        const long sound = remoteSoundSamples(referenceFor(front.firstIndex, count));
        if (m_phase == Phase::listening &&
            (sound > 0 || remoteSoundSamples(referenceFor(front.firstIndex, count + ahead)) > 0))
            m_phase = Phase::holding;
        if (m_phase == Phase::holding) {
            m_heldSpeechSamples += sound;
            m_heldSamples += std::size_t(count);
            m_pendingSamples -= std::size_t(count);
            m_held.push_back(std::move(front));
            m_pending.pop_front();
            return true;
        }
    }
    if (m_phase != Phase::trained) {
        // Kept to lead the canceller into a stretch held after it.
        m_leadIn.insert(m_leadIn.end(), front.samples.begin(), front.samples.end());
        if (m_leadIn.size() > kLeadInSamples)
            m_leadIn.erase(m_leadIn.begin(), m_leadIn.end() - std::ptrdiff_t(kLeadInSamples));
        m_leadInEnd = front.firstIndex + count;
    }
    cleanForReal(front);
    m_pendingSamples -= std::size_t(count);
    m_pending.pop_front();
    return true;
}

std::vector<float> CaptureEchoRemover::referenceFor(long firstIndex, long count) const
{
    std::vector<float> reference(std::size_t(count), 0.0f);
    const std::optional<long> offset = referenceOffset();
    if (!offset)
        return reference;
    for (long i = 0; i < count; ++i) {
        const long at = firstIndex + *offset + i - m_referenceBase;
        if (at >= 0 && at < long(m_reference.size()))
            reference[std::size_t(i)] = m_reference[std::size_t(at)];
    }
    return reference;
}

void CaptureEchoRemover::cleanForReal(Pending& buffer)
{
    const std::vector<float> cleaned =
        m_canceller.process(referenceFor(buffer.firstIndex, long(buffer.samples.size())), buffer.samples);
    const std::size_t skipped = std::min(m_skip, cleaned.size());
    m_skip -= skipped;
    m_output.insert(m_output.end(), cleaned.begin() + std::ptrdiff_t(skipped), cleaned.end());
    m_cleaning.emplace_back(buffer.samples.size(), buffer.capturedAt);
}

std::optional<long> CaptureEchoRemover::measureEchoLag() const
{
    const std::optional<long> offset = referenceOffset();
    if (m_held.empty() || !offset)
        return std::nullopt;
    // The held stretch is one run of the microphone count.
    const long first = m_held.front().firstIndex;
    std::vector<float> microphone;
    microphone.reserve(m_heldSamples);
    for (const Pending& buffer : m_held)
        microphone.insert(microphone.end(), buffer.samples.begin(), buffer.samples.end());
    // The echo may also come before the reference as the stamps pair them
    // (the system audio's latency figure dating it late): the reference is
    // read that far ahead of the stretch too.
    const std::vector<float> reference = referenceFor(
        first - kLongestEchoLagSamples, long(microphone.size()) + kLongestEchoLagSamples + kLongestEchoLeadSamples);
    // Microphone sample i pairs with reference[i + kLongestEchoLagSamples];
    // an echo `lag` behind its reference (negative: ahead of it) follows
    // reference[i + kLongest - lag].
    constexpr std::size_t kStep = 8;
    const std::vector<double> coarseMicrophone = decimated(microphone, kStep);
    const std::vector<double> coarseReference = decimated(reference, kStep);
    const std::size_t shifts = std::size_t(kLongestEchoLagSamples + kLongestEchoLeadSamples) / kStep;
    if (coarseMicrophone.empty() || coarseReference.size() < coarseMicrophone.size() + shifts)
        return std::nullopt;
    double best = 0;
    std::size_t bestShift = 0;
    for (std::size_t shift = 0; shift <= shifts; ++shift) {
        const double correlation =
            correlationAt(coarseMicrophone, coarseReference, shift, kCorrelationSegmentSamples / kStep);
        if (correlation > best) {
            best = correlation;
            bestShift = shift;
        }
    }
    if (best < kClearEchoCorrelation)
        return std::nullopt;
    // Refined sample by sample around the coarse peak.
    const std::vector<double> fineMicrophone(microphone.begin(), microphone.end());
    const std::vector<double> fineReference(reference.begin(), reference.end());
    const long coarseLag = kLongestEchoLagSamples - long(bestShift * kStep);
    long lag = coarseLag;
    best = -1;
    for (long candidate = std::max(-kLongestEchoLeadSamples, coarseLag - long(kStep));
         candidate <= std::min(kLongestEchoLagSamples, coarseLag + long(kStep)); ++candidate) {
        const double correlation = correlationAt(
            fineMicrophone, fineReference, std::size_t(kLongestEchoLagSamples - candidate), kCorrelationSegmentSamples);
        if (correlation > best) {
            best = correlation;
            lag = candidate;
        }
    }
    return lag;
}

void CaptureEchoRemover::placeEcho()
{
    if (m_echoPlacement <= 0)
        return;
    if (const std::optional<long> lag = measureEchoLag())
        m_placementCorrection += m_echoPlacement - *lag;
}

void CaptureEchoRemover::finishTraining()
{
    const long latency = long(m_canceller.latency());
    // What the canceller still holds of the buffers before the hold comes
    // out first; silence pushes it.
    if (!m_cleaning.empty()) {
        const std::vector<float> silence(std::size_t(latency), 0.0f);
        const std::vector<float> tail = m_canceller.process(silence, silence);
        const std::size_t skipped = std::min(m_skip, tail.size());
        m_output.insert(m_output.end(), tail.begin() + std::ptrdiff_t(skipped), tail.end());
    }
    // Each pass starts with what led into the stretch, as the pairing now
    // stands: the echo at its start comes from reference before it.
    leadIntoHeld();
    for (const Pending& buffer : m_held)
        (void)m_canceller.process(referenceFor(buffer.firstIndex, long(buffer.samples.size())), buffer.samples);
    // A quiet far end between the passes, the room's own noise on the
    // microphone, so that the canceller's noise estimate stays the room's.
    const std::vector<float> quietFarEnd(kPassGapSamples, 0.0f);
    std::vector<float> roomNoise(kPassGapSamples, 0.0f);
    if (!m_leadIn.empty())
        for (std::size_t i = 0; i < roomNoise.size(); ++i)
            roomNoise[i] = m_leadIn[i % m_leadIn.size()];
    (void)m_canceller.process(quietFarEnd, roomNoise);
    leadIntoHeld();
    // The canceller's output now lags by its latency of what led in.
    m_skip = std::size_t(latency);
    for (Pending& buffer : m_held)
        cleanForReal(buffer);
    m_leadIn.clear();
    m_held.clear();
    m_heldSamples = 0;
    m_heldSpeechSamples = 0;
    m_phase = Phase::trained;
}

void CaptureEchoRemover::leadIntoHeld()
{
    const long first = m_held.front().firstIndex;
    if (m_leadIn.empty() || m_leadInEnd != first)
        return;
    const long count = long(m_leadIn.size());
    const std::vector<float> microphone(m_leadIn.begin(), m_leadIn.end());
    (void)m_canceller.process(referenceFor(first - count, count), microphone);
}

void CaptureEchoRemover::handOut(std::vector<Cleaned>& out)
{
    while (!m_cleaning.empty() && m_output.size() >= m_cleaning.front().first) {
        const auto [count, capturedAt] = m_cleaning.front();
        m_cleaning.pop_front();
        out.push_back(
            Cleaned{std::vector<float>(m_output.begin(), m_output.begin() + std::ptrdiff_t(count)), capturedAt});
        m_output.erase(m_output.begin(), m_output.begin() + std::ptrdiff_t(count));
    }
}

std::vector<CaptureEchoRemover::Cleaned> CaptureEchoRemover::drain()
{
    std::vector<Cleaned> out;
    while (cleanFront(true)) {
    }
    // Silence pushes the last samples out of the canceller; it then holds
    // its latency of silence, which the next samples push out first.
    if (!m_cleaning.empty()) {
        const std::vector<float> silence(m_canceller.latency(), 0.0f);
        const std::vector<float> tail = m_canceller.process(silence, silence);
        const std::size_t skipped = std::min(m_skip, tail.size());
        m_output.insert(m_output.end(), tail.begin() + std::ptrdiff_t(skipped), tail.end());
    }
    handOut(out);
    m_output.clear();
    m_cleaning.clear();
    m_skip = m_canceller.latency();
    return out;
}

void CaptureEchoRemover::reset()
{
    m_microphone = {};
    m_system = {};
    m_reference.clear();
    m_referenceBase = 0;
    m_pending.clear();
    m_pendingSamples = 0;
    // The canceller and the echo's placement stay learnt for the next epoch.
    m_held.clear();
    m_heldSamples = 0;
    m_heldSpeechSamples = 0;
    m_leadIn.clear();
    if (m_phase == Phase::holding) {
        m_phase = Phase::listening;
        m_echoPlaced = false;
    }
}

} // namespace velm
