// The muffle processor's life on a scripted sound server and a hand-stepped
// clock: engage and release, cool-downs, rebuilds, held releases, the
// session window, sleep and routers.
#include "audio/SystemAudioProcessor.h"
#include "MuffleFakes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace velm {
namespace {

/// One processor on its own scripted server and queue.
struct Rig {
    // The queue and the backend are declared before the processor, which holds pointers to both:
    // they are built first and destroyed after it.
    test::SteppedQueue queue;
    test::ScriptedMuffleBackend backend;
    PermissionStatus permission = PermissionStatus::granted;
    bool displayAsleep = false;
    int listenRequests = 0;
    // The lambdas read the flags at the time of the call, so a test can change the permission or
    // the display state midway. They capture this, so a Rig has to stay at its address; the
    // fixture keeps it behind a pointer.
    SystemAudioProcessor processor{{&backend, &queue, &test::fakeUptime, [this] { return permission; },
                                    [this] { return displayAsleep; }, [this] { ++listenRequests; }}};
    QList<ProcessorError> failures;

    void engage()
    {
        processor.engage(SystemAudioProcessor::kEngageCutoffHz, SystemAudioProcessor::kEngageGain,
                         SystemAudioProcessor::kEngageRampSeconds,
                         [this](const ProcessorError& error) { failures << error; });
        // Advancing by zero runs what is already due without moving the clock, so the engage has
        // taken effect when this returns.
        queue.advance(0);
    }
    void release()
    {
        processor.release(SystemAudioProcessor::kReleaseRampSeconds);
        queue.advance(0);
    }
    /// Plays `seconds` of the other programs' sound (or silence) through the render callback.
    void play(double seconds, float level = 0.2f, double step = 0.01)
    {
        MuffleSignalPath& path = processor.signalPath();
        // With the default step at 48 kHz this is 480 frames, or 960 interleaved samples for two
        // channels.
        const auto frames = std::int64_t(path.sampleRate() * step);
        std::vector<float> in(std::size_t(frames * 2), level), out(in.size());
        const AudioBufferView input{in.data(), 2, in.size() * sizeof(float)};
        const AudioBufferView output{out.data(), 2, out.size() * sizeof(float)};
        // The small margin absorbs rounding in the summed steps, so 0.5 s at 0.01 s makes 50
        // rounds and not 51.
        for (double done = 0; done < seconds - 1e-9; done += step) {
            path.render(std::span(&input, 1), std::span(&output, 1));
            // Sound and clock move together, so timers on the queue see callbacks arriving at a
            // steady pace.
            queue.advance(step);
        }
    }
    int count(const QString& call) const { return int(backend.calls.count(call)); }
};

struct ProcessorTest : ::testing::Test {
    test::LogCapture log;
    std::unique_ptr<Rig> rig = std::make_unique<Rig>();
    // Replaces the processor, backend and clock, but not the log, which goes on collecting across
    // the cases of one test.
    void freshRig() { rig = std::make_unique<Rig>(); }
};

TEST_F(ProcessorTest, AnEngageDucksAndAReleaseUnducksWithTheDeviceLeftRunning)
{
    rig->engage();
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::running);
    EXPECT_EQ(rig->backend.calls, QStringList({"build speakers", "start"}));
    EXPECT_EQ(log->count("[SystemAudio] started (ducked)"), 1);
    // 0.2 s is longer than the 0.15 s closing sweep, so the gain has settled when it is read.
    rig->play(0.2);
    EXPECT_NEAR(rig->processor.signalPath().currentGain(), 0.4, 0.001);
    rig->release();
    rig->play(0.5);
    EXPECT_FLOAT_EQ(rig->processor.signalPath().currentGain(), 1);
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::running) << "transparent, ready for the next";
    EXPECT_TRUE(rig->failures.isEmpty());
}

TEST_F(ProcessorTest, ADeniedPermissionTearsDownAndFailsAtOnce)
{
    rig->engage();
    rig->release();
    // The first engage left the device running. The permission is asked for again on the second
    // engage, and a denial takes that device down instead of reusing it.
    rig->permission = PermissionStatus::denied;
    rig->engage();
    ASSERT_EQ(rig->failures.size(), 1);
    EXPECT_EQ(rig->failures[0].description(),
              QStringLiteral("System Audio Recording permission is off; using the volume path"));
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::idle);
    EXPECT_EQ(rig->count("teardown"), 1);
}

TEST_F(ProcessorTest, SilenceWhileMediaPlaysRebuildsOnceThenFailsAndCoolsDown)
{
    // No test sound is rendered here, and this flag says that media is playing, which turns the
    // silence into a failure of the tap.
    rig->backend.mediaPlays = true;
    rig->engage();
    rig->queue.advance(1); // no sound heard after a second: rebuild once
    EXPECT_EQ(log->count("rebuilt: no audio after start"), 1);
    // A second silent second brings no second rebuild: the caller gets the error, and the tap
    // stays built but stopped.
    rig->queue.advance(1);
    ASSERT_EQ(rig->failures.size(), 1);
    EXPECT_EQ(rig->failures[0].kind, ProcessorError::Kind::noAudio);
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::ready);

    rig->queue.advance(2);
    rig->engage();
    ASSERT_EQ(rig->failures.size(), 2);
    EXPECT_EQ(rig->failures[1].kind, ProcessorError::Kind::coolingDown);
    // Two seconds have passed since the failure and 13 are left, so the cool-down lasts 15 s.
    EXPECT_EQ(log->count("[SystemAudio] cooling down (13 s left); using the volume path"), 1);
}

TEST_F(ProcessorTest, SevenOutputChangesInTenSecondsStepOutForTenSeconds)
{
    rig->engage();
    // Each round takes 1 s, so the seventh change comes 6 s after the first, inside the ten-second
    // window. The first six rebuild; the seventh gives up and starts the cool-down.
    for (int change = 1; change <= 7; ++change) {
        rig->processor.outputSampleRateChanged();
        rig->queue.advance(0.5);
        rig->play(0.5);
    }
    ASSERT_EQ(rig->failures.size(), 1) << "handed over once";
    EXPECT_EQ(rig->failures[0].kind, ProcessorError::Kind::unstableOutput);
    EXPECT_EQ(log->count("rebuilt: output sample rate changed"), 6);
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::idle);

    // One second already passed in the last round, so this engage comes 6 s after the step-out and
    // is refused. The next comes at 11.1 s, past the ten, and adds no failure to the two.
    rig->queue.advance(5);
    rig->engage();
    EXPECT_EQ(rig->failures.last().kind, ProcessorError::Kind::coolingDown);
    rig->queue.advance(5.1);
    rig->engage();
    EXPECT_EQ(rig->failures.size(), 2);
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::running);
}

TEST_F(ProcessorTest, ARecordingDuringTheOpeningSweepReversesItWithAClosingSweep)
{
    rig->engage();
    rig->play(0.2);
    rig->release();
    rig->play(0.05); // the filter is opening
    EXPECT_EQ(rig->processor.signalPath().runningSweep().active, true);
    EXPECT_FALSE(rig->processor.signalPath().runningSweep().closing);
    rig->engage();
    rig->play(0.01);
    const SweepPlan& sweep = rig->processor.signalPath().runningSweep();
    EXPECT_TRUE(sweep.active);
    EXPECT_TRUE(sweep.closing);
    // 0.15 × 48000 = 7200, the full length of a closing sweep, although the opening one was cut
    // off after 0.05 s.
    EXPECT_EQ(sweep.totalFrames, 7200) << "0.15 s at 48 kHz";
    EXPECT_EQ(rig->count("build speakers"), 1) << "ducked in place";
    // The first engage logs "started (ducked)", which does not match this text, so the one hit
    // belongs to the second engage.
    EXPECT_EQ(log->count("[SystemAudio] ducked"), 1);
}

TEST_F(ProcessorTest, AfterARecordingTheDeviceStopsOrIsReleasedByTheSelection)
{
    struct Case {
        bool selected;
        double quietAfter; // seconds of silence played after the release
        SystemAudioProcessor::State expected;
        QString logLine;
    };
    // With the selection the device outlives the recording and stops once the quiet has lasted
    // long enough: still running after 1 s, stopped but built after 301 s. Without it the device
    // is given up soon after the release.
    const Case cases[] = {
        {true, 1, SystemAudioProcessor::State::running, {}},
        {true, 301, SystemAudioProcessor::State::ready, "stopped: session window over"},
        {false, 1, SystemAudioProcessor::State::idle, "released: Zuruve deselected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quietAfter);
        freshRig();
        if (c.selected)
            rig->processor.select();
        rig->queue.advance(2);
        rig->engage();
        rig->play(0.3);
        rig->release();
        rig->play(0.5); // the filter opens fully
        // Silence is rendered instead of just moving the clock, because callbacks that stop are a
        // different case with its own release.
        rig->play(c.quietAfter, 0);
        EXPECT_EQ(rig->processor.state(), c.expected);
        if (!c.logLine.isEmpty()) {
            // The log spans the cases, so a count of 1 also shows that no earlier case wrote this
            // line.
            EXPECT_EQ(log->count(c.logLine), 1);
        }
    }
}

TEST_F(ProcessorTest, AHandsFreeHeadsetHoldsTheReleaseAndDropsTheTapWhenItLeavesCallMode)
{
    rig->backend.outputs["headset"] = {"headset", true, 16000, true};
    rig->backend.defaultName = "headset";
    rig->engage();
    // On this output the release is only noted: the target gain stays below 1 until the rate
    // changes or the hold runs out.
    rig->release();
    EXPECT_TRUE(rig->processor.isHoldingRelease());
    EXPECT_LT(rig->processor.signalPath().targetGain(), 1) << "still ducked";

    rig->backend.outputs["headset"].sampleRate = 48000; // the call profile ends
    rig->processor.outputSampleRateChanged();
    rig->queue.advance(0);
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::idle);
    // A rate change normally rebuilds, as in the test with seven changes. With a release on hold
    // nobody needs the duck any more, so the tap is dropped and the build count stays at one.
    EXPECT_EQ(rig->count("build headset"), 1) << "torn down without a rebuild";
    EXPECT_FALSE(rig->processor.isHoldingRelease());
}

TEST_F(ProcessorTest, AHeldReleaseUnducksAfterFourSeconds)
{
    rig->backend.outputs["headset"] = {"headset", true, 16000, true};
    rig->backend.defaultName = "headset";
    rig->engage();
    rig->release();
    // 3.9 s and 4.1 s bracket the four-second limit. Nothing is rendered in between, so the target
    // gain is checked and not the current one, which moves with rendering.
    rig->queue.advance(3.9);
    EXPECT_TRUE(rig->processor.isHoldingRelease());
    rig->queue.advance(0.2);
    EXPECT_FALSE(rig->processor.isHoldingRelease());
    EXPECT_EQ(rig->processor.signalPath().targetGain(), 1);
}

TEST_F(ProcessorTest, BuildAndStartFailuresReachTheCallerWithTheirTexts)
{
    struct Case {
        std::function<void(Rig&)> arrange;
        QString text;
    };
    const Case cases[] = {
        {[](Rig& r) { r.backend.otherInstance = true; },
         "another Velmorandine instance is running; using the volume path"},
        {[](Rig& r) { r.backend.defaultName = "gone"; }, "no default output device"},
        {[](Rig& r) { r.processor.updateMixerStatus(TapMixerStatus::chained({})); },
         "the tap mixer has not played audio yet; using the volume path"},
        {[](Rig& r) { r.processor.updateMixerStatus(TapMixerStatus::conflict(TapMixer::soundSource)); },
         "SoundSource taps Velmorandine; using the volume path"},
        {[](Rig& r) {
             r.backend.nextStart = {MuffleTapBackend::StartOutcome::Result::failed, -5};
         },
         "start failed (-5)"},
        {[](Rig& r) {
             // The scripted outcome carries 0, yet the error reads -1: a timed-out start does not
             // pass on the backend's status.
             r.backend.nextStart = {MuffleTapBackend::StartOutcome::Result::timedOut, 0};
         },
         "start timed out failed (-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        freshRig();
        c.arrange(*rig);
        // Lets anything the arrangement queued, such as a mixer status, take effect before the
        // engage asks about it.
        rig->queue.advance(0);
        rig->engage();
        ASSERT_EQ(rig->failures.size(), 1);
        EXPECT_EQ(rig->failures[0].description(), c.text);
        EXPECT_NE(rig->processor.state(), SystemAudioProcessor::State::running);
        EXPECT_EQ(rig->listenRequests, c.text.startsWith("the tap mixer") ? 1 : 0)
            << "a chained router that played nothing is listened to at once";
        // Only the start that timed out abandons the device; one that failed outright does not.
        EXPECT_EQ(rig->count("abandon"), c.text.startsWith("start timed out") ? 1 : 0);
    }
}

TEST_F(ProcessorTest, SleepStepsOutAndWakeRebuildsUnlessTheDisplaySleeps)
{
    rig->processor.select();
    rig->queue.advance(2);
    rig->engage();
    // Sleep ends a running duck with an error, so the caller can change to the volume path before
    // the output goes away.
    rig->processor.willSleep();
    rig->queue.advance(0);
    ASSERT_EQ(rig->failures.size(), 1);
    EXPECT_EQ(rig->failures[0].kind, ProcessorError::Kind::outputNotAlive);
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::idle);

    rig->displayAsleep = true;
    rig->processor.didWake();
    // The wake is acted on after a delay, and 3.1 s is enough for it. The second wake below uses
    // the same wait, so the display flag alone accounts for the different outcome.
    rig->queue.advance(3.1);
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::idle);
    EXPECT_EQ(log->count("woke with the display asleep; not rebuilding"), 1);

    rig->displayAsleep = false;
    rig->processor.didWake();
    rig->queue.advance(3.1);
    // The selection has the tap built again after waking, but it starts only with the next engage.
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::ready);
}

TEST_F(ProcessorTest, CallbacksThatStopForASecondReleaseTheTapAndASelectedOneIsBuiltAgain)
{
    rig->processor.select();
    rig->queue.advance(2);
    rig->engage();
    rig->release();
    rig->play(4);
    // Up to here play() kept the callbacks coming. Now the backend reports a stopped device and
    // nothing is rendered, so the clock runs past the 1 s limit with time left for the rebuild.
    rig->backend.reportsRunning = false;
    rig->queue.advance(1.6); // no render calls now
    EXPECT_EQ(log->count("released: no callbacks for 1 s"), 1);
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::ready) << "built again, not started";
}

TEST_F(ProcessorTest, ARouterThatStartsTappingUsWhileRunningEndsTheDuckWithoutACooldown)
{
    rig->engage();
    rig->processor.updateMixerStatus(TapMixerStatus::conflict(TapMixer::fineTune));
    rig->queue.advance(0);
    ASSERT_EQ(rig->failures.size(), 1);
    EXPECT_EQ(rig->failures[0].description(), QStringLiteral("FineTune taps Velmorandine; using the volume path"));
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::idle);
    // Clears the conflict. The next engage follows at once and succeeds, whereas after silence or
    // an unstable output it would be refused for a while.
    rig->processor.updateMixerStatus({});
    rig->queue.advance(0);
    rig->engage();
    EXPECT_EQ(rig->processor.state(), SystemAudioProcessor::State::running) << "no cool-down after a conflict";
}

TEST_F(ProcessorTest, ABluetoothOutputRebuiltDuringARecordingIsSilencedAndFadedBack)
{
    rig->backend.outputs["buds"] = {"buds", true, 48000, true};
    rig->backend.defaultName = "buds";
    rig->backend.volumes["buds"] = 0.6f;
    rig->engage();
    rig->backend.outputs["buds"].sampleRate = 44100;
    rig->processor.outputSampleRateChanged();
    // The rebuild is done within 0.06 s; the further 0.2 s lets the fade run to its end.
    rig->queue.advance(0.06);
    EXPECT_EQ(log->count("rebuilt: output sample rate changed"), 1);
    rig->queue.advance(0.2);
    // Seven volume writes: the first silences the output and the last restores the 0.6 it had
    // before the rebuild. The count is asserted because front() and back() need a non-empty list.
    ASSERT_EQ(rig->backend.volumeSteps.size(), 7u);
    EXPECT_EQ(rig->backend.volumeSteps.front(), 0);
    EXPECT_FLOAT_EQ(rig->backend.volumeSteps.back(), 0.6f);
}

} // namespace
} // namespace velm
