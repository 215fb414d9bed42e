/*
 * Drives the capture engine through a scripted backend and checks what its taps receive, when the
 * stream is built, started or stopped, and how it recovers. Blocks handed to the backend pass
 * through a bounded buffer to a processing thread, which turns them into 16 kHz mono and calls the
 * taps. Results therefore arrive later than the delivery, and the tests poll with a time limit
 * before they compare. Tests of the tap hub, the mixing and the resampling need no engine. The
 * last ones read thread data from /proc and need Linux.
 */
#include "audio/AudioError.h"
#include "audio/AudioTapHub.h"
#include "audio/LinearResampler.h"
#include "audio/SafeAudioManager.h"
#include "platform/fake/ScriptedAudioCapture.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include <pthread.h>
#include <sched.h>

using namespace velm;
using velm::test::waitUntil;

namespace {

/// Collects what a tap receives, from the processing thread.
struct TapRecorder {
    // Guards the fields below, which the processing thread writes while the test reads them. The
    // test takes it directly when it walks through the samples.
    std::mutex mutex;
    std::vector<float> samples;
    int buffers = 0;
    bool allMono16k = true;

    SafeAudioManager::Tap tap()
    {
        // The handler keeps a plain pointer to this recorder, so the recorder must live for as
        // long as blocks can still reach its tap.
        return [this](const SafeAudioBuffer& buffer) {
            std::lock_guard lock(mutex);
            samples.insert(samples.end(), buffer.data.begin(), buffer.data.end());
            ++buffers;
            // Once false it stays false, so a single bad buffer among many is still seen at the
            // end. With one channel, the frame count must equal the number of samples.
            allMono16k = allMono16k && buffer.channels == 1 && buffer.sampleRate == 16000
                         && buffer.frameCount == buffer.data.size();
        };
    }
    // Takes the lock itself, so it must not be called while the caller holds the mutex, which is
    // not recursive.
    size_t count()
    {
        std::lock_guard lock(mutex);
        return samples.size();
    }
};

struct EngineFixture : ::testing::Test {
    // Shortens the health check and its limits to fractions of a second so that recovery happens
    // within a test's patience.
    SafeAudioManager::Config fastConfig()
    {
        SafeAudioManager::Config config;
        config.healthCheckInterval = 0.15;
        config.maxCallbackGap = 0.3;
        config.deviceChangeDebounce = 0.3;
        return config;
    }
    void make(SafeAudioManager::Config config = {})
    {
        auto capture = std::make_unique<ScriptedAudioCapture>();
        // The pointer is taken before ownership moves into the engine. It is valid only as long as
        // that engine: another call to make() destroys the old engine and its backend, and any
        // scripting of the backend has to be done again.
        backend = capture.get();
        engine = std::make_unique<SafeAudioManager>(std::move(capture), config);
    }
    ScriptedAudioCapture* backend = nullptr;
    std::unique_ptr<SafeAudioManager> engine;
};

} // namespace

TEST(AudioTapHubTest, BroadcastReachesCurrentSubscribersOnly)
{
    AudioTapHub<int> hub;
    hub.broadcast(1); // nobody listening: nothing happens
    std::vector<int> first, second;
    const QUuid a = hub.add([&](const int& v) { first.push_back(v); });
    hub.add([&](const int& v) { second.push_back(v); });
    hub.broadcast(2);
    hub.remove(a);
    // Removing an id twice, or one that was never added, has no effect on the remaining
    // subscriber.
    hub.remove(a);
    hub.remove(QUuid::createUuid());
    hub.broadcast(3);
    EXPECT_EQ(first, std::vector<int>{2});
    EXPECT_EQ(second, (std::vector<int>{2, 3}));
    EXPECT_EQ(hub.count(), 1);
}

TEST(AudioTapHubTest, HandlerMayRemoveItselfDuringBroadcast)
{
    AudioTapHub<int> hub;
    int calls = 0;
    QUuid self;
    // The handler captures the id by reference because add() returns it only after the handler
    // exists. The broadcast must cope with its list of subscribers changing during the call,
    // without a deadlock or a broken iteration.
    self = hub.add([&](const int&) {
        ++calls;
        hub.remove(self);
    });
    hub.broadcast(1);
    hub.broadcast(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hub.count(), 0);
}

TEST(CaptureConversionTest, ResampleAndMixDown)
{
    // 48 kHz block of 480 frames gives 160 samples; 16 kHz passes unchanged.
    std::vector<float> block(480);
    std::iota(block.begin(), block.end(), 0.0f);
    const auto down = SafeAudioManager::resample(block, 48000, 16000);
    ASSERT_EQ(down.size(), 160u);
    // The ramp makes each sample equal to its index, so output 1 must come from input position 1 x
    // 48000 / 16000 = 3.
    EXPECT_FLOAT_EQ(down[1], 3.0f);
    EXPECT_EQ(SafeAudioManager::resample(block, 16000, 16000), block);
    EXPECT_TRUE(SafeAudioManager::resample({}, 48000, 16000).empty());

    // Two channels average; the sum is clipped to -1...1.
    const std::vector<float> stereo{0.2f, 0.4f, 1.0f, 1.8f, -3.0f, -1.0f};
    std::vector<float> mono;
    SafeAudioManager::mixDown(stereo.data(), 3, 2, ChannelMode{}, mono);
    EXPECT_FLOAT_EQ(mono[0], 0.3f);
    EXPECT_FLOAT_EQ(mono[1], 1.0f);
    EXPECT_FLOAT_EQ(mono[2], -1.0f);
    ChannelMode right{ChannelMode::Kind::specificChannel, 5, {}};
    SafeAudioManager::mixDown(stereo.data(), 3, 2, right, mono);
    EXPECT_FLOAT_EQ(mono[1], 1.8f); // clamped index 1, not clipped
    ChannelMode listed{ChannelMode::Kind::sumChannels, 0, {7, 9}};
    SafeAudioManager::mixDown(stereo.data(), 3, 2, listed, mono);
    EXPECT_FLOAT_EQ(mono[0], 0.2f); // nothing valid listed: channel 0
}

TEST(CaptureConversionTest, StreamingResamplerIsBlockSizeIndependentAndDoesNotDrift)
{
    struct Case {
        double rate;
        size_t blockFrames;
    };
    for (const Case c : {Case{44100, 441}, Case{44100, 1000}, Case{48000, 777}, Case{22050, 64}, Case{8000, 80}}) {
        const size_t total = size_t(c.rate) * 10; // ten seconds
        std::vector<float> input(total);
        for (size_t i = 0; i < total; ++i)
            input[i] = float(std::sin(double(i) * 0.01));
        // One resampler gets the ten seconds in a single call, the other in blocks. They agree
        // only if the position between input samples and the last input value carry over from call
        // to call; restarting at each block would change the length or leave jumps at the seams.
        LinearResampler whole, blocks;
        whole.reset(c.rate, 16000);
        blocks.reset(c.rate, 16000);
        std::vector<float> a, b;
        whole.process(input.data(), input.size(), a);
        // Output is appended to b across the calls. The last block may be short: 480000 frames in
        // blocks of 777 leave 591 for the end.
        for (size_t at = 0; at < total; at += c.blockFrames)
            blocks.process(input.data() + at, std::min(c.blockFrames, total - at), b);
        // Whatever the input rate, ten seconds must come out as 160000 samples, give or take one.
        // A rounding error per block would add up and break this.
        EXPECT_NEAR(double(b.size()), 160000.0, 1.0) << c.rate;
        ASSERT_EQ(a.size(), b.size()) << c.rate;
        for (size_t i = 0; i < a.size(); i += 97)
            ASSERT_NEAR(a[i], b[i], 1e-5) << c.rate << " at " << i;
    }
}

TEST_F(EngineFixture, DeliversMono16kFromAStereo48kDevice)
{
    make();
    // Set before the first tap, since registering is what builds the stream. Device 1 is the
    // backend's default input, which the taps ask for with id 0.
    backend->setDeviceFormat(1, {48000, 2});
    TapRecorder taps;
    engine->registerMicTap(0, taps.tap());
    EXPECT_EQ(engine->state(), SafeAudioManager::State::recording);
    std::vector<float> block;
    for (int i = 0; i < 480; ++i) {
        block.push_back(0.2f);
        block.push_back(0.6f);
    }
    // Ten blocks of 480 frames are 100 ms at 48 kHz, hence 1600 samples at 16 kHz. Each frame
    // averages 0.2 and 0.6 to 0.4.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(backend->deliver(block));
    ASSERT_TRUE(waitUntil([&] { return taps.count() >= 1600; }));
    EXPECT_EQ(taps.count(), 1600u);
    EXPECT_TRUE(taps.allMono16k);
    std::lock_guard lock(taps.mutex);
    for (float s : taps.samples)
        ASSERT_FLOAT_EQ(s, 0.4f);
}

TEST_F(EngineFixture, NonFiniteSamplesBecomeZero)
{
    make();
    TapRecorder taps;
    engine->registerMicTap(0, taps.tap());
    backend->deliver({std::nanf(""), INFINITY, 0.5f, -INFINITY});
    ASSERT_TRUE(waitUntil([&] { return taps.count() >= 4; }));
    std::lock_guard lock(taps.mutex);
    // Only NaN turns into zero. The infinities are clipped to the ends of the range and keep their
    // sign.
    EXPECT_EQ(taps.samples, (std::vector<float>{0.0f, 1.0f, 0.5f, -1.0f}));
}

TEST_F(EngineFixture, RunsWhileATapIsRegisteredAndKeepsTheStreamBetweenRuns)
{
    make();
    TapRecorder one, two;
    const QUuid a = engine->registerMicTap(0, one.tap());
    const QUuid b = engine->registerMicTap(7, two.tap()); // joins the running device
    // The second tap asked for device 7 but shares the stream already running, so the current id
    // stays that of the first request and no second build takes place.
    EXPECT_EQ(engine->currentDeviceID(), 0u);
    EXPECT_EQ(backend->buildCount(), 1);
    engine->removeMicTap(a);
    EXPECT_TRUE(backend->isRunning());
    engine->removeMicTap(b);
    EXPECT_FALSE(backend->isRunning());
    EXPECT_EQ(engine->state(), SafeAudioManager::State::idle);

    // Same device, same format: restarted without a rebuild.
    const QUuid c = engine->registerMicTap(0, one.tap());
    // Building and starting are counted apart: stopping keeps the built stream, and the next tap
    // only starts it again.
    EXPECT_EQ(backend->buildCount(), 1);
    EXPECT_EQ(backend->startCount(), 2);
    engine->removeMicTap(c);

    // The device changed its rate meanwhile: rebuilt.
    backend->setDeviceFormat(1, {44100, 1});
    engine->registerMicTap(0, one.tap());
    EXPECT_EQ(backend->buildCount(), 2);
}

TEST_F(EngineFixture, FailedStartsThrowAndRegisterNoTap)
{
    struct Case {
        std::function<void(ScriptedAudioCapture&)> script;
        AudioError::Kind kind;
        int status;
    };
    const std::vector<Case> cases{
        {[](ScriptedAudioCapture& b) { b.setDeviceFormat(1, {16000, 0}); }, AudioError::Kind::deviceSetupFailed, -1},
        {[](ScriptedAudioCapture& b) { b.failStarts(true); }, AudioError::Kind::audioUnitStartFailed, -50},
        {[](ScriptedAudioCapture& b) {
             b.failNextBuild(AudioCaptureStatus::failure(AudioCaptureStatus::Stage::creation, 6));
         },
         AudioError::Kind::audioUnitCreationFailed, 6},
    };
    for (const auto& c : cases) {
        // A fresh engine and backend for each case, so that a scripted failure cannot leak into
        // the next one.
        make();
        c.script(*backend);
        try {
            engine->registerMicTap(0, [](const SafeAudioBuffer&) {});
            ADD_FAILURE() << "no error";
        } catch (const AudioError& error) {
            // The kind tells which step failed. The status is the backend's own code where there
            // is one, such as the 6 passed in above.
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.status(), c.status);
        }
        // A failed first start must leave nothing behind: the caller never received an id with
        // which it could remove a tap.
        EXPECT_EQ(engine->tapCount(), 0);
        EXPECT_EQ(engine->state(), SafeAudioManager::State::idle);
    }
}

TEST_F(EngineFixture, FreshTelemetryHasSixZeroCounters)
{
    make();
    const auto metrics = engine->telemetry().metrics();
    EXPECT_EQ(metrics.keys(), (QStringList{"bufferOverruns", "bufferUnderruns", "conversionErrors", "deviceChanges",
                                           "errorCount", "recoveryAttempts"}));
    for (qint64 value : metrics)
        EXPECT_EQ(value, 0);
}

TEST_F(EngineFixture, StalledDeviceIsRebuiltAndALiveOneLeftAlone)
{
    auto config = fastConfig();
    config.healthCheckInterval = 0.25;
    config.maxCallbackGap = 0.8; // generous: the machine may be busy
    make(config);
    TapRecorder taps;
    engine->registerMicTap(0, taps.tap());
    // Nothing arrives: the health check rebuilds the stream.
    ASSERT_TRUE(waitUntil([&] { return backend->buildCount() >= 2; }, 5000));
    EXPECT_GE(engine->telemetry().recoveryAttempts(), 1);
    // The rebuild finishes on the engine's own thread; a slow machine may still be in it.
    EXPECT_TRUE(waitUntil([&] { return engine->state() == SafeAudioManager::State::recording; }, 5000));

    // A device that keeps delivering is not touched.
    backend->deliverConstant(160, 0.1f);
    const int builds = backend->buildCount();
    // Thirty blocks about 50 ms apart cover 1.5 seconds, which spans several health checks, while
    // the gap stays far below the 0.8 seconds that count as a stall.
    for (int i = 0; i < 30; ++i) {
        backend->deliverConstant(160, 0.1f);
        QThread::msleep(50);
    }
    EXPECT_EQ(backend->buildCount(), builds);
}

TEST_F(EngineFixture, FailingRestartsAreRetriedUntilAStartSucceeds)
{
    make(fastConfig());
    engine->registerMicTap(0, [](const SafeAudioBuffer&) {});
    // Starts fail only from here on, after the tap was accepted. As no audio arrives, the health
    // check sees a stall, and its attempts to restart run into the failure.
    backend->failStarts(true);
    ASSERT_TRUE(waitUntil([&] { return engine->telemetry().errorCount() >= 3; }, 8000));
    EXPECT_EQ(engine->state(), SafeAudioManager::State::idle);
    // Unlike a failed first start, a failed recovery keeps the tap, although the engine is idle in
    // between. That is why audio can come back without the caller registering again.
    EXPECT_EQ(engine->tapCount(), 1);
    EXPECT_GE(engine->telemetry().recoveryAttempts(), 3);
    backend->failStarts(false);
    ASSERT_TRUE(waitUntil([&] { return engine->state() == SafeAudioManager::State::recording; }, 5000));
}

TEST_F(EngineFixture, DefaultInputChangesAreDebouncedIntoOneMove)
{
    make();
    backend->setDeviceFormat(2, {16000, 1});
    backend->setDeviceFormat(3, {48000, 2});
    engine->registerMicTap(0, [](const SafeAudioBuffer&) {});
    backend->changeDefaultDevice(2);
    // The second change comes 100 ms after the first, before the engine has acted on it, so device
    // 2 must never be built.
    test::spinFor(100);
    backend->changeDefaultDevice(3);
    ASSERT_TRUE(waitUntil([&] { return backend->builtDevice() == 3; }, 3000));
    // Waits on after the move to catch a second, late one. The two builds are the original stream
    // and the single move to device 3.
    test::spinFor(500);
    EXPECT_EQ(engine->telemetry().deviceChanges(), 1);
    EXPECT_EQ(backend->buildCount(), 2);
    EXPECT_EQ(engine->currentDeviceID(), 3u);

    // A change to the device in use does nothing.
    backend->changeDefaultDevice(3);
    test::spinFor(600);
    EXPECT_EQ(engine->telemetry().deviceChanges(), 1);
}

TEST_F(EngineFixture, DefaultInputChangeWithoutTapsOnlyRecordsTheDevice)
{
    make();
    const QUuid tap = engine->registerMicTap(0, [](const SafeAudioBuffer&) {});
    engine->removeMicTap(tap);
    backend->setDeviceFormat(4, {16000, 1});
    backend->changeDefaultDevice(4);
    ASSERT_TRUE(waitUntil([&] { return engine->currentDeviceID() == 4; }, 3000));
    // The change is counted and the new id remembered, but with no tap there is no reason to open
    // the device.
    EXPECT_EQ(engine->telemetry().deviceChanges(), 1);
    EXPECT_FALSE(backend->isRunning());
    EXPECT_EQ(engine->state(), SafeAudioManager::State::idle);
}

TEST_F(EngineFixture, ASlowTapCannotGrowTheQueueWithoutBound)
{
    SafeAudioManager::Config config;
    // With the seconds set to zero, the frame count alone bounds the buffer.
    config.maxBufferFrames = 1600;
    config.maxBufferSeconds = 0;
    make(config);
    std::atomic<size_t> received{0};
    std::atomic<bool> release{false};
    // The tap blocks until released, so the processing thread cannot empty the buffer while the
    // test fills it.
    engine->registerMicTap(0, [&](const SafeAudioBuffer& buffer) {
        while (!release)
            QThread::msleep(5);
        received += buffer.data.size();
    });
    for (int i = 0; i < 100; ++i)
        backend->deliverConstant(160, 0.1f);
    release = true;
    const qint64 dropped = engine->backpressure().droppedSamples();
    // Of the 16000 samples sent, up to 1600 fit in the buffer and as many again may already be
    // with the processing thread, so at least 12800 must have been dropped.
    EXPECT_GE(dropped, 16000 - 1600 - 1600);
    // Received and dropped samples must add up to exactly what was sent: a loss that goes
    // uncounted would keep this from coming true.
    ASSERT_TRUE(waitUntil([&] { return received + size_t(dropped) == 16000; }, 3000))
        << received << " + " << dropped;
}

namespace {

/// Pins the calling thread (and the threads it starts from now on) to `cpu`.
bool pinTo(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

} // namespace

TEST_F(EngineFixture, BusyProgramsOnTheProcessingThreadsCoreLoseNoAudio)
{
    // A processing thread that spun in sched_yield between blocks was put
    // behind busy processes on its core for seconds and the ring overflowed;
    // one that sleeps is woken as each block arrives.
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    // Takes the first core this process may use, as core 0 can be excluded, for instance in a
    // container.
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    ASSERT_LT(cpu, CPU_SETSIZE);
    SafeAudioManager::Config config;
    config.maxBufferFrames = 8000; // half a second of the 16 kHz device
    config.maxBufferSeconds = 0;
    // A new thread inherits the affinity of the one that creates it. The engine must therefore be
    // made between the pinning and the restoring of the mask; the test's own thread then leaves
    // that core again.
    ASSERT_TRUE(pinTo(cpu));
    make(config); // the processing thread starts on that core
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(allowed), &allowed), 0);
    std::atomic<size_t> received{0};
    engine->registerMicTap(0, [&](const SafeAudioBuffer& buffer) { received += buffer.data.size(); });

    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 3; ++i)
        busy.emplace_back([&] {
            pinTo(cpu);
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    // Three seconds of 20 ms blocks, each on time, from the same core.
    constexpr int kBlocks = 150;
    constexpr uint32_t kFrames = 320;
    std::thread device([&] {
        pinTo(cpu);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlocks; ++i) {
            backend->deliverConstant(kFrames, 0.1f);
            // Deadlines advance from the planned time, not from the moment of waking, so one late
            // wake-up does not shift the blocks that follow.
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    });
    // The device finishes first and the busy threads stop afterwards, so the load lasts for the
    // whole delivery.
    device.join();
    stop = true;
    for (auto& thread : busy)
        thread.join();

    constexpr size_t kTotal = size_t(kBlocks) * kFrames;
    // Counting dropped samples too ends the wait even when audio was lost, and the checks below
    // then report the loss instead of a timeout. The full amount is 150 x 320 = 48000 samples.
    ASSERT_TRUE(waitUntil(
        [&] { return received.load() + size_t(engine->backpressure().droppedSamples()) >= kTotal; }, 10000))
        << received.load() << " received, " << engine->backpressure().droppedSamples() << " dropped";
    EXPECT_EQ(engine->backpressure().droppedSamples(), 0);
    EXPECT_EQ(received.load(), kTotal);
}

TEST_F(EngineFixture, AStereo48kDeviceKeepsFiveSecondsOfAStalledTap)
{
    // The default bound counted device frames: 3.3 s at 48 kHz, 10 s at 16 kHz.
    // A stop lets the buffer go; the next start on the kept stream has it whole again.
    make();
    backend->setDeviceFormat(1, {48000, 2});
    for (const char* run : {"first start", "started again on the kept stream"}) {
        SCOPED_TRACE(run);
        std::atomic<size_t> received{0};
        std::atomic<bool> release{false};
        const QUuid tap = engine->registerMicTap(0, [&](const SafeAudioBuffer& buffer) {
            while (!release)
                QThread::msleep(5);
            received += buffer.data.size();
        });
        // 250 blocks of 960 frames are 240000 frames at 48 kHz, which become 80000 samples at 16
        // kHz. The tap is held until the last block is in, so the buffer has to keep nearly all of
        // it.
        for (int i = 0; i < 250; ++i) // 5 s of 20 ms blocks
            ASSERT_TRUE(backend->deliverConstant(960, 0.1f));
        release = true;
        // Ends early as soon as something was dropped, so a failure shows at once.
        ASSERT_TRUE(
            waitUntil([&] { return received.load() >= 80000 || engine->backpressure().droppedSamples() > 0; }, 10000))
            << received.load();
        EXPECT_EQ(engine->backpressure().droppedSamples(), 0);
        EXPECT_TRUE(waitUntil([&] { return received.load() >= 80000; }, 10000)) << received.load();
        EXPECT_EQ(received.load(), 80000u);
        // Removed inside the loop because the handler refers to atomics that end with this pass.
        engine->removeMicTap(tap);
        EXPECT_EQ(engine->state(), SafeAudioManager::State::idle);
    }
    EXPECT_EQ(backend->buildCount(), 1);
}

TEST_F(EngineFixture, RemovingTheTapWaitsForEveryBlockDeliveredBeforeIt)
{
    // Long enough that only the processing thread's wake-up can end the
    // wait in time: a removal that merely looked again later would hang.
    SafeAudioManager::Config config;
    // Twelve times the 10 seconds the test allows below, so a removal that ends by timeout counts
    // as a failure.
    config.drainTimeout = 120;
    make(config);
    // A block that arrives while the start is under way is processed (and
    // usually dropped) too; it must not shorten the wait of the stop.
    backend->deliverOnStart(8000, 0.25f);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    std::atomic<size_t> speech{0};
    const QUuid tap = engine->registerMicTap(0, [&](const SafeAudioBuffer& buffer) {
        // Holds the processing thread inside its first call, so the blocks delivered next are
        // still queued when the removal begins.
        if (calls++ == 0)
            released.wait();
        QThread::msleep(2); // a tap that takes its time: the stop must wait for it
        speech += size_t(std::count(buffer.data.begin(), buffer.data.end(), 0.5f));
    });
    ASSERT_TRUE(backend->deliverConstant(1600, 0.5f));
    ASSERT_TRUE(waitUntil([&] { return calls >= 1; }, 3000));
    ASSERT_TRUE(backend->deliverConstant(1600, 0.5f));
    ASSERT_TRUE(backend->deliverConstant(1600, 0.5f));
    std::atomic<bool> removed{false};
    // The removal blocks until the tap is done, and the tap waits for the promise. It needs its
    // own thread, or the test could never set the promise.
    std::thread remover([&] {
        engine->removeMicTap(tap);
        removed = true;
    });
    // Gives the removal time to start waiting before the tap is let go.
    QThread::msleep(30);
    release.set_value();
    EXPECT_TRUE(waitUntil([&] { return removed.load(); }, 10000));
    remover.join();
    EXPECT_EQ(speech.load(), 3u * 1600u);
    EXPECT_EQ(engine->state(), SafeAudioManager::State::idle);
}

namespace {

/// Threads of this process named `name` (as /proc shows it, cut to 15 bytes).
std::vector<pid_t> threadsNamed(const QByteArray& name)
{
    std::vector<pid_t> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& entry : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(entry + QStringLiteral("/comm")));
        // The kernel keeps only 15 bytes of a thread's name and ends the file with a newline, so
        // both sides are brought to that form. A thread that ends during the listing cannot be
        // opened and is skipped.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
            threads.push_back(pid_t(entry.toInt()));
    }
    return threads;
}

// The kernel adds one each time a thread gives up its core to wait. A sleeping thread that wakes
// and goes back to sleep therefore raises the number, while one that stays asleep leaves it
// unchanged.
long voluntarySwitches(pid_t thread)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return -1;
}

} // namespace

TEST_F(EngineFixture, TheBackendIsPacedOnlyWhileEveryTapTakesBatches)
{
    using Delivery = SafeAudioManager::Delivery;
    make();
    backend->setPaceable(true);
    EXPECT_FALSE(backend->isPaced());
    // A meeting records; a dictation joins and leaves; a second batched tap; all go.
    const QUuid meeting = engine->registerMicTap(
        0, [](const SafeAudioBuffer&) {}, Delivery::batched);
    EXPECT_TRUE(backend->isPaced());
    EXPECT_TRUE(engine->isBatched());
    const QUuid dictation = engine->registerMicTap(0, [](const SafeAudioBuffer&) {});
    EXPECT_FALSE(backend->isPaced()) << "a dictation's tap must end the pace at once";
    EXPECT_FALSE(engine->isBatched());
    // With the one unbatched tap gone, the remaining tap takes batches again and the pace must
    // return without a restart.
    ASSERT_TRUE(engine->detachMicTap(dictation));
    EXPECT_TRUE(backend->isPaced());
    const QUuid monitor = engine->registerMicTap(
        0, [](const SafeAudioBuffer&) {}, Delivery::batched);
    EXPECT_TRUE(backend->isPaced());
    engine->removeMicTap(meeting);
    EXPECT_TRUE(backend->isPaced());
    engine->removeMicTap(monitor);
    EXPECT_FALSE(backend->isPaced());
    EXPECT_EQ(engine->state(), SafeAudioManager::State::idle);

    // A backend that cannot pace: batched taps get each block as it comes.
    make();
    backend->setPaceable(false);
    TapRecorder taps;
    const QUuid only = engine->registerMicTap(0, taps.tap(), Delivery::batched);
    // A tap that accepts batches is not enough: the engine counts as batched only if the backend
    // can pace as well.
    EXPECT_FALSE(engine->isBatched());
    ASSERT_TRUE(backend->deliverConstant(160, 0.5f));
    EXPECT_TRUE(waitUntil([&] { return taps.count() == 160; }, 3000));
    engine->removeMicTap(only);
}

TEST_F(EngineFixture, ABatchedTapsRemovalGetsWhatTheBackendStillHeld)
{
    using Delivery = SafeAudioManager::Delivery;
    make();
    backend->setPaceable(true);
    TapRecorder meeting;
    const QUuid tap = engine->registerMicTap(0, meeting.tap(), Delivery::batched);
    ASSERT_TRUE(backend->deliverConstant(160, 0.25f));
    ASSERT_TRUE(backend->deliverConstant(160, 0.25f));
    // Hands over the two blocks collected so far, so the recorder holds 320 samples before the
    // removal is tested.
    backend->endBatch();
    ASSERT_TRUE(waitUntil([&] { return meeting.count() == 320; }, 3000));
    // The server sent these; the paced backend has not read them yet.
    backend->holdForCatchUp(480, 0.5f);
    engine->removeMicTap(tap);
    EXPECT_EQ(backend->catchUpCount(), 1);
    {
        std::lock_guard lock(meeting.mutex);
        // 320 samples from before plus the 480 held back. The removal must ask the backend to
        // catch up and process the result before it returns.
        ASSERT_EQ(meeting.samples.size(), 800u) << "the removal lost what the backend held";
        EXPECT_EQ(std::count(meeting.samples.begin(), meeting.samples.end(), 0.5f), 480);
    }

    // A dictation's stop takes what came as it is: no round trip on its path.
    TapRecorder dictation;
    const QUuid prompt = engine->registerMicTap(0, dictation.tap());
    ASSERT_TRUE(backend->deliverConstant(160, 0.5f));
    // No polling follows: the delivered block must have reached the recorder by the time the call
    // returns. The catch-up count below stays at one from the earlier removal.
    ASSERT_TRUE(engine->detachMicTap(prompt));
    EXPECT_EQ(dictation.count(), 160u);
    EXPECT_EQ(backend->catchUpCount(), 1);
    engine->stopWhenUnused();
}

TEST_F(EngineFixture, TheProcessingThreadSleepsWhileNothingRecords)
{
    // Engines from elsewhere in the process may have threads of the same name. Noting these first
    // lets the search below pick the one that make() adds.
    const std::vector<pid_t> before = threadsNamed("SafeAudioManager.processing");
    make();
    pid_t processing = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (pid_t thread : threadsNamed("SafeAudioManager.processing"))
                if (std::find(before.begin(), before.end(), thread) == before.end())
                    processing = thread;
            return processing != 0;
        },
        3000));
    // Absence of wakes is seen over a stretch of time: half a second, in
    // which a timed wait would have woken five times.
    const auto wakesOverHalfASecond = [&] {
        const long start = voluntarySwitches(processing);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return voluntarySwitches(processing) - start;
    };
    // Zero proves a wait without a timeout: a thread that looked for work at intervals would show
    // up here.
    EXPECT_EQ(wakesOverHalfASecond(), 0) << "never recorded";

    TapRecorder taps;
    const QUuid tap = engine->registerMicTap(0, taps.tap());
    ASSERT_TRUE(backend->deliverConstant(160, 0.5f));
    ASSERT_TRUE(waitUntil([&] { return taps.count() == 160; }, 3000));
    engine->removeMicTap(tap);
    // A timed wait begun while recording may still end once.
    EXPECT_LE(wakesOverHalfASecond(), 1) << "stopped";

    // Asleep without a timeout, it still hears the next start at once.
    const QUuid again = engine->registerMicTap(0, taps.tap());
    ASSERT_TRUE(backend->deliverConstant(160, 0.5f));
    // The recorder keeps the 160 samples of the first run, so the total after the second is 320.
    EXPECT_TRUE(waitUntil([&] { return taps.count() == 320; }, 3000));
    engine->removeMicTap(again);
}
