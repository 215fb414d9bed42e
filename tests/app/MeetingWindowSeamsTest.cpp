// The meeting windows as the rest of the application reaches them: the
// meeting controller's neighbours, meeting detection's ports and the
// Meetings page's "New recording", each on the real meeting controller with
// fake capture and a window that records what it is asked to do.
#include "app/ApplicationMeetingNeighbours.h"
#include "app/MeetingDetectionWiring.h"
#include "app/MeetingToastSlots.h"
#include "app/MeetingWindowsWiring.h"

#include "../meeting/MeetingManagerFixture.h"
#include "../ui/meeting/window/MeetingWindowFakes.h"
#include "cloud/CalendarService.h"
#include "history/HistoryManager.h"
#include "meeting/detection/MeetingSuggestions.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/MeetingViewsQuitParticipant.h"
#include "ui/meeting/window/MeetingRecordingWarnings.h"
#include "ui/meeting/window/MeetingReviewWindowController.h"
#include "ui/meeting/window/MeetingWindowController.h"
#include "ui/meetingtoasts/MeetingToastWindowController.h"
#include "util/UserDefaults.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace velm {
namespace {

class MeetingWindowSeamsTest : public MeetingManagerTest {
protected:
    void SetUp() override
    {
        MeetingManagerTest::SetUp();
        m_neighbours = &m_appNeighbours;
        MeetingWindowsWiring::Dependencies deps{manager(), m_center, m_quit};
        deps.history = &m_history;
        deps.makeSurface = [this](MeetingWindowsWiring::Kind, MeetingViewModel&, MeetingWindowDelegate& delegate) {
            auto made = std::make_unique<test::FakeMeetingWindow>(delegate);
            m_window = made.get();
            return made;
        };
        m_windows = std::make_unique<MeetingWindowsWiring>(std::move(deps));
        m_appNeighbours.attachWindows(m_windows.get());
    }
    void TearDown() override
    {
        m_windows.reset();
        // A finished meeting's last writes (the window's notes among them)
        // land before the database goes.
        for (const auto& session : m_sessions)
            session->waitForWrites();
        MeetingManagerTest::TearDown();
    }
    /// The meeting being recorded, kept until its writes are done.
    std::shared_ptr<RecordingSession> keepSession()
    {
        auto session = manager().session();
        if (session)
            m_sessions.push_back(session);
        return session;
    }

    /// The live window is up, showing `error` as its start error.
    ::testing::AssertionResult showsLiveWindowWithError(const std::optional<QString>& error)
    {
        if (!m_windows->hasLive() || !m_window || !m_window->isShown())
            return ::testing::AssertionFailure() << "the live window is not shown";
        if (!m_windows->isLiveWindowVisible())
            return ::testing::AssertionFailure() << "the live window is not published as visible";
        const MeetingViewModel* model = m_windows->live().viewModel();
        if (!model || model->startError() != error)
            return ::testing::AssertionFailure()
                   << "the start error is \""
                   << (model && model->startError() ? model->startError()->toStdString() : std::string("none")) << "\"";
        return ::testing::AssertionSuccess();
    }
    /// Ends the meeting being recorded, its last words "We agreed on the
    /// plan.", and waits until it has.
    bool endMeeting()
    {
        m_live.final = {QStringLiteral("We agreed on the plan."), {}};
        manager().stopMeeting();
        return test::waitUntil(
            [&] {
                m_scheduler.advance(0.01);
                return manager().state() == MeetingManager::State::idle;
            },
            20000);
    }
    void deliverSecond()
    {
        for (int block = 0; block < 10; ++block) {
            m_scheduler.advance(0.1);
            m_microphone.deliver(std::vector<float>(1600, 0.1f));
        }
    }
    bool advanceUntil(const std::function<bool()>& reached)
    {
        for (int step = 0; step < 2000 && !reached(); ++step) {
            m_scheduler.advance(0.01);
            QCoreApplication::processEvents();
        }
        return reached();
    }

    HistoryManager m_history{m_repository, m_center, m_writer, m_recordings};
    ApplicationMeetingNeighbours m_appNeighbours;
    MeetingViewsQuitParticipant m_quit;
    std::unique_ptr<MeetingWindowsWiring> m_windows;
    test::FakeMeetingWindow* m_window = nullptr;
    std::vector<std::shared_ptr<RecordingSession>> m_sessions;
};

TEST_F(MeetingWindowSeamsTest, AudioThatCannotBeWrittenShowsTheLiveWindowWithTheReason)
{
    ASSERT_TRUE(start());
    EXPECT_FALSE(m_windows->hasLive()) << "a meeting started elsewhere opens no window by itself";
    const auto session = keepSession();
    // Where the audio file goes stands a folder: the stream cannot open.
    // (A folder that vanishes is made again and the meeting goes on.)
    session->waitForWrites();
    ASSERT_TRUE(QDir(*session->folderPath()).mkpath(QStringLiteral("output.ogg")));
    deliverSecond();
    ASSERT_TRUE(test::waitUntil([&] { return manager().state() != MeetingManager::State::recording; }, 5000));
    EXPECT_TRUE(showsLiveWindowWithError(manager().statusMessage()));
    EXPECT_FALSE(manager().statusMessage().isEmpty());
    ASSERT_TRUE(waitForIdle());
    // The finished meeting does not take the reason away.
    EXPECT_TRUE(showsLiveWindowWithError(manager().statusMessage()));
}

TEST_F(MeetingWindowSeamsTest, AStartFromDetectionThatFailsShowsTheWindowWithTheReason)
{
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    const std::unique_ptr<CalendarService> noCalendar;
    MeetingToastSlots toasts;
    ApplicationMeetingSuggestionPorts ports(defaults, manager(), noCalendar, toasts, m_notices, m_windows.get());
    MeetingSuggestions suggestions({&ports});
    // The organisation does not allow meetings: the controller refuses and says why.
    m_policyAllows = false;
    MeetingDetectionSuggestion suggestion;
    suggestion.source = MeetingDetectionSuggestion::Source::appAudio;
    suggestion.suggestedTitle = QStringLiteral("Zoom meeting");
    bool done = false;
    bool started = true;
    [](MeetingSuggestions& suggestions, MeetingDetectionSuggestion suggestion, bool& done,
       bool& started) -> QCoro::Task<void> {
        auto starting = suggestions.startMeetingFromSuggestion(std::move(suggestion), false, true);
        started = co_await std::move(starting);
        done = true;
    }(suggestions, suggestion, done, started);
    ASSERT_TRUE(advanceUntil([&] { return done; }));
    EXPECT_FALSE(started);
    ASSERT_FALSE(manager().statusMessage().isEmpty());
    EXPECT_TRUE(showsLiveWindowWithError(manager().statusMessage()));
    EXPECT_TRUE(m_notices.shown.empty()) << "the window tells the reason, not a desktop notice";
}

TEST_F(MeetingWindowSeamsTest, NewRecordingShowsTheLiveWindowAndStartsTheMeeting)
{
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }))
        << manager().statusMessage().toStdString();
    EXPECT_TRUE(showsLiveWindowWithError(std::nullopt));
    // Asked again while it records: the same window, no second meeting.
    const auto session = keepSession();
    m_windows->showMeetingWindow(true);
    EXPECT_EQ(manager().session(), session);
    EXPECT_EQ(m_window->presents, 2);

    // Refused: the window says why.
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    m_policyAllows = false;
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return m_windows->live().viewModel()->startError().has_value(); }));
    EXPECT_TRUE(showsLiveWindowWithError(manager().statusMessage()));
}

TEST_F(MeetingWindowSeamsTest, LeavingTheRecordingDismissesThePromptToast)
{
    MeetingToastSlots toasts;
    m_appNeighbours.attachPromptToast(&toasts.prompt());
    ASSERT_TRUE(start());
    keepSession();
    toasts.prompt().showStarted(QStringLiteral("Zoom"), std::nullopt, {});
    ASSERT_TRUE(test::waitUntil([&] { return toasts.prompt().isPresenting(); }, 5000));
    deliverSecond();
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.prompt().isPresenting()) << "the toast stays while the meeting records";

    m_live.final = {QStringLiteral("Done."), {}};
    manager().stopMeeting();
    EXPECT_TRUE(test::waitUntil([&] { return !toasts.prompt().isPresenting(); }, 5000))
        << "the prompt toast stayed after the meeting stopped recording";
    ASSERT_TRUE(waitForIdle());
}

// While a dictation holds the microphone the meeting records none of the
// user's voice: its window says so for as long as the dictation holds it,
// from the start when the dictation was there first, and not after the end.
TEST_F(MeetingWindowSeamsTest, TheWindowSaysWhileADictationHoldsTheMicrophone)
{
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }));
    keepSession();
    const QString told =
        MeetingRecordingWarnings::configFor({MeetingRecordingFailure::Kind::microphoneWithDictation, {}}).title;
    const auto tells = [&] {
        QCoreApplication::processEvents();
        const auto& shown = m_windows->live().warnings().config();
        return shown && shown->title == told;
    };
    deliverSecond();
    EXPECT_FALSE(tells());
    m_registry.setDictationMicActive(true);
    ASSERT_TRUE(test::waitUntil(tells)) << "the window does not say the dictation has the microphone";
    deliverSecond();
    EXPECT_TRUE(tells()) << "taken away while the dictation still holds the microphone";
    m_registry.setDictationMicActive(false);
    ASSERT_TRUE(test::waitUntil([&] { return !tells(); })) << "the window still says so after the dictation";

    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    m_registry.setDictationMicActive(true);
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }));
    keepSession();
    ASSERT_TRUE(test::waitUntil(tells)) << "a meeting started during a dictation does not say so";
    manager().stopMeeting();
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(test::waitUntil([&] { return !tells(); })) << "still said once the meeting ended";
    m_registry.setDictationMicActive(false);
}

// What a full disk refused of a meeting waits in memory: the window says
// so, a Quit asks before losing it, recording or ended, and once the writes
// land the strips go and a Quit asks nothing.
TEST_F(MeetingWindowSeamsTest, WritesAFullDiskRefusedAreAskedForOnQuitAndTheirStripsGoOnceWritten)
{
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }));
    const auto session = keepSession();
    deliverSecond();
    MeetingViewModel& model = *m_windows->live().viewModel();
    const auto question = [&]() -> QMessageBox* {
        QCoreApplication::processEvents();
        const auto boxes = m_window->widget()->findChildren<QMessageBox*>();
        for (QMessageBox* box : boxes)
            if (box->isVisible())
                return box;
        return nullptr;
    };
    int quits = 0;
    const auto askQuitAndCancel = [&]() -> ::testing::AssertionResult {
        m_windows->requestQuit([&] { ++quits; });
        QMessageBox* box = nullptr;
        if (!test::waitUntil([&] { return (box = question()) != nullptr; }, 5000))
            return ::testing::AssertionFailure() << "nothing was asked";
        if (!box->informativeText().contains(QStringLiteral("loses")) && !box->text().contains(QStringLiteral("lose")))
            return ::testing::AssertionFailure() << "asked \"" << box->text().toStdString() << "\"";
        box->reject();
        if (!test::waitUntil([&] { return question() == nullptr; }, 5000))
            return ::testing::AssertionFailure() << "the question stayed";
        return ::testing::AssertionSuccess();
    };

    m_failMetadataWrites = true;
    model.setPrivateNotes(QStringLiteral("bravo heron"));
    ASSERT_TRUE(test::waitUntil([&] { return model.editsSaveError().has_value(); }, 10000));
    EXPECT_TRUE(askQuitAndCancel()) << "while it records";
    EXPECT_EQ(quits, 0);

    ASSERT_TRUE(endMeeting());
    const QString notSaved = MeetingRecordingWarnings::configFor({MeetingRecordingFailure::Kind::heldAtEnd, {}}).title;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto& shown = m_windows->live().warnings().config();
        return shown && shown->title == notSaved;
    })) << "the window still says the meeting goes on recording";
    EXPECT_TRUE(askQuitAndCancel()) << "once it ended";
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(manager().lastFinishedSession(), session);

    m_failMetadataWrites = false;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            m_scheduler.advance(0.5);
            return !manager().holdsRefusedWrites();
        },
        20000));
    ASSERT_TRUE(test::waitUntil([&] { return !model.editsSaveError() && !m_windows->live().warnings().config(); }))
        << (model.editsSaveError() ? model.editsSaveError()->toStdString() : std::string("the warning stays"));
    EXPECT_EQ(RecordingMetadataWriter::read(*session->folderPath()).privateNotes, QStringLiteral("bravo heron"));
    m_windows->requestQuit([&] { ++quits; });
    EXPECT_EQ(quits, 1) << "nothing is left to lose";
    EXPECT_EQ(question(), nullptr);
}

// Edits of an ended meeting that a full disk refused are kept by the
// meeting's own writer: once it writes them, every window that told of the
// refusal stops telling it, the review window of the meeting as well as the
// window that recorded it.
TEST_F(MeetingWindowSeamsTest, EditsAFullDiskRefusedInTheReviewOfAnEndedMeetingLoseTheirStripOnceWritten)
{
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }));
    const auto session = keepSession();
    deliverSecond();
    ASSERT_TRUE(endMeeting());
    session->waitForWrites();
    const QString folder = *session->folderPath();
    ASSERT_TRUE(test::waitUntil([&] { return m_windows->live().viewModel()->reviewRecording().has_value(); }));

    // The windows' edits wait on the clock, the meeting's retries on the scheduler.
    const auto settles = [&](const std::function<bool()>& reached) {
        return test::waitUntil(
            [&] {
                m_scheduler.advance(0.01);
                return reached();
            },
            20000);
    };
    // Opened from the Meetings page, the ended meeting is its own window.
    m_windows->showReview(Recording::fromMetadata(folder, RecordingMetadataWriter::read(folder)));
    ASSERT_EQ(m_windows->review().window(), nullptr);
    MeetingViewModel& review = *m_windows->live().viewModel();
    m_failMetadataWrites = true;
    review.setPrivateNotes(QStringLiteral("kestrel in the review"));
    ASSERT_TRUE(settles([&] { return review.editsSaveError().has_value(); }))
        << "stored: " << RecordingMetadataWriter::read(folder).privateNotes.value_or("none").toStdString();

    m_failMetadataWrites = false;
    ASSERT_TRUE(settles([&] { return !manager().holdsRefusedWrites(); }));
    EXPECT_TRUE(settles([&] { return !review.editsSaveError(); }))
        << review.editsSaveError().value_or(QStringLiteral("none")).toStdString();
    EXPECT_EQ(RecordingMetadataWriter::read(folder).privateNotes, QStringLiteral("kestrel in the review"));
}

// A meeting's row, found by a search or not, while its ended window is open
// raises that window with what the search found: one window, one set of
// notes, where a review beside it had its typing refused and lost at close.
TEST_F(MeetingWindowSeamsTest, TheRowOfAnEndedMeetingRaisesItsOpenWindowWithWhatTheSearchFound)
{
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }));
    test::FakeMeetingWindow* liveWindow = m_window;
    const auto session = keepSession();
    deliverSecond();
    ASSERT_TRUE(endMeeting());
    session->waitForWrites();
    const QString folder = *session->folderPath();
    MeetingViewModel& ended = *m_windows->live().viewModel();
    ASSERT_TRUE(test::waitUntil([&] { return ended.reviewRecording().has_value(); }));
    liveWindow->miniaturize();

    for (const QString& search : {QStringLiteral("plan"), QString()}) {
        SCOPED_TRACE(search.isEmpty() ? "a row" : "a search result");
        const int activations = liveWindow->activations + liveWindow->presents;
        m_windows->showReview(Recording::fromFolder(folder), search);
        EXPECT_EQ(m_windows->review().window(), nullptr) << "a second window of the meeting";
        EXPECT_TRUE(liveWindow->isShown());
        EXPECT_GT(liveWindow->activations + liveWindow->presents, activations);
        EXPECT_EQ(ended.foundWords(), QStringLiteral("plan"));
    }

    ended.setPrivateNotes(QStringLiteral("heron by the reeds"));
    bool flushed = false;
    QCoro::connect(ended.flushSummaryWrites(), &ended, [&] { flushed = true; });
    ASSERT_TRUE(test::waitUntil([&] {
        m_scheduler.advance(0.01);
        return flushed;
    }));
    EXPECT_EQ(RecordingMetadataWriter::read(folder).privateNotes, QStringLiteral("heron by the reeds"));
    EXPECT_FALSE(ended.editsSaveError().has_value());
}

// Typing of the ended window that another view's store refused (both
// changed the private notes) is asked about at its close and at a Quit,
// over that window: "Save mine" stores it in the other's place before the
// Quit goes on.
TEST_F(MeetingWindowSeamsTest, AQuitAsksAboutTypingAnotherViewsStoreRefusedAndStoresItWhenKept)
{
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }));
    test::FakeMeetingWindow* liveWindow = m_window;
    const auto session = keepSession();
    deliverSecond();
    ASSERT_TRUE(endMeeting());
    session->waitForWrites();
    const QString folder = *session->folderPath();
    MeetingViewModel& ended = *m_windows->live().viewModel();
    ASSERT_TRUE(test::waitUntil([&] { return ended.reviewRecording().has_value(); }));
    const auto settled = [&](QCoro::Task<void> task) {
        bool done = false;
        QCoro::connect(std::move(task), &ended, [&] { done = true; });
        return test::waitUntil([&] {
            m_scheduler.advance(0.01);
            return done;
        });
    };

    ended.setPrivateNotes(QStringLiteral("typed here"));
    std::optional<bool> theirs;
    QCoro::connect(m_history.updateMeetingMetadata(
                       Recording::fromFolder(folder),
                       [](RecordingMetadata& metadata) { metadata.privateNotes = QStringLiteral("their notes"); }),
                   &ended, [&](bool stored) { theirs = stored; });
    ASSERT_TRUE(test::waitUntil([&] { return theirs.has_value(); }));
    ASSERT_TRUE(settled(ended.flushSummaryWrites()));
    ASSERT_TRUE(ended.holdsRefusedTyping());

    // Its close asks too; Cancel keeps the window and the typing.
    EXPECT_FALSE(liveWindow->userClose()) << "the ended window closed without asking";
    ASSERT_TRUE(m_windows->live().refusedTypingQuestion().isAsking());
    m_windows->live().refusedTypingQuestion().box()->reject();
    ASSERT_TRUE(test::waitUntil([&] { return !m_windows->live().refusedTypingQuestion().isAsking(); }));
    EXPECT_TRUE(liveWindow->isShown());
    EXPECT_EQ(ended.session().privateNotes, QStringLiteral("typed here"));
    ASSERT_TRUE(ended.holdsRefusedTyping());

    int quits = 0;
    m_windows->requestQuit([&] { ++quits; });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QMessageBox* shown : liveWindow->widget()->findChildren<QMessageBox*>())
            box = shown->isVisible() ? shown : box;
        return box != nullptr;
    })) << "the Quit asked nothing";
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(box->text(), QStringLiteral("Keep what you typed here?"));
    QAbstractButton* keep = nullptr;
    for (QAbstractButton* button : box->buttons())
        keep = button->text() == QStringLiteral("Save mine") ? button : keep;
    ASSERT_NE(keep, nullptr);
    keep->click();
    EXPECT_EQ(quits, 1) << "the Quit did not go on once answered";
    ASSERT_TRUE(settled(ended.flushSummaryWrites()));
    EXPECT_EQ(RecordingMetadataWriter::read(folder).privateNotes, QStringLiteral("typed here"));
    EXPECT_FALSE(ended.holdsRefusedTyping());
}

// Once the window of an ended meeting is closed it is gone, and the
// meeting comes back whole from the Meetings page: its transcript and the
// notes typed while it recorded. The next meeting records in a window of
// its own that shows nothing of the first.
TEST_F(MeetingWindowSeamsTest, AnEndedMeetingsClosedWindowIsGoneAndTheMeetingReopensWhole)
{
    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }));
    test::FakeMeetingWindow* liveWindow = m_window;
    const auto session = keepSession();
    deliverSecond();
    m_windows->live().viewModel()->setPrivateNotes(QStringLiteral("osprey over the lake"));
    RecordingSegment said;
    said.start = 0;
    said.end = 1;
    said.text = QStringLiteral("We agreed on the plan.");
    m_live.final = {said.text, {said}};
    manager().stopMeeting();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            m_scheduler.advance(0.01);
            return manager().state() == MeetingManager::State::idle;
        },
        20000));
    session->waitForWrites();
    const QString folder = *session->folderPath();
    ASSERT_TRUE(test::waitUntil([&] { return m_windows->live().viewModel()->reviewRecording().has_value(); }));

    ASSERT_TRUE(liveWindow->userClose());
    EXPECT_EQ(m_windows->live().window(), nullptr) << "the ended meeting's window is kept";
    EXPECT_TRUE(m_windows->live().viewModel()->session().segments.empty());
    EXPECT_TRUE(m_windows->live().viewModel()->session().privateNotes.isEmpty());

    m_windows->showReview(Recording::fromFolder(folder));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            m_scheduler.advance(0.01);
            return !m_windows->review().isLoading();
        },
        20000));
    const MeetingSession& reopened = m_windows->review().viewModel()->session();
    ASSERT_FALSE(reopened.segments.empty());
    EXPECT_TRUE(reopened.segments.front().text.contains(QStringLiteral("We agreed on the plan.")));
    EXPECT_EQ(reopened.privateNotes, QStringLiteral("osprey over the lake"));
    ASSERT_NE(m_windows->review().window(), nullptr);
    m_windows->review().window()->closeDirectly();

    m_windows->showMeetingWindow(true);
    ASSERT_TRUE(advanceUntil([&] { return manager().state() == MeetingManager::State::recording; }));
    keepSession();
    ASSERT_NE(m_windows->live().window(), nullptr);
    EXPECT_TRUE(m_windows->live().isWindowVisible());
    EXPECT_TRUE(m_windows->live().viewModel()->session().privateNotes.isEmpty());
    manager().stopMeeting();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            m_scheduler.advance(0.01);
            return manager().state() == MeetingManager::State::idle;
        },
        20000));
}

} // namespace
} // namespace velm
