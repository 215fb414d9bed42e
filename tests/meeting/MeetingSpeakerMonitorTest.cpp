// The speaker monitor on a scripted platform: a clock and timers that move
// only when the test says, captures scripted per process, and a poll queue
// the test runs by hand.
#include "CaptureFixtures.h"
#include "ScriptedSpeakerPlatform.h"
#include "support/LogCapture.h"

#include "meeting/speakers/MeetingSpeakerMonitor.h"

#include <QCoreApplication>

#include <cmath>
#include <deque>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::captureFixture;
using test::ScriptedSpeakerPlatform;

const char* const kZoomRoster = R"J({"app":"zoom","roots":[{"role":"AXWindow","children":[
    {"roleDescription":"video render","description":"Ana, active speaker"},
    {"roleDescription":"video render","description":"Ben, computer audio muted"},
    {"role":"AXPopUpButton","description":"Ana, profile options"}]}]})J";
const char* const kMeetRoster = R"J({"app":"meet","roots":[{"children":[
    {"classes":["oZRSLe"],"children":[{"role":"AXStaticText","value":"Cleo"}]}]}]})J";
const char* const kNoRoster = R"J({"app":"zoom","roots":[{"role":"AXWindow"}]})J";

class MeetingSpeakerMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.running = {{100, QStringLiteral("us.zoom.xos")}};
        platform.captures.insert(100, captureFixture(kZoomRoster));
        platform.scriptedApp.insert(100, MeetingApp::zoom);
        monitor.start();
    }
    void beginMeeting()
    {
        monitor.resetForNewMeeting();
        monitor.setMeetingActive(true);
        platform.drain();
    }

    ScriptedSpeakerPlatform platform;
    MeetingSpeakerMonitor monitor{platform};
};

TEST_F(MeetingSpeakerMonitorTest, InactiveOutsideAMeeting)
{
    EXPECT_EQ(monitor.captureStatus(), QStringLiteral("No meeting recording"));
    platform.advance(10);
    EXPECT_TRUE(platform.captured.isEmpty());
    EXPECT_EQ(monitor.currentInterval(), 0);
}

TEST_F(MeetingSpeakerMonitorTest, FirstPollAtOnceThenIntervalsFollowAudio)
{
    beginMeeting();
    EXPECT_EQ(platform.captured, QStringList{QStringLiteral("zoom:100")});
    EXPECT_EQ(monitor.appName(), QStringLiteral("zoom"));
    EXPECT_EQ(rosterLogLine(monitor.participants()), QStringLiteral("Ana *speaking*, Ben (muted)"));
    EXPECT_EQ(monitor.selfName(), QStringLiteral("Ana"));
    EXPECT_EQ(monitor.currentInterval(), 3.0); // nobody heard yet
    EXPECT_EQ(monitor.captureStatus(),
              QStringLiteral("zoom [us.zoom.xos, pid 100]: speaking indicator captured; 2 names"));

    // Audio after a quiet stretch: one poll at once, then every second.
    monitor.noteAudioActivity();
    platform.drain();
    EXPECT_EQ(platform.captured.size(), 2);
    EXPECT_EQ(monitor.currentInterval(), 1.0);
    monitor.noteAudioActivity(); // within 2.5 s: no extra poll
    platform.drain();
    EXPECT_EQ(platform.captured.size(), 2);
    platform.advance(1.0);
    EXPECT_EQ(platform.captured.size(), 3);
    // Quiet for longer than 2.5 s: back to every 3 s.
    platform.advance(3.0);
    EXPECT_EQ(monitor.currentInterval(), 3.0);
    // The host is pinned: only its process is read.
    platform.running.append({200, QStringLiteral("org.chromium.Chromium")});
    const qsizetype before = platform.captured.size();
    platform.advance(3.0);
    EXPECT_EQ(platform.captured.mid(before), QStringList{QStringLiteral("zoom:100")});
    // The speaking span grows across polls.
    ASSERT_FALSE(monitor.spansIncludingOpen().isEmpty());
    EXPECT_EQ(monitor.spansIncludingOpen().last().name, QStringLiteral("Ana"));
}

TEST_F(MeetingSpeakerMonitorTest, ThreeEmptyPollsClearTheRosterAndHost)
{
    beginMeeting();
    platform.captures.insert(100, captureFixture(kNoRoster));
    platform.advance(3.0);
    EXPECT_EQ(rosterLogLine(monitor.participants()), QStringLiteral("Ana, Ben (muted)")); // nobody speaking
    EXPECT_EQ(monitor.appName(), QStringLiteral("zoom"));
    platform.advance(3.0);
    EXPECT_FALSE(monitor.participants().isEmpty());
    platform.advance(3.0);
    EXPECT_TRUE(monitor.participants().isEmpty());
    EXPECT_EQ(monitor.appName(), std::nullopt);
    EXPECT_EQ(monitor.selfName(), std::nullopt);
    EXPECT_EQ(monitor.captureStatus(),
              QStringLiteral("zoom [us.zoom.xos, pid 100]: no recognized participant tiles; 0 names"));
}

TEST_F(MeetingSpeakerMonitorTest, SeveralHostsWithParticipantsAreWithheld)
{
    platform.running.append({200, QStringLiteral("org.chromium.Chromium")});
    platform.captures.insert(200, captureFixture(kMeetRoster));
    platform.scriptedApp.insert(200, MeetingApp::meet);
    beginMeeting();
    EXPECT_EQ(monitor.captureStatus(), QStringLiteral("Multiple meeting hosts detected; speaker attribution withheld"));
    EXPECT_TRUE(monitor.participants().isEmpty());
    EXPECT_EQ(monitor.appName(), std::nullopt);
    // Every service is asked in its order, the browser once per service.
    EXPECT_EQ(platform.captured, (QStringList{"zoom:100", "zoom:200", "meet:200", "slack:200", "teams:200"}));
    // The other host goes away: the remaining one becomes the host.
    platform.running.removeLast();
    platform.advance(3.0);
    EXPECT_EQ(monitor.appName(), QStringLiteral("zoom"));
}

TEST_F(MeetingSpeakerMonitorTest, StaleResultsAreDiscardedAndPollsNeverOverlap)
{
    monitor.setMeetingActive(true); // the first poll is queued, not yet run
    EXPECT_TRUE(monitor.isPolling());
    monitor.noteAudioActivity();
    EXPECT_EQ(platform.queue.size(), 1u);
    monitor.resetForNewMeeting(); // lands after the poll started
    platform.drain();
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_TRUE(monitor.participants().isEmpty());
    EXPECT_EQ(monitor.appName(), std::nullopt);
    platform.advance(3.0);
    EXPECT_EQ(monitor.appName(), QStringLiteral("zoom"));
}

TEST_F(MeetingSpeakerMonitorTest, SwitchingOffAndLosingAccess)
{
    beginMeeting();
    monitor.setMeetingActive(false);
    platform.drain();
    EXPECT_EQ(platform.releases, 1);
    EXPECT_EQ(monitor.captureStatus(), QStringLiteral("No meeting recording"));
    EXPECT_EQ(monitor.currentInterval(), 0);
    EXPECT_FALSE(monitor.participants().isEmpty()); // kept until the next meeting

    beginMeeting();
    platform.trusted = false;
    platform.advance(3.0);
    EXPECT_EQ(monitor.captureStatus(), QStringLiteral("Accessibility permission not granted"));
    EXPECT_TRUE(monitor.participants().isEmpty());
    EXPECT_EQ(monitor.currentInterval(), 0);
    // Access comes back: the watch notices without any notification.
    platform.trusted = true;
    platform.advance(3.0);
    EXPECT_EQ(monitor.currentInterval(), 3.0);

    platform.running.clear();
    platform.advance(3.0);
    EXPECT_EQ(monitor.captureStatus(), QStringLiteral("No supported meeting app running"));
}

// The workspace watch looks again every few seconds while polling is off;
// the log tells of each change of the polling state once.
TEST_F(MeetingSpeakerMonitorTest, ThePollingStateIsLoggedOncePerChange)
{
    test::LogCapture log;
    const auto pollingLines = [&] { return log.linesContaining(QStringLiteral("[MeetingSpeaker] polling")); };
    beginMeeting();
    platform.running.clear();
    for (int i = 0; i < 4; ++i)
        platform.advance(3.0);
    EXPECT_EQ(log->count(QStringLiteral("polling off -- no supported meeting app running")), 1)
        << pollingLines().join(QLatin1Char('\n')).toStdString();

    platform.trusted = false;
    for (int i = 0; i < 3; ++i)
        platform.advance(3.0);
    EXPECT_EQ(log->count(QStringLiteral("polling off -- accessibility permission not granted")), 1);

    platform.trusted = true;
    platform.running = {{100, QStringLiteral("us.zoom.xos")}};
    for (int i = 0; i < 3; ++i)
        platform.advance(3.0);
    EXPECT_EQ(monitor.currentInterval(), 3.0);
    EXPECT_EQ(log->count(QStringLiteral("polling on")), 2) << pollingLines().join(QLatin1Char('\n')).toStdString();

    // The next meeting tells its own state again.
    monitor.setMeetingActive(false);
    platform.running.clear();
    beginMeeting();
    platform.advance(3.0);
    EXPECT_EQ(log->count(QStringLiteral("polling off -- no supported meeting app running")), 2);
}

} // namespace
} // namespace velm
