// Chunk results on the meeting's clock, the seams between chunks and the
// names that bias recognition.
#include "meeting/MeetingChunkStitching.h"
#include "meeting/SpokenWordKeys.h"
#include "support/LogCapture.h"

#include "util/NameTagger.h"

#include <gtest/gtest.h>

#include <limits>

namespace velm {
namespace {

using namespace MeetingChunkStitching;

// Checks how the transcripts of separately recognised audio chunks become one meeting transcript.
// The helpers build segments in meeting seconds and chunk results whose ranges count samples,
// 16000 to the second. Most tests pass two such chunks to stitchedTranscript and look for words
// lost, doubled or wrongly capitalised at the cut between them. Several feed the same chunks, in
// order, to a Fold and demand the same transcript from it. The last tests cover the live tail and
// the cleaning and merging of names for the vocabulary.
class NoNames final : public NameTagger {
public:
    // Answering no for every word keeps the expected capitals independent of any real name
    // recognition.
    bool containsName(const QString&) const override { return false; }
};

// Leaves words unset, so the segment stands for an engine answer without word times. Tests that
// need them assign them afterwards or call timed().
RecordingSegment seg(const QString& text, float start, float end)
{
    RecordingSegment s;
    s.text = text;
    s.start = start;
    s.end = end;
    return s;
}

// Builds a chunk as if its times were already on the meeting's clock. It skips makeChunkResult, so
// nothing is shifted or checked: the ranges are samples from the meeting's start, the segment
// times seconds from the same point. For example 80000 is 5 s.
MeetingChunkResult result(qint64 nominalStart, qint64 nominalEnd, qint64 audioStart, qint64 audioEnd,
                          std::vector<RecordingSegment> segments)
{
    // Aggregate initialisation follows the member order: nominal range, audio range, text,
    // segments. The text is derived from the segments, so the two agree at the start of each test.
    MeetingChunkResult r{{nominalStart, nominalEnd}, {audioStart, audioEnd}, joinedTrimmedTexts(segments), segments};
    return r;
}

// The nominal range is 10 s to 15 s and the audio 9 s to 16 s, so one second of roll lies on each
// side. Segment times count from the start of the audio, which makes the shift 144000 / 16000 = 9
// s.
TEST(MeetingChunkResultTest, ShiftsSegmentsAndKeepsThePreRollForTheSeam)
{
    RecordingSegment first = seg(" earlier words ", 0.0f, 0.8f); // middle in the pre-roll (1 s)
    RecordingSegment second = seg("the chunk itself", 1.0f, 3.0f);
    // Word times count from the start of the audio too and must move with their segment: "chunk"
    // goes from 1.2 s to 10.2 s.
    second.words = std::vector<RecordingWordTiming>{{"the", 1.0f, 1.2f}, {"chunk", 1.2f, 1.6f}, {"itself", 1.6f, 3.0f}};
    RecordingSegment post = seg("post roll", 5.2f, 5.9f);
    const auto made = makeChunkResult(" earlier words the chunk itself post roll ", {first, second, post},
                                      {160000, 240000}, {144000, 256000});
    // An ASSERT, because the lines below index the segments. All three stay, including those whose
    // middle lies outside the nominal range.
    ASSERT_EQ(made.segments.size(), 3u) << "only the chunk before can tell whether it heard the pre-roll";
    EXPECT_FLOAT_EQ(made.segments[0].start, 9.0f);
    EXPECT_FLOAT_EQ(made.segments[1].start, 10.0f);
    EXPECT_FLOAT_EQ(made.segments[1].end, 12.0f);
    EXPECT_FLOAT_EQ((*made.segments[1].words)[1].start, 10.2f);
    EXPECT_EQ(made.text, "earlier words the chunk itself post roll");
    EXPECT_EQ(made.nominalRange, (SampleRange{160000, 240000}));
}

// One implausible time discards all the segments of an answer, but not its words. The given text,
// trimmed, becomes a single segment over the nominal range, here 1 s to 7 s, without word times.
TEST(MeetingChunkResultTest, ImplausibleTimesKeepTheWholeTextOnTheNominalRange)
{
    // Each ordered comparison with NaN is false, so a check that only asks whether a time is too
    // small or too large would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The segment's own times are fine here. A single bad word time is enough to bring on the
    // fallback.
    RecordingSegment badWord = seg("ok", 1.0f, 2.0f);
    badWord.words = std::vector<RecordingWordTiming>{{"ok", nan, 2.0f}};
    const std::vector<std::vector<RecordingSegment>> bad = {
        {seg("late", 1.0f, 7.6f)},      // 0.6 s past a 7 s window
        {seg("early", -0.6f, 1.0f)},    // before the window
        {seg("backwards", 3.0f, 2.0f)}, // reversed
        {seg("nan", nan, 2.0f)},        {badWord},
    };
    for (const auto& segments : bad) {
        const auto made = makeChunkResult("  the whole text ", segments, {16000, 112000}, {0, 112000});
        ASSERT_EQ(made.segments.size(), 1u) << segments[0].text.toStdString();
        EXPECT_EQ(made.segments[0].text, "the whole text");
        EXPECT_FLOAT_EQ(made.segments[0].start, 1.0f);
        EXPECT_FLOAT_EQ(made.segments[0].end, 7.0f);
        // Word times must not outlive the segment times they belonged to.
        EXPECT_FALSE(made.segments[0].words);
    }
    // Blank text gives no segment at all, although the nominal range is a full second. The
    // fallback must not create an empty one.
    const auto blank = makeChunkResult(" \n ", {}, {0, 16000}, {0, 16000});
    EXPECT_TRUE(blank.text.isEmpty());
    EXPECT_TRUE(blank.segments.empty());
}

// A shortened word matches its long form when the prefix is long enough: the four letters of
// "Tues" pass, the three of "the" do not match "then". Two words made only of punctuation have
// nothing left to compare and must not count as equal.
TEST(MeetingSeamTest, WordsMatchIgnoringCaseAndPunctuationWithLongPrefixes)
{
    EXPECT_TRUE(seamWordsMatch("Tuesday,", "tuesday"));
    EXPECT_TRUE(seamWordsMatch("Tues", "Tuesday"));
    EXPECT_FALSE(seamWordsMatch("the", "then"));
    EXPECT_FALSE(seamWordsMatch("...", "!!"));
}

TEST(MeetingSeamTest, WordsAreComparedAsSpokenWhateverTheSpelling)
{
    const struct {
        const char* text;
        const char* keys;
    } cases[] = {
        {"Let's go.", "let us go"},
        {"I'm sure it’s fine, isn't it?", "i am sure it is fine is not it"},
        {"We won't, we can't.", "we will not we can not"},
        {"John's budget", "johns budget"}, // a possessive stays one word
        {"ten thousand", "10000"},
        {"10,000", "10000"},
        {"twenty-five or twenty five", "25 or 25"},
        {"one hundred and five", "105"},
        {"ten twenty", "10 20"},
        {"Ten AND then", "10 and then"},
        {"... !!", ""},
    };
    // fromUtf8 is needed for the curly apostrophe in one of the cases. The keys are joined with
    // spaces, so one comparison checks both their order and where each one ends.
    for (const auto& c : cases)
        EXPECT_EQ(SpokenWordKeys::keysOf(wordsOf(QString::fromUtf8(c.text))).join(u' ').toStdString(),
                  std::string(c.keys))
            << c.text;
    // Matching single words goes through the same number spelling, so equal values match and
    // neighbouring ones do not.
    EXPECT_TRUE(seamWordsMatch("Ten", "10"));
    EXPECT_FALSE(seamWordsMatch("ten", "11"));
}

// The cut is at 5 s and both chunks heard 4 s to 6 s. The end of the left text and the start of
// the right share "on Tuesday", and the left chunk gives it up.
TEST(MeetingSeamTest, RemovesTheRepeatedWordsFromTheEarlierChunk)
{
    const auto left = result(0, 80000, 0, 96000, {seg("we should meet on Tuesday", 0.5f, 5.5f)});
    const auto right = result(80000, 160000, 64000, 176000, {seg("on Tuesday at noon", 4.6f, 7.0f)});
    const auto trimmed = trimmingSeamOverlap(left, right);
    EXPECT_EQ(trimmed.text, "we should meet");
    // The last remaining word was said before 5.5 s, yet the segment keeps its end. Shortening a
    // text does not estimate a new time.
    EXPECT_FLOAT_EQ(trimmed.segments[0].end, 5.5f) << "times never change";

    // The chunks are passed in reverse on purpose: the stitching has to put them in meeting order
    // itself before it looks at seams.
    const auto stitched = stitchedTranscript({right, left}, NoNames());
    EXPECT_EQ(stitched.text, "we should meet on Tuesday at noon");
    EXPECT_EQ(stitched.segments.size(), 2u);
}

// The repeated words are "is ready now". Two of them make up the whole last segment, which
// disappears; the third is the end of the segment before, which loses only that word.
TEST(MeetingSeamTest, AnOverlapAcrossSegmentsRemovesTheLastAndShortensTheOne)
{
    RecordingSegment a = seg("so the plan is", 1.0f, 3.0f);
    a.words = std::vector<RecordingWordTiming>{{"so", 1, 1.2f}, {"the", 1.2f, 1.4f}, {"plan", 1.4f, 2}, {"is", 2, 3}};
    const auto left = result(0, 80000, 0, 96000, {a, seg("ready now", 4.6f, 5.4f)});
    const auto right = result(80000, 160000, 64000, 176000, {seg("is ready now for", 4.5f, 6.0f)});
    const auto trimmed = trimmingSeamOverlap(left, right);
    ASSERT_EQ(trimmed.segments.size(), 1u);
    EXPECT_EQ(trimmed.segments[0].text, "so the plan");
    // Text and word times have to be cut together: four timings become three. The segment still
    // ends at 3.0 s, although "plan", its last word now, ends at 2 s.
    EXPECT_EQ(trimmed.segments[0].words->size(), 3u);
    EXPECT_FLOAT_EQ(trimmed.segments[0].end, 3.0f);
}

// A single equal word is weak evidence of a repeat, since short answers such as "yes" are often
// said again. It is removed only if it is a segment of its own and lies past the cut, here 5 s.
TEST(MeetingSeamTest, OneWordOverlapOnlyAsAWholeLastSegmentInTheNextRange)
{
    const auto right = result(80000, 160000, 64000, 176000, {seg("yes indeed", 5.2f, 6.0f)});
    const auto inNext = result(0, 80000, 0, 96000, {seg("I think so", 1, 4), seg("yes", 5.0f, 5.4f)});
    EXPECT_EQ(trimmingSeamOverlap(inNext, right).text, "I think so");
    // The same word from 4.5 s to 4.9 s lies in the left chunk's own range, so it stays.
    const auto beforeNext = result(0, 80000, 0, 96000, {seg("I think so", 1, 4), seg("yes", 4.5f, 4.9f)});
    EXPECT_EQ(trimmingSeamOverlap(beforeNext, right).text, "I think so yes");
    // The middle of this segment, 5.1 s, is past the cut, but "yes" is only its last word, so it
    // stays too.
    const auto notWhole = result(0, 80000, 0, 96000, {seg("I say yes", 4.8f, 5.4f)});
    EXPECT_EQ(trimmingSeamOverlap(notWhole, right).text, "I say yes");
}

// The mirror of trimmingSeamOverlap: the same overlap is taken from the start of the later chunk,
// for when the earlier text has to stay as it is.
TEST(MeetingSeamTest, TheLaterSideLosesTheSameWordsWhenTheEarlierIsKept)
{
    const auto left = result(0, 80000, 0, 96000, {seg("we should meet on Tuesday", 0.5f, 5.5f)});
    const auto right =
        result(80000, 160000, 64000, 176000, {seg("meet on", 4.4f, 5.0f), seg("Tuesday at noon", 5.0f, 7.0f)});
    // The count runs over segment borders: two words from "meet on" and one from "Tuesday at
    // noon". The first segment then goes whole and the second is shortened.
    EXPECT_EQ(seamOverlapWords(left, right), 3);
    const auto trimmed = trimmingRepeatedStart(left, right);
    EXPECT_EQ(trimmed.text, "at noon");
    ASSERT_EQ(trimmed.segments.size(), 1u);
    EXPECT_FLOAT_EQ(trimmed.segments[0].start, 5.0f) << "times never change";
    // Whichever side gives up the overlap, the joined words must be the same.
    EXPECT_EQ(left.text + " " + trimmed.text, stitchedTranscript({left, right}, NoNames()).text);
}

// The left audio ends at 5 s and the right starts at 6 s, so no word can have been heard twice.
// Equal words on both sides were then really said twice, and the text alone must not cause a trim.
TEST(MeetingSeamTest, ChunksWithoutOverlappingAudioAreNeverTrimmed)
{
    const auto left = result(0, 80000, 0, 80000, {seg("see you on Tuesday", 1, 4)});
    const auto right = result(96000, 160000, 96000, 160000, {seg("on Tuesday then", 6.5f, 8)});
    EXPECT_EQ(stitchedTranscript({left, right}, NoNames()).text, "see you on Tuesday on Tuesday then");
}

// An engine starts each upload with a capital, even in the middle of a sentence. After a comma the
// capital is lowered, after a full stop it stays, and "I" keeps it in either case.
TEST(MeetingSeamTest, CapitalisationContinuesAcrossTheSeam)
{
    RecordingSegment next = seg("And then we left", 6, 8);
    next.words = std::vector<RecordingWordTiming>{{"And", 6, 6.3f}, {"then", 6.3f, 6.6f}};
    const auto afterComma = stitchedTranscript(
        {result(0, 80000, 0, 80000, {seg("we waited,", 1, 4)}), result(96000, 160000, 96000, 160000, {next})},
        NoNames());
    EXPECT_EQ(afterComma.text, "we waited, and then we left");
    EXPECT_EQ(afterComma.segments[1].text, "and then we left");
    // The capital lives in three places: the transcript text, the segment text and the first word
    // timing. All of them have to change together.
    EXPECT_EQ((*afterComma.segments[1].words)[0].text, "and");
    const auto afterStop = stitchedTranscript(
        {result(0, 80000, 0, 80000, {seg("we waited.", 1, 4)}), result(96000, 160000, 96000, 160000, {next})},
        NoNames());
    EXPECT_EQ(afterStop.text, "we waited. And then we left");
    const auto pronoun = stitchedTranscript(
        {result(0, 80000, 0, 80000, {seg("well", 1, 4)}), result(96000, 160000, 96000, 160000, {seg("I think", 6, 7)})},
        NoNames());
    EXPECT_EQ(pronoun.text, "well I think");
}

// The two audio ranges meet at 6 s without overlapping, so nothing is trimmed and only the capital
// can change. A gap of 2.5 s (4.0 s to 6.5 s) starts a new sentence, one of 0.1 s does not, and a
// comma outweighs even the long gap.
TEST(MeetingSeamTest, TheEnginesCapitalStaysWhereASentenceStarts)
{
    struct Case {
        const char* name;
        RecordingSegment earlier; ///< the last words of the chunk before
        RecordingSegment later;   ///< the first of the next, as its engine wrote them
        QString expected;
    };
    const std::vector<Case> cases = {
        // A new sentence: after a pause, after a mark inside quotes, after an ellipsis.
        {"AfterAPause", seg("Can you hear me", 1.0f, 4.0f), seg("Yes I can hear you.", 6.5f, 7.5f),
         "Yes I can hear you."},
        {"AfterAQuotedSentence", seg("She said \"we are done.\"", 1.0f, 5.9f),
         seg("The harbour project is late.", 6.0f, 7.5f), "The harbour project is late."},
        {"AfterAnEllipsis", seg("so we waited\u2026", 1.0f, 5.9f), seg("Thank you, all.", 6.0f, 7.0f),
         "Thank you, all."},
        // The sentence goes on: speech running across the cut, or after a comma.
        {"AcrossTheCutWithoutAPause", seg("so the plan", 1.0f, 5.9f), seg("Is ready now.", 6.0f, 7.0f),
         "is ready now."},
        {"AfterACommaAndAPause", seg("we waited,", 1.0f, 4.0f), seg("And then we left.", 6.5f, 7.5f),
         "and then we left."},
    };
    for (const Case& c : cases) {
        const auto stitched = stitchedTranscript(
            {result(0, 96000, 0, 96000, {c.earlier}), result(96000, 192000, 96000, 192000, {c.later})}, NoNames());
        // An ASSERT, since the next line reads the second segment.
        ASSERT_EQ(stitched.segments.size(), 2u) << c.name;
        EXPECT_EQ(stitched.segments[1].text.toStdString(), c.expected.toStdString()) << c.name;
        EXPECT_EQ(stitched.text.toStdString(), (c.earlier.text + " " + c.expected).toStdString()) << c.name;
    }
}

/// Two uploads around one sentence, as a speech model answers them: the
/// first cut at 6 s, each widened by half the overlap.
struct SentenceAtASeam {
    const char* name;
    // The whole stretch both uploads heard. Each side of the cut gets half, so 2.0 means from 5 s
    // to 7 s.
    double overlapSeconds;
    RecordingSegment earlier; ///< the sentence as the first upload heard it
    RecordingSegment later;   ///< and as the second did
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would print the parameter as raw bytes.
void PrintTo(const SentenceAtASeam& c, std::ostream* os)
{
    *os << c.name;
}

class MeetingSeamSentenceTest : public ::testing::TestWithParam<SentenceAtASeam> {};

// The sentence at the cut may be doubled if both copies are kept, or lost if each side leaves it
// to the other. Both ways of stitching have to avoid both.
TEST_P(MeetingSeamSentenceTest, TheSentenceIsKeptOnce)
{
    const SentenceAtASeam& c = GetParam();
    // Half the overlap in samples: 2.0 s gives 16000, 0.5 s gives 4000.
    const auto roll = qint64(c.overlapSeconds / 2 * 16000);
    // This sentence and the one after it lie outside the shared audio. They show that trimming
    // does not reach past the seam.
    const auto before = seg("Thanks for joining.", 1.0f, 2.2f);
    const auto after = seg("Next item.", 8.5f, 9.5f);
    const auto left = result(0, 96000, 0, 96000 + roll, {before, c.earlier});
    const auto right = result(96000, 192000, 96000 - roll, 192000, {c.later, after});
    const MeetingStitchedTranscript stitched = stitchedTranscript({left, right}, NoNames());
    // "landlord" occurs once in the full sentence, so a count of 0 means it was lost and 2 that it
    // was kept twice.
    EXPECT_EQ(stitched.text.count(QStringLiteral("landlord")), 1) << qPrintable(stitched.text);
    EXPECT_TRUE(stitched.text.startsWith(u"Thanks for joining.")) << qPrintable(stitched.text);
    EXPECT_TRUE(stitched.text.endsWith(u"Next item.")) << qPrintable(stitched.text);
    // The live path sees one result at a time and must end with the same transcript as stitching
    // all of them at once.
    Fold fold;
    appendToFold(fold, left, NoNames());
    appendToFold(fold, right, NoNames());
    EXPECT_EQ(transcriptOf(fold.stitched), stitched) << "the live transcript";
}

const QString kLongSentence = QStringLiteral("The lease ends in October, so the landlord wants an answer by Friday.");
// Differs from the sentence above by a comma and by "the answer" for "an answer", so a purely word
// for word comparison would fail part of the way through.
const QString kLongSentenceReworded =
    QStringLiteral("The lease ends in October so the landlord wants the answer by Friday.");

// Each name becomes part of a test name, so it may hold only letters, digits and underscores and
// must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Uploads, MeetingSeamSentenceTest,
    ::testing::Values(
        // Both heard all thirteen words inside the 2 s they share.
        SentenceAtASeam{"TwoSecondsBothHeardItWordForWord", 2.0, seg(kLongSentence, 5.1f, 6.9f),
                        seg(kLongSentence, 5.1f, 6.9f)},
        SentenceAtASeam{"TwoSecondsTheSecondWordedItOtherwise", 2.0, seg(kLongSentence, 5.1f, 6.9f),
                        seg(kLongSentenceReworded, 5.15f, 6.95f)},
        // The first heard the sentence to the end of its audio, the second from its start.
        SentenceAtASeam{"TwoSecondsEachHeardPartOfIt", 2.0,
                        seg("The lease ends in October, so the landlord", 4.6f, 7.0f),
                        seg("in October, so the landlord wants an answer by Friday.", 5.0f, 7.6f)},
        SentenceAtASeam{"HalfASecondEachHeardPartOfIt", 0.5, seg("The lease ends in October, so the", 4.6f, 6.25f),
                        seg("so the landlord wants an answer by Friday.", 5.75f, 7.6f)},
        SentenceAtASeam{"HalfASecondBothHeardItWordForWord", 0.5, seg(kLongSentence, 5.8f, 6.2f),
                        seg(kLongSentence, 5.8f, 6.2f)},
        // The middle before the cut: the first upload answers for it, the
        // second dropped it with its pre-roll.
        SentenceAtASeam{"TwoSecondsTheFirstAnswersForIt", 2.0, seg(kLongSentence, 4.4f, 6.6f), seg("", 0, 0)}),
    [](const ::testing::TestParamInfo<SentenceAtASeam>& info) { return std::string(info.param.name); });

/// A segment whose words share its time evenly, as an engine times them.
RecordingSegment timed(const QString& text, float start, float end)
{
    RecordingSegment s = seg(text, start, end);
    const QStringList words = wordsOf(text);
    // Expects at least one word, because the duration is divided by the word count. "Can you hear
    // me?" from 5.1 s to 5.7 s gives a step of 0.15 s, so "you" runs from 5.25 s to 5.4 s.
    const float step = (end - start) / float(words.size());
    std::vector<RecordingWordTiming> timings;
    for (qsizetype i = 0; i < words.size(); ++i)
        timings.push_back({words[i], start + step * float(i), start + step * float(i + 1)});
    s.words = std::move(timings);
    return s;
}

/// Two uploads around a cut at 6 s, sharing the audio from 5 s to 7 s, as
/// their engines answered them (meeting times; the second's are made
/// relative to its upload and go through makeChunkResult, as an answer does).
struct SeamAnswers {
    const char* name;
    std::vector<RecordingSegment> earlier;
    std::vector<RecordingSegment> later;
    QString expected;
};

void PrintTo(const SeamAnswers& c, std::ostream* os)
{
    *os << c.name;
}

class MeetingSeamAnswersTest : public ::testing::TestWithParam<SeamAnswers> {};

// The earlier answer is used as it stands, the later one takes the way through makeChunkResult
// with its check of times. That lets a case include an answer whose times are unusable.
TEST_P(MeetingSeamAnswersTest, EachSentenceSaidOnceIsKeptOnce)
{
    const SeamAnswers& c = GetParam();
    const MeetingChunkResult left = result(0, 96000, 0, 112000, c.earlier);
    std::vector<RecordingSegment> answered = c.later;
    // The later upload starts at 80000 samples, which is 5 s. Taking this off here cancels the
    // shift that makeChunkResult adds, so the cases can be written in meeting times.
    for (RecordingSegment& segment : answered) {
        segment.start -= 5;
        segment.end -= 5;
        // The word times have to move as well. Left in meeting times, those near the end of an
        // answer would lie past the 7 s of audio, and the whole answer would fall back to one
        // untimed segment.
        if (segment.words) {
            for (RecordingWordTiming& word : *segment.words) {
                word.start -= 5;
                word.end -= 5;
            }
        }
    }
    // For the case that runs from 20 s to 30 s the relative start is 15 s, beyond the 7 s window.
    // Its text then covers the nominal range, 6 s to 12 s.
    const MeetingChunkResult right =
        makeChunkResult(joinedTrimmedTexts(c.later), answered, {96000, 192000}, {80000, 192000});
    // An upload that heard nothing gives no result.
    std::vector<MeetingChunkResult> results;
    // The case where the first upload heard nothing leaves only the right chunk, so the stitching
    // then starts with a chunk that has audio before its own range.
    for (const MeetingChunkResult& r : {left, right}) {
        if (!r.text.isEmpty())
            results.push_back(r);
    }
    const MeetingStitchedTranscript stitched = stitchedTranscript(results, NoNames());
    EXPECT_EQ(stitched.text.toStdString(), c.expected.toStdString());
    Fold fold;
    for (const MeetingChunkResult& r : results)
        appendToFold(fold, r, NoNames());
    EXPECT_EQ(transcriptOf(fold.stitched), stitched) << "the live transcript";
}

// Holds "okay? Thanks", which matches "Okay, thanks." word for word. Spread over 5.9 s to 11.0 s
// its eleven words take about 0.46 s each, so "okay" starts near 8.7 s, two seconds after the
// short sentence ended. Only the word times can tell the two apart.
const QString kLongReply = QStringLiteral("Sure. We send the figures tomorrow, okay? Thanks, then the dates.");

// When both uploads heard a sentence in different words, the cut chooses the wording. With its
// middle at 5.7 s the first upload's version stays ("Right, the numbers are in."), at 6.5 s the
// second's ("So the numbers were in."). A sentence only one upload heard stays on whichever side
// of the cut it lies.
INSTANTIATE_TEST_SUITE_P(
    Answers, MeetingSeamAnswersTest,
    ::testing::Values(
        // Said twice inside the shared audio, before and after the cut.
        SeamAnswers{"RepeatedOnPurposeIsKeptTwice",
                    {timed("Can you hear me?", 5.1f, 5.7f), timed("Can you hear me?", 6.3f, 6.9f)},
                    {timed("Can you hear me?", 5.1f, 5.7f), timed("Can you hear me now?", 6.3f, 7.1f),
                     timed("Next item.", 8.5f, 9.5f)},
                    "Can you hear me? Can you hear me now? Next item."},
        SeamAnswers{"RepeatedOnPurposeAndTheFirstHeardOnlyTheSecondTime",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("Can you hear me?", 6.3f, 6.9f)},
                    {timed("Can you hear me?", 5.1f, 5.7f), timed("Can you hear me?", 6.3f, 6.9f),
                     timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. Can you hear me? Can you hear me? Next item."},
        // Worded otherwise by each engine, before and after the cut.
        SeamAnswers{"HeardByBothBeforeTheCutIsKeptOnce",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("Right, the numbers are in.", 5.2f, 6.2f)},
                    {timed("Right the numbers are in", 5.2f, 6.2f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. Right, the numbers are in. Next item."},
        SeamAnswers{"HeardByBothAfterTheCutIsKeptOnce",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("So the numbers are in.", 6.1f, 6.9f)},
                    {timed("So the numbers were in.", 6.1f, 6.9f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. So the numbers were in. Next item."},
        SeamAnswers{"TheLeadInTheFirstHeardGoesWithoutWordTimes",
                    {seg("Thanks for joining.", 1.0f, 2.2f), seg("Great, please copy me on the letter.", 5.2f, 6.4f)},
                    {seg("Great please copy me on that letter", 5.2f, 6.4f), seg("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. Great, please copy me on the letter. Next item."},
        SeamAnswers{"HeardOnlyByTheFirstIsKept",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("So the numbers are in.", 6.1f, 6.9f)},
                    {timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. So the numbers are in. Next item."},
        // Only the later upload heard it, in its lead-in: the earlier one
        // heard other words, or none at all.
        SeamAnswers{"HeardOnlyByTheSecondInItsLeadInIsKept",
                    {seg("Thanks for joining.", 1.0f, 2.2f)},
                    {seg("Great, please copy me on that letter.", 5.2f, 6.4f), seg("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. Great, please copy me on that letter. Next item."},
        SeamAnswers{"TheFirstHeardNothingAndTheLeadInIsKept",
                    {},
                    {seg("Great, please copy me on that letter.", 5.2f, 6.4f), seg("Next item.", 8.5f, 9.5f)},
                    "Great, please copy me on that letter. Next item."},
        // The second's long segment spans the short sentence just after the
        // cut and holds "okay? Thanks" seconds later.
        SeamAnswers{"AShortSentenceIsNotFoundLaterInALongSegment",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("Okay, thanks.", 6.1f, 6.6f)},
                    {timed(kLongReply, 5.9f, 11.0f)},
                    "Thanks for joining. Okay, thanks. " + kLongReply},
        // Times past the second's audio: its text lies on its whole range,
        // where its words were said is unknown, so both stay.
        SeamAnswers{"WithoutUsableTimesBothAreKept",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("Okay, thanks.", 6.1f, 6.6f)},
                    {seg(kLongReply, 20.0f, 30.0f)},
                    "Thanks for joining. Okay, thanks. " + kLongReply}),
    [](const ::testing::TestParamInfo<SeamAnswers>& info) { return std::string(info.param.name); });

// One sentence said across the cut at 6 s, inside the audio both uploads
// share, as each engine worded it: kept once, whichever side of the cut each
// copy's middle lies on.
INSTANTIATE_TEST_SUITE_P(
    Wordings, MeetingSeamAnswersTest,
    ::testing::Values(
        // The first copy's middle just before the cut, the second's just after.
        SeamAnswers{"OneWordMisheardAcrossTheCut",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("We will ship the build on Friday.", 5.3f, 6.5f)},
                    {timed("We will ship the bill on Friday.", 5.45f, 6.65f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. We will ship the build on Friday. Next item."},
        SeamAnswers{"ContractionsAcrossTheCut",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("I'm not sure it's ready.", 5.5f, 6.3f)},
                    {timed("I am not sure it is ready.", 5.75f, 6.55f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. I am not sure it is ready. Next item."},
        SeamAnswers{"NumberWordsOrDigitsAfterTheCut",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("Ten or eleven?", 6.1f, 6.8f)},
                    {timed("10 or 11?", 6.1f, 6.8f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. 10 or 11? Next item."},
        SeamAnswers{"LetUsOrLetsBeforeTheCut",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("Let's do that.", 5.2f, 5.8f)},
                    {timed("Let us do that.", 5.2f, 5.8f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. Let's do that. Next item."},
        SeamAnswers{"WordForWordAcrossTheCut",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("We will ship the build on Friday.", 5.3f, 6.5f)},
                    {timed("We will ship the build on Friday.", 5.45f, 6.65f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. We will ship the build on Friday. Next item."},
        SeamAnswers{"RewordedBeforeTheCut",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("We will ship the build on Friday.", 5.0f, 5.9f)},
                    {timed("We will ship the bill on Friday.", 5.05f, 5.95f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. We will ship the build on Friday. Next item."},
        SeamAnswers{"RewordedAfterTheCut",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("We will ship the build on Friday.", 6.05f, 6.95f)},
                    {timed("We will ship the bill on Friday.", 6.1f, 6.95f), timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. We will ship the bill on Friday. Next item."},
        // Two sentences, one each side of the cut, that share most words
        // but not their time: both were said.
        SeamAnswers{"TwoLikeSentencesEachSideOfTheCut",
                    {seg("Thanks for joining.", 1.0f, 2.2f), timed("We ship on Friday.", 5.0f, 5.6f)},
                    {timed("We ship on Friday.", 5.0f, 5.6f), timed("We ship on Monday.", 6.4f, 7.0f),
                     timed("Next item.", 8.5f, 9.5f)},
                    "Thanks for joining. We ship on Friday. We ship on Monday. Next item."}),
    [](const ::testing::TestParamInfo<SeamAnswers>& info) { return std::string(info.param.name); });

/// One sentence as two uploads spelt it.
struct TwoSpellings {
    const char* earlier;
    const char* later;
};

/// Where the sentence lies around the cut at 6 s (the uploads share 5 s to
/// 7 s), each engine timing it a little otherwise, with word times or
/// without.
struct SeamPlace {
    const char* name;
    // Meeting seconds, each inside the shared 5 s to 7 s, so both uploads could have heard the
    // sentence in full.
    float earlierStart, earlierEnd, laterStart, laterEnd;
    // Tells timed() from seg() for each copy, so that a seam can also meet word times on one side
    // only.
    bool earlierTimed, laterTimed;
};

// Two pieces covering the same stretch of the shared audio are one sentence,
// whatever words each upload heard there.
TEST(MeetingSeamTest, ASentenceBothUploadsHeardIsKeptOnceHoweverEachSpeltIt)
{
    // Some pairs have the same spoken keys ("Let's" and "Let us"), others really differ ("build"
    // and "bill"). "lighthouse" against "light house" even changes the word count, so comparing
    // word by word at equal positions would not be enough.
    const std::vector<TwoSpellings> spellings = {
        {"Let's meet at noon.", "Let us meet at noon."},
        {"Send the build today.", "Send the bill today."},
        {"The lighthouse is ready.", "The light house is ready."},
        {"Move that date.", "Move the date."},
        {"A note from Dana.", "A note for Dana."},
        {"The timetable changed.", "The time table changed."},
        {"Their plan works.", "There plan works."},
        {"The harbour opens.", "The harbor opens."},
        {"We need ten chairs.", "We need 10 chairs."},
        {"Could you check?", "Can you check?"},
        {"Should we start?", "Shall we start?"},
        {"We are late.", "We're late."},
    };
    // In the places across the cut the two middles are 5.9 s and 6.1 s, so each upload could claim
    // the sentence as its own. The last place shares the least time, 0.35 s of two 0.6 s copies,
    // which must still count as the same stretch.
    const std::vector<SeamPlace> places = {
        {"across the cut", 5.4f, 6.4f, 5.6f, 6.6f, true, true},
        {"across the cut without word times", 5.4f, 6.4f, 5.6f, 6.6f, false, false},
        {"before the cut", 5.1f, 5.8f, 5.3f, 5.95f, true, true},
        {"after the cut", 6.1f, 6.8f, 6.25f, 6.95f, true, true},
        {"after the cut, the later without word times", 6.1f, 6.8f, 6.2f, 6.9f, true, false},
        {"before the cut, the earlier without word times", 5.2f, 5.9f, 5.3f, 5.95f, false, true},
        {"before the cut, a quarter second apart", 5.1f, 5.75f, 5.35f, 5.95f, true, true},
        {"after the cut, a quarter second apart", 6.1f, 6.7f, 6.35f, 6.95f, true, true},
    };
    const RecordingSegment before = seg("Thanks for joining.", 1.0f, 2.2f);
    const RecordingSegment after = seg("Next item.", 8.5f, 9.5f);
    // Every spelling is tried in every place, 12 times 8 combinations, since neither the words nor
    // the position may decide whether the repeat is noticed.
    for (const TwoSpellings& spelling : spellings) {
        for (const SeamPlace& place : places) {
            const auto made = [](const char* text, float start, float end, bool withWordTimes) {
                return withWordTimes ? timed(text, start, end) : seg(text, start, end);
            };
            const auto left =
                result(0, 96000, 0, 112000,
                       {before, made(spelling.earlier, place.earlierStart, place.earlierEnd, place.earlierTimed)});
            const auto right =
                result(96000, 192000, 80000, 192000,
                       {made(spelling.later, place.laterStart, place.laterEnd, place.laterTimed), after});
            // Created before the stitching, to catch its log line, and anew for each combination,
            // so that the line count below concerns this seam alone.
            test::LogCapture log;
            const MeetingStitchedTranscript stitched = stitchedTranscript({left, right}, NoNames());
            // The seam's log line says what went, in times, never in words.
            const QStringList seam = log.linesContaining(QStringLiteral("[seam] cut 6.00s"));
            // Exactly one line for the cut at 96000 samples, or 6.00 s. An ASSERT, because the
            // checks after it read that line.
            ASSERT_EQ(seam.size(), 1) << log.lines().join(u'\n').toStdString();
            // One mention of a single segment means that one copy was dropped and the other kept.
            EXPECT_EQ(seam[0].count(QStringLiteral("1 segment(s)")), 1) << seam[0].toStdString();
            // What people say in a meeting must not reach the log, not even words of the sentences
            // that were kept.
            EXPECT_FALSE(seam[0].contains(QStringLiteral("Thanks")) || seam[0].contains(QStringLiteral("item")))
                << seam[0].toStdString();
            const QString once1 = QStringLiteral("Thanks for joining. %1 Next item.").arg(spelling.earlier);
            const QString once2 = QStringLiteral("Thanks for joining. %1 Next item.").arg(spelling.later);
            // Either wording will do: the point here is that one copy remains, not whose it is.
            EXPECT_TRUE(stitched.text == once1 || stitched.text == once2)
                << place.name << ": " << stitched.text.toStdString();
        }
    }
}

// After every step the fold must equal a full stitch of the results so far, not only at the end,
// because a live transcript is shown in between.
TEST(MeetingSeamTest, AFoldGivesAfterEachResultWhatStitchingThemAllGives)
{
    // Seams trimmed on both sides, an empty chunk between, capitalisation
    // carried over it, and a chunk without overlap.
    const std::vector<MeetingChunkResult> results = {
        result(0, 80000, 0, 96000, {seg("we should meet on Tuesday", 0.5f, 5.5f)}),
        result(80000, 160000, 64000, 176000, {seg("on Tuesday at noon.", 4.6f, 7.0f)}),
        result(160000, 240000, 144000, 256000, {}),
        result(240000, 320000, 224000, 336000, {seg("And then we left,", 15.5f, 17.0f)}),
        result(320000, 400000, 320000, 400000, {seg("Then went home", 20.5f, 22.0f)}),
    };
    // One fold lives through the whole loop while the other side is stitched from scratch each
    // time. Whatever an earlier chunk means for a later one therefore has to be carried in the
    // fold.
    Fold fold;
    for (std::size_t n = 1; n <= results.size(); ++n) {
        SCOPED_TRACE(n);
        appendToFold(fold, results[n - 1], NoNames());
        // The first n results, including the one just appended.
        const std::vector<MeetingChunkResult> prefix(results.begin(), results.begin() + long(n));
        EXPECT_EQ(transcriptOf(fold.stitched), stitchedTranscript(prefix, NoNames()));
    }
    // Spelt out, because both ways could agree and still be wrong. The full stop after "noon"
    // counts across the empty chunk, so "And" keeps its capital; the comma after "left" turns
    // "Then" into "then".
    EXPECT_EQ(transcriptOf(fold.stitched).text, "we should meet on Tuesday at noon. And then we left, then went home");
}

// Blank text leaves the current segment as it was, or absent if there was none. The time passed in
// matters only for a new segment, which starts and ends there with no length; an existing one
// keeps its start of 1.0 s although 9 is given.
TEST(MeetingSeamTest, LiveTailSegment)
{
    EXPECT_EQ(liveTailSegment(std::nullopt, "   ", 3), std::nullopt);
    const auto current = seg("x", 1, 2);
    EXPECT_EQ(liveTailSegment(current, " \n", 3), current);
    const auto made = liveTailSegment(std::nullopt, " hello ", 12.5f);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->text, "hello");
    EXPECT_FLOAT_EQ(made->start, 12.5f);
    EXPECT_FLOAT_EQ(made->end, 12.5f);
    EXPECT_EQ(liveTailSegment(current, "hi", 9)->start, 1.0f);
}

// Parts that are not the name are removed where possible: a company in brackets, outer spaces,
// control and zero-width characters. A tab separates words, so it becomes a space instead of
// vanishing. What does not look like a full name gives nullopt, such as one word, no capitals, a
// mail address or five words.
TEST(MeetingNamesTest, CleansRosterAndCalendarNames)
{
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"Given Family (Company)", "Given Family"},
        {"  Ada Lovelace  ", "Ada Lovelace"},
        {"Ada\u0007 Love\u200Blace", "Ada Lovelace"},
        {"Ada\tLovelace", "Ada Lovelace"},
        {"Madonna", std::nullopt},
        {"ada lovelace", std::nullopt},
        {"Ada Lovelace ada@example.com", std::nullopt},
        {"One Two Three Four Five", std::nullopt},
        {"Averyveryverylongfirstname Averyveryverylongfamilyname", std::nullopt},
        {"", std::nullopt},
    };
    // The very long entry has two capitalised words like a valid name. Its 54 characters are what
    // rule it out.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(cleanedPersonName(input), expected) << input.toStdString();
}

// The vocabulary comes first and keeps its order and spelling, then the new names follow.
// Comparison ignores case and the first spelling wins: "ada lovelace" blocks "Ada Lovelace", and
// "Grace Hopper" blocks "GRACE HOPPER" from the same list.
TEST(MeetingNamesTest, MergesNamesIntoTheVocabularyWithoutDuplicates)
{
    const QStringList merged = mergedVocabulary({"Kubernetes", "ada lovelace"},
                                                {"Ada Lovelace", "Grace Hopper", "GRACE HOPPER", "Alan Turing"});
    EXPECT_EQ(merged, (QStringList{"Kubernetes", "ada lovelace", "Grace Hopper", "Alan Turing"}));
}

} // namespace
} // namespace velm
