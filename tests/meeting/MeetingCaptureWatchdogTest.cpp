// The capture watchdog on a fake clock: one tick a second, the capture's
// events and the playback probe scripted per second, restarts recorded.
#include "meeting/MeetingCaptureWatchdog.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <functional>

namespace velm::test {
namespace {

// Drives the watchdog one simulated second at a time and compares what it asks its dependencies to
// do with lists of expected moments. The fixture supplies those dependencies as lambdas that read
// its clock and conditions and record each call, so a test steers the watchdog by changing members
// between ticks. In the scripted loops each second sets the clock and conditions first, then notes
// buffers, then calls checkCaptureHealth, and that order decides which second an outcome lands in.
// Two tests build a second watchdog with dependencies they can hold open, to look at the time
// between the start and end of a probe or restart.
struct Timeline {
    const char* name;
    int seconds;
    /// What happens in second t, before its tick.
    std::function<bool(int t)> playing = [](int) { return false; };
    std::function<bool(int t)> micBuffer = [](int) { return true; };
    std::function<bool(int t)> systemBuffer = [](int) { return false; };
    std::function<bool(int t)> paused = [](int) { return false; };
    bool streamAlive = true;
    std::vector<std::pair<int, const char*>> restarts;
};

// The lambdas capture this, so the fixture has to stay at one address for as long as its watchdog
// lives. They read clock, conditions and playingNow at call time, which lets a test change these
// after construction.
class WatchdogFixture {
public:
    WatchdogFixture()
    {
        MeetingCaptureWatchdog::Dependencies deps;
        deps.uptime = [this] { return clock; };
        deps.conditions = [this] { return conditions; };
        // The lambda only forwards to a static coroutine. If it were itself a coroutine, its
        // captured this would be read through the lambda object, which may be gone by the time the
        // coroutine resumes.
        deps.restartSystemCapture = [this](QString reason) { return restart(this, std::move(reason)); };
        deps.isOtherAudioPlaying = [this] {
            ++probes;
            return playingNow;
        };
        // Runs the job before returning, so a probe started by a tick has already finished when
        // checkCaptureHealth returns, and no test using this fixture's watchdog needs an event
        // loop for it.
        deps.runInBackground = [](std::function<void()> job) { job(); };
        deps.stopForWriteFailure = [this](const QString& message) { stopped.push_back(message); };
        deps.microphoneLost = [this] { micLostAt.push_back(int(clock)); };
        watchdog = std::make_unique<MeetingCaptureWatchdog>(std::move(deps));
        conditions.recording = true;
        conditions.capturesSystemAudio = true;
    }

    // Contains no suspension point, so the restart is complete by the time the call returns. This
    // is why the timelines can expect isRecoveryInFlight to be false without waiting. The
    // parameters are copied into the coroutine frame.
    static QCoro::Task<void> restart(WatchdogFixture* self, QString reason)
    {
        self->restartReasons.push_back({int(self->clock), reason});
        co_return;
    }

    // Fake uptime in seconds. It starts at 100, so second t of a script is 100 + t here, and the
    // recorded times carry that offset.
    double clock = 100;
    MeetingCaptureWatchdog::Conditions conditions;
    bool playingNow = false;
    int probes = 0;
    std::vector<std::pair<int, QString>> restartReasons;
    std::vector<QString> stopped;
    std::vector<int> micLostAt;
    // Declared last so that it is destroyed first, while the members its dependencies refer to
    // still exist.
    std::unique_ptr<MeetingCaptureWatchdog> watchdog;
};

// Expected seconds count from begin. The first restart is due after 8 s without system audio, and
// the gaps that follow grow with the number of attempts already made.
TEST(MeetingCaptureWatchdog, RestartTimelines)
{
    const auto always = [](int) { return true; };
    const auto never = [](int) { return false; };
    std::vector<Timeline> timelines;
    // The times add up as 8, 8 + 10 = 18, 18 + 30 = 48, 48 + 60 = 108 and 108 + 60 = 168. The
    // script then runs on to 400 s, far longer than another 60 s gap, to show that five attempts
    // are the limit.
    timelines.push_back({"playback, working microphone: 10, 30, 60, 60 s apart, no sixth",
                         400,
                         always,
                         always,
                         never,
                         never,
                         true,
                         {{8, "systemMissing"},
                          {18, "systemMissing"},
                          {48, "systemMissing"},
                          {108, "systemMissing"},
                          {168, "systemMissing"}}});
    // With nothing playing, missing system audio proves little by itself, but a microphone that is
    // silent too is enough for a restart, with its own reason. The script ends at 60 s, before the
    // fourth attempt at 108.
    timelines.push_back({"no playback, silent microphone",
                         60,
                         never,
                         never,
                         never,
                         never,
                         true,
                         {{8, "bothMissing"}, {18, "bothMissing"}, {48, "bothMissing"}}});
    timelines.push_back({"no playback, working microphone: system audio may just be quiet",
                         200,
                         never,
                         always,
                         never,
                         never,
                         true,
                         {}});
    timelines.push_back({"stream reported stopped is left alone", 200, always, never, never, never, false, {}});
    // The buffer at 50 resets both the wait and the gaps: 50 + 8 = 58, then 10 s to 68 and 30 s to
    // 98. Without the reset the fourth attempt would come at 108, after the script's end.
    timelines.push_back({"a system buffer after three attempts starts the count again",
                         100,
                         always,
                         always,
                         [](int t) { return t == 50; },
                         never,
                         true,
                         {{8, "systemMissing"},
                          {18, "systemMissing"},
                          {48, "systemMissing"},
                          {58, "systemMissing"},
                          {68, "systemMissing"},
                          {98, "systemMissing"}}});
    // Second 20 is the first tick that is not paused, so the 8 s run from there: 28, then 38 and
    // 68. The seconds before the pause do not count towards the wait.
    timelines.push_back({"paused from 3 s to 19 s: times restart at the resume",
                         70,
                         always,
                         always,
                         never,
                         [](int t) { return t >= 3 && t < 20; },
                         true,
                         {{28, "systemMissing"}, {38, "systemMissing"}, {68, "systemMissing"}}});

    for (const Timeline& timeline : timelines) {
        WatchdogFixture f;
        const double origin = f.clock;
        // Created anew for each timeline, so the count of log lines below covers only this
        // timeline's restarts.
        LogCapture log;
        f.watchdog->begin(7);
        EXPECT_TRUE(f.watchdog->isTicking());
        f.watchdog->noteSystemStreamState(7, timeline.streamAlive);
        for (int t = 1; t <= timeline.seconds; ++t) {
            // The clock moves before the buffers are noted, so a buffer in second t belongs to t,
            // and the tick comes last, so it already sees that buffer.
            f.clock = origin + t;
            f.playingNow = timeline.playing(t);
            f.conditions.paused = timeline.paused(t);
            if (timeline.micBuffer(t) && !f.conditions.paused)
                f.watchdog->noteMicBuffer(7);
            if (timeline.systemBuffer(t))
                f.watchdog->noteSystemBuffer(7);
            f.watchdog->checkCaptureHealth();
        }
        std::vector<std::pair<int, QString>> expected;
        // Turns script seconds into fixture times and adds the prefix the watchdog puts before the
        // reason: {8, "systemMissing"} becomes 108 with "meeting capture health: systemMissing".
        for (const auto& [t, reason] : timeline.restarts)
            expected.push_back({int(origin) + t, QStringLiteral("meeting capture health: ") + reason});
        EXPECT_EQ(f.restartReasons, expected) << timeline.name;
        EXPECT_EQ(log.linesContaining("[MeetingCaptureHealth] restarting system capture: ").size(),
                  timeline.restarts.size())
            << timeline.name;
        EXPECT_FALSE(f.watchdog->isRecoveryInFlight()) << timeline.name;
        f.watchdog->end();
        EXPECT_FALSE(f.watchdog->isTicking());
    }
}

TEST(MeetingCaptureWatchdog, ProbeEveryTwoSecondsOnlyWhileSystemAudioIsExpected)
{
    WatchdogFixture f;
    f.watchdog->begin(1);
    f.playingNow = true;
    for (int t = 1; t <= 10; ++t) {
        f.clock = 100 + t;
        f.watchdog->checkCaptureHealth();
    }
    // Ten ticks give five probes, because the first tick probes at once and each further probe
    // waits until 2 s have passed.
    EXPECT_EQ(f.probes, 5) << "seconds 1, 3, 5, 7, 9";
    ASSERT_TRUE(f.watchdog->playbackObservation());
    EXPECT_TRUE(f.watchdog->playbackObservation()->playing);
    EXPECT_FALSE(f.watchdog->isProbeRunning());

    // The next probe would be due at second 11, so a count that stays at 5 comes from this
    // condition and not from the interval.
    f.conditions.capturesSystemAudio = false;
    for (int t = 11; t <= 20; ++t) {
        f.clock = 100 + t;
        f.watchdog->checkCaptureHealth();
    }
    EXPECT_EQ(f.probes, 5);

    // A probe that comes back after the meeting stopped only ends itself.
    WatchdogFixture g;
    // Holds the probe's job instead of running it, which keeps the probe open until the test calls
    // it. Fixture g lends only its clock and conditions; its own watchdog is never begun.
    std::function<void()> pending;
    MeetingCaptureWatchdog::Dependencies deps;
    deps.uptime = [&] { return g.clock; };
    deps.conditions = [&] { return g.conditions; };
    deps.isOtherAudioPlaying = [] { return true; };
    deps.runInBackground = [&](std::function<void()> job) { pending = std::move(job); };
    MeetingCaptureWatchdog watchdog(std::move(deps));
    watchdog.begin(2);
    watchdog.checkCaptureHealth();
    EXPECT_TRUE(watchdog.isProbeRunning());
    g.clock += 3;
    watchdog.checkCaptureHealth();
    ASSERT_TRUE(pending);
    // Recording ends while the probe is still out. Its result, true, must then be dropped: the
    // running flag clears, but no observation is stored.
    g.conditions.recording = false;
    pending();
    EXPECT_FALSE(watchdog.isProbeRunning());
    EXPECT_FALSE(watchdog.playbackObservation());
}

TEST(MeetingCaptureWatchdog, OneRestartInFlightAndTheRestartChecksTheMeeting)
{
    WatchdogFixture f;
    std::vector<QString> reasons;
    // Shared between the test and the restart coroutine. Each restart stores a new function here,
    // so the test always ends the latest one.
    std::shared_ptr<std::function<void()>> finishRestart = std::make_shared<std::function<void()>>();
    MeetingCaptureWatchdog::Dependencies deps;
    deps.uptime = [&] { return f.clock; };
    deps.conditions = [&] { return f.conditions; };
    deps.runInBackground = [](std::function<void()> job) { job(); };
    deps.restartSystemCapture = [&](QString reason) -> QCoro::Task<void> {
        reasons.push_back(reason);
        // The inner lambda captures nothing and takes the pointer as a parameter, which the
        // coroutine frame keeps after the temporary lambda is gone.
        return [](std::shared_ptr<std::function<void()>> finish) -> QCoro::Task<void> {
            // Lives in the coroutine frame, and the stored function refers to it, so that function
            // may be called only while this restart is still waiting.
            bool done = false;
            *finish = [&done] { done = true; };
            while (!done)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }(finishRestart);
    };
    MeetingCaptureWatchdog watchdog(std::move(deps));
    watchdog.begin(3);
    watchdog.noteSystemStreamState(3, true);
    for (int t = 1; t <= 40; ++t) {
        f.clock = 100 + t;
        watchdog.checkCaptureHealth(); // no microphone buffers: both missing
    }
    // The first restart starts at second 8 and stays open, so the attempt otherwise due at 18 does
    // not happen by second 40.
    EXPECT_EQ(reasons.size(), 1u) << "no second restart while one is in flight";
    EXPECT_TRUE(watchdog.isRecoveryInFlight());
    (*finishRestart)();
    ASSERT_TRUE(waitUntil([&] { return !watchdog.isRecoveryInFlight(); }));
    // The first restart ended while the clock stood at 140. A second one at 141 shows that the 10
    // s gap does not begin at the end of the previous restart.
    f.clock = 141;
    watchdog.checkCaptureHealth();
    EXPECT_EQ(reasons.size(), 2u);
    (*finishRestart)();
    ASSERT_TRUE(waitUntil([&] { return !watchdog.isRecoveryInFlight(); }));

    EXPECT_EQ(watchdog.health()->attempts, 2);
}

// A microphone that stops delivering audio while it should is told once
// after 8 s without a buffer, and again only after it delivered meanwhile;
// a muted or paused microphone is not expected to deliver.
TEST(MeetingCaptureWatchdog, AMicrophoneThatStopsDeliveringIsToldOncePerSilence)
{
    // Each told time is 8 s after the last buffer, the start or the resume: 4 + 8 = 12, 39 + 8 =
    // 47, and 30 + 8 = 38 after the pause. A 7 s rhythm stays just below the limit. In the muted
    // case the buffer of second 41 is noted before that second's tick, so the long gap since
    // second 4 is not told.
    const struct {
        const char* name;
        std::function<bool(int t)> micBuffer;
        std::function<bool(int t)> muted;
        std::function<bool(int t)> paused;
        std::vector<int> told;
    } cases[] = {
        {"never a buffer", [](int) { return false; }, [](int) { return false; }, [](int) { return false; }, {8}},
        {"stops after 4 s", [](int t) { return t <= 4; }, [](int) { return false; }, [](int) { return false; }, {12}},
        {"stops, comes back, stops again",
         [](int t) { return t <= 4 || (t >= 30 && t < 40); },
         [](int) { return false; },
         [](int) { return false; },
         {12, 47}},
        {"a buffer every 7 s",
         [](int t) { return t % 7 == 0; },
         [](int) { return false; },
         [](int) { return false; },
         {}},
        {"muted from 5 s to 40 s",
         [](int t) { return t <= 4 || t > 40; },
         [](int t) { return t >= 5 && t <= 40; },
         [](int) { return false; },
         {}},
        {"paused from 5 s, then silent",
         [](int t) { return t <= 4; },
         [](int) { return false; },
         [](int t) { return t >= 5 && t < 30; },
         {38}},
    };
    for (const auto& c : cases) {
        WatchdogFixture f;
        const int origin = int(f.clock);
        f.watchdog->begin(7);
        f.watchdog->noteSystemStreamState(7, true);
        for (int t = 1; t <= 60; ++t) {
            f.clock = origin + t;
            f.conditions.micMuted = c.muted(t);
            f.conditions.paused = c.paused(t);
            if (c.micBuffer(t))
                f.watchdog->noteMicBuffer(7);
            // System audio arrives every second, so only the microphone side can go silent in
            // these cases.
            f.watchdog->noteSystemBuffer(7);
            f.watchdog->checkCaptureHealth();
        }
        std::vector<int> expected;
        for (const int t : c.told)
            expected.push_back(origin + t);
        EXPECT_EQ(f.micLostAt, expected) << c.name;
    }
    // Nothing is told once the meeting stops recording.
    WatchdogFixture stopped;
    stopped.watchdog->begin(7);
    stopped.conditions.recording = false;
    // Far beyond the 8 s limit with no buffer, so only the ended recording keeps the callback from
    // firing.
    stopped.clock += 30;
    stopped.watchdog->checkCaptureHealth();
    EXPECT_TRUE(stopped.micLostAt.empty());
}

TEST(MeetingCaptureWatchdog, WriteFailureStopsOnlyTheRecordingMeeting)
{
    WatchdogFixture f;
    f.watchdog->begin(5);
    f.watchdog->handleAudioWriteFailure(4); // an earlier meeting's session
    // Lets the event loop run, so that a stop delivered later than the call would still be caught
    // before the list is checked.
    spinFor(20);
    EXPECT_TRUE(f.stopped.empty());
    f.watchdog->handleAudioWriteFailure(5);
    ASSERT_TRUE(waitUntil([&] { return !f.stopped.empty(); }));
    EXPECT_EQ(f.stopped, std::vector<QString>{"Couldn't save meeting audio, so the recording was stopped."});
    // The session number still matches here, so it is the recording condition alone that must hold
    // back a second stop.
    f.conditions.recording = false;
    f.watchdog->handleAudioWriteFailure(5);
    spinFor(20);
    EXPECT_EQ(f.stopped.size(), 1u);
}

} // namespace
} // namespace velm::test
