// The controller with its live routes, capture watchdog and transcript
// checkpoints, on the fake clock.
#include "meeting/MeetingManagerFixture.h"

#include "meeting/RoutedMeetingLiveTranscript.h"
#include "meeting/session/MeetingLiveTranscriptRows.h"
#include "util/Error.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

// Times are in seconds. Language and speaker keep their defaults, so a language found later in a
// stored segment came from the language spans.
RecordingSegment segmentAt(const QString& text, float start, float end)
{
    RecordingSegment segment;
    segment.text = text;
    segment.start = start;
    segment.end = end;
    return segment;
}

/// A chunked transcriber that answers what the test scripts.
class ScriptedTranscriber final : public MeetingLiveTranscriber {
public:
    // The setters just store the callbacks. A test calls them itself, which decides exactly when
    // text, unconfirmed words and language spans arrive.
    void setOnTranscriptUpdate(TranscriptUpdate callback) override { onTranscript = std::move(callback); }
    void setOnHypothesisUpdate(HypothesisUpdate callback) override { onHypothesis = std::move(callback); }
    void setLanguageSpanHandler(LanguageSpanHandler handler) override { onSpans = std::move(handler); }
    void markExternallyTranscribed(SampleRange range) override { external.push_back(range); }
    void start() override { started = true; }
    void nudge() override { ++nudges; }
    void drainForPause() override { ++pauseDrains; }
    QCoro::Task<Final> finish() override
    {
        ++finishes;
        // Hands out a copy of what is scripted at this moment, so a test has to fill in final
        // before it stops the meeting.
        Final answer = final;
        co_return answer;
    }
    void cancel() override { ++cancels; }
    std::optional<qint64> firstUntranscribedSample() const override { return untranscribedFrom; }

    TranscriptUpdate onTranscript;
    // The sample from which audio still lacks its text, or none when nothing is waiting. It limits
    // how far a checkpoint may store the transcript.
    std::optional<qint64> untranscribedFrom;
    HypothesisUpdate onHypothesis;
    LanguageSpanHandler onSpans;
    std::vector<SampleRange> external;
    Final final;
    bool started = false;
    // Filled in by the factory in useRoutes() with the value the routes asked for.
    bool streaming = false;
    int nudges = 0;
    int pauseDrains = 0;
    int finishes = 0;
    int cancels = 0;
};

// Notes what the controller tells the rest of the application, so tests can check the start time,
// the number of ends and any start error.
class RecordingNeighbours final : public MeetingNeighbours {
public:
    void meetingRecordingDidStart(const QDateTime& at) override { startedAt = at; }
    void meetingRecordingDidEnd() override { ++ended; }
    void showMeetingWindow(bool fresh) override { shown.push_back(fresh); }
    void setStartError(const std::optional<QString>& message) override { startError = message; }
    QDateTime startedAt;
    int ended = 0;
    std::vector<bool> shown;
    std::optional<QString> startError;
};

// Offers two ways to feed a transcript. After useRoutes() the real routing object sits between the
// controller and scripted transcribers; without it the controller talks to the fixture's m_live
// directly and the test calls m_live.onUpdate.
class MeetingManagerLiveTest : public MeetingManagerTest {
public:
    // Has to run before the first manager() or start(), because the live port and the neighbours
    // are read when the manager is made.
    void useRoutes()
    {
        RoutedMeetingLiveTranscript::Dependencies deps;
        deps.makeTranscriber = [this](const std::shared_ptr<RecordingSession>& session, const Mode&,
                                      const std::optional<Model>&,
                                      bool streaming) -> std::shared_ptr<MeetingLiveTranscriber> {
            EXPECT_TRUE(session);
            auto made = std::make_shared<ScriptedTranscriber>();
            made->streaming = streaming;
            // The test shares ownership, so it can still inspect a transcriber after the routes
            // have let go of it. The order in the list is the order of creation.
            transcribers.push_back(made);
            return made;
        };
        deps.fetchKey = [this](QString path) -> QCoro::Task<QString> {
            // The path is noted before the failure, so a test can check which key was asked for.
            // No key is ever handed out, so a cloud route in these tests has to fall back.
            keyPaths.append(path);
            throw DomainError(QStringLiteral("AccountAPIError"), 1, QStringLiteral("invalid status"));
            // Never reached, but it makes the lambda a coroutine. Without it the error would be
            // thrown at the call itself instead of through the awaited task.
            co_return QString();
        };
        routed = std::make_unique<RoutedMeetingLiveTranscript>(std::move(deps));
        MeetingLiveRoutes::Timing timing;
        // The routes are not given the fake scheduler here, so their waits are set short to keep
        // the tests quick.
        timing.connectionWait = 0.2;
        timing.reconnectWait = 0.2;
        timing.replayWait = 0.2;
        timing.lateResultsWait = 0.1;
        routed->routes().setTiming(timing);
        m_livePort = routed.get();
        m_neighbours = &neighbours;
    }
    void TearDown() override
    {
        // The manager uses routed through a raw pointer, so it must go first. Members of this
        // class are destroyed before those of the base class, so without this order the manager
        // would outlive its live port. The second reset in the base class then finds nothing to
        // do.
        m_manager.reset();
        routed.reset();
        MeetingManagerTest::TearDown();
    }
    void deliverSecond(bool system = true)
    {
        // Ten blocks of 1600 samples are 16000, one second at 16 kHz. Time moves 0.1 s before each
        // block, as a device delivers a block once its sound is over.
        for (int block = 0; block < 10; ++block) {
            m_scheduler.advance(0.1);
            m_microphone.deliver(std::vector<float>(1600, 0.1f));
            // Goes to the newest subscription. With system set to false the microphone carries on
            // alone, which is how a silent system stream is played.
            if (system && !m_system.handlers.empty())
                m_system.handlers.back()(std::vector<float>(1600, 0.05f), SoundCaptureClock::kUnknown);
        }
    }
    /// A meeting on the live routes with its first second captured and
    /// handed on, the live transcriber made.
    void startOnRoutesAndCapture()
    {
        useRoutes();
        // A failed ASSERT leaves just this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE before they touch transcribers[0].
        ASSERT_TRUE(start());
        deliverSecond();
        // First the pipeline finishes its own work, then the event loop delivers what that work
        // queued for this thread. The other order could miss the last blocks.
        manager().capturePipeline()->waitUntilIdle();
        QCoreApplication::processEvents();
    }
    RecordingMetadata storedMetadata(const std::shared_ptr<RecordingSession>& session)
    {
        // Writes may still be on their way, so reading the file without this wait could show an
        // older state. The session must already have a folder and a written meta.json.
        session->waitForWrites();
        return RecordingMetadataWriter::read(*session->folderPath());
    }

    std::unique_ptr<RoutedMeetingLiveTranscript> routed;
    std::vector<std::shared_ptr<ScriptedTranscriber>> transcribers;
    QStringList keyPaths;
    RecordingNeighbours neighbours;
};

TEST_F(MeetingManagerLiveTest, ChunkedRouteFeedsThePublishedTranscriptAndItsFinalIsStored)
{
    useRoutes();
    ASSERT_TRUE(start(QStringLiteral("Design review")));
    EXPECT_EQ(neighbours.startedAt, manager().recordingStartedAt());
    ASSERT_EQ(transcribers.size(), 1u);
    ScriptedTranscriber& transcriber = *transcribers[0];
    EXPECT_TRUE(transcriber.started);
    // The fixture's default voice model takes the chunked route, which asks for a transcriber that
    // does not stream.
    EXPECT_FALSE(transcriber.streaming);
    EXPECT_FALSE(manager().usesRealtimeTranscription());

    deliverSecond();
    deliverSecond();
    manager().capturePipeline()->waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_GT(transcriber.nudges, 0) << "each written span wakes the transcriber";

    // Counts changes of the confirmed segments. The unconfirmed words and the language span that
    // follow must not raise it, so it ends at 1.
    int published = 0;
    QObject::connect(&manager(), &MeetingManager::transcriptSegmentsChanged, [&] { ++published; });
    transcriber.onTranscript(QStringLiteral("Hello there."), {segmentAt(QStringLiteral("Hello there."), 0.2f, 1.1f)});
    transcriber.onHypothesis(QStringLiteral("and"), 1.2f, 1.4f, std::nullopt);
    transcriber.onSpans({{0, 2, QStringLiteral("en")}});
    EXPECT_EQ(published, 1);
    ASSERT_EQ(manager().transcriptSegments().size(), 1u);
    // The confirmed text and the unconfirmed tail are joined by a space, while the segment list
    // above still holds the confirmed one alone.
    EXPECT_EQ(manager().liveTranscript(), "Hello there. and");
    ASSERT_EQ(manager().transcriptLanguageSpans().size(), 1u);
    ASSERT_EQ(manager().windowTranscriptSegments().size(), 1u);
    // The segment came without a language. The span from 0 to 2 s covers its 0.2 to 1.1 s and
    // supplies "en".
    EXPECT_EQ(manager().windowTranscriptSegments()[0].language, QStringLiteral("en"));

    manager().pauseMeeting();
    // A pause drains what has been heard so far but does not finish the transcriber, which goes on
    // after the resume.
    EXPECT_EQ(transcriber.pauseDrains, 1);
    manager().resumeMeeting();

    // Scripted before the stop, because finish() copies it. It differs from the live text, so the
    // checks below can tell which of the two was stored.
    transcriber.final.text = QStringLiteral("Hello there. And goodbye.");
    transcriber.final.segments = {segmentAt(QStringLiteral("Hello there."), 0.2f, 1.1f),
                                  segmentAt(QStringLiteral("And goodbye."), 1.2f, 1.9f)};
    transcriber.final.processingTime = 420;
    transcriber.final.languageSpans = {{0, 2, QStringLiteral("en")}};
    // Held here so that the folder can still be read once the manager is idle again.
    const auto session = manager().session();
    manager().stopMeeting();
    // Checked before the wait: the neighbours hear of the end at the stop, not after the
    // transcript is finished.
    EXPECT_EQ(neighbours.ended, 1);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(transcriber.finishes, 1);
    // The final transcript replaces the live one, so the loose "and" is gone.
    EXPECT_EQ(manager().liveTranscript(), "Hello there. And goodbye.");
    const RecordingMetadata stored = storedMetadata(session);
    EXPECT_EQ(stored.result, "Hello there. And goodbye.");
    ASSERT_EQ(stored.segments.size(), 2u);
    EXPECT_EQ(stored.segments[1].text, "And goodbye.");
    EXPECT_EQ(stored.segments[0].language, QStringLiteral("en"));
    EXPECT_EQ(stored.processingTime, 420);
}

TEST_F(MeetingManagerLiveTest, TheLiveWindowRowsComeFromThePublishedBlocks)
{
    ASSERT_NO_FATAL_FAILURE(startOnRoutesAndCapture());
    ScriptedTranscriber& transcriber = *transcribers[0];
    transcriber.onTranscript(QStringLiteral("Hello there."), {segmentAt(QStringLiteral("Hello there."), 0.2f, 1.1f)});
    transcriber.onHypothesis(QStringLiteral("and"), 1.2f, 1.4f, std::nullopt);
    // The unconfirmed words may be published later than the callback returns, so the test waits
    // for them before reading the rows.
    ASSERT_TRUE(test::waitUntil([&] { return manager().hypothesisSegment().has_value(); }));
    const std::vector<MeetingTranscriptSegment> rows = MeetingLiveTranscriptRows::liveSegments(manager());
    // The unconfirmed words add no row of their own here, so the number of rows stays that of the
    // confirmed segments.
    ASSERT_EQ(rows.size(), manager().windowTranscriptSegments().size());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "Hello there. and") << "the unconfirmed word joins the last row";
    EXPECT_FLOAT_EQ(float(rows[0].start), 0.2f);
    // Without speaker labelling the row has no assigned speaker.
    EXPECT_EQ(rows[0].speaker.index, -1);
    EXPECT_EQ(rows[0].speaker.name, "Speaker");
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

TEST_F(MeetingManagerLiveTest, TheUnconfirmedWordsArePublishedUntilTheRecordingStops)
{
    ASSERT_NO_FATAL_FAILURE(startOnRoutesAndCapture());
    int changes = 0;
    // Connected before the first words are sent, so that the count of 1 below covers the whole
    // publication.
    QObject::connect(&manager(), &MeetingManager::hypothesisSegmentChanged, &manager(), [&] { ++changes; });
    ScriptedTranscriber& transcriber = *transcribers[0];
    transcriber.onTranscript(QStringLiteral("Hello there."), {segmentAt(QStringLiteral("Hello there."), 0.2f, 1.1f)});
    transcriber.onHypothesis(QStringLiteral("and then"), 1.2f, 1.6f, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return manager().hypothesisSegment().has_value(); }));
    EXPECT_EQ(manager().hypothesisSegment()->text, "and then");
    EXPECT_EQ(changes, 1);
    manager().stopMeeting();
    // Looked at right after the stop and again once idle: the words must vanish at once, and
    // finishing the transcript must not bring them back.
    EXPECT_FALSE(manager().hypothesisSegment().has_value()) << "nothing is unconfirmed once the recording stops";
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(manager().hypothesisSegment().has_value());
}

TEST_F(MeetingManagerLiveTest, AViewThatRebuildsAtTheFirstSignalSeesTheWholeUpdate)
{
    ASSERT_NO_FATAL_FAILURE(startOnRoutesAndCapture());
    ScriptedTranscriber& transcriber = *transcribers[0];
    const RecordingSegment hello = segmentAt(QStringLiteral("Hello there."), 0.2f, 1.1f);
    transcriber.onTranscript(QStringLiteral("Hello there."), {hello});
    transcriber.onHypothesis(QStringLiteral("and"), 1.2f, 1.4f, std::nullopt);
    // Lets the first update settle completely before anything is connected, so the looks below
    // belong to the second update alone.
    ASSERT_TRUE(test::waitUntil([&] { return manager().hypothesisSegment().has_value(); }));

    // The meeting window rebuilds its rows at the first signal of a burst and
    // then waits a while: what it reads then must be the whole update.
    QStringList looks;
    // Puts all rows into one string, such as "a | b", as a view would read them at that moment.
    // Two looks are equal just when their texts and row limits agree.
    const auto look = [&] {
        QStringList rows;
        for (const MeetingTranscriptSegment& row : MeetingLiveTranscriptRows::liveSegments(manager()))
            rows.append(row.text);
        looks.append(rows.join(QLatin1String(" | ")));
    };
    // All four signals lead to the same look, since the test does not depend on which of them is
    // sent first.
    QObject::connect(&manager(), &MeetingManager::liveTranscriptChanged, &manager(), look);
    QObject::connect(&manager(), &MeetingManager::transcriptSegmentsChanged, &manager(), look);
    QObject::connect(&manager(), &MeetingManager::transcriptAttributionRevisionChanged, &manager(), look);
    QObject::connect(&manager(), &MeetingManager::hypothesisSegmentChanged, &manager(), look);
    // One update: the unconfirmed words confirmed, and a new unconfirmed tail.
    transcriber.onHypothesis(QStringLiteral("next"), 2.0f, 2.3f,
                             MeetingStitchedTranscript{QStringLiteral("Hello there. And more."),
                                                       {hello, segmentAt(QStringLiteral("And more."), 1.2f, 1.9f)}});
    // Waits for the new tail by its text. Merely having a segment would not do, because the old
    // "and" is already there.
    ASSERT_TRUE(test::waitUntil([&] { return manager().hypothesisSegment()->text == u"next"; }));
    ASSERT_FALSE(looks.isEmpty());
    // The last look is the measure for the others. It must hold both the newly confirmed sentence
    // and the new tail, or equal but incomplete looks would pass.
    const QString whole = looks.last();
    EXPECT_TRUE(whole.contains(QLatin1String("And more.")) && whole.contains(QLatin1String("next")))
        << qPrintable(whole);
    for (const QString& seen : looks)
        EXPECT_EQ(seen.toStdString(), whole.toStdString()) << "a signal came before the update was whole";
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

TEST_F(MeetingManagerLiveTest, CloudRouteWithoutAKeyFallsBackToTheWholeRecording)
{
    useRoutes();
    // This model id selects the realtime route, which needs a key before it can connect.
    m_modes.meetingVoiceModel = QStringLiteral("vl-deepgram-nova-3");
    ASSERT_TRUE(start());
    EXPECT_TRUE(manager().usesRealtimeTranscription());
    // The start succeeds although the key fails; the fallback transcriber is made afterwards, so
    // the test has to wait for it.
    ASSERT_TRUE(test::waitUntil([&] { return !transcribers.empty(); }, 5000));
    EXPECT_EQ(keyPaths.value(0), "deepgram/v1/key");
    // One line for one failed connection: the route gives up and does not repeat the message.
    EXPECT_EQ(m_log->count("[MeetingManager] Deepgram could not connect, transcribing"), 1);
    ASSERT_EQ(transcribers.size(), 1u);
    EXPECT_TRUE(transcribers[0]->started);
    // A range the stream had already confirmed would be marked here and skipped. With none marked,
    // the fallback transcribes from the first sample.
    EXPECT_TRUE(transcribers[0]->external.empty()) << "the stream confirmed nothing";

    deliverSecond();
    transcribers[0]->final.text = QStringLiteral("Only the fallback heard this.");
    transcribers[0]->final.segments = {segmentAt(transcribers[0]->final.text, 0, 0.9f)};
    // Taken before the stop so that the stored result can be read after the manager is idle.
    const auto session = manager().session();
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(storedMetadata(session).result, "Only the fallback heard this.");
}

TEST_F(MeetingManagerLiveTest, DiscardCancelsTheTranscriberWithoutDrainingIt)
{
    useRoutes();
    ASSERT_TRUE(start());
    deliverSecond();
    // Nothing of a discarded meeting is kept, so waiting for its last text would be wasted: the
    // transcriber gets cancel() and never finish().
    manager().discardMeeting();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(transcribers.size(), 1u);
    EXPECT_EQ(transcribers[0]->cancels, 1);
    EXPECT_EQ(transcribers[0]->finishes, 0);
}

TEST_F(MeetingManagerLiveTest, CheckpointsEveryTenSecondsWithOrWithoutSpeakers)
{
    // Runs without useRoutes(), so updates go straight through m_live.onUpdate and their timing is
    // fully in the test's hands.
    ASSERT_TRUE(start());
    const auto session = manager().session();
    std::vector<RecordingSegment> segments;
    // Each call adds one segment and sends the whole transcript so far, as an update replaces the
    // one before it. The segments run from 0 to 0.8 s, 1 to 1.8 s and so on.
    const auto say = [&](const QString& text) {
        const float at = float(segments.size());
        segments.push_back(segmentAt(text, at, at + 0.8f));
        QStringList texts;
        for (const RecordingSegment& segment : segments)
            texts << segment.text;
        m_live.onUpdate({texts.join(' '), segments, {}});
    };
    // meta.json appears with the first write.
    const auto storedCount = [&] {
        // All pending writes are finished first, so -1 really means that nothing was written, and
        // 0 would mean a file without segments.
        session->waitForWrites();
        if (!QFile::exists(QDir(*session->folderPath()).filePath(QStringLiteral("meta.json"))))
            return -1;
        return int(storedMetadata(session).segments.size());
    };

    // No segments: nothing to keep yet, and the next update may write at once.
    m_live.onUpdate({QString(), {}, {}});
    // The empty update must not start the ten seconds either, or "One." just below would have to
    // wait.
    EXPECT_EQ(storedCount(), -1);
    say(QStringLiteral("One."));
    EXPECT_EQ(storedCount(), 1) << "no speakers are needed for a checkpoint";

    // 9.99 s and then 0.01 s land on both sides of the limit: "Two." comes too early and "Three."
    // exactly on time.
    m_scheduler.advance(9.99);
    say(QStringLiteral("Two."));
    EXPECT_EQ(storedCount(), 1) << "9.99 s after the last checkpoint";
    m_scheduler.advance(0.01);
    say(QStringLiteral("Three."));
    // Goes from 1 to 3, since a checkpoint stores the whole transcript. "Two." was put off, not
    // lost.
    EXPECT_EQ(storedCount(), 3) << "10 s after it";
    EXPECT_EQ(storedMetadata(session).result, "One. Two. Three.");

    // Stopped: the last checkpoint stays until the final write.
    m_scheduler.advance(20);
    m_live.final = {QStringLiteral("One. Two. Three."), segments};
    manager().stopMeeting();
    // Comes after the stop and before the final write, the moment when a late update could replace
    // good text.
    say(QStringLiteral("Late."));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(storedMetadata(session).result, "One. Two. Three.");
}

// A chunk from 5 s on is still being transcribed when the text of a later one
// comes: the checkpoint stops at 5 s, so a meeting cut off then is
// transcribed again from there; once that chunk has its text, all is stored.
TEST_F(MeetingManagerLiveTest, ACheckpointStopsWhereAudioStillWaitsForItsText)
{
    useRoutes();
    ASSERT_TRUE(start());
    ASSERT_EQ(transcribers.size(), 1u);
    ScriptedTranscriber& transcriber = *transcribers[0];
    const auto session = manager().session();
    const std::vector<RecordingSegment> segments{segmentAt(QStringLiteral("One."), 0.5f, 1.5f),
                                                 segmentAt(QStringLiteral("Two."), 4.8f, 5.8f),
                                                 segmentAt(QStringLiteral("Three."), 10.0f, 11.0f)};
    // 5 * 16000 is sample 80000, which is 5 s at 16 kHz. "One." ends at 1.5 s and may be stored.
    // "Two." has 0.2 s before the mark and 0.8 s after it, and "Three." lies wholly behind it.
    transcriber.untranscribedFrom = 5 * 16000;
    transcriber.onTranscript(QStringLiteral("One. Two. Three."), segments);
    EXPECT_EQ(manager().liveTranscript(), "One. Two. Three.") << "the window shows all it has";
    RecordingMetadata stored = storedMetadata(session);
    EXPECT_EQ(stored.result, "One.") << "a segment mostly past 5 s waits too";
    ASSERT_EQ(stored.segments.size(), 1u);

    // The first checkpoint has just been written, so ten seconds must pass before the next update
    // may write another.
    m_scheduler.advance(10);
    // No audio waits any more, so the same text and segments are now stored in full.
    transcriber.untranscribedFrom.reset();
    transcriber.onTranscript(QStringLiteral("One. Two. Three."), segments);
    stored = storedMetadata(session);
    EXPECT_EQ(stored.result, "One. Two. Three.");
    EXPECT_EQ(stored.segments.size(), 3u);
    // Filled in so that the final write of the stop has the same three segments to store.
    transcriber.final = {QStringLiteral("One. Two. Three."), segments, {}, 0};
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
}

TEST_F(MeetingManagerLiveTest, WatchdogRestartsSilentSystemCaptureWhilePlaybackLasts)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(m_system.stateHandlers.size(), 1u);
    // The hub tells a new subscriber that its stream runs.
    m_system.stateHandlers[0](true, std::nullopt);
    // Silence from the system counts as a fault just while something else is playing, so this flag
    // is what arms the watchdog here.
    m_otherAudioPlaying = true;
    // The microphone keeps delivering; the system stream runs but says nothing.
    for (int second = 0; second < 12; ++second)
        deliverSecond(false);
    // Twelve seconds without system audio bring exactly one restart. Each further second of
    // silence must not ask for another.
    ASSERT_EQ(m_system.restarts.size(), 1);
    EXPECT_EQ(m_system.restarts[0], "meeting capture health: systemMissing");
    EXPECT_EQ(m_log->count("[MeetingCaptureHealth] restarting system capture: systemMissing"), 1);

    // A paused meeting expects no system audio.
    manager().pauseMeeting();
    // Moves the clock alone, with no microphone blocks, for far longer than the 12 s that led to
    // the restart above.
    for (int second = 0; second < 40; ++second)
        m_scheduler.advance(1);
    EXPECT_EQ(m_system.restarts.size(), 1);
    manager().resumeMeeting();

    // A stream that says it stopped is left to the hub.
    m_system.stateHandlers[0](false, QStringLiteral("sink gone"));
    // The report that the stream stopped may be queued for this thread, so events run before
    // systemStreamAlive() is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager().systemStreamAlive());
    // 70 s of silence with the microphone running. The stream is known to be down, so the watchdog
    // leaves it alone and the count stays at 1.
    for (int second = 0; second < 70; ++second)
        deliverSecond(false);
    EXPECT_EQ(m_system.restarts.size(), 1);

    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // Once the meeting is idle no repeating timer is left in the scheduler, so a watchdog cannot
    // fire into the next meeting.
    EXPECT_EQ(m_scheduler.timerCount(), 0);
}

TEST_F(MeetingManagerLiveTest, AFolderRemovedBeforeTheAudioIsMadeAgainAndTheMeetingGoesOn)
{
    // A stream that cannot be written at all still stops the meeting
    // (MeetingManagerFailureTest); a folder removed is made again.
    m_neighbours = &neighbours;
    // Collects each failure the manager reports. Further down only audioNotSaved is ruled out, so
    // a report of another kind would not fail the test.
    std::vector<MeetingRecordingFailure> told;
    QObject::connect(&manager(), &MeetingManager::recordingFailed, &manager(),
                     [&](const MeetingRecordingFailure& failure) { told.push_back(failure); });
    ASSERT_TRUE(start());
    const auto session = manager().session();
    // The recording folder vanishes before output.ogg is first written.
    session->waitForWrites();
    // A copy of the path, so that the checks look at the same place whatever the session does
    // after the folder is gone.
    const QString folder = *session->folderPath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    deliverSecond();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The wait needs the event loop, as work queued for this thread may have a part in
            // making the files again. Both meta.json and output.ogg must be there: the folder
            // alone would prove nothing about the audio.
            QCoreApplication::processEvents();
            return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("meta.json"))) &&
                   QFileInfo::exists(QDir(folder).filePath(QStringLiteral("output.ogg")));
        },
        10000));
    EXPECT_EQ(manager().state(), MeetingManager::State::recording);
    EXPECT_FALSE(neighbours.startError.has_value());
    EXPECT_TRUE(std::none_of(told.begin(), told.end(), [](const MeetingRecordingFailure& failure) {
        return failure.kind == MeetingRecordingFailure::Kind::audioNotSaved;
    }));
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    // Read after the stop, to show that the new meta.json is complete enough to be loaded and
    // still says it is a meeting.
    EXPECT_EQ(RecordingMetadataWriter::read(folder).kind, RecordingKind::meeting);
}

TEST_F(MeetingManagerLiveTest, RenamedSpeakersAndStoredSegments)
{
    ASSERT_TRUE(start());
    // Without speaker labels the stored rows are the transcript's own.
    m_live.onUpdate({QStringLiteral("First. Second."),
                     {segmentAt(QStringLiteral("First."), 0, 1), segmentAt(QStringLiteral("Second."), 5, 6)},
                     {{0.5f, 1.0f, QStringLiteral("fr")}, {4.0f, 6.0f, QStringLiteral("de")}}});
    // The spans do not match the segments exactly. "fr" covers just 0.5 to 1.0 s of the first
    // segment's 0 to 1 s, and "de" begins a second before the second one. Each segment still gets
    // the language of the span that overlaps it.
    const MeetingManager::StoredAttribution stored = manager().storedTranscriptAttribution();
    ASSERT_EQ(stored.segments.size(), 2u);
    EXPECT_EQ(stored.segments[0].text, "First.");
    EXPECT_EQ(stored.segments[0].language, QStringLiteral("fr"));
    EXPECT_EQ(stored.segments[1].language, QStringLiteral("de"));
    EXPECT_FALSE(stored.segments[0].speaker.has_value());
    EXPECT_TRUE(stored.speakers.empty());

    // Views compare this number to see whether names or speakers changed, so a rename has to raise
    // it even though no text changed.
    const int revision = manager().transcriptAttributionRevision();
    // Number 4 belongs to no speaker in this transcript, and the name is kept all the same. Space
    // at the ends is cut and the tab inside becomes a single space.
    manager().renameSpeaker(4, QStringLiteral("  Ana\tMaria \n"));
    EXPECT_EQ(manager().speakerNameOverrides().at(4), "Ana Maria");
    EXPECT_GT(manager().transcriptAttributionRevision(), revision);
    // A name of 1000 characters is cut to the limit for titles rather than refused.
    manager().renameSpeaker(4, QString(1000, QChar(u'x')));
    EXPECT_EQ(manager().speakerNameOverrides().at(4).size(), MeetingManager::kMaxTitleLength);
    manager().renameSpeaker(4, QStringLiteral("   "));
    EXPECT_FALSE(manager().speakerNameOverrides().contains(4)) << "blank gives the number back";
}

} // namespace
} // namespace velm
