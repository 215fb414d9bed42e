// The prompted and small-model processors on a scripted generate function:
// stop words, streaming, fallbacks, pieces and seams.
#include "ProcessingTestHelpers.h"
#include "support/EventLoop.h"

#include "catalog/Model.h"
#include "modes/Mode.h"
#include "processing/K4MiniProcessor.h"
#include "processing/ModelStreamText.h"
#include "processing/PromptContext.h"
#include "processing/PromptedLanguageModelProcessor.h"
#include "processing/VelmoLLMError.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

/// A generate function that streams `pieces` and ends with `reason`; each
/// call is recorded. `fail` (when set) decides whether a call throws.
struct ScriptedGenerate {
    // Each entry reaches `onPiece` separately and counts as one token, so a token count in a log
    // line equals the number of pieces here.
    QStringList pieces;
    StopReason reason = StopReason::eogToken;
    // Gets the zero-based call index and the messages; nullopt lets the call go on. With several
    // pieces, the index is what tells a piece call from a seam call.
    std::function<std::optional<VelmoLLMError>(int call, const QList<ChatMessage>&)> fail;
    std::function<QString(const QList<ChatMessage>&)> answer; ///< replaces `pieces` when set
    // Filled before `fail` is asked, so calls that throw are counted too. `drafts` grows in step
    // with it and shares its indexes.
    QList<QList<ChatMessage>> calls;
    QList<std::optional<QString>> drafts;

    // The lambda keeps `this`, so the script must outlive the processor and its tasks. It is a
    // coroutine that reaches `this` through the closure, so the returned function object must also
    // live until the task has ended.
    LocalGenerateFunction function()
    {
        return [this](QList<ChatMessage> messages, std::optional<QString> draft,
                      std::function<void(const QString&)> onPiece) -> QCoro::Task<GenerationResult> {
            const int call = static_cast<int>(calls.size());
            calls.append(messages);
            drafts.append(draft);
            // Thrown inside the coroutine before a piece is streamed, so the error surfaces where
            // the task is awaited.
            if (fail)
                if (const auto error = fail(call, messages))
                    throw VelmoLLMException(*error);
            const QStringList streamed = answer ? QStringList{answer(messages)} : pieces;
            GenerationResult result;
            for (const QString& piece : streamed) {
                onPiece(piece);
                result.text += piece;
                ++result.tokensGenerated;
            }
            // Set after all pieces went out: with `error` or `contextFull` the receiver has
            // already seen partial text and must decide from the reason what to do with it.
            result.stopReason = reason;
            co_return result;
        };
    }
};

/// Runs a task to its end on this thread and returns its value or rethrows.
QString finish(QCoro::Task<QString> task)
{
    // Shared with the coroutine, so a task still running when the wait gives up writes to live
    // memory and not to a dead local.
    auto value = std::make_shared<std::optional<QString>>();
    // The lambda captures nothing. Its parameters are kept in the coroutine frame, while captures
    // would be lost with the temporary closure at the first suspension.
    auto completion =
        start([](QCoro::Task<QString> awaited, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
            QString result = co_await std::move(awaited);
            *out = std::move(result);
        }(std::move(task), value));
    // A timeout is recorded as a failure but does not stop the function, which then returns an
    // empty string.
    EXPECT_TRUE(waitUntil([&] { return completion->done; }));
    // Rethrown here, outside the coroutine, so that tests can use EXPECT_THROW or catch the error
    // and look at its code.
    if (completion->error)
        std::rethrow_exception(completion->error);
    return value->value_or(QString());
}

// nullopt stands for a model that has no stop words; its answers are expected back with their
// outer whitespace intact.
Model modelWithStopWords(std::optional<QStringList> stopWords)
{
    Model model;
    model.id = QStringLiteral("local-test");
    model.stopWords = std::move(stopWords);
    return model;
}

// Runs one text through a processor that lives until `finish` returns. `shown`, when given,
// collects each visible text in the order it was reported.
QString runPrompted(ScriptedGenerate& generate, const Model& model, QStringList* shown = nullptr,
                    const QString& text = QStringLiteral("raw transcript"))
{
    PromptedLanguageModelProcessor processor(generate.function(), model);
    return finish(processor.process(text, Mode{}, PromptContext{}, [shown](const QString& visible) {
        if (shown)
            shown->append(visible);
    }));
}

TEST(VisibleStreamText, HoldsBackTheStartOfAStopWord)
{
    // "Hello.<|end_" ends with the first six characters of the stop word, which the next piece
    // could complete, so they are held back. Once the word is complete, it and the newline after
    // it are gone. Without stop words the same characters pass through, spaces included.
    const Model model = modelWithStopWords(QStringList{QStringLiteral("<|end_header_id|>")});
    EXPECT_EQ(visibleStreamText(model, QStringLiteral("Hello.<|end_")), QStringLiteral("Hello."));
    EXPECT_EQ(visibleStreamText(model, QStringLiteral("Hello.<|end_header_id|>\n")), QStringLiteral("Hello."));
    EXPECT_EQ(visibleStreamText(modelWithStopWords(std::nullopt), QStringLiteral(" a<|end_ ")),
              QStringLiteral(" a<|end_ "));
}

TEST(PromptedProcessor, StreamsTheWholeAnswerAndRemovesStopWords)
{
    ScriptedGenerate generate;
    // The stop word is split over the third and fourth pieces, so neither contains it alone; it
    // can only be found in the accumulated text.
    generate.pieces = {QStringLiteral("Hel"), QStringLiteral("lo."), QStringLiteral("<|end_"),
                       QStringLiteral("header_id|>"), QStringLiteral("\n")};
    QStringList shown;
    const QString result =
        runPrompted(generate, modelWithStopWords(QStringList{QStringLiteral("<|end_header_id|>")}), &shown);
    EXPECT_EQ(result, QStringLiteral("Hello."));
    EXPECT_EQ(shown.first(), QStringLiteral("Hel"));
    // Checks each intermediate text, since a correct final result would not reveal a fragment that
    // flashed up while streaming.
    for (const QString& visible : shown)
        EXPECT_FALSE(visible.contains(QStringLiteral("<|"))) << visible.toStdString();
    ASSERT_EQ(generate.calls.size(), 1);
    EXPECT_EQ(generate.calls[0].last().content, QStringLiteral("raw transcript"));
    // This processor passes no draft, unlike the small-model one, whose first call must carry a
    // non-empty draft.
    EXPECT_FALSE(generate.drafts[0]);
}

TEST(PromptedProcessor, StopReasons)
{
    struct Case {
        StopReason reason;
        QString expected;
    };
    // Running into the token limit keeps the answer as it is; only a full context gives back the
    // input text.
    const Case cases[] = {
        {StopReason::eogToken, QStringLiteral("  answer \n")}, // no stop words: returned exactly
        {StopReason::maxTokens, QStringLiteral("  answer \n")},
        {StopReason::contextFull, QStringLiteral("raw transcript")},
    };
    for (const Case& c : cases) {
        ScriptedGenerate generate;
        generate.pieces = {QStringLiteral("  answer \n")};
        generate.reason = c.reason;
        CapturedLog log;
        EXPECT_EQ(runPrompted(generate, modelWithStopWords(std::nullopt)), c.expected);
        // The "1 tokens" comes from the single scripted piece.
        if (c.reason == StopReason::contextFull) {
            EXPECT_TRUE(log.contains(QStringLiteral("Language model ran out of context after 1 tokens, so the result "
                                                    "was cut short. Falling back to raw transcription.")));
        }
    }
}

TEST(PromptedProcessor, FailuresAreNeverTheAnswer)
{
    // A generation that broke off with an error, and one that failed outright:
    // both fail, so the caller keeps the raw transcript.
    ScriptedGenerate broken;
    // The error marker arrives as ordinary streamed text, so only the stop reason shows that
    // "half" must not be used.
    broken.pieces = {QStringLiteral("half"), QStringLiteral("\n[ERROR DURING GENERATION]\n")};
    broken.reason = StopReason::error;
    EXPECT_THROW(runPrompted(broken, modelWithStopWords(std::nullopt)), VelmoLLMException);

    ScriptedGenerate failing;
    failing.fail = [](int, const QList<ChatMessage>&) { return VelmoLLMError::contextOverflow; };
    try {
        runPrompted(failing, modelWithStopWords(std::nullopt));
        FAIL() << "no error";
    } catch (const VelmoLLMException& error) {
        EXPECT_EQ(error.error(), VelmoLLMError::contextOverflow);
    }
}

QString runK4(ScriptedGenerate& generate, const QString& text, const Mode& mode = Mode{}, QStringList* shown = nullptr)
{
    K4MiniProcessor processor(generate.function());
    return finish(processor.process(text, mode, PromptContext{}, [shown](const QString& visible) {
        if (shown)
            shown->append(visible);
    }));
}

/// Sentences of about 60 characters up to `length` characters.
QString longText(qsizetype length)
{
    // A sentence is 54 characters with its trailing space. For 4831 characters the loop adds 90 of
    // them (4860) and `left` cuts the last one short. The four-digit number makes each sentence
    // distinct, which lets a test recognise where a piece came from.
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("This is sentence number %1 of a long dictated note. ").arg(i, 4, 10, QLatin1Char('0'));
    return text.left(length);
}

TEST(K4MiniProcessorTest, OnePieceBelowTheLimitAndSplitFromIt)
{
    for (const qsizetype length : {qsizetype(4830), qsizetype(4831)}) {
        ScriptedGenerate generate;
        generate.answer = [](const QList<ChatMessage>& messages) { return messages.last().content; };
        CapturedLog log;
        runK4(generate, longText(length));
        // N pieces have N - 1 cuts with one seam call each, so 4830 characters take one call and
        // 4831 take 2 + 1 = 3.
        EXPECT_EQ(generate.calls.size(), length < 4831 ? 1 : 3) << length; // two pieces and a seam
        if (length == 4831) {
            EXPECT_TRUE(log.contains(QStringLiteral("k4-mini: 4831 characters split into 2 pieces and 1 seam pieces")));
        }
    }
}

TEST(K4MiniProcessorTest, LoopingGuard)
{
    struct Case {
        int input;
        int output;
        bool raw;
    };
    // Below 200 input characters even 1000 characters of output are accepted. At 200, an output of
    // 300 still passes, while 301 counts as looping and the raw piece is returned.
    const Case cases[] = {{199, 1000, false}, {200, 300, false}, {200, 301, true}};
    for (const Case& c : cases) {
        ScriptedGenerate generate;
        generate.pieces = {QString(c.output, QLatin1Char('y'))};
        const QString piece(c.input, QLatin1Char('x'));
        EXPECT_EQ(runK4(generate, piece), c.raw ? piece : QString(c.output, QLatin1Char('y'))) << c.input;
    }
}

TEST(K4MiniProcessorTest, ContextFullKeepsTheRawPieceAndAnErrorFails)
{
    // As with the prompted processor, a full context discards "partial" and returns the input,
    // while an error stop reason throws.
    ScriptedGenerate full;
    full.pieces = {QStringLiteral("partial")};
    full.reason = StopReason::contextFull;
    EXPECT_EQ(runK4(full, QStringLiteral("the raw piece")), QStringLiteral("the raw piece"));

    ScriptedGenerate broken;
    broken.pieces = {QStringLiteral("\n[ERROR DURING GENERATION]\n")};
    broken.reason = StopReason::error;
    EXPECT_THROW(runK4(broken, QStringLiteral("the raw piece")), VelmoLLMException);
}

TEST(K4MiniProcessorTest, EnclosingQuotesAreRemoved)
{
    // Whitespace around the pair goes with it, and curly quotes count too. The third text starts
    // and ends with a quote, but those belong to two different pairs, so it stays whole.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" \"Hello there.\" "), QStringLiteral("Hello there.")},
        {QStringLiteral("\u201CHello there.\u201D"), QStringLiteral("Hello there.")},
        {QStringLiteral("\"A\" and \"B\""), QStringLiteral("\"A\" and \"B\"")},
        {QStringLiteral("She said \"hi\"."), QStringLiteral("She said \"hi\".")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(K4MiniProcessor::withoutEnclosingQuotes(input), expected) << input.toStdString();
}

TEST(K4MiniProcessorTest, StreamsWithThePrefixOfEarlierPiecesAndSendsADraft)
{
    ScriptedGenerate generate;
    // Only the first sentence carries "0000", so the piece that holds the start of the text
    // answers FIRST and the others SECOND.
    generate.answer = [](const QList<ChatMessage>& messages) {
        return messages.last().content.contains(QStringLiteral("0000")) ? QStringLiteral("FIRST")
                                                                        : QStringLiteral("SECOND");
    };
    QStringList shown;
    runK4(generate, longText(5000), Mode{}, &shown);
    ASSERT_EQ(shown.size(), 2); // seam pieces stream nothing
    EXPECT_EQ(shown[0], QStringLiteral("FIRST"));
    // Each report holds the finished earlier pieces, a space and the current one, so a display can
    // replace its text and need not append.
    EXPECT_EQ(shown[1], QStringLiteral("FIRST SECOND"));
    ASSERT_TRUE(generate.drafts[0]);
    EXPECT_FALSE(generate.drafts[0]->isEmpty());
}

TEST(K4MiniProcessorTest, SeamFailures)
{
    const QString text = longText(9000);
    // All pieces are generated before the first seam, so the index alone separates them: with four
    // pieces, calls 0 to 3 are pieces and calls from 4 on are seams.
    auto seamCall = [](const QList<ChatMessage>&, int call, int pieces) { return call >= pieces; };
    {
        ScriptedGenerate generate;
        generate.answer = [](const QList<ChatMessage>& messages) { return messages.last().content; };
        generate.fail = [&](int call, const QList<ChatMessage>& m) -> std::optional<VelmoLLMError> {
            return seamCall(m, call, 4) ? std::optional(VelmoLLMError::decodeFailed) : std::nullopt;
        };
        CapturedLog log;
        // A failed seam costs only the blending; the pieces on both sides are already done and are
        // joined as they are.
        EXPECT_FALSE(runK4(generate, text).isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("k4-mini: 0 cuts blended from seam pieces, 3 joined plainly")));
        EXPECT_TRUE(
            log.contains(QStringLiteral("k4-mini: seam piece 0 failed, joining that cut plainly: decodeFailed")));
    }
    {
        ScriptedGenerate generate;
        generate.answer = [](const QList<ChatMessage>& messages) { return messages.last().content; };
        generate.fail = [&](int call, const QList<ChatMessage>& m) -> std::optional<VelmoLLMError> {
            // Cancellation must not take the plain-join path, or a cancelled run would still
            // deliver text.
            return seamCall(m, call, 4) ? std::optional(VelmoLLMError::cancelled) : std::nullopt;
        };
        try {
            runK4(generate, text);
            FAIL() << "a cancelled seam piece was joined plainly";
        } catch (const VelmoLLMException& error) {
            EXPECT_EQ(error.error(), VelmoLLMError::cancelled);
        }
    }
}

} // namespace
} // namespace velm::test
