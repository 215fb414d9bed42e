/*
 * Steps the capture watchdog through made-up seconds and checks when it asks for a restart and for
 * which reason. The tests report buffers and the stream state through the note functions, and
 * evaluate() weighs them against the time passed in. It also counts the restarts it asks for,
 * which sets the wait before the next one. No real clock is involved, so the expected times are
 * exact.
 */
#include "audio/MeetingCaptureHealth.h"

#include <gtest/gtest.h>

using namespace velm;
using Reason = MeetingCaptureHealth::RestartReason;

namespace {

/// Evaluates once a second from `from` to `to` with the mic kept fresh.
std::vector<std::pair<double, Reason>> run(MeetingCaptureHealth& h, double from, double to, bool playback,
                                           bool freshMic = true)
{
    std::vector<std::pair<double, Reason>> restarts;
    // Both ends are included. Whole seconds are exact in a double, so the tests can compare
    // restart times for equality.
    for (double t = from; t <= to; t += 1) {
        if (freshMic)
            h.noteMicBuffer(t);
        // The fixed arguments are true for an expected microphone and false for a recovery in
        // progress; only the playback flag varies between runs.
        if (auto reason = h.evaluate(true, true, playback, false, t))
            restarts.emplace_back(t, *reason);
    }
    return restarts;
}

} // namespace

TEST(MeetingCaptureHealthTest, PlaybackWithoutSystemAudioRestartsWithBackoff)
{
    MeetingCaptureHealth h(0);
    h.noteSystemStreamState(true, 0);
    const auto restarts = run(h, 0, 200, true);
    ASSERT_EQ(restarts.size(), 5u);
    // The first restart comes after 8 s without a system buffer, then the waits are 10, 30, 60 and
    // 60 s. Another 60 s would lead to 228, beyond the end of the run.
    const double expected[] = {8, 18, 48, 108, 168};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(restarts[i].first, expected[i]);
        EXPECT_EQ(restarts[i].second, Reason::systemMissing);
    }
    EXPECT_EQ(h.attempts, 5);
}

TEST(MeetingCaptureHealthTest, StaleMicrophoneMakesItBothMissing)
{
    MeetingCaptureHealth h(0);
    h.noteSystemStreamState(true, 0);
    // With no microphone buffers the clock stays at its start of 0 and is 8 s old on the last
    // step. There is no playback, so the stale microphone alone sets this off, and the run stops
    // at 8 to catch just the first restart.
    const auto restarts = run(h, 0, 8, false, false);
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].second, Reason::bothMissing);
    EXPECT_STREQ(restartReasonName(Reason::bothMissing), "bothMissing");
}

TEST(MeetingCaptureHealthTest, QuietSystemWithoutPlaybackIsNoReason)
{
    MeetingCaptureHealth h(0);
    h.noteSystemStreamState(true, 0);
    EXPECT_TRUE(run(h, 0, 300, false).empty());
    // A stream that is not alive is never restarted.
    MeetingCaptureHealth dead(0);
    // Here the stream state was never reported, which counts as not alive, so even 300 s of
    // playback without system audio lead to nothing.
    EXPECT_TRUE(run(dead, 0, 300, true).empty());
}

TEST(MeetingCaptureHealthTest, PlaybackMustLastFiveSeconds)
{
    MeetingCaptureHealth h(0);
    h.noteSystemStreamState(true, 0);
    // By the end the system has been silent far longer than 8 s, so the playback rule alone
    // decides what happens next.
    for (double t = 0; t < 20; t += 1) {
        h.noteMicBuffer(t);
        EXPECT_FALSE(h.evaluate(true, true, false, false, t).has_value());
    }
    h.noteMicBuffer(20);
    EXPECT_FALSE(h.evaluate(true, true, true, false, 20.0));
    h.noteMicBuffer(24.9);
    EXPECT_FALSE(h.evaluate(true, true, true, false, 24.9));
    // Playback started at 20, so 24.9 is too early and 25.0 is just enough.
    EXPECT_EQ(h.evaluate(true, true, true, false, 25.0), Reason::systemMissing);
    // An interrupted observation clears the playback clock.
    MeetingCaptureHealth g(0);
    g.noteSystemStreamState(true, 0);
    g.noteMicBuffer(10);
    EXPECT_FALSE(g.evaluate(true, true, true, false, 10));
    EXPECT_FALSE(g.evaluate(true, true, false, false, 13));
    EXPECT_FALSE(g.playbackSince.has_value());
    g.noteMicBuffer(15);
    EXPECT_FALSE(g.evaluate(true, true, true, false, 15));
    // Playback counts from 15, so only 4 s have passed. Had the clock kept its first start at 10,
    // this would be 9 s and ask for a restart.
    EXPECT_FALSE(g.evaluate(true, true, true, false, 19));
}

TEST(MeetingCaptureHealthTest, SystemBufferResetsTheAttempts)
{
    MeetingCaptureHealth h(0);
    h.noteSystemStreamState(true, 0);
    // These are the restarts at 8 and 18.
    ASSERT_EQ(run(h, 0, 20, true).size(), 2u);
    h.noteSystemBuffer(21);
    EXPECT_EQ(h.attempts, 0);
    // With the attempts back at 0 the long wait is gone. Otherwise the third restart would be due
    // at 48, after this run has ended.
    const auto next = run(h, 22, 40, true);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0].first, 29); // undelayed first attempt 8 s after the buffer
}

TEST(MeetingCaptureHealthTest, RecoveryInFlightAndDictationHoldingTheMic)
{
    MeetingCaptureHealth h(0);
    h.noteSystemStreamState(true, 0);
    // No microphone buffer is reported and playback runs for 30 s, yet a recovery in progress
    // holds back every restart and no attempt is counted.
    for (double t = 0; t <= 30; t += 1)
        EXPECT_FALSE(h.evaluate(true, true, true, true, t));
    EXPECT_EQ(h.attempts, 0);

    // micExpected false: the mic clock is held at now, so it never goes stale.
    MeetingCaptureHealth d(0);
    d.noteSystemStreamState(true, 0);
    for (double t = 0; t <= 30; t += 1)
        EXPECT_FALSE(d.evaluate(false, true, false, false, t));
    EXPECT_EQ(d.lastMic, 30);
    // When the dictation ends the clock starts from that moment.
    EXPECT_FALSE(d.evaluate(true, true, false, false, 31));
    EXPECT_EQ(d.lastMic, 31);
    EXPECT_FALSE(d.evaluate(true, true, false, false, 38));
    // Eight seconds after the clock restarted at 31; at 38 it was only seven.
    EXPECT_EQ(d.evaluate(true, true, false, false, 39), Reason::bothMissing);
}
