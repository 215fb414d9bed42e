#include "app/ApplicationState.h"
#include "app/FloatingPanel.h"
#include "app/RecordingWindowController.h"
#include "support/EventLoop.h"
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
        RecordingWindowController::Hooks hooks;
        hooks.showRecorderPill = [this] { pill << "show"; };
        hooks.hideRecorderPill = [this] { pill << "hide"; };
        return std::make_unique<RecordingWindowController>(state, defaults, &content, hooks);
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
