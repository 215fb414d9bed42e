/*
 * Drives a live bridge between a meeting view model and a fake source whose published state the
 * tests set by hand. A test changes a field of the source, emits the matching signal and then
 * reads what reached the model, or edits the model and reads what reached the source or the
 * recording's folder. Time is manual: `advance` moves the timers, while `waitUntil` polls for work
 * that finishes on its own, such as file writes, and many tests need both. Recordings use real
 * sessions with a real writer, so stored results are read back from disk.
 */
#include "MeetingViewModelFixture.h"

#include "history/RecordingSession.h"
#include "ui/meeting/MeetingLiveBridge.h"
#include "ui/meeting/MeetingLiveSource.h"
#include "ui/meeting/MeetingWaveformState.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "util/MainThread.h"
#include "util/OneShotEvent.h"
#include "util/UtcZone.h"

#include <QFile>
#include <QLabel>
#include <QScopeGuard>

#include "velmomarkdown/MarkdownEditorBus.h"

#include <future>

namespace velm::test {
namespace {

/// The controller's published state, set by the test.
class FakeLiveSource final : public MeetingLiveSource {
public:
    State state() const override { return currentState; }
    bool usesRealtimeTranscription() const override { return realtime; }
    bool isMeetingPaused() const override { return paused; }
    bool isMicMuted() const override { return muted; }
    float inputLevel() const override { return level; }
    std::optional<QDateTime> recordingStartedAt() const override { return startedAt; }
    QString startTitle() const override { return start; }
    std::optional<QString> detectedCallTitle() const override { return callTitle; }
    const std::vector<WindowTranscriptSegment>& windowTranscriptSegments() override
    {
        ++transcriptReads;
        return blocks;
    }
    std::optional<RecordingSegment> hypothesisSegment() const override { return hypothesis; }
    QStringList knownSpeakerNames() const override { return {}; }
    std::shared_ptr<RecordingSession> session() const override { return current; }
    std::shared_ptr<RecordingSession> lastFinishedSession() const override { return finished; }
    std::optional<Partial> partialSummary() const override { return partial; }
    std::optional<Final> lastSummary() const override { return last; }
    void renameLiveTitle(const QString& title) override { offeredTitles << title; }
    void saveWindowNotes(const QString& title, const QString& notes, const QString& notesTitle,
                         std::function<void(bool)> done) override
    {
        // Counted before the check for a session, so an attempt that fails for want of one counts
        // too.
        ++notesWrites;
        // Without a running session nothing can be stored, and the caller hears `false` at once,
        // before this call returns. One test takes the session away to bring about exactly this
        // failure.
        if (!current) {
            if (done)
                done(false);
            return;
        }
        std::function<void(bool)> onWriter;
        // The session gets a wrapper that posts the answer to the main thread, so `done` does not
        // run wherever the session calls back. Without a `done` the wrapper stays empty.
        if (done)
            onWriter = [done](bool written) { postToMain([done, written] { done(written); }); };
        // An empty notes title is passed as no value rather than as an empty string.
        current->updateNotes(title, notes, notesTitle.isEmpty() ? std::nullopt : std::optional(notesTitle),
                             std::move(onWriter));
    }

    void setState(State next)
    {
        // The field is set before the signal, so a slot that asks for `state()` sees the new
        // value. The signal goes out even if the state is the same as before.
        currentState = next;
        emit stateChanged();
    }

    State currentState = State::idle;
    bool realtime = false;
    bool paused = false;
    bool muted = false;
    float level = 0;
    std::optional<QDateTime> startedAt;
    QString start;
    std::optional<QString> callTitle;
    std::vector<WindowTranscriptSegment> blocks;
    std::optional<RecordingSegment> hypothesis;
    std::shared_ptr<RecordingSession> current;
    std::shared_ptr<RecordingSession> finished;
    std::optional<Partial> partial;
    std::optional<Final> last;
    QStringList offeredTitles;
    int transcriptReads = 0;
    int notesWrites = 0;
};

class MeetingLiveBridgeTest : public MeetingViewModelFixture {
protected:
    void SetUp() override
    {
        MeetingViewModelFixture::SetUp();
        makeModel(true);
        MeetingLiveBridge::Services services;
        services.history = &m_history;
        // Visibility and focus are read through the fixture's flags whenever the bridge asks, so a
        // test can flip them later without making a new bridge.
        services.isWindowVisible = [this] { return m_visible; };
        services.isWindowFocused = [this] { return m_focused; };
        m_bridge = std::make_unique<MeetingLiveBridge>(*m_model, m_source, manualTiming(), services);
    }
    void TearDown() override
    {
        // The bridge goes while the model and the source it refers to still exist. The sessions
        // follow before the base teardown, because they were given pointers to the fixture's
        // repository and notification center.
        m_bridge.reset();
        m_source.current.reset();
        m_source.finished.reset();
        MeetingViewModelFixture::TearDown();
    }
    std::shared_ptr<RecordingSession> makeSession()
    {
        RecordingSession::Options options;
        options.kind = RecordingSession::Kind::meeting;
        options.baseDirectory = m_recordings;
        options.initialMetadata.modeName = "Meeting";
        // The session works with the fixture's own writer, so tests can wait for its writes and
        // read the result from the recordings folder.
        return std::make_shared<RecordingSession>(std::move(options), m_writer, &m_repository, &m_center);
    }
    /// A meeting recorded, stopped and saved; the window then waits in review.
    void recordAndStop(double processingSeconds)
    {
        // The session and the title are in place before the state changes, because the bridge may
        // read them as soon as the signal arrives.
        m_source.current = makeSession();
        m_source.start = QStringLiteral("Planning");
        m_source.setState(MeetingLiveSource::State::recording);
        m_source.setState(MeetingLiveSource::State::processing);
        // The time spent here counts toward the minimum processing time: after 0.5 s a test still
        // has 2.5 s to go, after 5 s none.
        advance(processingSeconds);
        // The session moves from current to finished and is fully stored before the idle signal,
        // so whoever reacts to that signal finds a finished recording to load.
        m_source.finished = m_source.current;
        m_source.current.reset();
        saved(*m_source.finished);
        m_source.setState(MeetingLiveSource::State::idle);
    }
    /// The controller has stored the meeting before it turns idle.
    static void saved(RecordingSession& session)
    {
        session.markMeetingEnded();
        session.metadata(); // waits for the writes queued so far
    }
    static RecordingMetadata storedOf(const QString& folder)
    {
        // A missing or unreadable file gives an empty record instead of an exception, so a caller
        // can poll until the expected content turns up.
        try {
            return RecordingMetadataWriter::read(folder);
        } catch (const std::exception&) {
            return {};
        }
    }
    bool finalized()
    {
        return waitUntil([&] {
            // Each poll moves the clock by 0.05 s, so the processing time runs out while other
            // pending work gets its turn. A test that wants to prove no more time is needed must
            // not use this helper.
            advance(0.05);
            return m_bridge->audioFinalized();
        });
    }
    static WindowTranscriptSegment block(const QString& text, float start)
    {
        // Every block lasts one second and belongs to the same speaker, so tests vary the text and
        // the start only.
        WindowTranscriptSegment segment;
        segment.speakerRank = 0;
        segment.speakerName = QStringLiteral("Speaker 1");
        segment.text = text;
        segment.start = start;
        segment.end = start + 1;
        return segment;
    }

    // Declared before the bridge, so it would be destroyed after it even without the explicit
    // reset in the teardown.
    FakeLiveSource m_source;
    std::unique_ptr<MeetingLiveBridge> m_bridge;
    bool m_visible = true;
    bool m_focused = true;
};

TEST_F(MeetingLiveBridgeTest, TranscriptChangesRebuildAtOnceThenAtMostEvery200Ms)
{
    m_source.setState(MeetingLiveSource::State::recording);
    // Longer than the 200 ms window, so a rebuild caused by the state change cannot hold back the
    // first one under test.
    advance(0.3);
    // Counts are compared with this baseline, because the start of the recording may already have
    // caused rebuilds.
    const int before = m_bridge->transcriptRebuilds();
    m_source.blocks = {block("first words", 0)};
    emit m_source.transcriptChanged();
    EXPECT_EQ(m_bridge->transcriptRebuilds(), before + 1) << "the first change passes at once";
    ASSERT_EQ(m_model->session().segments.size(), 1u);
    // Five changes, 0.03 s apart, end 0.15 s after the first rebuild, still inside the 0.2 s
    // window, so none of them may rebuild yet.
    for (int i = 0; i < 5; ++i) {
        m_source.blocks.push_back(block(QStringLiteral("more %1").arg(i), float(i + 1)));
        emit m_source.transcriptChanged();
        advance(0.03);
    }
    EXPECT_EQ(m_bridge->transcriptRebuilds(), before + 1);
    // This brings the time since the first rebuild to 0.21 s, just past the window, and the
    // held-back rebuild runs once with all 1 + 5 blocks.
    advance(0.06);
    EXPECT_EQ(m_bridge->transcriptRebuilds(), before + 2) << "one rebuild for the burst, at the window's end";
    EXPECT_EQ(m_model->session().segments.size(), 6u) << "with the latest value";
    advance(0.5);
    EXPECT_EQ(m_bridge->transcriptRebuilds(), before + 2) << "nothing more without a change";
}

TEST_F(MeetingLiveBridgeTest, UnconfirmedWordsJoinTheLastRowAsItsDraftWhileRecording)
{
    m_source.setState(MeetingLiveSource::State::recording);
    advance(0.3);
    m_source.blocks = {block("first words", 0)};
    RecordingSegment heard;
    heard.text = QStringLiteral("still coming");
    // The block ends at 1 s and the draft starts at 1.1 s; the draft is expected to extend that
    // row rather than open a second one.
    heard.start = 1.1f;
    heard.end = 1.6f;
    m_source.hypothesis = heard;
    emit m_source.transcriptChanged();
    ASSERT_EQ(m_model->session().segments.size(), 1u);
    EXPECT_EQ(m_model->session().segments.back().text, "first words still coming");
    EXPECT_EQ(m_model->realtimeDraftRowID(), m_model->session().segments.back().id);

    m_source.hypothesis.reset();
    emit m_source.transcriptChanged();
    // The signal falls within 200 ms of the previous rebuild, so its effect shows only once that
    // window has passed.
    advance(0.25);
    EXPECT_EQ(m_model->session().segments.back().text, "first words");
    EXPECT_FALSE(m_model->realtimeDraftRowID().has_value());

    // The draft is set again on purpose: it is still there when the rebuild runs, so its absence
    // from the row comes from the state and not from missing words.
    m_source.hypothesis = heard;
    m_source.setState(MeetingLiveSource::State::processing);
    emit m_source.transcriptChanged();
    advance(0.25);
    EXPECT_EQ(m_model->session().segments.back().text, "first words") << "only a recording shows a draft";
}

TEST_F(MeetingLiveBridgeTest, AHiddenWindowDefersTheRebuildUntilItShows)
{
    m_source.setState(MeetingLiveSource::State::recording);
    m_visible = false;
    advance(0.3);
    m_source.blocks = {block("while hidden", 0)};
    emit m_source.transcriptChanged();
    EXPECT_TRUE(m_model->session().segments.empty());
    m_visible = true;
    // Flipping the flag tells the bridge nothing by itself; this call makes it look again and
    // catch up on the deferred rebuild, with no clock movement needed.
    m_bridge->windowPresenceChanged();
    EXPECT_EQ(m_model->session().segments.size(), 1u);
}

TEST_F(MeetingLiveBridgeTest, AMeetingGoesFromRecordingThroughAtLeastThreeSecondsOfProcessingToReview)
{
    QStringList phases;
    QObject::connect(m_model.get(), &MeetingViewModel::phaseChanged,
                     [&] { phases << QString::number(int(m_model->phase())); });
    recordAndStop(0.5);
    // Exactly two phase changes are expected, so the processing in between must not announce a
    // further phase or repeat one.
    EXPECT_EQ(phases,
              QStringList({QString::number(int(MeetingPhase::recording)), QString::number(int(MeetingPhase::review))}));
    EXPECT_EQ(m_model->session().name, "Planning");
    EXPECT_TRUE(m_model->reviewRecording().has_value()) << "the saved recording is loaded";
    // Together with the 0.5 s already spent this makes 2.9 s, a tenth short of the minimum;
    // `finalized` below then crosses it.
    advance(2.4);
    EXPECT_FALSE(m_bridge->audioFinalized()) << "still processing at 2.9 s";
    EXPECT_TRUE(m_model->locked());
    ASSERT_TRUE(finalized());
    EXPECT_TRUE(m_model->playbackUnavailable()) << "no audio could be prepared";
}

TEST_F(MeetingLiveBridgeTest, ALongProcessingIsFollowedAtOnceByThePlaybackInstall)
{
    recordAndStop(5);
    // The 5 s already exceed the minimum, so this waits without moving the clock; any leftover
    // timer would make it fail.
    ASSERT_TRUE(waitUntil([&] { return m_bridge->audioFinalized(); }));
}

TEST_F(MeetingLiveBridgeTest, TheTitleFlowsBothWays)
{
    // The start title holds only blanks, which leaves room for the detected call title to name the
    // meeting.
    m_source.start = QStringLiteral(" \t");
    m_source.setState(MeetingLiveSource::State::recording);
    m_source.callTitle = QStringLiteral(" Standup ");
    emit m_source.detectedCallTitleChanged();
    EXPECT_EQ(m_model->session().name, " Standup ") << "a name of blanks counts as empty; the title is kept as is";
    EXPECT_EQ(m_source.offeredTitles.last(), " Standup ");

    m_model->setMeetingName(QStringLiteral("Standup with design"));
    EXPECT_EQ(m_source.offeredTitles.last(), "Standup with design");
    // The number of offers so far is the baseline: neither the refused call title nor the change
    // of playing state may add one.
    const auto offers = m_source.offeredTitles.size();
    m_source.callTitle = QStringLiteral("Another call");
    emit m_source.detectedCallTitleChanged();
    EXPECT_EQ(m_model->session().name, "Standup with design") << "a name the meeting has is kept";
    m_model->setIsPlaying(false); // an unrelated change offers nothing
    EXPECT_EQ(m_source.offeredTitles.size(), offers);
}

TEST_F(MeetingLiveBridgeTest, PrivateNotesReachTheRecordingAtTheChangeToProcessing)
{
    m_source.current = makeSession();
    m_source.setState(MeetingLiveSource::State::recording);
    auto session = m_model->session();
    session.name = QStringLiteral("Budget review");
    session.privateNotes = QStringLiteral("ask about the travel budget");
    m_model->setSession(session);
    // The clock does not move between the typing and this change, so the write cannot come from
    // the typing pause running out; the change of state itself has to cause it.
    m_source.setState(MeetingLiveSource::State::processing);
    const QString folder = *m_source.current->folderPath();
    ASSERT_TRUE(waitUntil([&] { return storedOf(folder).privateNotes == QString("ask about the travel budget"); }));
    EXPECT_EQ(storedOf(folder).title, "Budget review");
}

// The recording window and the meeting's review window are both open: an
// edit in the recording window never writes its older private notes over
// those typed in the review.
TEST_F(MeetingLiveBridgeTest, TheRecordingWindowKeepsThePrivateNotesTypedInTheReview)
{
    m_source.current = makeSession();
    m_source.setState(MeetingLiveSource::State::recording);
    auto typed = m_model->session();
    typed.privateNotes = QStringLiteral("typed while recording");
    m_model->setSession(typed);
    m_source.setState(MeetingLiveSource::State::processing);
    const QString folder = *m_source.current->folderPath();
    // These steps match `recordAndStop`, written out because the notes have to be typed between
    // the start and the stop.
    m_source.finished = m_source.current;
    m_source.current.reset();
    saved(*m_source.finished);
    m_source.setState(MeetingLiveSource::State::idle);
    ASSERT_TRUE(m_model->reviewRecording().has_value());
    // The review below loads from the folder, so the first notes must be on disk before it is
    // made.
    ASSERT_TRUE(waitUntil([&] { return storedOf(folder).privateNotes == QString("typed while recording"); }));

    // A second model on the same recording with no bridge of its own; it stands for the separate
    // review window.
    MeetingViewModel review(false, false, manualTiming(), MeetingViewModelServices{&m_history, &m_center});
    review.loadReviewRecording(Recording::fromFolder(folder));
    ASSERT_EQ(review.session().privateNotes, "typed while recording");
    review.setPrivateNotes(QStringLiteral("typed while recording, then in the review"));
    auto reviewFlush = review.flushSummaryWrites();
    // The flush is a coroutine that nobody awaits here; the empty handler only takes its end, and
    // the polling below decides when the text is stored.
    QCoro::connect(std::move(reviewFlush), &review, [] {});
    ASSERT_TRUE(waitUntil([&] {
        return review.writesInFlight() == 0 && !review.hasPendingWrites() &&
               storedOf(folder).privateNotes == QString("typed while recording, then in the review");
    }));

    // The recording window's model still holds the older notes, and this rename gives it a reason
    // to write. Only the title may reach the file.
    m_model->setMeetingName(QStringLiteral("Renamed in the recording window"));
    auto flush = m_model->flushSummaryWrites();
    QCoro::connect(std::move(flush), m_model.get(), [] {});
    ASSERT_TRUE(waitUntil([&] { return storedOf(folder).title == QString("Renamed in the recording window"); }));
    // The checks below prove that something did not happen, so all writes have to be over first:
    // the model's, the history's and then the session's own.
    ASSERT_TRUE(waitUntil([&] { return m_model->writesInFlight() == 0 && !m_history.isBusy(); }));
    m_source.finished->waitForWrites();
    EXPECT_EQ(storedOf(folder).privateNotes, QString("typed while recording, then in the review"));
    // The session keeps a record in memory besides the file; were it left with the older notes, a
    // later write from it could bring them back.
    EXPECT_EQ(m_source.finished->metadata().privateNotes, QString("typed while recording, then in the review"));
}

TEST_F(MeetingLiveBridgeTest, NotesTypedWhileRecordingReachTheRecordingAfterTheirPause)
{
    m_source.current = makeSession();
    m_source.setState(MeetingLiveSource::State::recording);
    const QString folder = *m_source.current->folderPath();
    m_model->setMeetingName(QStringLiteral("Budget review"));
    advance(0.5);
    m_model->setPrivateNotes(QStringLiteral("ask about the travel budget"));
    // That is 1.29 s after the name but only 0.79 s after the notes, and nothing has been written:
    // the pause is measured from the latest edit.
    advance(0.79);
    EXPECT_EQ(m_source.notesWrites, 0) << "one write per pause, not per keystroke";
    // At 0.81 s the pause is over, and a single write carries both the name and the notes.
    advance(0.02);
    ASSERT_TRUE(waitUntil([&] { return storedOf(folder).privateNotes == QString("ask about the travel budget"); }))
        << "the notes typed while recording never reached meta.json";
    EXPECT_EQ(storedOf(folder).title, "Budget review");
    EXPECT_EQ(m_source.notesWrites, 1);
    ASSERT_TRUE(writesDone());

    // Notes the user deletes are gone from the file as well.
    m_model->setPrivateNotes(QString());
    advance(0.81);
    // Emptied notes are stored as no value, not as an empty string.
    ASSERT_TRUE(waitUntil([&] { return !storedOf(folder).privateNotes.has_value(); }));
    ASSERT_TRUE(writesDone());
    EXPECT_FALSE(m_model->editsSaveError());

    // A write that cannot be stored is told in the window, and the next
    // stored one takes the message away.
    auto recording = std::exchange(m_source.current, nullptr);
    // With the current session taken out, the fake answers `false` to the write that follows this
    // edit.
    m_model->setPrivateNotes(QStringLiteral("nowhere to go"));
    advance(0.81);
    ASSERT_TRUE(waitUntil([&] { return m_model->editsSaveError().has_value(); }));
    // Declared before the pane that refers to it, so it is destroyed after the pane.
    velmomarkdown::LocalCommandBus bus;
    MeetingPrivateNotesPane pane(*m_model, bus);
    // The label can only count as visible inside a shown pane. The pane is made after the failure,
    // so it has to pick up an error that already exists.
    pane.show();
    const auto* line = pane.findChild<QLabel*>(QStringLiteral("meetingEditsSaveError"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    // The accessible name carries the full message, so a screen reader gets the same error as the
    // window shows.
    EXPECT_EQ(line->accessibleName(), *m_model->editsSaveError());
    m_source.current = recording;
    m_model->setPrivateNotes(QStringLiteral("stored again"));
    advance(0.81);
    // Success is posted to the main thread after the write, so the message does not vanish at once
    // and has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return !m_model->editsSaveError().has_value(); }));
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(waitUntil([&] { return storedOf(folder).privateNotes == QString("stored again"); }));
}

TEST_F(MeetingLiveBridgeTest, SummariesOfAnotherMeetingAreIgnoredAndOwnOnesApplied)
{
    recordAndStop(3);
    ASSERT_TRUE(finalized());
    // A second session stands for another meeting; a summary carries its session, which is how the
    // two can be told apart.
    auto other = makeSession();
    m_source.last = MeetingLiveSource::Final{other, {.title = "Other", .summaryBody = "- other", .succeeded = true}};
    emit m_source.lastSummaryChanged();
    EXPECT_TRUE(m_model->session().summaryBody.isEmpty());
    EXPECT_EQ(m_model->summaryStatus(), SummaryStatus::processing);

    // This partial names the session under review, so streaming starts, unlike with the final
    // summary above.
    m_source.partial = MeetingLiveSource::Partial{m_source.finished, QStringLiteral("- own point\n")};
    emit m_source.partialSummaryChanged();
    EXPECT_TRUE(m_model->isStreamingSummary());
    m_source.last = MeetingLiveSource::Final{
        m_source.finished, {.title = "Own", .summaryBody = "- own point\n- second", .succeeded = true}};
    emit m_source.lastSummaryChanged();
    // The text is revealed step by step on the manual clock, so each poll moves it by one interval
    // until streaming and the lock have ended.
    ASSERT_TRUE(waitUntil([&] {
        advance(MeetingViewModel::kRevealInterval);
        return !m_model->locked() && !m_model->isStreamingSummary();
    }));
    // The ready status follows the end of the reveal by a delay of its own, so the clock has to
    // move once more.
    advance(MeetingViewModel::kCompletionReadyDelay);
    EXPECT_EQ(m_model->session().summaryBody, "- own point\n- second");
    EXPECT_EQ(m_model->session().name, "Planning") << "the user's name stays";
    EXPECT_EQ(m_model->summaryStatus(), SummaryStatus::ready);
}

TEST_F(MeetingLiveBridgeTest, AFailedSummaryEndsProcessingQuietlyAndNamesAnUnnamedMeeting)
{
    // No start title is set, unlike in `recordAndStop`, so the meeting is unnamed and can take the
    // title of the failed summary.
    m_source.current = makeSession();
    m_source.setState(MeetingLiveSource::State::recording);
    m_source.setState(MeetingLiveSource::State::processing);
    advance(3);
    m_source.finished = m_source.current;
    saved(*m_source.finished);
    m_source.setState(MeetingLiveSource::State::idle);
    ASSERT_TRUE(finalized());
    m_source.last = MeetingLiveSource::Final{m_source.finished, {.title = "Fallback title", .succeeded = false}};
    emit m_source.lastSummaryChanged();
    EXPECT_EQ(m_model->summaryStatus(), SummaryStatus::ready);
    // The status turns ready even after a failure, but the completion pulse stays at zero, so
    // nothing announces a success.
    EXPECT_EQ(m_model->completionPulse(), 0);
    EXPECT_EQ(m_model->session().name, "Fallback title");
}

TEST_F(MeetingLiveBridgeTest, ClosingTheWindowDuringProcessingStopsThePreparationAndLeavesNoFile)
{
    OneShotEvent decoded;
    std::stop_token seenStop;
    const QString preparedFile = m_dir.filePath("meeting-playback-test.wav");
    // Assigning a new bridge directly would construct it while the old one still existed, leaving
    // two bridges on one model for a moment.
    m_bridge.reset();
    MeetingLiveBridge::Services services;
    services.history = &m_history;
    services.isWindowVisible = [] { return true; };
    services.isWindowFocused = [] { return true; };
    services.prepareAudio = [&](QString, std::stop_token stop) -> QCoro::Task<std::optional<MeetingPreparedAudio>> {
        // A copy of the token is kept so the test can see, from outside the preparation, whether a
        // stop was requested.
        seenStop = stop;
        QFile file(preparedFile); // the decoded file appears as it is written
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
        file.close();
        // The preparation stays suspended here with its file already on disk, so the window can
        // close in the middle of it.
        auto waiting = decoded.wait();
        co_await waiting;
        MeetingPreparedAudio audio;
        audio.path = preparedFile;
        audio.duration = 12;
        co_return audio;
    };
    m_bridge = std::make_unique<MeetingLiveBridge>(*m_model, m_source, manualTiming(), services);
    recordAndStop(0.5);
    // The file shows that the preparation has begun; closing earlier would leave nothing to stop.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(preparedFile); }));
    m_bridge->resetPlayback(); // the live window closes
    EXPECT_TRUE(seenStop.stop_requested());
    // The preparation pays no heed to the stop and still returns its audio, so the bridge has to
    // discard a late result and delete its file.
    decoded.set();
    // More than the minimum processing time passes, so the missing install is not merely a matter
    // of waiting.
    advance(5);
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(preparedFile); }));
    EXPECT_FALSE(m_bridge->audioFinalized()) << "nothing of the stale meeting is installed";
}

TEST_F(MeetingLiveBridgeTest, TheReviewTakesTheSessionsRecordAndARenameKeepsTheFinalTranscript)
{
    // Segment i runs from i to i + 1 seconds and the speakers alternate 0, 1, 0; three segments
    // stand for the checkpoint and nine for the final transcript, so the count tells which one a
    // record holds.
    auto segmentsOf = [](int count) {
        std::vector<RecordingSegment> segments;
        for (int i = 0; i < count; ++i)
            segments.push_back({.text = QString::number(i), .start = float(i), .end = float(i) + 1, .speaker = i % 2});
        return segments;
    };
    m_source.current = makeSession();
    m_source.setState(MeetingLiveSource::State::recording);
    m_source.setState(MeetingLiveSource::State::processing);
    advance(MeetingLiveBridge::kMinimumProcessing);
    m_source.finished = m_source.current;
    m_source.current.reset();
    RecordingSession& session = *m_source.finished;
    // Only the checkpoint names the speakers. The final transcript below comes with an empty list,
    // yet two speakers are expected at the end, so these names have to survive it.
    session.saveResult("checkpoint", segmentsOf(3), {{.name = "Ann", .number = 0}, {.name = "Bob", .number = 1}},
                       std::nullopt);
    saved(session);
    // The final transcript is still queued when the meeting turns idle.
    std::promise<void> release;
    auto released = release.get_future().share();
    // If an assertion ends the test early, the guard still releases the blocked write, so the
    // teardown does not wait for it forever.
    auto releasing = qScopeGuard([&] { release.set_value(); });
    // This update holds up the session's queue until the promise is set, so the nine segments
    // saved next stay behind it.
    session.updateMetadata([released](RecordingMetadata&) { released.wait(); });
    session.saveResult("final", segmentsOf(9), {}, std::nullopt);
    m_source.setState(MeetingLiveSource::State::idle);
    ASSERT_TRUE(m_model->reviewRecording().has_value());
    const QString folder = m_model->reviewRecording()->folderPath;

    // The rename is made before the nine segments can be stored, so it must change the name
    // without writing the older segments back.
    m_model->speakers().applySpeakerRename(Speaker{.index = 1, .name = "Bob"}, QStringLiteral("Bea"));
    // The guard is disarmed before the manual release, because setting a promise twice throws.
    releasing.dismiss();
    release.set_value();

    const auto shown = [&]() -> RecordingMetadata {
        // With no recording or no metadata yet, an empty record is returned, so the polling below
        // can ask at any time.
        return m_model->reviewRecording() && m_model->reviewRecording()->metadata
                   ? *m_model->reviewRecording()->metadata
                   : RecordingMetadata{};
    };
    ASSERT_TRUE(waitUntil([&] { return shown().segments.size() == 9u; }))
        << "the review shows " << shown().segments.size() << " segments";
    ASSERT_TRUE(waitUntil([&] { return m_model->writesInFlight() == 0 && !m_history.isBusy(); }));
    session.waitForWrites();
    // The window's copy, the session's record and the file must agree; checking one alone would
    // miss a stale copy elsewhere.
    for (const RecordingMetadata& record : {shown(), session.metadata(), storedOf(folder)}) {
        ASSERT_EQ(record.segments.size(), 9u) << "the final transcript was replaced";
        ASSERT_EQ(record.speakers.size(), 2u);
        EXPECT_EQ(record.speakers[1].name, "Bea");
    }
}

// The session's record is read while its writer is busy; a merge of two
// speakers made before the answer comes stays made in the window's copy, and
// a later rename reaches everyone it names, in the window and the record.
TEST_F(MeetingLiveBridgeTest, ASpeakerMergeMadeWhileTheRecordIsReadStaysMade)
{
    m_source.current = makeSession();
    m_source.setState(MeetingLiveSource::State::recording);
    m_source.setState(MeetingLiveSource::State::processing);
    advance(MeetingLiveBridge::kMinimumProcessing);
    m_source.finished = m_source.current;
    m_source.current.reset();
    RecordingSession& session = *m_source.finished;
    // The segments belong to Ann, Bob and Ann, so giving Bob the name Ann merges everyone into one
    // speaker.
    session.saveResult("Hello there Hi Ann Shall we start",
                       {{.text = "Hello there", .start = 0, .end = 1, .speaker = 0},
                        {.text = "Hi Ann", .start = 1, .end = 2, .speaker = 1},
                        {.text = "Shall we start", .start = 2, .end = 3, .speaker = 0}},
                       {{.name = "Ann", .number = 0}, {.name = "Bob", .number = 1}}, std::nullopt);
    saved(session);
    // The read the review asks for waits behind a write still running.
    std::promise<void> release;
    auto released = release.get_future().share();
    auto releasing = qScopeGuard([&] { release.set_value(); });
    // The writer is held here, so the record the review asks for can arrive only after the merge
    // below.
    session.updateMetadata([released](RecordingMetadata&) { released.wait(); });
    m_source.setState(MeetingLiveSource::State::idle);
    ASSERT_TRUE(m_model->reviewRecording().has_value());
    const QString folder = m_model->reviewRecording()->folderPath;

    // The new name already belongs to speaker 0, which turns this rename into a merge.
    m_model->speakers().applySpeakerRename(Speaker{.index = 1, .name = "Bob"}, QStringLiteral("Ann"));
    releasing.dismiss();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return m_model->writesInFlight() == 0 && !m_history.isBusy(); }));
    session.waitForWrites();
    // What the session answered has come.
    bool answered = false;
    // Posted once the session's writes are over, this marker lines up on the main thread behind
    // the answers already posted there.
    postToMain([&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered && m_model->writesInFlight() == 0; }));

    // Had the late record undone the merge, this rename would miss the middle segment and leave
    // "Anna,Bob,Anna".
    m_model->speakers().applySpeakerRename(Speaker{.index = 0, .name = "Ann"}, QStringLiteral("Anna"));
    ASSERT_TRUE(waitUntil([&] { return m_model->writesInFlight() == 0 && !m_history.isBusy(); }));
    session.waitForWrites();
    const auto namesOf = [](const RecordingMetadata& record) {
        QStringList names;
        for (const auto& segment : record.segments) {
            // A segment without a speaker, or with a number missing from the list, shows as "?",
            // so a lost link fails the comparison instead of being skipped.
            QString name = QStringLiteral("?");
            for (const auto& speaker : record.speakers)
                if (segment.speaker && speaker.number == *segment.speaker)
                    name = speaker.name;
            names << name;
        }
        return names.join(u',').toStdString();
    };
    const auto shownNames = [&] {
        const auto& shown = m_model->reviewRecording();
        return shown && shown->metadata ? namesOf(*shown->metadata) : std::string();
    };
    const std::string everyone = "Anna,Anna,Anna";
    ASSERT_TRUE(waitUntil([&] { return shownNames() == everyone; })) << "the window's copy: " << shownNames();
    EXPECT_EQ(namesOf(session.metadata()), everyone);
    EXPECT_EQ(namesOf(storedOf(folder)), everyone);
    // The rows on screen resolve their speakers through the model rather than the stored record,
    // so they are checked separately.
    for (const auto& block : m_model->session().segments)
        EXPECT_EQ(m_model->speakers().displayName(block.speaker), "Anna") << block.text.toStdString();
}

TEST_F(MeetingLiveBridgeTest, ANewBridgeTakesTheControllersCurrentState)
{
    m_bridge.reset();
    // The field is set directly rather than through `setState`, so no signal is sent: the new
    // bridge has to read everything while it is being made.
    m_source.currentState = MeetingLiveSource::State::recording;
    m_source.start = QStringLiteral("Already running");
    m_source.paused = true;
    m_source.muted = true;
    m_source.realtime = true;
    m_source.startedAt = QDateTime(QDate(2026, 12, 27), QTime(9, 0), utcZone());
    m_source.blocks = {block("said before the window opened", 0)};
    MeetingLiveBridge::Services services;
    services.history = &m_history;
    services.isWindowVisible = [] { return true; };
    services.isWindowFocused = [] { return true; };
    m_bridge = std::make_unique<MeetingLiveBridge>(*m_model, m_source, manualTiming(), services);
    // The checks follow without any signal or clock movement, so the whole state, transcript
    // included, must be in the model once the constructor returns.
    EXPECT_EQ(m_model->phase(), MeetingPhase::recording);
    EXPECT_EQ(m_model->session().name, "Already running");
    EXPECT_TRUE(m_model->isRecordingPaused());
    EXPECT_TRUE(m_model->micMuted());
    EXPECT_TRUE(m_model->usesRealtimeTranscription());
    EXPECT_EQ(m_model->recordingStartedAt(), m_source.startedAt);
    EXPECT_EQ(m_model->session().segments.size(), 1u);
}

TEST_F(MeetingLiveBridgeTest, TheSpeechBumpFollowsTheLevelOnlyInAFocusedRecordingWindow)
{
    m_source.setState(MeetingLiveSource::State::recording);
    struct Case {
        float level;
        double bump;
    };
    // The bump is three times the level, capped at 1: 0.1 gives 0.3, while 0.4 would give 1.2 and
    // 0.5 would give 1.5, so both end at 1.
    for (const auto& c : {Case{0.1f, 0.3}, Case{0.4f, 1.0}, Case{0.5f, 1.0}}) {
        m_source.level = c.level;
        emit m_source.inputLevelChanged();
        EXPECT_NEAR(m_model->waveform().speechBump(), c.bump, 1e-6) << c.level;
    }
    // This brings the bump back from the cap to 0.3, the value the small step below is measured
    // against.
    m_source.level = 0.1f;
    emit m_source.inputLevelChanged();
    m_source.level = 0.1033f; // 0.31: below the step that is published
    emit m_source.inputLevelChanged();
    EXPECT_NEAR(m_model->waveform().speechBump(), 0.3, 1e-6);
    // The level that follows would give 0.9 in a focused window; the bump staying at 0.3 shows
    // that the change was ignored.
    m_focused = false;
    m_source.level = 0.3f;
    emit m_source.inputLevelChanged();
    EXPECT_NEAR(m_model->waveform().speechBump(), 0.3, 1e-6);
}

} // namespace
} // namespace velm::test
