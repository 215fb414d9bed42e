// Which speaker said each word or segment, and why.
#include "diarization/StreamingTranscriptAttribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velm {
namespace {

using S = StreamingTranscriptAttribution;
using R = S::Reason;
using Turn = SpeakerTurnAttribution::Turn;

// The third field marks the unit as a word. Units with false there are left out of the neighbour
// search that settles overlapping speech.
S::Input word(float start, float end)
{
    return {start, end, true};
}

S::Assignment result(std::optional<QString> speaker, R reason, bool ambiguous)
{
    return {std::move(speaker), reason, ambiguous};
}

// Filled by position in the tables below, so the order of the fields matters. The initial speaker
// is the one carried into the first unit, before any turn has been matched.
struct Case {
    const char* name;
    std::vector<S::Input> units;
    std::vector<Turn> turns;
    std::optional<QString> initial;
    std::size_t checked; ///< which unit's assignment the case is about
    S::Assignment expected;
};

void run(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const auto assignments = S::assign(c.units, c.turns, c.initial);
        // Asserted, since the next line indexes the result by the checked unit. A failure leaves
        // this function and skips the rest of its table.
        ASSERT_EQ(assignments.size(), c.units.size()) << c.name;
        const S::Assignment& got = assignments[c.checked];
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.speaker.value_or("none").toStdString() << " "
                                   << S::rawValue(got.reason).toStdString() << " " << got.isAmbiguous;
    }
}

// Covers the order of the fallbacks: a turn that overlaps the unit, then the nearest turn up to
// 2.0 s away, then the carried speaker, then unresolved. In these cases only acoustic coverage is
// free of ambiguity.
TEST(StreamingTranscriptAttributionTest, CoverageNearestTurnAndCarriedSpeaker)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A turn ending at 1 is 2.0 s from a word starting at 3 and is still used; from 3.01 it is too
    // far, and the carried speaker takes over. A nearest-turn match also updates the carried
    // speaker: the word at 9 is 8 s from the turn yet gets A through the unit before it. An
    // instant has no overlap to measure, so speakers around it are separated by the carried name
    // and then by name order.
    run({
        {"end before start", {word(2, 1)}, {{0, 5, "A"}}, "C", 0, result(std::nullopt, R::invalidTiming, true)},
        {"carried speaker survives an invalid unit",
         {word(2, 1), word(20, 21)},
         {},
         "C",
         1,
         result("C", R::carried, true)},
        {"not a number", {word(nan, 1)}, {{0, 5, "A"}}, {}, 0, result(std::nullopt, R::invalidTiming, true)},
        {"instant inside two speakers, carried one wins",
         {word(1, 1)},
         {{0, 2, "B"}, {0, 2, "A"}},
         "B",
         0,
         result("B", R::acousticCoverage, false)},
        {"instant inside two speakers, first name wins",
         {word(1, 1)},
         {{0, 2, "B"}, {0, 2, "A"}},
         "C",
         0,
         result("A", R::acousticCoverage, false)},
        {"touching the end of a turn", {word(1, 2)}, {{0, 1, "A"}}, {}, 0, result("A", R::nearestTurn, true)},
        {"touching the start of a turn", {word(1, 2)}, {{2, 3, "A"}}, {}, 0, result("A", R::nearestTurn, true)},
        {"2.0 s after the last turn", {word(3, 3.5f)}, {{0, 1, "A"}}, "C", 0, result("A", R::nearestTurn, true)},
        {"2.01 s after, carried", {word(3.01f, 3.5f)}, {{0, 1, "A"}}, "C", 0, result("C", R::carried, true)},
        {"2.01 s after, unresolved",
         {word(3.01f, 3.5f)},
         {{0, 1, "A"}},
         {},
         0,
         result(std::nullopt, R::unresolved, true)},
        {"equally far: the turn before wins",
         {word(1.5f, 2.5f)},
         {{3, 4, "B"}, {0, 1, "A"}},
         {},
         0,
         result("A", R::nearestTurn, true)},
        {"nearest turn becomes the carried speaker",
         {word(1.5f, 2.5f), word(9, 10)},
         {{0, 1, "A"}},
         {},
         1,
         result("A", R::carried, true)},
        {"no turns, initial speaker", {word(0, 1), {2, 3, false}}, {}, "A", 1, result("A", R::carried, true)},
        {"no turns, nothing to carry", {word(0, 1)}, {}, {}, 0, result(std::nullopt, R::unresolved, true)},
        {"turns without a speaker or time are ignored",
         {word(0, 1)},
         {{0, 1, ""}, {0, nan, "B"}, {1, 0, "C"}},
         {},
         0,
         result(std::nullopt, R::unresolved, true)},
        {"single speaker",
         {word(0, 1)},
         {{0, 0.6f, "A"}, {0.6f, 1, "B"}},
         {},
         0,
         result("A", R::acousticCoverage, false)},
    });
}

// When several speakers cover a short word about equally, neighbouring words inside a single
// speaker's turn may decide. Only speakers within 0.03 s of the best coverage are contenders. In
// the last table B has 0.46 s against 0.50 s for A, so the following word cannot choose B although
// it lies in B's turn alone.
TEST(StreamingTranscriptAttributionTest, OverlappingSpeechOnShortWords)
{
    // A and B both cover the word 1.0–1.4 completely.
    const std::vector<Turn> both{{1.0f, 1.45f, "A"}, {1.0f, 2.5f, "B"}};
    // Both speakers cover these 0.4 s in full, so coverage alone cannot separate them.
    const S::Input target = word(1.0f, 1.4f);
    // The word at 1.5 starts after A ends at 1.45, which makes it an anchor for B, 0.1 s away. At
    // 2.2 the gap is 0.8 s and the anchor is ignored. When the anchors before and after name A and
    // B, neither decides; A then wins by continuity, having been carried over from the first word.
    run({
        {"next unit anchored to B decides",
         {target, word(1.5f, 1.9f)},
         both,
         {},
         0,
         result("B", R::overlapContext, true)},
        {"anchor too far away", {target, word(2.2f, 2.5f)}, both, {}, 0, result("A", R::overlapWinner, true)},
        {"overlapping neighbour ends the search",
         {target, {1.3f, 1.45f, false}, word(1.5f, 1.9f)},
         both,
         {},
         0,
         result("A", R::overlapWinner, true)},
        {"no anchor, carried contender", {target}, both, "B", 0, result("B", R::overlapContinuity, true)},
        {"no anchor, nothing carried", {target}, both, {}, 0, result("A", R::overlapWinner, true)},
        {"a word too long for context",
         {word(1.0f, 2.3f), word(2.4f, 2.5f)},
         {{1.0f, 2.3f, "A"}, {1.0f, 2.5f, "B"}},
         {},
         0,
         result("A", R::overlapWinner, true)},
        {"a unit that is no word",
         {{1.0f, 1.4f, false}, word(1.5f, 1.9f)},
         both,
         {},
         0,
         result("A", R::overlapWinner, true)},
        {"anchors naming two contenders do not decide",
         {word(0.5f, 0.9f), target, word(1.5f, 1.9f)},
         {{0.5f, 1.45f, "A"}, {1.0f, 2.5f, "B"}},
         {},
         1,
         result("A", R::overlapContinuity, true)},
    });

    // 0.50 s of A and 0.46 s of B: both strong, only A within 0.03 s of the top.
    run({{"one contender",
          {word(1.0f, 1.5f), word(1.6f, 2.0f)},
          {{1.0f, 1.5f, "A"}, {1.04f, 2.0f, "B"}},
          {},
          0,
          result("A", R::overlapWinner, true)}});
}

TEST(StreamingTranscriptAttributionTest, CoverageTiesWithinTenMicroseconds)
{
    // Not a word, so neighbour context stays out of it and coverage alone is tested.
    const S::Input unit{1.0f, 1.4f, false};
    // A falls short of B by 5 microseconds in the first case, which counts as a tie and goes to A.
    // In the second it is 100 microseconds short, and B wins on coverage.
    run({
        {"tie", {unit}, {{1.0f, 1.399995f, "A"}, {1.0f, 1.4f, "B"}}, {}, 0, result("A", R::overlapWinner, true)},
        {"no tie", {unit}, {{1.0f, 1.3999f, "A"}, {1.0f, 1.4f, "B"}}, {}, 0, result("B", R::overlapWinner, true)},
    });
}

TEST(StreamingTranscriptAttributionTest, ReasonsHaveTheirRawValues)
{
    // Relies on the reasons being numbered without gaps and on invalidTiming being the last one. A
    // reason added after it would not be covered.
    for (int i = 0; i <= int(R::invalidTiming); ++i)
        EXPECT_EQ(S::reason(S::rawValue(R(i))), R(i));
    // The round trip alone would still pass if a name changed on both sides, so one spelling is
    // pinned. Lookup is case-sensitive.
    EXPECT_EQ(S::rawValue(R::overlapContinuity), "overlapContinuity");
    EXPECT_FALSE(S::reason("OverlapContinuity"));
    EXPECT_TRUE(S::assign({}, {{0, 1, "A"}}).empty());
}

TEST(StreamingTranscriptAttributionTest, LongTranscriptAgainstManyTurns)
{
    // Words and turns interleaved over a long meeting: every word inside one
    // turn gets that turn's speaker, the words in the gaps the nearest one.
    std::vector<Turn> turns;
    std::vector<S::Input> units;
    // Each turn lasts 3 s of a 4 s cycle. The first word lies inside it; the second ends 0.6 s
    // before the next turn but starts only 0.2 s after this one, so this one is nearest.
    for (int i = 0; i < 2000; ++i) {
        const float start = float(i) * 4.0f;
        // Neighbouring turns have different speakers, so picking the turn next to the right one
        // shows up as a wrong name.
        turns.push_back({start, start + 3.0f, QString::number(i % 3)});
        units.push_back(word(start + 0.5f, start + 0.9f));
        units.push_back(word(start + 3.2f, start + 3.4f));
    }
    std::reverse(turns.begin(), turns.end()); // any order
    const auto assignments = S::assign(units, turns);
    // Units 2i and 2i + 1 both belong to turn i, hence k / 2; units 6 and 7 come from turn 3 and
    // expect speaker 0. Even units lie inside their turn, odd ones in the gap after it.
    for (std::size_t k = 0; k < units.size(); ++k) {
        const QString expected = QString::number((k / 2) % 3);
        // Asserted so that a systematic error stops at the first wrong unit instead of reporting
        // up to 4000.
        ASSERT_EQ(assignments[k].speaker, expected) << k;
        ASSERT_EQ(assignments[k].reason, k % 2 == 0 ? R::acousticCoverage : R::nearestTurn) << k;
    }
}

} // namespace
} // namespace velm
