// The live meeting window's controller through its window-delegate side:
// when the window may close, the published flags, the discard and deletion
// closes, and the keyboard focus handed back.
#include "ui/meeting/window/MeetingWindowController.h"

#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/window/MeetingPanelWindow.h"
#include "ui/meeting/window/MeetingRecordingWarnings.h"
#include "ui/meeting/window/MeetingWarningBanner.h"
#include "ui/meeting/window/MeetingWindowView.h"

#include "../../kit/ManualScheduler.h"
#include "MeetingWindowFakes.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

using State = MeetingLiveSource::State;

// Fixture that builds one controller over scripted session, bus, clock and focus fakes. A test
// sets up the fakes first, then reaches the controller through controller() or model(), which
// create it on first use. Resetting m_controller and calling controller() again gives a fresh
// controller, model and window over the same fakes, which keep their state, so a test must put
// those back itself.
class MeetingWindowControllerTest : public ::testing::Test {
protected:
    // The logger is shared by the whole process, so its sinks are replaced for one test and
    // emptied in TearDown. Otherwise lines from later tests would still reach this fixture's
    // capture.
    void SetUp() override { Logger::shared().setSinks({m_log}); }
    void TearDown() override { Logger::shared().setSinks({}); }

    // Creates the controller on the first call and returns the same one until m_controller is
    // reset. What is copied into the dependencies is fixed by that first call; what is read
    // through a lambda can still change afterwards.
    MeetingWindowController& controller()
    {
        if (!m_controller) {
            MeetingWindowController::Dependencies deps{m_session, m_bus};
            deps.frontmost = &m_frontmost;
            deps.activation = &m_activation;
            // Copied by value, so a test that wants false must set the member before it first
            // calls controller() or model().
            deps.canActivateOthers = m_canActivateOthers;
            // Read on each call, unlike canActivateOthers, so a test can switch the application to
            // inactive while a window is already open.
            deps.isApplicationActive = [this] { return m_active; };
            deps.ownProcess = kOwnProcess;
            deps.makeViewModel = [this] {
                // Counts how often the controller asks for a model. A count of 1 after closing and
                // showing again proves that the model outlives the window.
                ++m_modelsMade;
                // The scheduler and the time source are the same manual clock, so one
                // m_clock.advance() moves both the timers and the current time, and neither moves
                // by itself.
                return std::make_unique<MeetingViewModel>(true, false,
                                                          MeetingTiming{m_clock, [this] { return m_clock.now(); }},
                                                          MeetingViewModelServices{nullptr, nullptr, &m_controls});
            };
            // The returned unique_ptr hands the window to the controller. The fixture keeps just a
            // raw pointer to it, in m_panel or m_window depending on the branch, and each new
            // window overwrites that pointer.
            deps.makeWindow = [this](MeetingViewModel& model,
                                     MeetingWindowDelegate& delegate) -> std::unique_ptr<MeetingWindowSurface> {
                // Looked at when a window is made, not when the controller is built, so it has to
                // be set before the first showMeetingWindow().
                if (m_realWindow) {
                    // The real content, its warning the controller's.
                    MeetingPanelWindow::Options options;
                    // One fixed 1440 by 900 screen and a fixed pointer position keep the window's
                    // placement independent of the display the tests run on.
                    options.screens = [] {
                        return QList<ScreenArea>{{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900)}};
                    };
                    options.pointer = [] { return QPoint(100, 100); };
                    auto window = MeetingWindowView::makeWindow(model, delegate, options, [this](MeetingPanelWindow&) {
                        MeetingWindowView::Dependencies content;
                        content.split.reduceMotion = true;
                        // m_controller is filled in only after the controller's constructor has
                        // returned. This dereference therefore relies on windows being made later,
                        // by showMeetingWindow(), and would hit a null pointer if the constructor
                        // made one itself.
                        content.warnings = &m_controller->warnings();
                        return content;
                    });
                    m_panel = window.get();
                    return window;
                }
                // The fake gets the controller as its delegate, so userClose() can put the
                // question of closing to the real rules and report the answer.
                auto window = std::make_unique<test::FakeMeetingWindow>(delegate);
                m_window = window.get();
                return window;
            };
            m_controller = std::make_unique<MeetingWindowController>(deps);
        }
        return *m_controller;
    }
    // Builds the controller if there is none yet. The address it yields is also compared before
    // and after a close to show that the model is the same object.
    MeetingViewModel& model() { return *controller().viewModel(); }
    /// A saved meeting shown in the live window, its folder on disk.
    Recording showSavedMeeting()
    {
        // The folder has to exist because a deletion is judged partly by whether the shown
        // meeting's folder is still on disk. mkpath also succeeds when the folder is already
        // there, so this can be called repeatedly.
        QDir().mkpath(m_folder);
        Recording recording;
        // Each call makes a new identifier for the same folder, so a test that posts a deletion
        // must use the recording returned here.
        recording.id = QUuid::createUuid();
        recording.folderPath = m_folder;
        model().setReviewRecording(recording);
        return recording;
    }

    static constexpr qint32 kOwnProcess = 4242;
    std::shared_ptr<test::CapturedLogLines> m_log = std::make_shared<test::CapturedLogLines>();
    test::TempDir m_dir;
    // Initialised from m_dir, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    QString m_folder = m_dir.filePath("recordings/1714554000");
    test::ManualScheduler m_clock;
    NotificationCenter m_bus;
    test::ScriptedMeetingSession m_session;
    test::CountingLiveControls m_controls;
    test::ScriptedFrontmost m_frontmost;
    test::RecordingActivation m_activation;
    bool m_active = true;
    bool m_canActivateOthers = true;
    int m_modelsMade = 0;
    test::FakeMeetingWindow* m_window = nullptr;
    bool m_realWindow = false;
    MeetingPanelWindow* m_panel = nullptr;
    // Declared last so that it is destroyed first. The controller and its window hold references
    // and pointers to the session, bus, clock and fakes above, which must still exist while it is
    // torn down.
    std::unique_ptr<MeetingWindowController> m_controller;
};

// Each failure the recording meeting tells shows in the live window, in its
// own words and with the reason given, until "OK" takes it away; it covers
// nothing, so what the user types goes on into the private notes.
TEST_F(MeetingWindowControllerTest, TheRecordingMeetingsFailuresShowInTheWindowsWarning)
{
    using Kind = MeetingRecordingFailure::Kind;
    m_realWindow = true;
    m_session.setState(State::recording);
    // Told before the window is made: it shows when the window comes.
    controller();
    // The controller has to exist by now: a Qt signal emitted before anything is connected to it
    // is lost, not kept for later listeners.
    emit m_session.recordingFailed({Kind::microphoneLost, {}});
    // The controller holds the warning itself, with no window yet, and that is how the banner can
    // show it once the window is made.
    ASSERT_TRUE(test::waitUntil([&] { return controller().warnings().config().has_value(); }));
    controller().showMeetingWindow(false);
    ASSERT_NE(m_panel, nullptr);
    auto* content = qobject_cast<MeetingWindowView*>(m_panel->content());
    ASSERT_NE(content, nullptr);
    MeetingWarningBanner* banner = content->warningBanner();
    ASSERT_NE(banner, nullptr) << "the live window hosts no warning";
    ASSERT_TRUE(test::waitUntil([&] { return banner->isVisible(); }));
    banner->okButton()->click();
    // Pressing "OK" clears the warning at once, so this is checked without waiting. The banner's
    // disappearance is waited for separately.
    EXPECT_FALSE(controller().warnings().config().has_value());
    EXPECT_TRUE(test::waitUntil([&] { return !banner->isVisible(); }));
    // A set collapses equal titles, so it reaches four entries only if the four kinds are all
    // worded differently.
    QSet<QString> titles;
    for (const Kind kind :
         {Kind::microphoneLost, Kind::audioNotSaved, Kind::chunkNotTranscribed, Kind::notesNotSaved}) {
        const MeetingRecordingFailure failure{kind, QStringLiteral("No space left on device")};
        const WarningConfig expected = MeetingRecordingWarnings::configFor(failure);
        emit m_session.recordingFailed(failure);
        // Visibility alone would not tell this failure's banner from the one before it, so the
        // title is part of the condition.
        ASSERT_TRUE(test::waitUntil([&] {
            return banner->isVisible() && banner->titleLabel()->text() == expected.title;
        })) << int(kind);
        EXPECT_FALSE(expected.title.isEmpty());
        titles.insert(expected.title);
        // These two kinds must quote the reason they were given, both in the built text and in the
        // banner. For the other two the title alone is compared.
        if (kind == Kind::chunkNotTranscribed || kind == Kind::notesNotSaved) {
            EXPECT_TRUE(expected.message.contains(failure.detail)) << expected.message.toStdString();
            EXPECT_TRUE(banner->messageLabel()->text().contains(failure.detail));
        }
        // Each round dismisses its own warning, so the next kind starts from an empty one.
        banner->okButton()->click();
        EXPECT_FALSE(controller().warnings().config().has_value());
    }
    EXPECT_EQ(titles.size(), 4) << "each failure says what happened";

    auto* notesPane = content->findChild<MeetingPrivateNotesPane*>();
    ASSERT_NE(notesPane, nullptr) << "the recording window shows no private notes";
    // The meeting records and its notes are open for typing.
    model().setPhase(MeetingPhase::recording);
    // The editor becomes writable once the meeting is in its recording phase and the notes are
    // unlocked. Without the wait below, keys sent too early would meet a read-only field and be
    // dropped.
    model().setLocked(false);
    MarkdownTextEdit& notes = notesPane->notesEditor().editor().textEdit();
    ASSERT_TRUE(test::waitUntil([&] { return !notes.isReadOnly(); }));
    // Focus is given before the failure arrives, so the banner appears while the user is already
    // in the notes.
    notes.setFocus(Qt::OtherFocusReason);
    emit m_session.recordingFailed({Kind::chunkNotTranscribed, QStringLiteral("The answer was refused.")});
    ASSERT_TRUE(test::waitUntil([&] { return banner->isVisible(); }));
    QTest::keyClicks(&notes, QStringLiteral("typed on"));
    // Return and Space are the keys that could press a button instead of reaching the text. Here
    // they must end up as a line break and a blank: "typed on", Return, Space, "still" gives
    // "typed on\n still".
    QTest::keyClick(&notes, Qt::Key_Return);
    QTest::keyClick(&notes, Qt::Key_Space);
    QTest::keyClicks(&notes, QStringLiteral("still"));
    EXPECT_TRUE(test::waitUntil([&] { return notes.toPlainText().contains(QStringLiteral("typed on\n still")); }))
        << notes.toPlainText().toStdString();
    // Typing must not dismiss the warning either: it stays until "OK" is pressed, opens no modal
    // window and leaves the session recording.
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(m_session.state(), State::recording);
}

// Idle sleep the system would not hold off is told in the window's own
// warning strip: the program's font and colours, not a notification server's.
TEST_F(MeetingWindowControllerTest, TheSleepNoticeShowsInTheWindowsOwnLook)
{
    m_realWindow = true;
    m_session.setState(State::recording);
    controller().showMeetingWindow(false);
    ASSERT_NE(m_panel, nullptr);
    auto* content = qobject_cast<MeetingWindowView*>(m_panel->content());
    ASSERT_NE(content, nullptr);
    MeetingWarningBanner* banner = content->warningBanner();
    ASSERT_NE(banner, nullptr);
    emit m_session.recordingFailed({MeetingRecordingFailure::Kind::sleepNotHeldOff, {}});
    ASSERT_TRUE(test::waitUntil([&] {
        return banner->isVisible() &&
               banner->titleLabel()->text() == QStringLiteral("Your computer may sleep during this meeting");
    }));
    EXPECT_FALSE(banner->messageLabel()->text().isEmpty());
    // Font families and the text colour are compared with the application's and the content's own
    // values, not with fixed ones, so the check holds under whatever theme the tests run with.
    EXPECT_EQ(banner->titleLabel()->font().family(), QApplication::font().family());
    EXPECT_EQ(banner->messageLabel()->font().family(), QApplication::font().family());
    EXPECT_EQ(banner->messageLabel()->palette().color(QPalette::WindowText),
              content->palette().color(QPalette::WindowText));
}

// A warning of writes the disk refused goes once they land, as after the
// meeting's end once there is room: it would say what is no longer true.
TEST_F(MeetingWindowControllerTest, AWarningOfRefusedWritesGoesOnceTheyLand)
{
    using Kind = MeetingRecordingFailure::Kind;
    m_session.setState(State::recording);
    controller();
    emit m_session.recordingFailed({Kind::notesNotSaved, QStringLiteral("No space left on device")});
    ASSERT_TRUE(test::waitUntil([&] { return controller().warnings().config().has_value(); }));
    // Copied out because the warning may be replaced or cleared below. The copy lets the later
    // check tell "still the same warning" from "some warning".
    const QString shown = controller().warnings().config()->title;
    // The expected title is built without a reason, which shows that the reason does not enter the
    // title.
    EXPECT_EQ(shown, MeetingRecordingWarnings::configFor({Kind::notesNotSaved, {}}).title);
    // Something else landing leaves it.
    emit m_session.recordingFailureResolved(Kind::audioHeld);
    ASSERT_TRUE(controller().warnings().config().has_value());
    EXPECT_EQ(controller().warnings().config()->title, shown);
    m_session.setState(State::idle);
    // The session is already idle here, so a resolution must still be listened for after the
    // meeting has ended.
    emit m_session.recordingFailureResolved(Kind::notesNotSaved);
    EXPECT_FALSE(controller().warnings().config().has_value()) << "still says the meeting could not be saved";
}

// A meeting that ends while the disk still refuses its writes no longer
// "goes on recording": its window says it is not saved yet, until every
// write held has landed.
TEST_F(MeetingWindowControllerTest, AfterTheEndTheWarningOfHeldWritesSaysTheMeetingIsNotSavedYet)
{
    using Kind = MeetingRecordingFailure::Kind;
    m_realWindow = true;
    m_session.setState(State::recording);
    controller().showMeetingWindow(false);
    ASSERT_NE(m_panel, nullptr);
    auto* content = qobject_cast<MeetingWindowView*>(m_panel->content());
    ASSERT_NE(content, nullptr);
    MeetingWarningBanner* banner = content->warningBanner();
    ASSERT_NE(banner, nullptr);
    const QString full = QStringLiteral("No space left on device");
    const QString recordingTitle = MeetingRecordingWarnings::configFor({Kind::audioHeld, full}).title;
    const QString endedTitle = MeetingRecordingWarnings::configFor({Kind::heldAtEnd, {}}).title;
    // Precondition for the rest: if both titles were equal, waiting for the ended title would
    // succeed at once and prove nothing.
    ASSERT_NE(recordingTitle, endedTitle);
    const QString copy = m_dir.filePath("held-meetings/1714554000");
    // Two kinds of writes are reported as refused, so two resolutions are needed before the
    // warning may go. Both name the same copy, and the message must say where it is.
    emit m_session.recordingFailed({Kind::notesNotSaved, full, copy});
    emit m_session.recordingFailed({Kind::audioHeld, full, copy});
    ASSERT_TRUE(test::waitUntil([&] { return banner->isVisible() && banner->titleLabel()->text() == recordingTitle; }));
    EXPECT_TRUE(banner->messageLabel()->text().contains(copy)) << "it says where the copy is";

    // No heldAtEnd failure is emitted anywhere here. The change of state alone must turn the
    // warning already shown into the one for an ended meeting.
    m_session.setState(State::processing);
    ASSERT_TRUE(test::waitUntil([&] { return banner->isVisible() && banner->titleLabel()->text() == endedTitle; }))
        << banner->titleLabel()->text().toStdString();
    EXPECT_FALSE(banner->messageLabel()->text().contains(QStringLiteral("goes on recording")));
    EXPECT_TRUE(banner->messageLabel()->text().contains(QStringLiteral("in memory")) &&
                banner->messageLabel()->text().contains(copy))
        << "it says where what was refused is kept: " << banner->messageLabel()->text().toStdString();
    // Without a copy, memory is all there is.
    for (const Kind kind : {Kind::notesNotSaved, Kind::audioHeld, Kind::heldAtEnd})
        EXPECT_TRUE(MeetingRecordingWarnings::configFor({kind, full}).message.contains(QStringLiteral("in memory")))
            << int(kind);
    // The audio lands; the notes still wait.
    emit m_session.recordingFailureResolved(Kind::audioHeld);
    m_session.setState(State::idle);
    // That something does not change cannot be waited for, so pending events are run once before
    // checking that the warning is still there.
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller().warnings().config().has_value());
    // One of the two kinds has landed and the session has gone from processing to idle, yet the
    // notes are still held, so the ended wording stays.
    EXPECT_EQ(controller().warnings().config()->title, endedTitle);
    // The last held kind lands, and the warning is cleared at once, with the banner following.
    emit m_session.recordingFailureResolved(Kind::notesNotSaved);
    EXPECT_FALSE(controller().warnings().config().has_value());
    EXPECT_TRUE(test::waitUntil([&] { return !banner->isVisible(); }));

    // A meeting that ends with nothing held keeps the warning it shows.
    m_session.setState(State::recording);
    // A lost microphone is not a held write, and both held kinds were resolved above. Going idle
    // must therefore neither reword nor clear this warning.
    const QString silence = MeetingRecordingWarnings::configFor({Kind::microphoneLost, {}}).title;
    emit m_session.recordingFailed({Kind::microphoneLost, {}});
    ASSERT_TRUE(test::waitUntil([&] { return banner->isVisible() && banner->titleLabel()->text() == silence; }));
    m_session.setState(State::idle);
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller().warnings().config().has_value());
    EXPECT_EQ(controller().warnings().config()->title, silence);
}

// The strip under the notes that says they could not be saved goes once the
// recording's writer has written them after all.
TEST_F(MeetingWindowControllerTest, TheNotesStripGoesOnceTheRefusedRecordIsWritten)
{
    using Kind = MeetingRecordingFailure::Kind;
    m_session.setState(State::recording);
    controller().showMeetingWindow(false);
    MeetingEditsWriter& edits = model().editsWriter();
    // Counts finished write attempts. The first wait needs more than 0 and the second more than 1,
    // so the second cannot be satisfied by the first attempt.
    int settled = 0;
    QObject::connect(&edits, &MeetingEditsWriter::writesSettled, &edits, [&] { ++settled; });
    // The save function answers false immediately, which makes the writer record a save error. It
    // goes on answering false, so nothing but the session's signal can clear the strip later.
    edits.editLive(QStringLiteral("meeting"),
                   [](const MeetingNotesDraft&, std::function<void(bool)> done) { done(false); },
                   {QStringLiteral("Budget"), QStringLiteral("bravo heron"), {}});
    // Edits are written after a quiet period measured on the manual clock. Without this step past
    // the debounce time no save would be tried and the wait below would run out.
    m_clock.advance(MeetingEditsWriter::kDebounce + 0.1);
    ASSERT_TRUE(test::waitUntil([&] { return settled > 0; }));
    ASSERT_TRUE(model().editsSaveError().has_value());
    // Another write landing says nothing of the notes.
    emit m_session.recordingFailureResolved(Kind::audioHeld);
    EXPECT_TRUE(model().editsSaveError().has_value());
    // Names the notes, so the strip goes although the model's own writer has not saved
    // successfully.
    emit m_session.recordingFailureResolved(Kind::notesNotSaved);
    EXPECT_FALSE(model().editsSaveError().has_value());

    // The window shows another saved meeting: its strip is not the session's to take away.
    showSavedMeeting();
    edits.editLive(QStringLiteral("meeting"),
                   [](const MeetingNotesDraft&, std::function<void(bool)> done) { done(false); },
                   {QStringLiteral("Budget"), QStringLiteral("bravo heron, plover"), {}});
    m_clock.advance(MeetingEditsWriter::kDebounce + 0.1);
    ASSERT_TRUE(test::waitUntil([&] { return settled > 1; }));
    ASSERT_TRUE(model().editsSaveError().has_value());
    emit m_session.recordingFailureResolved(Kind::notesNotSaved);
    // The same signal that cleared the strip above is ignored here, because the model now shows a
    // saved meeting and the error belongs to that one.
    EXPECT_TRUE(model().editsSaveError().has_value());
}

// The session's state is weighed before the window's phase. Processing refuses to close whatever
// is shown, and idle closes whatever is shown. While recording, the phase decides: the recording
// view asks for confirmation, and review or idle minimises instead.
TEST_F(MeetingWindowControllerTest, CloseRulesFollowTheMeetingAndTheWindowsPhase)
{
    // Expected results of one press on close. confirmationRequests is the increase of the model's
    // counter, closes is the answer to the window, and resets means the meeting's name has been
    // emptied.
    struct Case {
        const char* name;
        State state;
        MeetingPhase phase;
        int confirmationRequests;
        bool closes;
        bool minimises;
        bool resets;
    };
    const Case cases[] = {
        {"recording: asks to stop", State::recording, MeetingPhase::recording, 1, false, false, false},
        {"recording, window shows notes: minimises", State::recording, MeetingPhase::review, 0, false, true, false},
        {"recording, window idle: minimises", State::recording, MeetingPhase::idle, 0, false, true, false},
        {"processing: nothing", State::processing, MeetingPhase::recording, 0, false, false, false},
        {"processing, window shows notes: nothing", State::processing, MeetingPhase::review, 0, false, false, false},
        {"idle, notes shown: closes and resets", State::idle, MeetingPhase::review, 0, true, false, true},
        {"idle, idle window: closes", State::idle, MeetingPhase::idle, 0, true, false, true},
    };
    for (const Case& c : cases) {
        // A new controller brings a new window and model, so counters and phase from the previous
        // row cannot leak into this one.
        m_controller.reset();
        // The window is first shown with an idle session, and the state under test is set
        // afterwards, so every row starts from the same point.
        m_session.current = State::idle;
        controller().showMeetingWindow(false);
        m_session.current = c.state;
        model().setPhase(c.phase);
        // A marker for the reset: the name is empty afterwards if the model was reset and still
        // "Weekly" if it was not.
        model().setMeetingName(QStringLiteral("Weekly"));
        const int before = model().stopConfirmationRequest();

        // The press itself happens inside this check, so it has to come before the others, which
        // read what it left behind.
        EXPECT_EQ(m_window->userClose(), c.closes) << c.name;
        EXPECT_EQ(model().stopConfirmationRequest() - before, c.confirmationRequests) << c.name;
        EXPECT_EQ(m_window->miniaturizes, c.minimises ? 1 : 0) << c.name;
        EXPECT_EQ(model().session().name.isEmpty(), c.resets) << c.name;
        // The window stays visible exactly when it was neither closed nor minimised, as in the
        // first row, where the user still has to confirm.
        EXPECT_EQ(controller().isWindowVisible(), !c.closes && !c.minimises) << c.name;
    }
    // Each press while recording asks once more.
    m_controller.reset();
    controller().showMeetingWindow(false);
    m_session.current = State::recording;
    model().setPhase(MeetingPhase::recording);
    // The model is new, so its counter runs 1, 2, 3 with the presses. A request that was merely a
    // flag would not be noticed the second time.
    for (int press = 1; press <= 3; ++press) {
        EXPECT_FALSE(m_window->userClose());
        EXPECT_EQ(model().stopConfirmationRequest(), press);
    }
}

// Closing drops an idle meeting's window but not its model. The argument of showMeetingWindow()
// asks for a fresh meeting, which is started only if none is recording or being processed.
TEST_F(MeetingWindowControllerTest, ShowingAgainKeepsTheModelAndOnlyFreshStartsAMeeting)
{
    controller().showMeetingWindow(false);
    test::FakeMeetingWindow* first = m_window;
    MeetingViewModel* firstModel = &model();
    EXPECT_TRUE(controller().isWindowVisible());
    EXPECT_TRUE(controller().isWindowFocused());
    EXPECT_EQ(first->focusClears, 1) << "no field holds the keyboard when it first shows";
    EXPECT_EQ(first->activations, 0) << "shown in front, the keyboard left where it is";
    EXPECT_EQ(m_controls.starts, 0);

    ASSERT_TRUE(first->userClose());
    EXPECT_FALSE(controller().isWindowVisible());
    controller().showMeetingWindow(true);
    EXPECT_NE(m_window, first) << "the closed window of an idle meeting is not kept";
    EXPECT_EQ(m_window->focusClears, 1);
    EXPECT_EQ(&model(), firstModel);
    EXPECT_EQ(m_modelsMade, 1);
    ASSERT_TRUE(test::waitUntil([&] { return m_controls.starts == 1; }));

    // Fresh while a meeting records or is processed starts nothing.
    for (const State state : {State::recording, State::processing}) {
        m_session.current = state;
        model().setPhase(MeetingPhase::recording);
        controller().showMeetingWindow(true);
        // Gives a start that was merely queued the chance to run, so that an unchanged count of 1
        // means something. The phase is checked as well, since a fresh request must not reset a
        // meeting under way.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_controls.starts, 1);
        EXPECT_EQ(model().phase(), MeetingPhase::recording);
    }
    // Fresh after a finished meeting: reset first, then a new one.
    m_session.current = State::idle;
    model().setPhase(MeetingPhase::review);
    model().setMeetingName(QStringLiteral("Finished"));
    controller().showMeetingWindow(true);
    ASSERT_TRUE(test::waitUntil([&] { return m_controls.starts == 2; }));
    EXPECT_TRUE(model().session().name.isEmpty());
}

// What an ended meeting's review drew and held goes with its window once
// it is closed: every widget of it is deleted, the live model stays, and
// the next meeting gets a window of its own.
// A window closed while a meeting records is only hidden.
TEST_F(MeetingWindowControllerTest, AnEndedMeetingsWindowIsFreedOnCloseAndTheNextMeetingMakesItsOwn)
{
    m_realWindow = true;
    // Taken before any window exists. After the close the count must come back to exactly this
    // number, so one widget left behind, even a hidden one, is enough to fail.
    const qsizetype widgetsBefore = QApplication::allWidgets().size();
    controller().showMeetingWindow(false);
    ASSERT_NE(m_panel, nullptr);
    // A QPointer becomes null when its object is destroyed, which a raw m_panel would not show.
    // That makes the deletion observable without touching freed memory.
    QPointer<MeetingPanelWindow> ended = m_panel;
    // Title, summary and two segments give the review something to draw, so the close has real
    // content to free and not just an empty window.
    RecordingMetadata metadata;
    metadata.kind = RecordingKind::meeting;
    metadata.duration = 60000;
    metadata.title = QStringLiteral("Planning");
    metadata.llmResult = QStringLiteral("- first point");
    metadata.segments = {{.text = "Hello there", .start = 0, .end = 4, .speaker = 0},
                         {.text = "Shall we start", .start = 10, .end = 14, .speaker = 0}};
    QDir().mkpath(m_folder);
    model().loadReviewRecording(Recording::fromMetadata(m_folder, metadata));
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::allWidgets().size() > widgetsBefore; }));
    MeetingViewModel* liveModel = &model();

    ended->close(); // the window manager's close key
    EXPECT_FALSE(controller().isWindowVisible());
    // The controller lets go of the window at once, while the deletion may come later through the
    // event loop, hence the wait that follows.
    EXPECT_EQ(controller().window(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return ended.isNull(); })) << "the ended meeting's window is kept alive";
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore) << "widgets of the closed window are left";
    EXPECT_EQ(&model(), liveModel);
    // The model stays alive but must give up the review it held, otherwise the ended meeting's
    // data would remain in memory with it.
    EXPECT_FALSE(model().reviewRecording().has_value());
    EXPECT_TRUE(model().session().segments.empty());

    controller().showMeetingWindow(true);
    ASSERT_NE(m_panel, nullptr);
    QPointer<MeetingPanelWindow> next = m_panel;
    EXPECT_NE(controller().window(), nullptr);
    EXPECT_TRUE(controller().isWindowVisible());
    EXPECT_EQ(m_modelsMade, 1);
    ASSERT_TRUE(test::waitUntil([&] { return m_controls.starts == 1; }));
    EXPECT_NE(qobject_cast<MeetingWindowView*>(next->content()), nullptr);

    // Closed while the next meeting records: only hidden, kept for its end.
    m_session.setState(State::recording);
    // With the session recording and the window's phase idle, a close request minimises. In the
    // recording phase it would ask to stop instead and the window would not be hidden.
    model().setPhase(MeetingPhase::idle);
    next->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(next.isNull());
    EXPECT_EQ(controller().window(), next.data());
    m_session.setState(State::idle);
}

// Calls the controller's delegate methods directly, playing the window system, and follows the
// visible, focused and modal flags through each change.
TEST_F(MeetingWindowControllerTest, FlagsFollowTheWindowAndItsDialogues)
{
    controller().showMeetingWindow(false);
    MeetingWindowController& c = controller();
    c.windowDidResignKey();
    EXPECT_FALSE(c.isWindowFocused());
    c.windowDidBecomeKey();
    EXPECT_TRUE(c.isWindowFocused());

    c.setModalPresented(true);
    EXPECT_TRUE(c.isModalPresented());
    // The order matters: the window loses the keyboard while the dialogue is up, and taking the
    // dialogue away must set the focused flag again without another windowDidBecomeKey().
    c.windowDidResignKey();
    c.setModalPresented(false);
    EXPECT_FALSE(c.isModalPresented());
    EXPECT_TRUE(c.isWindowFocused()) << "the window has the keyboard again once the dialogue is gone";

    m_window->miniaturize();
    EXPECT_FALSE(c.isWindowVisible());
    EXPECT_FALSE(c.isWindowFocused());
    // Set before the window is restored, so the window already reports having the keyboard when
    // the controller looks.
    m_window->key = true;
    m_window->deminiaturize();
    EXPECT_TRUE(c.isWindowVisible());
    EXPECT_TRUE(c.isWindowFocused());

    // The dialogue is still marked as presented when the window closes. The close has to clear
    // that flag too, or the next window would start out as if a dialogue covered it.
    c.setModalPresented(true);
    m_session.current = State::idle;
    ASSERT_TRUE(m_window->userClose());
    EXPECT_FALSE(c.isWindowVisible());
    EXPECT_FALSE(c.isWindowFocused());
    EXPECT_FALSE(c.isModalPresented());
}

// A discard closes the window directly, without the close rules that would ask for confirmation
// while recording. It is heeded from showing until closing, and again after the next showing.
TEST_F(MeetingWindowControllerTest, ADiscardedMeetingClosesTheWindowWhileItIsOpenOnly)
{
    controller().showMeetingWindow(false);
    m_session.current = State::recording;
    model().setPhase(MeetingPhase::recording);
    m_bus.post(QString(notifications::meetingDiscarded));
    EXPECT_EQ(m_window->closes, 1) << "closed even though a meeting is still under way";
    EXPECT_FALSE(controller().isWindowVisible());
    m_bus.post(QString(notifications::meetingDiscarded));
    EXPECT_EQ(m_window->closes, 1) << "a closed window hears no more discards";
    controller().showMeetingWindow(false);
    m_bus.post(QString(notifications::meetingDiscarded));
    // The count goes from 1 to 2 on the same window: the session still says recording, so the
    // closed window was kept and shown again.
    EXPECT_EQ(m_window->closes, 2);
}

// The window closes if the posted object names the shown meeting, alone or in a list, or if the
// shown meeting's folder no longer exists. An unrelated or missing identifier is not enough while
// the folder is there.
TEST_F(MeetingWindowControllerTest, ADeletionClosesTheWindowShowingThatMeeting)
{
    struct Case {
        const char* name;
        bool folderGone;
        // A function and not a fixed value, because the shown meeting's identifier is created anew
        // for each row.
        std::function<QVariant(const QUuid& shown)> object;
        bool closes;
    };
    const QUuid other = QUuid::createUuid();
    const Case cases[] = {
        {"its identifier", false, [](const QUuid& id) { return QVariant::fromValue(id); }, true},
        {"a list holding it", false,
         [&](const QUuid& id) {
             return QVariant::fromValue(QList<QUuid>{other, id});
         },
         true},
        {"another identifier", false, [&](const QUuid&) { return QVariant::fromValue(other); }, false},
        {"another identifier, its folder gone", true, [&](const QUuid&) { return QVariant::fromValue(other); }, true},
        {"no object", false, [](const QUuid&) { return QVariant(); }, false},
        {"no object, its folder gone", true, [](const QUuid&) { return QVariant(); }, true},
    };
    for (const Case& c : cases) {
        m_controller.reset();
        controller().showMeetingWindow(false);
        // Also makes the folder again after a row that removed it, so each row begins with the
        // meeting on disk.
        const Recording shown = showSavedMeeting();
        if (c.folderGone)
            QDir(m_folder).removeRecursively();
        m_bus.post(QString(notifications::recordingDeleted), c.object(shown.id));
        EXPECT_EQ(m_window->closes, c.closes ? 1 : 0) << c.name;
    }
    // Nothing saved shown: a deletion never closes the live window.
    m_controller.reset();
    controller().showMeetingWindow(false);
    QDir(m_folder).removeRecursively();
    m_bus.post(QString(notifications::recordingDeleted));
    EXPECT_EQ(m_window->closes, 0);
}

// The application in front is remembered when the window is shown and activated again when it
// closes. The record is dropped if this application is no longer active by then, and is not made
// at all if it was itself in front.
TEST_F(MeetingWindowControllerTest, TheFocusGoesBackToTheApplicationTheUserCameFrom)
{
    const RunningApplication editor{.processIdentifier = 77, .windowIdentifier = 0x1200007, .localizedName = "Editor"};
    // Must be set before the window is shown, since that is when the controller looks at what is
    // in front.
    m_frontmost.front = editor;
    controller().showMeetingWindow(false);
    ASSERT_TRUE(controller().applicationToRestore());
    m_session.current = State::idle;
    ASSERT_TRUE(m_window->userClose());
    EXPECT_FALSE(controller().applicationToRestore()) << "forgotten as it is handed back";
    ASSERT_TRUE(test::waitUntil([&] { return m_activation.activated.size() == 1; }));
    EXPECT_EQ(m_activation.activated.first(), editor);

    // Closed while another application is active: the record is dropped.
    controller().showMeetingWindow(false);
    // The user has already moved to another application, so handing the focus back would pull them
    // away from it. The record goes and nothing is activated.
    m_active = false;
    ASSERT_TRUE(m_window->userClose());
    EXPECT_FALSE(controller().applicationToRestore());

    // This application in front: nothing recorded, nothing handed back.
    m_active = true;
    // The process identifier matches the controller's own, and that is what makes it count as this
    // application.
    m_frontmost.front = RunningApplication{.processIdentifier = kOwnProcess, .localizedName = "Velmorandine"};
    controller().showMeetingWindow(false);
    EXPECT_FALSE(controller().applicationToRestore());
    m_window->miniaturize();
    QCoreApplication::processEvents();
    // Still the single activation from the first close, so neither the close while inactive nor
    // this minimising added one.
    EXPECT_EQ(m_activation.activated.size(), 1);
}

// Minimising hands the focus back just as closing does. Two rounds of showing and minimising make
// the hand-back due twice, but the explanation must be logged once, not on each attempt.
TEST_F(MeetingWindowControllerTest, WhereNoApplicationMayActivateAnotherTheHandBackIsLogged)
{
    // Has to come before the first controller() call, which copies the value.
    m_canActivateOthers = false;
    m_frontmost.front = RunningApplication{.processIdentifier = 77, .localizedName = "Editor"};
    controller().showMeetingWindow(false);
    m_window->miniaturize();
    controller().showMeetingWindow(false);
    m_window->miniaturize();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_activation.activated.isEmpty());
    EXPECT_EQ(m_log->count("keyboard focus is not handed back"), 1) << "said once";
}

// An edit of the private notes counts as typing for less than five seconds on the manual clock,
// and not at all while the notes are locked or a saved meeting is shown.
TEST_F(MeetingWindowControllerTest, TypingInThePrivateNotesCountsForFiveSeconds)
{
    controller().showMeetingWindow(false);
    EXPECT_FALSE(controller().isEditingPrivateNotes());
    model().setPrivateNotes(QStringLiteral("ask about the budget"));
    m_clock.advance(4.9);
    EXPECT_TRUE(controller().isEditingPrivateNotes());
    // The end is exclusive: 4.9 seconds after the edit still counts, and 4.9 + 0.1 = 5.0 does not.
    m_clock.advance(0.1);
    EXPECT_FALSE(controller().isEditingPrivateNotes());

    // A second edit starts the five seconds anew. The clock is not moved from here on, so the lock
    // and then the saved meeting, not elapsed time, are what turn the answer to false.
    model().setPrivateNotes(QStringLiteral("ask about the budget twice"));
    model().setLocked(true);
    EXPECT_FALSE(controller().isEditingPrivateNotes()) << "locked notes";
    model().setLocked(false);
    showSavedMeeting();
    EXPECT_FALSE(controller().isEditingPrivateNotes()) << "a saved meeting";
}

} // namespace
} // namespace velm
