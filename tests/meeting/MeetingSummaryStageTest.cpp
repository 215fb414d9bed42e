// The summary stage end to end with a scripted local runner under the real
// runner lease.
#include "meeting/notes/MeetingSummaryStage.h"

#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "processing/LocalLanguageModelLoader.h"
#include "processing/RunnerLeaseManager.h"
#include "processing/VelmoLLM.h"
#include "processing/VelmoLLMError.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;
using namespace std::chrono_literals;

namespace {

/// One generation the runner plays: its pieces, a pause before each, and
/// how it ends.
struct Script {
    QStringList pieces;
    // The pause comes before each piece, so a script of 20 pieces at 40 ms plays for about 800 ms;
    // tests that interrupt a generation rely on that length.
    std::chrono::milliseconds interval = 5ms;
    StopReason stopReason = StopReason::eogToken;
};

// Stands in for the model. generate() replays the next script piece by piece, and cancel() raises
// a flag that generate() looks at after every pause. The public counters let a test tell how far a
// generation got and how often one was started.
class ScriptedRunner final : public SummaryLocalRunner {
public:
    QCoro::Task<int> countTokens(QString text) override
    {
        // A token is a run of non-space characters here, so "Ann: hello there\nBo: hi" counts as
        // 5. Skipping empty parts keeps blank lines and trailing breaks from adding to the count.
        co_return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
    }
    QCoro::Task<GenerationResult> generate(QList<ChatMessage> messages, PieceHandler onPiece) override
    {
        // Generation n plays script n, and once the list is used up the last script repeats. The
        // default argument is evaluated on every call, so the isEmpty() test is needed to keep
        // last() off an empty list; with no scripts the model answers with no pieces.
        const Script script = scripts.value(generations, scripts.isEmpty() ? Script{} : scripts.last());
        // Counted at the start, so a generation that is cancelled halfway still counts as one and
        // the next attempt moves on to the next script.
        ++generations;
        lastMessages = messages;
        // A cancel belongs to the generation it interrupted. Without this reset the second attempt
        // after stepping aside would throw at its first piece.
        m_cancelled = false;
        QString text;
        for (const QString& piece : script.pieces) {
            auto pause = QCoro::sleepFor(script.interval);
            co_await std::move(pause);
            // Checked after the pause and before delivery: the piece being waited for when the
            // cancel arrives is neither counted nor handed on.
            if (m_cancelled)
                throw VelmoLLMException(VelmoLLMError::cancelled);
            text += piece;
            ++piecesDelivered;
            // The handler gets the whole text so far first, then the new piece alone.
            onPiece(text, piece);
        }
        // The pieces stand for tokens in the reported count, whatever number of words each one
        // holds.
        co_return GenerationResult{text, script.stopReason, int(script.pieces.size())};
    }
    void cancel() override
    {
        // Does not interrupt the pause in progress; generate() throws when it next wakes, at most
        // one interval later.
        m_cancelled = true;
        ++cancels;
    }

    QList<Script> scripts;
    int generations = 0;
    int piecesDelivered = 0;
    int cancels = 0;
    QList<ChatMessage> lastMessages;

private:
    bool m_cancelled = false;
};

// Supplies CloudState with a mode that has no model and no instruction, so what a test sees comes
// from the request alone.
class NoActiveMode final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return ModeType::meeting; }
    std::optional<Model> activeLanguageModel() override { return std::nullopt; }
    QString systemInstructionForActiveMode() override { return {}; }
};

// Twelve lines of 13 words, 156 in all, even ones by Ann and odd ones by Bo. That is enough speech
// for the stage to call the model, and the failure tests compare the returned body with this same
// text.
QString longTranscript()
{
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("%1: we went through item %2 of the plan and agreed on it")
                     .arg(i % 2 ? "Bo" : "Ann")
                     .arg(i);
    return lines.join(u'\n');
}

class MeetingSummaryStageTest : public ::testing::Test {
protected:
    MeetingSummaryStageTest()
    {
        localModel.id = "local-notes";
        localModel.engine = EngineType::ggml;
        localModel.contextWindow = 30720;
        // Ends the last piece in the line-by-line test, where the expected notes no longer contain
        // it.
        localModel.stopWords = QStringList{"<|end|>"};
    }

    // Builds a new request each time, naming the fixture's local model. Completed lines are
    // appended to shown, which gathers the output of all runs in a test until the test clears it.
    MeetingSummaryStage::Request request()
    {
        MeetingSummaryStage::Request summary;
        summary.mode.type = ModeType::meeting;
        summary.mode.languageModelID = "local-notes";
        summary.mode.language = "en";
        summary.meetingTemplate = MeetingTemplate::builtIns().front();
        summary.transcript = longTranscript();
        summary.onCompletedLines = [this](const QString& lines) { shown << lines; };
        return summary;
    }
    MeetingSummaryOutput runStage(MeetingSummaryStage::Request summary)
    {
        return waitForValue(MeetingSummaryStage::run(std::move(summary), services));
    }

    // Members are initialised in declaration order, so the sources come first: cloud needs modes,
    // and services names runner, leases and cloud. Keep services last when adding to this list.
    Model localModel;
    ScriptedRunner runner;
    RunnerLeaseManager leases;
    NoActiveMode modes;
    CloudState cloud{CloudState::Dependencies{modes}};
    int loads = 0;
    QStringList lookedUp;
    QStringList shown;
    MeetingSummaryStage::Dependencies services{[this](const QString& id) -> std::optional<Model> {
                                                   // Every lookup is recorded, even one that finds
                                                   // nothing, so a test can show that the stage
                                                   // finished without asking for a model.
                                                   lookedUp << id;
                                                   // Reads localModel at the time of the lookup. A test
                                                   // may therefore change its id or context window
                                                   // after the fixture is built and the next run will
                                                   // see it.
                                                   if (id == localModel.id)
                                                       return localModel;
                                                   return std::nullopt;
                                               },
                                               runner, leases,
                                               [this](Model) -> QCoro::Task<> {
                                                   // Loads nothing and just counts, which shows how
                                                   // often the stage asked for the model to be made
                                                   // ready.
                                                   ++loads;
                                                   co_return;
                                               },
                                               cloud};
};

} // namespace

TEST_F(MeetingSummaryStageTest, LocalModelWritesCleanedNotesLineByLine)
{
    LogCapture log;
    // The title is split over two pieces on purpose. The expected notes show each cleaning step:
    // the think block goes, "Summary: " is dropped and "pricing" capitalised, the empty "## Risks"
    // section disappears, and "Ann: to send" turns into "@Ann send".
    runner.scripts = {{{"<think>plan</think>", "# Summary: Acme", ": pricing review\n", "We agreed.\n\n",
                        "## Risks\n\n", "## Action items\n", "- [ ] Ann: to send the deck<|end|>\n"}}};
    const MeetingSummaryOutput output = runStage(request());

    EXPECT_TRUE(output.succeeded);
    EXPECT_TRUE(output.failureReason.isEmpty());
    EXPECT_EQ(output.generatedTitle, "Acme: Pricing review");
    EXPECT_EQ(output.title, "Acme: Pricing review");
    EXPECT_EQ(output.summaryBody, "We agreed.\n\n## Action items\n- [ ] @Ann send the deck");
    // The raw response is the cleaned text as well; it differs from the body by still having the
    // title line.
    EXPECT_EQ(output.rawResponse, "# Acme: Pricing review\nWe agreed.\n\n## Action items\n- [ ] @Ann send the deck");
    ASSERT_TRUE(output.languageModel);
    EXPECT_EQ(output.languageModel->id, "local-notes");
    EXPECT_TRUE(output.prompt.startsWith("[system]\nYou are a note taker"));
    EXPECT_TRUE(output.prompt.contains("\n\n[user]\n"));
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(leases.lease(LocalRunner::velmoLLM).isHeld());
    ASSERT_FALSE(shown.isEmpty());
    // Though the title came in two pieces, it is shown once and whole, because the callback gets
    // completed lines.
    EXPECT_EQ(shown.first(), "# Acme: Pricing review");
    EXPECT_FALSE(shown.last().contains("<think>"));
    EXPECT_EQ(log->count("[MeetingSummary] model=local-notes "), 1);
    EXPECT_EQ(log->count("stop=eogToken"), 1);
}

// The notes are stored as a transcript is: every kind of line break one
// line feed, no bidirectional override or other control character.
TEST_F(MeetingSummaryStageTest, NotesKeepOneKindOfLineBreakAndNoControlCharacters)
{
    // The same notes twice: with line feeds only, and with every other kind
    // of line break, bidirectional overrides and an escape in them.
    runner.scripts = {{{"# Summary: Acme", ": pricing review\n", "We agreed.\n\n", "## Risks\n\n", "## Action items\n",
                        "- [ ] Ann: to send the deck[0m<|end|>\n"}},
                      {{"# Summary: Acme", ": pricing review\r\n", "We agreed.\u000B\u000C", "## Risks\u0085\u2028",
                        "## Action items\u2029", "- [ ] Ann: to send the \u202Edeck\u202C\u001B[0m<|end|>\r\n"}}};
    // The first run plays the plain script and the second the one with odd breaks, as the runner
    // picks scripts by its generation count. The plain text has "[0m" in it because only the
    // escape character is removed, not the visible rest of that sequence.
    const MeetingSummaryOutput plain = runStage(request());
    // Leaves just the second run's lines for the character check below.
    shown.clear();
    const MeetingSummaryOutput output = runStage(request());
    ASSERT_TRUE(plain.succeeded);
    ASSERT_TRUE(output.succeeded);
    EXPECT_EQ(output.summaryBody.toStdString(), plain.summaryBody.toStdString());
    EXPECT_EQ(output.rawResponse.toStdString(), plain.rawResponse.toStdString());
    EXPECT_EQ(output.title, plain.title);
    ASSERT_FALSE(shown.isEmpty());
    // as_const keeps the loop from detaching the shared Qt list. The check lets the line feed
    // through as the one character below 0x20, so a leftover carriage return or tab fails too.
    for (const QString& lines : std::as_const(shown))
        for (const QChar c : lines)
            EXPECT_TRUE(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x202E && c.unicode() != 0x202C &&
                                        c.unicode() != 0x2028 && c.unicode() != 0x2029 && c.unicode() != 0x85))
                << "U+" << std::hex << int(c.unicode()) << " shown";
}

TEST_F(MeetingSummaryStageTest, RepeatingModelIsCutByTheWatcher)
{
    LogCapture log;
    Script looping;
    // One title and 50 equal bullets, 51 pieces in all.
    looping.pieces << "# Acme: Weekly sync\n";
    for (int i = 0; i < 50; ++i)
        looping.pieces << "- The budget for the fair was approved\n";
    runner.scripts = {looping};
    const MeetingSummaryOutput output = runStage(request());
    // Being cut for repetition counts as success: the line is kept once and the notes are used.
    EXPECT_TRUE(output.succeeded);
    EXPECT_EQ(output.summaryBody, "- The budget for the fair was approved");
    // Fewer than 10 of 51 pieces shows that the generation was really stopped, not left to finish
    // and trimmed afterwards.
    EXPECT_LT(runner.piecesDelivered, 10);
    EXPECT_EQ(log->count("stop=repetition"), 1);
}

TEST_F(MeetingSummaryStageTest, InteractiveWaiterMakesItStepAsideAndStartOver)
{
    LogCapture log;
    Script slow;
    slow.pieces << "# Acme: Plan\n";
    for (int i = 0; i < 20; ++i)
        slow.pieces << QStringLiteral("first attempt line %1\n").arg(i);
    // The first attempt would take 21 pieces at 40 ms, about 840 ms, which leaves dictation ample
    // time to ask for the runner in the middle of it.
    slow.interval = 40ms;
    Script second{{"# Acme: Plan\n", "Second attempt.\n"}, 5ms};
    runner.scripts = {slow, second};

    bool dictationHeld = false;
    // -1 would also pass the "less than 21" check below, so dictationHeld is what proves that
    // dictation got its turn.
    int piecesWhenDictationGotIt = -1;
    // Dictation asks for the runner once the summary is generating.
    auto dictation = [&]() -> QCoro::Task<> {
        // Waiting for the first piece makes sure that the summary already holds the lease. Asking
        // sooner could give dictation the free runner, and nothing would have to step aside.
        while (runner.piecesDelivered == 0) {
            auto poll = QCoro::sleepFor(5ms);
            co_await std::move(poll);
        }
        auto acquiring = leases.acquire(LocalRunner::velmoLLM, ProcessingPriority::interactive, "dictation");
        co_await std::move(acquiring);
        dictationHeld = true;
        piecesWhenDictationGotIt = runner.piecesDelivered;
        // Keeps the lease for a while, so the requeued summary has to wait for the release before
        // its second attempt.
        auto work = QCoro::sleepFor(50ms);
        co_await std::move(work);
        leases.release(LocalRunner::velmoLLM, "dictation");
    };
    // The coroutine reads its captures through the lambda object, so the lambda stays a named
    // local that outlives it. It runs up to its first sleep here and goes on once runStage() turns
    // the event loop.
    auto dictationTask = dictation();
    const MeetingSummaryOutput output = runStage(request());

    EXPECT_TRUE(dictationHeld);
    EXPECT_LT(piecesWhenDictationGotIt, 21);
    EXPECT_EQ(runner.generations, 2);
    // The model is loaded again for the second attempt, since another user may have had the runner
    // in between.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(log->count("[MeetingSummary] stepped aside for interactive local-model work, requeued"), 1);
    EXPECT_TRUE(output.succeeded);
    EXPECT_EQ(output.summaryBody, "Second attempt.");
    // What the first attempt showed is not shown again.
    EXPECT_EQ(shown.count("# Acme: Plan"), 1);
}

TEST_F(MeetingSummaryStageTest, CancellationStopsTheGenerationAndKeepsTheTranscript)
{
    LogCapture log;
    Script slow;
    for (int i = 0; i < 20; ++i)
        slow.pieces << QStringLiteral("line %1\n").arg(i);
    slow.interval = 50ms;
    runner.scripts = {slow};
    std::stop_source stop;
    // Fires inside runStage(), while its event loop runs. With a piece every 50 ms, 80 ms falls in
    // the second pause, far from the 1000 ms the whole script needs.
    QTimer::singleShot(80, [&stop] { stop.request_stop(); });
    auto summary = request();
    summary.cancel = stop.get_token();
    const MeetingSummaryOutput output = runStage(summary);
    EXPECT_FALSE(output.succeeded);
    // A cancelled run hands back the transcript as both body and raw response and names no model.
    // Unlike a failure it leaves failureReason empty and logs no error.
    EXPECT_EQ(output.summaryBody, longTranscript());
    EXPECT_EQ(output.rawResponse, longTranscript());
    EXPECT_FALSE(output.languageModel);
    EXPECT_GE(runner.cancels, 1);
    EXPECT_LT(runner.piecesDelivered, 20);
    EXPECT_EQ(log->count("[MeetingSummary] cancelled"), 1);
    EXPECT_TRUE(output.failureReason.isEmpty());
    EXPECT_EQ(log->count("Meeting summary language model failed"), 0);
    EXPECT_FALSE(leases.lease(LocalRunner::velmoLLM).isHeld());
}

TEST_F(MeetingSummaryStageTest, FailuresKeepTheTranscriptAndSaySo)
{
    struct Case {
        const char* name;
        // Runs after the defaults are set and may change the request or the fixture itself.
        std::function<void(MeetingSummaryStage::Request&)> arrange;
        const char* logged;
    };
    const Case cases[] = {
        {"unknown model", [](auto& summary) { summary.mode.languageModelID = "gone"; },
         "Language model not found for ID: gone \u2014 meeting summary skipped"},
        {"runner error",
         [this](auto&) {
             // The text of a result that stops with an error serves as the reason, hence "failed:
             // partial" in the log.
             runner.scripts = {{{"partial"}, 1ms, StopReason::error}};
         },
         "Meeting summary language model failed: partial"},
        // A context too small for any transcript: the model never sees an
        // empty meeting.
        {"prompt too long", [this](auto&) { localModel.contextWindow = 400; },
         "Meeting summary language model failed: meeting summary prompt is"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        LogCapture log;
        // Script and context window are set anew before arrange(), so one case's error script or
        // 400-token window does not leak into the next. The generation count need not be reset,
        // because past the end of the list the runner repeats the last script.
        runner.scripts = {{{"# T\n", "Body\n"}}};
        localModel.contextWindow = 30720;
        auto summary = request();
        entry.arrange(summary);
        // Passes a copy, so summary.transcript can still be compared below.
        const MeetingSummaryOutput output = runStage(summary);
        EXPECT_FALSE(output.succeeded);
        EXPECT_EQ(output.summaryBody, summary.transcript);
        // The prompt is filled in on failure too, even when no model was found.
        EXPECT_TRUE(output.prompt.startsWith("[system]\n"));
        EXPECT_EQ(output.processingTime, 0);
        EXPECT_FALSE(output.failureReason.isEmpty());
        EXPECT_EQ(log->count(QString::fromUtf8(entry.logged)), 1) << log.lines().join('\n').toStdString();
        EXPECT_FALSE(leases.lease(LocalRunner::velmoLLM).isHeld());
    }
}

TEST_F(MeetingSummaryStageTest, TooLittleSaidNeedsNoModel)
{
    auto summary = request();
    // Five words are too few to summarize. The stage answers with a fixed sentence before it looks
    // up a model, and the current title is kept with its outer spaces trimmed.
    summary.transcript = "Ann: hello there\nBo: hi";
    summary.currentTitle = "  Standup ";
    const MeetingSummaryOutput output = runStage(summary);
    EXPECT_TRUE(output.succeeded);
    EXPECT_EQ(output.summaryBody, "Not enough was said in this meeting to summarize.");
    EXPECT_EQ(output.title, "Standup");
    EXPECT_TRUE(lookedUp.isEmpty());
    EXPECT_EQ(runner.generations, 0);

    // The user's own notes make up for the short transcript: the same request now reaches the
    // model.
    summary.notes = "Call Bo back";
    runner.scripts = {{{"# Acme: Callback\n", "Call Bo.\n"}}};
    EXPECT_EQ(runStage(summary).summaryBody, "Call Bo.");
}

TEST_F(MeetingSummaryStageTest, SmallLocalModelGetsATopicsPassFirst)
{
    // The model and the request must both carry this id, as the fixture's lookup compares the two.
    localModel.id = MeetingSummaryStage::kSmallLocalModelID;
    auto summary = request();
    summary.mode.languageModelID = localModel.id;
    runner.scripts = {{{"- Pricing\n", "- Hiring plan\n"}}, {{"# Acme: Plan\n", "## Pricing\n- Up 5%\n"}}};
    const MeetingSummaryOutput output = runStage(summary);
    EXPECT_EQ(runner.generations, 2);
    // lastMessages is overwritten by each generation, so this is the second prompt; the list from
    // the first pass is expected inside its second message.
    ASSERT_EQ(runner.lastMessages.size(), 2);
    EXPECT_TRUE(runner.lastMessages.at(1).content.contains(
        "The meeting covered these topics, in this order:\n- Pricing\n- Hiring plan\n\n"));
    EXPECT_EQ(output.summaryBody, "## Pricing\n- Up 5%");
}

namespace {

// Builds the body of a streamed chat answer: one event per piece, then the end mark. The piece
// "Hi" becomes data: {"choices":[{"delta":{"content":"Hi"}}]} followed by a blank line.
QByteArray chatStream(const QStringList& pieces)
{
    QByteArray body;
    for (const QString& piece : pieces) {
        const QJsonObject delta{{"delta", QJsonObject{{"content", piece}}}};
        // Compact JSON stays on one line, and a line feed within a piece is escaped, so neither
        // can end the event early.
        body += "data: " + QJsonDocument(QJsonObject{{"choices", QJsonArray{delta}}}).toJson(QJsonDocument::Compact) +
                "\n\n";
    }
    return body + "data: [DONE]\n\n";
}

} // namespace

TEST_F(MeetingSummaryStageTest, CloudModelWritesNotesOrKeepsTheTranscript)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    const QUrl url = server.url("/v1/chat/completions");
    Model cloudModel;
    cloudModel.id = "own-server";
    cloudModel.engine = EngineType::cloud;
    cloudModel.provider = IntelligenceProvider::custom();
    cloudModel.format = IntelligenceProvider::provider(QStringLiteral("openai"));
    // The address is taken apart because the model stores scheme, host, port and path separately;
    // the port is known only once the server listens.
    cloudModel.hostScheme = url.scheme();
    cloudModel.hostURL = url.host();
    cloudModel.hostPort = url.port();
    cloudModel.completionPath = url.path();
    // Answers any id with the cloud model, so the request can go on naming "local-notes".
    services.languageModel = [&cloudModel](const QString&) -> std::optional<Model> { return cloudModel; };

    LoopbackHttpServer::Response answer;
    answer.contentType = "text/event-stream";
    // The last piece has no line feed, yet its line must still be cleaned and kept.
    answer.body = chatStream({"# Acme: Renewal\n", "We renewed.\n", "- [ ] Bo: to sign"});
    server.setHandler([&answer](const LoopbackHttpServer::Request&) { return answer; });
    const MeetingSummaryOutput output = runStage(request());
    EXPECT_TRUE(output.succeeded);
    EXPECT_EQ(output.summaryBody, "We renewed.\n- [ ] @Bo sign");
    EXPECT_EQ(output.generatedTitle, "Acme: Renewal");
    // A cloud model must leave the local runner alone.
    EXPECT_EQ(runner.generations, 0);
    EXPECT_FALSE(shown.isEmpty());
    const QString sent = QString::fromUtf8(server.requests().front().body);
    EXPECT_TRUE(sent.contains("You are a note taker"));

    // Starts after the successful run, so the single failure counted below belongs to the 500
    // answer.
    LogCapture log;
    server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::json("{}", 500); });
    const MeetingSummaryOutput failed = runStage(request());
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.summaryBody, longTranscript());
    EXPECT_FALSE(failed.failureReason.isEmpty());
    EXPECT_EQ(log->count("Meeting summary language model failed: "), 1);
}

TEST_F(MeetingSummaryStageTest, LocalModelThatCannotLoadKeepsTheTranscript)
{
    // The application's own runner and loader with a model that is not on
    // disk (or a build without the local engine): no notes are invented.
    TempDir support;
    VelmoLLM velmoLLM;
    VelmoLLMSummaryRunner realRunner(velmoLLM);
    LocalLanguageModelLoader loader(velmoLLM, support.path(), nullptr);
    // Takes over the fixture's lookup, lease manager and cloud state, and replaces the runner and
    // the load step with the real ones.
    MeetingSummaryStage::Dependencies real{services.languageModel, realRunner, leases,
                                           [&loader](Model model) { return loader.load(std::move(model), true); },
                                           cloud};
    LogCapture log;
    const MeetingSummaryOutput output = waitForValue(MeetingSummaryStage::run(request(), real));
    EXPECT_FALSE(output.succeeded);
    EXPECT_EQ(output.summaryBody, longTranscript());
    EXPECT_TRUE(output.failureReason.startsWith("The notes could not be written: "));
    EXPECT_EQ(log->count("Meeting summary language model failed: "), 1);
    // The lease must be given back even when loading fails, or later local work would wait for it.
    EXPECT_FALSE(leases.lease(LocalRunner::velmoLLM).isHeld());
}
