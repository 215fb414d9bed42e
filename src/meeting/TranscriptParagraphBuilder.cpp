/*
 * Cuts transcript segments into words where their timings hold up, then grows paragraphs piece by
 * piece in input order. Each piece either joins the last paragraph or opens a new one, so a single
 * forward pass is enough and earlier paragraphs are not revisited. Segments that cannot be cut
 * pass through as whole pieces. The input, configuration and result of the last run are kept and
 * answer an identical call.
 */
#include "meeting/TranscriptParagraphBuilder.h"

#include "diarization/UnicodeText.h"

#include <cmath>

namespace velm {

namespace {

// The joined words must equal the segment's text apart from whitespace, so cutting loses or alters
// no text. Times must be finite, no word may end before it starts, and starts may not go
// backwards; overlapping words are accepted.
bool splitsIntoWords(const RecordingSegment& segment)
{
    if (!segment.words || segment.words->empty())
        return false;
    QStringList texts;
    for (const RecordingWordTiming& word : *segment.words)
        texts << word.text;
    if (unicode::withoutWhitespace(texts.join(u' ')) != unicode::withoutWhitespace(segment.text))
        return false;
    for (std::size_t i = 0; i < segment.words->size(); ++i) {
        const RecordingWordTiming& word = (*segment.words)[i];
        if (!std::isfinite(word.start) || !std::isfinite(word.end) || word.end < word.start)
            return false;
        if (i > 0 && word.start < (*segment.words)[i - 1].start)
            return false;
    }
    return true;
}

/// A word of a segment, or a whole segment, without copying either.
struct Piece {
    // Borrowed from the caller's segments, which must stay alive and unmodified while pieces are
    // in use.
    const RecordingSegment* segment = nullptr;
    const RecordingWordTiming* word = nullptr; ///< null: the whole segment

    const QString& text() const { return word != nullptr ? word->text : segment->text; }
    float start() const { return word != nullptr ? word->start : segment->start; }
    float end() const { return word != nullptr ? word->end : segment->end; }
    bool hasWords() const { return word != nullptr || (segment->words && !segment->words->empty()); }

    RecordingSegment paragraph() const
    {
        // A whole segment keeps all its fields; a single word carries over just its text, times
        // and timing.
        if (word == nullptr)
            return *segment;
        RecordingSegment piece;
        piece.text = word->text;
        piece.start = word->start;
        piece.end = word->end;
        piece.words = std::vector<RecordingWordTiming>{*word};
        return piece;
    }
    // Without a word this dereferences the segment's word list, so check `hasWords()` first.
    void appendWordsTo(std::vector<RecordingWordTiming>& words) const
    {
        if (word != nullptr)
            words.push_back(*word);
        else
            words.insert(words.end(), segment->words->begin(), segment->words->end());
    }
};

std::vector<Piece> piecesOf(const std::vector<RecordingSegment>& segments)
{
    std::vector<Piece> pieces;
    pieces.reserve(segments.size());
    for (const RecordingSegment& segment : segments) {
        if (!splitsIntoWords(segment)) {
            pieces.push_back({&segment, nullptr});
            continue;
        }
        for (const RecordingWordTiming& word : *segment.words)
            pieces.push_back({&segment, &word});
    }
    return pieces;
}

bool hasWords(const RecordingSegment& segment)
{
    return segment.words && !segment.words->empty();
}

} // namespace

std::vector<RecordingSegment>
TranscriptParagraphBuilder::paragraphs(const std::vector<RecordingSegment>& segments,
                                       const MeetingTranscriptBlockPolicy::Configuration& configuration)
{
    if (cachedPhrases && *cachedPhrases == segments && cachedConfiguration && *cachedConfiguration == configuration)
        return cachedParagraphs;

    std::vector<RecordingSegment> result;
    qsizetype paragraphTokens = 0; // tokens of result.back().text, kept as it grows
    // What the rules need of the previous piece.
    float previousEnd = 0;
    bool previousEndsSentence = false;
    for (const Piece& piece : piecesOf(segments)) {
        if (unicode::isBlank(piece.text()))
            continue;
        const qsizetype pieceTokens = unicode::tokenCount(piece.text());
        bool merge = false;
        // A piece or paragraph without words stands alone, since merging appends to the
        // paragraph's word list.
        if (!result.empty() && hasWords(result.back()) && piece.hasWords()) {
            const RecordingSegment& paragraph = result.back();
            // After a sentence end the paragraph continues only while it is below both minimums.
            // With minimums of 3 seconds and 5 words, one of 2 seconds and 4 tokens goes on, while
            // 2 seconds and 5 tokens closes it.
            const bool sentenceAllowsMore =
                !previousEndsSentence || (previousEnd - paragraph.start < configuration.sentenceMinimumSeconds &&
                                          paragraphTokens < configuration.sentenceMinimumWords);
            // A gap equal to the pause limit splits, whereas reaching a maximum exactly still
            // merges. Overlapping pieces give a negative gap and pass the pause test.
            merge = piece.start() - previousEnd < configuration.pauseSeconds && sentenceAllowsMore &&
                    piece.end() - paragraph.start <= configuration.maximumSeconds &&
                    paragraphTokens + pieceTokens <= configuration.maximumWords;
        }
        // Updated after the decision, which needs the preceding piece's values. Blank pieces are
        // skipped earlier and leave them untouched.
        previousEnd = piece.end();
        previousEndsSentence = MeetingTranscriptBlockPolicy::endsSentence(piece.text());
        if (merge) {
            RecordingSegment& paragraph = result.back();
            paragraph.text.append(u' ');
            paragraph.text.append(piece.text());
            paragraph.end = piece.end();
            // These values described the first piece alone and need not hold for the merged text.
            paragraph.confidence.reset();
            paragraph.speaker.reset();
            paragraph.language.reset();
            piece.appendWordsTo(*paragraph.words);
            paragraphTokens += pieceTokens;
        } else {
            result.push_back(piece.paragraph());
            paragraphTokens = pieceTokens;
        }
    }

    cachedPhrases = segments;
    cachedConfiguration = configuration;
    cachedParagraphs = result;
    return result;
}

} // namespace velm
