/*
 * Tests the local live-transcription streams of a dictation, first alone and then behind the
 * engine next to the cloud fakes. No recogniser runs: the fake factory keeps the settings it is
 * given, and the tests call the update, decode and speech callbacks in them directly. Results are
 * read back from fixture fields, from a record shared with the fake stream, and from captured log
 * lines. A stream's life runs from prepare, through audio that may arrive early, to start, further
 * feeding and the stop.
 */
#include "DictationEngineFixture.h"

#include "dictation/DictationStreamSet.h"
#include "dictation/LocalDictationStreams.h"
#include "util/Logger.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::DictationEngineTest;
using test::finish;
using test::waitUntil;

/// Collects log lines for assertions while it lives.
class LogLines final : public LogSink {
public:
    bool isEnabled(LogLevel) const override { return true; }
    void write(LogLevel, const QString& line, bool) override
    {
        // The lock covers a line logged from another thread while a test is counting; the mutex is
        // mutable because count is const.
        std::lock_guard lock(m_mutex);
        m_lines.append(line);
    }
    int count(const QString& text) const
    {
        std::lock_guard lock(m_mutex);
        // Counts matching lines, not occurrences: a line that holds the text twice adds one.
        return int(std::count_if(m_lines.begin(), m_lines.end(), [&](const QString& l) { return l.contains(text); }));
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

/// What a fake stream saw; outlives the stream, which its owner drops after the stop.
struct StreamRecord {
    bool started = false;
    bool stopped = false;
    std::vector<std::size_t> yields;
    // Not owned. Null lets the stop finish at once; otherwise the event must outlive the pending
    // stop.
    OneShotEvent* stopGate = nullptr;
};

// Keeps all it sees in the shared record and nothing in itself, so a test can still read the
// outcome once the stream is destroyed.
class FakeConformerStream final : public ConformerRealtimeStream {
public:
    explicit FakeConformerStream(std::shared_ptr<StreamRecord> record) : m_record(std::move(record)) {}
    void start() override { m_record->started = true; }
    void yield(std::vector<float> samples) override { m_record->yields.push_back(samples.size()); }
    QCoro::Task<void> stop() override
    {
        // A local copy lives in the coroutine frame, so the record stays valid even if the stream
        // is destroyed while the stop is suspended at the gate.
        auto record = m_record;
        if (record->stopGate)
            co_await record->stopGate->wait();
        // Set only past the gate, so a true value means the last pass was waited for, not just
        // that a stop was requested.
        record->stopped = true;
    }

private:
    std::shared_ptr<StreamRecord> m_record;
};

// Each create adds one entry to both lists, so the same index, or back(), refers to the settings
// and the record of one stream.
class FakeConformerFactory final : public ConformerStreamFactory {
public:
    std::unique_ptr<ConformerRealtimeStream> create(ConformerStreamSettings made) override
    {
        // The stored copy keeps the callbacks callable after the stream has gone, which the
        // late-update check relies on.
        settings.push_back(made);
        streams.push_back(std::make_shared<StreamRecord>());
        return std::make_unique<FakeConformerStream>(streams.back());
    }
    std::vector<ConformerStreamSettings> settings;
    std::vector<std::shared_ptr<StreamRecord>> streams;
};

// The engine is mlx whatever the id, including the Parakeet ids that the tests register in the
// modes under other engines.
Model modelWithID(const QString& id)
{
    Model model;
    model.id = id;
    model.engine = EngineType::mlx;
    return model;
}

class LocalDictationStreamsTest : public ::testing::Test {
protected:
    LocalDictationStreamsTest()
    {
        modes.add("cohere-transcribe-q4", EngineType::mlx);
        modes.add("nvidia_parakeet-v3_494MB", EngineType::argmax);
        modes.mode.voiceModelID = "cohere-transcribe-q4";
        modes.mode.vocabulary = {"Velmorandine"};
        modes.mode.language = "en-UK";
        // The logger is shared by the whole process, so the destructor takes the sink out again;
        // otherwise lines of later tests would still land in this one's list.
        Logger::shared().setSinks({log});
    }
    ~LocalDictationStreamsTest() override { Logger::shared().setSinks({}); }

    // Built on first use, so withFactory must be set before anything calls this; a later change
    // has no effect. The stopping and failStage flags and stageOutput are read through the fixture
    // at each callback and may change at any time.
    LocalDictationStreams& streams()
    {
        if (!m_streams) {
            LocalDictationStreams::Dependencies deps;
            deps.modes = &modes;
            deps.conformer = withFactory ? &factory : nullptr;
            // Deliberately unsorted and with "auto" among the entries: the stream settings are
            // expected to hold "de", "en", "fr", that is, sorted and without "auto".
            deps.supportedLanguages = [](const Model&) { return QStringList{"fr", "auto", "de", "en"}; };
            deps.transcribeWindow = [this](LocalStreamWindow window) -> QCoro::Task<VoiceModelStageOutput> {
                // Recorded before the failure check, so a window that ends in an exception is
                // listed as well.
                windows.push_back(window);
                if (failStage)
                    throw std::runtime_error("runner busy");
                // Hands out a copy, which leaves stageOutput intact for the next window.
                VoiceModelStageOutput copy = stageOutput;
                co_return copy;
            };
            deps.voiceActivity = vad;
            deps.publish = [this](const QString& confirmed, const QString& hypothesis) {
                shown = confirmed + "|" + hypothesis;
            };
            deps.isStopping = [this] { return stopping; };
            m_streams = std::make_unique<LocalDictationStreams>(std::move(deps));
        }
        return *m_streams;
    }
    // Sets the mode's model id along with the model passed in, so the two agree, and returns only
    // when the start has completed.
    void start(const QString& id)
    {
        modes.mode.voiceModelID = id;
        streams().prepare(modelWithID(id));
        test::waitForValue([](LocalDictationStreams& s, Model m) -> QCoro::Task<int> {
            co_await s.start(m, {});
            co_return 0;
        }(streams(), modelWithID(id)));
    }
    // True when there was a stream to stop, false when none was open.
    bool stop() { return test::waitForValue(streams().stopLocalStream()); }

    std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
    test::FakeModes modes;
    FakeConformerFactory factory;
    std::shared_ptr<test::FakeVoiceActivityFactory> vad = std::make_shared<test::FakeVoiceActivityFactory>();
    bool withFactory = true;
    bool failStage = false;
    bool stopping = false;
    VoiceModelStageOutput stageOutput;
    std::vector<LocalStreamWindow> windows;
    QString shown;
    // Declared last and so destroyed first: its callbacks point into the fixture, and the modes
    // and factory it holds by pointer must still exist while it goes.
    std::unique_ptr<LocalDictationStreams> m_streams;
};

TEST_F(LocalDictationStreamsTest, StreamOpensWithTheModesLanguageAndTheModelsLanguages)
{
    // The region after the hyphen is dropped, so "zh-TW" opens the stream with "zh", while "auto"
    // passes through unchanged.
    for (auto [mode, expected] : {std::pair{"en-UK", "en"}, {"zh-TW", "zh"}, {"de", "de"}, {"auto", "auto"}}) {
        SCOPED_TRACE(mode);
        modes.mode.language = mode;
        start("cohere-transcribe-q4");
        const ConformerStreamSettings& settings = factory.settings.back();
        EXPECT_EQ(settings.language, expected);
        EXPECT_EQ(settings.modelId, "cohere-transcribe-q4");
        EXPECT_EQ(settings.languages, (QStringList{"de", "en", "fr"}));
        EXPECT_EQ(settings.trimAtSeconds, 15.0);
        EXPECT_TRUE(stop());
    }
    // One line for each of the four modes, as each pass stops its stream and the next start opens
    // a new one.
    EXPECT_EQ(log->count("Cohere realtime streaming started with Recorder audio feed"), 4);
}

TEST_F(LocalDictationStreamsTest, EarlyAudioGoesInFirstAsOneArrayThenTheFeedUntilTheStop)
{
    modes.mode.voiceModelID = "cohere-transcribe-q4";
    streams().prepare(modelWithID("cohere-transcribe-q4"));
    streams().feed(std::vector<float>(100));
    streams().feed(std::vector<float>(50));
    test::waitForValue([](LocalDictationStreams& s) -> QCoro::Task<int> {
        co_await s.start(modelWithID("cohere-transcribe-q4"), {});
        co_return 0;
    }(streams()));
    ASSERT_EQ(factory.streams.size(), 1u);
    StreamRecord& stream = *factory.streams[0];
    EXPECT_TRUE(stream.started);
    streams().feed(std::vector<float>(30));
    // The chunks of 100 and 50 fed before the start arrive joined as 150; the 30 fed afterwards
    // arrives on its own.
    EXPECT_EQ(stream.yields, (std::vector<std::size_t>{150, 30}));

    OneShotEvent gate;
    stream.stopGate = &gate;
    bool stopped = false;
    // A QCoro task runs at once up to its first suspension, so when this call returns the stop has
    // begun and hangs at the gate. The test does not wait on the task; the flag reports its end.
    [](LocalDictationStreams& s, bool& done) -> QCoro::Task<void> {
        co_await s.stopLocalStream();
        done = true;
    }(streams(), stopped);
    streams().feed(std::vector<float>(30)); // after the stop began: dropped
    EXPECT_FALSE(stopped);                  // waits for the last pass
    gate.set();
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    EXPECT_TRUE(stream.stopped);
    EXPECT_EQ(stream.yields.size(), 2u);
    EXPECT_FALSE(stop()); // nothing left to stop
}

TEST_F(LocalDictationStreamsTest, UpdatesShowUntilTheStopBegins)
{
    start("cohere-transcribe-q4");
    RecordingSegment hello;
    hello.text = "Hello";
    hello.end = 0.5f;
    // Copied out so that it can still be called after the stop.
    const auto update = factory.settings.back().onUpdate;
    update("Hello", "wor", {hello});
    ASSERT_TRUE(waitUntil([&] { return shown == "Hello|wor"; }));
    // The transcript joins the confirmed text and the hypothesis with a space: "Hello" and "wor"
    // give "Hello wor".
    EXPECT_EQ(streams().results().realtimeTranscript().first, "Hello wor");
    EXPECT_EQ(streams().results().resultTextSegments.size(), 1);

    stopping = true;
    update("Hello world", "", {hello});
    // Runs the event loop for a while, so an update that was wrongly let through would have time
    // to appear.
    test::spinFor(20);
    EXPECT_EQ(shown, "Hello|wor");

    // A stopped stream's late update is dropped too.
    stopping = false;
    // With the flag cleared again, the finished stop alone must account for the next update being
    // dropped.
    EXPECT_TRUE(stop());
    update("late", "", {});
    test::spinFor(20);
    EXPECT_EQ(shown, "Hello|wor");
}

TEST_F(LocalDictationStreamsTest, WindowsGoThroughTheStageWithALanguageOnlyWhenAsked)
{
    start("cohere-transcribe-q4");
    RecordingSegment timed;
    timed.text = "two words";
    // This segment brings its own word times, while the next has only a start and an end, so one
    // decode covers both ways of getting timed words.
    timed.words = std::vector<RecordingWordTiming>{{"two", 1.0f, 1.2f}, {"words", 1.2f, 1.6f}};
    RecordingSegment single;
    single.text = "one";
    single.start = 2.0f;
    single.end = 2.3f;
    stageOutput.text = "two words one";
    stageOutput.segments = {timed, single};
    const auto decode = factory.settings.back().decode;

    auto withLanguage = test::waitForValue(decode(std::vector<float>(1600), QStringLiteral("de"), 32000));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].language, QStringLiteral("de"));
    EXPECT_EQ(windows[0].candidateLanguages, (QStringList{"de", "en", "fr"}));
    // The start sample reaches the stage unchanged, but the words expected below keep the stage's
    // own times, such as 1.0 to 1.2: the decode does not shift them by the window's start.
    EXPECT_EQ(windows[0].startSample, 32000);
    EXPECT_EQ(windows[0].samples.size(), 1600u);
    EXPECT_EQ(windows[0].vocabulary, QStringList{"Velmorandine"});
    EXPECT_EQ(withLanguage.text, "two words one");
    EXPECT_EQ(
        withLanguage.words,
        (std::vector<TimedWord>{{"two", 1.0f, 1.2f, 1.0f}, {"words", 1.2f, 1.6f, 1.0f}, {"one", 2.0f, 2.3f, 1.0f}}));

    test::waitForValue(decode(std::vector<float>(1600), std::nullopt, 0));
    // Without a requested language the candidates stay empty too, although the stream's settings
    // list three.
    EXPECT_EQ(windows[1].language, std::nullopt);
    EXPECT_TRUE(windows[1].candidateLanguages.isEmpty());

    failStage = true;
    auto failed = test::waitForOutcome(decode(std::vector<float>(1600), std::nullopt, 0));
    // A stage failure comes out of the decode as an exception and is not turned into an empty
    // window.
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(failed));
    EXPECT_TRUE(stop());
}

TEST_F(LocalDictationStreamsTest, TimedWordsOfASegment)
{
    auto segment = [](QString text, float start, float end, std::optional<float> confidence) {
        RecordingSegment s;
        s.text = std::move(text);
        s.start = start;
        s.end = end;
        s.confidence = confidence;
        return s;
    };
    struct Case {
        const char* name;
        RecordingSegment segment;
        std::vector<TimedWord> expected;
    };
    // The confidence of 0.3 belongs to the segment. Words with their own timings are expected at
    // 1.0, so it must not carry over to them.
    RecordingSegment withTimings = segment("a b", 0, 1, 0.3f);
    withTimings.words = std::vector<RecordingWordTiming>{{"a", 0.0f, 0.4f}, {"b", 0.5f, 1.0f}};
    for (const Case& c : {
             // One start and end cannot be divided between two words, so nothing is returned. A
             // single word takes the segment's times if they span more than zero, keeps its
             // surrounding spaces, and gets a confidence of 1.0 when the segment has none.
             Case{"two words without timings", segment("hello there", 1.0f, 2.0f, 0.9f), {}},
             Case{"one word with a confidence", segment("hello", 1.0f, 1.4f, 0.7f), {{"hello", 1.0f, 1.4f, 0.7f}}},
             Case{"one word without a confidence", segment(" hello ", 1.0f, 1.4f, {}), {{" hello ", 1.0f, 1.4f, 1.0f}}},
             Case{"one word without a duration", segment("hello", 1.0f, 1.0f, 0.7f), {}},
             Case{"word timings", withTimings, {{"a", 0.0f, 0.4f, 1.0f}, {"b", 0.5f, 1.0f, 1.0f}}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalDictationStreams::timedWords(c.segment), c.expected);
    }
}

TEST_F(LocalDictationStreamsTest, EachStreamHasItsOwnSpeechGate)
{
    vad->fail = true; // no model: every window is decoded
    start("cohere-transcribe-q4");
    // The gate makes its model on the first check. When that fails it answers true from then on
    // without another attempt, so audio is decoded rather than lost.
    const auto firstGate = factory.settings.back().hasSpeech;
    EXPECT_EQ(vad->creations, 0); // never made at stream start
    EXPECT_TRUE(firstGate(std::vector<float>(160)));
    EXPECT_TRUE(firstGate(std::vector<float>(160)));
    EXPECT_EQ(vad->creations, 1); // tried once per gate
    EXPECT_TRUE(stop());

    // The voice activity factory is the same object as before, so this reaches the next stream's
    // gate. A new gate makes its own attempt, which brings the creations from 1 to 2 and shows
    // that the first failure is not carried over.
    vad->fail = false;
    vad->rule = [](const std::vector<float>&) { return std::vector<VoiceActivityModel::Segment>{}; };
    start("cohere-transcribe-q4");
    EXPECT_FALSE(factory.settings.back().hasSpeech(std::vector<float>(160))); // silence: no pass
    EXPECT_EQ(vad->creations, 2);
    EXPECT_EQ(vad->lastParameters.minSilenceMs, 400);
    EXPECT_TRUE(stop());
}

TEST_F(LocalDictationStreamsTest, ParakeetTakesNoLiveAudio)
{
    start("nvidia_parakeet-v3_494MB");
    EXPECT_EQ(log->count("Nvidia realtime streaming started with Recorder audio feed"), 1);
    // The start is logged, yet no stream was created, so the feed has nowhere to go and the stop
    // below reports false.
    streams().feed(std::vector<float>(1600));
    EXPECT_TRUE(factory.streams.empty());
    EXPECT_FALSE(stop());

    modes.cloudDisabled = true;
    modes.add("nvidia_parakeet-v2_476MB", EngineType::cloud); // a forbidden cloud entry counts as none
    start("nvidia_parakeet-v2_476MB");
    EXPECT_EQ(log->count("No voice model selected for nvidia realtime"), 1);
}

TEST_F(LocalDictationStreamsTest, WithoutTheRecogniserTheDictationGoesOnWithoutLiveText)
{
    // Has to come before the start, whose first call to streams() fixes the dependencies.
    withFactory = false;
    start("cohere-transcribe-q4");
    // Feeding without a stream must be harmless, since the recording carries on.
    streams().feed(std::vector<float>(1600));
    EXPECT_FALSE(streams().hasStream());
    EXPECT_FALSE(stop());
    EXPECT_EQ(log->count("Cohere realtime streaming is not available"), 1);
}

/// The engine with the cloud fakes and the local streams behind one port.
class EngineWithLocalStreamsTest : public DictationEngineTest {
protected:
    // The callbacks look up the engine only when they fire, so it need not exist yet. The
    // language, window and voice activity dependencies stay unset, and the tests here do not call
    // the callbacks that would use them.
    EngineWithLocalStreamsTest()
    {
        LocalDictationStreams::Dependencies deps;
        deps.modes = &m_modes;
        deps.conformer = &m_factory;
        deps.publish = [this](const QString& confirmed, const QString& hypothesis) {
            engine().publishRealtimeText(confirmed, hypothesis, false);
        };
        deps.isStopping = [this] { return engine().isStoppingRealtimeRecording(); };
        m_local = std::make_unique<LocalDictationStreams>(std::move(deps));
        // The set takes plain pointers, so the fixture keeps ownership of both members and has to
        // outlast the engine's use of them.
        m_set = std::make_unique<DictationStreamSet>(std::vector<DictationStreams*>{&m_streams, m_local.get()});
        m_configure = [this](DictationEngine::Dependencies& engineDeps) { engineDeps.streams = m_set.get(); };
    }
    // The engine goes before the streams it holds.
    ~EngineWithLocalStreamsTest() override { m_engine.reset(); }
    // The mode is changed after the base set-up, so nothing done there can replace these values.
    void SetUp() override
    {
        DictationEngineTest::SetUp();
        m_modes.add("cohere-transcribe-q4", EngineType::mlx);
        m_modes.mode.voiceModelID = "cohere-transcribe-q4";
        m_modes.mode.realtimeOutput = true;
    }
    FakeConformerFactory m_factory;
    std::unique_ptr<LocalDictationStreams> m_local;
    std::unique_ptr<DictationStreamSet> m_set;
};

TEST_F(EngineWithLocalStreamsTest, StopRunsAfterTheStreamsLastPassWithTheFinalReceived)
{
    startRecording();
    m_recorder.deliver(std::vector<float>(3200, 0.1f));
    settle();
    ASSERT_EQ(m_factory.streams.size(), 1u);
    // The reference stays valid through the stop because the factory holds a share of the record.
    StreamRecord& stream = *m_factory.streams[0];
    EXPECT_EQ(stream.yields, std::vector<std::size_t>{3200});
    // The leading space is expected to survive into the result text, so confirmed text is not
    // trimmed on its way through the engine.
    m_factory.settings.back().onUpdate(" live", "text", {});
    ASSERT_TRUE(waitUntil([&] { return engine().resultText() == " live"; }));
    EXPECT_EQ(engine().preresultText(), "text");
    EXPECT_EQ(m_streams.starts, 0); // the cloud member stays idle

    bool stoppedBeforeRun = false;
    // Samples the flag at the moment of the run. Checking it only after stopRecording would pass
    // even if the run had come before the last pass ended.
    m_run.onRun = [&] { stoppedBeforeRun = stream.stopped; };
    finish(engine().stopRecording(std::nullopt));
    EXPECT_TRUE(stoppedBeforeRun);
    EXPECT_TRUE(engine().realtimeFinalReceived());
    EXPECT_EQ(m_clock.sleeps, 0); // no wait for a final result
    EXPECT_EQ(m_run.runs, 1);
}

TEST_F(EngineWithLocalStreamsTest, ModeChangeStopsTheStreamAndOpensTheNewModes)
{
    startRecording();
    settle();
    ASSERT_EQ(m_factory.streams.size(), 1u);
    // An id other than the local one: the local stream has to close and the cloud fake has to
    // start exactly once, while the recording itself goes on.
    m_modes.mode.voiceModelID = "rt-other";
    finish(engine().restartRealtimeStreaming());
    settle();
    EXPECT_TRUE(m_factory.streams[0]->stopped);
    EXPECT_FALSE(m_local->hasStream());
    EXPECT_EQ(m_streams.starts, 1);
    EXPECT_EQ(engine().currentState(), RecordingState::recording);
}

} // namespace
} // namespace velm
