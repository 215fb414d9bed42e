/*
 * Runs whole meetings through MeetingManager on scripted ports and a clock that moves when a test
 * advances it, and checks states, stored files, notices and failure signals. A typical test
 * arranges the ports, calls start(), delivers blocks of 1600 samples (0.1 s at 16 kHz) while it
 * advances the scheduler, then stops and waits for idle. The manager lets go of its session on the
 * way to idle, so a test that reads the result takes the session or its folder path before the
 * stop. Writes are queued, so session->waitForWrites() comes before the metadata is read. Tests
 * with their own notes port rebuild the manager around it.
 */
#include "meeting/MeetingManagerFixture.h"

#include "history/MeetingWriteSpill.h"
#include "history/RecordingSession.h"
#include "meeting/MeetingCapturePipeline.h"
#include "meeting/MeetingHeldWritesRestore.h"
#include "meeting/MeetingRecovery.h"
#include "support/EventLoop.h"
#include "util/NotificationNames.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

TEST_F(MeetingManagerTest, StartChecksRefuseWithTheirMessagesAndLeaveNothingBehind)
{
    // One reason to refuse a start. The arrange step gets the fixture as an argument, so the table
    // needs no captures, and it runs after the ports are back to a startable state.
    struct Case {
        const char* name;
        std::function<void(MeetingManagerTest&)> arrange;
        QString message;
    };
    const std::vector<Case> cases{
        {"policy", [](MeetingManagerTest& t) { t.m_policyAllows = false; },
         "Meetings are disabled by your organization."},
        {"models", [](MeetingManagerTest& t) { t.m_modes.needsSetup = true; },
         "Set up meeting models in the Meetings tab first."},
        {"no microphone",
         [](MeetingManagerTest& t) {
             t.m_devices.current.reset();
             t.m_devices.defaultID.reset();
         },
         "No microphone available."},
        {"meeting already active", [](MeetingManagerTest& t) { ASSERT_TRUE(t.m_registry.startMeetingSession()); },
         "A meeting is already recording."},
        {"microphone fails", [](MeetingManagerTest& t) { t.m_microphone.fails = true; },
         "Couldn't start the microphone. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case, so a message or state left by the case before cannot
        // satisfy the checks.
        m_manager.reset();
        m_registry.discardMeeting();
        m_policyAllows = true;
        m_modes.needsSetup = false;
        // Device 7 is the current one and 3 the default, so either query alone would be enough for
        // a start. The microphone case has to clear both.
        m_devices.current = std::optional<VLAudioDevice>(VLAudioDevice{7, "Desk mic", "desk"});
        m_devices.defaultID = std::optional<uint32_t>(3);
        m_microphone.fails = false;
        c.arrange(*this);
        // Counted after arrange, so the comparison covers what the refused start itself leaves.
        const int foldersBefore = folderCount();

        // A title queues the meeting details on the writer before the microphone is tried.
        EXPECT_FALSE(start(QStringLiteral("Weekly sync")));
        EXPECT_EQ(manager().statusMessage(), c.message);
        // A refusal must leave the manager ready for another try: idle, not authorizing, without a
        // session and without holding off sleep.
        EXPECT_EQ(manager().state(), MeetingManager::State::idle);
        EXPECT_FALSE(manager().isAuthorizingStart());
        EXPECT_FALSE(manager().session());
        EXPECT_FALSE(m_sleep.held);
        // In that one case the active meeting was started by arrange, so what it leaves says
        // nothing about the refused start. The QString makes this compare the text and not two
        // pointers.
        if (QString(c.name) != "meeting already active") {
            m_registry.discardMeeting();
            // Time for the queued title write and the discard to run. Checked at once, a folder
            // that appears late would go unnoticed.
            test::spinFor(50);
            EXPECT_EQ(folderCount(), foldersBefore);
            EXPECT_EQ(rows(), 0);
        }
    }
}

TEST_F(MeetingManagerTest, NoMicrophoneIsDecidedAfterTwoBoundedQueries)
{
    // An empty optional stands for a query that gets no answer, so both the current and the
    // default device run into their time limit.
    m_devices.current.reset();
    m_devices.defaultID.reset();
    EXPECT_FALSE(start());
    // One query for the current device and one for the default, each given up after 3 seconds, so
    // the start is refused and does not hang.
    EXPECT_EQ(m_devices.queries, 2);
    EXPECT_EQ(m_log->count("Audio device query timed out after 3 seconds"), 2);

    // Only the first query hangs: the default device is used.
    m_devices.defaultID = std::optional<uint32_t>(11);
    EXPECT_TRUE(start());
    // The current device still does not answer, so the microphone opened is the default, 11.
    EXPECT_EQ(m_microphone.openedDevice, 11u);
}

TEST_F(MeetingManagerTest, SecondStartWhileOneIsPreparedIsRefusedSilently)
{
    // The unanswered query holds the first start in its preparation, which leaves room for a
    // second one to arrive.
    m_devices.current.reset();
    bool firstDone = false;
    // The coroutine gets its references as parameters and not as captures: captures live in the
    // lambda object, a temporary that is gone once the coroutine first suspends. The parameters
    // are kept in the coroutine frame, and what they refer to outlives the wait.
    [](MeetingManager& manager, bool& done) -> QCoro::Task<void> {
        auto starting = manager.startMeeting();
        co_await std::move(starting);
        done = true;
    }(manager(), firstDone);
    ASSERT_TRUE(manager().isAuthorizingStart());
    EXPECT_FALSE(start());
    // No message, because the first start is still on its way and the user has nothing to correct.
    EXPECT_TRUE(manager().statusMessage().isEmpty());
    // Just past the 3 second limit of the device query. The first start then goes on with the
    // default device and must not have been harmed by the refused one.
    m_scheduler.advance(3.1);
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(manager().state(), MeetingManager::State::recording);
}

// The capture threads may still call a tap as the manager goes: its removal
// is queued, and a delivery under way calls a copy. At a quit the scheduler
// and the rest of the meeting group are destroyed right after the manager.
TEST_F(MeetingManagerTest, TheCaptureTapsTouchNothingOnceTheManagerIsGone)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(m_microphone.openedDevice);
    ASSERT_FALSE(m_system.handlers.empty());
    const std::vector<float> samples(1600, 0.2f);
    // One delivery through each kind of tap while the manager lives, to set the reference for the
    // same calls after it is gone.
    m_microphone.deliverThroughRemovedTap(samples);
    m_system.handlers.back()(samples, SoundCaptureClock::kUnknown);
    // Without this the final comparison would also hold for taps that do not read the clock in the
    // first place.
    ASSERT_GT(m_scheduler.clockReads.load(), 0) << "the taps read the clock while the manager lives";

    // Just the manager is destroyed. The scheduler stays alive so that a late read of its clock
    // can be counted.
    m_manager.reset();
    const int reads = m_scheduler.clockReads.load();
    m_microphone.deliverThroughRemovedTap(samples);
    for (const auto& handler : m_system.handlers)
        handler(samples, SoundCaptureClock::kUnknown);
    // The clock count is the witness: a tap that still reached into the meeting would read the
    // time and raise it.
    EXPECT_EQ(m_scheduler.clockReads.load(), reads);
}

TEST_F(MeetingManagerTest, RecordsStopsOnceAndStoresTheFinalText)
{
    // The blanks at the ends, the control character and the line break must go, which leaves
    // "Planning review" with a single space.
    ASSERT_TRUE(start(QStringLiteral("  Planning\x01 review\n")));
    EXPECT_EQ(manager().state(), MeetingManager::State::recording);
    EXPECT_EQ(manager().startTitle(), "Planning review");
    EXPECT_TRUE(manager().recordingStartedAt().isValid());
    EXPECT_TRUE(m_sleep.held);
    EXPECT_EQ(m_registry.isMeetingActive(), true);
    // The current device is asked for first, so 7 is opened and not the default.
    EXPECT_EQ(m_microphone.openedDevice, 7u);
    ASSERT_EQ(m_system.handlers.size(), 1u);
    // The meeting mode does not ask for system audio, but this meeting mixes it in.
    ASSERT_EQ(m_describedModes.size(), 1u);
    EXPECT_TRUE(m_describedModes[0].useSystemAudio);

    // Two seconds of both sources, delivered as the clock moves.
    for (int block = 0; block < 20; ++block) {
        // Time moves before the buffers come, so each block is 0.1 s later than the last. Twenty
        // rounds make 2 s from both sources.
        m_scheduler.advance(0.1);
        m_microphone.deliver(std::vector<float>(1600, 0.1f));
        m_system.handlers[0](std::vector<float>(1600, 0.05f), SoundCaptureClock::kUnknown);
    }
    // Lets the timed work after the last block run, and the wait then settles the pipeline before
    // levels and counts are read.
    m_scheduler.advance(0.6);
    manager().capturePipeline()->waitUntilIdle();
    EXPECT_GT(manager().inputLevel(), 0.0f);
    EXPECT_EQ(manager().micBuffersReceived(), 20);
    EXPECT_EQ(manager().systemBuffersReceived(), 20);
    EXPECT_GT(m_live.appended.load(), 0);

    // A meeting cut off now would be found at the next launch.
    EXPECT_EQ(MeetingRecovery::unfinishedMeetingFolders(m_recordings).size(), 1);

    // A route that answers text without segments still has it stored.
    m_live.final = {QStringLiteral("We agreed on the plan."), {}};
    // Held here because the manager has no session once it is idle, and the stored files are read
    // through it.
    const auto session = manager().session();
    manager().stopMeeting();
    // The second stop must change nothing. The single drain, single tap removal and single
    // lifecycle lines below would show a repeated one.
    manager().stopMeeting();
    // The stop returns while the text is still being finished. By then the microphone tap is
    // removed and sleep is no longer held off, so neither waits for the transcription.
    EXPECT_EQ(manager().state(), MeetingManager::State::processing);
    EXPECT_FALSE(manager().recordingStartedAt().isValid());
    EXPECT_FALSE(m_sleep.held);
    EXPECT_EQ(m_microphone.removed, 1);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(m_live.drains, 1);
    EXPECT_EQ(m_system.unsubscriptions, 1);
    EXPECT_EQ(manager().lastFinishedSession(), session);
    // The audio length is logged, never shown as a start or capture problem.
    EXPECT_FALSE(manager().statusMessageValue().has_value());
    // 20 blocks of 1600 samples are 32000, which is 2 s at 16 kHz. The two sources are mixed, so
    // their lengths do not add up.
    EXPECT_EQ(m_log->count("output.ogg holds 2s of audio"), 1);

    // The final text is written from a queue, and reading the file before it is empty could find
    // an earlier state.
    session->waitForWrites();
    const RecordingMetadata stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_EQ(stored.title, "Planning review");
    EXPECT_EQ(stored.result, "We agreed on the plan.");
    EXPECT_TRUE(QFile::exists(*session->audioFilePath()));
    // A missing audio info counts as length 0 and fails, and 1.9 leaves a tenth for rounding in
    // the encoded file.
    EXPECT_GE(session->oggAudioInfo().value_or(RecordingSession::AudioInfo{}).duration, 1.9f);
    // A timer left over would go on waking an idle program, and would fire into the next meeting.
    EXPECT_EQ(m_scheduler.timerCount(), 0);
    // Finished as it should be: nothing for the next launch to recover.
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
    EXPECT_FALSE(stored.endedUnexpectedly.has_value());

    // Each transition is logged once, which also shows that the state went through processing and
    // did not skip it.
    EXPECT_EQ(m_log->count("[MeetingLifecycle] idle -> recording; hasSession=true, samples=0"), 1);
    EXPECT_EQ(m_log->count("[MeetingLifecycle] recording -> processing; hasSession=true"), 1);
    EXPECT_EQ(m_log->count("[MeetingLifecycle] processing -> idle; hasSession=false"), 1);
}

TEST_F(MeetingManagerTest, AKeptMeetingWithoutSpeechStoresItsLength)
{
    ASSERT_TRUE(start());
    for (int block = 0; block < 30; ++block) {
        m_scheduler.advance(0.1);
        // Zero samples are still delivered audio: 30 blocks make 3 s of recording even though
        // nobody speaks.
        m_microphone.deliver(std::vector<float>(1600, 0.0f));
    }
    m_scheduler.advance(0.6);
    manager().capturePipeline()->waitUntilIdle();
    // The transcription answers with neither text nor segments, so the length cannot be taken from
    // a last segment.
    m_live.final = {};
    const auto session = manager().session();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    session->waitForWrites();
    const RecordingMetadata stored = RecordingMetadataWriter::read(*session->folderPath());
    EXPECT_TRUE(stored.result.isEmpty());
    // The stored duration is in milliseconds, so 3 s of blocks must land within 100 of 3000.
    EXPECT_GE(stored.duration, 2900);
    EXPECT_LE(stored.duration, 3100);
}

// Told in the meeting's own window, in the program's look, not as a desktop
// notification drawn by whatever notification server runs.
TEST_F(MeetingManagerTest, SleepThatCannotBeHeldOffIsToldOncePerMeeting)
{
    std::vector<MeetingRecordingFailure> failures;
    // The manager is also the context object, so the connection ends with it.
    QObject::connect(&manager(), &MeetingManager::recordingFailed, &manager(),
                     [&failures](const MeetingRecordingFailure& failure) { failures.push_back(failure); });
    // Counts this kind alone, so another failure during the meeting does not change the result.
    const auto told = [&failures] {
        return std::count_if(failures.begin(), failures.end(), [](const MeetingRecordingFailure& failure) {
            return failure.kind == MeetingRecordingFailure::Kind::sleepNotHeldOff;
        });
    };
    // Refused at once, and the retry of the next meeting refused later by the system.
    m_sleep.inhibitor.unavailable = true;
    // A refused sleep hold does not stop the meeting from starting, it is just told.
    ASSERT_TRUE(start(QStringLiteral("First")));
    EXPECT_FALSE(m_sleep.held);
    EXPECT_EQ(told(), 1);
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // Stopping tells nothing more, so the warning counts once for the whole meeting.
    EXPECT_EQ(told(), 1);

    m_sleep.inhibitor.unavailable = false;
    ASSERT_TRUE(start(QStringLiteral("Second")));
    EXPECT_TRUE(m_sleep.held);
    EXPECT_EQ(told(), 1);
    // This meeting got its hold at first, and the handler carries the refusal that comes later.
    // Called twice it may add one warning, which takes the total from 1 to 2.
    const auto refusal = m_sleep.inhibitor.lastFailureHandler;
    refusal(); // the system says no, later
    refusal(); // and says it again
    EXPECT_EQ(told(), 2);
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(m_notices.shown.empty()) << "no desktop notification";
    EXPECT_EQ(m_log->count("[Meeting] idle sleep is not held off; the user is told"), 2);
}

TEST_F(MeetingManagerTest, DiscardDeletesTheRecordingAndTellsTheWindow)
{
    int discarded = 0;
    m_center.addObserver(notifications::meetingDiscarded, nullptr, [&discarded](const Notification&) { ++discarded; });
    // Discarding with no meeting in progress still posts the notification, so a window that waits
    // for it can close.
    manager().discardMeeting();
    test::spinFor(20);
    EXPECT_EQ(discarded, 1);

    ASSERT_TRUE(start(QStringLiteral("Throwaway")));
    // A full second in one buffer, so there is recorded audio for the discard to delete.
    m_microphone.deliver(std::vector<float>(16000, 0.1f));
    m_scheduler.advance(1);
    // Copied now, since the session is gone after the discard and the folder's absence has to be
    // checked by path.
    const QString folder = *manager().session()->folderPath();
    manager().discardMeeting();
    ASSERT_TRUE(waitForIdle());
    test::spinFor(50);
    EXPECT_EQ(discarded, 2);
    // The transcription is cancelled and not drained: waiting for a final text would be work for a
    // meeting nobody keeps.
    EXPECT_EQ(m_live.cancels, 1);
    EXPECT_EQ(m_live.drains, 0);
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(rows(), 0);
    // A discarded meeting does not count as finished, so nothing can open it as the last one.
    EXPECT_FALSE(manager().lastFinishedSession());
    EXPECT_FALSE(m_registry.isMeetingActive());
}

TEST_F(MeetingManagerTest, PauseDropsAudioAndResumeContinuesTheRecording)
{
    ASSERT_TRUE(start());
    m_scheduler.advance(0.1);
    m_microphone.deliver(std::vector<float>(1600, 0.2f));
    manager().pauseMeeting();
    // A second pause in a row must not reach the transcription again, hence one pause counted
    // below.
    manager().pauseMeeting();
    EXPECT_TRUE(manager().isMeetingPaused());
    // The level drops to zero at once, without waiting for another buffer.
    EXPECT_EQ(manager().inputLevel(), 0.0f);
    EXPECT_EQ(m_live.pauses, 1);
    m_scheduler.advance(0.1);
    m_microphone.deliver(std::vector<float>(1600, 0.2f));
    m_scheduler.advance(0.5);
    manager().capturePipeline()->waitUntilIdle();
    // Just the 1600 samples from before the pause. The block delivered while paused is dropped,
    // not kept for later.
    EXPECT_EQ(manager().capturePipeline()->totalSamplesWritten(), 1600);

    manager().resumeMeeting();
    EXPECT_FALSE(manager().isMeetingPaused());
    m_scheduler.advance(0.1);
    m_microphone.deliver(std::vector<float>(1600, 0.2f));
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // 1600 before and 1600 after the pause make 3200, so the recording goes on directly and the
    // gap is not filled with silence.
    EXPECT_EQ(manager().capturePipeline()->totalSamplesWritten(), 3200);
}

TEST_F(MeetingManagerTest, SilentMicrophoneIsReportedByNameAndClearedBySound)
{
    ASSERT_TRUE(start());
    // 310 blocks are 31 s in which buffers keep coming but hold nothing except zeros. That is a
    // silent microphone, unlike one that stops delivering.
    for (int block = 0; block < 310; ++block) {
        m_scheduler.advance(0.1);
        m_microphone.deliver(std::vector<float>(1600, 0.0f));
    }
    m_scheduler.advance(0.1);
    ASSERT_TRUE(m_appState.warning.has_value());
    EXPECT_EQ(m_appState.warning->deviceName, "Desk mic");
    EXPECT_EQ(m_appState.warning->source, SilentMicWarning::Source::meeting);

    // One audible block is enough to take the warning back at the next step of the clock.
    m_microphone.deliver(std::vector<float>(1600, 0.3f));
    m_scheduler.advance(0.1);
    EXPECT_FALSE(m_appState.warning.has_value());
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

/// The pill's level steps, as the meters get them.
class LevelNeighbours final : public MeetingNeighbours {
public:
    // Keeps the microphone peak alone, as the tests deliver no system audio while they count
    // steps.
    void pushPillWaveform(const QDateTime&, float micPeak, float) override
    {
        ++steps;
        mic = micPeak;
    }
    int steps = 0;
    float mic = 0;
};

// Silence wakes the main thread for the levels twice a second, not twenty
// times; speech after it reaches the meters at once, and at full pace.
TEST_F(MeetingManagerTest, LevelsRestInSilenceAndFollowSpeechAtOnce)
{
    LevelNeighbours neighbours;
    // Set before the start, so the meeting's level steps arrive here from the first one on.
    m_neighbours = &neighbours;
    ASSERT_TRUE(start());
    EXPECT_DOUBLE_EQ(m_scheduler.shortestInterval(), MeetingManager::kLevelIntervalSeconds);
    // Twice, because the way back from speech to rest has to work as well as the first one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int block = 0; block < 30; ++block) {
            // Not zero but very quiet, as a real microphone is in an empty room. It must still
            // count as silence.
            m_scheduler.advance(0.1);
            m_microphone.deliver(std::vector<float>(1600, 0.001f));
        }
        // The shortest running timer shows the pace: after 3 s of quiet it has to be the slow one.
        EXPECT_DOUBLE_EQ(m_scheduler.shortestInterval(), MeetingManager::kQuietLevelIntervalSeconds);
        const int quietSteps = neighbours.steps;
        m_scheduler.advance(2);
        // Two seconds at two steps a second give at most 4. At the full pace there would be about
        // 40.
        EXPECT_LE(neighbours.steps - quietSteps, 4);

        const int before = neighbours.steps;
        m_microphone.deliver(std::vector<float>(1600, 0.3f));
        // The clock is not advanced here, so the step cannot come from a timer. It has to be a
        // call posted by the delivery itself.
        QCoreApplication::processEvents();
        // Exactly one, so the loud buffer wakes the meters without adding a second step of its
        // own.
        EXPECT_EQ(neighbours.steps, before + 1);
        EXPECT_FLOAT_EQ(neighbours.mic, 0.3f);
        EXPECT_FLOAT_EQ(manager().inputLevel(), 0.3f);
        EXPECT_DOUBLE_EQ(m_scheduler.shortestInterval(), MeetingManager::kLevelIntervalSeconds);
        // Speech goes on at the full pace.
        for (int block = 0; block < 5; ++block) {
            m_scheduler.advance(0.1);
            m_microphone.deliver(std::vector<float>(1600, 0.2f));
        }
        // The immediate step and half a second at twenty steps a second make about 11, and 9
        // leaves room for where the timer falls.
        EXPECT_GE(neighbours.steps - before, 9);
        EXPECT_DOUBLE_EQ(m_scheduler.shortestInterval(), MeetingManager::kLevelIntervalSeconds);
    }
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(m_scheduler.timerCount(), 0);
}

/// Counts the calls posted to the application object as they run.
class PostedCalls final : public QObject {
public:
    // A queued call reaches its receiver as a MetaCall event, so a filter on the application
    // object sees those posted to it. QObject takes the filter away when this object is destroyed.
    PostedCalls() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            ++count;
        // The event goes on to its receiver, so counting does not change what the program does.
        return false;
    }
    int count = 0;
};

TEST_F(MeetingManagerTest, APausedMicrophoneDoesNotWakeTheMainThreadPerBuffer)
{
    ASSERT_TRUE(start());
    manager().pauseMeeting();
    // Runs what the start and the pause had posted, so that the count begins with the buffers.
    QCoreApplication::processEvents();
    PostedCalls posted;
    for (int round = 0; round < 2; ++round) {
        // 50 buffers of 320 samples are one second in pieces of 20 ms, delivered before the main
        // thread gets a turn.
        for (int block = 0; block < 50; ++block)
            m_microphone.deliver(std::vector<float>(320, 0.2f));
        QCoreApplication::processEvents();
    }
    // At least one call a round shows that the main thread still hears of the buffers, and that a
    // served call makes way for the next. At most 4 for 100 buffers shows that they share calls.
    EXPECT_GE(posted.count, 2);
    EXPECT_LE(posted.count, 4);
    manager().resumeMeeting();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

/// Notes that wait until the test lets them finish.
class HeldNotes final : public MeetingNotesPort {
public:
    QCoro::Task<MeetingNotesResult> summarize(Request request, std::stop_token) override
    {
        // Recorded before the wait, so a test can see that the job has begun while it is still
        // held.
        requests.push_back(request);
        auto waiting = release.wait();
        co_await waiting;
        // The stop token is not looked at, so a cancelled job still returns notes when released.
        // Whether they are published is then up to the manager alone.
        MeetingNotesResult output = TranscriptOnlyMeetingNotes::transcriptOnly(request.transcript, request.date);
        co_return output;
    }
    std::vector<Request> requests;
    OneShotEvent release;
};

TEST_F(MeetingManagerTest, FinishedMeetingPublishesTranscriptOnlyNotesForItsSession)
{
    ASSERT_TRUE(start(QStringLiteral("Roadmap")));
    manager().setSelectedTemplateKey(QStringLiteral("standup"));
    m_live.final = {QStringLiteral("We ship the importer next week and then the exporter."), {}};
    const auto session = manager().session();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // Idle comes before the notes: the meeting is over once its text is stored, and the summary
    // follows on its own.
    ASSERT_TRUE(test::waitUntil([this] { return manager().lastSummary().has_value(); }));
    const auto& published = *manager().lastSummary();
    EXPECT_EQ(published.session.lock(), session);
    // Without a model to write notes the transcript itself becomes the body, and succeeded stays
    // false so that it is not taken for a written summary.
    EXPECT_FALSE(published.value.succeeded);
    EXPECT_EQ(published.value.summaryBody, m_live.final.text);
    // The title ends with the first six words of the transcript. Just the end is compared, because
    // the date in front of it varies.
    EXPECT_TRUE(published.value.title.endsWith(QStringLiteral(" — We ship the importer next week")))
        << published.value.title.toStdString();
    // The next start clears the last meeting's notes.
    ASSERT_TRUE(start());
    EXPECT_FALSE(manager().lastSummary());
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

/// Notes written line by line: each line is reported, then the port waits
/// for the test before it writes the next.
class LineByLineNotes final : public MeetingNotesPort {
public:
    QCoro::Task<MeetingNotesResult> summarize(Request request, std::stop_token) override
    {
        QString written;
        for (const auto& line : lines) {
            // Grows with every line, so a report holds all the text so far and a receiver can
            // replace what it shows instead of appending.
            written += line;
            request.onCompletedLines(written);
            // Each line waits on an event of its own, held by pointer so that it stays in place
            // when the vector grows. The last entry in steps belongs to the line reported most
            // recently.
            auto next = std::make_shared<OneShotEvent>();
            steps.push_back(next);
            auto waiting = next->wait();
            co_await waiting;
        }
        MeetingNotesResult output;
        output.title = QStringLiteral("Written");
        output.summaryBody = written;
        output.succeeded = true;
        co_return output;
    }
    QStringList lines;
    std::vector<std::shared_ptr<OneShotEvent>> steps;
};

TEST_F(MeetingManagerTest, NotesArePublishedLineByLineForTheirSessionWhileTheyAreWritten)
{
    LineByLineNotes notes;
    notes.lines = {QStringLiteral("- first point\n"), QStringLiteral("- second point\n")};
    // The old manager goes before the new one is made, since both use the same ports.
    m_manager.reset();
    MeetingManager::Dependencies deps{m_registry, m_modes, m_microphone, m_devices, m_system, m_scheduler, m_live};
    deps.notifications = &m_center;
    deps.notes = &notes;
    m_manager = std::make_unique<MeetingManager>(std::move(deps));
    QStringList published;
    QObject::connect(&manager(), &MeetingManager::partialSummaryChanged, [&] {
        // The signal also comes when the partial text is cleared, and then there is nothing to
        // add.
        if (manager().partialSummary())
            published << manager().partialSummary()->text;
    });
    ASSERT_TRUE(start(QStringLiteral("Weekly")));
    m_live.final = {QStringLiteral("We discussed two points."), {}};
    const auto session = manager().session();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(test::waitUntil([&] { return published.size() == 1; }));
    EXPECT_EQ(published.front(), "- first point\n");
    EXPECT_EQ(manager().partialSummary()->session.lock(), session);
    // One line is out and the port is waiting, so the partial text must not be taken for the
    // finished notes.
    EXPECT_FALSE(manager().lastSummary());
    notes.steps.back()->set();
    ASSERT_TRUE(test::waitUntil([&] { return published.size() == 2; }));
    EXPECT_EQ(published.back(), "- first point\n- second point\n");
    // Released after the last line, the port returns its result, and the final summary can appear.
    notes.steps.back()->set();
    ASSERT_TRUE(test::waitUntil([this] { return manager().lastSummary().has_value(); }));

    // A new meeting starts without the last one's lines.
    ASSERT_TRUE(start());
    EXPECT_FALSE(manager().partialSummary());
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // The second meeting uses the same port and adds two more events, 3 and 4. They are released
    // one after the other so that its job finishes before notes goes out of scope.
    ASSERT_TRUE(test::waitUntil([&] { return notes.steps.size() == 3; }));
    notes.steps.back()->set();
    ASSERT_TRUE(test::waitUntil([&] { return notes.steps.size() == 4; }));
    notes.steps.back()->set();
    ASSERT_TRUE(test::waitUntil([this] { return manager().lastSummary().has_value(); }));
}

TEST_F(MeetingManagerTest, DeletingTheRecordingCancelsItsNotes)
{
    HeldNotes notes;
    m_manager.reset();
    MeetingManager::Dependencies deps{m_registry, m_modes, m_microphone, m_devices, m_system, m_scheduler, m_live};
    deps.notifications = &m_center;
    deps.notes = &notes;
    m_manager = std::make_unique<MeetingManager>(std::move(deps));
    ASSERT_TRUE(start(QStringLiteral("Budget")));
    manager().setSelectedTemplateKey(QStringLiteral("standup"));
    m_live.final = {QStringLiteral("Numbers."), {}};
    // The notification names a recording by its folder name without the path, so this is the form
    // to post.
    const QString folder = QFileInfo(*manager().session()->folderPath()).fileName();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // The request has to be there before the deletion is posted. Otherwise there would be no
    // running job to cancel.
    ASSERT_TRUE(test::waitUntil([&notes] { return notes.requests.size() == 1; }));
    EXPECT_EQ(notes.requests[0].title, "Budget");
    EXPECT_EQ(notes.requests[0].templateKey, QStringLiteral("standup"));
    m_center.post(notifications::recordingWillDelete, folder);
    // The deletion must be handled before the notes are released, or the summary could be
    // published first and the test would check the wrong order.
    test::spinFor(20);
    notes.release.set();
    test::spinFor(20);
    // The port has returned complete notes by now, and they must not be published for a deleted
    // recording.
    EXPECT_FALSE(manager().lastSummary());
}

Model voiceModel(const char* id, EngineType engine)
{
    Model model;
    model.id = QString::fromLatin1(id);
    // The name differs from the id, so the notices below show which of the two the user reads.
    model.name = QString::fromLatin1(id).toUpper();
    model.engine = engine;
    return model;
}

TEST_F(MeetingManagerTest, VoiceModelSwitchAppliesReadyChunkedModelsAndExplainsTheRest)
{
    m_modes.catalogue = {voiceModel("whisper-large", EngineType::ggml), voiceModel("whisper-small", EngineType::ggml),
                         voiceModel("cloud-batch", EngineType::cloud),
                         voiceModel("vl-deepgram-nova-3", EngineType::cloud)};
    // Both are marked as downloading. For the local model this blocks the switch, for the cloud
    // model it must not matter.
    m_modes.downloading = {"whisper-small", "cloud-batch"};
    ASSERT_TRUE(start());
    ASSERT_TRUE(manager().liveVoiceModel());
    Mode mode = m_modes.ensureMeetingMode();
    // Changes just the model id in one copy of the mode, as a picker would, and returns the notice
    // that is standing after the attempt.
    const auto pick = [&](const char* id) {
        mode.voiceModelID = QString::fromLatin1(id);
        manager().switchLiveVoiceModel(mode);
        return manager().voiceModelSwitchNotice();
    };
    // The same engine type as cloud-batch, which is accepted further down, so the engine type
    // alone does not decide this.
    EXPECT_EQ(pick("vl-deepgram-nova-3"), "Can't switch to that model mid-meeting — applies to your next meeting");
    // The model in use: nothing changes, the earlier notice stays.
    EXPECT_EQ(pick("whisper-large"), "Can't switch to that model mid-meeting — applies to your next meeting");
    EXPECT_EQ(pick("gone"), "That model isn't available");
    EXPECT_EQ(pick("whisper-small"), "WHISPER-SMALL isn't downloaded yet — keeping the current model");
    // After four picks the first model is still in use, and the transcription was not asked to
    // change.
    EXPECT_EQ(manager().liveVoiceModel()->id, "whisper-large");
    EXPECT_TRUE(m_live.switchedTo.isEmpty());

    // A cloud model needs no download.
    EXPECT_EQ(pick("cloud-batch"), "");
    EXPECT_EQ(manager().liveVoiceModel()->id, "cloud-batch");
    EXPECT_EQ(m_live.switchedTo, "cloud-batch");
    m_modes.downloading.clear();
    EXPECT_EQ(pick("whisper-small"), "");
    EXPECT_EQ(m_live.switchedTo, "whisper-small");
    EXPECT_EQ(m_log->count("[Meeting] switched voice model to whisper-small mid-meeting"), 1);

    const auto session = manager().session();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    session->waitForWrites();
    // The record names the model that was in use at the end, not the one the meeting started with.
    EXPECT_EQ(RecordingMetadataWriter::read(*session->folderPath()).modelKey, "whisper-small");
    EXPECT_FALSE(manager().liveVoiceModel());
}

TEST_F(MeetingManagerTest, SettersChangeOnlyWhatTheyMayAndCapText)
{
    int titleChanges = 0;
    QObject::connect(&manager(), &MeetingManager::liveTitleChanged, [&titleChanges] { ++titleChanges; });
    // There is no live meeting to rename, so neither the title nor the signal may change. The
    // template can be chosen before a start.
    manager().renameLiveTitle("Ignored while idle");
    EXPECT_EQ(titleChanges, 0);
    manager().setSelectedTemplateKey(QStringLiteral("standup"));
    EXPECT_EQ(manager().selectedTemplateKey(), "standup");

    ASSERT_TRUE(start());
    // Starting may report a title of its own, so the count begins again here.
    titleChanges = 0;
    manager().renameLiveTitle(QString(5000, QChar(u'x')));
    EXPECT_EQ(manager().liveTitle().size(), MeetingManager::kMaxTitleLength);
    // The same long text is cut to the same title, so it is no change and sends no second signal.
    // Compared before the cut, it would look different each time.
    manager().renameLiveTitle(QString(5000, QChar(u'x')));
    EXPECT_EQ(titleChanges, 1);

    manager().setSystemAudioCapture(false);
    EXPECT_FALSE(manager().capturesSystemAudio());
    EXPECT_EQ(m_log->count("[Meeting] system audio stopped mid-session"), 1);
    manager().setSystemAudioCapture(true);
    // One subscription from the start and one from the resume, so switching off had really ended
    // the first.
    EXPECT_EQ(m_system.subscriptions, 2);
    EXPECT_EQ(m_log->count("[Meeting] system audio resumed mid-session"), 1);
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

// Failures of a recording meeting reach its window through the session
// controller's signal, injected through its ports: a chunk the speech engine
// could not transcribe, a microphone that stops delivering, meta.json that
// cannot be written, audio that cannot be saved.
using Kind = MeetingRecordingFailure::Kind;

class MeetingManagerFailureTest : public MeetingManagerTest {
protected:
    void SetUp() override
    {
        MeetingManagerTest::SetUp();
        // Bound to the manager that exists now. A test that replaces m_manager gets no failures
        // from the new one in m_failures.
        QObject::connect(&manager(), &MeetingManager::recordingFailed, &manager(),
                         [this](const MeetingRecordingFailure& failure) { m_failures.push_back(failure); });
    }
    int told(Kind kind) const
    {
        return int(std::count_if(m_failures.begin(), m_failures.end(),
                                 [kind](const MeetingRecordingFailure& failure) { return failure.kind == kind; }));
    }
    /// Fake time on in tenths, the microphone delivering or not.
    void record(double seconds, bool microphoneDelivers)
    {
        // Whole tenths: record(3, true) makes 30 steps and delivers 48000 samples. Time moves on
        // in the same way when the microphone is silent.
        for (int step = 0; step < int(seconds * 10); ++step) {
            m_scheduler.advance(0.1);
            if (microphoneDelivers)
                m_microphone.deliver(std::vector<float>(1600, 0.2f));
        }
        // Failures may be posted from other threads, so the event loop runs before a test counts
        // them.
        QCoreApplication::processEvents();
    }

    std::vector<MeetingRecordingFailure> m_failures;
};

TEST_F(MeetingManagerFailureTest, AChunkThatFailsIsToldOncePerMeeting)
{
    ASSERT_TRUE(start(QStringLiteral("First")));
    ASSERT_TRUE(m_live.onChunkFailure) << "the controller installs no chunk failure handler";
    // A copy that outlives its meeting, as a request still under way would hold.
    const auto firstMeeting = m_live.onChunkFailure;
    firstMeeting(QStringLiteral("The speech server answered 503"));
    firstMeeting(QStringLiteral("The speech server answered 503"));
    ASSERT_EQ(told(Kind::chunkNotTranscribed), 1);
    EXPECT_EQ(m_failures.back().detail, QStringLiteral("The speech server answered 503"));
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    firstMeeting(QStringLiteral("late")); // the meeting is over
    EXPECT_EQ(told(Kind::chunkNotTranscribed), 1);

    ASSERT_TRUE(start(QStringLiteral("Second")));
    // Installed anew for the second meeting, which therefore has its own single warning to give.
    m_live.onChunkFailure(QStringLiteral("timed out"));
    EXPECT_EQ(told(Kind::chunkNotTranscribed), 2);
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

TEST_F(MeetingManagerFailureTest, AMicrophoneThatStopsDeliveringIsToldAgainAfterItCameBack)
{
    ASSERT_TRUE(start());
    // Delivery must be seen to work first, and 3 s of it raise no warning.
    record(3, true);
    EXPECT_EQ(told(Kind::microphoneLost), 0);
    record(10, false);
    EXPECT_EQ(told(Kind::microphoneLost), 1);
    record(10, false);
    EXPECT_EQ(told(Kind::microphoneLost), 1) << "one silence, one warning";
    // Sound coming back ends the first loss, so the next silence is a new one and is told again.
    record(3, true);
    record(10, false);
    EXPECT_EQ(told(Kind::microphoneLost), 2);
    // Paused, the microphone is not expected to deliver.
    manager().pauseMeeting();
    // Twice as long as the silence that raised a warning before, so the pause is what keeps it
    // quiet.
    record(20, false);
    EXPECT_EQ(told(Kind::microphoneLost), 2);
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

TEST_F(MeetingManagerFailureTest, NotesThatCannotBeWrittenAreToldWithTheReason)
{
    ASSERT_TRUE(start(QStringLiteral("Planning")));
    record(1, true);
    // Set after the start, so the meeting has its folder and first record and only later writes
    // are refused.
    m_failMetadataWrites = true;
    manager().session()->updateNotes(QStringLiteral("Planning"), QStringLiteral("ask about the budget"), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return told(Kind::notesNotSaved) > 0; }));
    EXPECT_TRUE(m_failures.back().detail.contains(QStringLiteral("No space left on device")))
        << m_failures.back().detail.toStdString();
    // Room again before the stop, so the end of the meeting is written normally and adds no
    // failure of its own.
    m_failMetadataWrites = false;
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

TEST_F(MeetingManagerFailureTest, WritesRefusedAtTheEndAreKeptToldAndWrittenOnceThereIsRoom)
{
    std::vector<Kind> resolved;
    QObject::connect(&manager(), &MeetingManager::recordingFailureResolved, &manager(),
                     [&](Kind kind) { resolved.push_back(kind); });
    ASSERT_TRUE(start(QStringLiteral("Planning")));
    record(1, true);
    m_failMetadataWrites = true;
    manager().session()->updateNotes(QStringLiteral("Planning"), QStringLiteral("kestrel"), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return told(Kind::notesNotSaved) > 0; }));
    const auto session = manager().session();
    const QString folder = *session->folderPath();
    m_live.final = {QStringLiteral("We agreed on the plan."), {}};
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // Counts notices by title, so a notice of another kind does not disturb the checks for exactly
    // one.
    const auto shown = [&](const QString& title) {
        return std::count_if(m_notices.shown.begin(), m_notices.shown.end(),
                             [&](const auto& notice) { return notice.notice.title == title; });
    };
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return shown(QStringLiteral("The meeting is not saved yet")) == 1;
    })) << "the user is told what waits for room, and where";
    // The review renames the meeting and takes more notes meanwhile: kept by
    // the session, the one writer of its record.
    EXPECT_THROW(m_writer.update(folder, [](RecordingMetadata& m) { m.title = QStringLiteral("Budget review"); }),
                 std::exception);
    // The caller is told by the exception that the write failed, yet the edit is kept. Both
    // refused edits, this one and the title before it, are in the record read at the end.
    EXPECT_THROW(m_writer.update(
                     folder, [](RecordingMetadata& m) { m.privateNotes = QStringLiteral("kestrel, heron, plover"); }),
                 std::exception);
    EXPECT_EQ(shown(QStringLiteral("The meeting is not saved yet")), 1) << "told once";

    m_failMetadataWrites = false;
    // The retries run on the scheduler, so time has to move for them to happen. No timer left
    // means that none is waiting any more.
    ASSERT_TRUE(test::waitUntil([&] {
        m_scheduler.advance(0.5);
        return m_scheduler.timerCount() == 0;
    })) << "the retries stop once everything is written";
    const RecordingMetadata stored = RecordingMetadataWriter::read(folder);
    EXPECT_EQ(stored.result, QStringLiteral("We agreed on the plan."));
    // The rename made after the stop wins over the title the meeting was started with, and the
    // final text is still there beside it.
    EXPECT_EQ(stored.title, QStringLiteral("Budget review"));
    EXPECT_EQ(stored.privateNotes, QStringLiteral("kestrel, heron, plover"));
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
    EXPECT_NE(std::find(resolved.begin(), resolved.end(), Kind::notesNotSaved), resolved.end())
        << "the window's warning that the meeting could not be saved goes";
    EXPECT_EQ(shown(QStringLiteral("The meeting is saved again")), 1);
}

TEST_F(MeetingManagerFailureTest, AudioHeldAtTheEndIsWrittenOnceThereIsRoomAndItsTailIsAskedFor)
{
    std::vector<QString> written;
    QObject::connect(&manager(), &MeetingManager::heldAudioWritten, &manager(),
                     [&](const QString& folder) { written.push_back(folder); });
    ASSERT_TRUE(start(QStringLiteral("Planning")));
    record(1, true);
    // Set after the first second, so the file holds a good beginning and the next 2 s are refused
    // and held.
    m_failAudioWrites = true;
    record(2, true);
    const auto session = manager().session();
    const QString folder = *session->folderPath();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    const auto shown = [&](const QString& title) {
        return std::count_if(m_notices.shown.begin(), m_notices.shown.end(),
                             [&](const auto& notice) { return notice.notice.title == title; });
    };
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return shown(QStringLiteral("The meeting is not saved yet")) == 1;
    }));
    EXPECT_EQ(shown(QStringLiteral("Part of the meeting's audio was not saved")), 0) << "nothing is lost";
    // Nothing is announced while the audio is still held, since whoever listens would find the
    // old, short file.
    EXPECT_TRUE(written.empty());

    m_failAudioWrites = false;
    ASSERT_TRUE(test::waitUntil([&] {
        m_scheduler.advance(0.5);
        return m_scheduler.timerCount() == 0;
    }));
    ASSERT_EQ(written, std::vector<QString>{folder}) << "the part the transcription never heard is asked for once";
    // One second written directly and two held make 3 s, so the held part was appended and did not
    // replace the beginning.
    EXPECT_GE(session->oggAudioInfo().value_or(RecordingSession::AudioInfo{}).duration, 2.9f);
    EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty());
}

TEST_F(MeetingManagerFailureTest, AudioThatCannotBeSavedStopsTheMeetingAndIsTold)
{
    ASSERT_TRUE(start(QStringLiteral("Full disk")));
    // Where the audio file goes stands a folder: the stream cannot open.
    const QString folder = *manager().session()->folderPath();
    // Made before the first block is delivered, while the file does not exist yet.
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("output.ogg")));
    record(1, true);
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return told(Kind::audioNotSaved) > 0;
    }));
    // The meeting stops by itself. It may be processing or already idle by now, so the check just
    // rules out recording.
    EXPECT_NE(manager().state(), MeetingManager::State::recording);
    ASSERT_TRUE(waitForIdle());
    // Later blocks and the stop itself meet the same obstacle, and still one warning is all the
    // user gets.
    EXPECT_EQ(told(Kind::audioNotSaved), 1);
}

// Ended on a full disk, then quit before there was room: the next start
// puts back what was copied off the disk, and names what was not.
TEST_F(MeetingManagerFailureTest, AQuitOnAFullDiskKeepsWhatWasCopiedAndTheNextStartNamesWhatWasLost)
{
    const QString lostTitle = QStringLiteral("Part of a meeting could not be saved");
    const auto shown = [&](const QString& title) {
        return std::count_if(m_notices.shown.begin(), m_notices.shown.end(),
                             [&](const auto& notice) { return notice.notice.title == title; });
    };
    // The first round copies everything and loses nothing, the second cannot copy the audio and
    // has a loss to report.
    for (const bool audioCopyFails : {false, true}) {
        // A folder for each round, so the second restore does not find the copies of the first.
        m_heldWritesFolder = m_dir.filePath(audioCopyFails ? "held-b" : "held-a");
        m_failMetadataWrites = false;
        m_failAudioWrites = false;
        // The notices are counted anew in each round, or those of the first would be added to the
        // second.
        m_notices.shown.clear();
        ASSERT_TRUE(start(QStringLiteral("Planning")));
        record(2, true);
        const QString folder = *manager().session()->folderPath();
        // Weak, so the test does not keep the session alive after the manager is gone, as a quit
        // would not either.
        const std::weak_ptr<RecordingSession> session = manager().session();
        if (audioCopyFails) {
            // The copy's audio file cannot be made (a folder in its place).
            ASSERT_TRUE(QDir(QDir(m_heldWritesFolder).filePath(QFileInfo(folder).fileName()))
                            .mkpath(MeetingWriteSpill::kAudioFileName));
        }
        m_failMetadataWrites = true;
        m_failAudioWrites = true;
        manager().session()->updateNotes(QStringLiteral("Planning"), QStringLiteral("bravo heron"), std::nullopt);
        // Six seconds of audio after the writes began to fail, which exist just in memory and in
        // the copy.
        record(6, true);
        m_live.final = {QStringLiteral("We agreed on the plan."), {}};
        manager().stopMeeting();
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::processEvents();
            return shown(QStringLiteral("The meeting is not saved yet")) == 1;
        }));
        EXPECT_TRUE(manager().holdsRefusedWrites());
        ASSERT_TRUE(manager().refusedWritesCopy().has_value());
        EXPECT_TRUE(m_notices.shown.back().notice.body.contains(*manager().refusedWritesCopy()))
            << "the notice says where the copy is";
        // Quit (or killed) with the disk still full, every write tried.
        m_manager.reset();
        // Something may still hold the session for its last writes. If so they are waited for, if
        // not there is nothing left to do.
        if (const auto left = session.lock())
            left->waitForWrites();
        // Room comes back after those writes have run. Any earlier, one of them could succeed and
        // the restore would have nothing left to prove.
        m_failMetadataWrites = false;
        m_failAudioWrites = false;

        // Stands for the next start: it has the held folder, the recordings folder and the writer,
        // but no manager and no session from before.
        MeetingHeldWritesRestore restore(
            {{m_heldWritesFolder}, [this] { return m_recordings; }, m_writer, &m_notices, m_scheduler});
        restore.restore();
        const RecordingMetadata stored = RecordingMetadataWriter::read(folder);
        // Holds in both rounds, because the notes and the text are copied apart from the audio and
        // survive when its copy fails.
        EXPECT_EQ(stored.privateNotes, QStringLiteral("bravo heron")) << audioCopyFails;
        EXPECT_EQ(stored.result, QStringLiteral("We agreed on the plan.")) << audioCopyFails;
        EXPECT_TRUE(MeetingRecovery::unfinishedMeetingFolders(m_recordings).isEmpty()) << audioCopyFails;
        if (!audioCopyFails) {
            EXPECT_EQ(shown(lostTitle), 0) << "nothing was lost";
            // The checks that follow are for the round with a loss.
            continue;
        }
        ASSERT_EQ(shown(lostTitle), 1);
        // The last notice shown is the one about the loss, which the count above has just
        // confirmed to exist once.
        const QString body = m_notices.shown.back().notice.body;
        EXPECT_TRUE(body.contains(QStringLiteral(" s of audio"))) << body.toStdString();
        // The notes came back from the copy, so naming them as lost would be wrong.
        EXPECT_FALSE(body.contains(QStringLiteral("notes"))) << body.toStdString();
    }
}

} // namespace
} // namespace velm
