/*
 * Checks how a pair of diarizers is loaded ahead of a meeting, handed over and released, and how a
 * batch diarizer labels finished segments. The preloader runs against a scripted model source and
 * a fake scheduler, so release times are advanced by hand while loads are waited for. A load
 * begins when the screen shows or when a meeting asks for the pair, and taking the pair leaves the
 * preloader empty. The batch test uses the same scripted source without a preloader.
 */
#include "MeetingManagerFixture.h"
#include "ScriptedDiarizationSource.h"

#include "meeting/BatchDiarizer.h"
#include "meeting/MeetingDiarizerPreloader.h"
#include "support/TaskOutcome.h"

namespace velm {
namespace {

// Captures log lines through the shared logger, which outlives each test; TearDown therefore takes
// the sinks away again.
class MeetingDiarizerPreloaderTest : public ::testing::Test {
public:
    void SetUp() override { Logger::shared().setSinks({m_log}); }
    void TearDown() override { Logger::shared().setSinks({}); }
    // Built on first use, so a test can set up the source beforehand. The message signal is
    // connected at once, which lets m_messages catch the very first text.
    MeetingDiarizerPreloader& preloader()
    {
        if (!m_preloader) {
            MeetingDiarizerPreloader::Dependencies deps{m_source, m_scheduler};
            // Both callbacks read the flags when called, so a test can change them after the
            // preloader exists.
            deps.meetingIsIdle = [this] { return m_idle; };
            deps.isAuthorizingStart = [this] { return m_authorizing; };
            m_preloader = std::make_unique<MeetingDiarizerPreloader>(deps);
            QObject::connect(m_preloader.get(), &MeetingDiarizerPreloader::messageChanged,
                             [this](const QString& m) { m_messages << m; });
        }
        return *m_preloader;
    }
    bool waitReady()
    {
        return test::waitUntil([this] { return preloader().isReady(); });
    }

    FakeMeetingScheduler m_scheduler;
    ScriptedDiarizationSource m_source;
    bool m_idle = true;
    bool m_authorizing = false;
    QStringList m_messages;
    std::shared_ptr<test::CapturedLogLines> m_log = std::make_shared<test::CapturedLogLines>();
    // Declared last and so destroyed first, while the scheduler, the source and the flags it
    // refers to still exist.
    std::unique_ptr<MeetingDiarizerPreloader> m_preloader;
};

TEST_F(MeetingDiarizerPreloaderTest, LoadsOnceWhileTheScreenShowsAndNotDuringAMeeting)
{
    m_idle = false;
    preloader().setScreenVisible(true);
    EXPECT_FALSE(preloader().hasEntry());
    m_idle = true;
    // Changing m_idle notifies nobody. This call makes the preloader act on the visibility it
    // remembered during the meeting.
    preloader().preloadIfVisible();
    preloader().setScreenVisible(true);
    EXPECT_EQ(preloader().loadsStarted(), 1);
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_EQ(m_messages.first(), QStringLiteral("Preparing on-device meeting audio\u2026"));
    ASSERT_TRUE(waitReady());
    EXPECT_FALSE(preloader().message());
    EXPECT_TRUE(m_messages.contains(QStringLiteral("Loading Nemotron system-audio model (1 of 2)\u2026")));
    EXPECT_TRUE(m_messages.contains(QStringLiteral("Loading Nemotron microphone model (2 of 2)\u2026")));
    // One started load covers two models, system audio and microphone, hence 1 above and 2 here.
    EXPECT_EQ(m_source.script().loads.load(), 2);
}

TEST_F(MeetingDiarizerPreloaderTest, HandsTheWarmPairOverAndStartsAfresh)
{
    preloader().setScreenVisible(true);
    ASSERT_TRUE(waitReady());
    const auto pair = test::waitForValue(preloader().takeDiarizers());
    EXPECT_TRUE(pair.first && pair.second);
    // The two channels get separate diarizers, not one shared object.
    EXPECT_NE(pair.first->diarizer(), pair.second->diarizer());
    EXPECT_EQ(m_log->count("[Meeting] Nemotron preparation handoff: warm"), 1);
    EXPECT_FALSE(preloader().hasEntry());
    EXPECT_FALSE(preloader().isReady());
    // Nothing loaded: the meeting waits for a new load.
    const auto second = test::waitForValue(preloader().takeDiarizers());
    EXPECT_TRUE(second.first);
    EXPECT_EQ(m_log->count("[Meeting] Nemotron preparation handoff: awaiting load"), 1);
    // The first load came from the screen, the second from takeDiarizers itself, which found
    // nothing prepared.
    EXPECT_EQ(preloader().loadsStarted(), 2);
}

TEST_F(MeetingDiarizerPreloaderTest, ReleasesSixtySecondsAfterTheScreenHides)
{
    preloader().setScreenVisible(true);
    ASSERT_TRUE(waitReady());
    preloader().setScreenVisible(false);
    m_scheduler.advance(30);
    preloader().setScreenVisible(true);
    preloader().setScreenVisible(false);
    // This is 59.9 after the second hide but 89.9 after the first. Still being ready shows that
    // showing the screen again cancelled the first countdown.
    m_scheduler.advance(59.9);
    EXPECT_TRUE(preloader().isReady());
    // A start being authorised holds the models another minute.
    m_authorizing = true;
    // Brings the time to 60.1, past the limit, but the start being authorised puts the release
    // off.
    m_scheduler.advance(0.2);
    EXPECT_TRUE(preloader().isReady());
    m_authorizing = false;
    m_scheduler.advance(60);
    // Waited for, as the entry need not be gone the moment the scheduler has advanced.
    ASSERT_TRUE(test::waitUntil([this] { return !preloader().hasEntry(); }));
    EXPECT_FALSE(preloader().isReady());
    EXPECT_FALSE(preloader().message());
}

TEST_F(MeetingDiarizerPreloaderTest, AFailedLoadReachesTheWaitingMeeting)
{
    m_source.folderFails = true;
    const auto outcome = test::waitForOutcome(preloader().takeDiarizers());
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    // The failed entry is not kept, so it cannot be handed to a later meeting.
    EXPECT_FALSE(preloader().hasEntry());
    EXPECT_FALSE(preloader().message());
}

TEST_F(MeetingDiarizerPreloaderTest, WithoutTheRuntimeNothingLoads)
{
    m_source.unavailableError = DiarizationUnavailableError(QStringLiteral("CoreML"), 6);
    preloader().setScreenVisible(true);
    // Without the runtime, showing the screen creates no entry and sends no message, so the user
    // sees no loading text.
    EXPECT_FALSE(preloader().hasEntry());
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(preloader().unavailableReasonText(),
              QStringLiteral("Speaker diarization is not available on this system"));
    const auto outcome = test::waitForOutcome(preloader().takeDiarizers());
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(outcome));
    // The waiting meeting gets the original exception type, so it can tell a missing runtime from
    // a failed download.
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(outcome)), DiarizationUnavailableError);
    EXPECT_EQ(m_source.folderRequests, 0);
}

TEST(BatchDiarizer, LabelsSegmentsOrKeepsThemUnchanged)
{
    auto log = std::make_shared<test::CapturedLogLines>();
    Logger::shared().setSinks({log});
    ScriptedDiarizationSource source;
    source.script().chunkSamples = 16000;
    // Speaker 0 talks before frame 100 and speaker 1 from there on. Frame 50, speaker 0: true ==
    // true gives 0.9; frame 150, speaker 1: false == false gives 0.9. Speaker 2 would also match
    // at frame 150, but speaker < 2 keeps it silent.
    source.script().probability = [](std::int64_t frame, int speaker) {
        return (frame < 100) == (speaker == 0) && speaker < 2 ? 0.9f : 0.0f;
    };
    BatchDiarizer batch(source);
    std::vector<RecordingSegment> segments(2);
    segments[0].start = 0.0;
    segments[0].end = 0.9;
    segments[0].text = QStringLiteral("Hello");
    segments[1].start = 1.1;
    segments[1].end = 1.9;
    segments[1].text = QStringLiteral("Hi");
    const std::vector<float> samples(32000, 0.0f);

    // Without samples the segments come back as they are, and no model folder is even requested.
    EXPECT_EQ(test::waitForValue(batch.diarize({}, segments)), segments);
    EXPECT_EQ(source.folderRequests, 0);

    batch.prewarm();
    batch.prewarm();
    const auto labelled = test::waitForValue(batch.diarize(samples, segments));
    // Two prewarms and the run share a single load.
    EXPECT_EQ(source.script().loads.load(), 1);
    ASSERT_EQ(labelled.size(), 2u);
    // Only the difference matters: the segments lie on either side of the change of speaker.
    EXPECT_NE(labelled[0].speaker, labelled[1].speaker);
    EXPECT_EQ(log->count("[DIAR] batch Nemotron: 2 speakers, 2 turns"), 1);

    source.unavailableError = DiarizationUnavailableError(QStringLiteral("CoreML"), 6);
    source.folderFails = true;
    // A failure gives the caller the unlabelled segments instead of an exception, so the
    // transcript survives. Both errors are set, and the log line expected below names the failed
    // download.
    EXPECT_EQ(test::waitForValue(batch.diarize(samples, segments)), segments);
    EXPECT_EQ(log->count("[DIAR] batch Nemotron failed, keeping undiarized segments: model download failed"), 1);
    // This test has no fixture, so it takes its sink off the shared logger itself.
    Logger::shared().setSinks({});
}

} // namespace
} // namespace velm
