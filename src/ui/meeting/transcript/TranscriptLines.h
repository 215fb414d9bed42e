#pragma once

#include "meeting/session/MeetingSession.h"

#include <functional>
#include <vector>

namespace velm {

/// One block as the list shows it; `segment` points into the source list
/// the line was made from and lives as long as that list is unchanged.
struct TranscriptLine {
    const MeetingTranscriptSegment* segment = nullptr;
    /// The segment's id beside it: a walk over a long meeting's rows reads
    /// no segment.
    qint64 id = 0;
    QString text;   ///< The block text, or only its revealed words.
    double end = 0; ///< The next block's start, or the meeting's duration.
};

/// The blocks to show: in review every block; while live, the revealed
/// blocks and the first `currentWords` words of the next one.
class TranscriptLines {
public:
    /// `eachShown` sees the block of each line as it is made, so a caller's
    /// check of the shown blocks costs no second walk over them.
    static std::vector<TranscriptLine> make(const std::vector<MeetingTranscriptSegment>& source, MeetingPhase phase,
                                            int revealedSegments, int currentWords, double duration,
                                            const std::function<void(const MeetingTranscriptSegment&)>& eachShown = {});
    /// Appends the review lines of blocks [from, to) of `source` to `lines`.
    static void appendReviewLines(const std::vector<MeetingTranscriptSegment>& source, size_t from, size_t to,
                                  double duration, std::vector<TranscriptLine>& lines,
                                  const std::function<void(const MeetingTranscriptSegment&)>& eachShown = {});
    /// The total words of the blocks (the tools bar's threshold).
    static qsizetype wordCount(const std::vector<MeetingTranscriptSegment>& segments);
    /// The same, counted only up to `atMost`: a check against a threshold
    /// costs the same for a transcript of megabytes as for a short one.
    static qsizetype wordCount(const std::vector<MeetingTranscriptSegment>& segments, qsizetype atMost);
};

} // namespace velm
