// Echo removal measured on a synthetic meeting: speech of one voice played
// through an echo path into the microphone, speech of a second voice spoken
// into it, and a noise floor.
#include "EchoFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace velmoecho;

namespace {

class EchoReturnLoss : public testing::TestWithParam<fixture::EchoPath> {};

std::string describe(const fixture::EchoPath& path)
{
    return std::to_string(path.delayMs) + " ms delay, " + std::to_string(path.tailMs) + " ms tail, " +
           std::to_string(int(path.gainDb)) + " dB";
}

} // namespace

TEST_P(EchoReturnLoss, FarEndIsRemovedAndNearEndPasses)
{
    const fixture::EchoPath path = GetParam();
    const fixture::Scenario scenario = fixture::makeScenario(path);
    if (scenario.render.empty())
        GTEST_SKIP() << "espeak-ng and sox are needed to make the speech";

    auto canceller = EchoCanceller::create(fixture::kRate, 0);
    ASSERT_NE(canceller, nullptr);
    // An uneven chunk, as a capture callback hands over.
    const std::vector<float> cleaned = fixture::clean(*canceller, scenario, 441);
    ASSERT_EQ(cleaned.size(), scenario.capture.size());
    const fixture::Measures measures = fixture::measure(scenario, cleaned);

    ASSERT_GE(measures.farOnlyErleDb.size(), 5u);
    const double median = fixture::percentile(measures.farOnlyErleDb, 0.5);
    const double tenth = fixture::percentile(measures.farOnlyErleDb, 0.1);
    std::printf("[%s] ERLE median %.1f dB, 10th percentile %.1f dB over %zu windows; near-end alone %+.2f dB; "
                "near-end kept during double talk %+.1f dB\n",
                describe(path).c_str(), median, tenth, measures.farOnlyErleDb.size(), measures.nearOnlyChangeDb,
                measures.doubleTalkRetentionDb);
    EXPECT_GE(median, 25.0) << describe(path);
    EXPECT_GE(tenth, 20.0) << describe(path);
    EXPECT_LE(std::abs(measures.nearOnlyChangeDb), 1.0) << describe(path);
}

// A loudspeaker is always heard some milliseconds after the system plays
// it; an echo that arrives in the very same sample as its render signal
// (0 ms) lies partly before the start of the legacy canceller's filter and
// is left to the benchmark, which prints it.
INSTANTIATE_TEST_SUITE_P(EchoPaths, EchoReturnLoss,
                         testing::Values(fixture::EchoPath{10, 150, 0.0}, fixture::EchoPath{60, 200, -3.0},
                                         fixture::EchoPath{120, 300, -6.0}));
