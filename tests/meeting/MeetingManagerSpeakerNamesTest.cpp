// The meeting controller with the call roster: the speaker monitor follows
// the recording state, the diarizer's voices (scripted publications) meet
// the roster on the audio clock, names reach the speaker identities, and
// the user's renames win.
#include "CaptureFixtures.h"
#include "MeetingManagerFixture.h"
#include "ScriptedSpeakerPlatform.h"

#include "meeting/MeetingCapturePipeline.h"
#include "meeting/speakers/MeetingSpeakerMonitor.h"
#include "meeting/speakers/MeetingSpeakerNaming.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using Names = std::map<qint64, QString>;

/// Labelling that records the identity jobs and publishes what the test says.
class ScriptedSpeakerLabelling final : public MeetingSpeakerLabelling {
public:
    // Kept in a public field so that a test can call it and stand in for the diarizer.
    void setPublicationHandler(PublicationHandler handler) override { publish = std::move(handler); }
    void setSpeakerRosterSize(std::optional<qint64> size) override { rosterSize = size; }
    void setSpeakerNameOverrides(std::map<qint64, QString> names) override { trackerNames = std::move(names); }
    void setAttributedMints(std::set<qint64> mints, const RecordingSession*) override { attributed = std::move(mints); }
    void reconcileSpeakerIdentities(bool isFinal, const RecordingSession*) override
    {
        // Counted rather than acted on: the tests read how often identities were reconciled, and
        // whether the last call was the final one.
        ++reconciles;
        lastFinal = isFinal;
    }

    PublicationHandler publish;
    std::optional<qint64> rosterSize;
    Names trackerNames;
    std::set<qint64> attributed;
    int reconciles = 0;
    bool lastFinal = false;
};

class MeetingManagerSpeakerNamesTest : public MeetingManagerTest {
protected:
    void SetUp() override
    {
        MeetingManagerTest::SetUp();
        // Set before a test first calls manager() or start(), as are the running app and its
        // captured window below.
        m_speakerLabelling = &labelling;
        platform.running = {{100, QStringLiteral("us.zoom.xos")}};
        platform.captures.insert(100, test::captureFixture(R"J({"app":"zoom","roots":[{"role":"AXWindow","children":[
            {"roleDescription":"video render","description":"Ana Lima"}]}]})J"));
        monitor.start();
    }

    /// Three seconds of microphone audio, flushed, so the audio clock has its first epoch.
    void captureASecond()
    {
        // Thirty blocks of 1600 samples at 16 kHz are 48000 samples, and the scheduler moves 0.1 s
        // for each, so audio time and clock time agree.
        for (int block = 0; block < 30; ++block) {
            m_scheduler.advance(0.1);
            m_microphone.deliver(std::vector<float>(1600, 0.1f));
        }
        // The first wait lets the delivered blocks through, the half second lets timed work run,
        // and the second wait takes in what that queued, so the clock is read after both.
        manager().capturePipeline()->waitUntilIdle();
        m_scheduler.advance(0.5);
        manager().capturePipeline()->waitUntilIdle();
        const MeetingAudioClock clock = manager().capturePipeline()->clock();
        ASSERT_FALSE(clock.epochs.empty());
        // Two seconds are enough here, since the voices that name somebody end at 1.5 s and so lie
        // inside the epoch.
        ASSERT_GE(clock.epochs.back().endSample, 16000 * 2);
    }

    void publishVoices(std::vector<MeetingSpeakerLabelling::TimelineVoice> voices)
    {
        // A failed ASSERT in a helper ends the helper alone, and the test goes on after it.
        ASSERT_TRUE(labelling.publish);
        // The publication carries the current session, so this must be called while a meeting is
        // recording.
        labelling.publish({manager().session().get(), {}, {}, std::move(voices)});
    }

    ScriptedSpeakerLabelling labelling;
    test::ScriptedSpeakerPlatform platform;
    // Built from platform, so it has to be declared after it.
    MeetingSpeakerMonitor monitor{platform};
};

TEST_F(MeetingManagerSpeakerNamesTest, TheSoleParticipantNamesTheMicrophoneVoiceAndTheUserWins)
{
    // The monitor already runs from SetUp, yet it reports no recording until a meeting starts.
    manager().attachSpeakerMonitor(&monitor);
    EXPECT_EQ(monitor.captureStatus(), QStringLiteral("No meeting recording"));
    ASSERT_TRUE(start());
    QCoreApplication::processEvents();
    platform.drain();
    EXPECT_EQ(rosterLogLine(monitor.participants()), QStringLiteral("Ana Lima"));
    captureASecond();

    // One name on the roster and one voice on the microphone leave a single match, so voice 7
    // becomes Ana Lima. The name must reach the labelling too, with 7 as attributed and a roster
    // size of 1.
    publishVoices({{7, 0.0f, 1.5f, QStringLiteral("mic")}});
    EXPECT_EQ(manager().speakerNameOverrides(), (Names{{7, "Ana Lima"}}));
    EXPECT_EQ(labelling.trackerNames, (Names{{7, "Ana Lima"}}));
    EXPECT_EQ(labelling.attributed, std::set<qint64>{7});
    EXPECT_EQ(labelling.rosterSize, 1);
    EXPECT_GE(labelling.reconciles, 1);
    EXPECT_FALSE(labelling.lastFinal);

    manager().renameSpeaker(7, QStringLiteral("Ana (host)"));
    // The same voice again, with more speech than before. The roster still says Ana Lima, so the
    // name would change back here if the rename did not win.
    publishVoices({{7, 0.0f, 1.5f, QStringLiteral("mic")}, {7, 2.0f, 4.0f, QStringLiteral("mic")}});
    EXPECT_EQ(manager().speakerNameOverrides(), (Names{{7, "Ana (host)"}}));

    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    QCoreApplication::processEvents();
    platform.drain();
    EXPECT_EQ(platform.releases, 1);
    EXPECT_EQ(monitor.captureStatus(), QStringLiteral("No meeting recording"));

    // The next meeting starts with no names.
    ASSERT_TRUE(start());
    EXPECT_TRUE(manager().speakerNameOverrides().empty());
    EXPECT_TRUE(manager().speakerNaming().declinedAutoNames().isEmpty());
}

TEST_F(MeetingManagerSpeakerNamesTest, WithoutARosterOrDiarizerNothingIsNamed)
{
    ASSERT_TRUE(start()); // no monitor attached
    captureASecond();
    publishVoices({{7, 0.0f, 1.5f, QStringLiteral("mic")}});
    EXPECT_TRUE(manager().speakerNameOverrides().empty());
    // Without a monitor the size stays unset, which is different from a roster of zero people.
    EXPECT_EQ(labelling.rosterSize, std::nullopt);
}

TEST(MeetingSpeakerNaming, VoicesOnTheWallClockFollowTheCaptureEpochs)
{
    MeetingAudioClock clock;
    // Samples 0 to 16000 began at second 1000 and samples 16000 to 48000 at second 1010, so the
    // wall clock jumps where the audio does not. The voice from 0.5 s to 1.5 s covers samples 8000
    // to 24000 and is cut at 16000: 1000.5 to 1001.0, then 1010.0 to 1010.5.
    clock.epochs = {{0, 16000, 1000.0}, {16000, 48000, 1010.0}};
    const auto voices = MeetingSpeakerNaming::wallClockVoices({{3, 0.5f, 1.5f, QStringLiteral("sys")}}, clock);
    ASSERT_EQ(voices.size(), 2);
    EXPECT_EQ(voices[0].start.toMSecsSinceEpoch(), 1'000'500);
    EXPECT_EQ(voices[0].end.toMSecsSinceEpoch(), 1'001'000);
    EXPECT_EQ(voices[1].start.toMSecsSinceEpoch(), 1'010'000);
    EXPECT_EQ(voices[1].end.toMSecsSinceEpoch(), 1'010'500);
    EXPECT_EQ(voices[1].stream, QStringLiteral("sys"));
    // With no epochs there is nothing to place a voice on, so it is dropped rather than given a
    // made-up time.
    EXPECT_TRUE(MeetingSpeakerNaming::wallClockVoices({{3, 0.5f, 1.5f, std::nullopt}}, MeetingAudioClock{}).isEmpty());
}

} // namespace
} // namespace velm
