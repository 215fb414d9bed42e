/*
 * Feeds silent audio to a MicrophoneSpeechGate with a scripted detector and checks when it
 * evaluates and which speech it accepts. append runs the detector over a window of recent samples,
 * pads the ranges found, cuts them at a commit point and merges them into the accepted timeline;
 * filter then cuts speaker segments to that timeline. events() covers the latest append, so it has
 * to be read before the next one. After a detector failure the gate stops evaluating and lets
 * segments through unchanged.
 */
#include "diarization/MicrophoneSpeechGate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velm {
namespace {

using Range = MicrophoneSpeechGate::Range;

/// A detector that answers fixed window-relative ranges and records the windows it saw.
struct ScriptedDetector {
    std::vector<Range> ranges;
    std::vector<std::size_t> windowSizes;
    bool fails = false;
    MicrophoneSpeechGate::Detect function()
    {
        // The function keeps a pointer to this object, so the detector must outlive the gate and
        // must not be moved. In return, tests can change `fails` or read `windowSizes` while the
        // gate is in use.
        return [this](std::span<const float> samples) {
            windowSizes.push_back(samples.size());
            if (fails)
                throw std::runtime_error("detector broke");
            return ranges;
        };
    }
};

std::vector<float> silence(std::size_t n)
{
    return std::vector<float>(n, 0.0f);
}

TEST(MicrophoneSpeechGate, EvaluatesEveryHalfSecondAndCommitsAQuarterBehind)
{
    ScriptedDetector detector;
    MicrophoneSpeechGate gate(detector.function());
    gate.append(silence(7999), false);
    EXPECT_TRUE(gate.events().isEmpty());
    gate.append(silence(1), false);
    ASSERT_EQ(gate.events().size(), 1);
    EXPECT_EQ(gate.events()[0].value("fromSample").toLongLong(), 0);
    EXPECT_EQ(gate.events()[0].value("throughSample").toLongLong(), 4000);
    EXPECT_EQ(detector.windowSizes, std::vector<std::size_t>{8000});

    MicrophoneSpeechGate big(detector.function());
    // Both gates record into the same detector, so the sizes from the first one are cleared.
    detector.windowSizes.clear();
    big.append(silence(40000), false);
    ASSERT_EQ(big.events().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(big.events()[i].value("throughSample").toLongLong(), 8000 * (i + 1) - 4000);
    // One large append is still evaluated in steps of 8000 samples. The window grows with the
    // audio up to 32000, so the fifth evaluation, at 40000, no longer sees the first 8000 samples.
    EXPECT_EQ(detector.windowSizes, (std::vector<std::size_t>{8000, 16000, 24000, 32000, 32000}));
    EXPECT_LE(big.retainedSamples(), MicrophoneSpeechGate::kRetainedAudio);
}

TEST(MicrophoneSpeechGate, PadsAndClampsSpeechToTheCommitPoint)
{
    struct Case {
        std::vector<Range> detected;
        std::int64_t samples;
        std::vector<Range> accepted;
    };
    // Speech is padded by 1600 samples (0.1 s) on each side, then clamped. {1000, 3000} would
    // become {-600, 4600} and is cut to {0, 4000}. In the last case the padded ranges {3400, 7600}
    // and {6800, 11000} overlap and merge.
    const std::vector<Case> cases{
        {{{1000, 3000}}, 8000, {{0, 4000}}},
        {{{3500, 6000}}, 8000, {{1900, 4000}}},
        // Seen again by the second evaluation, the range grows.
        {{{3500, 6000}}, 16000, {{1900, 7600}}},
        // 0.15 s apart: one range once padded.
        {{{5000, 6000}, {8400, 9400}}, 16000, {{3400, 11000}}},
    };
    for (const Case& c : cases) {
        ScriptedDetector detector{c.detected};
        MicrophoneSpeechGate gate(detector.function());
        gate.append(silence(std::size_t(c.samples)), false);
        EXPECT_EQ(gate.accepted(), c.accepted);
    }
}

TEST(MicrophoneSpeechGate, TheFinalPieceEvaluatesTheRest)
{
    ScriptedDetector detector;
    MicrophoneSpeechGate gate(detector.function());
    // The evaluation at 8000 commits up to 4000. The final one takes over there and goes to the
    // very end, 10000, with no quarter second held back.
    gate.append(silence(10000), false);
    gate.append({}, true);
    ASSERT_EQ(gate.events().size(), 1);
    EXPECT_EQ(gate.events()[0].value("fromSample").toLongLong(), 4000);
    EXPECT_EQ(gate.events()[0].value("throughSample").toLongLong(), 10000);
    EXPECT_EQ(detector.windowSizes.back(), 10000u);

    // Shorter than 512: zeros are added, and speech found only there is dropped.
    ScriptedDetector shortDetector{{{350, 500}}};
    // The range starts at 350, beyond the 300 real samples. It must be dropped before padding,
    // which would otherwise stretch it back over the real audio.
    MicrophoneSpeechGate shortGate(shortDetector.function());
    shortGate.append(silence(300), true);
    EXPECT_EQ(shortDetector.windowSizes, std::vector<std::size_t>{512});
    EXPECT_TRUE(shortGate.accepted().empty());
    ASSERT_EQ(shortGate.events().size(), 1);
    EXPECT_TRUE(shortGate.events()[0].value("accepted").toList().isEmpty());
}

TEST(MicrophoneSpeechGate, ADetectorFailureLeavesTheTimelineUnfiltered)
{
    ScriptedDetector detector;
    detector.fails = true;
    MicrophoneSpeechGate gate(detector.function());
    gate.append(silence(8000), false);
    ASSERT_EQ(gate.events().size(), 1);
    EXPECT_EQ(gate.events()[0].value("error").toString(), QStringLiteral("detector broke"));
    EXPECT_EQ(gate.events()[0].value("fallback").toString(), QStringLiteral("unfiltered-microphone"));
    EXPECT_TRUE(gate.failure());
    EXPECT_EQ(gate.retainedSamples(), 0);
    // The failure lasts: more audio leads to no new evaluation and no second error event.
    gate.append(silence(8000), false);
    EXPECT_TRUE(gate.events().isEmpty());
    const std::vector<LabeledSegment> segments{{0.5f, 4.0f, QStringLiteral("0")}};
    EXPECT_EQ(gate.filter(segments), segments);
}

TEST(MicrophoneSpeechGate, FilterCutsSegmentsToAcceptedRanges)
{
    const std::vector<LabeledSegment> segments{{0.5f, 4.0f, QStringLiteral("1")}};
    const std::vector<LabeledSegment> expected{{1.0f, 1.5f, QStringLiteral("1")}, {2.0f, 3.0f, QStringLiteral("1")}};
    EXPECT_EQ(MicrophoneSpeechGate::intersect(segments, {{16000, 24000}, {32000, 48000}}), expected);
    // An empty timeline removes every segment, unlike a detector failure, after which filter
    // returns them untouched.
    EXPECT_TRUE(MicrophoneSpeechGate::intersect(segments, {}).empty());
}

} // namespace
} // namespace velm
