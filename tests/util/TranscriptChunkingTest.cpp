/*
 * Checks how long text is cut into chunks with seams around the cuts, and how separately rewritten
 * chunks are put together again. Cutting looks for the best boundary in a window around a target
 * length and records its kind and the range of each chunk. Merging takes the rewritten chunks, one
 * optional rewritten seam per cut and the original chunks; it blends through a seam when the words
 * on both sides agree, and otherwise joins plainly with a separator chosen by the boundary kind.
 * Most expected positions are worked out by hand from the length of the input, so changing a
 * literal shifts the numbers after it.
 */
#include "util/TranscriptChunking.h"

#include <gtest/gtest.h>

using namespace velm;
using Kind = TranscriptChunking::BoundaryKind;

namespace {

// A token budget: at 4.2 characters per token a chunk may hold 700 * 4.2 = 2940 characters.
constexpr int kBudget = 700;
// Counted on each side of a cut, so a full seam is 800 characters long.
constexpr int kSeamRadius = 400;
constexpr double kCharactersPerToken = 4.2;
// A share of the chunk size, searched on both sides of the target: for chunks of 1500 it allows
// cuts from 1200 to 1800.
constexpr double kSearchFraction = 0.2;

TranscriptChunking::Pieces chunkAsTheRewriterDoes(const QString& text)
{
    return TranscriptChunking::chunk(text, kBudget, kSeamRadius, kCharactersPerToken, kSearchFraction);
}

/// "aaaa bbbb ..." filler of exactly `length` characters, ending in a letter.
QString filler(int length)
{
    // Every fifth character is a space and the letter changes with each group. There is no
    // punctuation, so filler offers word boundaries and nothing stronger.
    QString text;
    while (text.size() < length)
        text += text.size() % 5 == 4 ? QLatin1Char(' ') : QLatin1Char('a' + (text.size() / 5) % 26);
    // A length divisible by 5 would end in a space, for example "aaaa " for 5, and add an
    // unplanned boundary where pieces are glued together; it becomes "aaaaz" instead.
    if (text.endsWith(' '))
        text.back() = 'z';
    return text;
}

/// "w<from> w<from+1> ... w<to>".
QString numberedWords(int from, int to, const QString& prefix = "w")
{
    // Each number occurs once, so a run of these words can line up with another text in one place
    // only. With `from` above `to` the result is empty.
    QStringList words;
    for (int i = from; i <= to; ++i)
        words.append(prefix + QString::number(i));
    return words.join(' ');
}

// Text and range stay empty: the join and merge tests pass the rewritten texts separately and vary
// only the boundary kind.
QList<TranscriptChunking::Chunk> chunksWithKinds(std::initializer_list<Kind> kinds)
{
    QList<TranscriptChunking::Chunk> chunks;
    for (Kind kind : kinds)
        chunks.append(TranscriptChunking::Chunk{{}, {}, kind});
    return chunks;
}

// Reads each range back from the source and compares it with the chunk's text, which ties
// positions to content in UTF-16 units. Text between chunks is not compared, because white space
// at a cut belongs to neither neighbour.
void expectChunksCoverTheText(const QString& text, const TranscriptChunking::Pieces& pieces)
{
    for (const auto& chunk : pieces.chunks)
        EXPECT_EQ(text.mid(chunk.range.location, chunk.range.length), chunk.text);
}

} // namespace

TEST(TranscriptChunking, EmptyAndShortTexts)
{
    const auto empty = chunkAsTheRewriterDoes("");
    EXPECT_TRUE(empty.chunks.isEmpty());
    EXPECT_TRUE(empty.seams.isEmpty());

    // 2940 is exactly the budget, so it must still fit into one chunk without a seam.
    for (int length : {1, 500, 2940}) {
        const QString text = filler(length);
        const auto pieces = chunkAsTheRewriterDoes(text);
        ASSERT_EQ(pieces.chunks.size(), 1) << length;
        EXPECT_EQ(pieces.chunks[0].text, text);
        EXPECT_EQ(pieces.chunks[0].boundaryAfter, Kind::end);
        EXPECT_EQ(pieces.chunks[0].range, (TextRange{0, length}));
        EXPECT_TRUE(pieces.seams.isEmpty());
    }
}

TEST(TranscriptChunking, ParagraphBreakAnywhereInTheWindowBeatsASentenceAtTheTarget)
{
    // 3000 characters: two chunks of about 1500, searched from 1200 to 1800.
    const QString head = filler(1248) + ".";                 // ends at 1249
    const QString middle = filler(248) + ". " + filler(100); // sentence end right at 1500
    QString text = head + "\n\n" + middle;
    // Pads to exactly 3000 characters: 1601 are there already, then come one space and 1398 of
    // filler. Another total would move the target away from 1500, where the competing sentence
    // ends.
    text += " " + filler(3000 - int(text.size()) - 1);
    ASSERT_EQ(text.size(), 3000);

    const auto pieces = chunkAsTheRewriterDoes(text);
    ASSERT_EQ(pieces.chunks.size(), 2);
    EXPECT_EQ(pieces.chunks[0].text, head);
    EXPECT_EQ(pieces.chunks[0].boundaryAfter, Kind::paragraph);
    EXPECT_EQ(pieces.chunks[1].range.location, 1251) << "the white space between belongs to neither";
    EXPECT_EQ(pieces.chunks[1].boundaryAfter, Kind::end);
    expectChunksCoverTheText(text, pieces);

    ASSERT_EQ(pieces.seams.size(), 1);
    EXPECT_EQ(pieces.seams[0].index, 0);
    // The seam is centred on the start of the second chunk, not on the end of the first: it runs
    // from 1251 - 400 = 851 to 1651.
    EXPECT_EQ(pieces.seams[0].text, text.mid(1251 - kSeamRadius, 2 * kSeamRadius));
}

TEST(TranscriptChunking, BoundaryKindsAndTheirPreference)
{
    // Budget 30 characters: two chunks of 24, window 12..36.
    struct Case {
        const char* text;
        const char* firstChunk;
        Kind kind;
    };
    // A closing quote after the full stop still ends the sentence, while a closing bracket alone
    // ends nothing. One \r\n is a single line break and leaves the full stop a sentence end; a
    // paragraph takes two breaks, with or without a space between them. In the third row the word
    // starts at 20 and 26 compete, and 26 is nearer to 24.
    const Case cases[] = {
        {"He said \"go.\" and then he left the room quietly", "He said \"go.\"", Kind::sentence},
        {"He said (go) and then, he left the room quietly", "He said (go) and then,", Kind::clause},
        {"alpha bravo charlie delta echo foxtrot golf hotel", "alpha bravo charlie delta", Kind::word},
        {"alpha bravo.\r\ncharlie delta echo foxtrot golf hotel", "alpha bravo.", Kind::sentence},
        {"alpha bravo\r\n\r\ncharlie delta echo foxtrot golf hotel", "alpha bravo", Kind::paragraph},
        {"alpha bravo\n \ncharlie delta echo foxtrot golf hotel", "alpha bravo", Kind::paragraph},
        {"alpha bravo\u2029\u2028charlie delta echo foxtrot golf hotel", "alpha bravo", Kind::paragraph},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // One character per token makes the budget 30 characters, and half of the chunk size 24
        // gives the 12 on either side of the target.
        const auto pieces = TranscriptChunking::chunk(text, 30, 5, 1.0, 0.5);
        ASSERT_EQ(pieces.chunks.size(), 2) << c.text;
        EXPECT_EQ(pieces.chunks[0].text, QString::fromUtf8(c.firstChunk)) << c.text;
        EXPECT_EQ(pieces.chunks[0].boundaryAfter, c.kind) << c.text;
        EXPECT_EQ(pieces.chunks[1].boundaryAfter, Kind::end);
        expectChunksCoverTheText(text, pieces);
    }
}

TEST(TranscriptChunking, EqualKindsGoToTheNearestThenTheEarliest)
{
    // 40 characters, budget 30: size 20, target 20, window 10..30.
    // Word boundaries at 16 and 24 are equally near; the earlier one wins.
    const QString text = "aaaaaaaaaaaaaaa bbbbbbb cccccccccccccccc";
    ASSERT_EQ(text.size(), 40);
    const auto pieces = TranscriptChunking::chunk(text, 30, 5, 1.0, 0.5);
    ASSERT_EQ(pieces.chunks.size(), 2);
    EXPECT_EQ(pieces.chunks[0].text, "aaaaaaaaaaaaaaa");
    EXPECT_EQ(pieces.chunks[1].range.location, 16);

    // Two letters move from the second word to the first, so the length and the target stay the
    // same and only the first boundary shifts, from 16 to 18.
    const QString nearer = "aaaaaaaaaaaaaaaaa bbbbb cccccccccccccccc";
    const auto nearerPieces = TranscriptChunking::chunk(nearer, 30, 5, 1.0, 0.5);
    ASSERT_EQ(nearerPieces.chunks.size(), 2);
    EXPECT_EQ(nearerPieces.chunks[1].range.location, 18) << "18 is nearer to 20 than 24";
}

TEST(TranscriptChunking, TextWithoutWhitespaceIsCutHardAtTheTargets)
{
    // 6000 / 2940 is a little over 2, so three chunks are needed, and they come out at 2000 each.
    const QString text(6000, QLatin1Char('x'));
    const auto pieces = chunkAsTheRewriterDoes(text);
    ASSERT_EQ(pieces.chunks.size(), 3);
    const Kind kinds[] = {Kind::hard, Kind::hard, Kind::end};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces.chunks[i].range, (TextRange{2000 * i, 2000}));
        EXPECT_EQ(pieces.chunks[i].boundaryAfter, kinds[i]);
    }
    ASSERT_EQ(pieces.seams.size(), 2);
    EXPECT_EQ(pieces.seams[1].index, 1);
    EXPECT_EQ(pieces.seams[1].text.size(), 2 * kSeamRadius);

    QStringList texts;
    for (const auto& chunk : pieces.chunks)
        texts.append(chunk.text);
    // A hard cut may fall inside a word, so a separator there would split it; joining must give
    // back the exact input.
    EXPECT_EQ(TranscriptChunking::joinPlainly(texts, pieces.chunks), text) << "nothing between hard cuts";
}

TEST(TranscriptChunking, ShortRestStaysInTheLastChunk)
{
    // Size 20, window of 2, minimum tail 6: after the second cut at 36 the
    // target 56 leaves 4 characters, so the last chunk takes 24.
    const QString text = QString(17, 'x') + " " + QString(17, 'y') + " " + QString(24, 'z');
    // Each target counts from the previous cut, not from the start of the text. The first cut is
    // at 18, the next target is 18 + 20 = 38, and its window 36..40 finds the word starting at 36.
    // Taking in the short rest makes the last chunk 24 long, more than the budget of 20.
    const auto pieces = TranscriptChunking::chunk(text, 20, 5, 1.0, 0.1);
    ASSERT_EQ(pieces.chunks.size(), 3);
    EXPECT_EQ(pieces.chunks[0].range, (TextRange{0, 17}));
    EXPECT_EQ(pieces.chunks[1].range, (TextRange{18, 17}));
    EXPECT_EQ(pieces.chunks[2].range, (TextRange{36, 24}));
    EXPECT_EQ(pieces.chunks[2].boundaryAfter, Kind::end);
}

TEST(TranscriptChunking, WhitespaceReachingBackToTheChunkStartIsNoBoundary)
{
    // The window 5..15 contains the end of the spaces at 5, but cutting there would leave a first
    // chunk of nothing but white space. The cut goes hard to the target 10 instead, and the chunk
    // keeps its leading spaces.
    const QString text = QString(5, ' ') + QString(15, 'x');
    const auto pieces = TranscriptChunking::chunk(text, 10, 3, 1.0, 0.5);
    ASSERT_EQ(pieces.chunks.size(), 2);
    EXPECT_EQ(pieces.chunks[0].range, (TextRange{0, 10}));
    EXPECT_EQ(pieces.chunks[0].boundaryAfter, Kind::hard);
}

TEST(TranscriptChunking, PositionsCountUserPerceivedCharacters)
{
    // Ten family emoji (8 UTF-16 units each) with a budget of 5 characters.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    ASSERT_EQ(family.size(), 8);
    const QString text = family.repeated(10);
    // Budget and radius count whole emoji while ranges count UTF-16 units: five emoji are 40
    // units, and a seam of two on either side is four emoji. Counting units against the budget
    // would cut inside an emoji.
    const auto pieces = TranscriptChunking::chunk(text, 5, 2, 1.0, 0.2);
    ASSERT_EQ(pieces.chunks.size(), 2);
    EXPECT_EQ(pieces.chunks[0].range, (TextRange{0, 40}));
    EXPECT_EQ(pieces.chunks[0].boundaryAfter, Kind::hard);
    EXPECT_EQ(pieces.chunks[1].range, (TextRange{40, 40}));
    ASSERT_EQ(pieces.seams.size(), 1);
    EXPECT_EQ(pieces.seams[0].text, family.repeated(4));

    // Combining marks stay with their letter and count once.
    const QString accented = QString::fromUtf8("e\u0301").repeated(10);
    const auto accentedPieces = TranscriptChunking::chunk(accented, 5, 2, 1.0, 0.2);
    ASSERT_EQ(accentedPieces.chunks.size(), 2);
    EXPECT_EQ(accentedPieces.chunks[0].text, QString::fromUtf8("e\u0301").repeated(5));
}

TEST(TranscriptChunking, PlainJoinSeparatorsAndEmptyChunks)
{
    const auto chunks = chunksWithKinds({Kind::paragraph, Kind::sentence, Kind::hard, Kind::end});
    // Each text is trimmed before joining. The paragraph gives an empty line, the sentence a space
    // and the hard cut nothing, hence "CD".
    EXPECT_EQ(TranscriptChunking::joinPlainly({"A.  ", "  B", "C", "D"}, chunks), "A.\n\nB CD");
    const auto words = chunksWithKinds({Kind::word, Kind::word, Kind::end});
    // A text that trims to nothing drops out together with its separator, so "A" and "C" are one
    // space apart, and an empty first text leaves no space at the front.
    EXPECT_EQ(TranscriptChunking::joinPlainly({"A ", " \n ", " C"}, words), "A C");
    EXPECT_EQ(TranscriptChunking::joinPlainly({"  ", "B"}, words), "B");
    EXPECT_EQ(TranscriptChunking::joinPlainly({}, words), "");
}

TEST(TranscriptChunking, MergeWithoutCuts)
{
    const auto none = TranscriptChunking::mergeSeamPieces({}, {}, {});
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(none.blended + none.plain, 0);
    // With a single text there is no cut to repair: it comes back untrimmed, the extra seam is
    // ignored, and neither counter moves.
    const auto one = TranscriptChunking::mergeSeamPieces({" only "}, {QString("x")}, chunksWithKinds({Kind::end}));
    EXPECT_EQ(one.text, " only ");
    EXPECT_EQ(one.blended + one.plain, 0);
}

TEST(TranscriptChunking, MergeBlendsAtWordsBothSidesAgreeOn)
{
    const auto chunks = chunksWithKinds({Kind::sentence, Kind::end});
    // The first rewrite garbled its last words; the seam has them right.
    const QString first = numberedWords(1, 17) + " and so on.";
    const QString seam = numberedWords(12, 28);
    const QString second = numberedWords(21, 40);
    // The seam shares w12 to w17 with the first text and w21 to w28 with the second. Words 18 to
    // 20 stand in neither rewrite and can only come from the seam, while "and so on." after the
    // last agreed word is dropped.
    const auto merge = TranscriptChunking::mergeSeamPieces({first, second}, {seam}, chunks);
    EXPECT_EQ(merge.text, numberedWords(1, 40));
    EXPECT_EQ(merge.blended, 1);
    EXPECT_EQ(merge.plain, 0);
}

TEST(TranscriptChunking, MergeFallsBackToThePlainJoin)
{
    const auto chunks = chunksWithKinds({Kind::sentence, Kind::end});
    const QString first = numberedWords(1, 20);
    const QString second = numberedWords(21, 40);
    const QString plain = first + " " + second;
    struct Case {
        const char* name;
        std::vector<std::optional<QString>> seams;
    };
    const QString phrase = "the quick brown fox jumps over";
    // Each row breaks one condition for blending. The seam w18 to w24 shares only three words with
    // the first text and four with the second. In the last row both overlaps are eight words long,
    // but the 15 foreign words between them exceed the allowed drift of 12.
    const Case cases[] = {
        {"no seam result", {std::nullopt}},
        {"seam list shorter than the cuts", {}},
        {"too few words line up", {numberedWords(18, 24)}},
        {"unrelated seam", {numberedWords(1, 30, "x")}},
        {"blend drifts by more than 12 words",
         {numberedWords(13, 20) + " " + numberedWords(1, 15, "x") + " " + numberedWords(21, 28)}},
    };
    for (const Case& c : cases) {
        const auto merge = TranscriptChunking::mergeSeamPieces({first, second}, c.seams, chunks);
        EXPECT_EQ(merge.text, plain) << c.name;
        EXPECT_EQ(merge.blended, 0) << c.name;
        EXPECT_EQ(merge.plain, 1) << c.name;
    }

    // The same six words at two places far apart: the overlap is ambiguous.
    const QString repeating = phrase + " " + numberedWords(1, 12, "a") + " " + phrase;
    const QString seam = phrase + " " + numberedWords(1, 6, "b");
    const QString next = numberedWords(1, 6, "b") + " " + numberedWords(1, 10, "c");
    const auto ambiguous = TranscriptChunking::mergeSeamPieces({repeating, next}, {seam}, chunks);
    EXPECT_EQ(ambiguous.text, repeating + " " + next);
    EXPECT_EQ(ambiguous.plain, 1);
    // Without the repetition the same seam blends.
    const QString once = numberedWords(1, 12, "a") + " " + phrase;
    // This text starts with the phrase that ends the one before, so a plain join would say it
    // twice. The blend keeps it once.
    const QString continued = phrase + " " + numberedWords(1, 6, "b") + " " + numberedWords(1, 10, "c");
    const auto unambiguous = TranscriptChunking::mergeSeamPieces({once, continued}, {seam}, chunks);
    EXPECT_EQ(unambiguous.blended, 1);
    EXPECT_EQ(unambiguous.text, once + " " + numberedWords(1, 6, "b") + " " + numberedWords(1, 10, "c"));
}

TEST(TranscriptChunking, UnchangedRewritesMergeBackIntoTheSameWords)
{
    QString text;
    // 150 sentences of nine numbered words, with a paragraph break after every tenth, make a
    // little over 7000 characters and so three chunks. As no word repeats, each overlap has one
    // possible place.
    for (int sentence = 0; sentence < 150; ++sentence) {
        text += numberedWords(sentence * 9 + 1, sentence * 9 + 9, "v") + ".";
        text += sentence % 10 == 9 ? QStringLiteral("\r\n\r\n") : QStringLiteral(" ");
    }
    text = text.trimmed();
    const auto pieces = chunkAsTheRewriterDoes(text);
    ASSERT_GE(pieces.chunks.size(), 3);
    expectChunksCoverTheText(text, pieces);

    QStringList rewritten;
    for (const auto& chunk : pieces.chunks)
        rewritten.append(chunk.text);
    // Chunks and seams are passed on unchanged, as if the rewriter had altered nothing. Every seam
    // then agrees with both neighbours, so every cut must blend.
    std::vector<std::optional<QString>> seams;
    for (const auto& seam : pieces.seams)
        seams.emplace_back(seam.text);
    const auto merge = TranscriptChunking::mergeSeamPieces(rewritten, seams, pieces.chunks);
    EXPECT_EQ(merge.blended, int(pieces.chunks.size() - 1));
    EXPECT_EQ(merge.plain, 0);
    EXPECT_EQ(TranscriptChunking::wordCount(merge.text), TranscriptChunking::wordCount(text));
    // Only words and punctuation have to survive the merge; simplified() collapses white space on
    // both sides, so the kind and number of line breaks are not compared.
    EXPECT_EQ(QString(merge.text).replace("\r\n", "\n").simplified(), QString(text).simplified());
}

TEST(TranscriptChunking, WordCountCountsRunsOfWordCharacters)
{
    EXPECT_EQ(TranscriptChunking::wordCount(""), 0);
    // Neither the straight nor the curly apostrophe splits a word; otherwise "it's" and "dog’s"
    // would make the count 8.
    EXPECT_EQ(TranscriptChunking::wordCount("it's a dog\u2019s life, 42 times!"), 6);
    // The combining accent belongs to its word and the emoji is no word at all, which leaves two.
    EXPECT_EQ(TranscriptChunking::wordCount(QString::fromUtf8("cafe\u0301 😀 na\u00EFve")), 2);
}
