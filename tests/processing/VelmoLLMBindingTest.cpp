// The local runner binding over the native runner with a scripted model:
// loading, streaming on the main thread, cancellation, one generation at a
// time, release during a generation.
#include "ProcessingTestHelpers.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include "processing/VelmoLLM.h"
#include "processing/VelmoLLMError.h"

#include "ScriptedModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace velm::test {
namespace {

using velmollm::Token;
using velmollm::testing::Script;
using velmollm::testing::ScriptedModel;
using velmollm::testing::ScriptedModelFactory;

// Unwraps the runner error from a finished completion. The pointer must not be null, since
// rethrowing a null one is undefined; a test that expects an error but gets none breaks here
// rather than at its EXPECT.
VelmoLLMError errorOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VelmoLLMException& failure) {
        return failure.error();
    } catch (...) {
    }
    return VelmoLLMError::continuationAlreadyResumed; // not a runner error
}

// Gives each test a dummy model file and a script that the factory shares. Tests change the script
// through the shared pointer, so the factory sees the new behaviour. script is declared before
// factory because members are built in that order and the factory takes it.
class VelmoLLMBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        modelPath = folder.path() + QStringLiteral("/model.gguf");
        QFile file(modelPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("scripted");
    }

    /// Answers `answer` after the prompt's last line feed, then ends.
    void answer(const QString& text)
    {
        const std::vector<Token> tokens = ScriptedModel::tokensOf(text.toStdString());
        script->next = [tokens](std::span<const Token> context) {
            // Counts the tokens after the last line feed, which is how many of the answer are
            // already out, and uses that as the index of the next one. Right after the line feed
            // the count is 0 and gives the first token; after "Hi" it is 2 and gives the third.
            // The text must not contain a line feed itself, or the count would start over.
            std::size_t since = 0;
            for (auto it = context.rbegin(); it != context.rend() && *it != ScriptedModel::tokenOf("\n"); ++it)
                ++since;
            return since < tokens.size() ? tokens[since] : ScriptedModel::kEnd;
        };
    }
    void endless()
    {
        // Never yields the end token, so only a cancel, a release or a limit in the runner stops
        // it. The 1 ms pause per decode leaves the test time to step in.
        script->next = [](std::span<const Token>) { return ScriptedModel::tokenOf("z"); };
        script->beforeDecode = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    }
    void load(VelmoLLM& runner)
    {
        // Loading finishes through the event loop, so it is waited for rather than checked at
        // once.
        auto loading = start(runner.loadModel(modelPath));
        ASSERT_TRUE(waitUntil([&] { return loading->done; }));
        ASSERT_FALSE(loading->error);
        ASSERT_TRUE(runner.isModelLoaded());
    }

    TempDir folder;
    QString modelPath;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    ScriptedModelFactory factory{script};
};

TEST_F(VelmoLLMBinding, WithoutAModel)
{
    VelmoLLM runner;
    auto loading = start(runner.loadModel(folder.path() + QStringLiteral("/missing.gguf")));
    ASSERT_TRUE(waitUntil([&] { return loading->done; }));
    // A missing file surfaces as contextCreationFailed, and the runner stays usable: the calls
    // below each return an error of their own.
    EXPECT_EQ(errorOf(loading->error), VelmoLLMError::contextCreationFailed);
    EXPECT_FALSE(runner.isModelLoaded());
    auto counting = start(runner.countTokens(QStringLiteral("abc")));
    ASSERT_TRUE(waitUntil([&] { return counting->done; }));
    // Without a model, counting and generating fail differently: tokenizationFailed here,
    // notInitialized for the generation.
    EXPECT_EQ(errorOf(counting->error), VelmoLLMError::tokenizationFailed);
    auto generating =
        start(runner.generateFromMessages({{QStringLiteral("user"), QStringLiteral("hi")}}, std::nullopt, {}, {}));
    ASSERT_TRUE(waitUntil([&] { return generating->done; }));
    EXPECT_EQ(errorOf(generating->error), VelmoLLMError::notInitialized);
}

TEST_F(VelmoLLMBinding, StreamsOnTheMainThreadAndCompletes)
{
    answer(QStringLiteral("Hi there"));
    VelmoLLM runner;
    load(runner);
    QStringList fullTexts;
    bool offMain = false;
    std::optional<GenerationResult> completed;
    auto result = std::make_shared<GenerationResult>();
    // All state comes in as parameters, since the lambda object is gone once start() returns. The
    // result goes out through a shared pointer that the coroutine and the test both hold.
    auto generating = start([](VelmoLLM& r, QStringList& texts, bool& off, std::optional<GenerationResult>& done,
                               std::shared_ptr<GenerationResult> out) -> QCoro::Task<> {
        VelmoLLM::UpdateCallback onUpdate = [&texts, &off](const QString& full, const QString&) {
            // Stays true once set, so a single update on a wrong thread is enough to fail the
            // test.
            off = off || QThread::currentThread() != QCoreApplication::instance()->thread();
            texts.append(full);
        };
        std::function<void(const GenerationResult&)> onComplete = [&done](const GenerationResult& g) { done = g; };
        QCoro::Task<GenerationResult> task = r.generateFromMessages({{QStringLiteral("user"), QStringLiteral("Hello")}},
                                                                    std::nullopt, onUpdate, onComplete);
        *out = co_await std::move(task);
    }(runner, fullTexts, offMain, completed, result));
    ASSERT_TRUE(waitUntil([&] { return generating->done; }));
    ASSERT_FALSE(generating->error);
    EXPECT_EQ(result->text, QStringLiteral("Hi there"));
    EXPECT_EQ(result->stopReason, StopReason::eogToken);
    EXPECT_FALSE(offMain);
    // One update for each character of "Hi there", spaces included. The first argument is the
    // whole text so far, not the new piece, so it grows from "H" to the full answer.
    ASSERT_EQ(fullTexts.size(), 8);
    EXPECT_EQ(fullTexts.first(), QStringLiteral("H"));
    EXPECT_EQ(fullTexts.last(), QStringLiteral("Hi there"));
    ASSERT_TRUE(completed);
    // The callback and the awaited task must report the same result, not just the same text.
    EXPECT_EQ(*completed, *result);

    auto counting = start(runner.countTokens(QStringLiteral("abc")));
    ASSERT_TRUE(waitUntil([&] { return counting->done; }));
    EXPECT_FALSE(counting->error);
}

TEST_F(VelmoLLMBinding, OneGenerationAtATimeAndCancel)
{
    endless();
    VelmoLLM runner;
    load(runner);
    bool completed = false;
    int updates = 0;
    auto first = start(runner.generateFromMessages(
        {{QStringLiteral("user"), QStringLiteral("go")}}, std::nullopt,
        [&updates](const QString&, const QString&) { ++updates; },
        [&completed](const GenerationResult&) { completed = true; }));
    // Updates prove that the first generation is really running, so the second call meets a busy
    // runner.
    ASSERT_TRUE(waitUntil([&] { return updates > 3; }));
    auto second = start(runner.generateCompletion(QStringLiteral("again"), {}, {}));
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    // The second request is refused, not queued, and the first one keeps running until it is
    // cancelled.
    EXPECT_EQ(errorOf(second->error), VelmoLLMError::alreadyGenerating);
    runner.cancelGeneration();
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_EQ(errorOf(first->error), VelmoLLMError::cancelled);
    // A cancelled generation ends through its error alone; onComplete is not called.
    EXPECT_FALSE(completed);

    // The prompt form: cancelled too, and a new generation is admitted after.
    auto prompt = start(runner.generateCompletion(QStringLiteral("go"), {}, {}));
    // This call has no update callback to watch, so the test lets the loop run for 20 ms before it
    // cancels.
    spinFor(20);
    runner.cancelGeneration();
    ASSERT_TRUE(waitUntil([&] { return prompt->done; }));
    EXPECT_EQ(errorOf(prompt->error), VelmoLLMError::cancelled);
}

TEST_F(VelmoLLMBinding, GenerateCompletionReturnsTheFinalText)
{
    const std::vector<Token> tokens = ScriptedModel::tokensOf("done");
    // The raw prompt "q<go>" holds no line feed, which answer() would need to count from, so this
    // test uses a different script.
    script->next = velmollm::testing::answerAfterGo(tokens);
    VelmoLLM runner;
    load(runner);
    QString completedWith;
    auto text = std::make_shared<QString>();
    auto generating = start([](VelmoLLM& r, QString& done, std::shared_ptr<QString> out) -> QCoro::Task<> {
        std::function<void(const QString&)> onComplete = [&done](const QString& t) { done = t; };
        QCoro::Task<QString> task = r.generateCompletion(QStringLiteral("q<go>"), {}, onComplete);
        *out = co_await std::move(task);
    }(runner, completedWith, text));
    ASSERT_TRUE(waitUntil([&] { return generating->done; }));
    ASSERT_FALSE(generating->error);
    EXPECT_EQ(*text, QStringLiteral("done"));
    EXPECT_EQ(completedWith, QStringLiteral("done"));
}

TEST_F(VelmoLLMBinding, ReleasedDuringAGeneration)
{
    // The model must still be producing when the runner goes away, so the script may not end by
    // itself.
    endless();
    auto runner = std::make_unique<VelmoLLM>();
    load(*runner);
    int updates = 0;
    auto generating =
        start(runner->generateFromMessages({{QStringLiteral("user"), QStringLiteral("go")}}, std::nullopt,
                                           [&updates](const QString&, const QString&) { ++updates; }, {}));
    ASSERT_TRUE(waitUntil([&] { return updates > 2; }));
    runner.reset(); // cancels and waits for the native worker before freeing
    // The completion is held by the test, not the runner, so it can still be waited on after the
    // reset. The pending call has to finish with an error instead of hanging.
    ASSERT_TRUE(waitUntil([&] { return generating->done; }));
    // Unlike cancelGeneration(), which gives cancelled, releasing the runner reports unknownError.
    EXPECT_EQ(errorOf(generating->error), VelmoLLMError::unknownError);
}

} // namespace
} // namespace velm::test
