/*
 * Cuts a text into chunks of nearly even length, each ending at the best natural break near its
 * target, and joins the rewritten chunks again. Chunking also yields seam windows around the cuts;
 * once rewritten, a seam serves as a bridge between two chunks. The merge blends the text so far
 * with the seam and that result with the next chunk, and falls back to a plain join when the words
 * do not line up. Chunking works in characters and blending in words, but both slice by UTF-16
 * offsets. Chunks, rewritten texts and seams are matched by position alone, so their order must be
 * kept.
 */
#include "util/TranscriptChunking.h"

#include "util/Graphemes.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

using Kind = TranscriptChunking::BoundaryKind;

// Words looked at on each side of a join, which also bounds the alignment table at 121 by 121
// cells.
constexpr qsizetype kBlendWindowWords = 120;
// A blend that rests on fewer equal words than this is refused.
constexpr int kMinimumAlignedPairs = 6;
// The most words a blended join may gain or lose against the plain join of the same texts.
constexpr int kMaximumBlendWordDrift = 12;

/// A text as user-perceived characters, addressed by character index.
class CharacterText {
public:
    explicit CharacterText(const QString& text) : m_text(text), m_boundaries(graphemeBoundaries(text)) {}

    // The boundary list has one entry more than there are characters: character i lies between
    // entries i and i + 1.
    qsizetype size() const { return m_boundaries.size() - 1; }
    QStringView at(qsizetype index) const
    {
        return QStringView(m_text).sliced(m_boundaries[index], m_boundaries[index + 1] - m_boundaries[index]);
    }
    bool isWhitespace(qsizetype index) const { return isWhitespaceCharacter(at(index)); }
    TextRange range(qsizetype from, qsizetype to) const
    {
        return TextRange{m_boundaries[from], m_boundaries[to] - m_boundaries[from]};
    }
    QString slice(qsizetype from, qsizetype to) const
    {
        const TextRange r = range(from, to);
        return m_text.sliced(r.location, r.length);
    }

private:
    // A reference, not a copy: the text must outlive this object.
    const QString& m_text;
    QList<qsizetype> m_boundaries;
};

bool isClosingMark(QStringView character)
{
    return character == u"\"" || character == u"'" || character == u"\u2019" || character == u"\u201D" ||
           character == u")" || character == u"]";
}

Kind kindOfCharacter(QStringView character)
{
    if (character == u"." || character == u"!" || character == u"?")
        return Kind::sentence;
    if (character == u"," || character == u";" || character == u":")
        return Kind::clause;
    return Kind::word;
}

// Half-open, in characters. The white space at a natural cut lies between two spans and belongs to
// neither.
struct ChunkSpan {
    qsizetype from = 0;
    qsizetype to = 0;
    Kind kind = Kind::end;
};

struct Boundary {
    qsizetype next = 0; ///< Where the next chunk starts.
    qsizetype end = 0;  ///< Where this chunk ends.
    Kind kind = Kind::hard;
};

// Looks at each place within `radius` of `target` where text follows white space, and ranks it by
// what stands before the gap. The caller must keep target + radius below the text's size, since
// the character at each candidate is read. None when there is no such gap.
std::optional<Boundary> bestBoundary(const CharacterText& text, qsizetype start, qsizetype target, qsizetype radius)
{
    std::optional<Boundary> best;
    const qsizetype upper = target + radius;
    for (qsizetype p = std::max(start + 1, target - radius); p <= upper; ++p) {
        if (text.isWhitespace(p) || !text.isWhitespace(p - 1))
            continue;
        qsizetype runStart = p - 1;
        while (runStart > start && text.isWhitespace(runStart - 1))
            --runStart;
        if (runStart <= start)
            continue; // the run reaches back to the chunk start
        int lineBreaks = 0;
        for (qsizetype i = runStart; i < p; ++i) {
            if (isLineBreakCharacter(text.at(i)))
                ++lineBreaks;
        }
        Kind kind = Kind::paragraph;
        // Two line breaks make a paragraph whatever stands before them; a single one counts as
        // plain white space.
        if (lineBreaks < 2) {
            qsizetype last = runStart - 1;
            // Steps back over closing quotes and brackets to the mark inside them: in (He left.)
            // Then, the bracket is passed and the full stop makes it a sentence end.
            while (last > start && isClosingMark(text.at(last)))
                --last;
            kind = kindOfCharacter(text.at(last));
        }
        // Kinds compare in the order the enum declares them, so reordering it changes the cuts.
        // With the target at 100, a sentence end at 110 beats a word break at 100. Among equal
        // kinds the closer one wins, and a tie keeps the earlier.
        const bool better =
            !best || kind < best->kind || (kind == best->kind && std::abs(p - target) < std::abs(best->next - target));
        if (better)
            best = Boundary{p, runStart, kind};
    }
    return best;
}

// Words, for blending rewritten texts.

struct Word {
    QString normalized;
    qsizetype end = 0; ///< UTF-16 offset just after the word in its text.
};

enum class Move { stop, pair, skipLeft, skipRight };

bool isWordCharacter(QStringView character)
{
    return isLetterOrNumberCharacter(character) || character == u"'" || character == u"\u2019";
}

// Lower case serves only for comparing; the end offset lets blend() cut the original text with its
// case and punctuation intact.
QList<Word> splitWords(const QString& text)
{
    QList<Word> words;
    const auto boundaries = graphemeBoundaries(text);
    qsizetype wordStart = -1;
    for (qsizetype i = 0; i + 1 < boundaries.size(); ++i) {
        const QStringView character = QStringView(text).sliced(boundaries[i], boundaries[i + 1] - boundaries[i]);
        const bool inWord = isWordCharacter(character);
        if (inWord && wordStart < 0)
            wordStart = boundaries[i];
        if (!inWord && wordStart >= 0) {
            words.append(Word{text.sliced(wordStart, boundaries[i] - wordStart).toLower(), boundaries[i]});
            wordStart = -1;
        }
    }
    if (wordStart >= 0)
        words.append(Word{text.sliced(wordStart).toLower(), text.size()});
    return words;
}

/// True when another long run of equal words lies far from the longest one,
/// so that the texts could line up in more than one place.
bool isAmbiguous(const QList<Word>& left, const QList<Word>& right)
{
    const qsizetype rows = left.size();
    const qsizetype columns = right.size();
    // Each entry stands for one offset between the two texts. The index i - j + columns runs from
    // 1 to rows + columns - 1, so it fits.
    std::vector<int> longestOnDiagonal(size_t(rows + columns), 0);
    std::vector<int> previous(size_t(columns), 0);
    std::vector<int> current(size_t(columns), 0);
    int longest = 0;
    qsizetype longestDiagonal = 0;
    for (qsizetype i = 0; i < rows; ++i) {
        for (qsizetype j = 0; j < columns; ++j) {
            // A run extends the one that ended a word earlier in both texts; a mismatch sets it
            // back to 0.
            const int run = left[i].normalized == right[j].normalized ? (j > 0 ? previous[size_t(j - 1)] : 0) + 1 : 0;
            current[size_t(j)] = run;
            const qsizetype diagonal = i - j + columns;
            longestOnDiagonal[size_t(diagonal)] = std::max(longestOnDiagonal[size_t(diagonal)], run);
            if (run > longest) {
                longest = run;
                longestDiagonal = diagonal;
            }
        }
        // The next pass overwrites each cell of the swapped-in row, so it needs no clearing.
        std::swap(previous, current);
    }
    if (longest == 0)
        return false;
    // A rival run counts from three quarters of the longest, but not below 6 words. A longest run
    // of 12 gives 9; one of 4 gives 3, raised to 6, which no run then reaches.
    int threshold = int(0.75 * longest);
    if (threshold < 7)
        threshold = 6;
    // Offsets within 3 of the longest run are taken as the same alignment with a few words added
    // or dropped, not as a rival.
    for (qsizetype diagonal = 0; diagonal < qsizetype(longestOnDiagonal.size()); ++diagonal) {
        if (std::abs(diagonal - longestDiagonal) > 3 && longestOnDiagonal[size_t(diagonal)] >= threshold)
            return true;
    }
    return false;
}

/// Splices `left` and `right` at a word both agree on, found by a weighted
/// local alignment of the end of `left` with the start of `right`.
std::optional<QString> blend(const QString& leftText, const QString& rightText)
{
    const QList<Word> allLeft = splitWords(leftText);
    const QList<Word> allRight = splitWords(rightText);
    // The overlap is expected at the end of the left text and the start of the right one, so only
    // those windows are compared.
    const QList<Word> left = allLeft.sliced(std::max<qsizetype>(0, allLeft.size() - kBlendWindowWords));
    const QList<Word> right = allRight.first(std::min(kBlendWindowWords, allRight.size()));
    if (left.isEmpty() || right.isEmpty() || isAmbiguous(left, right))
        return std::nullopt;

    QHash<QString, int> counts;
    for (const Word& word : left)
        ++counts[word.normalized];
    for (const Word& word : right)
        ++counts[word.normalized];
    const double total = double(left.size() + right.size());
    QHash<QString, double> weights;
    // Rare words weigh more, so that common ones cannot carry an alignment. Among 240 words, one
    // seen once weighs ln 241, about 5.5, and one seen 24 times ln 11, about 2.4. The added 1
    // keeps the weight above zero even when a single word makes up both windows.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        weights.insert(it.key(), std::log(total / it.value() + 1.0));
    auto weightOf = [&](const Word& word) { return weights.value(word.normalized, 1.0); };

    const qsizetype rows = left.size() + 1;
    const qsizetype columns = right.size() + 1;
    // Row 0 and column 0 keep score 0 and Move::stop, so the walk back ends at the start of either
    // window.
    std::vector<double> score(size_t(rows * columns), 0.0);
    std::vector<Move> moves(size_t(rows * columns), Move::stop);
    auto cell = [columns](qsizetype i, qsizetype j) { return size_t(i * columns + j); };
    double bestScore = 0.0;
    qsizetype bestRow = 0;
    qsizetype bestColumn = 0;
    for (qsizetype i = 1; i < rows; ++i) {
        for (qsizetype j = 1; j < columns; ++j) {
            const double leftWeight = weightOf(left[i - 1]);
            const double rightWeight = weightOf(right[j - 1]);
            const double half = (leftWeight + rightWeight) / 2.0;
            const bool equal = left[i - 1].normalized == right[j - 1].normalized;
            // With both weights at 5, an equal pair adds 5, a changed word costs 2 and skipping
            // one word on each side costs 3, so a changed word is stepped over as a pair.
            const double diagonal = score[cell(i - 1, j - 1)] + (equal ? half : -0.4 * half);
            const double up = score[cell(i - 1, j)] - 0.3 * leftWeight;
            const double leftStep = score[cell(i, j - 1)] - 0.3 * rightWeight;
            // The floor of 0 lets an alignment begin anywhere: poor agreement before the overlap
            // does not count against it.
            const double value = std::max({0.0, diagonal, up, leftStep});
            Move move = Move::stop;
            // The strict comparisons settle ties in favour of a pair, then of skipping on the
            // left. When no choice is above 0 the move stays at stop, in step with the score.
            if (leftStep > 0.0 && leftStep > diagonal && leftStep > up)
                move = Move::skipRight;
            else if (up > 0.0 && up > diagonal)
                move = Move::skipLeft;
            else if (diagonal > 0.0)
                move = Move::pair;
            score[cell(i, j)] = value;
            moves[cell(i, j)] = move;
            if (value > bestScore) {
                bestScore = value;
                bestRow = i;
                bestColumn = j;
            }
        }
    }
    // The two windows share no word.
    if (bestScore <= 0.0)
        return std::nullopt;

    // Filled from the end of the alignment back to its start. Changed words are walked through but
    // not recorded, so each pair here is a word both texts hold.
    QList<std::pair<qsizetype, qsizetype>> pairs;
    for (qsizetype i = bestRow, j = bestColumn; i > 0 && j > 0;) {
        const Move move = moves[cell(i, j)];
        if (move == Move::stop)
            break;
        if (move == Move::skipLeft) {
            --i;
        } else if (move == Move::skipRight) {
            --j;
        } else {
            if (left[i - 1].normalized == right[j - 1].normalized)
                pairs.append({i - 1, j - 1});
            --i;
            --j;
        }
    }
    if (pairs.size() < kMinimumAlignedPairs)
        return std::nullopt;

    // The middle pair lies away from the ends of the overlap, where a seam may start or stop
    // inside a word. Both texts are cut after the same word, so it appears once. For "so one two
    // three four five six" and "one two three four five six now" the pairs run from six back to
    // one, index 3 is three, and the result is "so one two three four five six now".
    const auto [leftIndex, rightIndex] = pairs[pairs.size() / 2];
    return leftText.first(left[leftIndex].end) + rightText.sliced(right[rightIndex].end);
}

QString trimmedEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.first(end);
}

QString trimmedStart(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.sliced(start);
}

// White space around the join gives way to the separator of `kind`. An empty side adds no
// separator, so a blank chunk leaves no gap of its own: A, a blank chunk and B, cut by a paragraph
// and then a word, give "A B".
QString joinPair(const QString& left, const QString& right, Kind kind)
{
    const QString head = trimmedEnd(left);
    const QString tail = trimmedStart(right);
    if (head.isEmpty())
        return tail;
    if (tail.isEmpty())
        return head;
    return head + TranscriptChunking::separator(kind) + tail;
}

// The fallback covers more rewritten texts than chunks.
Kind kindAfter(const QList<TranscriptChunking::Chunk>& chunks, qsizetype index)
{
    return index < chunks.size() ? chunks[index].boundaryAfter : Kind::word;
}

} // namespace

QString TranscriptChunking::separator(BoundaryKind kind)
{
    switch (kind) {
    case BoundaryKind::paragraph: return QStringLiteral("\n\n");
    case BoundaryKind::sentence:
    case BoundaryKind::clause:
    case BoundaryKind::word: return QStringLiteral(" ");
    case BoundaryKind::hard:
    case BoundaryKind::end: return {};
    }
    return {};
}

int TranscriptChunking::wordCount(const QString& text)
{
    return int(splitWords(text).size());
}

TranscriptChunking::Pieces TranscriptChunking::chunk(const QString& text, int targetTokens, int seamRadius,
                                                     double charactersPerToken, double searchFraction)
{
    const CharacterText characters(text);
    const qsizetype n = characters.size();
    if (n == 0)
        return {};

    // Guards against budgets below one character, which would divide by zero.
    const double limitValue = charactersPerToken * double(targetTokens);
    // Capping at n keeps the conversion to an integer in range for huge budgets. For 2500
    // characters, 250 tokens of 4 characters give a limit of 1000, hence 3 pieces of 834; a search
    // fraction of 0.1 gives a radius of 83, and the smallest tail is 278.
    const qsizetype limit = limitValue >= 1.0 ? qsizetype(std::min(limitValue, double(n))) : 1;
    const qsizetype pieces = std::max<qsizetype>(1, (n + limit - 1) / limit);
    const qsizetype size = std::max<qsizetype>(1, (n + pieces - 1) / pieces);
    const double radiusValue = searchFraction * double(size);
    const qsizetype radius = radiusValue >= 1.0 ? qsizetype(std::min(radiusValue, double(n))) : 1;
    const qsizetype minTail = size / 3;

    QList<ChunkSpan> spans;
    qsizetype start = 0;
    bool restRemains = true;
    while (true) {
        const qsizetype target = start + size;
        // The rest becomes the last chunk when the search would reach the end of the text, which
        // bestBoundary() must not read past, or when less than a third of a chunk would be left
        // over.
        if (target + radius >= n || n - target < minTail)
            break;
        // Either branch moves the start forward by at least one character, so the loop ends.
        if (const auto boundary = bestBoundary(characters, start, target, radius)) {
            spans.append(ChunkSpan{start, boundary->end, boundary->kind});
            start = boundary->next;
        } else {
            // Without a gap in reach the cut falls exactly on the target, and the two parts meet
            // with nothing between them.
            spans.append(ChunkSpan{start, target, Kind::hard});
            start = target;
        }
        if (start >= n) {
            restRemains = false;
            break;
        }
    }
    if (restRemains)
        spans.append(ChunkSpan{start, n, Kind::end});

    Pieces result;
    for (const ChunkSpan& span : spans)
        result.chunks.append(
            Chunk{characters.slice(span.from, span.to), characters.range(span.from, span.to), span.kind});
    // A seam is centred on the start of the next chunk and clamped to the two chunks beside it, so
    // it includes the white space dropped between them. For a cut at 840 and a radius of 200 it
    // covers 640 to 1040, if both chunks reach that far. A radius of 0 gives no seams, which is
    // why each one carries the index of its cut.
    for (qsizetype i = 0; i + 1 < spans.size(); ++i) {
        const qsizetype cut = spans[i + 1].from;
        const qsizetype from = std::max(spans[i].from, cut - qsizetype(seamRadius));
        const qsizetype to = std::min(cut + qsizetype(seamRadius), spans[i + 1].to);
        if (from < to)
            result.seams.append(SeamChunk{characters.slice(from, to), int(i)});
    }
    return result;
}

QString TranscriptChunking::joinPlainly(const QStringList& rewrittenChunks, const QList<Chunk>& chunks)
{
    if (rewrittenChunks.isEmpty())
        return {};
    QString result = rewrittenChunks.first();
    for (qsizetype k = 1; k < rewrittenChunks.size(); ++k)
        result = joinPair(result, rewrittenChunks[k], kindAfter(chunks, k - 1));
    return result;
}

TranscriptChunking::Merge TranscriptChunking::mergeSeamPieces(const QStringList& rewrittenChunks,
                                                              const std::vector<std::optional<QString>>& seams,
                                                              const QList<Chunk>& chunks)
{
    if (rewrittenChunks.isEmpty())
        return {};
    if (rewrittenChunks.size() == 1)
        return Merge{rewrittenChunks.first(), 0, 0};

    Merge merge{rewrittenChunks.first(), 0, 0};
    for (qsizetype k = 1; k < rewrittenChunks.size(); ++k) {
        // Built even when a seam is there, as the yardstick for the blend as well as the fallback.
        const QString plain = joinPair(merge.text, rewrittenChunks[k], kindAfter(chunks, k - 1));
        const size_t cut = size_t(k - 1);
        // `seams` is indexed by cut; a short list or an empty entry means a plain join.
        if (cut < seams.size() && seams[cut]) {
            if (const auto withSeam = blend(merge.text, *seams[cut])) {
                const auto blended = blend(*withSeam, rewrittenChunks[k]);
                // A blend that lined up in the wrong place drops or repeats words, which shows as
                // a word count far from that of the plain join.
                if (blended && std::abs(wordCount(*blended) - wordCount(plain)) <= kMaximumBlendWordDrift) {
                    merge.text = *blended;
                    ++merge.blended;
                    continue;
                }
            }
        }
        merge.text = plain;
        ++merge.plain;
    }

    const int cuts = int(rewrittenChunks.size() - 1);
    const QString allPlain = joinPlainly(rewrittenChunks, chunks);
    // The check at each cut compares with the text merged so far, so small drifts can add up. This
    // one compares with the all-plain join and gives up every blend when the sum is too large: for
    // 3 cuts, more than 38 words.
    if (std::abs(wordCount(merge.text) - wordCount(allPlain)) > kMaximumBlendWordDrift * cuts + 2)
        return Merge{allPlain, 0, cuts};
    return merge;
}

} // namespace velm
