/*
 * Drives TokenRecorder with hand-made id sequences and compares the stored tokens, the counts and
 * the finished flags. Single-row cases go through feed, which stops at the first record call that
 * returns true, and take longer inputs from repeat and iota. The three-row case calls record
 * directly with one id per row and reads the tokens back row after row.
 */
#include "TokenRecorder.h"

#include <gtest/gtest.h>

#include <numeric>

using velmoconformer::TokenRecorder;

namespace {

constexpr int32_t kEos = 99;

struct Fed {
    std::vector<int32_t> result;
    bool finished;
};

/// Feeds one row token by token, as the decoding loop does.
Fed feed(const std::vector<int32_t>& ids, int32_t maxNewTokens = 100)
{
    TokenRecorder recorder(1, maxNewTokens, kEos);
    for (int32_t id : ids)
        if (recorder.record({id}))
            break;
    const auto& tokens = recorder.tokens();
    // The token buffer is padded with the end token up to the limit, so the count marks where the
    // row's own ids stop.
    return {std::vector<int32_t>(tokens.begin(), tokens.begin() + recorder.counts()[0]), recorder.finished(0)};
}

std::vector<int32_t> repeat(const std::vector<int32_t>& block, int copies, std::vector<int32_t> prefix = {})
{
    for (int i = 0; i < copies; ++i)
        prefix.insert(prefix.end(), block.begin(), block.end());
    return prefix;
}

std::vector<int32_t> iota(int count, int32_t first)
{
    std::vector<int32_t> ids(static_cast<size_t>(count));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

} // namespace

TEST(TokenRecorder, RepetitionGuardCutsRepeatingTails)
{
    struct Case {
        const char* name;
        std::vector<int32_t> ids;
        std::vector<int32_t> result;
        bool finished;
    };
    // Ids 20 to 36 are distinct and below kEos, so no shorter block repeats and no id ends the
    // row. Four copies make at most 68 ids, under feed's limit of 100.
    const std::vector<int32_t> block16 = iota(16, 20);
    const std::vector<int32_t> block17 = iota(17, 20);
    // A cut keeps one copy of the repeated block: 1, 2 and eight 5s end as 1, 2, 5. Eight 7s
    // already match as a one-token block, so a single 7 is left.
    const Case cases[] = {
        {"one token eight times", repeat({5}, 8, {1, 2}), {1, 2, 5}, true},
        {"one token seven times", repeat({5}, 7, {1, 2}), repeat({5}, 7, {1, 2}), false},
        {"five equal tokens, blocks of two not examined", repeat({5}, 5), repeat({5}, 5), false},
        {"two-token block four times", repeat({11, 12}, 4, {1}), {1, 11, 12}, true},
        {"two-token block three times", repeat({11, 12}, 3, {1}), repeat({11, 12}, 3, {1}), false},
        {"sixteen-token block four times", repeat(block16, 4, {1}), repeat(block16, 1, {1}), true},
        {"seventeen-token block is never examined", repeat(block17, 4), repeat(block17, 4), false},
        {"shortest block wins", repeat({7, 7}, 4), {7}, true},
        {"three-token block four times after noise", repeat({3, 4, 5}, 4, {9, 8}), {9, 8, 3, 4, 5}, true},
    };
    for (const Case& c : cases) {
        const Fed fed = feed(c.ids);
        EXPECT_EQ(fed.result, c.result) << c.name;
        EXPECT_EQ(fed.finished, c.finished) << c.name;
    }
}

TEST(TokenRecorder, EndTokenFinishesARowWithoutBeingStored)
{
    EXPECT_EQ(feed({kEos}).result, std::vector<int32_t>{});
    EXPECT_TRUE(feed({kEos}).finished);
    EXPECT_EQ(feed({4, 6, kEos, 8}).result, (std::vector<int32_t>{4, 6}));

    // Row 0 ends at once, row 1 after one token and row 2 after two, so record first returns true
    // at the third step.
    TokenRecorder recorder(3, 4, kEos);
    EXPECT_FALSE(recorder.record({kEos, 1, 2}));
    EXPECT_FALSE(recorder.record({3, kEos, 2}));
    EXPECT_EQ(recorder.counts(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(recorder.record({5, 6, kEos}));
    // Later ids of finished rows are ignored; unused positions keep the end token.
    EXPECT_EQ(recorder.tokens(), (std::vector<int32_t>{kEos, kEos, kEos, kEos, 1, kEos, kEos, kEos, 2, 2, kEos, kEos}));
}

TEST(TokenRecorder, ARowThatReachesTheLimitKeepsEveryTokenAndRuns)
{
    // A full row is not a finished one: record stays false, and the caller must stop by its own
    // step count.
    TokenRecorder recorder(1, 3, kEos);
    EXPECT_FALSE(recorder.record({1}));
    EXPECT_FALSE(recorder.record({2}));
    EXPECT_FALSE(recorder.record({3}));
    EXPECT_EQ(recorder.counts()[0], 3);
    EXPECT_FALSE(recorder.finished(0));

    TokenRecorder empty(0, 3, kEos);
    EXPECT_TRUE(empty.record({}));
    TokenRecorder none(2, -1, kEos);
    EXPECT_TRUE(none.tokens().empty());
}
