/*
 * Drives the recording window's controller, its floating panel and its failure row with real Qt
 * windows on the primary screen, with settings kept in memory. A controller reads flags from the
 * shared application state, asks a content provider for the widget to show, and reports outward
 * through callbacks the fixtures record. Presenting is deferred to a later turn of the event loop,
 * so the tests spin or wait before they look at the window, whereas closing is checked at once.
 * Two kinds of time are in play: Qt's own loop, and in some tests a manual scheduler that moves
 * when the test advances it.
 */
#include "../ui/kit/ManualScheduler.h"
#include "WindowFakes.h"
#include "app/RecordingWindowController.h"
#include "dictation/ApplicationState.h"
#include "support/AccessibilityAudit.h"
#include "support/EventLoop.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/recording/RecordingFailureView.h"
#include "ui/windows/FloatingPanel.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

class LabelContent : public WindowContentProvider {
public:
    QWidget* createContent(QWidget* parent) override { return new QLabel(QStringLiteral("recording"), parent); }
};

// The state holds on to the defaults and the bus, so both are declared before it and outlive it.
// Controllers get pointers into this fixture and callbacks that capture it; each test therefore
// keeps its controller as a local, which is gone before the fixture is.
struct RecordingWindowTest : ::testing::Test {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    LabelContent content;
    QStringList pill;

    // Each call makes a new controller over the same state and defaults, so a second call in one
    // test stands for a later start of the program: what the first one stored is all that the
    // second can know of it.
    std::unique_ptr<RecordingWindowController> controller()
    {
        RecordingWindowController::Dependencies dependencies;
        dependencies.showRecorderPill = [this] { pill << "show"; };
        dependencies.hideRecorderPill = [this] { pill << "hide"; };
        return std::make_unique<RecordingWindowController>(state, defaults, &content, dependencies);
    }
};

} // namespace

TEST_F(RecordingWindowTest, ShowHideAndRememberThePosition)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        // The inner block destroys this controller and its window before the next is made, so the
        // position checked at the end can have come through the defaults alone.
        auto windows = controller();
        windows->presentRecordingView();
        EXPECT_EQ(windows->window(), nullptr); // deferred to a later turn
        spinFor(20);
        ASSERT_NE(windows->window(), nullptr);
        EXPECT_TRUE(windows->window()->isVisible());
        EXPECT_TRUE(state.isRecordingWindowVisible);
        // One pixel of slack, because QRect::center() rounds to whole pixels: a window of odd
        // width cannot sit exactly in the middle of a screen of even width.
        EXPECT_NEAR(windows->window()->geometry().center().x(), screen.center().x(), 1);
        EXPECT_TRUE(windows->window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(windows->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        windows->window()->move(20, 30);
        windows->closeRecordingWindow();
        EXPECT_FALSE(windows->window()->isVisible());
        EXPECT_FALSE(state.isRecordingWindowVisible);
    }
    auto windows = controller();
    // Creating the window directly skips the deferred turn of presenting, so the restored position
    // can be read straight away.
    EXPECT_EQ(windows->createRecordingWindow().pos(), QPoint(20, 30));
}

TEST_F(RecordingWindowTest, ScreenReadersListTheWindowAsAFrameNamedForPeople)
{
    // Has to come before the first query: Qt caches the accessible interface it makes for an
    // object, so anything installed later would not reach this window.
    KitAccessibility::install();
    auto windows = controller();
    FloatingPanel& window = windows->createRecordingWindow();
    // Window lists show the title and the README's window rules match it.
    EXPECT_EQ(window.windowTitle(), "Recording");
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Window);
    EXPECT_EQ(node->text(QAccessible::Name), "Recording");
    EXPECT_TRUE(test::auditTopLevelWindow(&window).isEmpty())
        << test::auditTopLevelWindow(&window).join('\n').toStdString();
}

TEST_F(RecordingWindowTest, AStoredPositionOffEveryScreenIsCentredAndAMovedWindowIsPulledBack)
{
    // Stored before the controller exists, as left by an earlier run. The point lies far beyond
    // the screen on both axes, and contains() on the whole geometry demands that no edge of the
    // window hangs over.
    defaults.setValue(RecordingWindowController::kCoordinateXKey, 50000);
    defaults.setValue(RecordingWindowController::kCoordinateYKey, 50000);
    auto windows = controller();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(windows->createRecordingWindow().geometry()));

    // Leaves a strip of 11 columns on the screen: with a screen 800 wide starting at 0, right() is
    // 799, the window starts at 789, and columns 789 to 799 show. The window already exists here,
    // so the position must be checked on showing too, not just on creation.
    windows->window()->move(screen.right() - 10, 40); // as after a screen went away
    windows->showRecordingWindow();
    EXPECT_TRUE(screen.contains(windows->window()->geometry()));
}

TEST(FloatingPanelTest, ThePanelFollowsItsContentsHeightAndStaysOnScreen)
{
    // Keeps a pointer to the widget it made so that the test can change its height later; the
    // panel's side owns the widget through its parent.
    struct GrowingContent : WindowContentProvider {
        QWidget* view = nullptr;
        QWidget* createContent(QWidget* parent) override
        {
            view = new QWidget(parent);
            view->setFixedHeight(80);
            return view;
        }
    } content;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The start point leaves room for 80 rows but not for 400. From screen.bottom() - 200, a
    // height of 400 would end at screen.bottom() + 199, so the panel has to move up by at least
    // 199 rows to fit.
    FloatingPanel panel(&content, QPoint(screen.left() + 40, screen.bottom() - 200), std::nullopt, 24);
    panel.present(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.height(), 80);
    EXPECT_EQ(panel.width(), FloatingPanel::kDefaultSize.width());

    // Growing past the bottom of the screen moves the panel back onto it.
    content.view->setFixedHeight(400);
    // A changed fixed height reaches the parent as a posted layout request, so the loop must run
    // before the panel's new height is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.height(), 400);
    EXPECT_TRUE(screen.contains(panel.geometry())) << panel.geometry().y();
}

TEST_F(RecordingWindowTest, ADictationDuringTheOnboardingOutsideItsPracticeShowsTheWindow)
{
    auto windows = controller();
    // The practice flag stays unset here. Being in the onboarding does not by itself hold the
    // window back; the next test sets both flags and expects no window.
    state.isOnboardingPresented = true;
    windows->presentRecordingView();
    ASSERT_TRUE(waitUntil([&] { return windows->window() && windows->window()->isVisible(); }))
        << "a recording the user cannot see";
    EXPECT_TRUE(state.isRecordingWindowVisible);
    windows->closeRecordingWindow();
    EXPECT_FALSE(windows->window()->isVisible());
}

TEST_F(RecordingWindowTest, MinimisedRecorderAndOnboardingPracticeKeepTheWindowAway)
{
    auto windows = controller();
    // The onboarding's practice shows the recording in its own pill.
    state.isOnboardingPresented = true;
    state.isOnboardingPracticeShown = true;
    windows->presentRecordingView();
    spinFor(20);
    EXPECT_EQ(windows->window(), nullptr);

    // Both onboarding flags are cleared first, so that the minimised state is the one remaining
    // reason for the window to stay away.
    state.isOnboardingPresented = false;
    state.isOnboardingPracticeShown = false;
    state.setIsMinimized(true);
    windows->presentRecordingView();
    spinFor(20);
    EXPECT_EQ(windows->window(), nullptr);

    // A minimised recorder closing its window brings the pill back.
    state.setIsMinimized(false);
    windows->presentRecordingView();
    spinFor(20);
    state.setIsMinimized(true);
    windows->closeRecordingWindow();
    // The list has been filling since the test began, so a single entry also proves that neither
    // of the withheld presentations touched the pill.
    EXPECT_EQ(pill, QStringList{"show"});
}

namespace {

// Adds a fake agent and a fake chat surface to the fixture. Tests here use agentController(),
// since the inherited controller() passes neither of them.
struct AgentWindowTest : RecordingWindowTest {
    FakeAgentSessions agents;
    QStringList surfaceCalls;
    bool measure = false;
    // Not owned. It is null until the controller asks for a surface, and it is valid no longer
    // than that controller, so it must not be read after the controller is destroyed.
    FakeChatSurface* surface = nullptr;
    // One entry for each call that switches shortcuts off, holding the names passed together, so
    // tests can tell one call with two names from two calls. Activations are not recorded.
    QList<QStringList> deactivated;
    int showRecordingViewPosts = 0;

    // Tests of the delayed reshow pass a manual clock; without one the dependency stays null, as
    // it does for controller().
    std::unique_ptr<RecordingWindowController> agentController(DelayScheduler* scheduler = nullptr)
    {
        // The controller owns its surface: one made by an earlier controller
        // is gone with it.
        surface = nullptr;
        RecordingWindowController::Dependencies dependencies;
        dependencies.agentSessions = &agents;
        dependencies.makeChatSurface = [this] {
            // The address is taken before ownership goes to the controller, which leaves the test
            // a way to look at the surface.
            auto made = std::make_unique<FakeChatSurface>(surfaceCalls, measure);
            surface = made.get();
            return made;
        };
        dependencies.setShortcutsActive = [this](const QStringList& names, bool active) {
            if (!active)
                deactivated << names;
        };
        dependencies.postShowRecordingView = [this] { ++showRecordingViewPosts; };
        dependencies.scheduler = scheduler;
        return std::make_unique<RecordingWindowController>(state, defaults, &content, dependencies);
    }

    /// Shows the window with the agent's request displayed beside it.
    [[nodiscard]] bool showAgentRequest(RecordingWindowController& windows)
    {
        // The display state is set before presenting, so the window already finds a pending
        // request when it comes up. The result must be checked, because tests dereference both the
        // window and the surface afterwards.
        state.setDisplayState(ApplicationState::DisplayState::agentPendingSend);
        windows.presentRecordingView();
        // The surface follows a turn or two later.
        return waitUntil(
            [&] { return windows.window() && windows.window()->isVisible() && surface && surface->panel.isVisible(); });
    }
};

} // namespace

TEST_F(AgentWindowTest, TheChatSurfaceSitsBesideTheWindowOnlyInTheAgentReplyState)
{
    // Handed to the fake when it is made, so it has to be set before the controller asks for a
    // surface.
    measure = true;
    auto windows = agentController();
    ASSERT_TRUE(showAgentRequest(*windows)) << "the request never showed beside the window";
    EXPECT_TRUE(surface->panel.isVisible());
    EXPECT_EQ(surface->tracked, windows->window());
    // Transparent until the surface has measured its content.
    EXPECT_EQ(windows->window()->windowOpacity(), 0);

    // Widened for the agent's content, then back to a plain dictation.
    windows->window()->resize(700, 128);
    state.setDisplayState(std::nullopt);
    windows->showRecordingWindow();
    // The platform applies geometry changes in its own turn, so the width settles after the hide.
    waitUntil([&] {
        // The three effects may settle in different turns, so they are awaited together. The
        // result is ignored on purpose: the expectations below repeat each condition and name the
        // one that failed.
        return !surface->panel.isVisible() && windows->window()->windowOpacity() == 1 &&
               windows->window()->width() == 429;
    });
    EXPECT_FALSE(surface->panel.isVisible());
    EXPECT_EQ(surface->tracked, nullptr);
    EXPECT_EQ(windows->window()->windowOpacity(), 1);
    EXPECT_EQ(windows->window()->width(), 429);
    EXPECT_EQ(state.agentContentWidth(), 429);
    EXPECT_TRUE(surfaceCalls.contains("resetFadeIn"));
}

TEST_F(AgentWindowTest, ClosingOverADisplayedRequestDependsOnWhetherAnAnswerIsOnItsWay)
{
    struct Case {
        int answer;
        bool windowStays;
    };
    // An answer of 0 keeps the window, the surface and the visible flag as they are; 1 and 2 both
    // close everything.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.answer);
        auto windows = agentController();
        ASSERT_TRUE(showAgentRequest(*windows)) << "the request never showed beside the window";
        agents.closeAnswer = c.answer;
        // Showing the request may have switched shortcuts off already; from here the list holds
        // what closing does.
        deactivated.clear();
        windows->window()->move(33, 44);
        windows->closeRecordingWindow();
        EXPECT_EQ(windows->window()->isVisible(), c.windowStays);
        EXPECT_EQ(surface->panel.isVisible(), c.windowStays);
        EXPECT_EQ(state.isRecordingWindowVisible, c.windowStays);
        if (!c.windowStays) {
            EXPECT_EQ(defaults.value(RecordingWindowController::kCoordinateXKey).toInt(), 33);
            EXPECT_TRUE(deactivated.contains(QStringList({"cancelRecording", "actionSubmit"})));
            EXPECT_TRUE(surfaceCalls.contains("stopTracking"));
        } else {
            EXPECT_TRUE(deactivated.isEmpty());
        }
    }
}

TEST_F(AgentWindowTest, ADictationOverADisplayedRequestGivesTheRequestBackAfterItCloses)
{
    ManualScheduler clock;
    auto windows = agentController(&clock);
    // A session is displayed according to the agent, but the display state was never set to a
    // pending request, so this window shows a plain dictation.
    agents.active = QStringList{"s1"};
    agents.displayed = "s1";
    windows->presentRecordingView();
    spinFor(20);
    windows->closeRecordingWindow();
    EXPECT_EQ(agents.closeQueries, 0); // no request was on screen in this window
    EXPECT_FALSE(agents.pendingShow);
    clock.advance(0.1);
    EXPECT_TRUE(agents.shown.isEmpty());
    // The scheduler counts in seconds and the constant in milliseconds. With the 0.1 seconds
    // already advanced the clock ends past the delay, while the check before it shows that the
    // session does not come back early.
    clock.advance(RecordingWindowController::kAgentReshowDelayMs / 1000.0);
    EXPECT_EQ(agents.shown, QStringList{"s1"});
    EXPECT_EQ(showRecordingViewPosts, 1);

    // A session that ended meanwhile is not shown again.
    windows->presentRecordingView();
    spinFor(20);
    windows->closeRecordingWindow();
    // Ends the session after the reshow was scheduled but before it is due, so whether it is still
    // active has to be looked up when the delay runs out, not when the window closes.
    agents.active.clear();
    clock.advance(1);
    EXPECT_EQ(agents.shown, QStringList{"s1"});
    EXPECT_EQ(showRecordingViewPosts, 1);
}

TEST_F(AgentWindowTest, ClosingWithoutAWindowOnlyHidesTheSurfaceAndTheSubmitShortcut)
{
    auto windows = agentController();
    windows->closeRecordingWindow();
    // With a window, closing switches off cancelRecording together with actionSubmit; without one,
    // a single call names actionSubmit alone. No position is stored either, as there is no window
    // to take it from.
    EXPECT_EQ(deactivated, QList<QStringList>{QStringList{"actionSubmit"}});
    EXPECT_EQ(windows->window(), nullptr);
    EXPECT_FALSE(defaults.contains(RecordingWindowController::kCoordinateXKey));
}

TEST_F(AgentWindowTest, ARequestHeldBackByADictationShowsWhenTheRecorderHadNoWindow)
{
    // The recorder pill took the dictation: no recording window to close.
    ManualScheduler clock;
    auto windows = agentController(&clock);
    agents.active = QStringList{"s1"};
    agents.displayed = "s1";
    agents.pendingShow = false;
    windows->closeRecordingWindow();
    clock.advance(1);
    EXPECT_TRUE(agents.shown.isEmpty()); // nothing was held back

    agents.pendingShow = true;
    windows->closeRecordingWindow();
    // The mark is taken back on closing, before the delay has run, so a second close would not
    // find the same request held back again.
    EXPECT_FALSE(agents.pendingShow);
    clock.advance(RecordingWindowController::kAgentReshowDelayMs / 1000.0);
    EXPECT_EQ(agents.shown, QStringList{"s1"});
}

namespace {

// Maps a widget's rectangle into its window's coordinates. Widgets under different parents have
// unrelated geometry() values, and need this before they can be compared.
QRect inWindow(const QWidget& widget)
{
    return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

} // namespace

TEST_F(RecordingWindowTest, AFailureTakesItsOwnRowStaysUntilDismissedAndIsAnnounced)
{
    ManualScheduler scheduler;
    RecordingWindowController::Dependencies dependencies;
    dependencies.scheduler = &scheduler;
    RecordingWindowController windows(state, defaults, &content, dependencies);
    windows.presentRecordingView();
    ASSERT_TRUE(waitUntil([&] { return windows.window() && windows.window()->isVisible(); }));
    // Taken once the window is visible, so that later growth can be put down to the failure row
    // and not to the first layout.
    const int heightBefore = windows.window()->height();

    const QString reason = QStringLiteral("No speech engine chosen. Choose one in Settings → Transcribe, "
                                          "then dictate again; this reason is long enough to wrap.");
    windows.showFailure(reason);
    RecordingFailureView* failure = windows.failureView();
    ASSERT_NE(failure, nullptr);
    ASSERT_TRUE(waitUntil([&] { return windows.window()->height() > heightBefore; }))
        << "the window did not make room for the reason";
    EXPECT_EQ(windows.shownFailure(), reason);

    // Its own place: inside the window, clear of the content's text.
    QLabel* content = nullptr;
    // The failure view has labels of its own, so those are skipped; what remains is the label made
    // by the fixture's content provider.
    for (QLabel* candidate : windows.window()->findChildren<QLabel*>())
        if (!failure->isAncestorOf(candidate))
            content = candidate;
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(inWindow(*failure).intersects(inWindow(*content))) << "the reason is drawn over the window's text";
    EXPECT_TRUE(windows.window()->rect().contains(inWindow(failure->text())));
    // A wrapped label needs more height the narrower it is. If it were lower than heightForWidth()
    // at its actual width, the last lines of the reason would be cut off.
    EXPECT_GE(failure->text().height(), failure->text().heightForWidth(failure->text().width()));

    // Read by a screen reader: its name is the reason. (The alert it raises
    // needs an accessibility bus; the end-to-end run reads it there.)
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(failure);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), reason);
    EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty());

    // Long past any display time, it is still there.
    scheduler.advance(60);
    // Advancing the scheduler fires what was scheduled there, and spinning gives ordinary Qt
    // timers and posted events their turn, so a timed closing by either route would show.
    spinFor(50);
    EXPECT_TRUE(windows.window()->isVisible());
    EXPECT_EQ(windows.shownFailure(), reason);

    // The user's Escape, then Dismiss, close the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the view, since the window does not accept focus and a key press would not
    // be routed to it. sendEvent() delivers before it returns, so the result is checked without
    // waiting.
    QCoreApplication::sendEvent(failure, &escape);
    EXPECT_FALSE(windows.window()->isVisible());
    EXPECT_TRUE(windows.shownFailure().isEmpty());
    windows.presentRecordingView();
    ASSERT_TRUE(waitUntil([&] { return windows.window()->isVisible(); }));
    windows.showFailure(reason);
    // This is the view obtained before the window was closed and reopened, so the test also relies
    // on the controller keeping that view across a close.
    failure->dismissButton().click();
    EXPECT_FALSE(windows.window()->isVisible());
    EXPECT_FALSE(state.isRecordingWindowVisible);
}

TEST_F(RecordingWindowTest, ANewDictationTakesTheWindowBackFromAShownFailure)
{
    auto windows = controller();
    windows->presentRecordingView();
    ASSERT_TRUE(waitUntil([&] { return windows->window() && windows->window()->isVisible(); }));
    const int heightBefore = windows->window()->height();
    windows->showFailure(QStringLiteral("Could not reach the speech engine"));
    windows->presentRecordingView();
    // The reason is cleared within the call itself, while the height goes back in a later turn and
    // has to be awaited.
    EXPECT_TRUE(windows->shownFailure().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return windows->window()->height() == heightBefore; }));
    EXPECT_TRUE(windows->window()->isVisible());
}

TEST_F(RecordingWindowTest, AFailureOpensNoWindowTheUserDidNotSee)
{
    auto windows = controller();
    windows->showFailure(QStringLiteral("No speech engine chosen."));
    spinFor(50);
    // Either outcome will do: no window was made, or one exists but stays hidden. The clipboard
    // notice below differs, as it brings the window up by itself.
    EXPECT_TRUE(windows->window() == nullptr || !windows->window()->isVisible());
}

TEST_F(RecordingWindowTest, ATextNotPastedIsSaidInTheWindowWithoutTakingTheFocusUntilTheUserHasSeenIt)
{
    ManualScheduler scheduler;
    RecordingWindowController::Dependencies dependencies;
    dependencies.scheduler = &scheduler;
    RecordingWindowController windows(state, defaults, &content, dependencies);

    windows.presentRecordingView();
    ASSERT_TRUE(waitUntil([&] { return windows.window() && windows.window()->isVisible(); }));
    // The notice belongs to a dictation that is over, so the window is shown and closed first and
    // the notice has to reopen a hidden one.
    windows.closeRecordingWindow();
    ASSERT_FALSE(windows.window()->isVisible());

    ASSERT_TRUE(windows.showClipboardNotice());
    EXPECT_TRUE(windows.window()->isVisible());
    EXPECT_EQ(windows.shownFailure(), QStringLiteral("Not pasted — your text is on the clipboard (Ctrl+V)"));
    EXPECT_TRUE(windows.window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // The two settings cover different moments: the flag refuses focus while the window is up, and
    // the attribute keeps show() from activating it. Together they leave the keyboard with the
    // application the user is in.
    EXPECT_TRUE(windows.window()->testAttribute(Qt::WA_ShowWithoutActivating));
    // It stays however long the user looks away.
    scheduler.advance(60.0);
    spinFor(50);
    EXPECT_TRUE(windows.window()->isVisible());
    EXPECT_FALSE(windows.shownFailure().isEmpty());
    // Dismiss takes it away.
    windows.failureView()->dismissButton().click();
    EXPECT_FALSE(windows.window()->isVisible());

    // The argument replaces the keys named in the brackets; without it the notice says Ctrl+V.
    ASSERT_TRUE(windows.showClipboardNotice(QStringLiteral("Shift+Insert")));
    EXPECT_EQ(windows.shownFailure(), QStringLiteral("Not pasted — your text is on the clipboard (Shift+Insert)"))
        << "a terminal's paste keys";
    // The next dictation takes the window back.
    windows.presentRecordingView();
    EXPECT_TRUE(windows.shownFailure().isEmpty());

    // With only the recorder pill the window still comes up for it: nothing else would say it there.
    windows.closeRecordingWindow();
    // The same minimised state that holds back presentRecordingView() must not hold back this
    // notice.
    state.setIsMinimized(true);
    ASSERT_TRUE(windows.showClipboardNotice());
    EXPECT_TRUE(windows.window()->isVisible());
}
