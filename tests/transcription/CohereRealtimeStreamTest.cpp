/*
 * Runs a live transcription stream against a fake clock, a scripted decoder and scripted language
 * answers, and checks when passes start, what is confirmed and how far the window is cut back.
 * make() starts a stream on the callbacks from operations(), feed() appends 16 kHz audio and spins
 * the event loop so that passes can finish, and the callbacks log into decodes, identified and
 * updates for the tests to compare. The scripts are read when a pass runs, so a test sets them
 * before the feed that triggers it. A table of stored settings then checks how the window limits
 * are overridden.
 */
#include "transcription/CohereRealtimeStream.h"

#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/Error.h"
#include "util/UserDefaults.h"
#include "util/UtilTestHelpers.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <deque>

using namespace velm;
using namespace std::chrono_literals;

namespace {

struct Update {
    QString confirmed;
    QString hypothesis;
    QList<RecordingSegment> segments;
};

// What the stream asked of the decoder in one pass. startSample counts from the beginning of the
// stream, so 32000 means that the window begins 2 s in; language is empty when the stream has none
// to pass on.
struct DecodeCall {
    std::size_t sampleCount = 0;
    std::optional<QString> language;
    qint64 startSample = 0;
};

// Words with times relative to the decoded samples.
CohereRealtimeStream::Decoded words(std::initializer_list<TimedWord> list)
{
    CohereRealtimeStream::Decoded decoded;
    QStringList texts;
    for (const TimedWord& word : list) {
        texts << word.text;
        decoded.wordTimings.append(word);
    }
    // The words are joined as given, so " hello " and "world" keep their extra spaces; the stream
    // has to tidy them before it publishes.
    decoded.text = texts.join(u' ');
    return decoded;
}

class CohereRealtimeStreamTest : public ::testing::Test {
protected:
    // Moves only inside decode, by serviceSeconds, so the time a pass appears to take does not
    // depend on the machine.
    double clock = 100;
    double serviceSeconds = 0; ///< What each decode costs on the fake clock.
    bool holdDecode = false;
    int failuresLeft = 0;
    std::deque<CohereRealtimeStream::Decoded> scripted; ///< One per decode; then empty results.
    // Takes precedence over scripted when set; needed where the result depends on the window that
    // was passed.
    std::function<CohereRealtimeStream::Decoded(const DecodeCall&)> decoder;
    std::deque<std::optional<CohereRealtimeStream::Identification>> identifications;
    std::vector<DecodeCall> decodes;
    std::vector<std::size_t> identified; ///< Sample counts handed to identification.
    QList<Update> updates;

    CohereRealtimeStream::Operations operations()
    {
        CohereRealtimeStream::Operations ops;
        ops.decode = [this](std::vector<float> samples, std::optional<QString> language,
                            qint64 startSample) -> QCoro::Task<CohereRealtimeStream::Decoded> {
            // Recorded before the hold and before a failure, so a test can see that a pass has
            // begun even if it never delivers a result.
            const DecodeCall call{samples.size(), language, startSample};
            decodes.push_back(call);
            // Sleeping in a coroutine hands control back to the event loop, which lets the test on
            // the same thread clear holdDecode.
            while (holdDecode)
                co_await QCoro::sleepFor(2ms);
            clock += serviceSeconds;
            if (failuresLeft > 0) {
                --failuresLeft;
                throw DomainError(QStringLiteral("VoiceModelStage"), 5, QStringLiteral("decoder busy"));
            }
            CohereRealtimeStream::Decoded result;
            if (decoder) {
                result = decoder(call);
            } else if (!scripted.empty()) {
                result = scripted.front();
                scripted.pop_front();
            }
            co_return result;
        };
        ops.hasSpeech = [](const std::vector<float>& samples) {
            return std::any_of(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
        };
        ops.onUpdate = [this](QString confirmed, QString hypothesis, QList<RecordingSegment> segments) {
            updates.append({confirmed, hypothesis, segments});
        };
        ops.identifyLanguage =
            [this](QString, std::vector<float> samples,
                   QSet<QString>) -> QCoro::Task<std::optional<CohereRealtimeStream::Identification>> {
            identified.push_back(samples.size());
            std::optional<CohereRealtimeStream::Identification> answer;
            if (!identifications.empty()) {
                answer = identifications.front();
                identifications.pop_front();
            }
            co_return answer;
        };
        ops.now = [this] { return clock; };
        return ops;
    }

    std::unique_ptr<CohereRealtimeStream> make(QString language = QStringLiteral("en"),
                                               StreamingWindowPolicy::Config config = {})
    {
        auto stream = std::make_unique<CohereRealtimeStream>(
            CohereRealtimeStream::Settings{QStringLiteral("cohere-transcribe-q4"), language,
                                           QStringList{"de", "en", "fr"}, config},
            operations());
        stream->start();
        return stream;
    }
    // Appends seconds of speech (or silence) and lets every pass it starts finish.
    void feed(CohereRealtimeStream& stream, double seconds, bool speech = true)
    {
        stream.append(std::vector<float>(std::size_t(seconds * 16000), speech ? 0.1f : 0.0f));
        test::spinFor(5);
    }
    void stop(CohereRealtimeStream& stream)
    {
        // waitForValue needs a task with a result, so the plain stop() is wrapped in one that
        // returns true. The temporary closure lives until the wait is over.
        test::waitForValue([&]() -> QCoro::Task<bool> {
            co_await stream.stop();
            co_return true;
        }());
    }
};

} // namespace

TEST_F(CohereRealtimeStreamTest, PassesWaitForAsMuchNewAudioAsTheLastDecodeTook)
{
    auto stream = make();
    // The first pass runs at 1 s and appears to take 2.5 s, which raises the wait for the next one
    // from the 1 s minimum to 2.5 s.
    serviceSeconds = 2.5;
    feed(*stream, 0.5);
    EXPECT_TRUE(decodes.empty()); // under the one-second minimum
    feed(*stream, 0.5);
    ASSERT_EQ(decodes.size(), 1u);
    for (int i = 0; i < 4; ++i)
        feed(*stream, 0.5); // 2 s of new audio: short of the 2.5 s the decode took
    EXPECT_EQ(decodes.size(), 1u);
    feed(*stream, 0.5);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(decodes[1].sampleCount, 56000u); // the whole window again: 1 s + 2.5 s
    EXPECT_FALSE(decodes[1].language);         // a fixed language is the decoder's own
    stop(*stream);
}

TEST_F(CohereRealtimeStreamTest, APauseCommitsThePendingWordsWithoutASecondPass)
{
    auto stream = make();
    scripted = {words({{" hello ", 0.1f, 0.4f}, {"world", 0.5f, 0.9f}})};
    feed(*stream, 2);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.last().confirmed, "");
    EXPECT_EQ(updates.last().hypothesis, "hello world");

    feed(*stream, 1, false);
    EXPECT_EQ(decodes.size(), 1u); // silence is not decoded
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates.last().confirmed, "hello world");
    EXPECT_EQ(updates.last().hypothesis, "");
    ASSERT_EQ(updates.last().segments.size(), 2);
    EXPECT_EQ(updates.last().segments[1].text, "world");
    EXPECT_FLOAT_EQ(updates.last().segments[1].start, 0.5f);
    EXPECT_FLOAT_EQ(updates.last().segments[1].end, 0.9f);

    // Silence after silence publishes nothing new; once the window holds
    // more than 5 s it is cut back to the last 4 s.
    for (int i = 0; i < 4; ++i)
        feed(*stream, 1, false);
    EXPECT_EQ(updates.size(), 2);
    feed(*stream, 1);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(decodes[1].startSample, 2 * 16000); // cut at 6 s; 7 s was not over the limit
    EXPECT_EQ(decodes[1].sampleCount, 6u * 16000);
    stop(*stream);
}

TEST_F(CohereRealtimeStreamTest, AFailedPassIsLoggedAndTheNextCoversTheSameWindow)
{
    test::LogCapture log;
    auto stream = make();
    failuresLeft = 1;
    feed(*stream, 1);
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_EQ(log.linesContaining("[CohereRealtime] pass failed: decoder busy").size(), 1);
    EXPECT_TRUE(updates.isEmpty());
    feed(*stream, 1);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(decodes[1].sampleCount, 2u * 16000);
    // The successful pass publishes even though its result is empty.
    EXPECT_EQ(updates.size(), 1);
    stop(*stream);
}

TEST_F(CohereRealtimeStreamTest, NothingIsPublishedAfterTheStopEvenFromARunningPass)
{
    auto stream = make();
    scripted = {words({{"late", 0.1f, 0.4f}})};
    holdDecode = true;
    feed(*stream, 1);
    ASSERT_EQ(decodes.size(), 1u);
    bool stopped = false;
    // The closure is named because the coroutine stays suspended after the call returns and still
    // reads its captures; a temporary would be gone by then. The call starts the coroutine at
    // once, and dropping the returned task does not cancel it.
    auto stopping = [&]() -> QCoro::Task<void> {
        co_await stream->stop();
        stopped = true;
    };
    stopping();
    test::spinFor(20);
    EXPECT_FALSE(stopped); // waits for the running pass
    holdDecode = false;
    ASSERT_TRUE(test::waitUntil([&] { return stopped; }));
    EXPECT_TRUE(updates.isEmpty());
    feed(*stream, 2);
    EXPECT_EQ(decodes.size(), 1u);
}

TEST_F(CohereRealtimeStreamTest, LongSpeechIsForceCommittedAndTheWindowTrimmed)
{
    // Passes that never agree: only the window bounds commit anything.
    int pass = 0;
    decoder = [&](const DecodeCall& call) {
        ++pass;
        CohereRealtimeStream::Decoded decoded;
        QStringList texts;
        // One word per half second, 7000 samples long with a gap of 1000. A 64000-sample window
        // gives eight words, and a last piece shorter than 8000 samples gives none.
        for (std::size_t at = 0; at + 8000 <= call.sampleCount; at += 8000) {
            // The first number comes from the position in the whole stream, the second from the
            // pass, so the same stretch of audio is worded differently each time and two passes
            // cannot confirm each other.
            const QString text = QStringLiteral("w%1p%2").arg((call.startSample + qint64(at)) / 8000).arg(pass);
            texts << text;
            decoded.wordTimings.append({text, float(at) / 16000, float(at + 7000) / 16000});
        }
        decoded.text = texts.join(u' ');
        return decoded;
    };
    // A pass per second of new audio, a trim point at 3 s, at most 4 s of window and 1 s of
    // context kept before the last committed word.
    auto stream = make(QStringLiteral("en"), {1, 3, 4, 1});
    for (int second = 0; second < 6; ++second)
        feed(*stream, 1);
    std::vector<std::size_t> windows;
    for (const auto& call : decodes)
        windows.push_back(call.sampleCount / 16000);
    // Whole seconds, rounded down. After the cut at sample 31000 the fifth pass gets 80000 - 31000
    // = 49000 samples, counted as 3, and the sixth 65000, counted as 4.
    EXPECT_EQ(windows, (std::vector<std::size_t>{1, 2, 3, 4, 3, 4}));
    // At 4 s the words ending by 3 s were committed (the last ends at
    // 2.9375 s), and the window was cut 1 s before that.
    EXPECT_EQ(decodes[4].startSample, 31000);
    ASSERT_GE(updates.size(), 4);
    EXPECT_TRUE(updates[3].confirmed.startsWith(QStringLiteral("w0p4 w1p4 w2p4 w3p4 w4p4 w5p4")));
    for (int i = 1; i < updates.size(); ++i)
        EXPECT_TRUE(updates[i].confirmed.startsWith(updates[i - 1].confirmed)) << i;
    stop(*stream);
}

TEST_F(CohereRealtimeStreamTest, AutomaticLanguageIsIdentifiedAndASwitchDropsTheOldLanguagesTail)
{
    auto stream = make(QStringLiteral("auto"));
    identifications = {CohereRealtimeStream::Identification{"de", 0.9f},
                       CohereRealtimeStream::Identification{"fr", 0.9f},
                       CohereRealtimeStream::Identification{"fr", 0.9f}};
    // The first two results agree on "eins zwei" and then differ, so "y" and what follows are
    // still pending when the language changes. Times count from the start of the decoded samples:
    // "trois" at 0.1 s lies at 1.08 s in the stream.
    scripted = {
        words({{"eins", 0.0f, 0.4f}, {"zwei", 0.5f, 0.9f}, {"x", 0.92f, 0.98f}}),
        words({{"eins", 0.0f, 0.4f},
               {"zwei", 0.5f, 0.9f},
               {"y", 0.92f, 0.98f},
               {"drei", 1.2f, 1.5f},
               {"vier", 1.6f, 1.9f}}),
        words({{"trois", 0.1f, 0.5f}, {"quatre", 0.6f, 1.0f}}),
    };
    feed(*stream, 1);
    feed(*stream, 1);
    feed(*stream, 1);
    ASSERT_EQ(decodes.size(), 3u);
    EXPECT_EQ(decodes[0].language, "de"); // the first language is taken at once
    EXPECT_EQ(decodes[1].language, "de"); // fr once: kept
    EXPECT_EQ(decodes[2].language, "fr"); // fr twice: switched
    // Identification looks at the last two seconds at most.
    EXPECT_EQ(identified, (std::vector<std::size_t>{16000, 32000, 32000}));
    // The switch committed "y" (it ends by the switch point at 1 s), dropped
    // "drei vier" and decoded from the last committed word on.
    EXPECT_EQ(decodes[2].startSample, qint64(0.98f * 16000 + 0.5f));
    // 0.98 s is sample 15680 after rounding, so 48000 - 15680 = 32320 samples are left to decode.
    EXPECT_EQ(decodes[2].sampleCount, std::size_t(3 * 16000 - decodes[2].startSample));
    EXPECT_EQ(updates.last().confirmed, "eins zwei y");
    EXPECT_EQ(updates.last().hypothesis, "trois quatre");
    stop(*stream);
}

TEST_F(CohereRealtimeStreamTest, AutomaticLanguageNeedsOneSecondAfterTheLastCommit)
{
    // The 0.5 s minimum lets a pass run on a window too short for identification.
    auto stream = make(QStringLiteral("auto"), {0.5f, 15, 20, 4});
    identifications = {std::nullopt};
    feed(*stream, 0.5); // a window under one second
    ASSERT_EQ(decodes.size(), 1u);
    EXPECT_TRUE(identified.empty());
    EXPECT_FALSE(decodes[0].language);
    feed(*stream, 0.5);
    ASSERT_EQ(decodes.size(), 2u);
    EXPECT_EQ(identified.size(), 1u); // no answer: decoded without a language
    EXPECT_FALSE(decodes[1].language);
    stop(*stream);
}

// A limit is looked up under its plain key, then under a meeting key, and the search ends at the
// first key that exists. If that value is not above zero the passed default applies: a stored trim
// of 0 next to a meeting trim of 8 gives 15, not 8. A maximum window below the trim point is
// raised to it, so 10 becomes 15.
TEST(StreamingWindowPolicy, OverridesTakeTheFirstKeyPresentWhenAboveZero)
{
    struct Case {
        const char* name;
        QVariantMap stored;
        StreamingWindowPolicy::Config expected;
    };
    const Case cases[] = {
        {"defaults", {}, {1, 15, 20, 4}},
        {"max window below the trim point", {{"streamingMaxWindowSeconds", 10.0}}, {1, 15, 15, 4}},
        {"zero trim", {{"streamingTrimAtSeconds", 0.0}}, {1, 15, 20, 4}},
        {"negative trim", {{"streamingTrimAtSeconds", -3.0}}, {1, 15, 20, 4}},
        {"only the first key present counts",
         {{"streamingTrimAtSeconds", 0.0}, {"meetingStreamingTrimAtSeconds", 8.0}},
         {1, 15, 20, 4}},
        {"the meeting key when the first is absent",
         {{"meetingStreamingTrimAtSeconds", 8.0}, {"meetingStreamingKeepContextSeconds", 2.5}},
         {1, 8, 20, 2.5f}},
        {"all three",
         {{"streamingTrimAtSeconds", 30.0}, {"streamingMaxWindowSeconds", 40.0}, {"streamingKeepContextSeconds", 6.0}},
         {1, 30, 40, 6}},
    };
    for (const Case& c : cases) {
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it)
            defaults.setValue(it.key(), it.value());
        EXPECT_EQ(StreamingWindowPolicy::withOverrides(defaults, 1, 15, 20, 4), c.expected) << c.name;
    }
}
