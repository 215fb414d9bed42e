/*
 * Drives the dictation engine through the work that runs beside a recording: model warm-ups,
 * import of an audio file, and decoders that are fed live while audio arrives. Tests that need
 * their own hooks put them into the engine's dependencies through m_configure before the engine is
 * first used, then read counters that those hooks and the fakes fill. Control goes from a start
 * through delivered samples to a stop or cancel, and settle() lets queued work run before the
 * results are checked. A live decoder is attached to the recorder through a sink, is taken back at
 * most once, and must be detached when the recording ends.
 */
#include "DictationEngineFixture.h"

#include "transcription/CohereLiveLongForm.h"
#include "transcription/ScriptedConformerRecogniser.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::DictationEngineTest;
using test::finish;
using test::waitForOutcome;
using test::waitUntil;

// Runs one start and cancel per row and compares the warm-ups launched with the row's exact
// counts. Each start shares one engine setup; the rows vary the mode, the organisation's switch
// and the stored account.
TEST_F(DictationEngineTest, StartLaunchesTheWarmUpsTheModelNeeds)
{
    // The defaulted comparison checks the four counters together, so a warm-up that should not
    // have run fails a row just as a missing one does.
    struct Counts {
        int cloudPings = 0;
        int keyFetches = 0;
        int diarizerPrewarms = 0;
        int conformerLoads = 0;
        bool operator==(const Counts&) const = default;
    };
    // The hooks capture this and accountStored by reference, so a row can reset or change them
    // after the engine has been configured.
    Counts seen;
    bool accountStored = true;
    m_configure = [&](DictationEngine::Dependencies& deps) {
        deps.productAccountStored = [&] { return accountStored; };
        deps.warmUpCloudModel = [&]() -> QCoro::Task<void> {
            ++seen.cloudPings;
            throw std::runtime_error("offline"); // logged; the start goes on
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself instead of being carried by the returned task.
            co_return;
        };
        deps.prefetchInferenceKey = [&]() -> QCoro::Task<void> {
            ++seen.keyFetches;
            co_return;
        };
        deps.prewarmBatchDiarizer = [&] { ++seen.diarizerPrewarms; };
    };
    m_modes.add("kv-4", EngineType::cloud, true);
    m_modes.add("vl-torvane-cloud-v1-east", EngineType::cloud);
    m_modes.add("vl-deepgram-nova-3", EngineType::cloud);
    struct Case {
        QString model;
        bool diarize = false;
        bool realtime = false;
        bool cloudDisabled = false;
        // Given in the order of Counts: {1, 1, 0, 0} is one cloud ping and one key fetch, with no
        // diarizer prewarm and no conformer load.
        Counts expected;
        // Comes last with a default, so that just the rows without an account have to spell it
        // out.
        bool account = true;
    };
    for (const Case& c : {
             Case{"kv-4", false, false, false, {1, 1, 0, 0}},
             Case{"kv-4", false, false, true, {0, 0, 0, 0}}, // the organisation turns cloud models off
             Case{"vl-torvane-cloud-v1-east", false, false, false, {1, 1, 0, 0}},
             Case{"cloud", false, false, false, {0, 0, 0, 0}},
             Case{"conformer", false, false, false, {0, 0, 0, 1}},
             Case{"local", true, false, false, {0, 0, 1, 0}},
             Case{"vl-deepgram-nova-3", true, true, false, {0, 0, 0, 0}}, // the socket separates speakers
             // Without an account key the product's service is never asked.
             Case{"kv-4", false, false, false, {0, 0, 0, 0}, false},
             Case{"vl-torvane-cloud-v1-east", false, false, false, {0, 0, 0, 0}, false},
         }) {
        SCOPED_TRACE(c.model.toStdString());
        seen = {};
        // The model fake keeps a running total over the whole test, so a row's own loads are the
        // difference from this value.
        const int loadsBefore = m_models.conformerLoads;
        m_modes.mode.voiceModelID = c.model;
        m_modes.mode.diarize = c.diarize;
        m_modes.mode.realtimeOutput = c.realtime;
        m_modes.cloudDisabled = c.cloudDisabled;
        accountStored = c.account;
        startRecording();
        settle();
        seen.conformerLoads = m_models.conformerLoads - loadsBefore;
        EXPECT_EQ(seen, c.expected);
        // Ends the recording so that the next row's start is a new one and launches its own
        // warm-ups.
        finish(engine().cancelRecording());
        settle();
    }
}

// Unloading the voice model must also release the diarizer, once, even when no recording was ever
// started.
TEST_F(DictationEngineTest, IdleUnloadReleasesTheBatchDiarizer)
{
    int releases = 0;
    m_configure = [&](DictationEngine::Dependencies& deps) { deps.releaseBatchDiarizer = [&] { ++releases; }; };
    finish(engine().unloadVoiceModel());
    EXPECT_EQ(releases, 1);
}

// Adds a session factory for imported files. The constructor sets it, so the hook is in place
// before a test body first touches the engine.
class DictationFileImportTest : public DictationEngineTest {
protected:
    DictationFileImportTest()
    {
        m_configure = [this](DictationEngine::Dependencies& deps) {
            deps.makeFileSession = [this] {
                RecordingSession::Options options;
                options.source = RecordingSession::Source::file;
                // Inside the fixture's own directory, where the test of a failed import looks for
                // leftover folders.
                options.baseDirectory = m_dir.filePath("recordings");
                options.audioFormat = RecordingAudioFormat::wav;
                return std::make_shared<RecordingSession>(std::move(options), m_writer, &m_repository,
                                                          &m_notifications);
            };
        };
    }
    // Runs an import to its end and returns 0 on success or the exception it threw, so a test
    // checks which alternative is held. The path is a by-value coroutine parameter and so lives in
    // the coroutine's frame during the wait; the engine is held by reference.
    std::variant<int, std::exception_ptr> import(const QString& path)
    {
        return waitForOutcome([](DictationEngine& e, QString p) -> QCoro::Task<int> {
            co_await e.transcribeAudioFile(p);
            co_return 0;
        }(engine(), path));
    }
};

// Follows 32000 samples from the reader into the session's audio and on to the run. The run is
// told that they come from a file and gets no field text, since no text field was involved. The
// state is still processing after the completion has been counted.
TEST_F(DictationFileImportTest, ImportedFileIsWrittenIntoANewSessionAndTranscribed)
{
    m_recorder.fileSamples = std::vector<float>(32000, 0.25f);
    ASSERT_TRUE(std::holds_alternative<int>(import("/home/user/interview.m4a")));
    settle();
    auto session = m_registry.dictation();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->source(), RecordingSession::Source::file);
    // Written although normalisation is off: the session has no other audio.
    EXPECT_EQ(session->loadSamples().size(), 32000u);
    EXPECT_EQ(m_recorder.log.back(), "recorder.readFile /home/user/interview.m4a");
    EXPECT_EQ(m_run.runs, 1);
    EXPECT_TRUE(m_run.lastFromFile);
    EXPECT_EQ(m_run.lastFieldText, std::nullopt);
    EXPECT_EQ(m_run.sampleCount, 32000u);
    EXPECT_EQ(m_completions, 1);
    EXPECT_EQ(engine().currentState(), RecordingState::processing);
}

// A failed read must reach the caller as an exception and leave nothing behind: no registered
// session, no run, no folder, and a state from which a new recording can start.
TEST_F(DictationFileImportTest, UnreadableFileEndsReadyWithoutAFolder)
{
    m_recorder.failRead = true;
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(import("/tmp/notes.txt")));
    settle();
    EXPECT_EQ(engine().currentState(), RecordingState::ready);
    EXPECT_EQ(m_registry.dictation(), nullptr);
    EXPECT_EQ(m_run.runs, 0);
    // An absent directory also lists as empty, so this holds whether or not the recordings folder
    // itself was created.
    EXPECT_TRUE(QDir(m_dir.filePath("recordings")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

/// Counts what it is fed; its decode is the number of samples it finished with.
class FakeVocabularyDecode final : public LiveVocabularyDecode {
public:
    void append(const std::vector<float>& samples) override { appended += samples.size(); }
    QCoro::Task<Decoded> finish(std::vector<float> audio) override
    {
        // Counted before the wait, so a test can see that the final decode has begun while its
        // result is still held back.
        ++finishes;
        if (gate)
            co_await gate->wait();
        co_return std::make_shared<const std::size_t>(audio.size());
    }
    QCoro::Task<Decoded> snapshot(std::vector<float> samples, qint64 startSample) override
    {
        // Adds the two arguments so that one number proves both arrived: 100 samples starting at
        // 50 give 150.
        co_return std::make_shared<const std::size_t>(samples.size() + std::size_t(startSample));
    }
    // Atomic, so that reading the count stays sound even if samples are appended on another
    // thread.
    std::atomic<std::size_t> appended{0};
    int finishes = 0;
    // Not owned. Null lets finish() complete at once; otherwise the event must outlive the wait in
    // finish().
    OneShotEvent* gate = nullptr;
};

// Reads a result back as a count, with 0 for a null result. The result's type is erased, so the
// cast is valid just for values made by the fake above.
std::size_t decodedCount(const LiveVocabularyDecode::Decoded& decoded)
{
    return decoded ? *static_cast<const std::size_t*>(decoded.get()) : 0;
}

// Follows one decode from attachment to hand-over. The run may take it if it names the sample
// count the recording ended with, here 8000, and a second request gets nothing.
TEST_F(DictationEngineTest, LiveVocabularyDecodeIsHandedToTheRunForTheSameSamplesOnce)
{
    auto decode = std::make_shared<FakeVocabularyDecode>();
    OneShotEvent gate;
    decode->gate = &gate;
    startRecording();
    engine().attachLiveVocabularyDecode(decode);
    m_recorder.deliver(std::vector<float>(8000, 0.1f));
    EXPECT_EQ(decode->appended, 8000u);
    EXPECT_EQ(decodedCount(test::waitForValue(engine().liveVocabularySnapshot(std::vector<float>(100), 50))), 150u);

    std::function<QCoro::Task<LiveVocabularyDecode::Decoded>()> taken;
    bool otherCountTaken = true;
    m_run.onRun = [&] {
        // Asks with a wrong count first. As the request for 8000 still succeeds after it, a
        // mismatch must leave the pending decode in place.
        otherCountTaken = bool(engine().takePendingVocabDecode(7999));
        taken = engine().takePendingVocabDecode(8000);
    };
    finish(engine().stopRecording(std::nullopt));
    EXPECT_FALSE(m_recorder.vocabSink); // detached at the stop
    EXPECT_FALSE(otherCountTaken);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(engine().takePendingVocabDecode(8000)); // once only
    EXPECT_EQ(decode->finishes, 1);
    gate.set(); // the run waits for the final decode, not the stop
    EXPECT_EQ(decodedCount(test::waitForValue(taken())), 8000u);
    // Once the recording has stopped no decode is attached, so a snapshot yields null instead of
    // waiting.
    EXPECT_EQ(test::waitForValue(engine().liveVocabularySnapshot({}, 0)), nullptr);
}

// After a cancel the decode gets no more samples and its final pass is never begun. The 800
// samples delivered afterwards must not reach it.
TEST_F(DictationEngineTest, CancelDropsTheLiveVocabularyDecode)
{
    auto decode = std::make_shared<FakeVocabularyDecode>();
    startRecording();
    engine().attachLiveVocabularyDecode(decode);
    finish(engine().cancelRecording());
    settle();
    EXPECT_FALSE(m_recorder.vocabSink);
    m_recorder.deliver(std::vector<float>(800, 0.1f));
    EXPECT_EQ(decode->appended, 0u);
    EXPECT_EQ(decode->finishes, 0);
    // Nothing was delivered before the cancel, so 0 is the matching count. The refusal therefore
    // comes from the decode being dropped and not from a mismatch.
    EXPECT_FALSE(engine().takePendingVocabDecode(0));
}

/// A live long form on a scripted recogniser.
std::shared_ptr<CohereLiveLongForm> makeLongForm()
{
    // Static, so the long forms made by different tests share one serial queue that lives until
    // the process ends.
    static auto generateQueue = std::make_shared<SerialExecutor>(QStringLiteral("generate"));
    return std::make_shared<CohereLiveLongForm>(std::make_shared<test::ScriptedConformerRecogniser>(),
                                                QStringLiteral("en"), generateQueue);
}

// First shows the accepted setup, then changes one condition at a time, and last lets the factory
// fail. The size of the asked list tells whether the factory was reached.
TEST_F(DictationEngineTest, LiveLongFormOnlyForTheConformerModelWithoutSystemAudioOrNormalisation)
{
    std::vector<std::pair<QString, QString>> asked;
    bool failMaking = false;
    // The test keeps its own reference, so it can check that the very object made by the factory
    // is the one handed back.
    auto decoder = makeLongForm();
    m_configure = [&](DictationEngine::Dependencies& deps) {
        deps.makeLiveLongForm = [&](QString model,
                                    QString language) -> QCoro::Task<std::shared_ptr<CohereLiveLongForm>> {
            asked.emplace_back(model, language);
            if (failMaking)
                throw std::runtime_error("Cohere Transcribe is not available on Linux");
            std::shared_ptr<CohereLiveLongForm> made = decoder; // GCC 12 moves a captured name out
            co_return made;
        };
    };
    m_modes.add("cohere-transcribe-q4", EngineType::mlx);
    m_modes.mode.voiceModelID = "cohere-transcribe-q4";
    m_modes.mode.language = "en-UK";
    startRecording();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    // The mode's language reaches the factory as written, without being shortened to "en".
    EXPECT_EQ(asked[0], std::make_pair(QString("cohere-transcribe-q4"), QString("en-UK")));
    ASSERT_TRUE(m_recorder.longFormSink);
    m_recorder.deliver(std::vector<float>(1600, 0.1f));
    // Taking the decoder also detaches its sink, so later audio no longer reaches it. The second
    // take returns null, which leaves a single taker in charge.
    EXPECT_EQ(engine().takeLiveLongForm(), decoder);
    EXPECT_FALSE(m_recorder.longFormSink);
    EXPECT_EQ(engine().takeLiveLongForm(), nullptr);
    finish(engine().cancelRecording());
    settle();

    struct Case {
        const char* name;
        QString model;
        bool systemAudio;
        bool normalization;
    };
    // Each row differs from the accepted setup in a single respect, so a failing row points at the
    // condition that was not honoured.
    for (const Case& c :
         {Case{"another model", "conformer", false, false}, Case{"system audio", "cohere-transcribe-q4", true, false},
          Case{"normalisation", "cohere-transcribe-q4", false, true}}) {
        SCOPED_TRACE(c.name);
        m_modes.mode.voiceModelID = c.model;
        m_modes.mode.useSystemAudio = c.systemAudio;
        m_defaults.setValue("enableDynamicNormalization", c.normalization);
        startRecording();
        settle();
        EXPECT_EQ(asked.size(), 1u); // the manager is not asked
        EXPECT_EQ(engine().takeLiveLongForm(), nullptr);
        finish(engine().cancelRecording());
        settle();
    }

    // A manager that cannot make one: the recording goes on without it.
    failMaking = true;
    // The loop ends with normalisation on, so the accepted setup is restored here. Otherwise the
    // factory would not be called and its failure would go untested; the count going from 1 to 2
    // shows that it was.
    m_modes.mode.voiceModelID = "cohere-transcribe-q4";
    m_modes.mode.useSystemAudio = false;
    m_defaults.setValue("enableDynamicNormalization", false);
    startRecording();
    settle();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(m_recorder.longFormSink);
    EXPECT_EQ(engine().takeLiveLongForm(), nullptr);
}

// Covers both moments of a cancel: with the decoder already attached, and with the factory still
// waiting to deliver it.
TEST_F(DictationEngineTest, CancelDetachesTheLiveLongFormAndDropsOneStillBeingMade)
{
    auto decoder = makeLongForm();
    OneShotEvent* gate = nullptr;
    m_configure = [&](DictationEngine::Dependencies& deps) {
        deps.makeLiveLongForm = [&](QString, QString) -> QCoro::Task<std::shared_ptr<CohereLiveLongForm>> {
            // Looked at on each call, so the first recording gets its decoder without a wait and
            // the second is held until the test sets the event.
            if (gate)
                co_await gate->wait();
            std::shared_ptr<CohereLiveLongForm> made = decoder;
            co_return made;
        };
    };
    m_modes.add("cohere-transcribe-q4", EngineType::mlx);
    m_modes.mode.voiceModelID = "cohere-transcribe-q4";
    startRecording();
    settle();
    ASSERT_TRUE(m_recorder.longFormSink);
    finish(engine().cancelRecording());
    settle();
    EXPECT_FALSE(m_recorder.longFormSink);
    EXPECT_EQ(engine().takeLiveLongForm(), nullptr);

    OneShotEvent making;
    gate = &making;
    startRecording();
    // The factory is still suspended at this point, so the cancel finds no decoder to detach. The
    // late one has to be discarded when it arrives.
    finish(engine().cancelRecording());
    settle();
    making.set(); // the decoder arrives after the recording was torn down
    settle();
    EXPECT_FALSE(m_recorder.longFormSink);
    EXPECT_EQ(engine().takeLiveLongForm(), nullptr);
}

// Clearing and restarting both empty the shown text and the stream's accumulated results, which
// raises the clear count from 1 to 2. Neither may end the recording, and text published after a
// clear starts afresh.
TEST_F(DictationEngineTest, MidRecordingClearEmptiesTheRealtimeTextAndStreamingGoesOn)
{
    m_modes.mode.voiceModelID = "rt-other";
    m_modes.mode.realtimeOutput = true;
    startRecording();
    // The arguments are the confirmed text, the hypothesis that may still change, and whether this
    // is the final result.
    engine().publishRealtimeText(" confirmed", "hypothesis", false);
    engine().clearRealtimeAccumulatedState();
    // Cleared on a later turn: a result queued before the clear is cleared too.
    EXPECT_EQ(engine().resultText(), " confirmed");
    settle();
    EXPECT_TRUE(engine().resultText().isEmpty());
    EXPECT_TRUE(engine().preresultText().isEmpty());
    EXPECT_EQ(m_streams.accumulatedClears, 1);
    engine().publishRealtimeText(" new", {}, false);
    EXPECT_EQ(engine().resultText(), " new");
    engine().restartRealtimeStream();
    settle();
    EXPECT_TRUE(engine().resultText().isEmpty());
    EXPECT_EQ(m_streams.accumulatedClears, 2);
    EXPECT_EQ(engine().currentState(), RecordingState::recording);
}

} // namespace
} // namespace velm
