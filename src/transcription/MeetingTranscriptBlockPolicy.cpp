#include "transcription/MeetingTranscriptBlockPolicy.h"

#include "transcription/SegmentText.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velm {

namespace {

constexpr char16_t kSentenceEnds[] = u".!?\u3002\uFF01\uFF1F";
constexpr char16_t kClosingCharacters[] = u"\"'\u201D\u2019)]}\u00BB\u300D\u300F";

QStringList tokensOf(const QString& text)
{
    QStringList tokens;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            tokens << text.mid(start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return tokens;
}

/// The segment's word timings line up with its words.
bool timingsUsable(const RecordingSegment& segment, const QStringList& tokens)
{
    const auto& words = segment.words;
    const std::size_t count = words ? words->size() : 0;
    if (count != std::size_t(tokens.size()))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const RecordingWordTiming& word = (*words)[i];
        if (word.text.trimmed() != tokens.at(qsizetype(i)))
            return false;
        if (!std::isfinite(word.start) || !std::isfinite(word.end) || word.start > word.end)
            return false;
        if (i > 0 && word.start < (*words)[i - 1].start)
            return false;
    }
    return true;
}

/// One piece per word of the segment, each a copy of the segment holding that
/// word (and only that word's timing: the segment's own list is not copied).
std::vector<RecordingSegment> wordPieces(const RecordingSegment& segment)
{
    const QStringList tokens = tokensOf(segment.text);
    std::vector<RecordingSegment> pieces;
    if (tokens.isEmpty())
        return pieces;
    const bool usable = timingsUsable(segment, tokens);
    const auto n = float(tokens.size());
    const float span = std::max(0.0f, segment.end - segment.start);
    pieces.reserve(std::size_t(tokens.size()));
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        RecordingSegment piece;
        piece.text = tokens.at(i);
        piece.confidence = segment.confidence;
        piece.speaker = segment.speaker;
        piece.language = segment.language;
        if (usable) {
            const RecordingWordTiming& timing = (*segment.words)[std::size_t(i)];
            piece.start = timing.start;
            piece.end = timing.end;
            piece.words = std::vector<RecordingWordTiming>{timing};
        } else {
            piece.start = segment.start + float(i) * span / n;
            piece.end = segment.start + float(i + 1) * span / n;
        }
        pieces.push_back(std::move(piece));
    }
    pieces.front().start = std::min(pieces.front().start, segment.start);
    pieces.back().end = std::max(pieces.back().end, segment.end);
    return pieces;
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

bool MeetingTranscriptBlockPolicy::endsSentence(const QString& word)
{
    QStringView text = QStringView(word).trimmed();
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
    // Every word first, so a sentence's end can be looked ahead to. Each
    // piece holds one token: one word for the counts.
    std::vector<std::pair<std::size_t, RecordingSegment>> spoken;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        for (RecordingSegment& word : wordPieces(segments[index]))
            spoken.emplace_back(index, std::move(word));
    }
    const std::size_t count = spoken.size();
    std::vector<bool> endsSentenceAt(count);
    for (std::size_t i = 0; i < count; ++i)
        endsSentenceAt[i] = endsSentence(spoken[i].second.text);
    // For each word, the word that ends its sentence (none: the text ends
    // first); the latest end of the words from it to that one; and the last
    // word of the run of words by its speaker. Keeping a sentence whole then
    // needs no look ahead: the rule holds to the sentence's end exactly when
    // it holds at that end.
    std::vector<std::optional<std::size_t>> sentenceEndOf(count);
    std::vector<float> latestEndInSentence(count);
    std::vector<std::size_t> speakerRunEnd(count);
    for (std::size_t i = count; i-- > 0;) {
        const RecordingSegment& word = spoken[i].second;
        const bool continues = i + 1 < count && !endsSentenceAt[i];
        if (endsSentenceAt[i])
            sentenceEndOf[i] = i;
        else if (i + 1 < count)
            sentenceEndOf[i] = sentenceEndOf[i + 1];
        latestEndInSentence[i] = continues ? laterEnd(latestEndInSentence[i + 1], word.end) : word.end;
        speakerRunEnd[i] = i + 1 < count && spoken[i + 1].second.speaker == word.speaker ? speakerRunEnd[i + 1] : i;
    }

    std::vector<Block> blocks;
    Block block;
    QStringList openPieceWords; // the words of the block's last piece
    const auto closePiece = [&] {
        if (openPieceWords.size() > 1)
            block.back().segment.text = openPieceWords.join(u' ');
        openPieceWords.clear();
    };
    float blockStart = 0;
    float blockEnd = 0;
    int blockWords = 0;
    bool hasPrevious = false;
    float previousEnd = 0;
    std::optional<qint64> previousSpeaker;
    bool previousEndsSentence = false;

    for (std::size_t at = 0; at < count; ++at) {
        const std::size_t index = spoken[at].first;
        RecordingSegment& word = spoken[at].second;
        constexpr int words = 1;
        if (hasPrevious) {
            const bool longEnough = blockEnd - blockStart >= configuration.sentenceMinimumSeconds ||
                                    blockWords >= configuration.sentenceMinimumWords;
            const bool sentenceEnds = previousEndsSentence;
            const float span = std::max(blockEnd, word.end) - std::min(blockStart, word.start);
            // Inside a sentence that ends within twice the maximum, by
            // the same speaker, only a speaker change ends the block.
            bool keepWhole = false;
            if (configuration.keepSentencesWhole && !sentenceEnds && sentenceEndOf[at]) {
                const std::size_t sentenceEnd = *sentenceEndOf[at];
                const float end = std::max(blockEnd, latestEndInSentence[at]);
                const std::size_t wordsToEnd = sentenceEnd - at + 1;
                keepWhole = word.speaker == previousSpeaker && speakerRunEnd[at] >= sentenceEnd &&
                            end - blockStart <= 2 * configuration.maximumSeconds &&
                            std::size_t(blockWords) + wordsToEnd <= std::size_t(2 * configuration.maximumWords);
            }
            const bool startsBlock =
                word.speaker != previousSpeaker ||
                (!keepWhole && word.start - previousEnd >= configuration.pauseSeconds) ||
                (sentenceEnds &&
                 (longEnough || (configuration.sentenceBlocksWithoutSpeaker && !previousSpeaker && !word.speaker))) ||
                (!keepWhole &&
                 (span > configuration.maximumSeconds || blockWords + words > configuration.maximumWords));
            if (startsBlock && !block.empty()) {
                closePiece();
                blocks.push_back(std::move(block));
                block.clear();
            }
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
        previousSpeaker = word.speaker;
        previousEndsSentence = endsSentenceAt[at];
        if (!block.empty() && block.back().sourceIndex == int(index)) {
            RecordingSegment& piece = block.back().segment;
            openPieceWords << word.text;
            piece.end = std::max(piece.end, word.end);
            if (word.words) {
                if (!piece.words)
                    piece.words.emplace();
                piece.words->insert(piece.words->end(), word.words->begin(), word.words->end());
            }
        } else {
            if (!block.empty())
                closePiece();
            openPieceWords << word.text;
            block.push_back(Piece{int(index), std::move(word)});
        }
    }
    if (!block.empty()) {
        closePiece();
        blocks.push_back(std::move(block));
    }

    // A piece that is its whole source segment is handed back unchanged.
    for (Block& each : blocks) {
        for (Piece& piece : each) {
            const RecordingSegment& source = segments[std::size_t(piece.sourceIndex)];
            if (piece.segment.start == source.start && piece.segment.end == source.end &&
                collapsedSegmentText(piece.segment.text) == collapsedSegmentText(source.text))
                piece.segment = source;
        }
    }
    return blocks;
}

} // namespace velm
