#include "WindowFakes.h"
#include "app/RecordingWindowController.h"
#include "dictation/ApplicationState.h"
#include "support/EventLoop.h"
#include "ui/windows/FloatingPanel.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

class LabelContent : public WindowContentProvider {
public:
    QWidget* createContent(QWidget* parent) override { return new QLabel(QStringLiteral("recording"), parent); }
};

struct RecordingWindowTest : ::testing::Test {
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    ApplicationState state{defaults, bus};
    LabelContent content;
    QStringList pill;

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
        auto windows = controller();
        windows->presentRecordingView();
        EXPECT_EQ(windows->window(), nullptr); // deferred to a later turn
        spinFor(20);
        ASSERT_NE(windows->window(), nullptr);
        EXPECT_TRUE(windows->window()->isVisible());
        EXPECT_TRUE(state.isRecordingWindowVisible);
        EXPECT_NEAR(windows->window()->geometry().center().x(), screen.center().x(), 1);
        EXPECT_TRUE(windows->window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(windows->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        windows->window()->move(20, 30);
        windows->closeRecordingWindow();
        EXPECT_FALSE(windows->window()->isVisible());
        EXPECT_FALSE(state.isRecordingWindowVisible);
    }
    auto windows = controller();
    EXPECT_EQ(windows->createRecordingWindow().pos(), QPoint(20, 30));
}

TEST_F(RecordingWindowTest, AStoredPositionOffEveryScreenIsCentredAndAMovedWindowIsPulledBack)
{
    defaults.setValue(RecordingWindowController::kCoordinateXKey, 50000);
    defaults.setValue(RecordingWindowController::kCoordinateYKey, 50000);
    auto windows = controller();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(windows->createRecordingWindow().geometry()));

    windows->window()->move(screen.right() - 10, 40); // as after a screen went away
    windows->showRecordingWindow();
    EXPECT_TRUE(screen.contains(windows->window()->geometry()));
}

TEST(FloatingPanelTest, ThePanelFollowsItsContentsHeightAndStaysOnScreen)
{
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
    FloatingPanel panel(&content, QPoint(screen.left() + 40, screen.bottom() - 200), std::nullopt, 24);
    panel.present(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.height(), 80);
    EXPECT_EQ(panel.width(), FloatingPanel::kDefaultSize.width());

    // Growing past the bottom of the screen moves the panel back onto it.
    content.view->setFixedHeight(400);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.height(), 400);
    EXPECT_TRUE(screen.contains(panel.geometry())) << panel.geometry().y();
}

TEST_F(RecordingWindowTest, MinimisedRecorderAndOnboardingKeepTheWindowAway)
{
    auto windows = controller();
    state.isOnboardingPresented = true;
    windows->presentRecordingView();
    spinFor(20);
    EXPECT_EQ(windows->window(), nullptr);

    state.isOnboardingPresented = false;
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
    EXPECT_EQ(pill, QStringList{"show"});
}

namespace {

struct AgentWindowTest : RecordingWindowTest {
    FakeAgentSessions agents;
    QStringList surfaceCalls;
    bool measure = false;
    FakeChatSurface* surface = nullptr;
    QList<QStringList> deactivated;
    int showRecordingViewPosts = 0;

    std::unique_ptr<RecordingWindowController> agentController()
    {
        RecordingWindowController::Dependencies dependencies;
        dependencies.agentSessions = &agents;
        dependencies.makeChatSurface = [this] {
            auto made = std::make_unique<FakeChatSurface>(surfaceCalls, measure);
            surface = made.get();
            return made;
        };
        dependencies.setShortcutsActive = [this](const QStringList& names, bool active) {
            if (!active)
                deactivated << names;
        };
        dependencies.postShowRecordingView = [this] { ++showRecordingViewPosts; };
        return std::make_unique<RecordingWindowController>(state, defaults, &content, dependencies);
    }

    /// Shows the window with the agent's request displayed beside it.
    void showAgentRequest(RecordingWindowController& windows)
    {
        state.setDisplayState(ApplicationState::DisplayState::agentPendingSend);
        windows.presentRecordingView();
        // The surface follows a turn or two later; a loaded machine needs longer than a fixed pause.
        waitUntil([this] { return surface && surface->panel.isVisible(); }, 2000);
    }
};

} // namespace

TEST_F(AgentWindowTest, TheChatSurfaceSitsBesideTheWindowOnlyInTheAgentReplyState)
{
    measure = true;
    auto windows = agentController();
    showAgentRequest(*windows);
    ASSERT_NE(surface, nullptr);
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
        return !surface->panel.isVisible() && windows->window()->windowOpacity() == 1
            && windows->window()->width() == 429;
    }, 2000);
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
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.answer);
        auto windows = agentController();
        showAgentRequest(*windows);
        agents.closeAnswer = c.answer;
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
    auto windows = agentController();
    agents.active = QStringList{"s1"};
    agents.displayed = "s1";
    windows->presentRecordingView();
    spinFor(20);
    windows->closeRecordingWindow();
    EXPECT_EQ(agents.closeQueries, 0); // no request was on screen in this window
    EXPECT_FALSE(agents.pendingShow);
    spinFor(100);
    EXPECT_TRUE(agents.shown.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !agents.shown.isEmpty(); }, 1000));
    EXPECT_EQ(agents.shown, QStringList{"s1"});
    EXPECT_EQ(showRecordingViewPosts, 1);

    // A session that ended meanwhile is not shown again.
    windows->presentRecordingView();
    spinFor(20);
    windows->closeRecordingWindow();
    agents.active.clear();
    spinFor(400);
    EXPECT_EQ(agents.shown, QStringList{"s1"});
    EXPECT_EQ(showRecordingViewPosts, 1);
}

TEST_F(AgentWindowTest, ClosingWithoutAWindowOnlyHidesTheSurfaceAndTheSubmitShortcut)
{
    auto windows = agentController();
    windows->closeRecordingWindow();
    EXPECT_EQ(deactivated, QList<QStringList>{QStringList{"actionSubmit"}});
    EXPECT_EQ(windows->window(), nullptr);
    EXPECT_FALSE(defaults.contains(RecordingWindowController::kCoordinateXKey));
}

TEST_F(AgentWindowTest, ARequestHeldBackByADictationShowsWhenTheRecorderHadNoWindow)
{
    // The recorder pill took the dictation: no recording window to close.
    auto windows = agentController();
    agents.active = QStringList{"s1"};
    agents.displayed = "s1";
    agents.pendingShow = false;
    windows->closeRecordingWindow();
    spinFor(400);
    EXPECT_TRUE(agents.shown.isEmpty()); // nothing was held back

    agents.pendingShow = true;
    windows->closeRecordingWindow();
    EXPECT_FALSE(agents.pendingShow);
    EXPECT_TRUE(waitUntil([&] { return !agents.shown.isEmpty(); }, 1000));
    EXPECT_EQ(agents.shown, QStringList{"s1"});
}

TEST_F(RecordingWindowTest, AFailureStaysInTheOpenWindowForAWhileThenTheWindowCloses)
{
    auto windows = controller();
    windows->presentRecordingView();
    ASSERT_TRUE(waitUntil([&] { return windows->window() && windows->window()->isVisible(); }));

    const QString reason = QStringLiteral("No speech engine chosen.");
    windows->showFailure(reason);
    spinFor(50);
    EXPECT_TRUE(windows->window()->isVisible()) << "the window closed before the reason could be read";
    EXPECT_EQ(windows->shownFailure(), reason);
    EXPECT_TRUE(waitUntil([&] { return !windows->window()->isVisible(); }, 15000));
    EXPECT_FALSE(state.isRecordingWindowVisible);
    EXPECT_TRUE(windows->shownFailure().isEmpty());
}

TEST_F(RecordingWindowTest, ANewDictationTakesTheWindowBackFromAShownFailure)
{
    auto windows = controller();
    windows->presentRecordingView();
    ASSERT_TRUE(waitUntil([&] { return windows->window() && windows->window()->isVisible(); }));
    windows->showFailure(QStringLiteral("Could not reach the speech engine"));
    windows->presentRecordingView();
    spinFor(50);
    EXPECT_TRUE(windows->shownFailure().isEmpty());
    // The failure's close was called off: the new dictation keeps its window.
    spinFor(RecordingWindowController::kFailureDisplayMs + 500);
    EXPECT_TRUE(windows->window()->isVisible());
}

TEST_F(RecordingWindowTest, AFailureOpensNoWindowTheUserDidNotSee)
{
    auto windows = controller();
    windows->showFailure(QStringLiteral("No speech engine chosen."));
    spinFor(50);
    EXPECT_TRUE(windows->window() == nullptr || !windows->window()->isVisible());
}
