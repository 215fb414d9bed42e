/*
 * Splits a block's shown text into words and turns a playback time or a set of search matches into
 * plain and accent runs. wordRanges is the base: wordIndex counts its words to map a time to one
 * of them, and playbackRuns applies that index to the same split. Both run builders fill the gaps
 * through appendPlain, so their runs come in text order without overlap. Nothing is kept between
 * calls.
 */
#include "ui/meeting/transcript/TranscriptWords.h"

#include <algorithm>
#include <cmath>

namespace velm {

QList<TranscriptTextRange> TranscriptWords::wordRanges(const QString& text)
{
    QList<TranscriptTextRange> ranges;
    // -1 means that no word is open. "hi  you" with two spaces gives {0, 2} and {4, 3}: the second
    // space finds no open word and adds nothing.
    qsizetype wordStart = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Every white-space character of Unicode is in the basic plane, so a
        // surrogate pair is never cut.
        const bool space = text.at(i).isSpace();
        if (space && wordStart >= 0) {
            ranges.append({wordStart, i - wordStart});
            wordStart = -1;
        } else if (!space && wordStart < 0) {
            wordStart = i;
        }
    }
    // A text that ends inside a word has no space to close it, so the last word is added here.
    if (wordStart >= 0)
        ranges.append({wordStart, text.size() - wordStart});
    return ranges;
}

std::optional<int> TranscriptWords::wordIndex(const MeetingTranscriptSegment& segment, const QString& displayText,
                                              double segmentEnd, double t)
{
    if (!std::isfinite(t))
        return std::nullopt;
    const qsizetype count = wordRanges(displayText).size();
    if (count == 0)
        return std::nullopt;
    // Timings are paired with words by position alone, which holds only while the counts agree. A
    // time in a gap between them then gives none and does not fall through to the estimate below.
    if (qsizetype(segment.timedWords.size()) == count) {
        for (qsizetype i = 0; i < count; ++i) {
            const MeetingWordTiming& word = segment.timedWords[size_t(i)];
            // The end is exclusive: where one word ends as the next starts, that instant belongs
            // to the next.
            if (word.start <= t && t < word.end)
                return int(i);
        }
        return std::nullopt;
    }
    const double start = segment.start;
    if (!std::isfinite(start) || !std::isfinite(segmentEnd) || !(start <= t && t < segmentEnd))
        return std::nullopt;
    const double span = std::max(segmentEnd - start, 0.001);
    // Each word gets an equal share of the span: 4 words over 10 to 12 s get 0.5 s each, so t =
    // 11.2 gives trunc(2.4) = 2, the third word.
    const double index = std::trunc((t - start) / (span / double(count)));
    if (index < 0 || index >= double(count))
        return std::nullopt;
    return int(index);
}

namespace {

void appendPlain(QList<TranscriptTextRun>& runs, qsizetype from, qsizetype to)
{
    if (to > from)
        runs.append({{from, to - from}, TranscriptRunStyle::plain});
}

} // namespace

QList<TranscriptTextRun> TranscriptWords::playbackRuns(const MeetingTranscriptSegment& segment,
                                                       const QString& displayText, double segmentEnd, double playhead)
{
    const QList<TranscriptTextRange> words = wordRanges(displayText);
    QList<TranscriptTextRun> runs;
    const std::optional<int> played =
        segment.speaker.index < 0 ? std::nullopt : wordIndex(segment, displayText, segmentEnd, playhead);
    if (!played) {
        appendPlain(runs, 0, displayText.size());
        return runs;
    }
    // The index was counted on this same text, so it lies within the list.
    const TranscriptTextRange word = words.at(*played);
    appendPlain(runs, 0, word.start);
    runs.append({word, TranscriptRunStyle::accent});
    appendPlain(runs, word.end(), displayText.size());
    return runs;
}

QList<TranscriptTextRun> TranscriptWords::searchRuns(const QString& displayText, QList<TranscriptTextRange> matches)
{
    // The single forward pass below needs ascending starts; being stable, the sort leaves matches
    // with equal starts in the order given.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const TranscriptTextRange& a, const TranscriptTextRange& b) { return a.start < b.start; });
    QList<TranscriptTextRun> runs;
    qsizetype cursor = 0;
    for (const TranscriptTextRange& match : matches) {
        // A match from a stale text must not reach past the shown one.
        const qsizetype start = std::clamp<qsizetype>(match.start, 0, displayText.size());
        const qsizetype end = std::clamp<qsizetype>(match.end(), start, displayText.size());
        // With {0, 4}, {2, 4} and {4, 2} in a text of six units, the second starts before the
        // cursor at 4 and is dropped, while the third only touches it and stays.
        if (start < cursor || end == start)
            continue;
        appendPlain(runs, cursor, start);
        runs.append({{start, end - start}, TranscriptRunStyle::accent});
        cursor = end;
    }
    appendPlain(runs, cursor, displayText.size());
    return runs;
}

} // namespace velm
