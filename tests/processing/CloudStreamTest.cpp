// The streaming chat client against a loopback server replaying scripted
// event streams in each dialect.
#include "CloudChatFakes.h"
#include "ProcessingTestHelpers.h"
#include "ScriptedStreamServer.h"

#include "support/EventLoop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using Piece = ScriptedStreamServer::Piece;

// One whole server-sent event: openAI("a") gives data: {"choices":[{"delta":{"content":"a"}}]} and
// a blank line. The JSON has to be compact, because a line break inside it would spread the event
// over several lines.
QByteArray openAI(const QString& text)
{
    return "data: " +
           QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}})
               .toJson(QJsonDocument::Compact) +
           "\n\n";
}

// One row of the table: what the server sends and what the caller must see. A row expects either a
// completion or an error, while deltas may come before both.
struct StreamCase {
    const char* name;
    const char* format;
    int status;
    // Cut points are free: a piece may end in the middle of a line, or hold several events.
    QList<Piece> pieces;
    QStringList deltas;
    QString completion; ///< Empty: a failure is expected...
    QString error;      ///< ...with this message.
};

// No product headers are given, since the tests talk to custom servers only. The server is
// declared last and is therefore destroyed first.
class CloudStreamTest : public ::testing::Test {
protected:
    FakeActiveModes modes;
    CloudState client{CloudState::Dependencies{modes}};
    ScriptedStreamServer server;
};

// Three rules run through the rows. The status outranks the text: with 500 the delta "partial" is
// delivered, yet the call ends in an error without a completion. A 200 succeeds only if some text
// came. A plain JSON answer in place of events is read once it is complete and given as a single
// delta, its text parts joined, as in "Hi" + " there".
TEST_F(CloudStreamTest, DialectsAndEndings)
{
    // No single line of this is valid JSON, so the message can be found only by putting the lines
    // of the body back together.
    const QByteArray prettyError =
        "{\n  \"error\": {\n    \"message\": \"Invalid key\",\n    \"type\": \"auth\"\n  }\n}\n";
    // In the first row "Hel" and "lo" arrive apart and must be joined into one line before
    // parsing, which gives the delta "Hello". The keep-alive comment, [DONE], the empty choices
    // and the empty delta give nothing. " big" counts although it follows [DONE], and " world" is
    // read when the response ends, as no line end closes it. In the Anthropic row the
    // input_json_delta event has no text and is skipped, while a delta without a type is accepted
    // for its text.
    const QList<StreamCase> cases = {
        {"openai split lines, [DONE] does not end the stream, final line without a line end",
         "openai",
         200,
         {{"data: {\"choices\":[{\"delta\":{\"content\":\"Hel"},
          {"lo\"}}]}\n\n: keep-alive\n", 5},
          {"data: [DONE]\n\n" + openAI(" big") + "data: {\"choices\":[]}\n", 5},
          {"data: {\"choices\":[{\"delta\":{}}]}\ndata: {\"choices\":[{\"delta\":{\"content\":\" world\"}}]}", 5}},
         {"Hello", " big", " world"},
         "Hello big world",
         {}},
        {"anthropic events",
         "anthropic",
         200,
         {{"event: message_start\ndata: {\"type\":\"message_start\"}\n\n"},
          {"event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\","
           "\"text\":\"Hi\"}}\n\n"},
          {"data: "
           "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"{\"}}\n"},
          {"data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\" there\"}}\n", 5}},
         {"Hi", " there"},
         "Hi there",
         {}},
        {"gemini segments, two parts joined, second candidate ignored",
         "gemini",
         200,
         {{"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"A\"},{\"text\":\"B\"}]}},{\"content\":{"
           "\"parts\":[{\"text\":\"X\"}]}}]}\r\n\r\n"},
          {"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"C\"}]}}]}", 5},
          {"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"D\"}]}}]}", 5}},
         {"AB", "C", "D"},
         "ABCD",
         {}},
        {"pretty-printed error body", "openai", 200, {{prettyError}}, {}, {}, "API Error: Invalid key"},
        {"error body without a final line end", "openai", 200, {{"{\"error\":\"quota\"}"}}, {}, {}, "API Error: quota"},
        {"typed error without message",
         "anthropic",
         200,
         {{"{\"type\":\"error\",\"error\":{}}\n"}},
         {},
         {},
         "API Error: Unknown error from API"},
        {"401 with an HTML body",
         "openai",
         401,
         {{"<html>nope</html>"}},
         {},
         {},
         "Request failed with status code 401"},
        {"redirect not followed is a failure", "openai", 302, {}, {}, {}, "Request failed with status code 302"},
        {"5xx after streamed text is a failure without the text",
         "openai",
         500,
         {{openAI("partial")}},
         {"partial"},
         {},
         "Request failed with status code 500"},
        {"a 200 without any text is a failure",
         "openai",
         200,
         {{"data: [DONE]\n\n"}},
         {},
         {},
         "The language model returned no text"},
        {"openai answer not streamed, pretty-printed, as one piece",
         "openai",
         200,
         {{"{\n  \"id\": \"c1\",\n  \"choices\": [\n    {\"index\": 0, \"message\": {\"role\": \"assistant\", "
           "\"content\": \"# Plan\\nWe met.\"}}\n  ]\n}\n"}},
         {"# Plan\nWe met."},
         "# Plan\nWe met.",
         {}},
        {"anthropic answer not streamed",
         "anthropic",
         200,
         {{"{\"type\":\"message\",\"content\":[{\"type\":\"text\",\"text\":\"Hi\"},{\"type\":\"text\",\"text\":"
           "\" there\"}]}"}},
         {"Hi there"},
         "Hi there",
         {}},
        {"gemini answer not streamed",
         "gemini",
         200,
         {{"{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"A\"},{\"text\":\"B\"}]}}]}"}},
         {"AB"},
         "AB",
         {}},
        {"an answer not streamed without text is a failure",
         "openai",
         200,
         {{"{\"choices\":[{\"message\":{\"role\":\"assistant\",\"content\":\"\"}}]}"}},
         {},
         {},
         "The language model returned no text"},
        {"later chunks after a failure give nothing",
         "openai",
         200,
         {{"{\"error\":{\"message\":\"bad\"}}\n"}, {openAI("late"), 5}},
         {},
         {},
         "API Error: bad"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the call, as the server answers from the script. Server and client are shared
        // by all rows, so each row ends by waiting until no request is left.
        server.setScript({c.status, "text/event-stream", c.pieces});
        auto outcome = callChat(client, QStringLiteral("prompt"), customModel(server.url(), c.format));
        ASSERT_TRUE(waitUntil([&] { return outcome->ended(); }, 5000));
        // Leaves time for a late delta or a second ending. The last row depends on it: "late"
        // arrives after the error and must not show up.
        spinFor(20);
        EXPECT_EQ(outcome->deltas, c.deltas);
        // Comparing with a list of one entry also checks that the call ended once, and the
        // opposite list must stay empty.
        if (c.completion.isEmpty()) {
            EXPECT_TRUE(outcome->completions.isEmpty());
            EXPECT_EQ(outcome->errors, QStringList{c.error});
        } else {
            EXPECT_TRUE(outcome->errors.isEmpty());
            EXPECT_EQ(outcome->completions, QStringList{c.completion});
        }
        // An error in the body ends the call before the server ends the
        // response; the request leaves once the response is over.
        EXPECT_TRUE(waitUntil([&] { return client.inFlightCount() == 0; }, 5000));
    }
}

TEST_F(CloudStreamTest, OneChunkWithThreeLinesGivesTheFullTextToEachDelta)
{
    server.setScript({200, "text/event-stream", {{openAI("a") + openAI("b") + openAI("c")}}});
    auto outcome = callChat(client, QStringLiteral("p"), customModel(server.url()));
    ASSERT_TRUE(waitUntil([&] { return outcome->ended(); }, 5000));
    EXPECT_EQ(outcome->deltas, (QStringList{"a", "b", "c"}));
    // The lines of a chunk are gathered before the callbacks run, so each callback sees "abc" and
    // not "a", "ab", "abc". The first one gets the piece "a" with the text "abc": a piece is not
    // necessarily the end of the text so far.
    EXPECT_EQ(outcome->textsSoFar, (QStringList{"abc", "abc", "abc"}));
    EXPECT_EQ(outcome->completions, QStringList{"abc"});
}

TEST_F(CloudStreamTest, TransportFailureAndCancellation)
{
    server.setScript({200, "text/event-stream", {}, false, true});
    auto dropped = callChat(client, QStringLiteral("p"), customModel(server.url()));
    ASSERT_TRUE(waitUntil([&] { return dropped->ended(); }, 5000));
    ASSERT_EQ(dropped->errors.size(), 1);
    // Only the prefix is fixed; the wording after it is left to the transport.
    EXPECT_TRUE(dropped->errors.first().startsWith(QStringLiteral("Stream failed: ")));

    // The response has to stay open after "x", or the call would complete before it could be
    // cancelled.
    server.setScript({200, "text/event-stream", {{openAI("x")}}, true});
    std::stop_source stop;
    auto cancelled =
        callChat(client, QStringLiteral("p"), customModel(server.url()), {}, {std::nullopt, stop.get_token()});
    // Waiting for the first delta makes sure that the stop hits a running stream and not a request
    // that is still connecting.
    ASSERT_TRUE(waitUntil([&] { return cancelled->deltas.size() == 1; }, 5000));
    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return cancelled->ended(); }, 5000));
    // Cancelling is reported through the error callback like other stream failures, so a caller
    // always gets an ending. The "x" already received is not turned into a completion.
    EXPECT_EQ(cancelled->errors, QStringList{QStringLiteral("Stream failed: cancelled")});
    EXPECT_EQ(client.inFlightCount(), 0);
}

// The stall watchdog runs on an injected clock: the stream stalls on the
// wire for real, and the clock decides when that is too long.
TEST_F(CloudStreamTest, StallWatchdogCountsFromTheLastPieceOfText)
{
    qint64 now = 0;
    // The lambda reads the local variable, so time moves only where the test adds to it, in
    // milliseconds.
    client.setWatchdogClock([&] { return now; }, 5);
    server.setScript({200, "text/event-stream", {{openAI("first")}}, true});
    // The first option is the stall limit in seconds, the second an empty stop token.
    auto outcome = callChat(client, QStringLiteral("p"), customModel(server.url()), {}, {120.0, {}});
    ASSERT_TRUE(waitUntil([&] { return outcome->deltas.size() == 1; }, 5000));
    // One second short of the limit of 120 seconds. The real time spent in spinFor lets the
    // watchdog look at the clock and decide to do nothing.
    now += 119'000;
    spinFor(30);
    EXPECT_FALSE(outcome->ended());
    server.sendLater(openAI(" second"));
    ASSERT_TRUE(waitUntil([&] { return outcome->deltas.size() == 2; }, 5000));
    now += 119'000; // counted from the second piece: still alive
    spinFor(30);
    EXPECT_FALSE(outcome->ended());
    // 119,000 + 1,000 ms since the second piece is exactly 120 seconds, so reaching the limit is
    // enough. The clock stands at 239,000 by now: counted from the first piece, the call would
    // have ended at the step before.
    now += 1'000;
    ASSERT_TRUE(waitUntil([&] { return outcome->ended(); }, 5000));
    EXPECT_EQ(outcome->errors,
              QStringList{QStringLiteral("Stream failed: The language model sent no text for 120 seconds.")});
    // The two pieces were delivered as deltas, but a stalled answer must not pass for a complete
    // one.
    EXPECT_TRUE(outcome->completions.isEmpty());
    EXPECT_EQ(client.inFlightCount(), 0);
}

// Prompts, answers and keys in the query never reach the log.
TEST_F(CloudStreamTest, PromptAnswerAndQueryKeyStayOutOfTheLog)
{
    // Has to exist before the call, or the messages logged at its start would be missed.
    CapturedLog log;
    // A failing status with a body takes the error path as well, where the answer must stay out of
    // the log too.
    server.setScript({500, "text/event-stream", {{openAI("SECRET-ANSWER")}}});
    Model model = customModel(server.url());
    model.queryParams = QMap<QString, QString>{{QStringLiteral("key"), QStringLiteral("SECRET-KEY")}};
    auto outcome = callChat(client, QStringLiteral("SECRET-PROMPT"), model);
    ASSERT_TRUE(waitUntil([&] { return outcome->ended(); }, 5000));
    ASSERT_EQ(server.requests().size(), 1);
    // Shows that the key really went out in the query; without this its absence from the log would
    // prove nothing.
    EXPECT_TRUE(server.requests().first().path.contains("key=SECRET-KEY"));
    // The expected line names the host alone. Finding it also shows that the log is being
    // captured, so the checks below cannot pass on an empty one.
    EXPECT_TRUE(log.contains(QStringLiteral("Making API request to endpoint: 127.0.0.1")));
    for (const char* secret : {"SECRET-ANSWER", "SECRET-PROMPT", "SECRET-KEY"})
        EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret;
}

} // namespace
} // namespace velm::test
