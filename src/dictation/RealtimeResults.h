#pragma once

#include "transcription/RealtimeText.h"

#include <QString>

namespace velm {

/// Turns the realtime providers' results into the dictation's confirmed
/// text and hypothesis. Text confirmed before a socket drop is locked with
/// its segments; results of the reconnected socket follow it on the
/// recording's timeline, so nothing is lost or repeated. Main thread.
class RealtimeResults {
public:
    enum class Source { deepgram, deepgramSystem, elevenLabs };

    /// Applies one result; false when it was ignored.
    bool apply(Source source, const QString& transcript, const QList<RecordingSegment>& segments, bool isFinal);
    /// A socket dropped: what is shown becomes confirmed.
    void lockPreDropText(const QString& provider);
    /// A manual commit was sent: drop the next commit and the interims before it.
    void ignoreNextCommit() { ++m_commitsToIgnore; }

    void setStopping(bool stopping) { m_stopping = stopping; }
    bool finalReceived() const { return m_finalReceived; }
    void setFinalReceived() { m_finalReceived = true; }
    /// Clears the texts (a mode change restarts the streams); the lock stays.
    void clearResults();
    /// Empties every text in the middle of a recording, the locked text
    /// included, so that cleared text never comes back; streaming goes on.
    void clearAccumulated();
    /// A new recording.
    void reset();

    const RealtimeText& text() const { return m_text; }
    /// The confirmed segments, the locked ones included, on the recording's timeline.
    QList<RecordingSegment> confirmedSegments() const;
    int consecutiveEmptyCommits() const { return m_consecutiveEmptyCommits; }

private:
    void confirm(const QList<RecordingSegment>& segments);
    void rebuildConfirmedText();

    RealtimeText m_text;
    QList<RecordingSegment> m_lockedSegments;
    /// Where the reconnected socket's timeline starts on the recording's.
    float m_timelineOffset = 0;
    bool m_stopping = false;
    bool m_finalReceived = false;
    int m_commitsToIgnore = 0;
    int m_consecutiveEmptyCommits = 0;
};

} // namespace velm
