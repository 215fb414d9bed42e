/*
 * Works purely on sample positions: planNextChunk looks at no more than one cap of audio from the
 * start and prefers a cut in silence to one at the cap. Each call stands alone, so the caller must
 * move the start to the skip target or the chunk's nominal end before asking again. withCap
 * derives the limits it works with.
 */
#include "meeting/MeetingChunkPlanning.h"

#include <cmath>
#include <limits>

namespace velm {

MeetingChunkConfig MeetingChunkConfig::withCap(double seconds) const
{
    MeetingChunkConfig derived = *this;
    const double product = seconds * double(kMeetingSampleRate);
    // No caller passes such values; refusing them keeps the planner's
    // arithmetic defined instead of converting an out-of-range double.
    if (!std::isfinite(product) || product < 0 || product >= 9.2e18)
        return derived;
    // For 3.5 s the cap is 56000, the minimum 18666 and the trailing silence 11200. For 2 s the
    // cap is 32000 and both lower bounds apply: 16000 and 6400.
    derived.capSamples = qint64(product);
    derived.minChunkSamples = std::clamp<qint64>(derived.capSamples / 3, 16000, 24000);
    derived.trailingSilenceSamples = std::clamp<qint64>(derived.capSamples / 5, 6400, 11200);
    return derived;
}

QString rawValue(MeetingChunkBackendProfile profile)
{
    return profile == MeetingChunkBackendProfile::k4Cloud ? QStringLiteral("k4Cloud") : QStringLiteral("standard");
}

std::optional<MeetingChunkBackendProfile> meetingChunkBackendProfile(const QString& raw)
{
    if (raw == u"standard")
        return MeetingChunkBackendProfile::standard;
    if (raw == u"k4Cloud")
        return MeetingChunkBackendProfile::k4Cloud;
    return std::nullopt;
}

MeetingChunkDecision planNextChunk(qint64 from, qint64 to, const std::vector<SampleRange>& speech, bool isFinal,
                                   const MeetingChunkConfig& config)
{
    const qint64 start = from;
    const qint64 end = to;
    if (start >= end)
        return MeetingChunkDecision::waiting();
    const qint64 cap = config.capSamples;
    const qint64 boundary = config.boundarySilenceSamples;
    const qint64 halfBoundary = boundary / 2;
    const qint64 windowEnd = std::min(end, start + cap);
    const bool shortWindow = end < start + cap;
    // The nominal range starts where planning did, so chunks join without gaps; only the audio
    // range overlaps, held within 0 and the available end.
    const auto cutAt = [&](qint64 nominalEnd) {
        return MeetingChunkDecision::chunk(
            {{start, nominalEnd},
             {std::max<qint64>(0, start - config.overlapSamples), std::min(end, nominalEnd + config.overlapSamples)}});
    };

    if (speech.empty()) {
        if (isFinal)
            return MeetingChunkDecision::skip(end);
        if (shortWindow)
            return MeetingChunkDecision::waiting();
        // The last stretch stays unskipped, as speech may begin right after it: with the defaults,
        // 0 to 80000 skips to 72000.
        return MeetingChunkDecision::skip(windowEnd - boundary);
    }
    const qint64 firstSpeech = speech.front().lower;
    // Speech first heard at 20000 skips from 0 to 12000, which keeps half a second of lead-in. The
    // next call then finds too little silence to skip again.
    if (firstSpeech - start >= 2 * boundary)
        return MeetingChunkDecision::skip(firstSpeech - boundary);

    if (shortWindow) {
        if (isFinal)
            return cutAt(end);
        const qint64 lastSpeechEnd = speech.back().upper;
        if (end - lastSpeechEnd < config.trailingSilenceSamples)
            return MeetingChunkDecision::waiting();
        if (lastSpeechEnd - start < config.minChunkSamples)
            return MeetingChunkDecision::waiting();
        // With the defaults, speech ending at 50000 is cut at 54000 once audio reaches 66000.
        return cutAt(std::min(end, lastSpeechEnd + halfBoundary));
    }

    // Searches backwards for the latest long enough pause, giving the longest chunk. With runs 0
    // to 30000 and 40000 to 90000 and a cap of 80000, the second overruns the window and the cut
    // falls at 34000.
    for (std::size_t i = speech.size(); i-- > 0;) {
        const qint64 runEnd = speech[i].upper;
        if (runEnd <= start || runEnd >= windowEnd)
            continue;
        const qint64 silenceEnd = i + 1 < speech.size() ? std::min(windowEnd, speech[i + 1].lower) : windowEnd;
        if (silenceEnd - runEnd >= boundary && runEnd + halfBoundary > start)
            return cutAt(runEnd + halfBoundary);
    }
    // No pause fits, so the cut falls at the cap, perhaps inside a word. A lookahead delays it
    // until that much audio lies beyond, which the overlap can use; at 0 it never waits.
    if (!isFinal && end - windowEnd < config.hardCutLookaheadSamples)
        return MeetingChunkDecision::waiting();
    return cutAt(windowEnd);
}

} // namespace velm
