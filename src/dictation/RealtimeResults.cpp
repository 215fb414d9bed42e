/*
 * Folds streamed results into one text: an interim replaces the hypothesis, a final appends its
 * segments and the confirmed text is rebuilt from them. Results enter through apply(), which
 * refuses them once the last final is in, until clearResults() or reset(). After a socket drop,
 * lockPreDropText() has to run before the next socket's results are applied, because it moves the
 * offset that confirm() adds to their times.
 */
#include "dictation/RealtimeResults.h"

#include "util/Logger.h"

#include <algorithm>

namespace velm {

bool RealtimeResults::apply(Source source, const QString& transcript, const QList<RecordingSegment>& segments,
                            bool isFinal)
{
    if (m_finalReceived)
        return false;
    if (source == Source::elevenLabs) {
        // After one ignoreNextCommit() the count is 1: interims are dropped without changing it,
        // the next commit brings it to 0 and is dropped too, and results after that apply again.
        // This comes before the check for empty commits, so a commit dropped here never counts as
        // one.
        if (isFinal && m_commitsToIgnore > 0) {
            --m_commitsToIgnore;
            logDebug(QStringLiteral("[ElevenLabs] Ignoring reanchor commit (remaining: %1, segments: %2, %3 chars)")
                         .arg(m_commitsToIgnore)
                         .arg(segments.size())
                         .arg(transcript.size()));
            return false;
        }
        if (!isFinal && m_commitsToIgnore > 0)
            return false;
        if (isFinal && segments.isEmpty()) {
            ++m_consecutiveEmptyCommits;
            // Logs the 3rd, 10th, 20th, 30th empty commit and so on, so that a long silent run
            // does not flood the log.
            if (m_consecutiveEmptyCommits == 3 || m_consecutiveEmptyCommits % 10 == 0)
                logErrorMessage(QStringLiteral("[ElevenLabs] %1 consecutive empty commits \u2014 server VAD firing but "
                                               "transcribing no speech (audio energy / VAD threshold issue?)")
                                    .arg(m_consecutiveEmptyCommits));
            return false;
        }
        if (isFinal)
            m_consecutiveEmptyCommits = 0;
    }
    if (isFinal) {
        if (m_stopping && source != Source::deepgramSystem)
            m_finalReceived = true;
        // A system result never touches the hypothesis, which belongs to the other sources: its
        // finals only add segments, and its interims change nothing.
        if (source != Source::deepgramSystem) {
            m_text.preresultText.clear();
            m_text.preresultTextSegments.clear();
        }
        confirm(segments);
    } else if (source != Source::deepgramSystem) {
        m_text.preresultText = transcript;
        m_text.preresultTextSegments = segments;
    }
    m_text.update();
    return true;
}

void RealtimeResults::confirm(const QList<RecordingSegment>& segments)
{
    for (RecordingSegment segment : segments) {
        segment.start += m_timelineOffset;
        segment.end += m_timelineOffset;
        if (segment.words) {
            for (auto& word : *segment.words) {
                word.start += m_timelineOffset;
                word.end += m_timelineOffset;
            }
        }
        m_text.resultTextSegments.append(segment);
    }
    rebuildConfirmedText();
}

void RealtimeResults::rebuildConfirmedText()
{
    // Only the segments since the lock: the locked text already holds the rest.
    const QString fresh = m_text.confirmedTextFromSegments(false);
    m_text.resultText = m_text.preDropConfirmedText.isEmpty() ? fresh : m_text.preDropConfirmedText + fresh;
}

void RealtimeResults::lockPreDropText(const QString& provider)
{
    const QString text = m_text.resultText + m_text.hypothesisWithSeparator();
    if (text.isEmpty())
        return;
    // The dictated text itself stays out of the log (the journal keeps it).
    logMessage(QStringLiteral("[%1] Locking pre-drop text as confirmed: %2 chars").arg(provider).arg(text.size()));
    // The locked text keeps its segments and timings; the reconnected socket
    // starts its own timeline where the locked audio ended.
    m_lockedSegments.append(m_text.resultTextSegments);
    for (RecordingSegment segment : m_text.preresultTextSegments) {
        segment.start += m_timelineOffset;
        segment.end += m_timelineOffset;
        m_lockedSegments.append(segment);
    }
    // The confirmed segments were already shifted by confirm(), so the last end is a time on the
    // recording. If it is 12.5, a segment the next socket reports at 1.0 to 2.0 is stored at 13.5
    // to 14.5. The maximum keeps the offset from ever moving back.
    if (!m_lockedSegments.isEmpty())
        m_timelineOffset = std::max(m_timelineOffset, m_lockedSegments.last().end);
    m_text.preDropConfirmedText = text;
    m_text.resultText = text;
    m_text.resultTextSegments.clear();
    m_text.preresultText.clear();
    m_text.preresultTextSegments.clear();
    m_text.update();
}

QList<RecordingSegment> RealtimeResults::confirmedSegments() const
{
    return m_lockedSegments + m_text.resultTextSegments;
}

void RealtimeResults::clearResults()
{
    m_text.resultText.clear();
    m_text.resultTextSegments.clear();
    m_text.preresultText.clear();
    m_text.preresultTextSegments.clear();
    // Left set, it would make apply() refuse the results of the restarted streams.
    m_finalReceived = false;
    m_text.update();
}

void RealtimeResults::clearAccumulated()
{
    // The timeline offset stays: the connected socket goes on counting from it.
    m_lockedSegments.clear();
    m_text.clearAccumulated();
}

void RealtimeResults::reset()
{
    *this = RealtimeResults();
    m_text.reset();
}

} // namespace velm
