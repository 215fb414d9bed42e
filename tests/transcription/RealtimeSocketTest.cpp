/*
 * Runs the Deepgram and ElevenLabs realtime managers against a WebSocket server on the loopback
 * interface and checks both what the server receives and what the handlers report. A test sets
 * timing and handlers, then calls startSession with a coroutine that calls openSession; the
 * manager runs that coroutine again for each reconnect. Audio given to sendAudio waits in a buffer
 * until the session is ready, then reaches the server as binary frames for Deepgram or as base64
 * inside JSON for ElevenLabs. The server side answers with text messages or cuts the connection.
 * Everything shares one event loop, so tests wait by spinning it.
 */
#include "support/EventLoop.h"
#include "support/LoopbackWebSocketServer.h"
#include "support/TaskOutcome.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "util/UserDefaults.h"
#include "util/UtilTestHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <vector>

namespace velm::test {
namespace {

BaseWebSocketManager::Timing fastTiming()
{
    // Times are in seconds. The six delays are also the number of attempts, which the exhaustion
    // test counts, and together they last 0.42 s, so a whole failed episode fits easily into its 5
    // s wait.
    BaseWebSocketManager::Timing timing;
    timing.reconnectDelays = {0.02, 0.04, 0.06, 0.08, 0.1, 0.12};
    timing.openTimeout = 0.5;
    timing.preloadWait = 0.5;
    return timing;
}

// A chunk of `count` samples whose first sample encodes `marker`.
std::vector<float> chunk(int marker, int count = 1600)
{
    std::vector<float> samples(size_t(count), 0.0f);
    // Undoes the scaling by 32767 in the conversion to 16 bits, so marker 5 can be read back from
    // the wire as 5. The other samples stay zero.
    samples[0] = float(marker) / 32767.0f;
    return samples;
}

int markerOf(const QByteArray& pcm)
{
    // Samples travel low byte first. Going through uchar keeps a high bit from spreading over the
    // other byte, and the final qint16 brings the sign back. The frame must hold at least two
    // bytes.
    return int(qint16(quint16(uchar(pcm[0])) | quint16(uchar(pcm[1])) << 8));
}

QList<int> markers(const QList<QByteArray>& frames)
{
    QList<int> result;
    for (const QByteArray& frame : frames)
        result.append(markerOf(frame));
    return result;
}

QString deepgramResult(const QString& word, bool isFinal, std::optional<int> speaker = std::nullopt)
{
    // The entry has no confidence, and it has a speaker only when one is given; the tests rely on
    // what the parser puts in place of both.
    QJsonObject entry{{"word", word}, {"punctuated_word", word}, {"start", 0.5}, {"end", 0.9}};
    if (speaker)
        entry.insert("speaker", *speaker);
    const QJsonObject message{
        {"channel",
         QJsonObject{{"alternatives", QJsonArray{QJsonObject{{"transcript", word}, {"words", QJsonArray{entry}}}}}}},
        {"is_final", isFinal}};
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

class RealtimeFixture : public ::testing::Test {
protected:
    // Both services point at the same server, which has to be listening before its address is
    // taken. EXPECT is used because a constructor cannot return early through ASSERT.
    RealtimeFixture()
    {
        EXPECT_TRUE(server.listen());
        hosts.deepgramRealtimeBase = server.url();
        hosts.elevenLabsRealtimeBase = server.url();
    }
    LoopbackWebSocketServer server;
    CloudSpeechHosts hosts;
};

TEST(DeepgramRealtime, RequestQueryKeywordCapAndParsing)
{
    DeepgramWebSocketManager manager;
    // en-UK is reduced to the plain language code en in the query. The key travels in the
    // Authorization header and must not appear in the address.
    const QNetworkRequest request = manager.sessionRequest(QStringLiteral("dg-key"), QStringLiteral("en-UK"), {}, false,
                                                           1, QStringLiteral("nova-2"));
    EXPECT_EQ(request.url().query(), QStringLiteral("encoding=linear16&sample_rate=16000&channels=1&diarize=false&"
                                                    "smart_format=true&interim_results=true&model=nova-2&language=en"));
    EXPECT_EQ(request.rawHeader("Authorization"), "Token dg-key");
    EXPECT_FALSE(request.url().toString().contains(QStringLiteral("dg-key")));
    // A second channel adds multichannel=true at the very end of the query.
    EXPECT_TRUE(manager.sessionRequest({}, QStringLiteral("de"), {}, true, 2, QStringLiteral("nova-3"))
                    .url()
                    .query()
                    .endsWith(QStringLiteral("language=de&multichannel=true")));

    QStringList many;
    for (int i = 0; i < 250; ++i)
        many.append(QStringLiteral("t%1").arg(i));
    // The capture has to exist before the capping call, or the line about the shortened list would
    // be missed.
    LogCapture log;
    EXPECT_EQ(DeepgramWebSocketManager::cappedKeywords(many).size(), 200);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[Deepgram] Truncated keywords 250 \u2192 200")).size(), 1);
    // The first two terms make 5000 characters and fit; the third would bring them to 5990 and
    // does not. The short fourth term is not taken either, because the list is cut at that point
    // instead of being searched for smaller terms.
    const QStringList long_{QString(2000, QLatin1Char('a')), QString(3000, QLatin1Char('b')),
                            QString(990, QLatin1Char('c')), QStringLiteral("short")};
    EXPECT_EQ(DeepgramWebSocketManager::cappedKeywords(long_).size(), 2) << "stops at the first term that does not fit";
    // Length is measured after percent-encoding: é is two bytes in UTF-8, written %C3%A9. 1985 of
    // them make 11910 characters, too many, while their 3970 raw bytes would be under the 5000
    // that fitted above.
    EXPECT_EQ(DeepgramWebSocketManager::cappedKeywords({QString(1985, QChar(0xe9))}).size(), 0) << "é counts 6";

    // A word without a confidence gets 0, not an unset value.
    const auto result = manager.parseResponse(deepgramResult(QStringLiteral("hi"), true, 2).toUtf8());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isFinal);
    EXPECT_EQ(result->segments.first().speaker, 2);
    EXPECT_EQ(result->segments.first().confidence, 0.0f);
    // Messages that are valid but hold no transcript, and text that is not JSON, give no result
    // instead of an empty one.
    EXPECT_FALSE(manager.parseResponse(R"({"type":"Metadata"})"));
    EXPECT_FALSE(manager.parseResponse(R"({"channel":{"alternatives":[]}})"));
    EXPECT_FALSE(manager.parseResponse("not json"));
}

TEST(RealtimeHosts, TheStreamsGoWhereTheUserDefaultsPointThemOnlyForWebSocketAddresses)
{
    struct Case {
        const char* stored;
        const char* deepgramURL;
        const char* scribePrefix;
    };
    // A null entry leaves the setting unset. A trailing slash on the stored address must not
    // double the one before v1, and a scheme without a host counts as no address.
    const Case cases[] = {
        {nullptr, "wss://api.deepgram.com/v1/listen", "wss://api.elevenlabs.io/v1/speech-to-text/realtime"},
        {"ws://127.0.0.1:4711", "ws://127.0.0.1:4711/v1/listen", "ws://127.0.0.1:4711/v1/speech-to-text/realtime"},
        {"wss://relay.example.org/speech/", "wss://relay.example.org/speech/v1/listen",
         "wss://relay.example.org/speech/v1/speech-to-text/realtime"},
        // Not a WebSocket address: the vendors' hosts stay.
        {"http://127.0.0.1:4711", "wss://api.deepgram.com/v1/listen",
         "wss://api.elevenlabs.io/v1/speech-to-text/realtime"},
        {"ws://", "wss://api.deepgram.com/v1/listen", "wss://api.elevenlabs.io/v1/speech-to-text/realtime"},
        {"  ", "wss://api.deepgram.com/v1/listen", "wss://api.elevenlabs.io/v1/speech-to-text/realtime"},
    };
    for (const Case& c : cases) {
        // Fresh defaults in memory for each case, so an address stored by one cannot reach the
        // next.
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        if (c.stored) {
            defaults.setValue(QStringLiteral("deepgramRealtimeBaseURL"), QString::fromUtf8(c.stored));
            defaults.setValue(QStringLiteral("elevenLabsRealtimeBaseURL"), QString::fromUtf8(c.stored));
        }
        const CloudSpeechHosts hosts = cloudSpeechHostsFromDefaults(defaults);
        const QUrl deepgram =
            DeepgramWebSocketManager(hosts)
                .sessionRequest(QStringLiteral("k"), QStringLiteral("en"), {}, false, 1, QStringLiteral("nova-3"))
                .url();
        // The query is removed so the comparison covers scheme, host, port and path alone.
        EXPECT_EQ(deepgram.toString(QUrl::RemoveQuery), QString::fromUtf8(c.deepgramURL)) << c.stored;
        const QUrl scribe =
            ElevenLabsWebSocketManager(hosts).sessionURL(QStringLiteral("t"), QStringLiteral("m"), std::nullopt, true);
        EXPECT_EQ(scribe.toString(QUrl::RemoveQuery), QString::fromUtf8(c.scribePrefix)) << c.stored;
    }
}

TEST_F(RealtimeFixture, BuffersUntilConnectedThenStreamsLiveInOrder)
{
    DeepgramWebSocketManager manager(hosts);
    manager.setTiming(fastTiming());
    QList<std::pair<QString, bool>> updates;
    manager.updateHandler = [&](const QString& text, const QList<RecordingSegment>& segments, bool isFinal) {
        updates.append({text, isFinal});
        // The message names no speaker, which counts as 0; the offset of 1 given to openSession
        // turns it into 1.
        EXPECT_EQ(segments.first().speaker, 1) << "speaker offset added";
    };
    for (int i = 1; i <= 3; ++i)
        manager.sendAudio(chunk(i));
    // No session exists yet, so all three chunks are held: 3 * 1600 = 4800 samples.
    EXPECT_EQ(manager.bufferedSampleCount(), 4800);
    waitForValue([&]() -> QCoro::Task<bool> {
        co_await manager.startSession([&]() -> QCoro::Task<void> {
            manager.openSession(QStringLiteral("k"), QStringLiteral("en"), {}, false, 1, 1, QStringLiteral("nova-3"));
            co_return;
        });
        co_return true;
    }());
    ASSERT_TRUE(waitUntil([&] { return manager.isConnected(); }));
    // The client can report the connection before the server has read the held frames, so the
    // server side is waited for separately. Only then are live chunks sent, which makes the order
    // 1 to 6 meaningful.
    ASSERT_TRUE(waitUntil([&] { return server.sessionCount() == 1 && server.session(0).binaries.size() == 3; }));
    for (int i = 4; i <= 6; ++i)
        manager.sendAudio(chunk(i));
    ASSERT_TRUE(waitUntil([&] { return server.session(0).binaries.size() == 6; }));
    EXPECT_EQ(markers(server.session(0).binaries), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(server.session(0).header("authorization"), "Token k");

    server.sendText(0, deepgramResult(QStringLiteral("interim"), false));
    server.sendText(0, deepgramResult(QStringLiteral("final"), true));
    ASSERT_TRUE(waitUntil([&] { return updates.size() == 2; }));
    EXPECT_EQ(updates, (QList<std::pair<QString, bool>>{{"interim", false}, {"final", true}}));

    // The result is true when audio was lost. The call also finishes the stream: the CloseStream
    // message follows it, and the socket closes later, hence the longer wait of 4 s below.
    EXPECT_FALSE(waitForValue(manager.waitForReplay(3, 2))) << "nothing lost";
    ASSERT_TRUE(waitUntil([&] { return server.session(0).texts.size() == 1; }));
    EXPECT_EQ(server.session(0).texts.first(), QStringLiteral("{\"type\":\"CloseStream\"}"));
    ASSERT_TRUE(waitUntil([&] { return server.session(0).closedByClient; }, 4000)) << "closed 1.5 s later";
}

// The peer confirms each audio chunk it receives as a final word; it drops
// the connection twice mid-stream. Every confirmed word arrives once, in order.
TEST_F(RealtimeFixture, DictationSurvivesDropsWithEveryConfirmedWordOnceInOrder)
{
    // Called for each new connection, so sessions after a reconnect confirm their audio too. The
    // index is captured so that a confirmation goes back on the connection its audio came from.
    server.onSession = [this](int index) {
        // Each session confirms what it receives.
        QObject::connect(server.session(index).socket, &QWebSocket::binaryMessageReceived, &server,
                         [this, index](const QByteArray& frame) {
                             server.sendText(index, deepgramResult(QString::number(markerOf(frame)), true));
                         });
    };
    DeepgramWebSocketManager manager(hosts);
    manager.setTiming(fastTiming());
    QStringList confirmed;
    manager.updateHandler = [&](const QString& text, const QList<RecordingSegment>&, bool isFinal) {
        if (isFinal)
            confirmed.append(text);
    };
    int opens = 0;
    int disconnects = 0;
    manager.onUnexpectedDisconnect = [&] { ++disconnects; };
    const auto open = [&]() -> QCoro::Task<void> {
        // Numbering the keys by open shows on the server which call of the opener each connection
        // came from.
        ++opens;
        manager.openSession(QStringLiteral("fresh-key-%1").arg(opens), QStringLiteral("en"), {}, false, 0, 1,
                            QStringLiteral("nova-3"));
        co_return;
    };
    waitForOutcome([&]() -> QCoro::Task<bool> {
        co_await manager.startSession(open);
        co_return true;
    }());
    ASSERT_TRUE(waitUntil([&] { return manager.isConnected(); }));

    int next = 1;
    const auto feed = [&](int count) {
        for (int i = 0; i < count; ++i) {
            manager.sendAudio(chunk(next++));
            // A short spin after each chunk lets the sockets work, so the cuts happen while audio
            // is really in motion.
            spinFor(2);
        }
    };
    feed(20);
    server.dropSession(server.sessionCount() - 1);
    feed(15); // during the gap: buffered
    ASSERT_TRUE(waitUntil([&] { return manager.isConnected() && server.sessionCount() == 2; }));
    feed(10);
    // The first interruption cuts the connection, this one is a proper close with status 1011.
    // Both have to count as unexpected and lead to a reconnect.
    server.closeSession(server.sessionCount() - 1, 1011, QStringLiteral("server restart"));
    feed(10);
    ASSERT_TRUE(waitUntil([&] { return manager.isConnected() && server.sessionCount() == 3; }));
    feed(5);
    EXPECT_FALSE(waitForValue(manager.waitForReplay(3, 2)));
    // Leaves time for the last confirmations to travel back before the lists are compared.
    spinFor(300);

    // Audio written into a connection the peer has just cut can be lost in
    // flight; everything else arrives, and each confirmed word arrives once,
    // in order.
    const QList<int> received = markers(server.allBinaries());
    // 20 + 15 + 10 + 10 + 5 = 60 chunks were sent, so at least 58 must arrive: one may be lost at
    // each of the two cuts.
    EXPECT_GE(received.size(), next - 1 - 2);
    QList<int> words;
    for (const QString& word : confirmed)
        words.append(word.toInt());
    // Strictly rising numbers exclude a repeated word as well as a swapped one.
    for (qsizetype i = 1; i < words.size(); ++i)
        EXPECT_LT(words[i - 1], words[i]) << "in order, never twice";
    for (qsizetype i = 1; i < received.size(); ++i)
        EXPECT_LT(received[i - 1], received[i]) << "audio replayed in capture order";
    // A confirmation can be lost on a cut connection just like audio, so two fewer words than
    // frames are accepted.
    EXPECT_GE(words.size(), received.size() - 2);
    EXPECT_EQ(words.last(), next - 1) << "the tail after the last reconnect is confirmed";
    // Two interruptions, and three opens: the first one and one for each reconnect.
    EXPECT_EQ(disconnects, 2);
    EXPECT_EQ(opens, 3);
    EXPECT_EQ(server.session(2).header("authorization"), "Token fresh-key-3") << "every reconnect fetches a fresh key";
}

TEST_F(RealtimeFixture, ReconnectExhaustionReportsLostAudioAndCancelEndsQuietly)
{
    DeepgramWebSocketManager manager(hosts);
    manager.setTiming(fastTiming());
    int exhausted = 0;
    manager.onReconnectExhausted = [&] { ++exhausted; };
    int opens = 0;
    const auto open = [&]() -> QCoro::Task<void> {
        // The first open works and later ones throw before any socket is made, so each reconnect
        // attempt fails while fetching its key.
        if (++opens > 1)
            throw DomainError(QStringLiteral("APIManagerError"), 5, QStringLiteral("no key"));
        manager.openSession(QStringLiteral("k"), QStringLiteral("en"), {}, false, 0, 1, QStringLiteral("nova-3"));
        co_return;
    };
    waitForOutcome([&]() -> QCoro::Task<bool> {
        co_await manager.startSession(open);
        co_return true;
    }());
    ASSERT_TRUE(waitUntil([&] { return manager.isConnected(); }));
    LogCapture log;
    server.dropSession(0);
    // Sent while there is no connection, so it sits in the buffer and is the audio that counts as
    // lost when the attempts run out.
    manager.sendAudio(chunk(1));
    ASSERT_TRUE(waitUntil([&] { return exhausted == 1; }, 5000));
    // One initial open plus the six attempts.
    EXPECT_EQ(opens, 7);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Reconnect attempt 6/6")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("All 6 reconnect attempts exhausted")).size(), 1);
    EXPECT_TRUE(manager.lostAudio());
    // The loss is already certain, so the short limits are enough and the answer is true.
    EXPECT_TRUE(waitForValue(manager.waitForReplay(0.1, 0.1)));

    // A stop during a reconnect delay ends the episode without attempts or reports.
    DeepgramWebSocketManager second(hosts);
    BaseWebSocketManager::Timing slow = fastTiming();
    // One delay of 0.3 s leaves a wide enough window to close the session before the attempt
    // starts.
    slow.reconnectDelays = {0.3};
    second.setTiming(slow);
    int secondOpens = 0;
    int secondExhausted = 0;
    second.onReconnectExhausted = [&] { ++secondExhausted; };
    waitForOutcome([&]() -> QCoro::Task<bool> {
        co_await second.startSession([&]() -> QCoro::Task<void> {
            ++secondOpens;
            second.openSession(QStringLiteral("k"), QStringLiteral("en"), {}, false, 0, 1, QStringLiteral("nova-3"));
            co_return;
        });
        co_return true;
    }());
    ASSERT_TRUE(waitUntil([&] { return second.isConnected(); }));
    // The server is shared with the first manager, so the connection of the second is the newest
    // one.
    server.dropSession(server.sessionCount() - 1);
    ASSERT_TRUE(waitUntil([&] { return second.isReconnecting(); }));
    second.closeSession();
    // Twice the reconnect delay: an attempt that was not cancelled would have raised the open
    // count by now.
    spinFor(600);
    EXPECT_EQ(secondOpens, 1);
    EXPECT_EQ(secondExhausted, 0);
}

// Connections refused by a closed port fail at once; each failure replaces
// the running episode with a newer one. The replaced episodes end quietly:
// no exhaustion report, no time-out line, and the newer episode keeps running.
TEST_F(RealtimeFixture, ReplacedEpisodesEndQuietly)
{
    DeepgramWebSocketManager manager(hosts);
    manager.setTiming(fastTiming());
    int exhausted = 0;
    manager.onReconnectExhausted = [&] { ++exhausted; };
    const auto open = [&]() -> QCoro::Task<void> {
        manager.openSession(QStringLiteral("k"), QStringLiteral("en"), {}, false, 0, 1, QStringLiteral("nova-3"));
        co_return;
    };
    waitForOutcome([&]() -> QCoro::Task<bool> {
        co_await manager.startSession(open);
        co_return true;
    }());
    ASSERT_TRUE(waitUntil([&] { return manager.isConnected(); }));
    // Kept so the server can come back on the same port, the one the manager goes on trying.
    const quint16 port = server.port();
    LogCapture log;
    // Listening stops before the live connection is dropped, so no reconnect can slip through in
    // between.
    server.close();
    server.dropSession(0);
    // Three times the open timeout of 0.5 s, so a replaced episode that was still waiting would
    // have logged its time-out.
    spinFor(1500);
    EXPECT_EQ(exhausted, 0);
    EXPECT_TRUE(manager.isReconnecting());
    // Each refused connection starts a new episode that counts from 1 again. Several first
    // attempts therefore show replacement, and the sixth is not reached.
    EXPECT_GE(log.linesContaining(QStringLiteral("Reconnect attempt 1/6")).size(), 3);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("timed out")).isEmpty());
    ASSERT_TRUE(server.listen(port));
    ASSERT_TRUE(waitUntil([&] { return manager.isConnected(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return !manager.isReconnecting(); })) << "the newest episode ends on success";
    EXPECT_EQ(exhausted, 0);
}

TEST(RealtimeAudio, Pcm16ConversionAndBufferCap)
{
    const std::vector<float> samples{0.0f, 1.0f, -1.0f, 2.0f, -2.0f, std::nanf(""), 0.5f, -0.5f};
    // Values are scaled by 32767 and cut towards zero, so 0.5 gives 16383. Above the range they
    // stop at 32767 and below it at -32768, while -1.0 itself gives -32767. NaN comes out as
    // -32768.
    const QByteArray pcm = BaseWebSocketManager::pcm16Data(samples);
    QList<int> values;
    for (qsizetype i = 0; i < pcm.size(); i += 2)
        values.append(int(qint16(quint16(uchar(pcm[i])) | quint16(uchar(pcm[i + 1])) << 8)));
    EXPECT_EQ(values, (QList<int>{0, 32767, -32767, 32767, -32768, -32768, 16383, -16383}));

    DeepgramWebSocketManager manager;
    const std::vector<float> second(16000, 0.1f);
    // No session is opened, so nothing leaves the buffer. Each second is 32000 bytes; with 10 of
    // 310 dropped, 300 remain, which is 9,600,000 bytes.
    for (int i = 0; i < 310; ++i)
        manager.sendAudio(second);
    EXPECT_LE(manager.bufferedSampleCount() * 2, BaseWebSocketManager::kMaxBufferedBytes);
    EXPECT_EQ(manager.droppedAudioChunks(), 10);
    EXPECT_TRUE(manager.lostAudio());
}

// --- ElevenLabs ---

QString elevenLabs(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

class ElevenLabsRealtime : public RealtimeFixture {
protected:
    void start(ElevenLabsWebSocketManager& manager, bool sessionStarted = true)
    {
        manager.setTiming(fastTiming());
        waitForOutcome([&]() -> QCoro::Task<bool> {
            co_await manager.startSession([&]() -> QCoro::Task<void> {
                manager.openSession(QStringLiteral("single-use"), QStringLiteral("scribe_v2_realtime"),
                                    QStringLiteral("zh-TW"), false);
                co_return;
            });
            co_return true;
        }());
        // The newest session is checked because a server may already have earlier ones. A failed
        // ASSERT in this helper leaves the helper only; the calling test goes on.
        ASSERT_TRUE(
            waitUntil([&] { return server.sessionCount() > 0 && server.session(server.sessionCount() - 1).socket; }));
        // Gives a session that wrongly reports itself ready time to do so. Readiness comes with
        // the session_started message, unlike Deepgram, where the open connection is enough.
        spinFor(50);
        EXPECT_FALSE(manager.isConnected()) << "the socket alone does not make the session ready";
        if (sessionStarted) {
            server.sendText(server.sessionCount() - 1, elevenLabs({{"message_type", "session_started"}}));
            ASSERT_TRUE(waitUntil([&] { return manager.isConnected(); }));
        }
    }
    static QList<QByteArray> audioChunks(const LoopbackWebSocketServer::Session& session, int* commits = nullptr)
    {
        QList<QByteArray> chunks;
        for (const QString& text : session.texts) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            // Commit messages are counted and kept out of the audio. The counter is added to and
            // not reset, so the caller starts it at 0.
            if (message.value("commit").toBool()) {
                if (commits)
                    ++*commits;
                continue;
            }
            chunks.append(QByteArray::fromBase64(message.value("audio_base_64").toString().toLatin1()));
        }
        return chunks;
    }
};

TEST_F(ElevenLabsRealtime, QueryItemsForBothCommitStrategies)
{
    ElevenLabsWebSocketManager manager;
    const QUrl vad =
        manager.sessionURL(QStringLiteral("tok"), QStringLiteral("scribe_v2_realtime"), QStringLiteral("zh-TW"), true);
    QStringList names;
    for (const auto& item : QUrlQuery(vad).queryItems())
        names.append(item.first);
    // The names are compared in order, so moving an item in the query fails here as well.
    EXPECT_EQ(names, (QStringList{"model_id", "audio_format", "include_timestamps", "commit_strategy",
                                  "tag_audio_events", "no_verbatim", "vad_silence_threshold_secs", "vad_threshold",
                                  "min_speech_duration_ms", "min_silence_duration_ms", "language_code", "token"}));
    // Only the language part of zh-TW is sent.
    EXPECT_EQ(QUrlQuery(vad).queryItemValue("language_code"), QStringLiteral("zh"));
    // Without a language the item is left out instead of sent empty, and the manual strategy
    // carries no voice detection threshold.
    const QUrl manual = manager.sessionURL(QStringLiteral("tok"), QStringLiteral("m"), std::nullopt, false);
    EXPECT_FALSE(QUrlQuery(manual).hasQueryItem("vad_threshold"));
    EXPECT_FALSE(QUrlQuery(manual).hasQueryItem("language_code"));
    EXPECT_EQ(QUrlQuery(manual).queryItemValue("commit_strategy"), QStringLiteral("manual"));
    EXPECT_EQ(vad.path(), QStringLiteral("/v1/speech-to-text/realtime"));
}

TEST_F(ElevenLabsRealtime, SendsExactChunksAndCommits)
{
    ElevenLabsWebSocketManager manager(hosts);
    start(manager);
    manager.sendAudio(std::vector<float>(2500, 0.25f)); // 5000 bytes
    ASSERT_TRUE(waitUntil([&] { return server.session(0).texts.size() == 1; }));
    // Audio goes out in chunks of exactly 3200 bytes, 0.1 s at 16 kHz. Of 5000 bytes one chunk
    // leaves and 1800 wait for more.
    EXPECT_EQ(audioChunks(server.session(0)).first().size(), 3200);
    EXPECT_EQ(manager.accumulatedBytes(), 1800);
    // Sends the waiting 1800 bytes as a shorter chunk first and the commit after it, so the texts
    // go from one to three. In the other order the end of the speech would miss its commit.
    manager.commit();
    ASSERT_TRUE(waitUntil([&] { return server.session(0).texts.size() == 3; }));
    int commits = 0;
    const QList<QByteArray> chunks = audioChunks(server.session(0), &commits);
    EXPECT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks.last().size(), 1800);
    EXPECT_EQ(commits, 1);
}

TEST_F(ElevenLabsRealtime, TranscriptsAndServerErrorClasses)
{
    ElevenLabsWebSocketManager manager(hosts);
    QList<RealtimeTranscript> updates;
    manager.updateHandler = [&](const QString& text, const QList<RecordingSegment>& segments, bool isFinal) {
        updates.append({text, segments, isFinal});
    };
    QList<std::pair<QString, QString>> terminal;
    manager.onTerminalServerError = [&](const QString& type, const QString& detail) {
        terminal.append({type, detail});
    };
    int disconnects = 0;
    manager.onUnexpectedDisconnect = [&] { ++disconnects; };
    int opens = 0;
    start(manager);
    // The bracketed sound is removed from the text, so the update reads Hello alone.
    server.sendText(0, elevenLabs({{"message_type", "partial_transcript"}, {"text", "Hello (laughs)"}}));
    // The plain committed message must give no update: the final text is taken from the variant
    // with timestamps, and using both would report it twice.
    server.sendText(0, elevenLabs({{"message_type", "committed_transcript"}, {"text", "ignored"}}));
    server.sendText(
        0,
        elevenLabs(
            {{"message_type", "committed_transcript_with_timestamps"},
             {"text", "Hello there"},
             {"words",
              QJsonArray{QJsonObject{{"type", "word"}, {"text", "Hello"}, {"start", 0.1}, {"end", 0.4}, {"logprob", 0}},
                         QJsonObject{{"type", "word"}, {"text", "(laughs)"}, {"start", 0.4}, {"end", 0.6}},
                         QJsonObject{{"type", "spacing"}, {"text", " "}, {"start", 0.6}, {"end", 0.7}},
                         QJsonObject{
                             {"type", "word"}, {"text", "there"}, {"start", 0.7}, {"end", 1.0}, {"logprob", -0.5}}}}}));
    // A throttled commit is not a failure of the connection, so it must cause neither a disconnect
    // nor an update.
    server.sendText(0, elevenLabs({{"message_type", "commit_throttled"}, {"message", "slow down"}}));
    ASSERT_TRUE(waitUntil([&] { return updates.size() == 2; }));
    // The two updates are already there; the extra time would reveal a third one or a late
    // disconnect.
    spinFor(50);
    EXPECT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0].text, QStringLiteral("Hello"));
    EXPECT_FALSE(updates[0].isFinal);
    EXPECT_TRUE(updates[1].isFinal);
    // The spacing entry and the bracketed sound make no segment, which leaves Hello and there.
    ASSERT_EQ(updates[1].segments.size(), 2);
    EXPECT_EQ(updates[1].segments[0].confidence, 1.0f);
    // Confidence is e to the power of logprob: 0 gives 1, and -0.5 gives about 0.6065.
    EXPECT_NEAR(*updates[1].segments[1].confidence, 0.6065f, 1e-3);
    EXPECT_EQ(updates[1].segments[0].speaker, 0);
    EXPECT_EQ(disconnects, 0);

    // Transient: keeps the unsent audio and reconnects through the opener.
    manager.sendAudio(std::vector<float>(500, 0.1f)); // 1000 bytes wait in the accumulation
    spinFor(20);
    server.sendText(0, elevenLabs({{"message_type", "rate_limited"}, {"message", "busy"}}));
    // The new connection exists but has not had its session_started yet, so audio sent next is
    // still held back.
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1 && server.sessionCount() == 2; }, 3000));
    Q_UNUSED(opens);
    manager.sendAudio(std::vector<float>(1100, 0.2f)); // 2200 bytes buffered after the kept 1000
    server.sendText(1, elevenLabs({{"message_type", "session_started"}}));
    ASSERT_TRUE(waitUntil([&] { return !audioChunks(server.session(1)).isEmpty(); }));
    const QList<QByteArray> replayed = audioChunks(server.session(1));
    // The kept 1000 bytes and the 2200 added later make exactly one chunk of 3200.
    EXPECT_EQ(replayed.first().size(), 3200);
    // The kept samples are 0.1 and the later ones 0.2, so the first two bytes tell which audio
    // leads.
    EXPECT_EQ(replayed.first().left(2), BaseWebSocketManager::pcm16Data(std::vector<float>{0.1f}))
        << "kept audio first";

    // Terminal: owner told, no reconnect.
    server.sendText(1, elevenLabs({{"message_type", "auth_error"}, {"message", "bad token"}}));
    ASSERT_TRUE(waitUntil([&] { return terminal.size() == 1; }));
    EXPECT_EQ(terminal.first(), (std::pair<QString, QString>{"auth_error", "bad token"}));
    // Far longer than the first reconnect delay of 0.02 s, so an unwanted reconnect would have
    // shown up as a third session.
    spinFor(300);
    EXPECT_EQ(server.sessionCount(), 2);
    EXPECT_FALSE(manager.isConnected());
}

} // namespace
} // namespace velm::test
