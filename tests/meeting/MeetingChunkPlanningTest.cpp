// The chunk planner, the cap derivation and the profile names: pure values,
// checked against tables of cases.
#include "meeting/MeetingChunkPlanning.h"

#include <gtest/gtest.h>

#include <limits>

namespace velm {
namespace {

/// The configuration the transcriber plans with: defaults, overlap 1 s,
/// lookahead 1 s (the whole overlap after a cut inside speech), cap 5 s.
MeetingChunkConfig planningConfig()
{
    // The two fields are set before withCap because it returns a copy that keeps them. For 5 s the
    // derived values are a cap of 80000 samples, a minimum chunk of 24000 and a trailing silence
    // of 11200; the boundary silence stays at its default of 8000.
    MeetingChunkConfig config;
    config.overlapSamples = 16000;
    config.hardCutLookaheadSamples = 16000;
    return config.withCap(5.0);
}

// Builds the expected chunk: the nominal range as given, and an audio range widened by the overlap
// on both sides but kept between 0 and end. For start 160000, end 250000 and nominal end 204000,
// the audio range is 144000 to 220000.
MeetingChunkDecision cutFrom(qint64 start, qint64 end, qint64 nominalEnd, qint64 overlap = 16000)
{
    // The explicit qint64 is needed because the literal 0 is an int, and std::max cannot deduce
    // one type from two different ones.
    return MeetingChunkDecision::chunk(
        {{start, nominalEnd}, {std::max<qint64>(0, start - overlap), std::min(end, nominalEnd + overlap)}});
}

// from and to bound the audio not yet planned. Speech runs use the same absolute sample positions,
// not offsets from from, as the last row with its start at 160000 shows.
struct PlanCase {
    const char* name;
    qint64 from;
    qint64 to;
    std::vector<SampleRange> speech;
    bool isFinal;
    MeetingChunkDecision expected;
};

TEST(MeetingChunkPlannerTest, DecidesEachCaseOfTheTable)
{
    // A cut after speech lies half a boundary silence, 4000 samples, behind the run: 40000 gives
    // 44000. A skip stops a whole boundary, 8000, before speech at 16000, or before the cap when a
    // live window has none: 80000 - 8000 = 72000, also with 9 s at hand. In the full window with
    // two runs, the 4000 samples after 76000 are too few, while the 10000 after 30000 suffice, so
    // the cut is at 34000. Speech across the whole window is cut at the cap, live only once 80000
    // + 16000 samples are there.
    const std::vector<PlanCase> cases = {
        {"start equal to end waits", 5000, 5000, {{5000, 6000}}, true, MeetingChunkDecision::waiting()},
        {"no speech, live, 4 s of a 5 s cap", 0, 64000, {}, false, MeetingChunkDecision::waiting()},
        {"no speech, live, 5 s", 0, 80000, {}, false, MeetingChunkDecision::skip(72000)},
        {"no speech, live, 9 s", 0, 144000, {}, false, MeetingChunkDecision::skip(72000)},
        {"no speech, final, longer than the cap", 0, 200000, {}, true, MeetingChunkDecision::skip(200000)},
        {"speech exactly two boundaries in", 0, 100000, {{16000, 40000}}, false, MeetingChunkDecision::skip(8000)},
        {"speech one sample earlier: no skip, cut after it",
         0,
         100000,
         {{15999, 40000}},
         false,
         cutFrom(0, 100000, 44000)},
        {"leading silence is skipped when final too",
         0,
         30000,
         {{20000, 25000}},
         true,
         MeetingChunkDecision::skip(12000)},
        {"short window, live, 11199 samples of trailing silence",
         0,
         60000,
         {{0, 48801}},
         false,
         MeetingChunkDecision::waiting()},
        {"short window, live, 11200 samples of trailing silence",
         0,
         60000,
         {{0, 48800}},
         false,
         cutFrom(0, 60000, 52800)},
        {"short window, live, speech under the minimum",
         0,
         40000,
         {{0, 23999}},
         false,
         MeetingChunkDecision::waiting()},
        {"short window, final, cut at the end", 0, 30000, {{1000, 29000}}, true, cutFrom(0, 30000, 30000)},
        {"full window: the last run's silence is too short, the earlier run wins",
         0,
         100000,
         {{0, 30000}, {40000, 76000}},
         false,
         cutFrom(0, 100000, 34000)},
        {"full window, one run covering it, live without the whole lookahead",
         0,
         95999,
         {{0, 95999}},
         false,
         MeetingChunkDecision::waiting()},
        {"full window, one run covering it, live with the lookahead: the whole overlap after the cut",
         0,
         96000,
         {{0, 96000}},
         false,
         cutFrom(0, 96000, 80000)},
        {"full window, one run covering it, final", 0, 80000, {{0, 80000}}, true, cutFrom(0, 80000, 80000)},
        {"audio range never beyond the end",
         160000,
         250000,
         {{160000, 200000}},
         false,
         cutFrom(160000, 250000, 204000)},
    };
    const MeetingChunkConfig config = planningConfig();
    for (const PlanCase& c : cases)
        EXPECT_EQ(planNextChunk(c.from, c.to, c.speech, c.isFinal, config), c.expected) << c.name;
}

TEST(MeetingChunkPlannerTest, AudioRangeStaysInsideTheRecording)
{
    // The overlap before the start would reach -16000, so the lower end is held at 0. The later
    // call has room before it: 90000 - 16000 = 74000.
    const auto decision = planNextChunk(0, 60000, {{0, 40000}}, true, planningConfig());
    // Stops the test here if no chunk was planned, since the plan is read next.
    ASSERT_EQ(decision.kind, MeetingChunkDecision::Kind::chunk);
    EXPECT_EQ(decision.plan.audioRange, (SampleRange{0, 60000}));
    const auto later = planNextChunk(90000, 120000, {{90000, 100000}}, true, planningConfig());
    EXPECT_EQ(later.plan.audioRange, (SampleRange{74000, 120000}));
}

struct CapCase {
    double seconds;
    qint64 cap;
    qint64 minimum;
    qint64 trailing;
};

TEST(MeetingChunkConfigTest, WithCapDerivesThreeFieldsAndCopiesTheRest)
{
    // At 16000 samples a second the cap is rounded down: 2.99999 s gives 47999. The minimum is a
    // third of the cap, held between 16000 and 24000, so 4 s gives 21333 and 5 s reaches the upper
    // limit. The trailing silence is a fifth of the cap, held between 6400 and 11200: 3 s gives
    // 9600, while 1 s would give 3200 and is raised to 6400.
    const std::vector<CapCase> cases = {
        {5.0, 80000, 24000, 11200}, {2.0, 32000, 16000, 6400},  {3.0, 48000, 16000, 9600},
        {1.0, 16000, 16000, 6400},  {4.0, 64000, 21333, 11200}, {2.99999, 47999, 16000, 9599},
        {5.5, 88000, 24000, 11200}, {6.0, 96000, 24000, 11200}, {4.5, 72000, 24000, 11200},
    };
    // Each value set here differs from its default, so a field that withCap reset instead of
    // copying would show up in the comparison.
    MeetingChunkConfig base;
    base.overlapSamples = 16000;
    base.boundarySilenceSamples = 7000;
    base.maxPendingSamples = 123;
    base.watchdogIntervalSeconds = 2.5;
    base.hardCutLookaheadSamples = 8000;
    for (const CapCase& c : cases) {
        const MeetingChunkConfig derived = base.withCap(c.seconds);
        EXPECT_EQ(derived.capSamples, c.cap) << c.seconds;
        EXPECT_EQ(derived.minChunkSamples, c.minimum) << c.seconds;
        EXPECT_EQ(derived.trailingSilenceSamples, c.trailing) << c.seconds;
        // Puts the base's three derived fields back, so one comparison of the whole struct covers
        // all the others.
        MeetingChunkConfig rest = derived;
        rest.capSamples = base.capSamples;
        rest.minChunkSamples = base.minChunkSamples;
        rest.trailingSilenceSamples = base.trailingSilenceSamples;
        EXPECT_EQ(rest, base) << "the other five fields are copied";
    }
    // A cap that is not finite, is negative or is too large for a sample count leaves the
    // configuration unchanged. Converting such a double to an integer without a check would be
    // undefined for all of these but -1.
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), -1.0, 1e30})
        EXPECT_EQ(base.withCap(bad), base) << bad;
}

TEST(MeetingChunkConfigTest, DefaultsAndProfileNames)
{
    // The plain defaults differ from withCap(5.0) although both have a cap of 80000: the minimum
    // chunk is 48000 here, not 24000, and the trailing silence 16000, not 11200.
    const MeetingChunkConfig config;
    EXPECT_EQ(config.minChunkSamples, 48000);
    EXPECT_EQ(config.capSamples, 80000);
    EXPECT_EQ(config.overlapSamples, 8000);
    EXPECT_EQ(config.boundarySilenceSamples, 8000);
    EXPECT_EQ(config.trailingSilenceSamples, 16000);
    EXPECT_EQ(config.maxPendingSamples, 14400000);
    EXPECT_EQ(config.watchdogIntervalSeconds, 5.0);
    EXPECT_EQ(config.hardCutLookaheadSamples, 0);
    EXPECT_EQ(meetingChunkBackendProfile("k4Cloud"), MeetingChunkBackendProfile::k4Cloud);
    EXPECT_EQ(meetingChunkBackendProfile("standard"), MeetingChunkBackendProfile::standard);
    // Names must match exactly, including case; an unknown or empty name gives nullopt and not a
    // default profile.
    EXPECT_EQ(meetingChunkBackendProfile("K4Cloud"), std::nullopt);
    EXPECT_EQ(meetingChunkBackendProfile(""), std::nullopt);
    EXPECT_EQ(rawValue(MeetingChunkBackendProfile::k4Cloud), "k4Cloud");
}

TEST(MeetingChunkConfigTest, ListsAreSortedByStartKeepingEqualStartsInOrder)
{
    // b1 and b2 both start at 16000, and b1 ends later. Sorting by the whole range would put b2
    // first, so the expected order holds only if the start alone is compared and the sort is
    // stable.
    std::vector<MeetingChunkResult> results = {{{32000, 48000}, {}, "c", {}},
                                               {{0, 16000}, {}, "a", {}},
                                               {{16000, 32000}, {}, "b1", {}},
                                               {{16000, 20000}, {}, "b2", {}}};
    sortByStartSample(results, [](const MeetingChunkResult& r) { return r.nominalRange.lower; });
    QStringList order;
    for (const auto& r : results)
        order << r.text;
    EXPECT_EQ(order, (QStringList{"a", "b1", "b2", "c"}));
}

} // namespace
} // namespace velm
