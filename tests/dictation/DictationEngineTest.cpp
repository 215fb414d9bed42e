/*
 * Exercises the engine's main cycle from start over recording and processing to the delivered
 * text, with fakes for the recorder, the streams, the run and the clock. The fakes log their
 * calls, so tests can pin the order of steps as well as the outcome. Gates hold a fake at a chosen
 * point so that a cancel or a second start can arrive in the middle. State changes are published
 * on a later turn of the event loop, which is why settle() comes before most checks of state.
 * Waits are measured in sleeps of the fake clock and not in real time.
 */
#include "DictationEngineFixture.h"

#include "history/RecordingSession.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::DictationEngineTest;
using test::finish;
using test::waitForOutcome;
using test::waitUntil;

// Setting a state queues it, so the old state is still seen on the same turn. The three posts are
// the initial ready and complete twice, as repeated states are not merged.
TEST_F(DictationEngineTest, StateIsPublishedOnALaterTurnEveryTime)
{
    engine();
    EXPECT_EQ(m_posted, std::vector<RecordingState>{RecordingState::ready});
    engine().setState(RecordingState::complete);
    EXPECT_EQ(engine().currentState(), RecordingState::ready); // same turn: still the old state
    engine().setState(RecordingState::complete);
    settle();
    EXPECT_EQ(engine().currentState(), RecordingState::complete);
    EXPECT_EQ(m_posted.size(), 3u); // the same state twice posts twice
}

// The shown progress climbs towards the posted value instead of jumping. From 0 to 30 it passes
// through each number, while a wider gap uses wider steps.
TEST_F(DictationEngineTest, ProgressCountsUpInStepsAndIsCapped)
{
    engine();
    std::vector<int> seen;
    QObject::connect(&engine(), &DictationEngine::activeTranscribeProgressChanged, [&](int p) { seen.push_back(p); });
    m_notifications.post(notifications::activeTranscribeProgressUpdate, 30);
    ASSERT_TRUE(waitUntil([&] { return engine().activeTranscribeProgress() == 30; }));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], int(i) + 1);
    // Drops the climb to 30, so that the first entry is the first step of the next climb.
    seen.clear();
    m_notifications.post(notifications::activeTranscribeProgressUpdate, 250);
    ASSERT_TRUE(waitUntil([&] { return engine().activeTranscribeProgress() == 100; }, 8000));
    ASSERT_GE(seen.size(), 2u);
    // The target 250 is capped to 100, which leaves 70 to go from 30; the first step of 3 lands on
    // 33.
    EXPECT_EQ(seen[0], 33); // gap 70: steps of 3
    // Keeps the event loop running after the target is reached, to catch a timer that would carry
    // on past 100.
    test::spinFor(250);
    EXPECT_EQ(engine().activeTranscribeProgress(), 100);
    // A payload that is not a number must leave the progress as it is instead of being read as 0.
    m_notifications.post(notifications::activeTranscribeProgressUpdate, QStringLiteral("text"));
    test::spinFor(250);
    EXPECT_EQ(engine().activeTranscribeProgress(), 100); // never lowered
}

// Pins the plain cycle. The start sound comes before the recorder starts, and the 16000 delivered
// samples and the field text reach the run unchanged.
TEST_F(DictationEngineTest, StartThenStopRunsInOrderAndHandsTheSamplesToTheRun)
{
    m_modes.mode.voiceModelID = "cloud";
    startRecording();
    EXPECT_TRUE(m_recorder.encoderAttached);
    EXPECT_FALSE(sessionFolder().isEmpty());
    m_recorder.deliver(std::vector<float>(16000, 0.1f));
    finish(engine().stopRecording(QStringLiteral("field")));
    settle();
    std::vector<QString> expected{"sound", "recorder.start", "recorder.stop"};
    EXPECT_EQ(m_recorder.log, expected);
    EXPECT_EQ(m_streams.log, (std::vector<QString>{"streams.cancelLocal", "streams.finish", "streams.stopLocal"}));
    EXPECT_EQ(m_run.runs, 1);
    EXPECT_EQ(m_run.sampleCount, 16000u);
    EXPECT_EQ(m_run.lastFieldText, QStringLiteral("field"));
    EXPECT_FALSE(m_run.lastFromFile);
    EXPECT_EQ(m_completions, 1);
    EXPECT_EQ(engine().resultText(), "transcript");
    EXPECT_EQ(m_clock.sleeps, 0); // no realtime output: no wait
}

// Holds the metadata write on a condition variable while the dictation is stopped, then checks
// that the run took place during the hold and that the files are complete once it is lifted.
TEST_F(DictationEngineTest, TheTextNeverWaitsForTheRecordingsFiles)
{
    // The disk holds every meta.json write until the dictation's text is out
    // (or ten seconds, so that a stop that waits for the files fails instead of hanging).
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    const auto release = [&] {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    };
    m_beforeMetadataWrite = [&] {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        // Also marks the hold as over when the ten seconds ran out. A run that had to wait for the
        // write then finds released set, and ranWhileHeld stays false.
        released = true;
    };
    startRecording();
    m_recorder.deliver(std::vector<float>(16000, 0.1f));
    bool ranWhileHeld = false;
    m_run.onRun = [&] {
        // The flag is shared with the thread that writes the metadata, so it is read under the
        // same mutex.
        std::lock_guard lock(mutex);
        ranWhileHeld = !released;
    };
    finish(engine().stopRecording(std::nullopt));
    settle();
    EXPECT_TRUE(ranWhileHeld);
    EXPECT_EQ(m_run.sampleCount, 16000u);
    EXPECT_EQ(m_completions, 1);

    // Must come before waitForWrites(), which would otherwise sit behind the held write until its
    // time limit.
    release();
    auto session = m_registry.dictation();
    ASSERT_TRUE(session);
    session->waitForWrites();
    EXPECT_EQ(session->loadSamples().size(), 16000u) << "the recording is complete on disk after the text";
    EXPECT_TRUE(QFileInfo::exists(QDir(sessionFolder()).filePath("meta.json")));
}

// An empty recording skips the run but still completes once, with an empty string, so whoever
// waits for the dictation to end is told.
TEST_F(DictationEngineTest, StopWithoutSamplesCompletesEmpty)
{
    startRecording();
    finish(engine().stopRecording(std::nullopt));
    settle();
    EXPECT_EQ(m_run.runs, 0);
    EXPECT_EQ(m_completions, 1);
    EXPECT_EQ(m_pasted, std::vector<QString>{QString()});
}

// Holds the recorder's start open and sends a second start, a stop request and a cancel into it.
// The second start is dropped, and the cancel takes effect when the held start resumes and tears
// itself down.
TEST_F(DictationEngineTest, SecondStartAndCancelDuringTheStart)
{
    OneShotEvent gate;
    m_recorder.startGate = &gate;
    auto first = engine().startRecording();
    bool firstDone = false;
    // Awaits the start in the background and sets the flag at its end. The task and the flag are
    // parameters because the lambda object is gone after this statement; captures would be
    // destroyed with it while the coroutine is still suspended.
    [](QCoro::Task<void> t, bool& done) -> QCoro::Task<void> {
        co_await std::move(t);
        done = true;
    }(std::move(first), firstDone);
    settle();
    EXPECT_TRUE(engine().isStartingRecording());
    finish(engine().startRecording()); // ignored
    EXPECT_EQ(std::count(m_recorder.log.begin(), m_recorder.log.end(), "recorder.start"), 1);
    // Read now, while the session exists, so that the folder's removal can be checked after the
    // cancel.
    const QString folder = sessionFolder();
    ASSERT_TRUE(QDir(folder).exists());
    // Set before the cancel on purpose: the cancel has to win and clear the request, or a stop
    // would follow for a recording that no longer exists.
    engine().setStopRequestedDuringStart();
    finish(engine().cancelRecording());
    EXPECT_EQ(engine().currentState(), RecordingState::ready); // the cancel itself changes nothing
    gate.set();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    settle();
    EXPECT_EQ(engine().currentState(), RecordingState::ready);
    EXPECT_FALSE(engine().isStartingRecording());
    EXPECT_FALSE(engine().isStopRequestedDuringStart()); // no stop follows a cancel
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_TRUE(engine().isVoiceModelUnloadScheduled());
    EXPECT_NE(std::find(m_recorder.log.begin(), m_recorder.log.end(), "recorder.abort"), m_recorder.log.end());
}

// A recorder that cannot start passes its exception to the caller. The session and its folder are
// removed and the starting flag is cleared, so that a later start is not ignored.
TEST_F(DictationEngineTest, RecorderStartFailureEndsReadyWithoutAFolder)
{
    m_recorder.failStart = true;
    auto outcome = waitForOutcome([](DictationEngine& e) -> QCoro::Task<int> {
        co_await e.startRecording();
        co_return 0;
    }(engine()));
    settle();
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    EXPECT_EQ(engine().currentState(), RecordingState::ready);
    EXPECT_FALSE(engine().isStartingRecording());
    EXPECT_EQ(m_registry.dictation(), nullptr);
    EXPECT_TRUE(QDir(m_dir.filePath("recordings")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// With a slow microphone the sound comes after the recorder's start, not before it, and is held
// back until input is live or a second has passed.
TEST_F(DictationEngineTest, SlowMicrophoneWaitsForLiveInputAtMostOneSecond)
{
    m_recorder.slowStart = true;
    // Silent for good: the start gives up after one second of clock time.
    startRecording();
    EXPECT_EQ(m_recorder.log, (std::vector<QString>{"recorder.start", "sound"}));
    // The wait polls every 10 ms, so one second is about 100 sleeps; one more or less is accepted.
    EXPECT_GE(m_clock.sleeps, 99);
    EXPECT_LE(m_clock.sleeps, 101);

    // Live after 50 ms: the wait ends at the next poll.
    finish(engine().cancelRecording());
    settle();
    m_clock.sleeps = 0;
    // The start time is captured when the hook is set, so the 50 ms count from here and not from
    // the first recording.
    m_clock.onSleep = [this, start = m_clock.m_now](qint64 now) {
        if (now - start >= 50)
            m_recorder.inputLive = true;
    };
    startRecording();
    // Five polls of 10 ms reach the 50 ms at which input becomes live.
    EXPECT_EQ(m_clock.sleeps, 5);
}

// A cancel throws the recording's folder away while it is being recorded or processed, and keeps
// it in the ready, complete and printing states. The recorder is aborted just in the recording
// state, and the model's unload is scheduled in each case.
TEST_F(DictationEngineTest, CancelInEachState)
{
    struct Case {
        RecordingState state;
        bool keepsFolder;
    };
    for (Case c :
         {Case{RecordingState::ready, true}, Case{RecordingState::complete, true}, Case{RecordingState::printing, true},
          Case{RecordingState::processing, false}, Case{RecordingState::recording, false}}) {
        SCOPED_TRACE(recordingStateName(c.state).toStdString());
        startRecording();
        const QString folder = sessionFolder();
        if (c.state != RecordingState::recording) {
            // Forces the state onto a started recording, which spares the test a full run for each
            // case. The change is queued, so it has to settle before the cancel looks at it.
            engine().setState(c.state);
            settle();
        }
        // Removes the calls made by the start, so that an abort found below belongs to this
        // cancel.
        m_recorder.log.clear();
        finish(engine().cancelRecording());
        settle();
        EXPECT_EQ(QDir(folder).exists(), c.keepsFolder);
        const bool tornDown =
            std::find(m_recorder.log.begin(), m_recorder.log.end(), "recorder.abort") != m_recorder.log.end();
        EXPECT_EQ(tornDown, c.state == RecordingState::recording);
        EXPECT_TRUE(engine().isVoiceModelUnloadScheduled());
        if (c.state == RecordingState::recording) {
            EXPECT_EQ(engine().currentState(), RecordingState::ready);
        }
    }
}

// The run is held open, cancelled and then let go. Its transcript arrives after the cancel and
// must be dropped: nothing is pasted, no completion is counted and the result text stays empty.
TEST_F(DictationEngineTest, CancelDuringTheRunDeliversNothing)
{
    OneShotEvent gate;
    m_run.gate = &gate;
    startRecording();
    m_recorder.deliver(std::vector<float>(8000, 0.2f));
    bool stopped = false;
    [](QCoro::Task<void> t, bool& done) -> QCoro::Task<void> {
        co_await std::move(t);
        done = true;
    }(engine().stopRecording(std::nullopt), stopped);
    // Makes sure that the run has begun, as an earlier cancel would test a different path.
    ASSERT_TRUE(waitUntil([&] { return m_run.runs == 1; }));
    finish(engine().cancelRecording());
    gate.set();
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    settle();
    EXPECT_TRUE(m_pasted.empty());
    EXPECT_EQ(m_completions, 0);
    EXPECT_TRUE(engine().resultText().isEmpty());
}

// With realtime output a stop gives the stream time to send its last result, but goes on to the
// run without it when the limit is reached.
TEST_F(DictationEngineTest, RealtimeStopWaitsForTheFinalResultAtMostTwoSeconds)
{
    m_modes.mode.voiceModelID = "rt-other";
    m_modes.mode.realtimeOutput = true;
    startRecording();
    m_recorder.deliver(std::vector<float>(1600, 0.1f));
    finish(engine().stopRecording(std::nullopt));
    // Two seconds checked every 50 ms make 40 sleeps.
    EXPECT_EQ(m_clock.sleeps, 40);
    EXPECT_FALSE(engine().realtimeFinalReceived());
    EXPECT_EQ(m_run.runs, 1);

    // A final result after 300 ms ends the wait at the next check.
    m_clock.sleeps = 0;
    startRecording();
    m_recorder.deliver(std::vector<float>(1600, 0.1f));
    // Publishes the final result from within the engine's own wait, once 300 ms of fake time have
    // passed. That is the sixth check of 50 ms.
    m_clock.onSleep = [this, start = m_clock.m_now](qint64 now) {
        if (now - start >= 300)
            engine().publishRealtimeText(" final", {}, true);
    };
    finish(engine().stopRecording(std::nullopt));
    EXPECT_EQ(m_clock.sleeps, 6);
    EXPECT_TRUE(engine().realtimeFinalReceived());
}

// A local stream needs no wait for a final result, so the stop does not sleep and the final counts
// as received. Audio lost by the socket is flagged separately, so the run can learn of it.
TEST_F(DictationEngineTest, LocalStreamAndLostSocketAreReportedToTheRun)
{
    m_modes.mode.voiceModelID = "rt-other";
    m_modes.mode.realtimeOutput = true;
    m_streams.localStream = true;
    m_streams.lost = true;
    startRecording();
    m_recorder.deliver(std::vector<float>(1600, 0.1f));
    // Checked before the stop, which shows that samples are fed to the stream as they arrive and
    // not at the end.
    EXPECT_EQ(m_streams.fed, 1600u); // the early feed
    finish(engine().stopRecording(std::nullopt));
    EXPECT_EQ(m_clock.sleeps, 0);
    EXPECT_TRUE(engine().realtimeFinalReceived());
    EXPECT_TRUE(engine().realtimeAudioLost());
}

// The active application's interface is read just when the mode allows it. Its words then come
// first among the keywords, ahead of the mode's own vocabulary.
TEST_F(DictationEngineTest, StreamsOpenWithTheModesOwnModelAndContextOnlyWhenAllowed)
{
    m_modes.mode.voiceModelID = "rt-kw-cloud";
    m_modes.mode.realtimeOutput = true;
    m_modes.mode.vocabulary = {"Velmorandine"};
    startRecording();
    settle();
    EXPECT_EQ(m_streams.log.back(), "streams.start rt-kw-cloud");
    EXPECT_EQ(m_interfaceReads, 0);
    EXPECT_EQ(m_streams.keywords, QStringList{"Velmorandine"});
    finish(engine().cancelRecording());

    m_modes.mode.contextFromActiveApplication = true;
    startRecording();
    settle();
    EXPECT_EQ(m_interfaceReads, 1);
    EXPECT_EQ(m_streams.keywords, (QStringList{"Inbox", "Compose", "Velmorandine"}));
}

// The old streams are closed and their results cleared before the new model is prepared and
// started, so text from the old model does not mix with the new. The recording itself goes on
// throughout.
TEST_F(DictationEngineTest, ModeChangeRestartsTheStreamsWithTheNewModel)
{
    m_modes.mode.voiceModelID = "rt-other";
    m_modes.mode.realtimeOutput = true;
    startRecording();
    settle();
    // Drops the entries of the first start, so the comparison below sees the restart alone.
    m_streams.log.clear();
    m_modes.mode.voiceModelID = "rt-kw-cloud";
    finish(engine().restartRealtimeStreaming());
    settle();
    EXPECT_EQ(m_streams.log,
              (std::vector<QString>{"streams.close", "streams.cancelLocal", "streams.stopLocal", "streams.clearResults",
                                    "streams.prepare rt-kw-cloud", "streams.start rt-kw-cloud"}));
    EXPECT_EQ(engine().currentState(), RecordingState::recording);
}

// The limit is exclusive: at exactly 30000 ms the dictation is not yet long, at 30001 ms it is. It
// also has to be recording still, so processing turns the answer back to false.
TEST_F(DictationEngineTest, LongRunningDictationAfterThirtySeconds)
{
    startRecording();
    const qint64 started = *m_registry.dictation()->startedAt();
    m_clock.m_now = started + 30000;
    EXPECT_FALSE(engine().isLongRunningDictation());
    m_clock.m_now = started + 30001;
    EXPECT_TRUE(engine().isLongRunningDictation());
    engine().setState(RecordingState::processing);
    settle();
    EXPECT_FALSE(engine().isLongRunningDictation());
}

// Covers the three ways of the pass: no model loaded, a live detector that has heard the
// recording, and a pass over the whole audio.
TEST_F(DictationEngineTest, VoiceActivityPassUsesTheLiveDetectorOrTheFullPass)
{
    const std::vector<float> audio(48000, 0.3f);
    // No model: the samples pass through with one whole segment.
    engine();
    auto bare = test::waitForValue(engine().runVoiceActivityPass(audio));
    EXPECT_FALSE(bare.applied);
    // Segment bounds are sample positions, so 48000 samples give a single segment from 0 to 48000
    // and nothing is cut.
    EXPECT_EQ(bare.segments, (std::vector<VoiceActivityModel::Segment>{{0.0, 48000.0}}));

    // The model has to be loaded before the start, because that is when the live detector is
    // attached.
    finish(engine().ensureVoiceActivity());
    startRecording();
    EXPECT_TRUE(engine().hasLiveSilenceDetector());
    // The detector hears the same samples that are handed to the pass below, so its segments fit
    // that audio.
    m_recorder.deliver(audio);
    auto live = test::waitForValue(engine().runVoiceActivityPass(audio));
    EXPECT_TRUE(live.applied);
    EXPECT_FALSE(engine().hasLiveSilenceDetector());
    EXPECT_FALSE(m_recorder.liveSink); // detached before the finish

    // Normalisation on: no live detector; the full pass runs.
    finish(engine().cancelRecording());
    m_defaults.setValue("enableDynamicNormalization", true);
    startRecording();
    EXPECT_FALSE(engine().hasLiveSilenceDetector());
    auto full = test::waitForValue(engine().runVoiceActivityPass(audio));
    EXPECT_TRUE(full.applied);
}

// The recorder belongs to the audio group and outlives the engine: at a quit
// that comes as a dictation starts, its capture thread still delivers audio
// after the engine is gone. Nothing of the engine's may stay in it (the live
// silence detector's sink posted to the engine's destroyed strand).
TEST_F(DictationEngineTest, TheEngineLeavesNoSinkInTheRecorderItIsDestroyedBefore)
{
    finish(engine().ensureVoiceActivity());
    startRecording();
    ASSERT_TRUE(engine().hasLiveSilenceDetector());
    // Shows that a sink was really attached; without this, finding it empty later would prove
    // nothing.
    ASSERT_TRUE(m_recorder.liveSink);
    m_engine.reset();
    // An assertion that ends the test here, since the delivery below would otherwise call a sink
    // whose engine is already destroyed.
    ASSERT_FALSE(m_recorder.liveSink) << "the silence detector's sink outlived the engine";
    ASSERT_FALSE(m_recorder.vocabSink);
    ASSERT_FALSE(m_recorder.longFormSink);
    m_recorder.deliver(std::vector<float>(1600, 0.3f)); // audio still arriving
}

// A stop hands the whole 10-second dictation to the run. The time from the
// stop key to the text is velm_e2e_bench's figure.
TEST_F(DictationEngineTest, StopHandsTheWholeDictationToTheRun)
{
    startRecording();
    // Ten seconds at 16000 samples a second.
    m_recorder.deliver(std::vector<float>(160000, 0.1f));
    bool ran = false;
    m_run.onRun = [&] { ran = true; };
    finish(engine().stopRecording(std::nullopt));
    EXPECT_TRUE(ran);
    EXPECT_EQ(m_run.sampleCount, 160000u);
}

// The capture's stop begins before the "processing" state's view updates
// are queued, and the samples its last flush hands over still reach the run.
TEST_F(DictationEngineTest, TheCaptureStopsBeforeTheProcessingStateAndKeepsTheTail)
{
    startRecording();
    settle();
    m_recorder.deliver(std::vector<float>(16000, 0.1f));
    // Stays empty unless the queued call below has run, so a hook that was never reached cannot
    // pass for a correct order.
    std::optional<std::vector<RecordingState>> postedWhenTheStopsFirstTurnRan;
    m_recorder.onStop = [&] {
        // Queued from inside the recorder's stop, this copies the posted states on the engine's
        // next turn. Had processing been queued before the stop began, it would be published first
        // and appear in the copy.
        QMetaObject::invokeMethod(
            &engine(), [&] { postedWhenTheStopsFirstTurnRan = m_posted; }, Qt::QueuedConnection);
        // Stands for the last flush: 800 samples on top of the 16000 make the 16800 expected in
        // the run.
        m_recorder.deliver(std::vector<float>(800, 0.2f));
    };
    finish(engine().stopRecording(std::nullopt));
    settle();
    ASSERT_TRUE(postedWhenTheStopsFirstTurnRan);
    EXPECT_EQ(std::count(postedWhenTheStopsFirstTurnRan->begin(), postedWhenTheStopsFirstTurnRan->end(),
                         RecordingState::processing),
              0);
    EXPECT_EQ(std::count(m_posted.begin(), m_posted.end(), RecordingState::processing), 1);
    EXPECT_EQ(m_run.sampleCount, 16800u) << "the tail handed over during the stop is transcribed";
}

} // namespace
} // namespace velm
