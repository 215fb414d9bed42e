// The meeting controller's speaker labelling on the scripted streaming model:
// backlog while loading, catch-up, live feeding, chunk failures, a model that
// hangs, the bounded stop wait, and systems that cannot run the model.
#include "MeetingManagerFixture.h"
#include "ScriptedDiarizationSource.h"

#include "meeting/MeetingDiarizerPreloader.h"
#include "meeting/MeetingStreamingDiarizer.h"
#include "meeting/StreamingMeetingSpeakerLabelling.h"
#include "support/TaskOutcome.h"

#include <QElapsedTimer>

namespace velm {
namespace {

// Runs speaker labelling on a scripted model, mostly inside a whole meeting, so that slow loads,
// failing chunks and hangs happen where a test puts them. labelling() builds the preloader and the
// labelling on first use, and start() then runs a meeting with them. record() delivers audio for
// both sources while it moves the fake clock, snapshot() and reason() read the outcome, and
// stopAndWait() moves the clock on until the meeting is idle. Limits and load behaviour have to be
// set before the first labelling() call.
class MeetingSpeakerLabellingTest : public MeetingManagerTest {
public:
    void SetUp() override
    {
        MeetingManagerTest::SetUp();
        // A block of 0.1 s is 1600 samples here, so a chunk of 8000 samples is 0.5 s and
        // record(2.0) delivers at most four chunks per stream.
        m_source.script().chunkSamples = 8000;
        // Speaker 0 talks throughout on both channels.
        m_source.script().probability = [](std::int64_t, int speaker) { return speaker == 0 ? 0.9f : 0.0f; };
    }
    void TearDown() override
    {
        // Comes first so that a chunk the script still holds, as in the hanging test, is let go
        // before the meeting and the labelling are torn down.
        m_source.script().release();
        MeetingManagerTest::TearDown();
        // The labelling was given a reference to the preloader, so it goes first. Both outlive the
        // base class teardown because m_speakerLabelling points at the labelling.
        m_labelling.reset();
        m_preloader.reset();
    }

    StreamingMeetingSpeakerLabelling& labelling()
    {
        if (!m_labelling) {
            MeetingDiarizerPreloader::Dependencies preload{m_source, m_scheduler};
            // m_limits is read only here, once per test, so changing it after the first
            // labelling() call has no effect.
            preload.limits = m_limits;
            m_preloader = std::make_unique<MeetingDiarizerPreloader>(preload);
            StreamingMeetingSpeakerLabelling::Dependencies deps{*m_preloader, m_scheduler};
            deps.spillFolder = m_spill.path();
            m_labelling = std::make_unique<StreamingMeetingSpeakerLabelling>(deps);
            m_speakerLabelling = m_labelling.get();
        }
        return *m_labelling;
    }
    bool startWithLabelling()
    {
        // Sets m_speakerLabelling, so it has to run before the meeting starts.
        labelling();
        return start();
    }
    StreamingMeetingSpeakerLabelling::Snapshot snapshot() { return test::waitForValue(labelling().snapshot()); }
    // An installed diarizer is not enough, since the backlog may still be replaying; both
    // conditions must hold. The fake clock stands still during this wait.
    bool waitUntilLive()
    {
        return test::waitUntil(
            [this] {
                const auto s = snapshot();
                return s.hasSystemDiarizer && !s.hasBacklog;
            },
            10000);
    }
    /// `seconds` of both sources in 0.1 s blocks as the fake clock moves.
    void record(double seconds)
    {
        // Adding 0.5 rounds to the nearest block instead of cutting off: 0.5 s gives int(5.5), so
        // 5 blocks.
        for (int block = 0; block < int(seconds * 10 + 0.5); ++block) {
            m_scheduler.advance(0.1);
            m_microphone.deliver(std::vector<float>(1600, 0.1f));
            // handlers[0] exists only once the system capture has been started, so record() needs
            // a running meeting.
            m_system.handlers[0](std::vector<float>(1600, 0.05f), SoundCaptureClock::kUnknown);
        }
        // Moves the clock on without audio, then waits for the pipeline, so that checks after
        // record() see the delivered blocks processed. record(1.0) therefore takes 1.6 s of fake
        // time but delivers 16000 samples per source.
        m_scheduler.advance(0.6);
        manager().capturePipeline()->waitUntilIdle();
    }
    /// Stops and moves fake time on until the meeting is idle; false after `realMs`.
    bool stopAndWait(int realMs = 10000)
    {
        manager().stopMeeting();
        QElapsedTimer timer;
        timer.start();
        // The limit is real time while the meeting's timers run on fake time. Each round adds 0.05
        // s, so a 15 s timeout passes after 300 rounds.
        while (manager().state() != MeetingManager::State::idle && timer.elapsed() < realMs) {
            m_scheduler.advance(0.05);
            test::spinFor(2);
        }
        return manager().state() == MeetingManager::State::idle;
    }
    // Reads m_labelling directly and does not build it, so labelling() must have been called
    // before.
    std::optional<QString> reason() const { return m_labelling->streamingDiarizerUnavailableReason(); }

    ScriptedDiarizationSource m_source;
    MeetingStreamingDiarizer::Limits m_limits;
    test::TempDir m_spill;
    std::unique_ptr<MeetingDiarizerPreloader> m_preloader;
    std::unique_ptr<StreamingMeetingSpeakerLabelling> m_labelling;
};

TEST_F(MeetingSpeakerLabellingTest, CatchesUpAfterASlowLoadThenFeedsEveryFlush)
{
    // Set before the meeting starts, because loading begins with it.
    m_source.script().loadDelay = std::chrono::milliseconds(400);
    ASSERT_TRUE(startWithLabelling());
    record(2.0);
    ASSERT_TRUE(waitUntilLive());
    // Nothing is lost: the backlog replayed what came while loading. Both
    // streams stay the canceller's look-ahead behind the system audio until the stop.
    EXPECT_GE(m_source.script().samplesAdded.load(), 2 * (32000 - MeetingCapturePipeline::kEchoLookAheadSamples));
    record(1.0);
    const auto live = snapshot();
    ASSERT_FALSE(live.systemSegments.empty());
    EXPECT_EQ(live.systemSegments.front().speaker, QStringLiteral("0"));
    EXPECT_FALSE(reason());
    // Spill files are gone once the backlog has been replayed.
    EXPECT_TRUE(QDir(m_spill.path()).isEmpty());
    ASSERT_TRUE(stopAndWait());
    // One finish per stream, microphone and system.
    EXPECT_EQ(m_source.script().finishCalls.load(), 2);
    EXPECT_GE(m_log->count("[DIAR][streaming-final]"), 1);
}

TEST_F(MeetingSpeakerLabellingTest, ChunkFailuresAreReportedOnceThenAsFailingAgain)
{
    ASSERT_TRUE(startWithLabelling());
    ASSERT_TRUE(waitUntilLive());
    // No audio has been recorded yet, so chunk numbers start at 0: chunk 0 succeeds, chunk 1
    // fails, and the chunks after it show the repeated failure.
    m_source.script().update([](StreamingDiarizationScript& s) { s.failingChunks = {1}; });
    record(2.0);
    ASSERT_TRUE(test::waitUntil([this] { return m_log->count("processChunk failed again") >= 2; }));
    // The first failure carries the model's error; the session then refuses every later chunk.
    EXPECT_EQ(m_log->count("[StreamingDiarizer][system] processChunk failed: Scripted chunk failure 1"), 1);
    EXPECT_EQ(m_log->count("[StreamingDiarizer][mic] processChunk failed: Scripted chunk failure 1"), 1);
    EXPECT_GE(m_log->count("[StreamingDiarizer][system] processChunk failed again: Processing failed"), 1);
    EXPECT_EQ(snapshot().reportedFailures, (std::set<QString>{QStringLiteral("system"), QStringLiteral("mic")}));
    ASSERT_TRUE(test::waitUntil([this] { return reason().has_value(); }));
    EXPECT_TRUE(reason()->startsWith(QStringLiteral("nemotron3-streaming error: "))) << reason()->toStdString();
    // The meeting keeps its diarizers and the segments of the chunks that worked.
    EXPECT_TRUE(snapshot().hasSystemDiarizer);
    EXPECT_FALSE(snapshot().systemSegments.empty());
    ASSERT_TRUE(stopAndWait());
    // The failed session cannot be finalized either, and the stop still completes.
    EXPECT_EQ(m_log->count("[StreamingDiarizer][system] finalize failed"), 1);
}

TEST_F(MeetingSpeakerLabellingTest, AHangingChunkEndsLabellingWhileTheRecordingGoesOn)
{
    m_limits.chunk = std::chrono::milliseconds(300);
    ASSERT_TRUE(startWithLabelling());
    ASSERT_TRUE(waitUntilLive());
    m_source.script().update([](StreamingDiarizationScript& s) { s.hangingChunk = 0; });
    record(0.5);
    const qint64 before = manager().capturePipeline()->totalSamplesWritten();
    // The capture does not wait for the model: output.ogg keeps growing.
    record(1.0);
    // One second at 16 kHz adds 16000 samples, although the model is still stuck in its first
    // chunk.
    EXPECT_GE(manager().capturePipeline()->totalSamplesWritten(), before + 16000);
    ASSERT_TRUE(test::waitUntil([this] { return reason().has_value(); }, 5000));
    EXPECT_EQ(*reason(), MeetingDiarizationErrors::modelTimedOut().localizedDescription());
    EXPECT_EQ(m_log->count("[Meeting] Deferred speaker labeling failed; audio/ASR are retained"), 1);
    // Unlike a failing chunk, a timeout drops the diarizer.
    EXPECT_FALSE(snapshot().hasSystemDiarizer);
    record(0.5);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(stopAndWait(3000));
    EXPECT_LT(timer.elapsed(), 3000);
    // The three recordings add up to 0.5 + 1.0 + 0.5 = 2 s, so none of the audio was lost to the
    // hang.
    EXPECT_EQ(m_log->count("output.ogg holds 2s of audio"), 1);
}

TEST_F(MeetingSpeakerLabellingTest, TheStopGivesUpAfterFifteenSecondsWithoutAModel)
{
    // Keeps the preparation pending, so the stop has to wait for a model that does not arrive.
    m_source.holdFolder = true;
    ASSERT_TRUE(startWithLabelling());
    record(1.0);
    manager().stopMeeting();
    // 14.9 s of fake time: still waiting.
    for (int i = 0; i < 149; ++i) {
        m_scheduler.advance(0.1);
        test::spinFor(1);
    }
    EXPECT_EQ(manager().state(), MeetingManager::State::processing);
    // Allows up to 3 s more of fake time, 17.9 s in all, and ends as soon as the meeting is idle.
    for (int i = 0; i < 30 && manager().state() != MeetingManager::State::idle; ++i) {
        m_scheduler.advance(0.1);
        test::spinFor(5);
    }
    ASSERT_TRUE(test::waitUntil([this] { return manager().state() == MeetingManager::State::idle; }));
    EXPECT_EQ(reason(),
              QStringLiteral("Speaker labeling timed out while finishing. The transcript and audio were saved."));
    // A preparation that completes after the give-up installs nothing.
    m_source.releaseFolder();
    // Gives the released preparation time to finish; checking at once would prove nothing about a
    // late result.
    test::spinFor(300);
    EXPECT_FALSE(snapshot().hasSystemDiarizer);
}

TEST_F(MeetingSpeakerLabellingTest, WithoutTheModelRuntimeTheMeetingRecordsWithoutSpeakers)
{
    m_source.unavailableError = DiarizationUnavailableError(QStringLiteral("CoreML"), 6);
    ASSERT_TRUE(startWithLabelling());
    ASSERT_TRUE(test::waitUntil([this] { return reason().has_value(); }));
    EXPECT_EQ(*reason(), QStringLiteral("Speaker labelling is not available on this system"));
    EXPECT_EQ(manager().streamingDiarizerUnavailableReason(), reason());
    record(1.0);
    EXPECT_FALSE(snapshot().hasBacklog);
    m_live.final = {QStringLiteral("Hello there."), {}};
    ASSERT_TRUE(stopAndWait(3000));
    // The runtime check comes before the model folder is requested, so nothing is fetched.
    EXPECT_EQ(m_source.folderRequests, 0);
    EXPECT_EQ(m_preloader->unavailableReason(), QStringLiteral("Speaker diarization is not available on this system"));
    EXPECT_EQ(m_log->count("output.ogg holds 1s of audio"), 1);
}

TEST_F(MeetingSpeakerLabellingTest, ALateChunkFailureOfAnEarlierMeetingLeavesTheNewOneAlone)
{
    // Drives the labelling directly, without a meeting, to place the change of session exactly
    // inside a running chunk.
    auto first = makeSession(RecordingSession::Kind::meeting);
    auto second = makeSession(RecordingSession::Kind::meeting);
    labelling().resetStreamingDiarization(first);
    auto preparing = labelling().prepareDiarizationWhileRecording(first);
    ASSERT_TRUE(test::waitUntil([this] {
        const auto s = snapshot();
        return s.hasSystemDiarizer && !s.hasBacklog;
    }));
    m_source.script().update([](StreamingDiarizationScript& s) {
        s.chunkDelay = std::chrono::milliseconds(300);
        s.failingChunks = {0};
    });
    // 8000 samples per source fill exactly one chunk, number 0, which takes 300 ms and then fails.
    // The reset below comes after about 50 ms, while it is still running.
    labelling().feedCapture(std::vector<float>(8000, 0.1f), std::vector<float>(8000, 0.1f), 0, 8000);
    // The new meeting starts while the old chunk is still running, then fails.
    test::spinFor(50);
    labelling().resetStreamingDiarization(second);
    ASSERT_TRUE(test::waitUntil([this] { return m_log->count("processChunk failed") >= 1; }));
    // Leaves time for the late failure to reach the labelling state before checking that the
    // second meeting shows no reason.
    test::spinFor(100);
    EXPECT_FALSE(reason().has_value());
}

} // namespace
} // namespace velm
