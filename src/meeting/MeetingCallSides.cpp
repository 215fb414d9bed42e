#include "meeting/MeetingCallSides.h"

#include "meeting/SpeakerTranscriptBuilder.h"
#include "meeting/WordRunSmoothing.h"
#include "transcription/SegmentText.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velm {

namespace {

/// A word needs this share of its voiced frames heard on one side alone to
/// be that side's: word times are loose by a frame or two at their edges.
constexpr double kAloneShare = 0.4;
/// How far around a segment said over the other side its stream is looked at.
constexpr float kEdgeSeconds = 0.3f;
/// Room kept between flushes for the part of a frame that waits: a second.
constexpr std::size_t kKeptPendingSamples = MeetingCallSides::kSampleRate;

bool microphoneVoiced(float mic, float other)
{
    return mic >= MeetingCallSides::kVoiceRms && mic > MeetingCallSides::kEchoRemnantRatio * other;
}

bool systemVoiced(float other)
{
    return other >= MeetingCallSides::kVoiceRms;
}

qint64 frameAt(float seconds)
{
    return qint64(std::floor(double(seconds) * MeetingCallSides::kSampleRate / MeetingCallSides::kFrameSamples));
}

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
    if (microphoneVoiced(mic, other))
        return Side::microphone;
    return systemVoiced(other) ? Side::system : Side::none;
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
        if (m_levels.size() <= std::size_t(frame))
            m_levels.resize(std::size_t(frame) + 1);
        m_levels[std::size_t(frame)] = {rms(mic), rms(other)};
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
    // Less than a frame waits for the next flush: a long flush's room is not kept for it.
    if (m_pendingMicrophone.capacity() > kKeptPendingSamples) {
        m_pendingMicrophone.shrink_to_fit();
        m_pendingSystem.shrink_to_fit();
    }
    m_pendingFrom += qint64(used);
}

void MeetingCallSides::reset()
{
    const std::lock_guard guard(m_lock);
    m_runs.clear();
    m_levels.clear();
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

MeetingCallSides::Side MeetingCallSides::carrierOf(float start, float end) const
{
    // Frames where one side speaks alone tell whose the word is: the other
    // side's pauses between its words fall inside it.
    const qint64 from = std::max<qint64>(0, frameAt(start));
    const qint64 to = std::min<qint64>(qint64(m_levels.size()), std::max(frameAt(end), from + 1));
    int microphoneAlone = 0;
    int systemAlone = 0;
    int voiced = 0;
    for (qint64 frame = from; frame < to; ++frame) {
        const Level& level = m_levels[std::size_t(frame)];
        const bool mic = microphoneVoiced(level.microphone, level.system);
        const bool other = systemVoiced(level.system);
        voiced += int(mic || other);
        microphoneAlone += int(mic && !other);
        systemAlone += int(other && !mic);
    }
    // One frame heard alone is a flicker (a word's loose edge, the echo
    // remover's dip in double talk), not a side.
    const int least = int(std::lround(kFlickerSeconds * kSampleRate / kFrameSamples));
    if (microphoneAlone > systemAlone && microphoneAlone >= least && microphoneAlone >= kAloneShare * voiced)
        return Side::microphone;
    if (systemAlone > microphoneAlone && systemAlone >= least && systemAlone >= kAloneShare * voiced)
        return Side::system;
    return Side::none;
}

double MeetingCallSides::voicedShare(qint64 from, qint64 to, Side side) const
{
    from = std::max<qint64>(0, from);
    to = std::min<qint64>(qint64(m_levels.size()), to);
    if (to <= from)
        return 0;
    int voiced = 0;
    for (qint64 frame = from; frame < to; ++frame) {
        const Level& level = m_levels[std::size_t(frame)];
        voiced += int(side == Side::microphone ? microphoneVoiced(level.microphone, level.system)
                                               : systemVoiced(level.system));
    }
    return double(voiced) / double(to - from);
}

MeetingCallSides::Side MeetingCallSides::edgeCarrierOf(float start, float end) const
{
    // Said wholly over the other side: the one voice that goes on around the
    // segment is the other side's.
    const qint64 from = frameAt(start);
    const qint64 to = std::max(frameAt(end), from + 1);
    const qint64 edge = frameAt(kEdgeSeconds);
    if (voicedShare(from, to, Side::microphone) == 0 && voicedShare(from, to, Side::system) == 0)
        return Side::none;
    const auto score = [&](Side side) {
        const double around = (voicedShare(from - edge, from, side) + voicedShare(to, to + edge, side)) / 2;
        return voicedShare(from, to, side) - around;
    };
    return score(Side::system) > score(Side::microphone) ? Side::system : Side::microphone;
}

std::vector<AttributedTranscriptSegment>
MeetingCallSides::sideRows(const std::vector<RecordingSegment>& transcript) const
{
    struct Unit {
        float start;
        float end;
        Side side;
    };
    const auto labelOf = [](Side side) {
        return side == Side::microphone ? kMicrophoneLabel : side == Side::system ? kSystemLabel : QString();
    };
    std::vector<AttributedTranscriptSegment> rows;
    const std::lock_guard guard(m_lock);
    for (const RecordingSegment& segment : transcript) {
        const bool timed = segment.words && !segment.words->empty();
        std::vector<Unit> units;
        if (timed)
            for (const RecordingWordTiming& word : *segment.words)
                units.push_back({word.start, word.end, carrierOf(word.start, word.end)});
        else
            units.push_back({segment.start, segment.end, carrierOf(segment.start, segment.end)});

        // A word both sides speak through, or neither, is said with its
        // segment's nearest word heard alone.
        std::vector<Side> decided(units.size(), Side::none);
        for (std::size_t i = 0; i < units.size(); ++i) {
            std::optional<std::size_t> nearest;
            for (std::size_t j = 0; j < units.size(); ++j) {
                if (units[j].side == Side::none)
                    continue;
                const auto distance = [&](std::size_t k) { return k > i ? k - i : i - k; };
                if (!nearest || distance(j) < distance(*nearest))
                    nearest = j;
            }
            decided[i] = nearest ? units[*nearest].side : Side::none;
        }
        if (std::all_of(decided.begin(), decided.end(), [](Side side) { return side == Side::none; })) {
            const Side side = edgeCarrierOf(units.front().start, units.back().end);
            std::fill(decided.begin(), decided.end(), side);
        }

        if (!timed || std::all_of(decided.begin(), decided.end(), [&](Side side) { return side == decided.front(); })) {
            rows.push_back({labelOf(decided.front()), collapsedSegmentText(segment.text), segment.start, segment.end,
                            segment.words.value_or(std::vector<RecordingWordTiming>{})});
            continue;
        }
        std::vector<QString> labels;
        labels.reserve(decided.size());
        for (const Side side : decided)
            labels.push_back(labelOf(side));
        // Not smoothed as turns of a separation are: a word's side is heard,
        // so a short answer at a segment's edge keeps its own.
        for (const SpeakerWordRun& run : WordRunSmoothing::wordRuns(labels, *segment.words)) {
            const RecordingSegment piece = SpeakerTranscriptBuilder::segment(run, segment);
            rows.push_back({run.speaker, piece.text, piece.start, piece.end, run.words});
        }
    }

    // Rows over silence on both streams go with the row before them, or the
    // first placed one.
    const auto placed = std::find_if(rows.begin(), rows.end(),
                                     [](const AttributedTranscriptSegment& row) { return !row.speaker.isEmpty(); });
    if (placed == rows.end())
        return {};
    QString previous = placed->speaker;
    for (AttributedTranscriptSegment& row : rows) {
        if (row.speaker.isEmpty())
            row.speaker = previous;
        previous = row.speaker;
    }
    return rows;
}

} // namespace velm
