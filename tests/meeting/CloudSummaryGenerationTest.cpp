// The cloud path of meeting notes against a loopback chat server.
#include "meeting/notes/CloudSummaryGeneration.h"

#include "meeting/notes/SummaryGenerationGuards.h"
#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/TaskOutcome.h"
#include "util/CancellationError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

// Runs the cloud summary call over HTTP against a loopback server that answers in the form of
// OpenAI chat events. A test installs its handler first, then starts run() and waits for an
// outcome that holds either the answer text or an exception, which errorDescription turns into
// words. The cloud state and the streamer belong to the fixture, so a test can still check
// requests in flight and lines shown after the call has ended.
class NoActiveMode final : public ActiveModeSource {
public:
    ModeType activeModeType() override { return ModeType::meeting; }
    std::optional<Model> activeLanguageModel() override { return std::nullopt; }
    QString systemInstructionForActiveMode() override { return {}; }
};

// Compact JSON keeps the event on one line, because a raw line break would end the data field. A
// break inside the text is escaped, so the piece "\nWe met" still travels as one event; the blank
// line after it closes the event.
QByteArray openAIEvent(const QString& text)
{
    const QJsonObject delta{{"delta", QJsonObject{{"content", text}}}};
    return "data: " + QJsonDocument(QJsonObject{{"choices", QJsonArray{delta}}}).toJson(QJsonDocument::Compact) +
           "\n\n";
}

QByteArray openAIStream(const QStringList& pieces)
{
    QByteArray body;
    for (const QString& piece : pieces)
        body += openAIEvent(piece);
    return body + "data: [DONE]\n\n";
}

// The address is taken apart because Model stores scheme, host, port and path separately. The
// format entry "openai" matches the events that openAIEvent writes.
Model chatModel(const QUrl& url)
{
    Model model;
    model.id = QStringLiteral("own-server");
    model.name = QStringLiteral("My Server");
    model.engine = EngineType::cloud;
    model.provider = IntelligenceProvider::custom();
    model.format = IntelligenceProvider::provider(QStringLiteral("openai"));
    model.hostScheme = url.scheme();
    model.hostURL = url.host();
    model.hostPort = url.port();
    model.completionPath = url.path();
    model.maxTokens = 512;
    return model;
}

class CloudSummaryGenerationTest : public ::testing::Test {
protected:
    // A constructor cannot use ASSERT, so a failed listen is recorded and the test body still
    // runs.
    CloudSummaryGenerationTest() { EXPECT_TRUE(server.listen()); }

    LoopbackHttpServer::Response streamed(const QStringList& pieces, int intervalMs = 0)
    {
        LoopbackHttpServer::Response response;
        response.contentType = "text/event-stream";
        response.body = openAIStream(pieces);
        if (intervalMs > 0) {
            // Chunks take the size of the first event. Pieces of other lengths are therefore cut
            // in the middle of an event: "\nWe met" is two bytes longer in JSON than "# Plan", so
            // its event spills into the next chunk. With an interval, pieces must not be empty.
            response.chunkBytes = int(openAIEvent(pieces.first()).size());
            response.chunkIntervalMs = intervalMs;
        }
        return response;
    }
    // A default stop token can never be stopped, and two minutes is far beyond what these streams
    // take, so a test meets cancellation or the time limit just when it passes its own.
    QCoro::Task<QString> run(std::stop_token cancel = {}, std::chrono::milliseconds timeout = std::chrono::seconds(120))
    {
        return runCloudSummary(cloud, QStringLiteral("Transcript"), QStringLiteral("System"),
                               chatModel(server.url("/v1/chat/completions")), streamer, cancel, timeout);
    }
    // Writes code for a CloudSummaryError and leaves it alone otherwise, so a caller's -1 survives
    // success and cancellation. An exception of another type leaves this helper and fails the
    // test.
    static QString errorDescription(const std::variant<QString, std::exception_ptr>& outcome, int* code = nullptr)
    {
        const auto* error = std::get_if<std::exception_ptr>(&outcome);
        if (!error)
            return QStringLiteral("(no error)");
        try {
            std::rethrow_exception(*error);
        } catch (const CancellationError&) {
            return QStringLiteral("cancelled");
        } catch (const CloudSummaryError& failure) {
            if (code)
                *code = failure.code();
            return failure.localizedDescription();
        }
    }

    LoopbackHttpServer server;
    // Declared before cloud, which is built from it.
    NoActiveMode modes;
    CloudState cloud{CloudState::Dependencies{modes}};
    // Declared before streamer, whose callback appends here, so the list outlives the callback.
    QStringList shown;
    CompletedLineStreamer streamer{[this](const QString& text) { shown << text; }};
};

} // namespace

TEST_F(CloudSummaryGenerationTest, StreamsCompletedLinesAndReturnsTheWholeAnswer)
{
    server.setHandler([this](const LoopbackHttpServer::Request&) {
        // The pieces break in the middle of lines, so a line is complete only once a later piece
        // brings its line break.
        return streamed({"# Plan", "\nWe met", ".\n- a", "\n"}, 20);
    });
    const auto outcome = waitForOutcome(run());
    ASSERT_TRUE(std::holds_alternative<QString>(outcome)) << errorDescription(outcome).toStdString();
    EXPECT_EQ(std::get<QString>(outcome), "# Plan\nWe met.\n- a\n");
    // However the pieces arrive, each shown text ends at a completed line.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), "# Plan\nWe met.\n- a");
    // Adding the line break is what catches a partial line: "# Plan\nWe" begins the answer too,
    // but a space follows it there.
    for (const QString& text : shown)
        EXPECT_TRUE(std::get<QString>(outcome).startsWith(text + u'\n')) << text.toStdString();
    const QJsonObject body = QJsonDocument::fromJson(server.requests().front().body).object();
    EXPECT_TRUE(QString::fromUtf8(QJsonDocument(body).toJson()).contains("Transcript"));
}

TEST_F(CloudSummaryGenerationTest, ServerErrorFailsWithItsMessage)
{
    server.setHandler([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::json(R"({"error":{"message":"quota"}})", 429);
    });
    int code = -1;
    const auto outcome = waitForOutcome(run());
    EXPECT_FALSE(errorDescription(outcome, &code).isEmpty());
    // A 0 shows that a CloudSummaryError arrived; the description is non-empty even for a success,
    // where code would stay -1.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(CloudSummaryGenerationTest, TimeOutAbortsTheStillStreamingRequest)
{
    QStringList pieces;
    // Padding to three digits gives the events equal length, so one chunk carries one event and
    // 200 of them take ten seconds.
    for (int i = 0; i < 200; ++i)
        pieces << QStringLiteral("line %1\n").arg(i, 3, 10, QLatin1Char('0'));
    server.setHandler([&](const LoopbackHttpServer::Request&) { return streamed(pieces, 50); });
    int code = -1;
    const auto outcome = waitForOutcome(run({}, std::chrono::milliseconds(400)));
    EXPECT_EQ(errorDescription(outcome, &code), "Cloud meeting summary timed out");
    EXPECT_EQ(code, 1);
    // The request ends with the result instead of streaming on for ten seconds.
    EXPECT_TRUE(waitUntil([&] { return cloud.inFlightCount() == 0; }, 2000));
    // With the request gone, 300 ms is six chunk intervals, enough for a stream still running to
    // show another line.
    const int shownAtTimeOut = int(shown.size());
    spinFor(300);
    EXPECT_EQ(shown.size(), shownAtTimeOut);
}

TEST_F(CloudSummaryGenerationTest, CancellationEndsTheCallAtOnce)
{
    QStringList pieces;
    for (int i = 0; i < 200; ++i)
        pieces << QStringLiteral("line %1\n").arg(i, 3, 10, QLatin1Char('0'));
    server.setHandler([&](const LoopbackHttpServer::Request&) { return streamed(pieces, 50); });
    std::stop_source stop;
    // The timer fires while waitForOutcome runs the event loop, with the stream well under way and
    // far from its end.
    QTimer::singleShot(300, [&stop] { stop.request_stop(); });
    const auto outcome = waitForOutcome(run(stop.get_token()));
    EXPECT_EQ(errorDescription(outcome), "cancelled");
    EXPECT_TRUE(waitUntil([&] { return cloud.inFlightCount() == 0; }, 2000));
}
