// Cutting transcript segments into display blocks, and the text joining rule
// the blocks use.
#include "transcription/MeetingTranscriptBlockPolicy.h"
#include "transcription/SegmentText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velm {
namespace {

using Policy = MeetingTranscriptBlockPolicy;
// The order is: pause in seconds that starts a block, then the seconds and the words either of
// which lets a sentence end close a block, then the longest block in seconds and in words. The
// expected values in the tests are worked from these numbers.
const Policy::Configuration kConfiguration{3.0f, 10.0f, 40, 30.0f, 90};

/// A segment of `count` words "w0 w1 ..." spread evenly from `start`, each
/// word `wordSeconds` long, with usable timings unless `timed` is false.
RecordingSegment spoken(float start, int count, float wordSeconds, std::optional<qint64> speaker = 1, bool timed = true,
                        const QString& last = {})
{
    // The end follows from the count: spoken(0, 5, 0.4f) runs from 0 to 2.0 s. Tests choose the
    // start of the next segment against that end to set the gap they want.
    RecordingSegment segment;
    segment.start = start;
    segment.end = start + float(count) * wordSeconds;
    segment.speaker = speaker;
    segment.confidence = 0.9f;
    segment.language = QStringLiteral("en");
    QStringList texts;
    std::vector<RecordingWordTiming> words;
    for (int i = 0; i < count; ++i) {
        // `last` replaces the text of the final word and leaves its times alone, so a test can end
        // a segment with a full stop without moving anything.
        const QString text = (i == count - 1 && !last.isEmpty()) ? last : QStringLiteral("w%1").arg(i);
        texts << text;
        words.push_back({text, start + float(i) * wordSeconds, start + float(i + 1) * wordSeconds});
    }
    segment.text = texts.join(u' ');
    // Leaving `words` unset keeps text, start and end identical, so a timed and an untimed segment
    // differ in nothing but where the policy can take its word times from.
    if (timed)
        segment.words = words;
    return segment;
}

std::vector<std::vector<int>> sourceIndices(const std::vector<Policy::Block>& blocks)
{
    // One inner list per block, holding the input position of each piece. A segment cut in two
    // shows the same index in two lists, and a skipped segment leaves a hole in the numbering.
    std::vector<std::vector<int>> indices;
    for (const auto& block : blocks) {
        indices.emplace_back();
        for (const auto& piece : block)
            indices.back().push_back(piece.sourceIndex);
    }
    return indices;
}

TEST(MeetingTranscriptBlockPolicyTest, PausesAndSpeakersStartBlocks)
{
    // Ends at 5 * 0.4 = 2.0 s, so the gap in each case is the start of the second segment minus
    // 2.0.
    const RecordingSegment first = spoken(0, 5, 0.4f);
    struct Case {
        const char* name;
        RecordingSegment second;
        std::vector<std::vector<int>> expected;
    };
    // The limit is inclusive: a start at 4.9 leaves 2.9 s and one block, a start at 5.0 leaves
    // exactly 3.0 s and two. A change of speaker cuts with no gap at all, and going from a speaker
    // to none counts as a change.
    const Case cases[] = {
        {"1 s apart", spoken(3.0f, 5, 0.4f), {{0, 1}}},
        {"2.9 s apart", spoken(4.9f, 5, 0.4f), {{0, 1}}},
        {"3.0 s apart", spoken(5.0f, 5, 0.4f), {{0}, {1}}},
        {"other speaker, no gap", spoken(2.0f, 5, 0.4f, 2), {{0}, {1}}},
        {"no speaker after a speaker", spoken(2.0f, 5, 0.4f, std::nullopt), {{0}, {1}}},
    };
    for (const Case& c : cases) {
        const auto blocks = Policy::split({first, c.second}, kConfiguration);
        EXPECT_EQ(sourceIndices(blocks), c.expected) << c.name;
        // Segments that survive whole come back unchanged, every field.
        EXPECT_EQ(blocks.front().front().segment, first) << c.name;
        // Front of the front and back of the back reach the first and second segment whether they
        // share a block or have one each.
        EXPECT_EQ(blocks.back().back().segment, c.second) << c.name;
    }
    // No input gives no blocks, not one empty block; callers that use front() have to check first.
    EXPECT_TRUE(Policy::split({}, kConfiguration).empty());
}

// A sentence end closes a block once the block has 10 s or 40 words, whichever comes first. 40
// words in 4 s are cut by the count and 10 words in 10 s by the time, while 39 words in 3.9 s
// reach neither. Closing quotes and brackets after the mark are looked through, but a stop inside
// a word such as "e.g" ends nothing.
TEST(MeetingTranscriptBlockPolicyTest, SentenceEndsCutOnlyLongEnoughBlocks)
{
    struct Case {
        const char* name;
        RecordingSegment first;
        std::size_t blocks;
    };
    // The first segment ends a sentence; the second follows at once.
    const Case cases[] = {
        {"9.9 s", spoken(0, 9, 1.1f, 1, true, "end."), 1},
        {"10.0 s", spoken(0, 10, 1.0f, 1, true, "end."), 2},
        {"40 words in 4 s", spoken(0, 40, 0.1f, 1, true, "end."), 2},
        {"39 words in 3.9 s", spoken(0, 39, 0.1f, 1, true, "end."), 1},
        {"closing quote", spoken(0, 10, 1.0f, 1, true, "end.\u201D"), 2},
        {"closing bracket", spoken(0, 10, 1.0f, 1, true, "(end?)"), 2},
        {"ideographic stop", spoken(0, 10, 1.0f, 1, true, "\u7D42\u3002"), 2},
        {"abbreviation inside a word", spoken(0, 10, 1.0f, 1, true, "e.g"), 1},
    };
    for (const Case& c : cases) {
        // The second segment starts 0.1 s after the first and adds 3 words in 0.9 s. That is below
        // the pause limit and keeps the pair under 30 s and 90 words, so a second block can come
        // from the sentence end alone.
        const RecordingSegment second = spoken(c.first.end + 0.1f, 3, 0.3f);
        EXPECT_EQ(Policy::split({c.first, second}, kConfiguration).size(), c.blocks) << c.name;
    }
}

// Where no speaker was found, a meeting's every sentence is a block: the
// two sides of a call never share one; words with a speaker keep the rule.
TEST(MeetingTranscriptBlockPolicyTest, SentencesWithoutASpeakerAreBlocksOfTheirOwnWhenConfigured)
{
    Policy::Configuration meeting = kConfiguration;
    meeting.sentenceBlocksWithoutSpeaker = true;
    // The four segments follow each other with gaps of 0.1 to 0.2 s and make 14 words in 4.7 s. No
    // pause, length or count rule applies, so a cut here shows the sentence rule for words without
    // a speaker.
    const RecordingSegment local = spoken(0, 4, 0.3f, std::nullopt, true, "Thursday.");
    const RecordingSegment remote = spoken(1.4f, 4, 0.3f, std::nullopt, true, "tomorrow.");
    const RecordingSegment unfinished = spoken(2.8f, 3, 0.3f, std::nullopt, true, "the");
    const RecordingSegment rest = spoken(3.8f, 3, 0.3f, std::nullopt, true, "week.");
    EXPECT_EQ(sourceIndices(Policy::split({local, remote, unfinished, rest}, meeting)),
              (std::vector<std::vector<int>>{{0}, {1}, {2, 3}}))
        << "a block ends at each sentence end, never inside a sentence";
    EXPECT_EQ(sourceIndices(Policy::split({local, remote, unfinished, rest}, kConfiguration)),
              (std::vector<std::vector<int>>{{0, 1, 2, 3}}))
        << "unconfigured, short sentences share a block";
    // Same times and texts as the first two segments above, now with speaker 1. At 8 words in 2.6
    // s the ordinary minimum of 10 s or 40 words is not reached, so the option must leave them
    // together.
    const RecordingSegment named = spoken(0, 4, 0.3f, 1, true, "Thursday.");
    const RecordingSegment namedAgain = spoken(1.4f, 4, 0.3f, 1, true, "tomorrow.");
    EXPECT_EQ(sourceIndices(Policy::split({named, namedAgain}, meeting)), (std::vector<std::vector<int>>{{0, 1}}));
}

// A meeting's blocks keep sentences whole: a pause inside a sentence (as a
// chunk seam leaves) or the maximum reached inside one waits for its end,
// when the text holds it within twice the maximum.
TEST(MeetingTranscriptBlockPolicyTest, SentencesAreKeptWholeWhenConfigured)
{
    Policy::Configuration meeting = kConfiguration;
    meeting.keepSentencesWhole = true;
    // The head ends at 1.2 s without a stop and the tail starts at 5.0, a pause of 3.8 s inside
    // the sentence. The tail ends at 6.2 s and the next segment starts at 9.5, a pause of 3.3 s
    // after the sentence. Both exceed the limit of 3 s.
    const RecordingSegment head = spoken(0, 4, 0.3f, 1, true, "the");
    const RecordingSegment tail = spoken(5.0f, 4, 0.3f, 1, true, "week.");
    const RecordingSegment next = spoken(9.5f, 3, 0.3f, 1, true, "Next.");
    EXPECT_EQ(sourceIndices(Policy::split({head, tail, next}, meeting)), (std::vector<std::vector<int>>{{0, 1}, {2}}))
        << "the pause inside the sentence keeps it whole, the one after it ends the block";
    EXPECT_EQ(sourceIndices(Policy::split({head, tail, next}, kConfiguration)),
              (std::vector<std::vector<int>>{{0}, {1}, {2}}));
    // One sentence of 40 s stays whole; one of 70 s is cut at the maximum
    // once, its last 40 s then kept whole; text without a sentence end is cut
    // at the maximum as ever.
    EXPECT_EQ(Policy::split({spoken(0, 40, 1.0f, 1, true, "end.")}, meeting).size(), 1u);
    // Twice the maximum is 60 s. Seen from 0 the sentence end at 70 s is out of reach, so the
    // block is cut at 30 s; seen from there it is 40 s away and the rest stays in one piece.
    EXPECT_EQ(Policy::split({spoken(0, 70, 1.0f, 1, true, "end.")}, meeting).size(), 2u);
    // With no stop to wait for, the option changes nothing: blocks of 30, 30 and 10 s.
    EXPECT_EQ(Policy::split({spoken(0, 70, 1.0f)}, meeting).size(), 3u);
    // Another speaker inside a sentence still ends the block.
    EXPECT_EQ(sourceIndices(Policy::split({head, spoken(1.3f, 4, 0.3f, 2, true, "week.")}, meeting)),
              (std::vector<std::vector<int>>{{0}, {1}}));
}

TEST(MeetingTranscriptBlockPolicyTest, LongSegmentsAreCutBetweenWords)
{
    // 70 s of words with usable timings, no pause: no block spans more than 30 s.
    const RecordingSegment talk = spoken(0, 70, 1.0f);
    // Each word lasts 1 s, so the cuts fall at 30 s and 60 s and leave 30, 30 and 10 words. The
    // word maximum of 90 plays no part.
    const auto blocks = Policy::split({talk}, kConfiguration);
    ASSERT_EQ(blocks.size(), 3u);
    int words = 0;
    for (const auto& block : blocks) {
        ASSERT_EQ(block.size(), 1u);
        const RecordingSegment& piece = block.front().segment;
        EXPECT_EQ(block.front().sourceIndex, 0);
        // Exactly 30.0 s is still allowed; the word that would take the block past it opens the
        // next one.
        EXPECT_LE(piece.end - piece.start, 30.0f);
        ASSERT_TRUE(piece.words);
        // Text and timings have to be cut at the same word, or a piece would carry times that
        // belong to words in its neighbour.
        EXPECT_EQ(int(piece.words->size()), int(piece.text.split(u' ').size()));
        EXPECT_EQ(piece.words->front().start, piece.start);
        EXPECT_EQ(piece.speaker, talk.speaker);
        EXPECT_EQ(piece.confidence, talk.confidence);
        words += int(piece.words->size());
    }
    EXPECT_EQ(words, 70);
    // w29 ends at 30.0 s and still fits. w30 would end at 31.0 s, so it starts the second block.
    EXPECT_EQ(blocks[0].front().segment.text.split(u' ').last(), QStringLiteral("w29"));
    EXPECT_EQ(blocks[1].front().segment.text.split(u' ').first(), QStringLiteral("w30"));

    // 100 words over 20 s without timings: 0.2 s a word, cut after 90 words.
    const RecordingSegment untimed = spoken(5, 100, 0.2f, 1, false);
    // The 90 words last 18 s, well under 30 s, so here the word count makes the cut.
    const auto counted = Policy::split({untimed}, kConfiguration);
    ASSERT_EQ(counted.size(), 2u);
    const RecordingSegment& head = counted[0].front().segment;
    const RecordingSegment& tail = counted[1].front().segment;
    EXPECT_EQ(head.text.split(u' ').size(), 90);
    EXPECT_FALSE(head.words);
    EXPECT_FLOAT_EQ(head.start, 5.0f);
    // Without timings each word gets an even share of the segment: 20 s over 100 words is 0.2 s,
    // so 90 words from 5.0 s end at 5 + 18 = 23 s. The tail starts at the same instant, which
    // leaves no hole between the pieces.
    EXPECT_NEAR(head.end, 23.0, 1e-4);
    EXPECT_NEAR(tail.start, 23.0, 1e-4);
    EXPECT_FLOAT_EQ(tail.end, 25.0f);

    // One word longer than the maximum still makes a block of its own.
    const auto single =
        Policy::split({spoken(0, 2, 1.0f), spoken(2.0f, 1, 40.0f), spoken(42.5f, 2, 1.0f)}, kConfiguration);
    // The gaps are 0 and 0.5 s, so the length makes both cuts. Adding the 40 s word to the first 2
    // s would give 42 s, and adding the last segment to that word would exceed 30 s as well.
    EXPECT_EQ(sourceIndices(single), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
}

TEST(MeetingTranscriptBlockPolicyTest, UnusableTimingsAndEmptySegments)
{
    // Four words from 10 to 12 s. Each copy breaks one condition for using the timings: as many
    // timings as words, the same texts, and starts that do not run backwards. In the last copy the
    // third word starts at 10.1 s although the second starts at 10.5.
    RecordingSegment base = spoken(10, 4, 0.5f);
    RecordingSegment countDiffers = base;
    countDiffers.words->pop_back();
    RecordingSegment textDiffers = base;
    (*textDiffers.words)[1].text = QStringLiteral("other");
    RecordingSegment backwards = base;
    (*backwards.words)[2].start = 10.1f;
    (*backwards.words)[2].end = 10.2f;
    for (RecordingSegment segment : {countDiffers, textDiffers, backwards}) {
        // Cut by a tiny maximum word count: the pieces show the even spacing.
        const auto blocks = Policy::split({segment}, {3.0f, 10.0f, 40, 30.0f, 2});
        ASSERT_EQ(blocks.size(), 2u);
        // Timings that do not fit the text are dropped from the cut pieces instead of being handed
        // on.
        EXPECT_FALSE(blocks[0].front().segment.words);
        // 2 s over 4 words is 0.5 s each, so the cut after two words falls at 10 + 1.0 = 11.0 s.
        EXPECT_FLOAT_EQ(blocks[0].front().segment.end, 11.0f);
        EXPECT_FLOAT_EQ(blocks[1].front().segment.start, 11.0f);
    }

    // A blank segment gives nothing; the word before it stays the previous
    // word for the pause rule (5 s gap from the first segment: a new block).
    RecordingSegment blank;
    // The blank runs from 2.5 to 7.0 s. If it counted as the previous word, the gaps would be 0.5
    // and 0 s and everything would share one block. The gap that counts is from 2.0 to 7.0 s.
    blank.text = QStringLiteral("   ");
    blank.start = 2.5f;
    blank.end = 7.0f;
    blank.speaker = 1;
    const auto blocks = Policy::split({spoken(0, 5, 0.4f), blank, spoken(7.0f, 2, 0.5f)}, kConfiguration);
    // The last segment keeps index 2, its position in the input; skipped blanks do not shift the
    // numbering.
    EXPECT_EQ(sourceIndices(blocks), (std::vector<std::vector<int>>{{0}, {2}}));
}

TEST(MeetingTranscriptBlockPolicyTest, WhitespaceInsideATextAndHandingBackWhole)
{
    // Double spaces and tabs are no reason to rebuild a segment: kept whole, it comes back with
    // its text exactly as it was.
    RecordingSegment spaced = spoken(0, 3, 1.0f, 1, false);
    spaced.text = QStringLiteral("w0  w1\tw2");
    EXPECT_EQ(Policy::split({spaced}, kConfiguration).front().front().segment, spaced);

    RecordingSegment broken = spaced;
    // A line break is the exception. The piece is then rebuilt from its words joined by single
    // spaces, so it no longer equals its source although the times stay the same.
    broken.text = QStringLiteral("w0 w1\nw2");
    const RecordingSegment piece = Policy::split({broken}, kConfiguration).front().front().segment;
    EXPECT_EQ(piece.text, QStringLiteral("w0 w1 w2")) << "a new segment with the same times";
    EXPECT_EQ(piece.start, broken.start);
    EXPECT_EQ(piece.end, broken.end);
}

/// A long talk in segments of 12 words, a full stop after every
/// `sentenceWords` words (none when 0), each word 0.2 to 0.4 s long; with
/// `interrupted`, a 3.5 s pause inside the talk every 50 words and another
/// speaker every 130.
std::vector<RecordingSegment> talk(int count, int sentenceWords, bool interrupted)
{
    std::vector<RecordingSegment> segments;
    float at = 0;
    for (int first = 0; first < count; first += 12) {
        RecordingSegment segment;
        segment.start = at;
        // The speaker is chosen once per segment from its first word, so the change near word 130
        // takes effect at word 132, the next multiple of 12. Without `interrupted` the speaker is
        // 0, which is a speaker and not a missing one, so the rule for words without a speaker
        // does not touch these talks.
        segment.speaker = interrupted ? (first / 130) % 2 : 0;
        QStringList texts;
        std::vector<RecordingWordTiming> words;
        for (int i = first; i < std::min(count, first + 12); ++i) {
            // The pause goes in front of word i. Word 300 also begins a segment, whose start was
            // taken before the pause was added, so the segments still adjoin there. That is why
            // the expected counts have no cut at 300: a block of 86 words runs from word 264 up to
            // 350.
            if (interrupted && i > 0 && i % 50 == 0)
                at += 3.5f;
            const bool stop = sentenceWords > 0 && (i + 1) % sentenceWords == 0;
            const QString text = QStringLiteral("w%1%2").arg(i).arg(stop ? QStringLiteral(".") : QString());
            // Lengths cycle through 0.2, 0.3 and 0.4 s, 0.3 s on average. 90 words with the gaps
            // between their segments last about 27.4 s, so the word maximum is reached before the
            // 30 s one.
            const float length = 0.2f + 0.1f * float(i % 3);
            words.push_back({text, at, at + length});
            texts << text;
            at += length;
        }
        segment.text = texts.join(u' ');
        segment.end = at;
        segment.words = std::move(words);
        segments.push_back(std::move(segment));
        at += 0.05f;
    }
    return segments;
}

// The blocks of long talks, however sparse their punctuation: each block's
// word count, in order.
TEST(MeetingTranscriptBlockPolicyTest, LongTalksSplitIntoTheSameBlocksWhateverThePunctuation)
{
    Policy::Configuration meeting = kConfiguration;
    meeting.keepSentencesWhole = true;
    meeting.sentenceBlocksWithoutSpeaker = true;
    struct Case {
        const char* name;
        Policy::Configuration configuration;
        int sentenceWords;
        bool interrupted;
        std::vector<int> expected;
    };
    // With a stop every 15 words, 30 words last 9.1 s and miss the minimum of 10 s, so blocks
    // close at 45. With a stop every 200 words, the first stop lies beyond twice the 90 words, so
    // 90 are cut and the next 110 kept whole. With interruptions, 68 words run from 132 to the
    // stop at 200 across the pause at 150, while the pauses at 50 and 100 cut because the speaker
    // changes before that stop.
    const Case cases[] = {
        {"meeting, a stop every 15 words",
         meeting,
         15,
         false,
         {45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 15}},
        {"meeting, a stop every 200 words", meeting, 200, false, {90, 110, 90, 110, 90, 110}},
        {"meeting, no stop", meeting, 0, false, {90, 90, 90, 90, 90, 90, 60}},
        {"meeting, a stop every 15 words, pauses and speakers", meeting, 15, true, {45, 30, 30, 27, 18, 45, 30,
                                                                                    30, 9,  36, 30, 30, 36, 24,
                                                                                    30, 45, 30, 3,  27, 45}},
        {"meeting, a stop every 200 words, pauses and speakers",
         meeting,
         200,
         true,
         {50, 50, 32, 68, 50, 14, 86, 46, 4, 50, 50, 28, 72}},
        {"meeting, no stop, pauses and speakers",
         meeting,
         0,
         true,
         {50, 50, 32, 18, 50, 50, 14, 86, 46, 4, 50, 50, 28, 22, 50}},
        {"history, a stop every 200 words, pauses and speakers",
         kConfiguration,
         200,
         true,
         {50, 50, 32, 18, 50, 50, 14, 86, 46, 4, 50, 50, 28, 22, 50}},
    };
    for (const Case& c : cases) {
        // Both the count per block and the running list of words come from the pieces' texts, so a
        // word lost, doubled or moved at a cut shows up in one of them.
        const std::vector<RecordingSegment> segments = talk(600, c.sentenceWords, c.interrupted);
        std::vector<int> counts;
        QStringList words;
        for (const Policy::Block& block : Policy::split(segments, c.configuration)) {
            int count = 0;
            for (const Policy::Piece& piece : block) {
                const QStringList pieceWords = piece.segment.text.split(u' ');
                count += int(pieceWords.size());
                words += pieceWords;
                ASSERT_TRUE(piece.segment.words) << c.name;
                EXPECT_EQ(piece.segment.words->size(), std::size_t(pieceWords.size())) << c.name;
            }
            counts.push_back(count);
        }
        EXPECT_EQ(counts, c.expected) << c.name;
        // Every word once, in order.
        ASSERT_EQ(words.size(), 600) << c.name;
        // Every 37th word is enough to notice a shift. The comparison is by prefix because a word
        // may carry a full stop, and the size asserted above keeps the index in range.
        for (int i = 0; i < 600; i += 37)
            EXPECT_TRUE(words[i].startsWith(QStringLiteral("w%1").arg(i))) << c.name << " " << i;
    }
}

/// The blocks in a line each, their pieces as "source:text@start-end",
/// "+words" for a piece with timings and "=" for a piece that is its source
/// handed back unchanged.
QString describe(const std::vector<Policy::Block>& blocks, const std::vector<RecordingSegment>& sources)
{
    // One string covers block borders, texts, times and whether timings survived, so a failing
    // case shows the whole result at once. Six significant digits keep float noise out: 1.5f
    // prints as 1.5.
    QStringList lines;
    for (const Policy::Block& block : blocks) {
        QStringList pieces;
        for (const Policy::Piece& piece : block) {
            const RecordingSegment& segment = piece.segment;
            QString text = QStringLiteral("%1:%2@%3-%4")
                               .arg(piece.sourceIndex)
                               .arg(segment.text)
                               .arg(double(segment.start), 0, 'g', 6)
                               .arg(double(segment.end), 0, 'g', 6);
            if (segment.words)
                text += QStringLiteral("+%1").arg(segment.words->size());
            // Compared by source position, so the sources passed in must be the very list that was
            // split, blanks included.
            if (segment == sources[std::size_t(piece.sourceIndex)])
                text += u'=';
            pieces << text;
        }
        lines << pieces.join(QStringLiteral(" | "));
    }
    return lines.join(u'\n');
}

RecordingSegment untimed(const QString& text, float start, float end, std::optional<qint64> speaker = 1)
{
    // `words` stays unset, so the policy has to spread the words evenly between start and end.
    RecordingSegment segment;
    segment.text = text;
    segment.start = start;
    segment.end = end;
    segment.speaker = speaker;
    return segment;
}

// Where the words of a text are found and how the pieces of a block are put
// back together: white space of every kind, scripts without spaces, blank
// segments and segments longer than a block.
TEST(MeetingTranscriptBlockPolicyTest, PiecesKeepTheirWordsWhateverTheWhiteSpace)
{
    Policy::Configuration twoWords = kConfiguration;
    twoWords.maximumWords = 2;
    Policy::Configuration meeting = kConfiguration;
    meeting.keepSentencesWhole = true;
    meeting.sentenceBlocksWithoutSpeaker = true;
    // The segment starts at 2.0 s but its first word at 1.5. The piece takes the start of the
    // word, so it differs from its source and is expected without the "=" mark.
    RecordingSegment early = spoken(2, 3, 0.5f);
    (*early.words)[0].start = 1.5f;
    // The padded word texts differ from the words in the segment's text by white space alone,
    // which must not make the timings unusable: the pieces still report +2 and +1.
    RecordingSegment padded = spoken(0, 3, 0.5f);
    for (RecordingWordTiming& word : *padded.words)
        word.text = u' ' + word.text + u'\t';
    struct Case {
        const char* name;
        std::vector<RecordingSegment> segments;
        Policy::Configuration configuration;
        QString expected;
    };
    // In the first case 7 words over 7 s get 1 s each, and the no-break space, the ideographic
    // space and the line breaks all separate words. Text without spaces counts as one word, so two
    // such segments fill a block of two words and the long one is not cut. Blanks are passed over,
    // hence source 3 directly after source 0.
    const Case cases[] = {
        {"white space of every kind between words, cut by the count",
         {untimed(QStringLiteral("w0  w1\tw2\nw3\u00A0w4\u3000w5\r\nw6"), 0, 7)},
         twoWords,
         "0:w0 w1@0-2\n0:w2 w3@2-4\n0:w4 w5@4-6\n0:w6@6-7"},
        {"white space at both ends, whole",
         {untimed(QStringLiteral("\t one two \n"), 0, 2), untimed(QStringLiteral("three  four"), 2, 3)},
         kConfiguration,
         "0:\t one two \n@0-2= | 1:three  four@2-3="},
        {"a line break kept whole is a new text",
         {untimed(QStringLiteral("one\ntwo"), 0, 2)},
         kConfiguration,
         "0:one two@0-2"},
        {"no spaces: one word however long",
         {untimed(QStringLiteral("我们看了数字然后讨论了计划"), 0, 4), untimed(QStringLiteral("好的"), 4, 5)},
         twoWords,
         "0:我们看了数字然后讨论了计划@0-4= | 1:好的@4-5="},
        {"full-width stops end sentences without a speaker",
         {untimed(QStringLiteral("今天开会。"), 0, 1, std::nullopt),
          untimed(QStringLiteral("明天休息！"), 1, 2, std::nullopt),
          untimed(QStringLiteral("“好吗？”"), 2, 3, std::nullopt), untimed(QStringLiteral("好"), 3, 4, std::nullopt)},
         meeting,
         "0:今天开会。@0-1=\n1:明天休息！@1-2=\n2:“好吗？”@2-3=\n3:好@3-4="},
        {"blank segments give no piece and split no run",
         {untimed(QStringLiteral("a b"), 0, 1), untimed(QString(), 1, 1), untimed(QStringLiteral(" \u3000\t"), 1, 2),
          untimed(QStringLiteral("c"), 2, 3)},
         kConfiguration,
         "0:a b@0-1= | 3:c@2-3="},
        {"past the block's words, untimed: even shares",
         {untimed(QStringLiteral("a b c d e"), 10, 15)},
         twoWords,
         "0:a b@10-12\n0:c d@12-14\n0:e@14-15"},
        {"past the block's words, timed: each piece its timings",
         {spoken(0, 5, 1.0f)},
         twoWords,
         "0:w0 w1@0-2+2\n0:w2 w3@2-4+2\n0:w4@4-5+1"},
        {"a first word timed before its segment starts the piece", {early}, kConfiguration, "0:w0 w1 w2@1.5-3.5+3"},
        {"timings padded with white space still line up", {padded}, twoWords, "0:w0 w1@0-1+2\n0:w2@1-1.5+1"},
        {"a segment ending past its words is whole",
         {untimed(QStringLiteral("a b"), 0, 2), untimed(QStringLiteral("c"), 2.5f, 3, 2)},
         kConfiguration,
         "0:a b@0-2=\n1:c@2.5-3="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(Policy::split(c.segments, c.configuration), c.segments), c.expected) << c.name;
    }
}

TEST(SegmentTextTest, CollapsingAndJoining)
{
    struct Case {
        QString text;
        bool needsCollapse;
        QString collapsed;
    };
    // Runs of blanks shrink to one space, and a lone tab or no-break space becomes a plain one.
    // Line breaks inside the text survive, including the carriage return, but at the ends they are
    // trimmed with the rest.
    const Case cases[] = {
        {"", false, ""},
        {"one two", false, "one two"},
        {"one  two", true, "one two"},
        {"a\tb", true, "a b"},
        {"a\u00A0b", true, "a b"},
        {"line\nnext", false, "line\nnext"},
        {" \n line \r\n next  x ", true, "line \r\n next x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(needsWhitespaceCollapse(c.text), c.needsCollapse) << c.text.toStdString();
        EXPECT_EQ(collapsedSegmentText(c.text), c.collapsed) << c.text.toStdString();
    }
    // Each text is collapsed before joining, and empty or blank ones are left out together with
    // their separator, so no double or trailing space appears.
    EXPECT_EQ(joinedSegmentText({" a \t b ", "", "c"}), QStringLiteral("a b c"));
    EXPECT_EQ(joinedSegmentText({"first\nsecond", "  "}), QStringLiteral("first\nsecond"));
    EXPECT_EQ(joinedSegmentText({}), QString());
}

} // namespace
} // namespace velm
