/*
 * Checks generation by prompt lookup, where a run of tokens is copied from a draft or the prompt
 * and verified in one evaluation. The first tests take the hash and the index alone; the rest run
 * the whole loop and compare its text, stop reasons and cache edits with what the standard loop
 * would give. The output must be the same; the stop reasons and the handling of stop strings
 * differ in places.
 */
#include "LoopFixture.h"
#include "PromptLookupIndex.h"

namespace velmollm::testing {
namespace {

class PromptLookup : public LoopFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it creates the model file and fills in the config that the lines
        // below extend.
        LoopFixture::SetUp();
        config.pld_enabled = true;
        config.pld_k_generate_ahead = 8;
        config.pld_n_pattern_size = 2;
        config.chat_template = "T:"; // messages end with "<go>"
    }
};

std::vector<Token> lookupTokens(const std::string& text)
{
    return ScriptedModel::tokensOf(text);
}

TEST(PromptLookupIndexTest, HashFoldsNewestFirst)
{
    const Token pattern[] = {7, -3};
    std::uint64_t expected = 0;
    // The same fold written out by hand, newest token first. The step through int64 sign-extends
    // -3, so negative tokens hash the same on both sides.
    for (Token token : {-3, 7})
        expected ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(token)) + 0x9e3779b9ULL + (expected << 6) +
                    (expected >> 2);
    EXPECT_EQ(hashPattern(pattern + 1, 2, -1), expected);
    // Holds two tokens, so pushing 1, 7, -3 drops the 1 and must give the same hash as the
    // pattern.
    TokenHistory history(2);
    for (Token token : {1, 7, -3})
        history.push(token);
    EXPECT_EQ(history.hash(), expected);
}

TEST(PromptLookupIndexTest, CursorMovesTheLookupForward)
{
    // The pattern (5, 6) ends at positions 10 and 40.
    std::vector<Token> reference(60, 0);
    // Distinct filler values keep other pairs from matching, and they make the continuation
    // readable: 111 is the token at position 11.
    for (int i = 0; i < 60; ++i)
        reference[static_cast<std::size_t>(i)] = 100 + i;
    reference[9] = reference[39] = 5;
    reference[10] = reference[40] = 6;
    const PromptLookupIndex index(reference, 2, 3, 1);
    const Token pattern[] = {5, 6};
    const std::uint64_t hash = hashPattern(pattern + 1, 2, -1);
    ASSERT_TRUE(index.find(hash, 12));
    // The match after the cursor is preferred: from 12 that is 40. From 45 nothing lies ahead, so
    // the search falls back to the one at 10.
    EXPECT_EQ(index.find(hash, 12)->position, 40);
    EXPECT_EQ(index.find(hash, 45)->position, 10);
    EXPECT_EQ(index.find(hash, -1)->continuation, (std::vector<Token>{111, 112, 113}));
    EXPECT_EQ(index.find(12345, -1), nullptr);
}

TEST(PromptLookupIndexTest, WithoutDraftEveryEntryHasAFullContinuation)
{
    const std::vector<Token> reference{1, 2, 3, 4, 5, 6};
    // The last argument is the shortest continuation allowed. A pair ends at p = 1 at the
    // earliest, and 3 tokens must follow in 6, so p stops at 2; with 1 it reaches 4.
    EXPECT_EQ(PromptLookupIndex(reference, 2, 3, 3).size(), 2u); // p = 1, 2
    EXPECT_EQ(PromptLookupIndex(reference, 2, 3, 1).size(), 4u); // p = 1 ... 4
    EXPECT_EQ(PromptLookupIndex({1, 2, 3}, 2, 8, 8).size(), 0u);
}

TEST_F(PromptLookup, CopiesADraftInWholeSteps)
{
    const std::string answer = "the quick brown fox jumps over the lazy dog and keeps running far away";
    script->next = answerAfterGo(lookupTokens(answer));
    auto model = load();
    std::string streamed;
    const GenerationResult result = model->generateFromMessages(
        {{"user", "rewrite<go>"}},
        [&](const std::string& piece, bool prompt) {
            if (!prompt)
                streamed += piece;
        },
        answer);
    EXPECT_EQ(result.text, answer);
    EXPECT_EQ(streamed, answer);
    EXPECT_EQ(result.stop_reason, StopEogToken);
    // One evaluation for the prompt, then whole drafts of 8 (+1 extra each).
    const int steps = script->decodeCalls - 1;
    // The answer has 70 tokens, so this demands fewer than 35 evaluations, where one token at a
    // time would take about 70.
    EXPECT_GT(static_cast<double>(answer.size()) / steps, 2.0);
}

TEST_F(PromptLookup, SameOutputAsTheStandardLoop)
{
    const std::string answer = "abc abd abe abc abd";
    script->next = answerAfterGo(lookupTokens(answer));
    // There is no draft, so matches come from the prompt. "ab" is followed by c, d and e there, so
    // some copied runs are wrong and must leave no trace in the output.
    const std::string prompt = "abc abd abe abc<go>";
    const GenerationResult fast = load()->generateWithResult(prompt, {});
    config.pld_enabled = false;
    const GenerationResult plain = load()->generateWithResult(prompt, {});
    EXPECT_EQ(fast.text, answer);
    EXPECT_EQ(fast.text, plain.text);
    EXPECT_EQ(fast.tokens_generated, plain.tokens_generated);
}

TEST_F(PromptLookup, RejectedDraftPositionsAreRemoved)
{
    // The draft says "hello world", the model answers "hello wide".
    script->next = answerAfterGo(lookupTokens("hello wide"));
    auto model = load();
    const GenerationResult result = model->generateFromMessages({{"user", "x<go>"}}, {}, "hello world");
    EXPECT_EQ(result.text, "hello wide");
    bool trimmed = false;
    // Looks for a removal that runs to the end (-1) and starts after position 0, which a clearing
    // of the whole cache would not. Draft and answer agree up to "hello w".
    for (const auto& edit : script->edits)
        trimmed = trimmed || (edit.kind == 'r' && edit.from > 0 && edit.to == -1);
    EXPECT_TRUE(trimmed);
}

TEST_F(PromptLookup, Budget)
{
    script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
    config.max_token_limit = 30;
    const GenerationResult limited = load()->generateWithResult(std::string(10, 'a'), {});
    // The token limit becomes a budget of 30 - 10 = 20 tokens here, so the reason is
    // StopMaxTokens, where the standard loop reports StopTokenLimit.
    EXPECT_EQ(limited.stop_reason, StopMaxTokens);
    EXPECT_EQ(limited.tokens_generated, 20);

    // No room left: no limit of its own, the context ends it.
    script->contextLength = 64;
    config.n_ctx = 64;
    // Below the 10 prompt tokens, so the budget would be negative.
    config.max_token_limit = 5;
    const GenerationResult unlimited = load()->generateWithResult(std::string(10, 'a'), {});
    EXPECT_EQ(unlimited.stop_reason, StopContextFull);
}

TEST_F(PromptLookup, StopTokenInsideAnAcceptedDraft)
{
    // Registered first, so that the draft text is split with the stop as one token.
    const Token stop = ScriptedModel::addPiece("<|stop|>");
    std::vector<Token> answer = lookupTokens("abcdef");
    answer.insert(answer.begin() + 3, stop);
    script->next = answerAfterGo(answer);
    config.antiprompts = {"<|stop|>"};
    auto model = load();
    const GenerationResult result = model->generateFromMessages({{"user", "x<go>"}}, {}, "abc<|stop|>def");
    // The rest of the accepted run is thrown away from the stop token on, and its text is left
    // out, unlike in the standard loop.
    EXPECT_EQ(result.text, "abc");
    EXPECT_EQ(result.stop_reason, StopStopString);
}

TEST_F(PromptLookup, MultiTokenStopStringIsRefused)
{
    config.antiprompts = {"xy"};
    // Loading accepts the setting; the refusal comes when a generation starts.
    auto model = load();
    try {
        model->generateWithResult("a<go>", {});
        FAIL() << "a multi-token stop string was accepted";
    } catch (const VelmoLLMException& error) {
        EXPECT_EQ(error.code(), ErrorCode::InvalidParameters);
        EXPECT_STREQ(error.what(), "Speculative decoding does not currently support multi-token antiprompts: "
                                   "\"xy\", which is currently tokenized as: x y");
    }
}

TEST_F(PromptLookup, ZeroPatternSizeIsClampedNotACrash)
{
    config.pld_n_pattern_size = 0;
    script->next = answerAfterGo(lookupTokens("fine"));
    auto model = load();
    ASSERT_TRUE(model);
    // The bad value is noted as the last error, yet loading succeeds and goes on with a pattern
    // size of 1.
    EXPECT_EQ(getLastError(), "Invalid pld_n_pattern_size: 0");
    EXPECT_EQ(model->config().pld_n_pattern_size, 1);
    EXPECT_EQ(model->generateWithResult("a<go>", {}).text, "fine");
}

} // namespace
} // namespace velmollm::testing
