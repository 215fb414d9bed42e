#include "meeting/MeetingCallSides.h"

#include "meeting/SpeakerTranscriptBuilder.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

float rms(std::span<const float> samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (const float sample : samples)
        sum += double(sample) * double(sample);
    return float(std::sqrt(sum / double(samples.size())));
}

} // namespace

MeetingCallSides::Side MeetingCallSides::sideOf(std::span<const float> microphone, std::span<const float> system)
{
    const float mic = rms(microphone);
    const float other = rms(system);
    // In double talk the call is often the louder channel: the user still
    // speaks wherever the microphone holds more than the echo could leave.
    if (mic >= kVoiceRms && mic > kEchoRemnantRatio * other)
        return Side::microphone;
    return other >= kVoiceRms ? Side::system : Side::none;
}

void MeetingCallSides::feed(std::span<const float> microphone, std::span<const float> system, qint64 from)
{
    const std::lock_guard guard(m_lock);
    const std::size_t length = std::max(microphone.size(), system.size());
    if (m_pendingFrom < 0 || m_pendingFrom + qint64(m_pendingMicrophone.size()) != from) {
        // A gap or a new timeline: frames restart where this flush begins.
        m_pendingMicrophone.clear();
        m_pendingSystem.clear();
        m_pendingFrom = from;
    }
    m_pendingMicrophone.insert(m_pendingMicrophone.end(), microphone.begin(), microphone.end());
    m_pendingMicrophone.resize(m_pendingMicrophone.size() + (length - microphone.size()), 0.0f);
    m_pendingSystem.insert(m_pendingSystem.end(), system.begin(), system.end());
    m_pendingSystem.resize(m_pendingSystem.size() + (length - system.size()), 0.0f);

    std::size_t used = 0;
    while (m_pendingMicrophone.size() - used >= std::size_t(kFrameSamples)) {
        const std::span<const float> mic(m_pendingMicrophone.data() + used, kFrameSamples);
        const std::span<const float> other(m_pendingSystem.data() + used, kFrameSamples);
        const qint64 frame = (m_pendingFrom + qint64(used)) / kFrameSamples;
        used += std::size_t(kFrameSamples);
        const Side side = sideOf(mic, other);
        if (side == Side::none)
            continue;
        if (!m_runs.empty() && m_runs.back().side == side && m_runs.back().endFrame == frame)
            m_runs.back().endFrame = frame + 1;
        else
            m_runs.push_back({side, frame, frame + 1});
        // A flicker (a click, what a filter lets through as it starts) is no
        // one speaking.
        if (double(m_runs.back().endFrame - m_runs.back().startFrame) * kFrameSamples >= kFlickerSeconds * kSampleRate)
            (side == Side::microphone ? m_heardMicrophone : m_heardSystem) = true;
    }
    m_pendingMicrophone.erase(m_pendingMicrophone.begin(), m_pendingMicrophone.begin() + qsizetype(used));
    m_pendingSystem.erase(m_pendingSystem.begin(), m_pendingSystem.begin() + qsizetype(used));
    m_pendingFrom += qint64(used);
}

void MeetingCallSides::reset()
{
    const std::lock_guard guard(m_lock);
    m_runs.clear();
    m_pendingMicrophone.clear();
    m_pendingSystem.clear();
    m_pendingFrom = -1;
    m_heardMicrophone = m_heardSystem = false;
}

bool MeetingCallSides::bothSidesHeard() const
{
    const std::lock_guard guard(m_lock);
    return m_heardMicrophone && m_heardSystem;
}

std::vector<LiveSpeakerSegment> MeetingCallSides::turns(float until) const
{
    std::vector<LiveSpeakerSegment> raw;
    {
        const std::lock_guard guard(m_lock);
        const double frameSeconds = double(kFrameSamples) / kSampleRate;
        for (const Run& run : m_runs) {
            const float start = float(double(run.startFrame) * frameSeconds);
            if (start >= until)
                break;
            raw.push_back({start, std::min(until, float(double(run.endFrame) * frameSeconds)),
                           run.side == Side::microphone ? kMicrophoneLabel : kSystemLabel});
        }
    }
    // A flicker of the other side inside a voice goes first, so that the
    // voice's pieces merge across it and its own short pauses.
    std::vector<LiveSpeakerSegment> kept;
    kept.reserve(raw.size());
    for (const LiveSpeakerSegment& turn : raw)
        if (turn.end - turn.start >= kFlickerSeconds)
            kept.push_back(turn);
    return SpeakerTranscriptBuilder::normalizedTurns(kept, kMergeGapSeconds, kMinimumTurnSeconds);
}

} // namespace velm
