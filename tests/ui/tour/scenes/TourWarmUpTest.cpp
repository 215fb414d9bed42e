/*
 * Checks when TourWarmUp builds its scene, how it shows it and when it drops it. The fixture
 * supplies a factory that counts its calls and keeps a guarded pointer to the last widget, and the
 * tests move time by hand through the scheduler. One test follows a full run, the other destroys
 * the warm-up part way.
 */
#include "ui/tour/scenes/TourWarmUp.h"

#include "ui/kit/ManualScheduler.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace velm {
namespace {

/// The stand-in scene records the duration scale it runs at.
struct WarmUpFixture : ::testing::Test {
    test::ManualScheduler delays;
    int built = 0;
    // Turns null by itself when the widget is deleted, which is how the tests see that the scene
    // is gone.
    QPointer<QWidget> lastScene;
    qreal seenScale = 0;

    TourWarmUp::SceneFactory factory()
    {
        return [this] {
            ++built;
            auto* scene = new QWidget;
            scene->setFixedHeight(266);
            lastScene = scene;
            return scene;
        };
    }
};

TEST_F(WarmUpFixture, BuildsTheSceneFromOneAndAHalfToThreeSecondsFaintAndFast)
{
    QWidget window;
    window.resize(640, 400);
    auto* warmUp = new TourWarmUp(factory(), delays, &window);
    warmUp->resize(640, 400);
    window.show();
    EXPECT_EQ(warmUp->state(), TourWarmUp::State::idle);
    delays.advance(1.49);
    EXPECT_EQ(built, 0);
    // 1.49 + 0.02 = 1.51 s, just past the 1.5 s at which the scene is due.
    delays.advance(0.02);
    ASSERT_EQ(built, 1);
    EXPECT_EQ(warmUp->state(), TourWarmUp::State::running);
    ASSERT_TRUE(lastScene);
    EXPECT_DOUBLE_EQ(OnboardingStepEntrance::durationScale(lastScene), 0.25);
    auto* faint = qobject_cast<QGraphicsOpacityEffect*>(lastScene->graphicsEffect());
    ASSERT_NE(faint, nullptr);
    // An opacity of exactly 0 would make the effect skip drawing the scene, so the value stays
    // just above it.
    EXPECT_DOUBLE_EQ(faint->opacity(), 0.01);
    // Full width and centred in height: (400 - 266) / 2 = 67.
    EXPECT_EQ(lastScene->geometry(), QRect(0, 67, 640, 266));
    // Out of the accessible tree, and clicks pass through.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(lastScene.data());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->state().invisible);
    EXPECT_TRUE(warmUp->testAttribute(Qt::WA_TransparentForMouseEvents));

    delays.advance(1.47); // 2.98 s after it was shown
    EXPECT_TRUE(lastScene);
    // 2.98 + 0.02 brings the total to 3.00 s, where the run ends and the scene is deleted.
    delays.advance(0.02);
    EXPECT_EQ(warmUp->state(), TourWarmUp::State::done);
    EXPECT_FALSE(lastScene);
    delays.advance(10);
    EXPECT_EQ(built, 1); // for good
}

TEST_F(WarmUpFixture, RemovedEarlyItStopsWhereItIs)
{
    struct Case {
        double removedAfter;
        int built;
    };
    // One removal falls before the scene is due at 1.5 s, the other while it is showing.
    for (const Case& c : {Case{1.0, 0}, Case{2.0, 1}}) {
        SCOPED_TRACE(c.removedAfter);
        built = 0;
        auto warmUp = std::make_unique<TourWarmUp>(factory(), delays);
        warmUp->resize(640, 400);
        warmUp->show();
        delays.advance(c.removedAfter);
        EXPECT_FALSE(warmUp->isDone());
        // Deleting the warm-up must take its scene along and leave no delay behind in the
        // scheduler, which outlives it.
        warmUp.reset();
        EXPECT_FALSE(lastScene);
        delays.advance(5); // nothing left to wake up
        EXPECT_EQ(built, c.built);
    }
}

} // namespace
} // namespace velm
