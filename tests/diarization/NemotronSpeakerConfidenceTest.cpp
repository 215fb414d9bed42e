// Speaker confidence evidence: activity, confident runs, qualifying windows.
#include "diarization/NemotronSpeakerConfidence.h"
#include "diarization/DiarizationResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velm {
namespace {

using Confidence = NemotronSpeakerConfidence;

/// `frames` frames where slot `slot` has `p` and every other slot 0.
std::vector<float> frames(int count, int slot, float p)
{
    // Values are stored frame by frame, 8 slots each, so slot s of frame f is at f * 8 + s.
    std::vector<float> values(std::size_t(count) * 8, 0.0f);
    for (int f = 0; f < count; ++f)
        values[std::size_t(f * 8 + slot)] = p;
    return values;
}

TEST(NemotronSpeakerConfidenceTest, FreshConfidenceHasEightEmptyRecords)
{
    const Confidence confidence;
    const auto byLabel = confidence.evidenceByLabel();
    ASSERT_EQ(byLabel.size(), 8u);
    // The labels are single digits, so their order as text is also their order as numbers.
    EXPECT_EQ(byLabel.begin()->first, "0");
    EXPECT_EQ(byLabel.rbegin()->first, "7");
    for (const auto& [label, evidence] : byLabel) {
        EXPECT_EQ(evidence, (Confidence::Evidence{0, 0, 0.92f, {}}));
        // With no active time there is nothing to divide by, so the mean is empty. The diagnostics
        // write 0 in its place.
        EXPECT_FALSE(evidence.meanActiveScore());
        EXPECT_EQ(evidence.diagnostics().value("meanActiveScore").toFloat(), 0.0f);
    }
    EXPECT_EQ(confidence.nextFrame, 0);
}

TEST(NemotronSpeakerConfidenceTest, RequiredScoreFormula)
{
    struct Case {
        float active, others, expected;
    };
    // The values fit 0.92 + 0.06 × (others / 300) × others / (active + others). For 10 and 30 that
    // is 0.06 × 0.1 × 0.75 = 0.0045, giving 0.9245. A speaker with little speech of their own
    // beside much speech from others meets the highest bar.
    for (const Case& c : {Case{0, 300, 0.98f}, Case{300, 300, 0.95f}, Case{10, 30, 0.9245f}, Case{5, 0, 0.92f}}) {
        EXPECT_NEAR(Confidence::requiredScore(c.active, c.others), c.expected, 1e-6) << c.active << " " << c.others;
    }
}

TEST(NemotronSpeakerConfidenceTest, ARunOfFortyConfidentFramesLeavesItsLastWindow)
{
    NemotronConfidenceAccumulator accumulator;
    // 39 frames are one short of the 40 (0.4 s) that a window needs. The single frame that follows
    // completes it, so a run carries on across chunks.
    accumulator.ingest(0, frames(39, 0, 0.95f), 0.01f);
    EXPECT_TRUE(accumulator.confidence.speakers[0].qualifyingWindows.empty());
    accumulator.ingest(39, frames(1, 0, 0.95f), 0.01f);
    ASSERT_EQ(accumulator.confidence.speakers[0].qualifyingWindows.size(), 1u);
    EXPECT_FLOAT_EQ(accumulator.confidence.speakers[0].qualifyingWindows[0].first, 0.0f);
    EXPECT_FLOAT_EQ(accumulator.confidence.speakers[0].qualifyingWindows[0].second, 0.4f);
    // A longer run moves its window along instead of adding another: from 0 to 0.4 it becomes 0.01
    // to 0.41.
    accumulator.ingest(40, frames(1, 0, 0.95f), 0.01f);
    ASSERT_EQ(accumulator.confidence.speakers[0].qualifyingWindows.size(), 1u);
    // The expected value is written as a subtraction because 0.41f - 0.4f loses digits and ends up
    // too far from 0.01f for EXPECT_FLOAT_EQ, which allows 4 ULPs.
    EXPECT_FLOAT_EQ(accumulator.confidence.speakers[0].qualifyingWindows[0].first, 0.41f - 0.4f);
    EXPECT_FLOAT_EQ(accumulator.confidence.speakers[0].qualifyingWindows[0].second, 0.41f);
    EXPECT_EQ(accumulator.confidence.nextFrame, 41);
    EXPECT_NEAR(accumulator.confidence.speakers[0].activeSeconds, 0.41f, 1e-5);
    EXPECT_NEAR(*accumulator.confidence.speakers[0].meanActiveScore(), 0.95f, 1e-5);

    // A frame at 0.5 breaks the run: the next run of 40 leaves a second window.
    accumulator.ingest(41, frames(1, 0, 0.5f), 0.01f);
    accumulator.ingest(42, frames(40, 0, 0.95f), 0.01f);
    EXPECT_EQ(accumulator.confidence.speakers[0].qualifyingWindows.size(), 2u);
    EXPECT_TRUE(accumulator.confidence.speakers[1].qualifyingWindows.empty());
}

TEST(NemotronSpeakerConfidenceTest, ActivityAndConfidenceAreCountedApart)
{
    // Established speakers raise slot 0's bar to 0.95: 0.93 is active speech
    // but ends the confident run.
    NemotronConfidenceAccumulator accumulator;
    // The totals are set directly; reaching 300 s through ingest would take 30000 frames for each
    // speaker. The run length of 10 is there so that its reset can be seen.
    accumulator.confidence.speakers[0].activeSeconds = 300;
    accumulator.confidence.speakers[1].activeSeconds = 300;
    accumulator.confidence.consecutiveFrames[0] = 10;
    accumulator.ingest(0, frames(1, 0, 0.93f), 0.01f);
    EXPECT_NEAR(accumulator.confidence.speakers[0].requiredScore, 0.95f, 1e-6);
    EXPECT_FLOAT_EQ(accumulator.confidence.speakers[0].activeSeconds, 300.01f);
    EXPECT_EQ(accumulator.confidence.consecutiveFrames[0], 0);

    // Exactly 0.5 is not active speech.
    NemotronConfidenceAccumulator half;
    half.ingest(0, frames(1, 2, 0.5f), 0.01f);
    EXPECT_EQ(half.confidence.speakers[2].activeSeconds, 0.0f);
    EXPECT_EQ(half.confidence.nextFrame, 1);
}

TEST(NemotronSpeakerConfidenceTest, OnlyEstablishedSpeakersRaiseTheBar)
{
    // The formula alone would give 0.9212 for 5.9 s, well outside the tolerance. The expected 0.92
    // shows that another speaker's time is left out until it passes a limit between 5.9 and 6.5 s.
    for (const auto& [others, expected] : {std::pair{5.9f, 0.92f}, std::pair{6.5f, 0.92f + 0.06f * (6.5f / 300)}}) {
        NemotronConfidenceAccumulator accumulator;
        accumulator.confidence.speakers[1].activeSeconds = others;
        accumulator.ingest(0, frames(1, 0, 0.0f), 0.01f);
        EXPECT_NEAR(accumulator.confidence.speakers[0].requiredScore, expected, 1e-6) << others;
    }
}

TEST(NemotronSpeakerConfidenceTest, WindowsAreCappedAtTheNewest32)
{
    NemotronConfidenceAccumulator accumulator;
    std::int64_t frame = 0;
    for (int run = 0; run < 34; ++run) {
        accumulator.ingest(frame, frames(40, 3, 0.99f), 0.01f);
        // The silent frame ends the run. Without it the 34 rounds would be one long run with a
        // single window.
        accumulator.ingest(frame + 40, frames(1, 3, 0.0f), 0.01f);
        frame += 41;
    }
    const auto& windows = accumulator.confidence.speakers[3].qualifyingWindows;
    ASSERT_EQ(windows.size(), 32u);
    // The oldest two (ending at 0.40 and 0.81) are gone.
    EXPECT_FLOAT_EQ(windows.front().second, float(2 * 41 + 40) / 100.0f);
}

TEST(NemotronSpeakerConfidenceTest, UnusableChunksChangeNothing)
{
    NemotronConfidenceAccumulator seeded;
    // Leaves nextFrame at 5, where most cases start, so those chunks fit in sequence and are
    // refused for their own defect alone.
    seeded.ingest(0, frames(5, 0, 0.9f), 0.01f);
    struct Case {
        const char* name;
        std::int64_t start;
        std::vector<float> values;
        float frameSeconds;
    };
    auto withValue = [](float v) {
        auto values = frames(2, 0, 0.9f);
        // Index 9 is slot 1 of the second frame. The first frame is good, yet the chunk has to be
        // refused as a whole, with nothing counted from it.
        values[9] = v;
        return values;
    };
    // Seven values don't fill a frame of 8 slots. In the last case the start plus 2 frames passes
    // the largest 64-bit integer, so the end has to be checked without computing it in a way that
    // overflows.
    const Case cases[] = {
        {"frame length 0.02", 5, frames(2, 0, 0.9f), 0.02f},
        {"seven values", 5, std::vector<float>(7, 0.9f), 0.01f},
        {"no values", 5, {}, 0.01f},
        {"above one", 5, withValue(1.01f), 0.01f},
        {"negative", 5, withValue(-0.1f), 0.01f},
        {"not a number", 5, withValue(std::nanf("")), 0.01f},
        {"infinite", 5, withValue(std::numeric_limits<float>::infinity()), 0.01f},
        {"negative start", -1, frames(2, 0, 0.9f), 0.01f},
        {"start overflows", std::numeric_limits<std::int64_t>::max() - 1, frames(2, 0, 0.9f), 0.01f},
    };
    for (const Case& c : cases) {
        NemotronConfidenceAccumulator accumulator = seeded;
        accumulator.ingest(c.start, c.values, c.frameSeconds);
        EXPECT_EQ(accumulator.confidence, seeded.confidence) << c.name;
    }
    NemotronConfidenceAccumulator negativeZero = seeded;
    // Negative zero compares equal to zero and so is within range, although its sign bit is set.
    // Both frames are taken, and 5 + 2 = 7.
    negativeZero.ingest(5, withValue(-0.0f), 0.01f);
    EXPECT_EQ(negativeZero.confidence.nextFrame, 7);
}

TEST(NemotronSpeakerConfidenceTest, FramesAlreadyIngestedAndGapsInTheFrames)
{
    NemotronConfidenceAccumulator accumulator;
    accumulator.ingest(0, frames(100, 0, 0.95f), 0.01f);
    // Frames 50 to 99 were counted before and are skipped; 100 to 149 are new. That makes 150
    // frames or 1.5 s, where counting the overlap twice would give 2 s.
    accumulator.ingest(50, frames(100, 0, 0.95f), 0.01f);
    EXPECT_EQ(accumulator.confidence.nextFrame, 150);
    EXPECT_NEAR(accumulator.confidence.speakers[0].activeSeconds, 1.5f, 1e-4);
    const auto before = accumulator.confidence;
    accumulator.ingest(50, frames(100, 0, 0.95f), 0.01f); // all seen already
    EXPECT_EQ(accumulator.confidence, before);

    ASSERT_GT(accumulator.confidence.consecutiveFrames[0], 0);
    // Frame 150 is expected but the chunk starts at 200. The run of slot 0 ends, the missing
    // frames add no activity, and counting goes on from the end of the new chunk.
    accumulator.ingest(200, frames(10, 1, 0.2f), 0.01f);
    EXPECT_EQ(accumulator.confidence.consecutiveFrames[0], 0);
    EXPECT_EQ(accumulator.confidence.speakers[0].activeSeconds, before.speakers[0].activeSeconds);
    EXPECT_EQ(accumulator.confidence.nextFrame, 210);
}

TEST(NemotronSpeakerConfidenceTest, QualifyingWindowMustLieInsideASegmentOfTheSpeaker)
{
    Confidence::Evidence evidence;
    evidence.qualifyingWindows = {{3.0f, 3.4f}};
    struct Case {
        LabeledSegment segment;
        bool expected;
    };
    // The window may stick out of the segment by a small tolerance: 0.0005 s passes and 0.002 s
    // does not. The label has to match even when the times fit perfectly.
    const Case cases[] = {
        {{3.0005f, 3.4f, "2"}, true},
        {{3.0f, 3.3995f, "2"}, true},
        {{3.002f, 3.4f, "2"}, false},
        {{3.0f, 3.4f, "5"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evidence.hasQualifyingWindow({c.segment}, "2"), c.expected)
            << c.segment.start << c.segment.speaker.toStdString();
        EXPECT_EQ(speakerCoversAnyWindow({c.segment}, "2", evidence.qualifyingWindows), c.expected);
    }
    // Without a qualifying window the answer is no, however long the segment is.
    EXPECT_FALSE(Confidence::Evidence{}.hasQualifyingWindow({{0, 100, "2"}}, "2"));
}

TEST(NemotronSpeakerConfidenceTest, ReplayIngestsOnlyWellFormedCapturedChunks)
{
    // Builds a captured chunk as a generic map, with slot 0 at 0.97 and the other slots silent.
    // The value count is passed separately so that it can disagree with the frame and speaker
    // counts.
    const auto chunk = [](qint64 start, qint64 count, qint64 speakers, double seconds, qsizetype values) {
        QVariantList probabilities;
        for (qsizetype i = 0; i < values; ++i)
            probabilities.append(QVariant(i % 8 == 0 ? 0.97f : 0.0f));
        return QVariant(QVariantMap{{"startFrame", start},
                                    {"frameCount", count},
                                    {"numSpeakers", speakers},
                                    {"frameSeconds", seconds},
                                    {"probabilities", probabilities}});
    };
    NemotronConfidenceAccumulator accumulator;
    // The first and last chunks are good. Those between have 7 speakers, frames of 0.02 s, 79
    // values where 80 are needed, no frames, or are no map at all. Each is skipped without ending
    // the replay.
    accumulator.replay({chunk(0, 50, 8, 0.01, 400), chunk(50, 10, 7, 0.01, 70), chunk(50, 10, 8, 0.02, 80),
                        chunk(50, 10, 8, 0.01, 79), chunk(50, 0, 8, 0.01, 0), QVariant(QStringLiteral("junk")),
                        chunk(50, 10, 8, 0.01, 80)});
    EXPECT_EQ(accumulator.confidence.nextFrame, 60);
    EXPECT_NEAR(accumulator.confidence.speakers[0].activeSeconds, 0.6f, 1e-5);
    // The two good chunks join at frame 50, so their 60 frames are one run and leave one window.
    EXPECT_EQ(accumulator.confidence.speakers[0].qualifyingWindows.size(), 1u);
}

TEST(NemotronSpeakerConfidenceTest, ProbabilityLookupStaysInsideTheChunk)
{
    NemotronSpeakerProbabilities chunk{10, 2, 8, 0.01f, frames(2, 1, 0.7f)};
    // The frame argument counts from the start of the chunk, not of the stream: frame 1 is valid
    // here though the chunk starts at frame 10.
    EXPECT_EQ(chunk.probability(1, 1), 0.7f);
    EXPECT_EQ(chunk.probability(0, 0), 0.0f);
    EXPECT_FALSE(chunk.probability(2, 0));
    EXPECT_FALSE(chunk.probability(-1, 0));
    // Slot 8 of frame 0 would, by plain index arithmetic, read slot 0 of frame 1, so the slot
    // needs its own range check.
    EXPECT_FALSE(chunk.probability(0, 8));
    EXPECT_FALSE(chunk.probability(0, -1));
    // The frame count claims far more than the one value held. For the first lookup frame × 8
    // would overflow, and for the second the index 8 is past the end, so the lookup must go by the
    // real number of values as well.
    NemotronSpeakerProbabilities lying{0, std::numeric_limits<std::int64_t>::max(), 8, 0.01f, {0.5f}};
    EXPECT_FALSE(lying.probability(std::numeric_limits<std::int64_t>::max() / 4, 3));
    EXPECT_FALSE(lying.probability(1, 0));
}

} // namespace
} // namespace velm
