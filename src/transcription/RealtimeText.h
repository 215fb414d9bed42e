#pragma once

#include "transcription/RecordingSegment.h"

#include <optional>
#include <utility>

namespace velm {

/// What observers of a streaming dictation see, and what changed since the
/// previous update.
struct RealtimeTextState {
    QString fullText;      ///< Confirmed text followed by the hypothesis with its separator.
    QString confirmedText; ///< The confirmed text at the time of the update.
    QString hypothesisText;
    QList<RecordingSegment> segments;
    /// UTF-16 offset into `fullText` where new content starts; none when nothing changed.
    std::optional<qsizetype> newContentStartIndex;
    bool operator==(const RealtimeTextState&) const = default;
};

enum class RealtimeChangeType { appended, replaced, none };
QString realtimeChangeTypeName(RealtimeChangeType type);

/// The confirmed text and the hypothesis of a streaming dictation and how
/// they are joined for display. Plain value; the dictation engine owns one
/// and uses it on the main thread.
class RealtimeText {
public:
    QString resultText;                            ///< Confirmed text.
    QList<RecordingSegment> resultTextSegments;    ///< Its segments.
    QString preresultText;                         ///< The latest hypothesis.
    QList<RecordingSegment> preresultTextSegments; ///< Its segments.
    QString preDropConfirmedText;                  ///< Text confirmed before a socket drop.

    /// The hypothesis, with one space in front when both texts are non-empty
    /// and neither side already has a space at the join.
    QString hypothesisWithSeparator() const;
    /// The confirmed text and the hypothesis, with all their segments.
    std::pair<QString, QList<RecordingSegment>> realtimeTranscript() const;
    /// The confirmed text built from its segments; with `diarize`, speaker blocks
    /// headed "**Me**" or "**Speaker N**".
    QString confirmedTextFromSegments(bool diarize) const;

    /// Recomputes the state from the texts; remembers its full text for the next comparison.
    RealtimeTextState update();
    RealtimeChangeType lastChangeType() const { return m_lastChangeType; }
    /// Forgets the previous text; returns the empty state.
    RealtimeTextState reset();
    /// Empties every text in the middle of a recording, the text locked
    /// before a drop included, so that cleared text never comes back.
    RealtimeTextState clearAccumulated();

    const QString& previousDisplayedText() const { return m_previousDisplayedText; }

private:
    QString m_previousDisplayedText;
    RealtimeChangeType m_lastChangeType = RealtimeChangeType::none;
};

} // namespace velm
