/*
 * Turns transcript segments into the lines of a list and counts their words, in full or up to a
 * limit. In review, make() hands the whole source to appendReviewLines(); otherwise it adds full
 * lines for the revealed blocks and then at most one partial line for the block after them. Both
 * ways end a line where the next block starts and report the block right after its line is added.
 */
#include "ui/meeting/transcript/TranscriptLines.h"

#include <algorithm>

namespace velm {

std::vector<TranscriptLine> TranscriptLines::make(const std::vector<MeetingTranscriptSegment>& source,
                                                  MeetingPhase phase, int revealedSegments, int currentWords,
                                                  double duration,
                                                  const std::function<void(const MeetingTranscriptSegment&)>& eachShown)
{
    // Starts of 0, 4 and 9 with a duration of 12 give ends of 4, 9 and 12.
    auto endOf = [&](size_t i) { return i + 1 < source.size() ? source[i + 1].start : duration; };
    std::vector<TranscriptLine> lines;
    if (phase == MeetingPhase::review) {
        lines.reserve(source.size());
        appendReviewLines(source, 0, source.size(), duration, lines, eachShown);
        return lines;
    }
    // A negative count becomes 0 before the cast; cast as it is, it would wrap to a huge size and
    // reveal every block.
    const size_t revealed = std::min(size_t(std::max(revealedSegments, 0)), source.size());
    lines.reserve(revealed + 1);
    for (size_t i = 0; i < revealed; ++i) {
        lines.emplace_back(&source[i], source[i].id, source[i].text, endOf(i));
        if (eachShown)
            eachShown(source[i]);
    }
    if (revealed < source.size() && currentWords >= 1) {
        // Asking mid() for more words than the block has gives them all.
        const QStringList words = source[revealed].words();
        lines.push_back({&source[revealed], source[revealed].id, words.mid(0, currentWords).join(QLatin1Char(' ')),
                         endOf(revealed)});
        if (eachShown)
            eachShown(source[revealed]);
    }
    return lines;
}

void TranscriptLines::appendReviewLines(const std::vector<MeetingTranscriptSegment>& source, size_t from, size_t to,
                                        double duration, std::vector<TranscriptLine>& lines,
                                        const std::function<void(const MeetingTranscriptSegment&)>& eachShown)
{
    for (size_t i = from; i < std::min(to, source.size()); ++i) {
        lines.emplace_back(&source[i], source[i].id, source[i].text,
                           i + 1 < source.size() ? source[i + 1].start : duration);
        if (eachShown)
            eachShown(source[i]);
    }
}

qsizetype TranscriptLines::wordCount(const std::vector<MeetingTranscriptSegment>& segments)
{
    qsizetype count = 0;
    for (const MeetingTranscriptSegment& segment : segments)
        count += segment.words().size();
    return count;
}

qsizetype TranscriptLines::wordCount(const std::vector<MeetingTranscriptSegment>& segments, qsizetype atMost)
{
    qsizetype count = 0;
    for (const MeetingTranscriptSegment& segment : segments) {
        if (count >= atMost)
            break;
        // Timed words are added in one step, so the count can pass the limit here: 90 plus 30
        // under a limit of 100 makes 120, which the final min() brings back to 100.
        if (!segment.timedWords.empty()) {
            count += qsizetype(segment.timedWords.size());
            continue;
        }
        // Words as the segment splits them: runs between spaces.
        bool inWord = false;
        for (qsizetype i = 0; i < segment.text.size() && count < atMost; ++i) {
            const bool space = segment.text.at(i) == u' ';
            if (!space && !inWord)
                ++count;
            // A word counts at its first character, so several spaces in a row add nothing.
            inWord = !space;
        }
    }
    return std::min(count, atMost);
}

} // namespace velm
