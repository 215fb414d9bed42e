/*
 * Checks the arithmetic that ties detected speech to the full recording: mapping times back,
 * grouping segments into chunks, and copying out their audio. Segments are start and end sample
 * positions at 16000 per second, the end exclusive. Each test builds its own input and shares no
 * state.
 */
#include "dictation/SpeechTimeline.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

SpeechSegments seconds(std::initializer_list<std::pair<double, double>> ranges)
{
    SpeechSegments segments;
    for (auto [start, end] : ranges)
        segments.push_back({start * 16000, end * 16000});
    return segments;
}

TEST(SpeechTimelineTest, MapsSpeechTimesThroughSegments)
{
    const SpeechSegments speech = seconds({{2, 3}, {10, 12}});
    struct Case {
        double speechTime;
        double recordingTime;
    };
    // The first segment holds speech seconds 0 to 1, so 1.0 already belongs to the second and
    // gives 10, not 3. 2.5 lies 1.5 s into the second: 11.5. Times past the 3 s of speech stop at
    // 12.
    const Case cases[] = {{0.0, 2.0}, {0.5, 2.5}, {1.0, 10.0}, {2.5, 11.5}, {3.0, 12.0}, {9.0, 12.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(mapSpeechTimeToRecording(c.speechTime, speech), c.recordingTime) << c.speechTime;
    EXPECT_DOUBLE_EQ(mapSpeechTimeToRecording(4.25, {}), 4.25);
}

TEST(SpeechTimelineTest, GroupsSegmentsIntoChunks)
{
    const std::vector<float> samples(25'000'000, 0.5f);
    struct Case {
        const char* name;
        SpeechSegments segments;
        std::vector<std::size_t> segmentsPerChunk;
    };
    // A gap splits only when it exceeds 3200 samples and the group is already long, here 300 s.
    const Case cases[] = {
        {"none", {}, {}},
        {"gap of 3200 in a full group", {{0, 4'800'000}, {4'803'200, 4'804'000}}, {2}},
        {"gap of 3201 in a full group", {{0, 4'800'000}, {4'803'201, 4'804'000}}, {1, 1}},
        {"gap of 3201 in a small group", {{0, 1000}, {4201, 5000}}, {2}},
        {"700 s group split at the cap", {{0, 4'000'000}, {4'001'000, 8'000'000}, {8'001'000, 11'200'000}}, {2, 1}},
        {"one 700 s segment", {{0, 11'200'000}}, {1}},
        {"unsorted input", {{5000, 6000}, {0, 1000}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chunks = buildConcatenatedChunks(c.segments, samples);
        // Must stop the test on a mismatch, since the loop indexes segmentsPerChunk by chunk.
        ASSERT_EQ(chunks.size(), c.segmentsPerChunk.size());
        for (std::size_t i = 0; i < chunks.size(); ++i)
            EXPECT_EQ(chunks[i].originalSegments.size(), c.segmentsPerChunk[i]);
    }
    const auto single = buildConcatenatedChunks({{0, 11'200'000}}, samples);
    EXPECT_FLOAT_EQ(single[0].speechDurationSeconds, 700.0f);
}

TEST(SpeechTimelineTest, ChunkSkipsSegmentsOutsideTheBuffer)
{
    std::vector<float> samples(1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i);
    // {990, 1001} ends one past the buffer and adds no samples at all, leaving 10 + 5, yet it
    // stays listed in originalSegments.
    const auto chunk = makeConcatenatedChunk({{10, 20}, {990, 1001}, {500, 505}}, samples);
    EXPECT_EQ(chunk.samples.size(), 15u);
    EXPECT_EQ(chunk.samples[10], 500.0f);
    EXPECT_EQ(chunk.originalSegments.size(), 3u);
}

TEST(SpeechTimelineTest, CutsPaddedSpeechWithoutRepeatingAudio)
{
    const std::vector<float> samples(10000, 1.0f);
    // Padding turns the later two into [4600, 6400) and [6100, 10000); unmerged, 300 samples would
    // repeat.
    const SpeechCut cut = cutSpeech(samples, {{5000, 6000}, {100, 200}, {6500, 9990}}, 400);
    // [0, 600) and the merged [4600, 10000).
    ASSERT_EQ(cut.segments.size(), 2u);
    EXPECT_EQ(cut.segments[0], (VoiceActivityModel::Segment{0, 600}));
    EXPECT_EQ(cut.segments[1], (VoiceActivityModel::Segment{4600, 10000}));
    EXPECT_EQ(cut.samples.size(), 6000u);
}

} // namespace
} // namespace velm
