// Page and tour entrances on a manual animation clock.
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include "ManualAnimationDriver.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Gives each test a fresh motion preference, with animations on, and a hand-driven clock. The
// preference is installed in the shared object before the test body runs and taken out before the
// member is destroyed.
class MotionFixture : public ::testing::Test {
protected:
    void SetUp() override { ReducedMotion::shared().setSource(&m_motion); }
    void TearDown() override { ReducedMotion::shared().setSource(nullptr); }
    // Call this before creating an entrance when the test expects the final pose from the start.
    void reduce() { m_motion.setAnimationsEnabled(false); }

    ScriptedMotionPreference m_motion{true};
    test::ManualAnimationDriver m_driver;
};

} // namespace

using OnboardingStepEntranceTest = MotionFixture;

TEST_F(OnboardingStepEntranceTest, FifthElementStartsAfterTwentyThreeHundredths)
{
    QWidget page;
    auto* element = new QWidget(&page);
    // The second argument is the zero-based position, so 4 means the fifth element. Its delay is
    // 0.05 + 4 * 0.045 = 0.23 s.
    auto* entrance = OnboardingStepEntrance::stepEntrance(element, 4);
    EXPECT_DOUBLE_EQ(entrance->pose().x, 28) << "drawn aside before the page shows";
    EXPECT_DOUBLE_EQ(entrance->pose().opacity, 0);
    EXPECT_FALSE(entrance->hasStarted());
    page.show();
    EXPECT_TRUE(entrance->hasStarted());
    // 224 ms stops just short of the 230 ms delay, and the next 16 ms step passes it.
    m_driver.advanceBy(224);
    EXPECT_DOUBLE_EQ(entrance->pose().x, 28) << "still waiting at 0.224 s";
    m_driver.advanceBy(16); // 0.24 s: moving
    EXPECT_LT(entrance->pose().x, 28);
    EXPECT_GT(entrance->pose().opacity, 0);
    EXPECT_DOUBLE_EQ(entrance->pose().y, 0) << "no vertical shift";
    // The clock reaches 520 ms. The entrance ends at 0.23 + 0.28 = 0.51 s, after which the
    // graphics effect must be removed.
    m_driver.advanceBy(280);
    EXPECT_EQ(entrance->pose(), OnboardingPose{});
    EXPECT_EQ(element->graphicsEffect(), nullptr) << "arrived: drawn plainly";
    EXPECT_DOUBLE_EQ(OnboardingStepEntrance::delayFor(0), 0.05);
}

TEST_F(OnboardingStepEntranceTest, StaggerReadsScaleAndDirectionFromAncestors)
{
    EXPECT_DOUBLE_EQ(OnboardingStepEntrance::stepDirection(nullptr), 1);
    QWidget tour;
    // Both properties sit two levels above the element, so the lookup has to climb past the plain
    // group. They are set before stagger(), which works out delay, duration and starting side.
    tour.setProperty(OnboardingStepEntrance::kDurationScaleProperty, 8.0);
    tour.setProperty(OnboardingStepEntrance::kDirectionProperty, -1.0);
    auto* group = new QWidget(&tour);
    auto* element = new QWidget(group);
    auto* entrance = OnboardingStepEntrance::stagger(element, 0);
    // Scale 8 stretches both parts: 0.05 * 8 = 0.4 s of delay and 0.28 * 8 = 2.24 s of movement.
    // The end is at 2.64 s, and the steps below add up to 2.69 s.
    EXPECT_NEAR(entrance->delaySeconds(), 0.4, 1e-12);
    EXPECT_NEAR(entrance->durationSeconds(), 2.24, 1e-12);
    EXPECT_DOUBLE_EQ(entrance->pose().x, -28) << "from the left when going back";
    tour.show();
    m_driver.advanceBy(390);
    EXPECT_DOUBLE_EQ(entrance->pose().x, -28);
    m_driver.advanceBy(1200);
    EXPECT_GT(entrance->pose().x, -28);
    EXPECT_LT(entrance->pose().x, 0);
    m_driver.advanceBy(1100);
    EXPECT_EQ(entrance->pose(), OnboardingPose{});

    QWidget plain;
    auto* other = new QWidget(&plain);
    // Without the properties on any ancestor both readings fall back to 1, meaning normal speed
    // and entry from the right.
    EXPECT_DOUBLE_EQ(OnboardingStepEntrance::durationScale(other), 1);
    EXPECT_DOUBLE_EQ(OnboardingStepEntrance::stepDirection(other), 1);
    plain.setProperty(OnboardingStepEntrance::kDirectionProperty, 0.0);
    EXPECT_DOUBLE_EQ(OnboardingStepEntrance::stagger(other, 1)->pose().x, 0) << "direction 0: only a fade";
}

// An element made after its step began keeps time with the others: what
// is already gone comes off its delay, never below none.
TEST_F(OnboardingStepEntranceTest, AnElementMadeLateTakesTheTimeGoneOffItsDelay)
{
    QWidget tour;
    tour.setProperty(OnboardingStepEntrance::kDurationScaleProperty, 2.0);
    // At position 1 with scale 2 the full delay is (0.05 + 0.045) * 2 = 0.19 s. Lateness is
    // subtracted after scaling, in real seconds: 0.19 - 0.04 = 0.15, and 1 s late is held at 0.
    const struct {
        qreal late;
        qreal delay;
    } cases[] = {{0, 0.19}, {0.04, 0.15}, {0.19, 0}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.late);
        auto* entrance = OnboardingStepEntrance::stagger(new QWidget(&tour), 1, c.late);
        EXPECT_NEAR(entrance->delaySeconds(), c.delay, 1e-12);
        EXPECT_NEAR(entrance->durationSeconds(), 0.56, 1e-12) << "only the delay is shortened";
    }
}

TEST_F(OnboardingStepEntranceTest, ReducedMotionShowsTheFinalPoseWithoutAnimation)
{
    reduce();
    QWidget page;
    auto* element = new QWidget(&page);
    auto* entrance = OnboardingStepEntrance::stepEntrance(element, 2);
    EXPECT_EQ(entrance->pose(), OnboardingPose{});
    EXPECT_EQ(element->graphicsEffect(), nullptr);
    page.show();
    // Showing the page is what normally starts the movement; with reduced motion it must not even
    // create an animation.
    EXPECT_EQ(entrance->animation(), nullptr);
    EXPECT_EQ(entrance->pose(), OnboardingPose{});
}

TEST_F(OnboardingStepEntranceTest, NeverReplaysOnAShowAfterTheFirst)
{
    QWidget page;
    auto* element = new QWidget(&page);
    auto* entrance = OnboardingStepEntrance::stepEntrance(element, 0);
    page.show();
    // Long enough for the first element to finish, at 0.05 + 0.28 = 0.33 s, so the second show
    // meets a completed entrance.
    m_driver.advanceBy(400);
    page.hide();
    page.show();
    EXPECT_EQ(entrance->animation(), nullptr);
    EXPECT_EQ(entrance->pose(), OnboardingPose{});
    // The entrance can be found again from its element, and it is still the same object after
    // hiding and showing.
    EXPECT_EQ(OnboardingStepEntrance::of(element), entrance);
}

TEST(OnboardingPose, InterpolatesAllThree)
{
    // The fields are x, y, blur and opacity. A default pose is the arrived one, with full opacity,
    // so opacity runs from 0 to 1 and is 0.5 halfway.
    const OnboardingPose p = OnboardingPose::between({-24, 0, 4, 0}, {}, 0.5);
    EXPECT_DOUBLE_EQ(p.x, -12);
    EXPECT_DOUBLE_EQ(p.blur, 2);
    EXPECT_DOUBLE_EQ(p.opacity, 0.5);
}

namespace {

/// Counts its paints.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST_F(OnboardingStepEntranceTest, AnElementWaitingUnseenIsNotRenderedUntilItMoves)
{
    QWidget page;
    page.resize(200, 200);
    auto* element = new PaintCounter(&page);
    element->setGeometry(10, 10, 100, 40);
    // A nested child is counted too, because hiding the element has to spare the painting of
    // everything inside it.
    auto* inner = new PaintCounter(element);
    inner->setGeometry(0, 0, 50, 20);
    OnboardingStepEntrance::stepEntrance(element, 4);
    page.show();
    (void)page.grab();
    (void)page.grab();
    // Two grabs were made with the clock still at 0, within the 0.23 s wait of position 4;
    // rendering the page must not reach the element.
    EXPECT_EQ(element->paints, 0) << "still transparent: nothing of it is drawn";
    EXPECT_EQ(inner->paints, 0);
    m_driver.advanceBy(240); // moving and fading in
    (void)page.grab();
    EXPECT_GT(element->paints, 0);
    EXPECT_GT(inner->paints, 0);
}
