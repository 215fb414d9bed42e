// A saved meeting's transcript played back as if typed: word after word,
// each followed by a pause that follows its punctuation and length.
#include "ui/meeting/MeetingViewModel.h"

#include "ui/meeting/MeetingWaveformState.h"
#include "util/Graphemes.h"

namespace velm {

namespace {

// Seconds, like the waits revealPause() returns; this one is added after the last word's own
// pause.
constexpr double kRevealSegmentPause = 0.44;
constexpr double kRevealTransitionPoll = 0.03;

} // namespace

double MeetingViewModel::revealPause(const QString& word)
{
    if (word.endsWith(u'.') || word.endsWith(u'?') || word.endsWith(u'!'))
        return 0.34;
    if (word.endsWith(u','))
        return 0.24;
    const double characters = double(graphemes(word).size());
    // Length is counted in graphemes and its share is capped: a five-character word waits 0.15 +
    // 0.06 = 0.21 s, while ten or more characters wait 0.26 s.
    return 0.15 + std::min(0.012 * characters, 0.11);
}

void MeetingViewModel::startTranscriptReveal(bool restart)
{
    if (m_isLive)
        return;
    // Only one chain of steps may run: a step still waiting would go on beside the new chain and
    // advance the same counters.
    cancel(m_streamTask);
    if (restart) {
        setRevealedSegments(0);
        setCurrentWords(0);
    }
    // The first step runs at once, so a resumed reveal shows its next word
    // without waiting.
    m_streamTask = schedule(0, [this] { transcriptRevealStep(); });
}

void MeetingViewModel::transcriptRevealStep()
{
    const auto& segments = m_session.segments;
    // Past the last segment the chain ends and the index stays there, for which revealedTime()
    // returns the full duration.
    if (m_revealedSegments < 0 || std::size_t(m_revealedSegments) >= segments.size()) {
        m_streamTask.reset();
        return;
    }
    // Polls without touching the counters, so no word is spent during the transition.
    if (m_windowTransitioning) {
        m_streamTask = schedule(kRevealTransitionPoll, [this] { transcriptRevealStep(); });
        return;
    }
    const QStringList words = segments[std::size_t(m_revealedSegments)].words();
    // The index moves on only after the pause, so the finished segment stays current until then. A
    // segment without words comes here at once.
    if (m_currentWords >= words.size()) {
        m_streamTask = schedule(kRevealSegmentPause, [this] {
            setRevealedSegments(m_revealedSegments + 1);
            setCurrentWords(0);
            transcriptRevealStep();
        });
        return;
    }
    const QString word = words[m_currentWords];
    // Longer words bump higher: five characters give 0.725, twelve or more the full 1.0.
    m_waveform->setSpeechBump(std::min(0.5 + 0.045 * double(graphemes(word).size()), 1.0));
    m_waveform->lastWordTime = m_timing.now();
    setCurrentWords(m_currentWords + 1);
    m_streamTask = schedule(revealPause(word), [this] { transcriptRevealStep(); });
}

double MeetingViewModel::revealedTime() const
{
    const auto& segments = m_session.segments;
    const int n = int(segments.size());
    const int i = m_revealedSegments;
    if (i < 0 || i >= n)
        return m_session.duration;
    const double start = segments[std::size_t(i)].start;
    // A segment lasts until the next one starts, the last until the meeting ends. With starts at
    // 10 s and 16 s and 3 of 12 words shown, the result is 10 + 6 * 0.25 = 11.5 s.
    const double end = i + 1 < n ? segments[std::size_t(i + 1)].start : m_session.duration;
    const qsizetype k = segments[std::size_t(i)].words().size();
    const double fraction = k > 0 ? double(m_currentWords) / double(k) : 0.0;
    return start + (end - start) * fraction;
}

} // namespace velm
