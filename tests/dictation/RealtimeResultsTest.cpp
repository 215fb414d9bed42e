/*
 * Checks how live transcription results from several sockets add up to one text and one list of
 * timed segments. Results go in through apply(), whose last argument marks them as final, and the
 * tests read back the text, the segments and the counters. They cover a dropped connection, the
 * final result while stopping, commits that are ignored or empty, and what the log may contain. No
 * socket is involved: each test plays the server's messages by hand, in the order they would come.
 */
#include "dictation/RealtimeResults.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using Source = RealtimeResults::Source;

RecordingSegment segment(QString text, float start, float end)
{
    RecordingSegment s;
    s.text = std::move(text);
    s.start = start;
    s.end = end;
    // One word spans the whole segment, so a shift of the times can be checked on words too. It
    // reads s.text because the parameter was moved from above.
    s.words = std::vector<RecordingWordTiming>{{s.text, start, end}};
    return s;
}

TEST(RealtimeResultsTest, DropKeepsConfirmedSegmentsWithoutLossOrRepeat)
{
    RealtimeResults results;
    results.apply(Source::deepgram, "hello", {segment("hello", 0.0f, 1.0f)}, true);
    // Not final, yet the lock below must keep it: the dropped socket will not send its final
    // version.
    results.apply(Source::deepgram, "world", {segment("world", 1.0f, 2.0f)}, false);
    results.lockPreDropText("Deepgram");
    EXPECT_EQ(results.text().resultText, " hello world");
    EXPECT_TRUE(results.text().preresultText.isEmpty());
    ASSERT_EQ(results.confirmedSegments().size(), 2);

    // The reconnected socket's timeline starts at 0 again.
    results.apply(Source::deepgram, "again", {segment("again", 0.5f, 1.5f)}, true);
    EXPECT_EQ(results.text().resultText, " hello world again");
    auto segments = results.confirmedSegments();
    ASSERT_EQ(segments.size(), 3);
    // The locked text ended at 2.0, which is added to the new times: 0.5 becomes 2.5 and 1.5
    // becomes 3.5. These values are exact in binary, so comparing for equality works.
    EXPECT_EQ(segments[2].start, 2.5f);
    EXPECT_EQ(segments[2].end, 3.5f);
    EXPECT_EQ((*segments[2].words)[0].start, 2.5f);

    // A second drop with nothing new repeats nothing.
    results.lockPreDropText("Deepgram");
    EXPECT_EQ(results.text().resultText, " hello world again");
    EXPECT_EQ(results.confirmedSegments().size(), 3);
    results.apply(Source::deepgram, "end", {segment("end", 0.0f, 0.5f)}, true);
    EXPECT_EQ(results.text().resultText, " hello world again end");
    // The second drop moves the offset to the last segment's end, 3.5, so a start of 0 lands
    // there.
    EXPECT_EQ(results.confirmedSegments().last().start, 3.5f);
}

TEST(RealtimeResultsTest, FinalDuringStopEndsAllUpdates)
{
    RealtimeResults results;
    results.setStopping(true);
    EXPECT_TRUE(results.apply(Source::deepgramSystem, "them", {segment("them", 0, 1)}, true));
    EXPECT_FALSE(results.finalReceived()); // the system socket never ends the wait
    EXPECT_TRUE(results.apply(Source::deepgram, "me", {segment("me", 1, 2)}, true));
    EXPECT_TRUE(results.finalReceived());
    // After the final from the main source, even a final from the system source is refused and its
    // text left out.
    EXPECT_FALSE(results.apply(Source::deepgramSystem, "late", {segment("late", 2, 3)}, true));
    EXPECT_EQ(results.text().resultText, " them me");
}

TEST(RealtimeResultsTest, ScribeCommits)
{
    RealtimeResults results;
    results.ignoreNextCommit();
    // An interim result is swallowed too but does not use up the request; the commit after it
    // does.
    EXPECT_FALSE(results.apply(Source::elevenLabs, "old", {segment("old", 0, 1)}, false));
    EXPECT_FALSE(results.apply(Source::elevenLabs, "old", {segment("old", 0, 1)}, true));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(results.apply(Source::elevenLabs, "", {}, true));
    EXPECT_EQ(results.consecutiveEmptyCommits(), 3);
    EXPECT_TRUE(results.apply(Source::elevenLabs, "new", {segment("new", 1, 2)}, true));
    // A commit with text ends the row of empty ones.
    EXPECT_EQ(results.consecutiveEmptyCommits(), 0);
    EXPECT_EQ(results.text().resultText, " new");
    // A drop with nothing shown locks nothing.
    RealtimeResults empty;
    empty.lockPreDropText("ElevenLabs");
    EXPECT_TRUE(empty.text().preDropConfirmedText.isEmpty());
}

TEST(RealtimeResultsTest, DictatedTextNeverReachesTheLog)
{
    test::LogCapture log;
    RealtimeResults results;
    // Makes the next commit a discarded one, so the log is checked for text that never reaches the
    // result as well.
    results.ignoreNextCommit();
    results.apply(Source::elevenLabs, "my bank pin", {segment("my bank pin", 0, 1)}, true);
    results.apply(Source::deepgram, "dear doctor", {segment("dear doctor", 0, 1)}, true);
    results.apply(Source::deepgram, "the diagnosis", {segment("the diagnosis", 1, 2)}, false);
    results.lockPreDropText("Deepgram");
    EXPECT_EQ(results.text().resultText, " dear doctor the diagnosis");
    EXPECT_GE(log->size(), 2); // Both events are still logged, by length.
    for (const char* words : {"bank pin", "doctor", "diagnosis"})
        EXPECT_TRUE(log.linesContaining(QString::fromLatin1(words)).isEmpty()) << words;
}

} // namespace
} // namespace velm
