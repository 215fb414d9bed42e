// The live routes against loopback emulators of the two cloud realtime
// services. The meeting audio is made of 0.1 s blocks; block k carries the
// value k + 1, and the emulators "recognise" it as the word "w<k+1>", timed
// from the start of the connection it arrived on, as the services time
// their words. So every test can check where each word lands on the meeting
// timeline and that every block is transcribed exactly once, by the stream
// or by the fallback transcriber.
#include "meeting/MeetingLiveRoutes.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/LoopbackWebSocketServer.h"
#include "support/TaskOutcome.h"
#include "transcription/DeepgramWebSocketManager.h"
#include "transcription/ElevenLabsWebSocketManager.h"
#include "util/Error.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <map>

namespace velm::test {
namespace {

constexpr int kBlock = 1600; // 0.1 s at 16 kHz

// Dividing by 32767 makes the 16-bit conversion on the way to the service give back the whole
// number: blocks(5, 1) is heard as sample value 6 and read as "w6". The audio itself thus tells
// which block it is, whatever connection it went out on.
std::vector<float> blocks(int first, int count)
{
    std::vector<float> samples(size_t(count * kBlock));
    for (int b = 0; b < count; ++b)
        std::fill_n(samples.begin() + b * kBlock, kBlock, float(first + b + 1) / 32767.0f);
    return samples;
}

/// A chunked transcriber that records what it was told; it "transcribes"
/// every block whose middle lies outside the stretches marked as done.
class FakeTranscriber final : public MeetingLiveTranscriber {
public:
    // The callbacks are kept in public fields so a test can fire them by hand, at the moment it
    // chooses, in place of a real transcriber's results.
    void setOnTranscriptUpdate(TranscriptUpdate callback) override { onTranscript = std::move(callback); }
    void setOnHypothesisUpdate(HypothesisUpdate callback) override { onHypothesis = std::move(callback); }
    void setLanguageSpanHandler(LanguageSpanHandler handler) override { onSpans = std::move(handler); }
    void setOnChunkFailure(std::function<void(QString)> callback) override { onChunkFailure = std::move(callback); }
    // Ranges must be known before start(), since they decide which audio the transcriber leaves
    // alone. Empty ranges are dropped, so tests can read an empty list as "the whole recording is
    // mine".
    void markExternallyTranscribed(SampleRange range) override
    {
        EXPECT_FALSE(started) << "marked before the start";
        if (!range.isEmpty())
            external.push_back(range);
    }
    void start() override { started = true; }

    // Judging a block by its middle sample tolerates range edges that are off by less than half a
    // block. With [0, 9600) marked, block 5 has its middle at 8800 and is skipped, while block 6
    // at 10400 is returned as word 7.
    std::vector<int> wordsFor(int totalBlocks) const
    {
        std::vector<int> words;
        for (int b = 0; b < totalBlocks; ++b) {
            const qint64 middle = qint64(b) * kBlock + kBlock / 2;
            if (std::none_of(external.begin(), external.end(),
                             [&](const SampleRange& r) { return r.contains(middle); }))
                words.push_back(b + 1);
        }
        return words;
    }

    TranscriptUpdate onTranscript;
    HypothesisUpdate onHypothesis;
    LanguageSpanHandler onSpans;
    std::function<void(QString)> onChunkFailure;
    std::vector<SampleRange> external;
    bool started = false;
    bool streaming = false;
};

// Shared between the test and the running key fetches, so a test can change the outcome between
// two connections. The length of paths is also the number of fetches so far, failed ones included.
struct KeyService {
    QStringList paths;
    QString key = QStringLiteral("key");
    bool fail = false;
    int delayMs = 0;
};

// The service is held by value, so a fetch still sleeping keeps its own service alive after the
// fixture has moved on to another. The path is logged before the wait and before the failure, so
// unsuccessful requests count as well.
QCoro::Task<QString> answerKey(std::shared_ptr<KeyService> service, QString path)
{
    service->paths.append(path);
    if (service->delayMs > 0) {
        auto waiting = QCoro::sleepFor(std::chrono::milliseconds(service->delayMs));
        co_await std::move(waiting);
    }
    if (service->fail)
        throw DomainError(QStringLiteral("AccountAPIError"), 1, QStringLiteral("invalid status"));
    // A blank key goes back untouched: with the number appended, "  " would become "  1" and no
    // longer be blank.
    if (service->key.trimmed().isEmpty())
        co_return service->key;
    // The number tells connections apart: the first fetch gives "key1", the second "key2", which
    // the tests look for in the authorization header.
    co_return service->key + QString::number(service->paths.size());
}

// The first delay of 0.3 leaves a test time to feed audio while the socket is down, which is how
// the replay buffer gets filled. The other five are short so that running out of attempts stays
// quick; six delays plus the first connection make the seven key fetches that the exhaustion test
// expects.
BaseWebSocketManager::Timing socketTiming()
{
    BaseWebSocketManager::Timing timing;
    timing.reconnectDelays = {0.3, 0.02, 0.02, 0.02, 0.02, 0.02};
    timing.openTimeout = 0.5;
    timing.preloadWait = 0.5;
    return timing;
}

/// Deepgram or ElevenLabs on a loopback port: collects each connection's
/// audio and answers with results the test asks for.
class CloudEmulator {
public:
    enum class Vendor { deepgram, elevenLabs };
    // The ElevenLabs greeting is sent from the session hook, so a reconnected session gets it just
    // as the first one does. Deepgram connections get no greeting.
    explicit CloudEmulator(Vendor vendor) : vendor(vendor)
    {
        EXPECT_TRUE(server.listen());
        if (vendor == Vendor::elevenLabs)
            server.onSession = [this](int session) {
                server.sendText(session, QStringLiteral(R"({"message_type":"session_started"})"));
            };
    }

    /// The 16-bit samples connection `session` has received.
    std::vector<qint16> audio(int session) const
    {
        QByteArray bytes;
        const auto& s = server.session(session);
        // Deepgram receives raw PCM in binary frames, ElevenLabs receives it as base64 inside JSON
        // text messages. Messages of another type, and Deepgram's text messages, are left out of
        // the audio.
        if (vendor == Vendor::deepgram) {
            for (const QByteArray& frame : s.binaries)
                bytes += frame;
        } else {
            for (const QString& text : s.texts) {
                const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
                if (message.value("message_type").toString() == "input_audio_chunk")
                    bytes += QByteArray::fromBase64(message.value("audio_base_64").toString().toLatin1());
            }
        }
        // The byte count is halved with integer division, so a trailing odd byte is not copied.
        // The samples are taken in the machine's own byte order.
        std::vector<qint16> samples(size_t(bytes.size() / 2));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }
    // A block counts once all its 1600 samples are there: 10.5 blocks give 10. Tests wait on this
    // number before confirming, because confirm() reads the received audio back.
    int receivedBlocks(int session) const { return int(audio(session).size() / kBlock); }

    /// A final for the connection's complete blocks [from, to): one word per
    /// block, timed from the connection's first sample.
    void confirm(int session, int from, int to)
    {
        // The words come from what this connection really received, not from what the test
        // believes it fed. After a reconnect, block 0 of session 1 may hold the value 11: the
        // answer is then "w11" timed 0.0 to 0.1, and moving it to 1.0 s is left to the routes. A
        // block that has not arrived makes at() throw.
        const std::vector<qint16> samples = audio(session);
        QJsonArray words;
        QStringList texts;
        for (int b = from; b < to; ++b) {
            const QString word = QStringLiteral("w%1").arg(samples.at(size_t(b * kBlock + kBlock / 2)));
            texts << word;
            words.append(wordJson(word, b * 0.1, (b + 1) * 0.1));
        }
        sendFinal(session, texts.join(' '), words);
    }
    // Wraps the same text and words in each vendor's own message form. It is separate from
    // confirm() so that tests can also send finals that match no audio, such as empty or badly
    // timed ones.
    void sendFinal(int session, const QString& text, const QJsonArray& words)
    {
        QJsonObject message;
        if (vendor == Vendor::deepgram) {
            message = QJsonObject{
                {"channel",
                 QJsonObject{{"alternatives", QJsonArray{QJsonObject{{"transcript", text}, {"words", words}}}}}},
                {"is_final", true}};
        } else {
            message =
                QJsonObject{{"message_type", "committed_transcript_with_timestamps"}, {"text", text}, {"words", words}};
        }
        server.sendText(session, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    // Interims carry text alone and no word times, so the times of a hypothesis have to come from
    // the routes' own timeline.
    void interim(int session, const QString& text)
    {
        QJsonObject message;
        if (vendor == Vendor::deepgram)
            message =
                QJsonObject{{"channel", QJsonObject{{"alternatives", QJsonArray{QJsonObject{{"transcript", text}}}}}},
                            {"is_final", false}};
        else
            message = QJsonObject{{"message_type", "partial_transcript"}, {"text", text}};
        server.sendText(session, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    // The two services name the word's text differently, and ElevenLabs also marks the entry's
    // type. Both give the times in seconds.
    QJsonObject wordJson(const QString& word, double start, double end) const
    {
        if (vendor == Vendor::deepgram)
            return {{"word", word}, {"punctuated_word", word}, {"start", start}, {"end", end}};
        return {{"text", word}, {"start", start}, {"end", end}, {"type", "word"}};
    }

    Vendor vendor;
    LoopbackWebSocketServer server;
};

// Wires real routes and real sockets to fake keys, fake transcribers and a loopback server. A test
// calls build() before anything else, since routes is null until then.
class LiveRoutesFixture : public ::testing::Test {
protected:
    void build(CloudEmulator* emulator = nullptr)
    {
        MeetingLiveRoutes::Dependencies deps;
        // The lambda copies the shared pointer, so a test that replaces keys has to call build()
        // again; changes made inside the current service take effect without that.
        deps.fetchKey = [keys = keys](QString path) { return answerKey(keys, std::move(path)); };
        // This one reads the fixture when it is called, so engineAvailable can be switched off
        // after build(). Keeping a second reference in transcribers lets a test inspect a
        // transcriber, or fire its callbacks, after its meeting is over.
        deps.makeTranscriber = [this](bool streaming) -> std::shared_ptr<MeetingLiveTranscriber> {
            if (!engineAvailable)
                return nullptr;
            auto made = std::make_shared<FakeTranscriber>();
            made->streaming = streaming;
            transcribers.push_back(made);
            return made;
        };
        if (emulator) {
            // Both addresses lead to the one emulator, and the voice model chosen by the test
            // decides which of them is used. Without an emulator the hosts keep their defaults,
            // which suits tests that open no cloud stream.
            hosts.deepgramRealtimeBase = emulator->server.url();
            hosts.elevenLabsRealtimeBase = emulator->server.url();
        }
        deps.makeDeepgram = [this] {
            auto socket = std::make_unique<DeepgramWebSocketManager>(hosts);
            socket->setTiming(socketTiming());
            return socket;
        };
        deps.makeElevenLabs = [this] {
            auto socket = std::make_unique<ElevenLabsWebSocketManager>(hosts);
            socket->setTiming(socketTiming());
            return socket;
        };
        routes = std::make_unique<MeetingLiveRoutes>(std::move(deps));
        // Short limits keep a stop quick when the service does not answer. A test that relies on a
        // slow answer has to outlast them, as the 2500 ms key delay does.
        MeetingLiveRoutes::Timing timing;
        timing.connectionWait = 1;
        timing.reconnectWait = 1;
        timing.replayWait = 1;
        timing.lateResultsWait = 0.3;
        timing.keyFetchLimit = 1;
        routes->setTiming(timing);
    }

    static Mode modeWith(const QString& voiceModelID, const QString& language = QStringLiteral("auto"))
    {
        Mode mode;
        mode.voiceModelID = voiceModelID;
        mode.language = language;
        return mode;
    }

    // Passes the samples with their place on the timeline, the end being exclusive: feed(10, 5)
    // covers 16000 to 24000. fedBlocks is a high-water mark that the coverage check counts up to,
    // so blocks should be fed without gaps. It rises even if the routes ignore the feed for
    // belonging to another meeting.
    void feed(int first, int count, quint64 meeting = 1)
    {
        routes->feedRealtimeStream(meeting, blocks(first, count), qint64(first) * kBlock,
                                   qint64(first + count) * kBlock);
        fedBlocks = std::max(fedBlocks, first + count);
    }

    /// The block numbers of the confirmed realtime words.
    std::vector<int> realtimeWords() const
    {
        // Reads the number behind the leading "w", so it suits transcripts made by confirm();
        // other text would turn into unrelated numbers or 0.
        std::vector<int> words;
        for (const RecordingSegment& segment : routes->realtimeConfirmedSegments())
            for (const QString& word : segment.text.split(' ', Qt::SkipEmptyParts))
                words.push_back(word.mid(1).toInt());
        return words;
    }

    /// Every block, once, from the stream or from the fallback transcriber.
    void expectEveryBlockOnce(const FakeTranscriber* fallback)
    {
        // Adds up the stream's words and the fallback's share. A count of 0 means lost audio, 2
        // means audio transcribed by both.
        std::map<int, int> counts;
        for (int word : realtimeWords())
            ++counts[word];
        if (fallback)
            for (int word : fallback->wordsFor(fedBlocks))
                ++counts[word];
        for (int b = 1; b <= fedBlocks; ++b)
            EXPECT_EQ(counts[b], 1) << "block w" << b;
        // Looking up counts[b] above has added an entry for each fed block, so a larger size here
        // means a word was reported for a block that was not fed.
        EXPECT_EQ(int(counts.size()), fedBlocks);
    }

    /// Word starts lie on the meeting timeline where their blocks are.
    void expectWordsInPlace()
    {
        // Block words start at (number - 1) * 0.1 s, so "w11" belongs at 1.0 whichever connection
        // delivered it. A failed ASSERT leaves this helper but not the test that called it.
        for (const RecordingSegment& segment : routes->realtimeConfirmedSegments()) {
            ASSERT_TRUE(segment.words);
            for (const RecordingWordTiming& word : *segment.words)
                EXPECT_NEAR(word.start, (word.text.mid(1).toInt() - 1) * 0.1, 1e-3) << word.text.toStdString();
        }
    }

    void stop(bool discard = false, quint64 meeting = 1)
    {
        // The values are passed as arguments because a coroutine copies its parameters into its
        // own frame, while captures would stay in the lambda object. The returned true gives
        // waitForValue a result to wait for.
        waitForValue([](MeetingLiveRoutes* routes, quint64 meeting, bool discard) -> QCoro::Task<bool> {
            auto finishing = routes->finishRealtimeAtStop(meeting, discard);
            co_await std::move(finishing);
            co_return true;
        }(routes.get(), meeting, discard));
    }

    std::shared_ptr<KeyService> keys = std::make_shared<KeyService>();
    CloudSpeechHosts hosts;
    bool engineAvailable = true;
    std::vector<std::shared_ptr<FakeTranscriber>> transcribers;
    // Declared after the hosts and transcribers that its factories reach through the fixture, so
    // it is destroyed before them.
    std::unique_ptr<MeetingLiveRoutes> routes;
    int fedBlocks = 0;
};

TEST_F(LiveRoutesFixture, RouteTableChoosesTranscriberOrStream)
{
    build();
    struct Case {
        const char* voiceModel;
        MeetingTranscriptionRoute route;
        int transcribers;
        bool streaming;
    };
    // A model missing from the catalogue takes the chunked route instead of failing. The NVIDIA
    // route keeps its own name but gets an ordinary, non-streaming chunked transcriber, because
    // its stream does not run here.
    const Case cases[] = {
        {"ggml-large-v3-turbo", MeetingTranscriptionRoute::chunked, 1, false},
        {"not-in-any-catalogue", MeetingTranscriptionRoute::chunked, 1, false},
        {"cohere-transcribe-q4", MeetingTranscriptionRoute::cohereStreaming, 1, true},
        {"nvidia_parakeet-v3_494MB", MeetingTranscriptionRoute::nvidiaRealtime, 1, false},
    };
    quint64 meeting = 0;
    for (const Case& c : cases) {
        transcribers.clear();
        LogCapture log;
        // The same routes object is used for all cases, with a new meeting number each time, so
        // this also checks that one start leaves nothing behind for the next.
        routes->startLiveTranscription(++meeting, modeWith(QString::fromLatin1(c.voiceModel)));
        EXPECT_EQ(routes->liveRoute(), c.route) << c.voiceModel;
        // This follows the chosen route and not what is running: it is true for the NVIDIA case
        // although no realtime backend is selected.
        EXPECT_EQ(routes->usesRealtimeTranscription(), c.route != MeetingTranscriptionRoute::chunked);
        EXPECT_FALSE(routes->selectedRealtimeBackend()) << "no realtime backend runs here";
        ASSERT_EQ(int(transcribers.size()), c.transcribers) << c.voiceModel;
        EXPECT_TRUE(transcribers.front()->started);
        EXPECT_TRUE(transcribers.front()->external.empty());
        EXPECT_EQ(transcribers.front()->streaming, c.streaming);
        const bool nvidia = c.route == MeetingTranscriptionRoute::nvidiaRealtime;
        EXPECT_EQ(log.linesContaining("[MeetingManager] The nvidia realtime stream does not run on this system").size(),
                  nvidia ? 1 : 0);
        // Feeding the chunked routes sends nothing and no flush logs again.
        feed(0, 5, meeting);
        feed(5, 5, meeting);
        EXPECT_EQ(log.linesContaining("nvidia").size(), nvidia ? 1 : 0);
        EXPECT_EQ(log.linesContaining("preempted").size(), 0);
    }

    // Without the dictation engine no transcriber is made.
    engineAvailable = false;
    // The list still holds the last case's transcriber, so it is cleared to show that this start
    // adds none.
    transcribers.clear();
    routes->startLiveTranscription(++meeting, modeWith("ggml-base"));
    EXPECT_TRUE(transcribers.empty());
    EXPECT_FALSE(routes->transcriber());
}

TEST_F(LiveRoutesFixture, ChunkedResultsHypothesisAndLanguages)
{
    build();
    routes->startLiveTranscription(1, modeWith("ggml-small"));
    ASSERT_EQ(transcribers.size(), 1u);
    FakeTranscriber& transcriber = *transcribers[0];
    int segmentChanges = 0;
    int publications = 0;
    QObject::connect(routes.get(), &MeetingLiveRoutes::transcriptSegmentsChanged, [&] { ++segmentChanges; });
    QObject::connect(routes.get(), &MeetingLiveRoutes::liveTranscriptPublished, [&] { ++publications; });

    // A hypothesis is provisional text. The live transcript shows it behind the confirmed text,
    // and on its own as long as nothing is confirmed.
    transcriber.onHypothesis("just", 0.0f, 0.5f, std::nullopt);
    EXPECT_EQ(routes->liveTranscript(), "just") << "the hypothesis alone";
    transcriber.onHypothesis("just", 0.0f, 0.5f, std::nullopt);
    EXPECT_EQ(publications, 1) << "an unchanged hypothesis publishes nothing";

    const RecordingSegment first{"Hello there.", 0.0f, 1.0f};
    transcriber.onTranscript("Hello there.", {first});
    EXPECT_EQ(routes->liveTranscript(), "Hello there. just");
    EXPECT_EQ(segmentChanges, 1);
    transcriber.onTranscript("Hello there.", {first});
    EXPECT_EQ(segmentChanges, 1) << "an equal list is not published again";

    // A stitched transcript comes with the hypothesis and replaces the chunked part.
    const RecordingSegment second{"How are you?", 1.0f, 2.0f};
    // The empty hypothesis text removes "just", and the stitched transcript takes the place of the
    // confirmed text in the same call, so the live transcript goes straight to the full sentence
    // pair.
    transcriber.onHypothesis("", 0.0f, 0.0f, MeetingStitchedTranscript{"Hello there. How are you?", {first, second}});
    EXPECT_FALSE(routes->hypothesisSegment());
    EXPECT_EQ(routes->liveTranscript(), "Hello there. How are you?");
    EXPECT_EQ(routes->transcriptSegments().size(), 2u);

    transcriber.onSpans({LanguageSpan{0.0f, 2.0f, "en"}});
    EXPECT_EQ(routes->transcriptLanguageSpans(), (std::vector<LanguageSpan>{{0.0f, 2.0f, "en"}}));

    // A chunk that failed is handed on for the meeting's window.
    QStringList failures;
    QObject::connect(routes.get(), &MeetingLiveRoutes::chunkTranscriptionFailed,
                     [&](const QString& detail) { failures << detail; });
    ASSERT_TRUE(transcriber.onChunkFailure);
    transcriber.onChunkFailure(QStringLiteral("server busy"));
    EXPECT_EQ(failures, QStringList{QStringLiteral("server busy")});

    // The final transcript is a complete list that replaces the chunked part, not an addition to
    // it. That is why the first two segments are passed again along with "Fine.".
    routes->applyFinalChunkedTranscript(1, "Hello there. How are you? Fine.",
                                        {first, second, RecordingSegment{"Fine.", 2.0f, 2.5f}});
    EXPECT_EQ(routes->liveTranscript(), "Hello there. How are you? Fine.");
}

TEST_F(LiveRoutesFixture, DeepgramFinalsInterimsAndHypothesisRules)
{
    CloudEmulator cloud(CloudEmulator::Vendor::deepgram);
    build(&cloud);
    routes->startLiveTranscription(1, modeWith("vl-deepgram-nova-3"));
    EXPECT_EQ(routes->selectedRealtimeBackend(), MeetingLiveRoutes::RealtimeBackend::deepgram);
    EXPECT_TRUE(transcribers.empty()) << "a cloud route makes no transcriber at start";
    // Audio is fed after the connection stands, so that all of it goes to session 0 and the block
    // numbers there match the meeting's.
    ASSERT_TRUE(waitUntil([&] { return routes->coverage().hasConnected(); }));
    const QUrlQuery query(cloud.server.session(0).url);
    EXPECT_EQ(query.queryItemValue("model"), "nova-3");
    // The mode's language is "auto", which this model receives as "multi".
    EXPECT_EQ(query.queryItemValue("language"), "multi");
    EXPECT_EQ(query.queryItemValue("channels"), "1");
    EXPECT_EQ(query.queryItemValue("diarize"), "false");
    EXPECT_EQ(cloud.server.session(0).header("authorization"), "Token key1");
    EXPECT_EQ(keys->paths, QStringList{"deepgram/v1/key"});

    feed(0, 10);
    ASSERT_TRUE(waitUntil([&] { return cloud.receivedBlocks(0) == 10; }));

    // Interims: trimmed, their times kept until the next final.
    cloud.interim(0, "  w1 w2 ");
    ASSERT_TRUE(waitUntil([&] { return routes->hypothesisSegment().has_value(); }));
    EXPECT_EQ(routes->hypothesisSegment()->text, "w1 w2");
    // The interim has no times, so it is placed at the end of the audio fed so far: 10 blocks, 1.0
    // s.
    EXPECT_FLOAT_EQ(routes->hypothesisSegment()->start, 1.0f);
    feed(10, 5);
    // The blank interim must leave the current hypothesis in place; the wait below reads its text
    // directly. The timeline has moved on to 1.5 s by now, which makes the kept 1.0 meaningful.
    cloud.interim(0, "   ");
    cloud.interim(0, "w1 w2 w3");
    ASSERT_TRUE(waitUntil([&] { return routes->hypothesisSegment()->text == "w1 w2 w3"; }));
    EXPECT_FLOAT_EQ(routes->hypothesisSegment()->start, 1.0f) << "the replaced hypothesis keeps its times";
    EXPECT_FLOAT_EQ(routes->hypothesisSegment()->end, 1.0f);
    EXPECT_EQ(routes->liveTranscript(), "w1 w2 w3");

    // Finals out of order land in timeline order; a final clears the hypothesis.
    cloud.confirm(0, 5, 8);
    // Blocks 5 to 7 are confirmed ahead of 0 to 4, and each final is awaited, so the order of
    // arrival is certain and the sorting by start can be seen.
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 1; }));
    EXPECT_FALSE(routes->hypothesisSegment());
    cloud.confirm(0, 0, 5);
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 2; }));
    ASSERT_EQ(routes->transcriptSegments().size(), 2u);
    EXPECT_EQ(routes->transcriptSegments()[0].text, "w1 w2 w3 w4 w5");
    EXPECT_FLOAT_EQ(routes->transcriptSegments()[0].start, 0.0f);
    EXPECT_FLOAT_EQ(routes->transcriptSegments()[0].end, 0.5f);
    EXPECT_EQ(routes->transcriptSegments()[1].text, "w6 w7 w8");
    expectWordsInPlace();

    // An empty final appends nothing but ends the hypothesis.
    cloud.interim(0, "w9");
    ASSERT_TRUE(waitUntil([&] { return routes->hypothesisSegment().has_value(); }));
    EXPECT_EQ(routes->liveTranscript(), "w1 w2 w3 w4 w5 w6 w7 w8 w9");
    // A final without text still closes the utterance, so "w9" disappears from the live transcript
    // and no segment is added for it.
    cloud.sendFinal(0, QString(), {});
    ASSERT_TRUE(waitUntil([&] { return !routes->hypothesisSegment().has_value(); }));
    EXPECT_EQ(routes->realtimeConfirmedSegments().size(), 2u);
    EXPECT_EQ(routes->liveTranscript(), "w1 w2 w3 w4 w5 w6 w7 w8");

    // A clean stop: nothing lost, no fallback; finals during the close still
    // count. The capture's last flush, from its own thread, still goes out.
    cloud.confirm(0, 8, 15);
    // feedRealtimeStream is called directly on another thread, and waiting for that thread blocks
    // the test's event loop. Work posted to the loop therefore cannot have run when stop() begins.
    // The flushes bypass feed(), so fedBlocks is set by hand.
    QThread* capture = QThread::create([this] {
        routes->feedRealtimeStream(1, blocks(15, 3), 15 * kBlock, 18 * kBlock);
        routes->feedRealtimeStream(1, blocks(18, 2), 18 * kBlock, 20 * kBlock);
    });
    capture->start();
    capture->wait();
    delete capture;
    fedBlocks = 20;
    // The service answers the end of the stream with its last final.
    cloud.server.onText = [&](int session, const QString& text) {
        if (text.contains("CloseStream"))
            cloud.confirm(session, 15, 20);
    };
    LogCapture log;
    // The stop has to send the queued blocks 15 to 19, then CloseStream, and then take in the
    // final that answers it. Closing sooner would lose w16 to w20 and bring in a fallback
    // transcriber.
    stop();
    EXPECT_EQ(cloud.receivedBlocks(0), 20);
    EXPECT_EQ(routes->timelineEnd(), 20 * kBlock);
    EXPECT_EQ(cloud.server.session(0).texts.filter("CloseStream").size(), 1);
    EXPECT_TRUE(transcribers.empty());
    EXPECT_EQ(log.linesContaining("lost audio").size(), 0);
    EXPECT_FALSE(routes->selectedRealtimeBackend());
    expectEveryBlockOnce(nullptr);
    cloud.interim(0, "too late");
    // A result that must not show up cannot be waited for, so the loop runs for a while to give it
    // the chance.
    spinFor(100);
    EXPECT_FALSE(routes->hypothesisSegment()) << "results after the stop are ignored";
}

TEST_F(LiveRoutesFixture, DeepgramReconnectReplaysBufferAndStopFallsBackForTheUnconfirmedAudio)
{
    CloudEmulator cloud(CloudEmulator::Vendor::deepgram);
    build(&cloud);
    routes->startLiveTranscription(1, modeWith("vl-deepgram-nova-2-medical"));
    ASSERT_TRUE(waitUntil([&] { return routes->coverage().hasConnected(); }));
    // With the same "auto" setting, the medical model is asked for English, not "multi".
    EXPECT_EQ(QUrlQuery(cloud.server.session(0).url).queryItemValue("language"), "en");
    feed(0, 10);
    ASSERT_TRUE(waitUntil([&] { return cloud.receivedBlocks(0) == 10; }));
    cloud.confirm(0, 0, 6);
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 1; }));

    // w7..w10 were sent and never confirmed; w11..w20 are buffered while down.
    cloud.server.dropSession(0);
    // The drop has to be noticed before more audio is fed. Otherwise some blocks could be written
    // to the dead connection and be missing from the replay.
    ASSERT_TRUE(waitUntil([&] { return !routes->deepgramSession()->isConnected(); }));
    feed(10, 10);
    ASSERT_TRUE(waitUntil([&] { return cloud.server.sessionCount() == 2 && cloud.receivedBlocks(1) == 10; }));
    EXPECT_EQ(keys->paths.size(), 2) << "every connection fetches a fresh key";
    EXPECT_EQ(cloud.server.session(1).header("authorization"), "Token key2");
    // The new connection's zero is the timeline's end minus the buffered audio: 20 blocks fed less
    // 10 waiting gives block 10, sample 16000. Word times from session 1 are shifted by this
    // amount.
    EXPECT_EQ(routes->coverage().connectionStart(), 10 * kBlock) << "2 s written, 1 s still to replay";
    cloud.confirm(1, 0, 10);
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 2; }));
    expectWordsInPlace();

    feed(20, 5); // the tail, never confirmed
    ASSERT_TRUE(waitUntil([&] { return cloud.receivedBlocks(1) == 15; }));
    LogCapture log;
    stop();
    EXPECT_EQ(log.linesContaining("[MeetingManager] cloud stream lost audio at stop").size(), 1);
    ASSERT_EQ(transcribers.size(), 1u);
    EXPECT_TRUE(transcribers[0]->started);
    EXPECT_FALSE(transcribers[0]->streaming);
    // The stream confirmed w1 to w6 and w11 to w20. What remains is the stretch lost with the
    // first connection and the unanswered tail, and the fallback takes just those two.
    EXPECT_EQ(transcribers[0]->wordsFor(fedBlocks), (std::vector<int>{7, 8, 9, 10, 21, 22, 23, 24, 25}));
    expectEveryBlockOnce(transcribers[0].get());

    // The drained transcriber's result merges by start with the realtime segments.
    RecordingSegment gap{"w7 w8 w9 w10", 0.6f, 1.0f};
    RecordingSegment tail{"w21 w22 w23 w24 w25", 2.0f, 2.5f};
    routes->applyFinalChunkedTranscript(1, "w7 w8 w9 w10 w21 w22 w23 w24 w25", {gap, tail});
    QStringList order;
    for (const RecordingSegment& segment : routes->transcriptSegments())
        order << segment.text;
    EXPECT_EQ(order, (QStringList{"w1 w2 w3 w4 w5 w6", "w7 w8 w9 w10", "w11 w12 w13 w14 w15 w16 w17 w18 w19 w20",
                                  "w21 w22 w23 w24 w25"}));
    QStringList all;
    for (int b = 1; b <= 25; ++b)
        all << QStringLiteral("w%1").arg(b);
    EXPECT_EQ(routes->liveTranscript(), all.join(' '));
}

TEST_F(LiveRoutesFixture, ExhaustedReconnectsFallBackOnceFromTheConfirmedSpans)
{
    CloudEmulator cloud(CloudEmulator::Vendor::deepgram);
    build(&cloud);
    routes->startLiveTranscription(1, modeWith("vl-deepgram-nova-2"));
    ASSERT_TRUE(waitUntil([&] { return routes->coverage().hasConnected(); }));
    feed(0, 10);
    ASSERT_TRUE(waitUntil([&] { return cloud.receivedBlocks(0) == 10; }));
    cloud.confirm(0, 0, 4);
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 1; }));
    cloud.interim(0, "w5");
    ASSERT_TRUE(waitUntil([&] { return routes->hypothesisSegment().has_value(); }));

    LogCapture log;
    // Set before the drop, so the first reconnect attempt already meets the failing key service.
    keys->fail = true; // every reconnect attempt fails at the key
    cloud.server.dropSession(0);
    // This feed does not wait for the drop to be noticed. Whether a block is still written or
    // buffered makes no difference, as neither is confirmed: the fallback has to take everything
    // from w5 on.
    feed(10, 10);
    ASSERT_TRUE(waitUntil([&] { return !transcribers.empty(); }, 8000));
    // One fetch for the first connection and one for each of the six reconnect delays.
    EXPECT_EQ(keys->paths.size(), 7);
    EXPECT_EQ(log.linesContaining("[MeetingManager] Deepgram could not reconnect").size(), 1);
    EXPECT_FALSE(routes->selectedRealtimeBackend());
    EXPECT_FALSE(routes->deepgramSession());
    EXPECT_FALSE(routes->hypothesisSegment()) << "the fallback clears the hypothesis";
    EXPECT_EQ(routes->transcriptSegments().size(), 1u) << "confirmed segments stay";

    // A second request finds a transcriber and no stream: nothing happens.
    routes->fallBackToChunked(1, QStringLiteral("Scribe stopped (quota_exceeded)"));
    // The stream is already gone, so neither this request nor the stop further down may make a
    // second transcriber, which would transcribe the same audio twice.
    EXPECT_EQ(transcribers.size(), 1u);
    feed(20, 5);
    stop();
    EXPECT_EQ(transcribers.size(), 1u);
    expectEveryBlockOnce(transcribers[0].get());
}

TEST_F(LiveRoutesFixture, KeyFailuresAndAudioBufferedAtStopFallBackToTheWholeRecording)
{
    struct Case {
        const char* name;
        bool failKey;
        QString key;
        const char* reason;
        int delayMs = 0;
    };
    // Each case names the log line its fallback must give exactly once. The first three fail while
    // getting a key; the last gets its key but finds the port closed, so its audio is still
    // buffered at the stop.
    const Case cases[] = {
        {"slow answer", false, "key", "[MeetingManager] Deepgram could not connect, transcribing", 2500},
        {"error status", true, "key", "[MeetingManager] Deepgram could not connect, transcribing"},
        {"empty key", false, "  ", "[MeetingManager] Deepgram could not connect, transcribing"},
        {"never connects", false, "key", "[MeetingManager] cloud stream lost audio at stop, transcribing"},
    };
    for (const Case& c : cases) {
        CloudEmulator cloud(CloudEmulator::Vendor::deepgram);
        // The service is replaced and filled in before build(), because the routes keep the one
        // they are built with. A delayed answer from an earlier case still belongs to the earlier
        // service.
        keys = std::make_shared<KeyService>();
        keys->fail = c.failKey;
        keys->key = c.key;
        keys->delayMs = c.delayMs;
        transcribers.clear();
        fedBlocks = 0;
        build(&cloud);
        if (QString::fromLatin1(c.name) == "never connects")
            cloud.server.close(); // the port refuses: the audio stays buffered
        LogCapture log;
        routes->startLiveTranscription(1, modeWith("vl-deepgram-nova-3"));
        feed(0, 10);
        // The slow and the failing key bring the fallback by themselves, and waiting for it here
        // shows that no stop is needed for that. The other two cases go straight on to stop().
        if (c.failKey || c.delayMs > 0) {
            ASSERT_TRUE(waitUntil([&] { return !transcribers.empty(); })) << c.name;
        }
        stop();
        EXPECT_EQ(log.linesContaining(c.reason).size(), 1) << c.name;
        ASSERT_EQ(transcribers.size(), 1u) << c.name;
        // Nothing was confirmed, so no range is marked and the transcriber takes the recording
        // from its first block.
        EXPECT_TRUE(transcribers[0]->external.empty()) << c.name;
        expectEveryBlockOnce(transcribers[0].get());
    }
}

TEST_F(LiveRoutesFixture, ScribeStreamTerminalErrorAndEarlierMeetingsResults)
{
    CloudEmulator cloud(CloudEmulator::Vendor::elevenLabs);
    build(&cloud);
    routes->startLiveTranscription(1, modeWith("vl-elevenlabs-scribe", "de"));
    EXPECT_EQ(routes->selectedRealtimeBackend(), MeetingLiveRoutes::RealtimeBackend::elevenLabs);
    ASSERT_TRUE(waitUntil([&] { return routes->coverage().hasConnected(); }));
    const QUrlQuery query(cloud.server.session(0).url);
    EXPECT_EQ(query.queryItemValue("model_id"), "scribe_v2_realtime");
    EXPECT_EQ(query.queryItemValue("language_code"), "de");
    EXPECT_EQ(query.queryItemValue("commit_strategy"), "vad");
    EXPECT_EQ(keys->paths, QStringList{"elevenlabs/v1/key"});

    feed(0, 10);
    ASSERT_TRUE(waitUntil([&] { return cloud.receivedBlocks(0) == 10; }));
    // Seven of ten blocks are confirmed, and five more will be sent without an answer, so the
    // error finds both a confirmed stretch and an open one.
    cloud.confirm(0, 0, 7);
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 1; }));
    expectWordsInPlace();
    feed(10, 5);
    ASSERT_TRUE(waitUntil([&] { return cloud.receivedBlocks(0) == 15; }));

    LogCapture log;
    // An exhausted quota ends the stream for good: the routes go to the fallback without trying to
    // reconnect, unlike after the rate limit in the next test.
    cloud.server.sendText(0, R"({"message_type":"quota_exceeded","message":"out of credit"})");
    ASSERT_TRUE(waitUntil([&] { return !transcribers.empty(); }));
    EXPECT_EQ(log.linesContaining("[MeetingManager] Scribe terminal error 'quota_exceeded': out of credit").size(), 1);
    EXPECT_EQ(log.linesContaining("[MeetingManager] Scribe stopped (quota_exceeded)").size(), 1);
    EXPECT_FALSE(routes->elevenLabsSession());
    // Audio fed after the stream is gone falls to the transcriber as well. It ends up with w8 to
    // w20, while w1 to w7 stay with the stream.
    feed(15, 5);
    stop();
    expectEveryBlockOnce(transcribers[0].get());

    // The next meeting: everything still carrying the earlier one is dropped.
    routes->startLiveTranscription(2, modeWith("vl-elevenlabs-scribe"));
    ASSERT_TRUE(waitUntil([&] { return cloud.server.sessionCount() == 2 && routes->coverage().hasConnected(); }));
    EXPECT_FALSE(QUrlQuery(cloud.server.session(1).url).hasQueryItem("language_code")) << "auto: no language";
    // The first meeting's transcriber is still held by the fixture, and its callbacks are bound to
    // meeting 1. Each way for late results to come in is tried: callbacks, the final transcript, a
    // fallback request and audio.
    transcribers[0]->onTranscript("stale", {RecordingSegment{"stale", 0.0f, 1.0f}});
    transcribers[0]->onHypothesis("stale", 0.0f, 1.0f, std::nullopt);
    transcribers[0]->onSpans({LanguageSpan{0.0f, 1.0f, "en"}});
    routes->applyFinalChunkedTranscript(1, "stale", {RecordingSegment{"stale", 0.0f, 1.0f}});
    routes->fallBackToChunked(1, "stale");
    feed(0, 5, 1);
    spinFor(50);
    EXPECT_EQ(transcribers.size(), 1u);
    EXPECT_EQ(routes->selectedRealtimeBackend(), MeetingLiveRoutes::RealtimeBackend::elevenLabs);
    // The feed for meeting 1 must not move meeting 2's timeline, since word times and coverage are
    // reckoned from it.
    EXPECT_EQ(routes->timelineEnd(), 0);
    EXPECT_TRUE(routes->transcriptSegments().empty());
    EXPECT_FALSE(routes->hypothesisSegment());
    EXPECT_TRUE(routes->transcriptLanguageSpans().empty());
    EXPECT_TRUE(routes->liveTranscript().isEmpty());

    // Discarding closes the stream at once, without a fallback.
    feed(0, 5, 2);
    // A discarded recording needs no transcript, so its five unconfirmed blocks do not bring in a
    // fallback as they would at an ordinary stop.
    stop(true, 2);
    EXPECT_EQ(transcribers.size(), 1u);
    EXPECT_FALSE(routes->elevenLabsSession());
    EXPECT_FALSE(routes->selectedRealtimeBackend());
}

TEST_F(LiveRoutesFixture, ScribeReconnectAfterTransientErrorPlacesWordsAndStopCoversTheRest)
{
    CloudEmulator cloud(CloudEmulator::Vendor::elevenLabs);
    build(&cloud);
    routes->startLiveTranscription(1, modeWith("vl-elevenlabs-scribe"));
    ASSERT_TRUE(waitUntil([&] { return routes->coverage().hasConnected(); }));
    feed(0, 8);
    ASSERT_TRUE(waitUntil([&] { return cloud.receivedBlocks(0) == 8; }));
    cloud.confirm(0, 0, 3);
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 1; }));

    // A transient server error: the socket reconnects and replays what it buffered.
    cloud.server.sendText(0, R"({"message_type":"rate_limited","message":"slow down"})");
    // As in the Deepgram test, feeding starts once the socket is down, so blocks 8 to 13 are
    // buffered and reach session 1 as its blocks 0 to 5.
    ASSERT_TRUE(waitUntil([&] { return !routes->elevenLabsSession()->isConnected(); }));
    feed(8, 6);
    ASSERT_TRUE(waitUntil([&] { return cloud.server.sessionCount() == 2 && cloud.receivedBlocks(1) == 6; }));
    EXPECT_EQ(routes->coverage().connectionStart(), 8 * kBlock);
    EXPECT_EQ(keys->paths, (QStringList{"elevenlabs/v1/key", "elevenlabs/v1/key"}));
    cloud.confirm(1, 0, 6);
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 2; }));
    expectWordsInPlace();
    // Session 1 timed these words from 0.0 to 0.6. Its start at block 8 adds 0.8 s, which places
    // w9 to w14 at 0.8 to 1.4.
    EXPECT_FLOAT_EQ(routes->realtimeConfirmedSegments().back().start, 0.8f);
    EXPECT_FLOAT_EQ(routes->realtimeConfirmedSegments().back().end, 1.4f);

    stop();
    ASSERT_EQ(transcribers.size(), 1u) << "w4..w8 were sent and never confirmed";
    // The replay brings back buffered audio, not audio already written to the old connection.
    // Blocks 3 to 7 were sent there without a final, so they are left to the fallback.
    EXPECT_EQ(transcribers[0]->wordsFor(fedBlocks), (std::vector<int>{4, 5, 6, 7, 8}));
    expectEveryBlockOnce(transcribers[0].get());
}

TEST_F(LiveRoutesFixture, MalformedLongAndBadlyTimedResults)
{
    CloudEmulator cloud(CloudEmulator::Vendor::deepgram);
    build(&cloud);
    routes->startLiveTranscription(1, modeWith("vl-deepgram-nova-3", "fr"));
    ASSERT_TRUE(waitUntil([&] { return routes->coverage().hasConnected(); }));
    EXPECT_EQ(QUrlQuery(cloud.server.session(0).url).queryItemValue("language"), "fr");
    feed(0, 20);
    ASSERT_TRUE(waitUntil([&] { return cloud.receivedBlocks(0) == 20; }));

    // Broken JSON, a field of the wrong type and a top-level array must each be passed over
    // without ending the stream: the valid final that follows comes over the same connection and
    // makes the first segment.
    cloud.server.sendText(0, "{not json");
    cloud.server.sendText(0, R"({"channel":{"alternatives":"nope"},"is_final":true})");
    cloud.server.sendText(0, R"([1,2,3])");
    const QString longText(50'000, QLatin1Char('x'));
    // One word starts before the connection, one is well timed and one lies far beyond the 2 s of
    // audio fed. The text is 50,000 characters long, to show the limit on a single final.
    cloud.sendFinal(0, longText,
                    QJsonArray{cloud.wordJson("neg", -1.0, 0.5), cloud.wordJson("ok", 0.2, 0.4),
                               cloud.wordJson("far", 1.0e6, 1.0e6 + 1)});
    ASSERT_TRUE(waitUntil([&] { return routes->realtimeConfirmedSegments().size() == 1; }));
    const RecordingSegment& segment = routes->realtimeConfirmedSegments().front();
    EXPECT_EQ(segment.text.size(), MeetingRealtimeCoverage::kMaxFinalCharacters);
    ASSERT_TRUE(segment.words);
    ASSERT_EQ(segment.words->size(), 2u) << "the negative word is dropped";
    EXPECT_EQ(segment.words->at(0).text, "ok");
    EXPECT_EQ(segment.words->at(1).text, "far");
    EXPECT_FLOAT_EQ(segment.words->at(1).start, 2.0f) << "clamped to the timeline's end";
    EXPECT_FLOAT_EQ(segment.end, 2.0f);
    // The confirmed range ends with the fed audio at sample 32000. Without the clamp, the word at
    // a million seconds would mark audio as done that has not been recorded yet, and a fallback
    // would skip it.
    EXPECT_EQ(routes->coverage().confirmed(), (std::vector<SampleRange>{{0, 20 * kBlock}}));
}

} // namespace
} // namespace velm::test
