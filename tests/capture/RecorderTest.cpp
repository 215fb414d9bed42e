#include "RecorderDependencies.h"

#include "audio/AudioError.h"
#include "audio/Recorder.h"
#include "audio/SafeAudioManager.h"
#include "audio/WavIO.h"
#include "platform/fake/ScriptedAudioCapture.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <QCoroTask>

#include <chrono>
#include <condition_variable>

using namespace velm;
using namespace velm::test;

namespace {

/// The sample values the scripted device plays: a ramp that shows order.
float rampValue(size_t index)
{
    return float(int(index % 20000) - 10000) / 16384.0f;
}

/// A waveform that, while closed, holds the capture thread right after a
/// buffer was stored: the blocks behind it wait, and so does removing the tap.
class GatedWaveForm final : public WaveFormState {
public:
    ~GatedWaveForm() override { open(); }
    bool isShown() const override
    {
        std::unique_lock lock(m_mutex);
        // The test thread delivers system audio itself: never hold it.
        if (m_closed && QThread::currentThread() != QCoreApplication::instance()->thread()) {
            m_holding = true;
            m_changed.wait(lock, [this] { return !m_closed; });
            m_holding = false;
        }
        return false;
    }
    void setWaveForm(std::vector<int>) override {}
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = false;
        }
        m_changed.notify_all();
    }
    bool isHolding() const
    {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_closed = false;
    mutable bool m_holding = false;
};

/// Takes the process's log lines while it lives and lets a thread that runs
/// no event loop wait for one of them.
class AwaitedLogLines final : public LogSink {
public:
    bool isEnabled(LogLevel) const override { return true; }
    void write(LogLevel, const QString& line, bool) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_lines << line;
        }
        m_changed.notify_all();
    }
    int count(const QString& text) const
    {
        std::lock_guard lock(m_mutex);
        return int(m_lines.filter(text).size());
    }
    bool waitFor(const QString& text, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return !m_lines.filter(text).isEmpty(); });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QStringList m_lines;
};

struct RecorderFixture : ::testing::Test, RecorderDependencies {
    RecorderFixture()
    {
        auto capture = std::make_unique<ScriptedAudioCapture>();
        backend = capture.get();
        engine = std::make_unique<SafeAudioManager>(std::move(capture));
        defaults = std::make_unique<UserDefaults>(std::make_unique<InMemoryDefaultsBackend>());
        session = std::make_shared<FileRecordingSession>(dir.path(), RecordingAudioFormat::wav);
        sessions.set(session);
    }
    void makeRecorder(double flushInterval = 15.0, WaveFormState* waveFormState = nullptr)
    {
        Recorder::Config config;
        config.flushInterval = flushInterval;
        auto deps = dependencies(engine.get(), &systemHub, defaults.get());
        if (waveFormState)
            deps.waveForm = waveFormState;
        recorder = std::make_unique<Recorder>(deps, config);
    }
    /// Plays `count` ramp samples in blocks of 320 and waits until the recorder has them.
    void play(size_t count)
    {
        for (size_t done = 0; done < count;) {
            const size_t n = std::min<size_t>(320, count - done);
            std::vector<float> block(n);
            for (size_t i = 0; i < n; ++i)
                block[i] = rampValue(played + done + i);
            ASSERT_TRUE(backend->deliver(block));
            done += n;
        }
        played += count;
    }
    void waitForCaptured(size_t count)
    {
        ASSERT_TRUE(waitUntil(
            [&] { return recorder->microphoneSampleCount() >= count; }));
    }
    std::vector<float> writtenSamples()
    {
        session->settle();
        return WavIO::readSamples(session->wavPath()).value_or(std::vector<float>{});
    }

    GatedWaveForm gate; // outlives the engine's capture thread
    ScriptedAudioCapture* backend = nullptr;
    std::unique_ptr<SafeAudioManager> engine;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FileRecordingSession> session;
    FakeSystemAudioHub systemHub;
    std::unique_ptr<Recorder> recorder;
    size_t played = 0;
};

void expectRamp(const std::vector<float>& written, size_t count, size_t first = 0)
{
    ASSERT_EQ(written.size(), count);
    for (size_t i = 0; i < count; ++i)
        ASSERT_NEAR(written[i], rampValue(first + i), 1.0 / 16384) << "sample " << i;
}

/// The shortcut pressed again while the stop still waits for the tap: only
/// a warm-up (claimed later), or a whole recording start at once.
struct RestartWhileStoppingFixture : RecorderFixture, ::testing::WithParamInterface<bool> {};

} // namespace

TEST_F(RecorderFixture, ShortRecordingIsWrittenWhole_ByTheFinalFlushOnly)
{
    makeRecorder();
    runToEnd(recorder->startRecording());
    EXPECT_TRUE(displaySleep.held);
    EXPECT_TRUE(sessions.micActive);
    EXPECT_EQ(devices.suppressions, 1);
    play(16000);
    // No wait: what arrived just before the stop must be in the file too.
    runToEnd(recorder->stopRecording());
    EXPECT_EQ(session->writes(), 1);
    EXPECT_EQ(session->finishes(), 1);
    expectRamp(writtenSamples(), 16000);
    EXPECT_FALSE(sessions.micActive);
    EXPECT_EQ(engine->tapCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return !displaySleep.held && devices.restores == 1; }));
}

TEST_F(RecorderFixture, TimedFlushesAndTheFinalFlushKeepOrderAndNothingFollowsTheFinish)
{
    makeRecorder(0.25);
    runToEnd(recorder->startRecording());
    for (int round = 0; round < 12; ++round) {
        play(1600);
        spinFor(60);
    }
    runToEnd(recorder->stopRecording());
    EXPECT_GE(session->writes(), 3);
    expectRamp(writtenSamples(), played);
    spinFor(400); // a timer that outlived the stop would write now
    EXPECT_EQ(session->writesAfterFinish(), 0);
    for (size_t size : session->chunkSizes())
        EXPECT_LE(size, 16000u * 2);
}

TEST_F(RecorderFixture, TheChunkHasItsFlushIntervalsRoomFromTheStartAndGivesItBackAtTheStop)
{
    // Grown by reallocation, the chunk would hold its old and its new
    // storage at once; kept after the stop, it would stay until the next one.
    makeRecorder(2.0);
    runToEnd(recorder->startRecording());
    const size_t room = recorder->microphoneChunkCapacity();
    EXPECT_GE(room, size_t(2 * 16000));
    play(16000);
    waitForCaptured(16000);
    EXPECT_EQ(recorder->microphoneChunkCapacity(), room);
    runToEnd(recorder->stopRecording());
    EXPECT_EQ(recorder->microphoneChunkCapacity(), 0u);
    expectRamp(writtenSamples(), 16000);
}

TEST_F(RecorderFixture, OggSessionGetsEveryChunkAndAFinishedStream)
{
    session = std::make_shared<FileRecordingSession>(dir.path(), RecordingAudioFormat::ogg);
    sessions.set(session);
    makeRecorder();
    runToEnd(recorder->startRecording());
    play(8000);
    runToEnd(recorder->stopRecording());
    EXPECT_EQ(session->writes(), 1);
    EXPECT_EQ(session->finishes(), 1);
    EXPECT_GT(QFileInfo(session->oggPath()).size(), 100);
}

TEST_F(RecorderFixture, StopReturnsOnceTheSamplesAreHandedOverAndTheWriterFinishesAfter)
{
    session = std::make_shared<FileRecordingSession>(dir.path(), RecordingAudioFormat::ogg);
    sessions.set(session);
    makeRecorder();
    runToEnd(recorder->startRecording());
    play(8000);
    // A slow disk holds the session's writer: the stop must not wait for it.
    session->holdWriter();
    bool stopped = false;
    auto stopping = [](Recorder& recorder, bool& stopped) -> QCoro::Task<void> {
        co_await recorder.stopRecording();
        stopped = true;
    }(*recorder, stopped);
    EXPECT_TRUE(waitUntil([&] { return stopped; }, 5000));
    EXPECT_FALSE(QFileInfo::exists(session->oggPath()));

    session->releaseWriter();
    runToEnd(std::move(stopping));
    EXPECT_EQ(session->writes(), 1);
    EXPECT_EQ(session->finishes(), 1);
    EXPECT_EQ(session->writesAfterFinish(), 0);
    EXPECT_GT(QFileInfo(session->oggPath()).size(), 100);
}

TEST_F(RecorderFixture, StopHandsTheTailOverBeforeTheStreamStopsAndTheNextStartWaitsForIt)
{
    makeRecorder();
    runToEnd(recorder->startRecording());
    play(16000);
    // A slow server holds the stream's stop: the stop must not wait for it,
    // and must not lose what was played just before it.
    backend->holdStops(true);
    const std::unique_ptr<ScriptedAudioCapture, void (*)(ScriptedAudioCapture*)> releaseOnFailure(
        backend, [](ScriptedAudioCapture* held) { held->holdStops(false); });
    runToEnd(recorder->stopRecording());
    expectRamp(writtenSamples(), 16000);
    EXPECT_EQ(engine->tapCount(), 0);
    EXPECT_FALSE(sessions.micActive);
    ASSERT_TRUE(waitUntil([&] { return backend->isStopWaiting(); }));

    // The next recording does not join the stream while it is being stopped.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("second")));
    auto second = std::make_shared<FileRecordingSession>(QDir(dir.path()).filePath(QStringLiteral("second")),
                                                         RecordingAudioFormat::wav);
    sessions.set(second);
    auto start = recorder->startRecording();
    spinFor(100);
    EXPECT_FALSE(start.isReady());
    EXPECT_EQ(engine->tapCount(), 0);
    EXPECT_EQ(backend->startCount(), 1);

    backend->holdStops(false);
    runToEnd(std::move(start));
    EXPECT_EQ(backend->stopCount(), 1);
    EXPECT_EQ(backend->startCount(), 2);
    EXPECT_TRUE(backend->isRunning());
    EXPECT_EQ(engine->state(), SafeAudioManager::State::recording);
    play(4800);
    runToEnd(recorder->stopRecording());
    second->settle();
    expectRamp(WavIO::readSamples(second->wavPath()).value_or(std::vector<float>{}), 4800, 16000);
    EXPECT_EQ(session->writes(), 1);
}

TEST_F(RecorderFixture, CaptureStoppedIsLoggedOnceWhenTheTapGoesWithoutWaitingForTheMainThread)
{
    const auto log = std::make_shared<AwaitedLogLines>();
    Logger::shared().setSinks({log});
    const std::unique_ptr<void, void (*)(void*)> restoreSinks(log.get(), [](void*) { Logger::shared().setSinks({}); });
    const QString stopped = QStringLiteral("Audio session health metrics");
    makeRecorder();
    runToEnd(recorder->startRecording());
    play(4800);
    auto stop = recorder->stopRecording();
    // This thread runs no events now, as when the views' updates keep the
    // main thread busy: the line still comes, and only once the tap is gone.
    ASSERT_TRUE(log->waitFor(stopped, std::chrono::seconds(10)));
    EXPECT_EQ(engine->tapCount(), 0);
    runToEnd(std::move(stop));
    EXPECT_EQ(log->count(stopped), 1);
    expectRamp(writtenSamples(), 4800);

    // A stop with no capture running says so too, once.
    runToEnd(recorder->stopRecording());
    EXPECT_EQ(log->count(stopped), 2);
}

// The application takes its services down while a dictation records: the
// recorder and the waveform it fed go while the engine still delivers to the
// recorder's tap. The capture thread must not ask the gone waveform.
TEST_F(RecorderFixture, TheCaptureThreadNeverAsksAWaveFormGoneWithItsRecorder)
{
    struct WatchedWaveForm final : WaveFormState {
        bool isShown() const override
        {
            if (gone)
                ++askedAfterGone;
            return true;
        }
        void setWaveForm(std::vector<int>) override {}
        std::atomic<bool> gone{false};
        mutable std::atomic<int> askedAfterGone{0};
    };
    // Outlives the engine's capture thread, whatever the recorder does.
    static WatchedWaveForm watched;
    watched.gone = false;
    watched.askedAfterGone = 0;
    makeRecorder(15.0, &watched);
    runToEnd(recorder->startRecording());
    play(4800);

    recorder.reset();
    watched.gone = true;
    // A later tap sees each buffer after the recorder's tap had it.
    std::atomic<int> seen{0};
    const QUuid after = engine->registerMicTap(0, [&seen](const SafeAudioBuffer&) { ++seen; });
    std::vector<float> block(320, 0.25f);
    ASSERT_TRUE(waitUntil([&] {
        backend->deliver(block);
        return seen >= 3;
    }));
    engine->removeMicTap(after);
    EXPECT_EQ(watched.askedAfterGone, 0);
}

TEST_F(RecorderFixture, StopWithoutCaptureOrSessionStillCompletes)
{
    makeRecorder();
    runToEnd(recorder->startRecording());
    runToEnd(recorder->stopRecording());
    EXPECT_EQ(session->writes(), 0);
    EXPECT_EQ(session->finishes(), 1); // the stream is finished even without samples

    sessions.set(nullptr);
    runToEnd(recorder->startRecording());
    play(3200);
    runToEnd(recorder->stopRecording());
    EXPECT_EQ(engine->tapCount(), 0);
}

TEST_F(RecorderFixture, StopWhileTheStartIsStillRunningWaitsAndReleasesTheTap)
{
    makeRecorder();
    backend->holdBuilds(true);
    auto start = recorder->startRecording();
    ASSERT_TRUE(waitUntil([&] { return backend->isBuildWaiting(); }));
    auto stop = recorder->stopRecording();
    spinFor(50);
    EXPECT_FALSE(stop.isReady());
    backend->holdBuilds(false);
    runToEnd(std::move(stop));
    ASSERT_TRUE(waitUntil([&] { return start.isReady(); }));
    EXPECT_EQ(engine->tapCount(), 0);
    // The stream stops after the stop returned, on the start queue.
    EXPECT_TRUE(waitUntil([&] { return engine->state() == SafeAudioManager::State::idle; }));
    EXPECT_FALSE(recorder->micTapID());
}

TEST_F(RecorderFixture, WarmUpsShareOneStartAndPendingSamplesReachLateSinks)
{
    makeRecorder();
    auto first = recorder->prewarmMicrophone(false);
    auto second = recorder->prewarmMicrophone(false);
    EXPECT_EQ(first, second);
    runToEnd(recorder->startRecording());
    EXPECT_EQ(engine->tapCount(), 1);
    play(3200);
    waitForCaptured(3200);
    std::vector<float> seen;
    recorder->setLiveSampleSink([&](const std::vector<float>& s) { seen.insert(seen.end(), s.begin(), s.end()); });
    EXPECT_EQ(seen.size(), 3200u); // the pending chunk first
    play(320);
    ASSERT_TRUE(waitUntil([&] { return recorder->microphoneSampleCount() >= 3520; }));
    recorder->setLiveSampleSink({});
    EXPECT_EQ(seen.size(), 3520u);
    EXPECT_TRUE(recorder->isInputLive());
    runToEnd(recorder->stopRecording());
}

TEST_F(RecorderFixture, StartFailureCleansUpAndPassesTheEngineErrorOn)
{
    makeRecorder();
    backend->failStarts(true);
    EXPECT_THROW(runToEnd(recorder->startRecording()), AudioError);
    EXPECT_FALSE(recorder->micTapID());
    EXPECT_FALSE(displaySleep.held);
    EXPECT_EQ(devices.restores, 1);
    EXPECT_EQ(engine->tapCount(), 0);

    backend->failStarts(false);
    devices.active.reset();
    devices.defaultId.reset();
    try {
        runToEnd(recorder->startRecording());
        ADD_FAILURE();
    } catch (const RecorderError& error) {
        EXPECT_EQ(error.kind(), RecorderError::Kind::couldNotAddAudioInput);
    }
}

TEST_F(RecorderFixture, StoresStayBoundedOverLongCapture)
{
    makeRecorder();
    runToEnd(recorder->startRecording());
    for (int second = 0; second < 31; ++second) {
        play(16000);
        ASSERT_TRUE(waitUntil([&] { return engine->backpressure().currentBufferSize() == 0; }));
    }
    ASSERT_TRUE(waitUntil([&] { return recorder->isInputLive(); }));
    EXPECT_EQ(recorder->microphoneSampleCount(), played);
    EXPECT_LE(recorder->microphoneBufferCount(), Recorder::kBufferDataLimit);
    EXPECT_GE(recorder->microphoneBufferCount(), Recorder::kBufferDataKept);
    runToEnd(recorder->cancelRecording());
    EXPECT_EQ(session->writes(), 0); // cancel writes nothing
}

TEST_F(RecorderFixture, SystemAudioIsAlignedToTheMicrophoneAndMixed)
{
    modes.systemAudio = true;
    makeRecorder();
    runToEnd(recorder->startRecording());
    ASSERT_TRUE(systemHub.subscribed());
    std::vector<float> mixed;
    recorder->setMixedBufferCallback([&](const std::vector<float>& s) { mixed = s; });
    backend->deliver(std::vector<float>(8000, 0.25f));
    ASSERT_TRUE(waitUntil([&] { return recorder->microphoneSampleCount() == 8000; }));
    systemHub.deliver(std::vector<float>(12000, 0.5f)); // arrives 0.5 s in, lasts past the microphone
    runToEnd(recorder->stopRecording());
    const auto written = writtenSamples();
    ASSERT_EQ(written.size(), 20000u);
    EXPECT_NEAR(written[0], 0.25f, 1e-3);
    EXPECT_NEAR(written[7999], 0.25f, 1e-3);
    EXPECT_NEAR(written[8000], 0.5f, 1e-3);
    EXPECT_NEAR(written[19999], 0.5f, 1e-3);
    ASSERT_TRUE(waitUntil([&] { return !systemHub.subscribed(); }));
    EXPECT_EQ(mixed.size(), 20000u);
}

TEST_F(RecorderFixture, SystemAudioStaysContinuousAcrossTimedFlushes)
{
    // The two streams arrive in pieces of different sizes, so the timed
    // flushes find them at different lengths.
    const auto systemValue = [](size_t index) { return float(index % 97) / 400.0f; };
    modes.systemAudio = true;
    makeRecorder(0.1);
    runToEnd(recorder->startRecording());
    ASSERT_TRUE(systemHub.subscribed());
    play(3200);
    waitForCaptured(3200);
    size_t system = 0;
    for (int round = 0; round < 16; ++round) {
        std::vector<float> block(1100);
        for (float& v : block)
            v = systemValue(system++);
        systemHub.deliver(block);
        spinFor(40);
        play(800);
        waitForCaptured(played);
        spinFor(40);
    }
    runToEnd(recorder->stopRecording());
    EXPECT_GE(session->writes(), 3);
    const auto written = writtenSamples();
    ASSERT_EQ(written.size(), 3200 + system);
    for (size_t i = 0; i < written.size(); ++i) {
        const float expected = (i < played ? rampValue(i) : 0.0f) + (i >= 3200 ? systemValue(i - 3200) : 0.0f);
        ASSERT_NEAR(written[i], expected, 2.0 / 16384) << "sample " << i;
    }
}

TEST_F(RecorderFixture, SilentMicrophoneWarningNamesTheDeviceAndClearsOnSound)
{
    makeRecorder();
    runToEnd(recorder->startRecording());
    for (int i = 0; i < 80 && !appState.pending; ++i) {
        backend->deliver(std::vector<float>(800, 0.0005f));
        spinFor(50);
    }
    ASSERT_TRUE(appState.pending) << "no warning after 4 s of near silence";
    EXPECT_EQ(appState.pending->deviceName, QStringLiteral("Desk microphone"));
    backend->deliver(std::vector<float>(800, 0.1f));
    ASSERT_TRUE(waitUntil([&] { return !appState.pending; }));

    // The warning of an unnamed device says "your microphone".
    devices.active.reset();
    notifications.post(QStringLiteral("inputAudioDeviceUpdated")); // re-arms the watch
    for (int i = 0; i < 80 && !appState.pending; ++i) {
        backend->deliver(std::vector<float>(800, 0.0f));
        spinFor(50);
    }
    ASSERT_TRUE(appState.pending);
    EXPECT_EQ(appState.pending->deviceName, QStringLiteral("your microphone"));
    runToEnd(recorder->stopRecording());
    EXPECT_FALSE(appState.pending);
}

TEST_F(RecorderFixture, PickedDeviceMovesTheEngineAndUnknownOnesFallBackToDefault)
{
    makeRecorder();
    backend->setDeviceFormat(5, {48000, 2});
    backend->setDeviceFormat(6, {16000, 1});
    devices.list.push_back({5, QStringLiteral("Headset"), QStringLiteral("headset")});
    runToEnd(recorder->startRecording());
    notifications.post(QStringLiteral("inputAudioDeviceUpdated"), QStringLiteral("headset"));
    ASSERT_TRUE(waitUntil([&] { return backend->builtDevice() == 5 && backend->isRunning(); }));
    devices.defaultId = 6;
    notifications.post(QStringLiteral("inputAudioDeviceUpdated"), QStringLiteral("gone-device"));
    ASSERT_TRUE(waitUntil([&] { return backend->builtDevice() == 6 && backend->isRunning(); }));
    runToEnd(recorder->stopRecording());
}

TEST_F(RecorderFixture, LiveInputLatencyIsLearnedPerDevice)
{
    makeRecorder();
    runToEnd(recorder->startRecording());
    spinFor(450);
    backend->deliver(std::vector<float>(1600, 0.2f));
    ASSERT_TRUE(waitUntil([&] { return defaults->contains(QStringLiteral("inputStartLatencyMs.desk")); }));
    const qint64 latency = defaults->intValue(QStringLiteral("inputStartLatencyMs.desk"));
    EXPECT_GE(latency, 300);
    EXPECT_LT(latency, 5000);
    runToEnd(recorder->stopRecording());
    defaults->setValue(QStringLiteral("inputStartLatencyMs.desk"), 250);
    EXPECT_TRUE(runToEnd(recorder->hasSlowMicrophoneStart()));
    defaults->setValue(QStringLiteral("inputStartLatencyMs.desk"), 1100);
    EXPECT_FALSE(runToEnd(recorder->hasSlowMicrophoneStart()));
}

TEST_P(RestartWhileStoppingFixture, EachDictationKeepsItsOwnSamples)
{
    const bool startAtOnce = GetParam();
    makeRecorder(15.0, &gate);
    runToEnd(recorder->startRecording());
    gate.close();
    play(8000); // the first block is stored, the rest wait behind it
    ASSERT_TRUE(waitUntil([&] { return gate.isHolding(); }));
    auto stop = recorder->stopRecording();
    spinFor(50);
    ASSERT_FALSE(stop.isReady()); // still removing the tap

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("second")));
    auto second = std::make_shared<FileRecordingSession>(QDir(dir.path()).filePath(QStringLiteral("second")),
                                                         RecordingAudioFormat::wav);
    sessions.set(second);
    std::optional<QCoro::Task<void>> start;
    if (startAtOnce)
        start.emplace(recorder->startRecording());
    else
        recorder->prewarmMicrophone(false);
    spinFor(50);
    gate.open();
    runToEnd(std::move(stop));
    if (startAtOnce)
        runToEnd(std::move(*start));
    else
        runToEnd(recorder->startRecording());

    expectRamp(writtenSamples(), 8000);
    EXPECT_EQ(session->finishes(), 1);
    EXPECT_EQ(second->writes(), 0);
    spinFor(100); // the first stop's tail has run: the new recording keeps its own state
    EXPECT_TRUE(displaySleep.held);
    EXPECT_EQ(devices.suppressions, 2);
    EXPECT_EQ(devices.restores, 1);
    EXPECT_TRUE(sessions.micActive);
    EXPECT_EQ(engine->tapCount(), 1);

    play(4800);
    runToEnd(recorder->stopRecording());
    second->settle();
    expectRamp(WavIO::readSamples(second->wavPath()).value_or(std::vector<float>{}), 4800, 8000);
    EXPECT_EQ(session->writes(), 1);
    EXPECT_EQ(engine->tapCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Restart, RestartWhileStoppingFixture, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "StartAtOnce" : "WarmUpOnly"; });

TEST_F(RecorderFixture, CancelWritesNothingWhileTheTapIsSlowToGo)
{
    // The session appears only once the cancel has begun, so that any write
    // it gets comes from a flush after the cancel.
    modes.systemAudio = true;
    sessions.set(nullptr);
    makeRecorder(0.05, &gate);
    runToEnd(recorder->startRecording());
    gate.close();
    play(3200);
    ASSERT_TRUE(waitUntil([&] { return gate.isHolding(); }));
    auto cancel = recorder->cancelRecording();
    sessions.set(session);
    for (int i = 0; i < 6; ++i) {
        systemHub.deliver(std::vector<float>(1600, 0.25f)); // still subscribed
        spinFor(50);
    }
    gate.open();
    runToEnd(std::move(cancel));
    spinFor(200);
    EXPECT_EQ(session->writes(), 0);
    EXPECT_FALSE(systemHub.subscribed());
    EXPECT_EQ(engine->tapCount(), 0);
}
