/*
 * Checks the step that turns a finished transcript into the text that is inserted, with a cloud
 * model, a local model or none. Each full run starts at handleTranscriptionComplete on a
 * CompletionRig, whose environment supplies mode, models and session and collects pastes, stored
 * results and state. The test then plays the model itself, through the handlers ScriptedCloud kept
 * or the coroutine ScriptedRunner returns. The rule behind most cases is that a failed, empty or
 * late answer still inserts the raw transcript. Time limits run on a clock the test moves by hand.
 */
#include "CompletionFakes.h"
#include "UtilTestHelpers.h"
#include "processing/VelmoLLMError.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/NotificationNames.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace velm;
using namespace std::chrono_literals;

namespace {

Model languageModel(const QString& id, EngineType engine)
{
    Model model;
    model.id = id;
    model.engine = engine;
    return model;
}

Mode languageModelMode(const QString& modelID, ModeType type = ModeType::message)
{
    Mode mode;
    mode.key = QStringLiteral("lm");
    mode.type = type;
    mode.languageModelID = modelID;
    return mode;
}

/// A cloud client the test answers by hand.
struct ScriptedCloud {
    QString prompt;
    // Empty until the first request arrives, and replaced by a later one. Tests wait for `calls`
    // to reach 1 before using them, since calling an empty std::function throws.
    CloudCompletionHandlers handlers;
    // A copy of the request's token shares its stop state, so the test can see whether the stage
    // has ended the request.
    std::stop_token stop;
    int calls = 0;
    void attach(test::FakeCompletionEnvironment& environment)
    {
        // The lambda keeps a pointer to this object, so the object must stay where it is once
        // attached.
        environment.cloud = [this](const QString& sent, CloudCompletionHandlers given, std::stop_token token) {
            ++calls;
            prompt = sent;
            handlers = std::move(given);
            stop = token;
        };
    }
};

bool completed(test::CompletionRig& rig)
{
    return rig.environment.state == RecordingState::complete;
}

} // namespace

TEST(LanguageModelStage, WithoutAModelOrTextTheTranscriptGoesOnAtOnce)
{
    struct Case {
        const char* name;
        Mode mode;
        QString transcript;
    };
    Mode voice;
    voice.type = ModeType::voice;
    // The voice mode names a model that exists, so it is the mode's type, not a missing model,
    // that keeps the cloud from being called.
    voice.languageModelID = QStringLiteral("gpt");
    const std::vector<Case> cases{
        {"voice mode", voice, QStringLiteral("plain words")},
        {"empty transcript", languageModelMode(QStringLiteral("gpt")), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CompletionRig rig;
        ScriptedCloud cloud;
        cloud.attach(rig.environment);
        rig.environment.models = {languageModel(QStringLiteral("gpt"), EngineType::cloud)};
        rig.environment.mode = c.mode;
        rig.environment.resultText = c.transcript;
        rig.environment.session = DictationSessionInfo{};
        // Set beforehand so that the check below proves the stage clears it.
        rig.state.recordingActiveType = ApplicationState::RecordingType::toggle;
        int recordingComplete = 0;
        rig.bus.addObserver(notifications::recordingComplete, nullptr, [&](auto&) { ++recordingComplete; });

        rig.stage.handleTranscriptionComplete(rig.environment.resultText);

        EXPECT_TRUE(completed(rig)); // handed on in the callback itself
        EXPECT_EQ(rig.environment.resultText, c.transcript);
        EXPECT_FALSE(rig.state.recordingActiveType.has_value());
        // The notification is counted after some loop turns, so one that is queued has time to
        // arrive and a second one would be noticed.
        test::spinFor(20);
        EXPECT_EQ(recordingComplete, 1);
        EXPECT_EQ(cloud.calls, 0);
        EXPECT_TRUE(rig.environment.stored.empty());
    }
}

TEST(LanguageModelStage, AnswerOfTheVoiceModelsRequestIsNotAskedAgain)
{
    // The request that made the transcript also covered the language model. With an answer, that
    // answer becomes the result; without one, the raw words do. In neither case is the cloud
    // asked, although the mode's model is available.
    for (const std::optional<QString>& llmResult :
         {std::optional<QString>(QStringLiteral("Server answer.")), std::optional<QString>()}) {
        test::CompletionRig rig;
        ScriptedCloud cloud;
        cloud.attach(rig.environment);
        rig.environment.models = {languageModel(QStringLiteral("gpt"), EngineType::cloud)};
        rig.environment.mode = languageModelMode(QStringLiteral("gpt"));
        rig.environment.bundled = true;
        rig.environment.session = DictationSessionInfo{true, llmResult};
        rig.environment.resultText = QStringLiteral("raw words");

        rig.stage.handleTranscriptionComplete(rig.environment.resultText);
        ASSERT_TRUE(test::waitUntil([&] { return completed(rig); }));
        EXPECT_EQ(rig.environment.resultText, llmResult.value_or(QStringLiteral("raw words")));
        EXPECT_EQ(cloud.calls, 0);
        EXPECT_TRUE(rig.environment.stored.empty()) << "nothing is stored again";
    }
}

TEST(LanguageModelStage, UnknownModelFallsBackWithOneLineAndNoReport)
{
    test::LogCapture log;
    test::CrashReports reports;
    test::CompletionRig rig;
    // No models are set up in the environment, so the lookup of this id finds nothing.
    rig.environment.mode = languageModelMode(QStringLiteral("gone"));
    rig.environment.resultText = QStringLiteral("raw words");
    rig.environment.session = DictationSessionInfo{};

    rig.stage.handleTranscriptionComplete(rig.environment.resultText);
    ASSERT_TRUE(test::waitUntil([&] { return completed(rig); }));
    EXPECT_EQ(rig.environment.resultText, QStringLiteral("raw words"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Language model not found for ID: gone \u2014 falling back to raw "
                                                 "transcription"))
                  .size(),
              1);
    // A missing model is treated as a normal fallback: it is logged once but not sent as a crash
    // report, unlike a failed cloud request.
    EXPECT_TRUE(reports.reports().empty());
    EXPECT_TRUE(rig.environment.stored.empty());
}

TEST(LanguageModelStage, CloudAnswerIsInsertedAndStoredWithPromptAndTime)
{
    qint64 clock = 1'000'000;
    // The stage reads this clock instead of real time, so the stored duration depends on nothing
    // but the steps added below.
    test::CompletionRig rig({120000, 0, [&] { return clock; }});
    ScriptedCloud cloud;
    cloud.attach(rig.environment);
    rig.environment.models = {languageModel(QStringLiteral("gpt"), EngineType::cloud)};
    rig.environment.mode = languageModelMode(QStringLiteral("gpt"));
    rig.environment.resultText = QStringLiteral("um so the meeting is at noon");
    rig.environment.session = DictationSessionInfo{};
    // An empty text field has the focus, which gives the answer somewhere to be pasted.
    rig.environment.element = test::focusedElement(QStringLiteral("AXTextField"), QString(), 0);

    rig.stage.handleTranscriptionComplete(rig.environment.resultText);
    ASSERT_TRUE(test::waitUntil([&] { return cloud.calls == 1; }));
    EXPECT_TRUE(cloud.prompt.contains(QStringLiteral("um so the meeting is at noon")));

    clock += 300;
    // Reasoning is removed from partial output too, so the user sees "The meet" and not the think
    // block.
    cloud.handlers.onDelta(QStringLiteral("<think>hmm</think>The meet"));
    EXPECT_EQ(rig.environment.state, RecordingState::printing);
    EXPECT_EQ(rig.environment.resultText, QStringLiteral("The meet"));
    clock += 200;
    cloud.handlers.onComplete(QStringLiteral("<think>hmm</think>The meeting is at noon."));

    EXPECT_EQ(rig.environment.resultText, QStringLiteral("The meeting is at noon."));
    ASSERT_EQ(rig.environment.pastes.size(), 1u);
    EXPECT_EQ(rig.environment.pastes[0].text, QStringLiteral("The meeting is at noon."));
    ASSERT_EQ(rig.environment.stored.size(), 1u);
    // The stored prompt is the exact text the client received, not one rebuilt afterwards.
    EXPECT_EQ(rig.environment.stored[0].prompt, cloud.prompt);
    // 300 ms up to the first delta plus 200 ms up to the completion: the time covers the whole
    // request.
    EXPECT_EQ(rig.environment.stored[0].ms, 500);

    // Whatever the client still says afterwards changes nothing.
    cloud.handlers.onError(QStringLiteral("Request failed with status code 500"));
    cloud.handlers.onDelta(QStringLiteral("late"));
    EXPECT_EQ(rig.environment.pastes.size(), 1u);
    EXPECT_EQ(rig.environment.state, RecordingState::complete);
}

TEST(LanguageModelStage, FailedOrEmptyCloudAnswerInsertsTheRawTranscript)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedCloud&)> answer;
        int reportCode;
        const char* logLine;
    };
    const std::vector<Case> cases{
        {"request failed",
         [](ScriptedCloud& cloud) { cloud.handlers.onError(QStringLiteral("Request failed with status code 502")); }, 0,
         "Cloud language model failed, falling back to raw transcription: Request failed with status code 502"},
        {"empty answer", [](ScriptedCloud& cloud) { cloud.handlers.onComplete(QStringLiteral("  \n")); }, 0,
         "Cloud language model returned no text, falling back to raw transcription"},
        {"only reasoning", [](ScriptedCloud& cloud) { cloud.handlers.onComplete(QStringLiteral("<think>x</think>")); },
         0, "Cloud language model returned no text, falling back to raw transcription"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        test::CrashReports reports;
        test::CompletionRig rig;
        ScriptedCloud cloud;
        cloud.attach(rig.environment);
        rig.environment.models = {languageModel(QStringLiteral("gpt"), EngineType::cloud)};
        rig.environment.mode = languageModelMode(QStringLiteral("gpt"));
        rig.environment.resultText = QStringLiteral("the raw words");
        rig.environment.session = DictationSessionInfo{};

        rig.stage.handleTranscriptionComplete(rig.environment.resultText);
        ASSERT_TRUE(test::waitUntil([&] { return cloud.calls == 1; }));
        c.answer(cloud);

        // Checked without turning the loop: the fallback is pasted inside the handler call itself.
        ASSERT_EQ(rig.environment.pastes.size(), 1u);
        EXPECT_EQ(rig.environment.pastes[0].text, QStringLiteral("the raw words"));
        EXPECT_TRUE(rig.environment.stored.empty());
        EXPECT_EQ(log.linesContaining(QLatin1String(c.logLine)).size(), 1);
        // Here an empty answer is reported as well as a failed request. For a local model an empty
        // answer is just logged.
        ASSERT_EQ(reports.reports().size(), 1u);
        EXPECT_EQ(reports.reports()[0].domain, QStringLiteral("CloudLLM"));
        EXPECT_EQ(reports.reports()[0].code, c.reportCode);
        // The transcript is private speech, so the log may name the failure but must not repeat
        // the words.
        EXPECT_TRUE(log.linesContaining(QStringLiteral("the raw words")).isEmpty()) << "no text in the log";
    }
}

TEST(LanguageModelStage, CloudWatchdogCountsFromTheLastDelta)
{
    test::LogCapture log;
    test::CrashReports reports;
    qint64 clock = 0;
    // The first value is the limit in milliseconds, so the request may stay silent for 120
    // seconds.
    test::CompletionRig rig({120000, 2, [&] { return clock; }});
    ScriptedCloud cloud;
    cloud.attach(rig.environment);
    rig.environment.models = {languageModel(QStringLiteral("gpt"), EngineType::cloud)};
    rig.environment.mode = languageModelMode(QStringLiteral("gpt"));
    rig.environment.resultText = QStringLiteral("slow words");
    rig.environment.session = DictationSessionInfo{};

    rig.stage.handleTranscriptionComplete(rig.environment.resultText);
    ASSERT_TRUE(test::waitUntil([&] { return cloud.calls == 1; }));

    // A delta every 100 seconds keeps the answer alive for ever.
    for (int step = 0; step < 5; ++step) {
        // The clock moves first and the loop turns before the delta comes, so the watchdog can
        // look while 100 seconds have passed since the last sign of life. Over five steps that
        // makes 500 seconds, far beyond the limit if it were counted from the start.
        clock += 100'000;
        test::spinFor(10);
        cloud.handlers.onDelta(QStringLiteral("part %1").arg(step));
    }
    EXPECT_FALSE(completed(rig));
    // One second short of the limit, so neither the fallback nor the stop may have happened yet.
    clock += 119'000;
    test::spinFor(20);
    EXPECT_FALSE(completed(rig));
    EXPECT_FALSE(cloud.stop.stop_requested());

    clock += 1'000; // 120 seconds after the last delta
    ASSERT_TRUE(test::waitUntil([&] { return completed(rig); }));
    // Partial text had already been shown, but the time-out puts the whole raw transcript in its
    // place.
    EXPECT_EQ(rig.environment.resultText, QStringLiteral("slow words"));
    EXPECT_TRUE(cloud.stop.stop_requested()) << "the request is ended";
    EXPECT_EQ(log.linesContaining(QStringLiteral("Cloud language model timed out \u2014 falling back")).size(), 1);
    ASSERT_EQ(reports.reports().size(), 1u);
    // A time-out has its own code, which sets it apart from failed and empty answers with code 0.
    EXPECT_EQ(reports.reports()[0].code, 2);
    EXPECT_EQ(reports.reports()[0].description, QStringLiteral("Cloud LLM stage timed out"));

    // A completion after the time-out is ignored.
    cloud.handlers.onComplete(QStringLiteral("too late"));
    // The one paste is the raw transcript from the time-out. A second would put both texts into
    // the user's document.
    EXPECT_EQ(rig.environment.pastes.size(), 1u);
    EXPECT_EQ(rig.environment.pastes[0].text, QStringLiteral("slow words"));
}

namespace {

/// A local runner scripted per test; records what it was asked.
struct ScriptedRunner {
    // One entry for each generation, holding the draft it was given, if there was one. An empty
    // list therefore means the runner was not called.
    std::vector<std::optional<QString>> drafts;
    // Must be set before the stage runs, since the function below calls it without a check.
    std::function<QCoro::Task<GenerationResult>(std::function<void(const QString&)>)> answer;
    LocalGenerateFunction function()
    {
        return [this](QList<ChatMessage>, std::optional<QString> draft,
                      std::function<void(const QString&)> onPiece) -> QCoro::Task<GenerationResult> {
            // Recorded before the answer starts, so a generation that later throws is still seen.
            drafts.push_back(draft);
            auto answering = answer(std::move(onPiece));
            co_return co_await answering;
        };
    }
};

// Sends the first three characters as a partial piece, waits, then returns the full result: "Clean
// text." gives the piece "Cle" first. An empty text sends no piece. The arguments are taken by
// value so that they live in the coroutine's frame across the wait.
QCoro::Task<GenerationResult> answerWith(GenerationResult result, std::function<void(const QString&)> onPiece)
{
    if (onPiece && !result.text.isEmpty())
        onPiece(result.text.left(3));
    co_await QCoro::sleepFor(5ms);
    co_return result;
}

} // namespace

TEST(LanguageModelStage, LocalModelRunsUnderTheLeaseWithItsProcessor)
{
    // The two models differ in how they are asked: the first takes a draft and the second a
    // prompt. The lease, the loading and the storing are the same for both.
    for (const QString& id : {QStringLiteral("k4-mini"), QStringLiteral("qwen-local")}) {
        SCOPED_TRACE(id.toStdString());
        test::CompletionRig rig;
        ScriptedRunner runner;
        runner.answer = [](auto onPiece) {
            return answerWith({QStringLiteral("Clean text."), StopReason::eogToken, 3}, std::move(onPiece));
        };
        rig.environment.generate = runner.function();
        rig.environment.models = {languageModel(id, EngineType::ggml)};
        rig.environment.mode = languageModelMode(id);
        rig.environment.resultText = QStringLiteral("clean text");
        rig.environment.session = DictationSessionInfo{};

        // Someone else holds the runner first: the stage waits for it.
        test::waitForValue([](RunnerLeaseManager& leases) -> QCoro::Task<bool> {
            // Held under the name "x", which the release below has to repeat. Even at deferrable
            // priority the holder keeps its lease until it gives it back.
            auto acquire = leases.acquire(LocalRunner::velmoLLM, ProcessingPriority::deferrable, QStringLiteral("x"));
            co_await acquire;
            co_return true;
        }(rig.leases));
        rig.stage.handleTranscriptionComplete(rig.environment.resultText);
        // Long enough for the stage to reach the lease and, if it did not wait there, to start
        // generating.
        test::spinFor(30);
        EXPECT_TRUE(runner.drafts.empty()) << "no generation without the lease";
        rig.leases.release(LocalRunner::velmoLLM, QStringLiteral("x"));

        ASSERT_TRUE(test::waitUntil([&] { return completed(rig); }));
        EXPECT_EQ(rig.environment.resultText, QStringLiteral("Clean text."));
        // Exactly one load, and of the mode's model.
        EXPECT_EQ(rig.environment.loadedModels, QStringList{id});
        ASSERT_FALSE(runner.drafts.empty());
        // The small clean-up model drafts its answer for prompt lookup; prompted models do not.
        EXPECT_EQ(runner.drafts[0].has_value(), id == QLatin1String("k4-mini"));
        ASSERT_EQ(rig.environment.stored.size(), 1u);
        EXPECT_FALSE(rig.leases.lease(LocalRunner::velmoLLM).isHeld()) << "the lease was released";
    }
}

TEST(LanguageModelStage, LocalFailuresInsertTheRawTranscriptNeverTheError)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<GenerationResult>(std::function<void(const QString&)>)> answer;
        std::function<QCoro::Task<void>(Model)> load;
        bool reported;
        const char* logLine;
    };
    const auto failingLoad = [](Model) -> QCoro::Task<void> {
        // Suspends before throwing, so the error reaches the stage through the awaited task and
        // not from the call itself.
        co_await QCoro::sleepFor(1ms);
        throw VelmoLLMException(VelmoLLMError::modelLoadFailed);
    };
    const std::vector<Case> cases{
        {"generation broke off",
         [](auto onPiece) {
             // The error text is part of the result, and pieces of it have already gone out. The
             // stop reason marks the result as failed, so neither the half answer nor the error
             // line may be inserted.
             return answerWith({QStringLiteral("Half an answer\n[ERROR DURING GENERATION]\n"), StopReason::error, 4},
                               std::move(onPiece));
         },
         {},
         true,
         "Local language model failed after "},
        {"empty answer",
         [](auto onPiece) {
             return answerWith({QString(), StopReason::eogToken, 0}, std::move(onPiece));
         },
         {},
         false,
         "Local language model returned no text, falling back to raw transcription"},
        {"cancelled",
         [](auto) -> QCoro::Task<GenerationResult> {
             co_await QCoro::sleepFor(1ms);
             throw VelmoLLMException(VelmoLLMError::cancelled);
         },
         {},
         false,
         "Local language model cancelled, falling back to raw transcription"},
        {"model load failed",
         [](auto onPiece) {
             return answerWith({QStringLiteral("unused"), StopReason::eogToken, 1}, onPiece);
         },
         failingLoad, true, "Local language model failed after "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        test::CrashReports reports;
        test::CompletionRig rig;
        ScriptedRunner runner;
        runner.answer = c.answer;
        rig.environment.generate = runner.function();
        // Set for the load failure alone; the other cases pass an empty function.
        rig.environment.load = c.load;
        rig.environment.models = {languageModel(QStringLiteral("qwen-local"), EngineType::ggml)};
        rig.environment.mode = languageModelMode(QStringLiteral("qwen-local"));
        rig.environment.resultText = QStringLiteral("the raw words");
        rig.environment.session = DictationSessionInfo{};

        rig.stage.handleTranscriptionComplete(rig.environment.resultText);
        ASSERT_TRUE(test::waitUntil([&] { return completed(rig); }));
        // Gives a piece that is still queued the time to arrive. If the stage accepted it, the
        // state would go back from complete to printing.
        test::spinFor(20);
        ASSERT_EQ(rig.environment.pastes.size(), 1u);
        EXPECT_EQ(rig.environment.pastes[0].text, QStringLiteral("the raw words"));
        EXPECT_EQ(rig.environment.state, RecordingState::complete) << "no late partial output";
        EXPECT_TRUE(rig.environment.stored.empty());
        EXPECT_EQ(log.linesContaining(QLatin1String(c.logLine)).size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(reports.reports().size(), c.reported ? 1u : 0u);
        // The lease has to come back on the error paths too, or the next user of the runner would
        // wait for ever.
        EXPECT_FALSE(rig.leases.lease(LocalRunner::velmoLLM).isHeld()) << "the lease was released";
    }
}

TEST(LanguageModelStage, PartialOutputFollowsTheModeType)
{
    test::CompletionRig rig;
    // Starts from processing so that the change to printing can be seen.
    rig.environment.state = RecordingState::processing;
    Mode velm = languageModelMode(QStringLiteral("gpt"), ModeType::velm);
    // The text is cut off in the middle of the closing tag. The opening tag, the leading "think"
    // line, the reasoning block and the unfinished "</vl_resp" all go, which leaves "Hello the".
    rig.stage.showPartialLanguageModelOutput(
        QStringLiteral("<vl_response_content>think\n<think>plan</think>Hello the</vl_resp"), velm);
    EXPECT_EQ(rig.environment.resultText, QStringLiteral("Hello the"));
    EXPECT_EQ(rig.environment.state, RecordingState::printing);

    Mode realtime = languageModelMode(QStringLiteral("gpt"));
    // In this mode the text on show is the live transcript, so partial output of the language
    // model must not replace it.
    realtime.realtimeOutput = true;
    rig.stage.showPartialLanguageModelOutput(QStringLiteral("other text"), realtime);
    EXPECT_EQ(rig.environment.resultText, QStringLiteral("Hello the")) << "the realtime transcript stays";
}
