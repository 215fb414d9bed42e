/*
 * Checks how the transcript blocks of a meeting become short samples per speaker. The tests build
 * segments by hand, pass them with the meeting's length to MeetingSpeakerSamples::make, and look
 * at the order of speakers and samples, at the text kept and at the second where each excerpt
 * ends. That end comes from word timings where they fit the text, else from the share of words
 * kept, and stays between the block's start and what follows it.
 */
#include "ui/meeting/transcript/MeetingSpeakerSamples.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velm;
using velm::testing::block;
using velm::testing::evenTimings;

namespace {

// Numbers the words from `from` on, so the last word of a cut text tells how many were kept: w39
// is the fortieth.
QString sampleWords(int count, int from = 0)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("w%1").arg(from + i));
    return list.join(QLatin1Char(' '));
}

} // namespace

TEST(MeetingSpeakerSamples, OnePerSpeakerLongFirst)
{
    const std::vector<MeetingTranscriptSegment> segments{
        block(1, 0, "short one", 1),      block(2, 5, sampleWords(10), 0), block(3, 10, "   ", 0), // no words: skipped
        block(4, 12, sampleWords(9), -1), // unattributed: skipped
        block(5, 20, sampleWords(12), 1), block(6, 30, "tiny", 0),
    };
    const std::vector<MeetingSpeakerSamples> samples = MeetingSpeakerSamples::make(segments, 40);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].id, 0);
    EXPECT_EQ(samples[1].id, 1);
    auto ids = [](const MeetingSpeakerSamples& speaker) {
        std::vector<qint64> result;
        for (const MeetingSpeakerSample& sample : speaker.samples)
            result.push_back(sample.segment.id);
        return result;
    };
    // Not in order of time: block 2 has ten words and block 5 twelve, so they come before the
    // short blocks 6 and 1.
    EXPECT_EQ(ids(samples[0]), (std::vector<qint64>{2, 6}));
    EXPECT_EQ(ids(samples[1]), (std::vector<qint64>{5, 1}));
    // Untimed and short: the excerpt runs to the next block, whoever speaks it.
    EXPECT_DOUBLE_EQ(samples[1].samples[1].end, 5);
    EXPECT_DOUBLE_EQ(samples[0].samples[1].end, 40); // the last block ends with the meeting
}

TEST(MeetingSpeakerSamples, LongBlocksAreCutToFortyWords)
{
    const QString text = QStringLiteral("  ") + sampleWords(50) + QStringLiteral("  ");
    const QString timedText = sampleWords(50);
    // Untimed, 40 of 50 words over 100 seconds end at 100 * 40 / 50 = 80. With a second per word
    // the fortieth ends at 40, or at 30 if the next block starts there. Ten timings do not fit
    // fifty words, so they are dropped and the end is 80 again. A next block at 20 cannot pull the
    // end before the start at 50.
    const struct {
        MeetingTranscriptSegment segment;
        double nextStart;
        const char* name;
        double end;
        size_t timings;
    } cases[] = {
        {block(1, 0, text), 100, "untimed, proportional", 80, 0},
        {block(1, 0, timedText, 0, evenTimings(timedText, 0, 1)), 100, "timed", 40, 40},
        {block(1, 0, timedText, 0, evenTimings(timedText, 0, 1)), 30, "timed, bounded by the next block", 30, 40},
        {block(1, 0, timedText, 0, evenTimings(sampleWords(10), 0, 1)), 100, "timings of other words", 80, 0},
        {block(1, 50, text), 20, "next block earlier", 50, 0},
    };
    for (const auto& c : cases) {
        // The second block belongs to another speaker, so samples[0] holds the cut block alone and
        // the second one only sets the limit.
        const std::vector<MeetingTranscriptSegment> segments{c.segment, block(2, c.nextStart, "next", 1)};
        const std::vector<MeetingSpeakerSamples> samples = MeetingSpeakerSamples::make(segments, 200);
        ASSERT_FALSE(samples.empty()) << c.name;
        const MeetingSpeakerSample& sample = samples[0].samples[0];
        EXPECT_DOUBLE_EQ(sample.end, c.end) << c.name;
        EXPECT_EQ(sample.segment.timedWords.size(), c.timings) << c.name;
        EXPECT_TRUE(sample.segment.text.trimmed().endsWith(QStringLiteral(" w39"))) << c.name;
        EXPECT_GE(sample.end, sample.segment.start) << c.name;
    }
}

TEST(MeetingSpeakerSamples, BadTimingsNeverEndBeforeTheStart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<MeetingTranscriptSegment> segments{
        block(1, 10, "a b", 0, {{"a", 10, 10}, {"b", 11, 12}}), // a word without length: proportional
        block(2, 12, "c d", 0, {{"c", 12, 13}, {"d", 13, nan}}),
    };
    const std::vector<MeetingSpeakerSamples> samples = MeetingSpeakerSamples::make(segments, nan);
    ASSERT_EQ(samples.size(), 1u);
    // A comparison with NaN is false, so this also proves that the end is a number, even for the
    // last block, where both the last word and the meeting end at NaN.
    for (const MeetingSpeakerSample& sample : samples[0].samples)
        EXPECT_GE(sample.end, sample.segment.start);
    // Both words are kept, so the proportional end is the whole way to the next block at 12.
    EXPECT_DOUBLE_EQ(samples[0].samples[0].end, 12);
    EXPECT_TRUE(samples[0].samples[0].segment.timedWords.empty());
}
