/*
 * Checks the standard generation loop in the C++ class: why it stops, what text it returns and
 * streams, and how it edits the context cache. A test sets script and config, calls load(),
 * generates, and compares the result and the calls the script recorded. The scripted vocabulary
 * has one token per character plus named pieces such as "<go>", so expected counts can be worked
 * out by hand from the strings. Config changes take effect through a new load(), which is why the
 * table tests load again in each round.
 */
#include "LoopFixture.h"

#include <thread>

namespace velmollm::testing {
namespace {

using Loop = LoopFixture;

std::vector<Token> tokens(const std::string& text)
{
    return ScriptedModel::tokensOf(text);
}

TEST_F(Loop, GeneratesTheScriptedAnswerAndStopsAtTheEndToken)
{
    script->next = answerAfterGo(tokens("Hello there."));
    auto model = load();
    ASSERT_TRUE(model);
    std::string streamed, echoed;
    // The flag tells echoed prompt pieces from generated ones, and both pass through the same
    // callback.
    const GenerationResult result = model->generateWithResult(
        "Say hi<go>", [&](const std::string& piece, bool prompt) { (prompt ? echoed : streamed) += piece; });
    EXPECT_EQ(result.text, "Hello there.");
    EXPECT_EQ(streamed, "Hello there.");
    EXPECT_EQ(echoed, "Say hi<go>");
    EXPECT_EQ(result.stop_reason, StopEogToken);
    // "Hello there." has 12 characters, one token each; the end token is not counted.
    EXPECT_EQ(result.tokens_generated, 12);
}

TEST_F(Loop, StopsAtAStopStringSplitAcrossTokensAndKeepsIt)
{
    // Registered before tokens() splits the script, so that "EN" and "D!" become single tokens.
    // Neither holds "END!" alone, so the stop has to be found in the joined text.
    ScriptedModel::addPiece("EN");
    ScriptedModel::addPiece("D!");
    script->next = answerAfterGo(tokens("done EN"
                                        "D! and more"));
    config.antiprompts = {"END!"};
    auto model = load();
    const GenerationResult result = model->generateWithResult("x<go>", {});
    EXPECT_EQ(result.stop_reason, StopStopString);
    // The stop string stays in the text, and " and more" is never reached.
    EXPECT_EQ(result.text, "done END!");
}

TEST_F(Loop, StopsAtASingleTokenStopString)
{
    const Token stop = ScriptedModel::addPiece("<|stop|>");
    script->next = answerAfterGo({ScriptedModel::tokenOf("a"), stop, ScriptedModel::tokenOf("b")});
    config.antiprompts = {"<|stop|>"};
    auto model = load();
    const GenerationResult result = model->generateWithResult("x<go>", {});
    EXPECT_EQ(result.stop_reason, StopStopString);
    // The standard loop keeps the stop token's text; the prompt-lookup loop drops it.
    EXPECT_EQ(result.text, "a<|stop|>");
}

TEST_F(Loop, Limits)
{
    script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
    struct Case {
        int predict;
        int tokenLimit;
        std::int32_t reason;
        std::string text;
    };
    // The token limit counts the prompt ("abc<go>" is 4 tokens) too.
    const Case cases[] = {
        {0, 32768, StopMaxTokens, ""},
        {3, 32768, StopMaxTokens, "zzz"},
        {-1, 6, StopTokenLimit, "zz"},
        {-1, 4, StopTokenLimit, ""},
    };
    for (const Case& c : cases) {
        config.n_predict = c.predict;
        config.max_token_limit = c.tokenLimit;
        auto model = load();
        const GenerationResult result = model->generateWithResult("abc<go>", {});
        EXPECT_EQ(result.stop_reason, c.reason) << c.predict << " " << c.tokenLimit;
        EXPECT_EQ(result.text, c.text) << c.predict << " " << c.tokenLimit;
    }
}

TEST_F(Loop, PromptLimits)
{
    script->contextLength = 20;
    script->next = answerAfterGo(tokens("ok"));
    config.n_ctx = 20;
    auto model = load();
    // The longest prompt is 4 tokens shorter than the context: 20 - 4 = 16. This one just fits,
    // and the 17 below throw.
    EXPECT_EQ(model->generateWithResult(std::string(16, 'a'), {}).text, "");
    try {
        model->generateWithResult(std::string(17, 'a'), {});
        // FAIL returns from the test without throwing, so the catch below sees just the library's
        // exception.
        FAIL() << "a prompt over the limit was accepted";
    } catch (const VelmoLLMException& error) {
        EXPECT_STREQ(error.what(), "Prompt is too long (17 tokens, max 16)");
        EXPECT_EQ(error.code(), ErrorCode::ContextOverflow);
    }
    config.prompt.clear();
    try {
        model->generateWithResult("", {});
        FAIL() << "an empty prompt was accepted";
    } catch (const VelmoLLMException& error) {
        EXPECT_STREQ(error.what(), "Input is empty");
    }
}

TEST_F(Loop, EmptyTextFallsBackToTheConfiguredPrompt)
{
    script->next = answerAfterGo(tokens("yes"));
    config.prompt = "q<go>";
    auto model = load();
    EXPECT_EQ(model->generateWithResult("", {}).text, "yes");
}

TEST_F(Loop, ContextShiftArithmetic)
{
    // 4096 positions, keep 4: the first shift happens with past 4095 and
    // one pending token.
    script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
    config.n_keep = 4;
    // The prompt takes 5 positions. The 4091st token is pending when 5 + 4090 = 4095 are filled,
    // and token 4092 can't be had without shifting, so this is the smallest limit that forces a
    // shift.
    config.n_predict = 4092;
    config.max_token_limit = 32768;
    auto model = load();
    const GenerationResult result = model->generateWithResult("abcd<go>", {});
    EXPECT_EQ(result.stop_reason, StopMaxTokens);
    ASSERT_GE(script->edits.size(), 3u); // the clear at the start, then the shift
    // Of the 4095 - 4 = 4091 positions after the kept ones, half, rounded down to 2045, are
    // dropped: 4 up to 2049 goes, and 2049 up to 4095 moves down by 2045 to close the gap.
    const auto& removed = script->edits[1];
    const auto& shifted = script->edits[2];
    EXPECT_EQ(removed.kind, 'r');
    EXPECT_EQ(removed.from, 4);
    EXPECT_EQ(removed.to, 2049);
    EXPECT_EQ(shifted.kind, 's');
    EXPECT_EQ(shifted.from, 2049);
    EXPECT_EQ(shifted.to, 4095);
    EXPECT_EQ(shifted.delta, -2045);
}

TEST_F(Loop, ContextFullWhenShiftingIsOff)
{
    script->contextLength = 16;
    script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
    config.n_ctx = 16;
    // Two routes to the same end: shifting switched off, or shifting allowed but the prediction
    // count set to stop at a full context. Twelve prompt tokens and three decoded ones fill 15 of
    // 16 positions, and the fourth token is still returned.
    for (const bool shift : {false, true}) {
        config.ctx_shift = shift;
        config.n_predict = shift ? -2 : -1; // -2: stop when full rather than shift
        auto model = load();
        const GenerationResult result = model->generateWithResult(std::string(12, 'a'), {});
        EXPECT_EQ(result.stop_reason, StopContextFull) << shift;
        EXPECT_EQ(result.text, "zzzz") << shift;
    }
}

TEST_F(Loop, DecodeFailureEndsWithTheMarkerAndReasonError)
{
    script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
    // Counted from 0: call 0 is the prompt and yields the first "z", calls 1 and 2 yield two more,
    // and call 3 fails.
    script->failDecodeAt = 3;
    auto model = load();
    std::string streamed;
    const GenerationResult result = model->generateWithResult("a<go>", [&](const std::string& piece, bool prompt) {
        if (!prompt)
            streamed += piece;
    });
    EXPECT_EQ(result.stop_reason, StopError);
    EXPECT_EQ(result.text, "zzz\n[ERROR DURING GENERATION]\n");
    // The marker is streamed as a generated piece, so a listener sees the same text as the result.
    // The C interface reports such a generation as a failure instead.
    EXPECT_EQ(streamed, result.text);
}

TEST_F(Loop, CancellationMidGeneration)
{
    script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
    auto model = load();
    // Set after load() because it calls into the model, and it runs inside the generation itself.
    // Calls 0 to 4 have given five tokens when call 5 cancels; that call still gives the sixth.
    script->beforeDecode = [&](int call) {
        if (call == 5)
            model->cancel();
    };
    const GenerationResult result = model->generateWithResult("a<go>", {});
    // The evaluation under way finishes and yields one more token.
    EXPECT_EQ(result.stop_reason, StopCancelled);
    EXPECT_EQ(result.text, "zzzzzz");
    // The flag stays until cleared, so the next generation stops at once.
    EXPECT_EQ(model->generateWithResult("a<go>", {}).stop_reason, StopCancelled);
}

TEST_F(Loop, PromptInBatches)
{
    script->next = answerAfterGo(tokens("k"));
    config.n_batch = 4;
    auto model = load();
    EXPECT_EQ(model->generateWithResult("abcdefghij<go>", {}).text, "k");
    ASSERT_GE(script->batchSizes.size(), 4u);
    // Ten letters and "<go>" make 11 prompt tokens, split as 4, 4 and 3. The 1 is the decode of
    // the generated "k".
    EXPECT_EQ((std::vector<int>(script->batchSizes.begin(), script->batchSizes.begin() + 4)),
              (std::vector<int>{4, 4, 3, 1}));
}

TEST_F(Loop, MessagesWithoutTemplateAreRoleColonContentLines)
{
    // Answers "!" straight after the line feed that closes the last message, then ends.
    script->next = [](std::span<const Token> context) {
        return context.back() == ScriptedModel::tokenOf("\n") ? ScriptedModel::tokenOf("!") : ScriptedModel::kEnd;
    };
    auto model = load();
    std::string echoed;
    const GenerationResult result = model->generateFromMessages(
        {{"system", "Be brief."}, {"user", "Hi"}},
        [&](const std::string& piece, bool prompt) {
            if (prompt)
                echoed += piece;
        },
        "");
    EXPECT_EQ(echoed, "system: Be brief.\nuser: Hi\n");
    EXPECT_EQ(result.text, "!");
}

TEST_F(Loop, MessagesThroughTheChatTemplate)
{
    script->next = answerAfterGo(tokens("fine"));
    config.chat_template = "T:";
    auto model = load();
    std::string echoed;
    const GenerationResult result = model->generateFromMessages(
        {{"user", "Hi"}},
        [&](const std::string& piece, bool prompt) {
            if (prompt)
                echoed += piece;
        },
        "");
    // The "<go>" that starts the answer comes from the rendered template here, not from the
    // message.
    EXPECT_EQ(echoed, "T:[user]Hi[assistant]<go>");
    EXPECT_EQ(result.text, "fine");
}

TEST_F(Loop, ChatTemplateLoadFailures)
{
    config.chat_template_file = (m_folder / "missing.jinja").string();
    std::vector<std::pair<ErrorCode, std::string>> reported;
    {
        // Has to outlive both create calls, so it is made here rather than through load(), which
        // also passes no error callback.
        ScriptedModelFactory factory(script);
        EXPECT_FALSE(VelmoLLM::create(
            config, [&](ErrorCode code, const std::string& message) { reported.emplace_back(code, message); }));
        script->acceptTemplates = false;
        // The missing file is still configured. That the second error concerns the template and
        // not the file shows that the inline text takes precedence.
        config.chat_template = "inline wins, the file is not read";
        EXPECT_FALSE(VelmoLLM::create(
            config, [&](ErrorCode code, const std::string& message) { reported.emplace_back(code, message); }));
    }
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].first, ErrorCode::ChatTemplateFailed);
    EXPECT_EQ(reported[0].second, "Chat template file not found: " + config.chat_template_file);
    EXPECT_EQ(reported[1].second, "Failed to initialize chat templates");
}

} // namespace
} // namespace velmollm::testing
