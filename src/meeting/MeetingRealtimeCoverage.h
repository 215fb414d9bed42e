#pragma once

#include "meeting/MeetingChunkPlanning.h"
#include "transcription/RecordingSegment.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace velm {

/// Where the final results of a meeting's cloud realtime stream sit on the
/// meeting timeline, and which stretches of the recording the stream has
/// confirmed. A provider times its words from the first sample of the
/// connection they arrived on; a connection's audio starts where the
/// timeline stood when it opened, less the audio it still had to replay.
/// A final confirms its connection's audio up to its last word, so a fallback
/// can take the confirmed stretches as transcribed and transcribe the rest,
/// audio sent but never confirmed included. Pure values; one thread.
class MeetingRealtimeCoverage {
public:
    static constexpr qint64 kSampleRate = 16000;
    /// A final longer than this is cut: no speech between two finals gives it.
    static constexpr qsizetype kMaxFinalCharacters = 20'000;
    static constexpr qsizetype kMaxFinalWords = 4'000;

    /// A connection opened while the timeline ended at `timelineEnd` and the
    /// socket still held `bufferedSamples` to replay on it.
    void connectionOpened(qint64 timelineEnd, qint64 bufferedSamples);
    /// First timeline sample of the current connection's audio; 0 before any.
    qint64 connectionStart() const { return m_connectionStart; }
    bool hasConnected() const { return m_hasConnected; }

    /// The confirmed segment of a final result arriving while the timeline
    /// ends at `timelineEnd` (none for an empty text), and the stretch it
    /// confirms. Words with non-finite or negative times are dropped; times
    /// beyond the timeline are clamped to its end.
    std::optional<RecordingSegment> confirmFinal(const QString& text, const QList<RecordingSegment>& words,
                                                 qint64 timelineEnd);

    /// The confirmed stretches, sorted and merged.
    const std::vector<SampleRange>& confirmed() const { return m_confirmed; }
    /// The stretches of [0, upTo) that no final confirmed.
    std::vector<SampleRange> unconfirmed(qint64 upTo) const;
    /// Audio before the current connection was lost to the stream: sent
    /// and never confirmed, or dropped before it could be sent.
    bool lostAudioBeforeCurrentConnection() const { return !unconfirmed(m_connectionStart).empty(); }

private:
    void addConfirmed(SampleRange range);

    qint64 m_connectionStart = 0;
    bool m_hasConnected = false;
    std::vector<SampleRange> m_confirmed;
};

} // namespace velm
