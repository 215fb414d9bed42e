/*
 * Checks how transcript text is cut into words, which word a playback time falls on, and how the
 * text is divided into styled runs for playback and search. Segments are built with or without
 * word timings, so that both ways of finding a word are reached. The run tests go through two
 * helpers: one turns the accented pieces into a plain string to compare, the other proves that the
 * runs tile the text.
 */
#include "ui/meeting/transcript/TranscriptWords.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velm;
using velm::testing::block;
using velm::testing::evenTimings;

namespace {

// Joins the accented pieces in run order with a bar, so two separate accents read "one|three" and
// one accent across a space reads "one t". Without an accent the result is empty.
QString accented(const QString& text, const QList<TranscriptTextRun>& runs)
{
    QStringList parts;
    for (const TranscriptTextRun& run : runs)
        if (run.style == TranscriptRunStyle::accent)
            parts.append(text.mid(run.range.start, run.range.length));
    return parts.join(QLatin1Char('|'));
}

// Holds only if the runs stand in text order, start at 0, leave no gap or overlap, have no empty
// run and stop at the end of the text. Runs of 3, 5 and 5 characters move the cursor to 3, 8 and
// 13, the size of "one two three". An empty list covers only an empty text.
bool coversWhole(const QString& text, const QList<TranscriptTextRun>& runs)
{
    qsizetype cursor = 0;
    for (const TranscriptTextRun& run : runs) {
        if (run.range.start != cursor || run.range.length <= 0)
            return false;
        cursor = run.range.end();
    }
    return cursor == text.size();
}

} // namespace

// A no-break space splits like any other white space, while an emoji with its skin tone stays one
// word. Ranges count QString's UTF-16 units, so that emoji alone is four units long.
TEST(TranscriptWords, SplitsAtEveryWhiteSpace)
{
    const struct {
        const char* text;
        QStringList words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"one", {"one"}},
        {"  two\twords\n", {"two", "words"}},
        {"no\u00a0break", {"no", "break"}},
        {"emoji 👋🏽 wave", {"emoji", "👋🏽", "wave"}},
        {"שלום עולם", {"שלום", "עולם"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QStringList words;
        for (const TranscriptTextRange& range : TranscriptWords::wordRanges(text))
            words.append(text.mid(range.start, range.length));
        EXPECT_EQ(words, c.words) << c.text;
    }
}

TEST(TranscriptWords, WordIndexByTimingsOrProportion)
{
    const QString text = QStringLiteral("alpha beta gamma delta");
    const MeetingTranscriptSegment timed = block(1, 10, text, 0, evenTimings(text, 10, 1));
    // Without timings the span from start to end is shared out among the words: 12 is 2 of the 8
    // seconds between 10 and 18, a quarter of the way, hence word 1 of four.
    const MeetingTranscriptSegment untimed = block(2, 10, text);
    // Timings whose count differs from the text's words fall back to the
    // proportional rule.
    const MeetingTranscriptSegment mismatched = block(3, 10, text, 0, evenTimings("alpha beta", 10, 5));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const MeetingTranscriptSegment* segment;
        double end;
        double t;
        std::optional<int> index;
    } cases[] = {
        {&timed, 14, 10, 0},
        {&timed, 14, 10.99, 0},
        {&timed, 14, 11, 1},   // at a word's end: the next word
        {&timed, 14, 14, std::nullopt},
        {&timed, 14, 9.5, std::nullopt},
        {&untimed, 18, 10, 0},
        {&untimed, 18, 12, 1},
        {&untimed, 18, 17.99, 3},
        {&untimed, 18, 18, std::nullopt},      // exactly at the end
        {&untimed, 10, 10, std::nullopt},      // end not after start
        {&untimed, 18, nan, std::nullopt},
        {&mismatched, 14, 13.5, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranscriptWords::wordIndex(*c.segment, text, c.end, c.t), c.index) << c.segment->id << " " << c.t;
    // A text without words has no index, even at a time inside the segment.
    EXPECT_EQ(TranscriptWords::wordIndex(untimed, QString(), 18, 11), std::nullopt);
}

TEST(TranscriptWords, TimingsGapsAndOverlapsStayInsideTheText)
{
    // Engines hand gaps, overlaps and NaN starts: the index is always a word
    // of the shown text or none.
    const QString text = QStringLiteral("a b c");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three timings for three words, so the timings are used: "b" lies wholly inside "a", and "c"
    // has no usable start.
    const MeetingTranscriptSegment odd = block(1, nan, text, 0, {{"a", 0, 1}, {"b", 0.5, 0.6}, {"c", nan, 3}});
    for (double t : {-1.0, 0.0, 0.55, 0.7, 2.0, 2.9, 5.0}) {
        const std::optional<int> index = TranscriptWords::wordIndex(odd, text, 3, t);
        if (index) {
            EXPECT_TRUE(*index >= 0 && *index < 3) << t;
        }
    }
    EXPECT_EQ(TranscriptWords::wordIndex(odd, text, 3, 0.55), 0); // overlapping words: the first
    EXPECT_EQ(TranscriptWords::wordIndex(odd, text, 3, 2.0), std::nullopt); // a NaN start matches nothing
    // With neither timings nor a start there is nothing to measure a proportion from.
    const MeetingTranscriptSegment nanStart = block(2, nan, text);
    EXPECT_EQ(TranscriptWords::wordIndex(nanStart, text, 3, 1), std::nullopt);
}

TEST(TranscriptWords, PlaybackRunsMarkThePlayedWordOfAKnownSpeaker)
{
    const QString text = QStringLiteral("  hello there world ");
    const MeetingTranscriptSegment known = block(1, 0, text);
    const MeetingTranscriptSegment unattributed = block(2, 0, text, -1);
    // Three words share 3 seconds, so 1.5 falls in the second. The spaces at both ends of the text
    // belong to no word but must still be covered by runs.
    const QList<TranscriptTextRun> runs = TranscriptWords::playbackRuns(known, text, 3, 1.5);
    EXPECT_EQ(accented(text, runs), "there");
    EXPECT_TRUE(coversWhole(text, runs));
    EXPECT_EQ(accented(text, TranscriptWords::playbackRuns(unattributed, text, 3, 1.5)), "");
    EXPECT_EQ(accented(text, TranscriptWords::playbackRuns(known, text, 3, 3)), "");
    EXPECT_TRUE(TranscriptWords::playbackRuns(known, QString(), 3, 1).isEmpty());
}

TEST(TranscriptWords, SearchRunsSkipOverlapsAndStaleRanges)
{
    const QString text = QStringLiteral("one two three");
    // Matches are start and length, and may come unsorted: the runs follow the text, not the list.
    // The text has 13 characters, so a match at 10 keeps 3 of its 50, and matches wholly before 0
    // or past 13 leave no accent.
    const struct {
        QList<TranscriptTextRange> matches;
        const char* accented;
    } cases[] = {
        {{}, ""},
        {{{8, 5}, {0, 3}}, "one|three"},
        {{{0, 5}, {4, 3}}, "one t"},   // the overlapping second match is skipped
        {{{10, 50}}, "ree"},           // clamped to the text
        {{{-4, 2}, {40, 2}}, ""},
    };
    for (const auto& c : cases) {
        const QList<TranscriptTextRun> runs = TranscriptWords::searchRuns(text, c.matches);
        EXPECT_EQ(accented(text, runs), QString::fromUtf8(c.accented));
        EXPECT_TRUE(coversWhole(text, runs));
    }
}
