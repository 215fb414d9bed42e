/*
 * Drives ApplicationWindows against fake agent sessions, in-memory defaults and a clock that moves
 * only by hand, and checks which windows get built, shown, reused, forgotten or reopened. The
 * fixture hands the windows callbacks that read its plain members, so a test changes the
 * surroundings by setting a flag and then makes a request or an activation. Requests do their work
 * in the event loop, so the tests spin it before looking at a window, while the delayed reopening
 * of the settings also needs the clock to advance. The last test needs no fixture: it runs a
 * static decision function over a table of window pairs.
 */
#include "app/ApplicationWindows.h"
#include "WindowFakes.h"
#include "dictation/ApplicationState.h"
#include "support/EventLoop.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/windows/FloatingPanel.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

// Members are built in the order they stand and destroyed in reverse. The windows come last
// because they are given references and pointers to the members above them, so a new member they
// depend on belongs above them too.
struct ApplicationWindowsTest : ::testing::Test {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    FakeAgentSessions agents;
    // One shared log for the pill and rehearsal callbacks, so that a test can check their order
    // against each other and not just their number.
    QStringList calls;
    QStringList downloadViews;
    int settingsPresented = 0;
    bool meetingVisible = false;
    bool openPanel = false;
    bool recordingViewEnabled = true;
    /// The paster is still typing or pasting a dictation's text.
    bool pasting = false;
    // Kept for the tests alone: the windows get the time through linkActivated. The activation
    // table reads it to tell whether a case involved a link.
    std::optional<QDateTime> lastLink;
    /// A link reaches the windows as the link handler's signal does.
    void linkArrived(const QDateTime& at)
    {
        lastLink = at;
        windows->linkActivated(at);
    }
    void agentLinkArrived(const QDateTime& at)
    {
        // An agent's link is an ordinary link first, so the windows hear of the same moment twice,
        // in this order.
        linkArrived(at);
        windows->agentLinkActivated(at);
    }
    // Filled when the settings view is built. Calling it before the settings window exists would
    // throw, as the function is still empty.
    std::function<void()> settingsClose;
    /// The reopen's delay passes only when a test advances it.
    test::ManualScheduler clock;
    std::unique_ptr<ApplicationWindows> windows;

    // The activation table also calls this for each of its cases. The windows are then made anew,
    // while the defaults, the bus and the flags carry over unless the test resets them.
    void SetUp() override
    {
        bus.addObserver(QStringLiteral("settingsPresented"), nullptr,
                        [this](const Notification&) { ++settingsPresented; });
        // Only two views are supplied. The others stay empty, which is why the onboarding window
        // is expected to hold a placeholder.
        ApplicationWindows::Views views;
        // The label's parent is the window, so it is deleted with the window and nobody else has
        // to own it.
        views.settings = [this](QWidget* window, std::function<void()> close) {
            settingsClose = std::move(close);
            return new QLabel(QStringLiteral("settings"), window);
        };
        views.modelDownload = [this](QWidget* window, const QString& id) {
            downloadViews << id;
            return new QLabel(id, window);
        };
        ApplicationWindows::Dependencies around;
        // The agent sessions and the scheduler go in as raw pointers to fixture members, which
        // therefore have to outlive the windows.
        around.recording.agentSessions = &agents;
        around.recording.showRecorderPill = [this] { calls << "pill show"; };
        around.recording.hideRecorderPill = [this] { calls << "pill hide"; };
        around.endOnboardingShortcutRehearsal = [this] { calls << "rehearsal end"; };
        // These read the member at each call and not once at setup, so a test may flip a flag at
        // any time.
        around.recordingViewEnabled = [this] { return recordingViewEnabled; };
        around.meetingWindowVisible = [this] { return meetingVisible; };
        around.openPanelShown = [this] { return openPanel; };
        around.scheduler = &clock;
        around.pasteInFlight = [this] { return pasting; };
        windows = std::make_unique<ApplicationWindows>(state, defaults, bus, std::move(views), std::move(around));
    }

    // Drops the windows while everything they point to is still alive, and leaves the fixture
    // ready for another SetUp.
    void TearDown() override { windows.reset(); }
};

} // namespace

TEST_F(ApplicationWindowsTest, TheSettingsWindowIsBuiltOncePlacedOnceAndAnnounced)
{
    EXPECT_TRUE(windows->allWindowsClosed());
    windows->showSettingsWindow();
    EXPECT_EQ(windows->settingsWindow(), nullptr); // the work runs on a later turn
    spinFor(20);
    NormalWindow* settings = windows->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->objectName(), "SettingsWindow");
    EXPECT_EQ(settings->size(), QSize(750, 500));
    EXPECT_EQ(settings->minimumSize(), QSize(750, 400));
    EXPECT_NE(settings->findChild<QLabel*>(), nullptr);
    // One pixel of tolerance covers integer halving. On a screen 1365 wide starting at 0, a window
    // of 750 placed at 615 / 2 = 307 has its centre at 681, while the screen's is 682.
    EXPECT_NEAR(settings->geometry().center().x(), QGuiApplication::primaryScreen()->availableGeometry().center().x(),
                1);
    EXPECT_EQ(settingsPresented, 1);
    EXPECT_FALSE(windows->allWindowsClosed());

    // The view's own close action closes its window; the next show keeps where the user put it.
    settings->move(10, 20);
    settingsClose();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(windows->allWindowsClosed());
    windows->showSettingsWindow();
    spinFor(20);
    // The same pointer shows that closing only hid the settings window. A download or debug window
    // is deleted instead.
    EXPECT_EQ(windows->settingsWindow(), settings);
    EXPECT_EQ(settings->pos(), QPoint(10, 20));
    // Every presentation is announced, also that of a window which already existed.
    EXPECT_EQ(settingsPresented, 2);
}

TEST_F(ApplicationWindowsTest, OnlyTheSettingsWindowRefusesToBeMaximised)
{
    windows->showSettingsWindow();
    windows->showModelDownloadWindow(QStringLiteral("m"));
    spinFor(20);
    NormalWindow& settings = *windows->settingsWindow();
    EXPECT_FALSE(windows->windowShouldZoom(settings));
    EXPECT_FALSE(settings.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Taking the button away does not stop a state set from code or by the desktop, so the refusal
    // has to hold here as well.
    settings.setWindowState(Qt::WindowMaximized);
    EXPECT_FALSE(settings.windowState().testFlag(Qt::WindowMaximized));

    NormalWindow& download = *windows->downloadWindow();
    EXPECT_TRUE(windows->windowShouldZoom(download));
    download.setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(download.windowState().testFlag(Qt::WindowMaximized));
}

// Follows one onboarding from opening to closing. The recording window has to be on screen first,
// or its disappearance would prove nothing.
TEST_F(ApplicationWindowsTest, TheOnboardingsPracticeKeepsTheRecordingWindowAwayUntilItCloses)
{
    windows->presentRecordingView();
    spinFor(20);
    ASSERT_TRUE(windows->recording().window()->isVisible());

    windows->showOnboarding();
    spinFor(20);
    NormalWindow* onboarding = windows->onboardingWindow();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_EQ(onboarding->size(), QSize(480, 600));
    EXPECT_TRUE(onboarding->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NE(onboarding->findChild<QWidget*>(QStringLiteral("placeholder")), nullptr);
    EXPECT_TRUE(state.isOnboardingPresented);
    // Opening the onboarding takes down both forms of the recorder, the window and the pill, and
    // the state's visibility flag has to follow.
    EXPECT_FALSE(windows->recording().window()->isVisible());
    EXPECT_FALSE(state.isRecordingWindowVisible);
    EXPECT_EQ(calls, QStringList{"pill hide"});

    // While its practice shows the recording, the onboarding keeps the window away.
    state.isOnboardingPracticeShown = true;
    windows->presentRecordingView();
    spinFor(20);
    EXPECT_FALSE(windows->recording().window()->isVisible());
    // Any other dictation during the onboarding shows what records.
    state.isOnboardingPracticeShown = false;
    windows->presentRecordingView();
    EXPECT_TRUE(waitUntil([&] { return windows->recording().window()->isVisible(); }));
    // Closed here so that the onboarding is the last window left and the final allWindowsClosed
    // can hold.
    windows->closeRecordingWindow();
    windows->showOnboarding(); // already on screen: brought forward, not built again
    spinFor(20);
    EXPECT_EQ(windows->onboardingWindow(), onboarding);

    // Closed with the mini recorder chosen: the pill comes back.
    state.setIsMinimized(true);
    onboarding->close();
    EXPECT_FALSE(state.isOnboardingPresented);
    // The rehearsal ends before the pill returns. The single "pill hide" also shows that the
    // second showOnboarding did not run the opening steps again.
    EXPECT_EQ(calls, QStringList({"pill hide", "rehearsal end", "pill show"}));
    EXPECT_TRUE(windows->allWindowsClosed());
}

TEST_F(ApplicationWindowsTest, EveryDownloadRequestOpensItsOwnWindowWhichRemembersItsFrame)
{
    windows->showModelDownloadWindow(QStringLiteral("first"));
    windows->showModelDownloadWindow(QStringLiteral("second"));
    spinFor(20);
    EXPECT_EQ(downloadViews, QStringList({"first", "second"}));
    // A guarded pointer, because the window is deleted after closing and a plain one would dangle
    // at the isNull check below.
    QPointer<NormalWindow> second = windows->downloadWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->findChild<QLabel*>()->text(), "second");
    EXPECT_EQ(second->size(), QSize(750, 900));
    // downloadWindow() gives the latest window only, so both are counted among the application's
    // top-level widgets by name and visibility.
    const auto open = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(open.begin(), open.end(),
                            [](QWidget* w) { return w->objectName() == "DownloadWindow" && w->isVisible(); }),
              2);

    // Differs from the initial 750 by 900 in place and size, so the third window can only have
    // this frame by remembering it.
    second->setGeometry(40, 50, 600, 500);
    second->close();
    // The deletion is deferred, so the pointer turns null only after the event loop has run.
    spinFor(20);
    EXPECT_TRUE(second.isNull());              // rebuilt on every request
    EXPECT_FALSE(windows->allWindowsClosed()); // the first is still open
    windows->showModelDownloadWindow(QStringLiteral("third"));
    spinFor(20);
    EXPECT_EQ(windows->downloadWindow()->geometry(), QRect(40, 50, 600, 500));
}

TEST_F(ApplicationWindowsTest, TheDebugWindowSitsAtTheRightEdgeAndIsForgottenWhenClosed)
{
    windows->openDebugWindow();
    spinFor(20);
    QPointer<NormalWindow> debug = windows->debugWindow();
    ASSERT_NE(debug, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Leaves 20 pixels at the right: on a screen 1920 wide starting at 0 the window ends at 1900.
    // The full screen geometry counts here, not the available area used for the settings.
    EXPECT_EQ(debug->x() + debug->width(), screen.x() + screen.width() - 20);
    EXPECT_NEAR(debug->geometry().center().y(), screen.center().y(), 1);
    EXPECT_TRUE(debug->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    windows->openDebugWindow();
    spinFor(20);
    EXPECT_EQ(windows->debugWindow(), debug.data());

    debug->close();
    // Forgotten at once, although the object itself lives until the loop spins. An open request in
    // between must not find the dying window.
    EXPECT_EQ(windows->debugWindow(), nullptr);
    spinFor(20);
    EXPECT_TRUE(debug.isNull());
    windows->openDebugWindow();
    spinFor(20);
    ASSERT_NE(windows->debugWindow(), nullptr);
    EXPECT_TRUE(windows->debugWindow()->isVisible());
}

TEST_F(ApplicationWindowsTest, AWindowClosedJustBeforeTheEndGoesWithTheWindowsNotAfterTheServices)
{
    // At quit the debug window closes and the services go next, before any
    // deferred deletion runs: its view must not outlive them.
    windows->openDebugWindow();
    spinFor(20);
    QPointer<NormalWindow> debug = windows->debugWindow();
    ASSERT_NE(debug, nullptr);
    debug->close();
    // Confirms that the deletion is still pending. Spinning the loop before the reset would delete
    // the window early and leave the test without a subject.
    ASSERT_FALSE(debug.isNull());
    windows.reset();
    EXPECT_TRUE(debug.isNull());
}

// Each case starts from a state in which the settings would reopen and changes one thing, so a
// failure points to that one condition.
TEST_F(ApplicationWindowsTest, ActivationWithEveryWindowClosedReopensTheSettingsUnlessSomethingElseAccountsForIt)
{
    struct Case {
        const char* name;
        std::function<void(ApplicationWindowsTest&)> arrange;
        bool reopens;
    };
    const QList<Case> cases{
        {"idle", [](ApplicationWindowsTest&) {}, true},
        {"onboarding not completed",
         [](ApplicationWindowsTest& t) { t.defaults.setValue("completedOnboarding", false); }, false},
        {"no taskbar presence", [](ApplicationWindowsTest& t) { t.defaults.setValue("showApplicationInDock", false); },
         false},
        {"file picker open", [](ApplicationWindowsTest& t) { t.openPanel = true; }, false},
        {"meeting window", [](ApplicationWindowsTest& t) { t.meetingVisible = true; }, false},
        {"link just now", [](ApplicationWindowsTest& t) { t.linkArrived(QDateTime::currentDateTimeUtc()); }, false},
        {"link 3 s ago", [](ApplicationWindowsTest& t) { t.linkArrived(QDateTime::currentDateTimeUtc().addSecs(-3)); },
         true},
        {"agent request coming", [](ApplicationWindowsTest& t) { t.agents.activationPending = true; }, false},
        {"agent session", [](ApplicationWindowsTest& t) { t.agents.active = QStringList{"s"}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether an activation is the first after launch is remembered by the windows, so each
        // case needs new ones.
        TearDown();
        agents = FakeAgentSessions();
        openPanel = meetingVisible = false;
        lastLink.reset();
        defaults.setValue("completedOnboarding", true);
        // Removed and not set to true, so the idle case also covers the default, which has to
        // count as present.
        defaults.remove("showApplicationInDock");
        SetUp();
        // Runs after SetUp because the link cases call into the windows.
        c.arrange(*this);
        windows->applicationWillBecomeActive();
        // Holds for the idle case alone, the only one that reopens without a link. Advancing 0.6
        // passes the whole delay, so a reopening wrongly scheduled by the first activation would
        // show.
        if (c.reopens && !lastLink) {
            clock.advance(0.6); // the first activation after launch never reopens
            EXPECT_EQ(windows->settingsWindow(), nullptr);
        }
        // Activated through the application's state, as the desktop does.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Two steps of 0.3 lie on either side of the half-second delay: at 0.3 nothing may have
        // happened, at 0.6 the check has run.
        clock.advance(0.3);
        EXPECT_EQ(windows->settingsWindow(), nullptr); // half a second later
        clock.advance(0.3);
        if (c.reopens) {
            // The clock only fires the check. The window itself is made on a later turn of the
            // event loop, so this waits in real time.
            EXPECT_TRUE(waitUntil([&] { return windows->settingsWindow() != nullptr; }));
        } else {
            spinFor(50); // a window being made would show by now
            EXPECT_EQ(windows->settingsWindow(), nullptr);
        }
    }
}

TEST_F(ApplicationWindowsTest, AnOpenWindowOrAWindowShownMeanwhileStopsTheReopen)
{
    defaults.setValue("completedOnboarding", true);
    windows->applicationWillBecomeActive();
    windows->openDebugWindow();
    spinFor(20);
    windows->applicationWillBecomeActive(); // a window is open: nothing scheduled
    // An activation is counted even when an open window keeps it from scheduling anything.
    EXPECT_GE(windows->activationCount(), 2);
    windows->debugWindow()->close();
    EXPECT_TRUE(windows->allWindowsClosed());

    windows->applicationWillBecomeActive();
    EXPECT_EQ(windows->activationCount(), 1); // reset by the scheduled check
    // Comes after the activation has scheduled its check and before the delay ends, so the check
    // has to look at the windows again when it fires.
    windows->presentRecordingView();          // a dictation starts meanwhile
    clock.advance(0.7);
    EXPECT_EQ(windows->settingsWindow(), nullptr);
}

TEST_F(ApplicationWindowsTest, ALinkForTheAgentTakesTheSettingsWindowOutOfTheWay)
{
    windows->showSettingsWindow();
    spinFor(20);
    agentLinkArrived(QDateTime::currentDateTimeUtc());
    state.setDisplayState(ApplicationState::DisplayState::agentPendingSend);
    windows->prepareChatSurfaceMeasurement();
    spinFor(20);
    EXPECT_FALSE(windows->settingsWindow()->isVisible());
    EXPECT_TRUE(windows->recording().window()->isVisible());

    windows->showSettingsWindow();
    spinFor(20);
    // Three seconds is too old for the link to account for the request, so the settings window
    // stays. Link ages are measured in real time, not on the manual clock.
    agentLinkArrived(QDateTime::currentDateTimeUtc().addSecs(-3));
    windows->prepareChatSurfaceMeasurement();
    spinFor(20);
    EXPECT_TRUE(windows->settingsWindow()->isVisible());

    // The settings link that just opened the window is not the agent's: a
    // request shown a moment later leaves the window the user is reading.
    linkArrived(QDateTime::currentDateTimeUtc());
    windows->prepareChatSurfaceMeasurement();
    spinFor(20);
    EXPECT_TRUE(windows->settingsWindow()->isVisible());
}

// A long text typed key by key (characters the layout lacks go through the
// clipboard one paste at a time) outlasts any fixed time after the
// completion: our windows keep off the field's focus for as long as the
// paster is busy, and take it again once it is done.
TEST_F(ApplicationWindowsTest, NoWindowOfOursTakesTheFocusWhileTheTextIsStillBeingTyped)
{
    state.setRecordingState(RecordingState::complete);
    // At 5.5 seconds the completion alone no longer blocks, as the second expectation shows, so
    // the first can fail only through the paster.
    state.lastCompletionTime = QDateTime::currentDateTimeUtc().addMSecs(-5500);
    pasting = true;
    EXPECT_FALSE(windows->activationGuard().mayActivate()) << "a window shown now would take the field's focus";
    pasting = false;
    EXPECT_TRUE(windows->activationGuard().mayActivate());
    // Just after the completion the paste may not have started yet.
    state.lastCompletionTime = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(windows->activationGuard().mayActivate());
}

// A window shown at launch takes the keyboard only while the user is still
// where they were when the application started. A window that names no
// process (Tk's, some bare X clients') is still another window.
TEST(ApplicationWindowsMovedOnTest, AnotherProgramsWindowIsMovingOnWhetherOrNotItNamesItsProcess)
{
    constexpr qint32 own = 100;
    // Returns an optional so that the result fits straight into the table, next to the empty one
    // for no active window.
    const auto window = [](std::optional<qint32> process, QString windowClass, quint64 id) {
        ActiveWindowInfo info;
        info.processIdentifier = process;
        info.windowClass = std::move(windowClass);
        info.windowIdentifier = id;
        return std::optional(info);
    };
    const std::optional<ActiveWindowInfo> none;
    const auto xterm = window(7, QStringLiteral("XTerm"), 0x200001);
    // Same process, other window identifier: staying within one program is not moving on.
    const auto xtermOtherWindow = window(7, QStringLiteral("XTerm"), 0x200077);
    const auto tk = window(std::nullopt, QStringLiteral("Wish"), 0x400001);
    // Shares the class with the other Tk window and names no process either, so only the window
    // identifier tells the two apart.
    const auto otherTk = window(std::nullopt, QStringLiteral("Wish"), 0x500001);
    const auto tkClassOnly = window(std::nullopt, QStringLiteral("Wish"), 0);
    // No process, no class and a zero identifier give nothing to compare, and that must not count
    // as having moved on.
    const auto untold = window(std::nullopt, QString(), 0);
    const auto ours = window(own, QStringLiteral("velmorandine"), 0x600001);
    struct Case {
        const char* what;
        std::optional<ActiveWindowInfo> atLaunch;
        std::optional<ActiveWindowInfo> now;
        bool movedOn;
    };
    const Case cases[] = {
        {"still in the launch's terminal", xterm, xterm, false},
        {"another window of the launch's program", xterm, xtermOtherWindow, false},
        {"from the terminal into a Tk entry", xterm, tk, true},
        {"from a Tk entry into the terminal", tk, xterm, true},
        {"still in the launch's Tk window", tk, tk, false},
        {"into another Tk program's window", tk, otherTk, true},
        {"Tk windows the desktop names by class only", tkClassOnly, tkClassOnly, false},
        {"nothing active at launch, a Tk window now", none, tk, true},
        {"our own window", xterm, ours, false},
        {"nothing active now", xterm, none, false},
        {"a desktop that tells nothing of the window", xterm, untold, false},
    };
    // The own process identifier is an argument, so the decision can be checked without building
    // any windows or knowing the real process.
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationWindows::movedOnFrom(c.atLaunch, c.now, own), c.movedOn) << c.what;
}
