#include "transcription/MeetingTranscriptBlockPolicy.h"

#include "transcription/SegmentText.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace velm {

namespace {

constexpr char16_t kSentenceEnds[] = u".!?\u3002\uFF01\uFF1F";
constexpr char16_t kClosingCharacters[] = u"\"'\u201D\u2019)]}\u00BB\u300D\u300F";

/// One word of the input: where it stands in its segment's text, its
/// times, and the timing it was given, if any. The text is not copied: a
/// block's pieces are put together once the block is complete.
struct Word {
    std::size_t source = 0;
    qsizetype from = 0;
    qsizetype length = 0;
    float start = 0;
    float end = 0;
    int timing = -1; ///< Index into the segment's word timings; -1 for none.
    bool endsSentence = false;
};

/// What the tokens of one segment's text say about it as a whole.
struct SegmentTokens {
    qsizetype firstWord = 0; ///< Index of its first word in the word list.
    qsizetype count = 0;
    /// Its text is its words with one space between each: the text of a
    /// piece holding all of them is the segment's own.
    bool spacedOnce = true;
};

/// The segment's word timings line up with its words.
bool timingsUsable(const RecordingSegment& segment, const std::vector<Word>& words, qsizetype first, qsizetype count)
{
    const auto& timings = segment.words;
    if (!timings || timings->size() != std::size_t(count))
        return false;
    const QStringView text(segment.text);
    for (qsizetype i = 0; i < count; ++i) {
        const RecordingWordTiming& timing = (*timings)[std::size_t(i)];
        const Word& word = words[std::size_t(first + i)];
        if (QStringView(timing.text).trimmed() != text.sliced(word.from, word.length))
            return false;
        if (!std::isfinite(timing.start) || !std::isfinite(timing.end) || timing.start > timing.end)
            return false;
        if (i > 0 && timing.start < (*timings)[std::size_t(i - 1)].start)
            return false;
    }
    return true;
}

/// Appends the segment's words (split at white space), each with its own
/// timing where the segment's timings line up with its words, else an even
/// share of the segment's span.
SegmentTokens appendWords(std::size_t source, const RecordingSegment& segment, std::vector<Word>& words)
{
    SegmentTokens tokens;
    tokens.firstWord = qsizetype(words.size());
    const QString& text = segment.text;
    const qsizetype size = text.size();
    qsizetype start = -1;
    qsizetype spaces = 0; // white space units since the last word
    for (qsizetype i = 0; i <= size; ++i) {
        const QChar c = i == size ? QChar(u' ') : text.at(i);
        if (c.isSpace()) {
            if (start >= 0) {
                words.push_back(Word{source, start, i - start});
                start = -1;
            }
            if (i < size && (c != u' ' || ++spaces > 1 || words.size() == std::size_t(tokens.firstWord)))
                tokens.spacedOnce = false;
        } else if (start < 0) {
            start = i;
            spaces = 0;
        }
    }
    if (size > 0 && text.back().isSpace())
        tokens.spacedOnce = false;
    tokens.count = qsizetype(words.size()) - tokens.firstWord;
    if (tokens.count == 0)
        return tokens;
    const bool usable = timingsUsable(segment, words, tokens.firstWord, tokens.count);
    const auto n = float(tokens.count);
    const float span = std::max(0.0f, segment.end - segment.start);
    for (qsizetype i = 0; i < tokens.count; ++i) {
        Word& word = words[std::size_t(tokens.firstWord + i)];
        if (usable) {
            const RecordingWordTiming& timing = (*segment.words)[std::size_t(i)];
            word.start = timing.start;
            word.end = timing.end;
            word.timing = int(i);
        } else {
            word.start = segment.start + float(i) * span / n;
            word.end = segment.start + float(i + 1) * span / n;
        }
        word.endsSentence =
            MeetingTranscriptBlockPolicy::endsSentence(QStringView(text).sliced(word.from, word.length));
    }
    Word& front = words[std::size_t(tokens.firstWord)];
    front.start = std::min(front.start, segment.start);
    Word& back = words.back();
    back.end = std::max(back.end, segment.end);
    return tokens;
}

/// A run of words of one segment inside one block.
struct PieceWords {
    std::size_t first = 0; ///< Index in the word list.
    std::size_t last = 0;
    float end = 0;
};

/// The words from `first` to `last` of one segment as a segment of their own:
/// one space between words, only their timings.
RecordingSegment pieceSegment(const RecordingSegment& source, const std::vector<Word>& words, const PieceWords& run)
{
    RecordingSegment piece;
    qsizetype length = 0;
    for (std::size_t i = run.first; i <= run.last; ++i)
        length += words[i].length + 1;
    piece.text.reserve(length - 1);
    const QStringView text(source.text);
    for (std::size_t i = run.first; i <= run.last; ++i) {
        if (i > run.first)
            piece.text.append(u' ');
        piece.text.append(text.sliced(words[i].from, words[i].length));
    }
    piece.start = words[run.first].start;
    piece.end = run.end;
    piece.confidence = source.confidence;
    piece.speaker = source.speaker;
    piece.language = source.language;
    if (words[run.first].timing >= 0) {
        piece.words.emplace();
        piece.words->reserve(run.last - run.first + 1);
        for (std::size_t i = run.first; i <= run.last; ++i)
            piece.words->push_back((*source.words)[std::size_t(words[i].timing)]);
    }
    return piece;
}

/// The later of two ends; an end that is not a number counts as none.
float laterEnd(float a, float b)
{
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return std::max(a, b);
}

} // namespace

bool MeetingTranscriptBlockPolicy::endsSentence(QStringView word)
{
    QStringView text = word.trimmed();
    const std::u16string_view closing(kClosingCharacters);
    while (!text.isEmpty() && closing.find(text.back().unicode()) != std::u16string_view::npos)
        text.chop(1);
    if (text.isEmpty())
        return false;
    return std::u16string_view(kSentenceEnds).find(text.back().unicode()) != std::u16string_view::npos;
}

std::vector<MeetingTranscriptBlockPolicy::Block>
MeetingTranscriptBlockPolicy::split(const std::vector<RecordingSegment>& segments, const Configuration& configuration)
{
    // Every word first, so a sentence's end can be looked ahead to; each
    // counts as one word.
    std::vector<Word> spoken;
    // At most one word per two units of text: room for them all at once, up
    // to a bound, so the list is not moved as it grows (room never written
    // costs no memory).
    constexpr std::size_t kReservedWords = std::size_t(1) << 20;
    std::size_t mostWords = 0;
    for (const RecordingSegment& segment : segments)
        mostWords += std::size_t(segment.text.size() + 1) / 2;
    spoken.reserve(std::min(mostWords, kReservedWords));
    std::vector<SegmentTokens> tokens;
    tokens.reserve(segments.size());
    for (std::size_t index = 0; index < segments.size(); ++index)
        tokens.push_back(appendWords(index, segments[index], spoken));
    const std::size_t count = spoken.size();
    const auto speakerOf = [&](std::size_t at) -> const std::optional<qint64>& {
        return segments[spoken[at].source].speaker;
    };
    // For each word, the word that ends its sentence (none: the text ends
    // first); the latest end of the words from it to that one; and the last
    // word of the run of words by its speaker. Keeping a sentence whole then
    // needs no look ahead: the rule holds to the sentence's end exactly when
    // it holds at that end.
    constexpr std::size_t kNoSentenceEnd = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> sentenceEndOf(count, kNoSentenceEnd);
    std::vector<float> latestEndInSentence(count);
    std::vector<std::size_t> speakerRunEnd(count);
    for (std::size_t i = count; i-- > 0;) {
        const Word& word = spoken[i];
        const bool continues = i + 1 < count && !word.endsSentence;
        if (word.endsSentence)
            sentenceEndOf[i] = i;
        else if (i + 1 < count)
            sentenceEndOf[i] = sentenceEndOf[i + 1];
        latestEndInSentence[i] = continues ? laterEnd(latestEndInSentence[i + 1], word.end) : word.end;
        speakerRunEnd[i] = i + 1 < count && speakerOf(i + 1) == speakerOf(i) ? speakerRunEnd[i + 1] : i;
    }

    std::vector<Block> blocks;
    std::vector<PieceWords> block; // the pieces of the block being built
    // A piece that is its whole source segment is handed back unchanged.
    const auto closeBlock = [&] {
        Block pieces;
        pieces.reserve(block.size());
        for (const PieceWords& run : block) {
            const std::size_t index = spoken[run.first].source;
            const RecordingSegment& source = segments[index];
            const SegmentTokens& whole = tokens[index];
            const bool sameTimes = spoken[run.first].start == source.start && run.end == source.end;
            const bool allWords =
                qsizetype(run.first) == whole.firstWord && qsizetype(run.last) == whole.firstWord + whole.count - 1;
            if (sameTimes && allWords && whole.spacedOnce) {
                pieces.push_back(Piece{int(index), source});
                continue;
            }
            RecordingSegment piece = pieceSegment(source, spoken, run);
            if (sameTimes && collapsedSegmentText(piece.text) == collapsedSegmentText(source.text))
                piece = source;
            pieces.push_back(Piece{int(index), std::move(piece)});
        }
        blocks.push_back(std::move(pieces));
        block.clear();
    };
    float blockStart = 0;
    float blockEnd = 0;
    int blockWords = 0;
    bool hasPrevious = false;
    float previousEnd = 0;
    const std::optional<qint64>* previousSpeaker = nullptr;
    bool previousEndsSentence = false;

    for (std::size_t at = 0; at < count; ++at) {
        const Word& word = spoken[at];
        const std::optional<qint64>& speaker = speakerOf(at);
        constexpr int words = 1;
        if (hasPrevious) {
            const bool longEnough = blockEnd - blockStart >= configuration.sentenceMinimumSeconds ||
                                    blockWords >= configuration.sentenceMinimumWords;
            const bool sentenceEnds = previousEndsSentence;
            const float span = std::max(blockEnd, word.end) - std::min(blockStart, word.start);
            // Inside a sentence that ends within twice the maximum, by
            // the same speaker, only a speaker change ends the block.
            bool keepWhole = false;
            if (configuration.keepSentencesWhole && !sentenceEnds && sentenceEndOf[at] != kNoSentenceEnd) {
                const std::size_t sentenceEnd = sentenceEndOf[at];
                const float end = std::max(blockEnd, latestEndInSentence[at]);
                const std::size_t wordsToEnd = sentenceEnd - at + 1;
                keepWhole = speaker == *previousSpeaker && speakerRunEnd[at] >= sentenceEnd &&
                            end - blockStart <= 2 * configuration.maximumSeconds &&
                            std::size_t(blockWords) + wordsToEnd <= std::size_t(2 * configuration.maximumWords);
            }
            const bool startsBlock =
                speaker != *previousSpeaker || (!keepWhole && word.start - previousEnd >= configuration.pauseSeconds) ||
                (sentenceEnds &&
                 (longEnough || (configuration.sentenceBlocksWithoutSpeaker && !*previousSpeaker && !speaker))) ||
                (!keepWhole &&
                 (span > configuration.maximumSeconds || blockWords + words > configuration.maximumWords));
            if (startsBlock && !block.empty())
                closeBlock();
        }
        if (block.empty()) {
            blockStart = word.start;
            blockEnd = word.end;
            blockWords = 0;
        } else {
            blockEnd = std::max(blockEnd, word.end);
        }
        blockWords += words;
        hasPrevious = true;
        previousEnd = word.end;
        previousSpeaker = &speaker;
        previousEndsSentence = word.endsSentence;
        if (!block.empty() && spoken[block.back().last].source == word.source) {
            PieceWords& piece = block.back();
            piece.last = at;
            piece.end = std::max(piece.end, word.end);
        } else {
            block.push_back(PieceWords{at, at, word.end});
        }
    }
    if (!block.empty())
        closeBlock();
    return blocks;
}

} // namespace velm
