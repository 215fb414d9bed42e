/*
 * Runs CloudDictationStreams against a loopback WebSocket server that plays both speech services,
 * and checks what is shown, kept and asked for. Both managers point at the same server, so
 * sessions are numbered in the order their sockets open, whichever service they belong to. A test
 * starts a model, waits for the connection, sends result messages to a session by number and waits
 * for the published text. Messages pass through the event loop, so a step that depends on one has
 * to wait for its effect first.
 */
#include "dictation/CloudDictationStreams.h"

#include "support/EventLoop.h"
#include "support/LoopbackWebSocketServer.h"
#include "support/TaskOutcome.h"
#include "transcription/CloudSpeechHosts.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>

namespace velm {
namespace {

using test::LoopbackWebSocketServer;
using test::waitUntil;

// Builds a result of a single word, with the times counted from the opening of its socket. With
// isFinal false the word is shown as a hypothesis, otherwise as confirmed text.
QString deepgramResult(const QString& word, bool isFinal, double start, double end)
{
    QJsonObject entry{{"word", word}, {"punctuated_word", word}, {"start", start}, {"end", end}};
    const QJsonObject message{
        {"channel",
         QJsonObject{{"alternatives", QJsonArray{QJsonObject{{"transcript", word}, {"words", QJsonArray{entry}}}}}}},
        {"is_final", isFinal}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// The id alone decides which service and which model are used; the other fields keep their
// defaults.
Model cloudModel(const QString& id)
{
    Model model;
    model.id = id;
    return model;
}

class CloudDictationStreamsTest : public ::testing::Test {
protected:
    CloudDictationStreamsTest()
    {
        EXPECT_TRUE(server.listen());
        // The addresses are set before the managers are built from hosts, so the first connection
        // already goes to the loopback server.
        hosts.deepgramRealtimeBase = server.url();
        hosts.elevenLabsRealtimeBase = server.url();
        deepgramManager = std::make_unique<DeepgramWebSocketManager>(hosts);
        scribeManager = std::make_unique<ElevenLabsWebSocketManager>(hosts);
        BaseWebSocketManager::Timing timing;
        // Short delays and timeouts let a test drop a socket and see the reconnect without a long
        // wait.
        timing.reconnectDelays = {0.02, 0.04, 0.06, 0.08, 0.1, 0.12};
        timing.openTimeout = 0.5;
        timing.preloadWait = 0.5;
        deepgram().setTiming(timing);
        scribe().setTiming(timing);
        CloudDictationStreams::Dependencies deps;
        deps.deepgram = &deepgram();
        deps.elevenLabs = &scribe();
        deps.fetchKey = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("key"); };
        deps.language = [] { return QStringLiteral("auto"); };
        deps.useSystemAudio = [] { return false; };
        // The bar keeps the two parts apart: "hello|" is confirmed, "|hello" is still a
        // hypothesis, and "|" alone means that both were published empty.
        deps.publish = [this](const QString& confirmed, const QString& hypothesis, bool) {
            shown = confirmed + "|" + hypothesis;
        };
        deps.isStopping = [] { return false; };
        deps.stopRecording = [this] { ++stops; };
        // Read through the fixture when asked, so a test can choose the commit strategy by setting
        // the field before start.
        deps.manualCommits = [this] { return manualCommits; };
        streams = std::make_unique<CloudDictationStreams>(std::move(deps));
    }
    // Returns when the start task ends, which need not mean that the socket is connected, so tests
    // wait for that themselves. The lambda takes its inputs as parameters because these live in
    // the coroutine frame, while captures would stay behind in the lambda object. The 0 only gives
    // waitForValue a result.
    void start(const QString& id)
    {
        streams->prepare(cloudModel(id));
        test::waitForValue([](CloudDictationStreams& s, Model m) -> QCoro::Task<int> {
            co_await s.start(m, {});
            co_return 0;
        }(*streams, cloudModel(id)));
    }

    // Members are destroyed in reverse order, so streams goes before the managers it holds
    // pointers to, and the managers go before the server. Keep this order when adding members.
    LoopbackWebSocketServer server;
    CloudSpeechHosts hosts;
    std::unique_ptr<DeepgramWebSocketManager> deepgramManager;
    std::unique_ptr<ElevenLabsWebSocketManager> scribeManager;
    std::unique_ptr<CloudDictationStreams> streams;
    QString shown;
    int stops = 0;
    bool manualCommits = false;
    DeepgramWebSocketManager& deepgram() { return *deepgramManager; }
    ElevenLabsWebSocketManager& scribe() { return *scribeManager; }
};

TEST_F(CloudDictationStreamsTest, SocketsOpenWithTheModesOwnModel)
{
    struct Case {
        QString id;
        QString parameter;
        QString expected;
    };
    for (const Case& c :
         {Case{"vl-deepgram-nova-3", "model", "nova-3"}, Case{"vl-deepgram-nova-2-medical", "model", "nova-2-medical"},
          Case{"vl-elevenlabs-scribe", "model_id", "scribe_v2_realtime"}}) {
        SCOPED_TRACE(c.id.toStdString());
        // Closed sessions stay in the count, so the number before the start is also the index of
        // the session that start opens.
        const int before = server.sessionCount();
        start(c.id);
        ASSERT_TRUE(waitUntil([&] { return server.sessionCount() == before + 1; }));
        // The Deepgram name is what follows the service prefix in the id, with suffixes kept:
        // vl-deepgram-nova-2-medical asks for nova-2-medical. The Scribe id maps to a fixed name
        // under another query parameter.
        EXPECT_EQ(QUrlQuery(server.session(before).url).queryItemValue(c.parameter), c.expected);
        streams->closeSessions();
    }
    EXPECT_FALSE(streams->streamsRealtime(cloudModel("local")));
}

TEST_F(CloudDictationStreamsTest, DroppedSocketKeepsTheConfirmedTextOnce)
{
    start("vl-deepgram-nova-3");
    ASSERT_TRUE(waitUntil([&] { return deepgram().isConnected(); }));
    server.sendText(0, deepgramResult("hello", true, 0.0, 1.0));
    server.sendText(0, deepgramResult("there", false, 1.0, 1.5));
    ASSERT_TRUE(waitUntil([&] { return shown == " hello|there"; }));
    server.dropSession(0);
    // Waits for the second session as well as the connection, since the manager may still report
    // the old socket as connected just after the drop.
    ASSERT_TRUE(waitUntil([&] { return server.sessionCount() == 2 && deepgram().isConnected(); }));
    // The hypothesis "there" was never finalised by the service, but the drop turns it into
    // confirmed text, as the new socket knows nothing of it.
    EXPECT_EQ(streams->results().text().resultText, " hello there");
    server.sendText(1, deepgramResult("again", true, 0.2, 0.8));
    ASSERT_TRUE(waitUntil([&] { return shown == " hello there again|"; }));
    const auto segments = streams->results().confirmedSegments();
    ASSERT_EQ(segments.size(), 3);
    // The new socket counts from zero again. Its 0.2 is added to 1.5, the end of the last word
    // kept from the old one, which gives 1.7.
    EXPECT_FLOAT_EQ(segments[2].start, 1.7f); // on the recording's timeline
    streams->closeSessions();
}

TEST_F(CloudDictationStreamsTest, ScribeTerminalErrorKeepsTheTextAndStopsTheRecording)
{
    auto json = [](const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
    // Set before start, so that the greeting goes out as soon as the socket opens.
    server.onSession = [&](int session) { server.sendText(session, json({{"message_type", "session_started"}})); };
    start("vl-elevenlabs-scribe");
    ASSERT_TRUE(waitUntil([&] { return scribe().isConnected(); }));
    server.sendText(0, json({{"message_type", "partial_transcript"}, {"text", "almost there"}}));
    ASSERT_TRUE(waitUntil([&] { return shown == "|almost there"; }));
    server.sendText(0, json({{"message_type", "auth_error"}, {"message", "key revoked"}}));
    ASSERT_TRUE(waitUntil([&] { return stops == 1; }));
    // The bar has moved: the hypothesis became confirmed text. It is read without another wait, so
    // the text must be published by the time the stop is seen.
    EXPECT_EQ(shown, "almost there|");
}

QString json(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

TEST_F(CloudDictationStreamsTest, AgentDictationCommitsByHandAndDropsTheReanchorCommit)
{
    // Has to come before start, because the strategy is part of the URL the socket opens with.
    manualCommits = true;
    server.onSession = [&](int session) { server.sendText(session, json({{"message_type", "session_started"}})); };
    start("vl-elevenlabs-scribe");
    ASSERT_TRUE(waitUntil([&] { return scribe().isConnected(); }));
    EXPECT_EQ(QUrlQuery(server.session(0).url).queryItemValue("commit_strategy"), "manual");
    server.sendText(0, json({{"message_type", "partial_transcript"}, {"text", "draft"}}));
    ASSERT_TRUE(waitUntil([&] { return shown == "|draft"; }));

    streams->clearAccumulated();
    // With a hypothesis on show, clearing asks the service to commit, which marks where the old
    // speech ends. The search is on the raw message, so it relies on JSON written without spaces.
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(server.session(0).texts.begin(), server.session(0).texts.end(),
                           [](const QString& text) { return text.contains("\"commit\":true"); });
    }));
    ASSERT_TRUE(waitUntil([&] { return shown == "|"; }));
    // Interims before the re-anchor commit and the commit itself are dropped.
    server.sendText(0, json({{"message_type", "partial_transcript"}, {"text", "draft more"}}));
    const QJsonArray words{QJsonObject{{"text", "draft"}, {"type", "word"}, {"start", 0.0}, {"end", 0.5}}};
    server.sendText(
        0, json({{"message_type", "committed_transcript_with_timestamps"}, {"text", "draft"}, {"words", words}}));
    server.sendText(0, json({{"message_type", "partial_transcript"}, {"text", "next"}}));
    // One socket delivers in order, so once "next" is shown, both the late interim and the commit
    // of "draft" have been handled. The empty result text then proves that they were dropped, not
    // just late.
    ASSERT_TRUE(waitUntil([&] { return shown == "|next"; }));
    EXPECT_TRUE(streams->results().text().resultText.isEmpty());

    // Without a hypothesis the clear sends no commit.
    streams->clearAccumulated();
    ASSERT_TRUE(waitUntil([&] { return shown == "|"; }));
    const auto commits = [&] {
        return std::count_if(server.session(0).texts.begin(), server.session(0).texts.end(),
                             [](const QString& text) { return text.contains("\"commit\":true"); });
    };
    const auto before = commits();
    // The clear before this one took away the hypothesis "next", so there is nothing left to
    // commit.
    streams->clearAccumulated();
    // A message that is not sent gives no event to wait for, so the loop runs for a while and the
    // counts are compared.
    test::spinFor(50);
    EXPECT_EQ(commits(), before);
    streams->closeSessions();
}

TEST_F(CloudDictationStreamsTest, DictationOpensWithServerCommitsAndModeChangeKeepsTheLockedText)
{
    start("vl-elevenlabs-scribe");
    ASSERT_TRUE(waitUntil([&] { return server.sessionCount() == 1; }));
    EXPECT_EQ(QUrlQuery(server.session(0).url).queryItemValue("commit_strategy"), "vad");
    streams->closeSessions();

    streams->beginRecording();
    start("vl-deepgram-nova-3");
    ASSERT_TRUE(waitUntil([&] { return server.sessionCount() == 2 && deepgram().isConnected(); }));
    server.sendText(1, deepgramResult("hello", true, 0.0, 1.0));
    ASSERT_TRUE(waitUntil([&] { return shown == " hello|"; }));
    // The drop locks "hello" as text from before the drop, which the rest of the test follows.
    server.dropSession(1);
    ASSERT_TRUE(waitUntil([&] { return server.sessionCount() == 3 && deepgram().isConnected(); }));
    // The mode changes: the texts clear, the locked text waits for the new stream.
    streams->closeSessions();
    streams->clearResults();
    // Read at once, so clearResults must publish before it returns. It empties what is shown but
    // not the locked text, which comes back in front of the next result.
    EXPECT_EQ(shown, "|");
    start("vl-deepgram-nova-2");
    ASSERT_TRUE(waitUntil([&] { return server.sessionCount() == 4 && deepgram().isConnected(); }));
    // Index 3, because Scribe was 0, the first Deepgram socket 1 and its reconnect 2.
    server.sendText(3, deepgramResult("world", true, 0.0, 1.0));
    ASSERT_TRUE(waitUntil([&] { return shown == " hello world|"; }));
    streams->closeSessions();

    // A new recording starts from nothing.
    streams->beginRecording();
    // Unlike clearResults, beginRecording also lets go of the locked text, so an earlier recording
    // cannot leak into this one.
    EXPECT_TRUE(streams->results().text().resultText.isEmpty());
    EXPECT_TRUE(streams->results().text().preDropConfirmedText.isEmpty());
}

} // namespace
} // namespace velm
