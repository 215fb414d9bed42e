#pragma once

#include "meeting/session/MeetingSession.h"

#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// A piece of a transcript text in UTF-16 units of that text.
struct TranscriptTextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    bool operator==(const TranscriptTextRange&) const = default;
};

/// How a run of a block's text is coloured: the plain text colour, or the
/// accent of the block's speaker (the played word, a search match).
enum class TranscriptRunStyle { plain, accent };

struct TranscriptTextRun {
    TranscriptTextRange range;
    TranscriptRunStyle style = TranscriptRunStyle::plain;
    bool operator==(const TranscriptTextRun&) const = default;
};

/// The word rules of one shown block: words are the maximal runs of
/// non-white-space characters of the shown text, and every range handed
/// out lies inside that text whatever the engine's timings say.
class TranscriptWords {
public:
    /// The words of `text`, in order.
    static QList<TranscriptTextRange> wordRanges(const QString& text);

    /// The word under time `t`: by the block's timed words when there are
    /// exactly as many as words, else proportionally over start...end.
    /// None between words, outside the block, for a non-finite time or
    /// for a text without words.
    static std::optional<int> wordIndex(const MeetingTranscriptSegment& segment, const QString& displayText,
                                        double segmentEnd, double t);

    /// The played word in the accent (only for a speaker with an index),
    /// everything else plain; runs cover the whole text.
    static QList<TranscriptTextRun> playbackRuns(const MeetingTranscriptSegment& segment,
                                                 const QString& displayText, double segmentEnd, double playhead);

    /// The matches in the accent, overlapping ones after the first
    /// skipped; runs cover the whole text.
    static QList<TranscriptTextRun> searchRuns(const QString& displayText, QList<TranscriptTextRange> matches);
};

} // namespace velm
