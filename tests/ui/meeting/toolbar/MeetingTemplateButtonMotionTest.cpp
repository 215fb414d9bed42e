// The template button's two animations on a fake clock: the open menu's
// emphasis over 0.2 s and the dimming of a busy summary over 0.25 s, both on
// the menu curve, turning back smoothly when the state changes half way.
#include "ui/meeting/toolbar/MeetingTemplateButton.h"

#include "ui/meeting/toolbar/MeetingEasedValue.h"

#include <QEasingCurve>

#include <gtest/gtest.h>

namespace velm {
namespace {

/// The menu curve, (0.215, 0.61) and (0.355, 1), as a reference.
double menuCurve(double t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.215, 0.61}, {0.355, 1}, {1, 1});
    return curve.valueForProgress(t);
}

TEST(MeetingTemplateButtonMotion, TheMenuEmphasisAndTheBusyDimmingFollowTheMenuCurve)
{
    double now = 10;
    MeetingTemplateButton button(nullptr, [&now] { return now; });
    ASSERT_EQ(button.menuEmphasis(), 0);
    ASSERT_EQ(button.contentOpacity(), 1);

    struct Step {
        double at;     ///< Seconds after the change.
        double expect; ///< Share of the way done.
    };
    const Step steps[] = {{0, 0},  {0.05, menuCurve(0.25)}, {0.1, menuCurve(0.5)}, {0.15, menuCurve(0.75)}, {0.2, 1},
                          {0.5, 1}};
    button.setMenuOpen(true);
    const double opened = now;
    for (const Step& step : steps) {
        now = opened + step.at;
        EXPECT_NEAR(button.menuEmphasis(), step.expect, 1e-9) << step.at;
    }
    // Half way up the ease-out curve is well past half the emphasis.
    now = opened + 0.1;
    EXPECT_GT(button.menuEmphasis(), 0.75);

    // The summary becomes busy: 1 down to 0.45 over 0.25 s.
    now = 20;
    button.setTemplate(QStringLiteral("doc.text"), QStringLiteral("Summary"), true);
    EXPECT_EQ(button.contentOpacity(), 1);
    now = 20.125;
    EXPECT_NEAR(button.contentOpacity(), 1 - 0.55 * menuCurve(0.5), 1e-9);
    now = 20.25;
    EXPECT_NEAR(button.contentOpacity(), MeetingTemplateButton::kBusyOpacity, 1e-9);
    EXPECT_FALSE(button.isEnabled());

    // Ready again half way through: it turns back from where it is.
    button.setTemplate(QStringLiteral("doc.text"), QStringLiteral("Summary"), false);
    now = 20.375;
    const double halfBack = button.contentOpacity();
    EXPECT_GT(halfBack, MeetingTemplateButton::kBusyOpacity);
    EXPECT_LT(halfBack, 1);
    now = 21;
    EXPECT_EQ(button.contentOpacity(), 1);
}

TEST(MeetingEasedValue, AChangeHalfWayStartsFromTheCurrentValue)
{
    double now = 0;
    QEasingCurve linear(QEasingCurve::Linear);
    MeetingEasedValue value(0, 1000, linear, nullptr, [&now] { return now; });
    value.setTarget(1);
    now = 0.5;
    EXPECT_NEAR(value.value(), 0.5, 1e-9);
    EXPECT_TRUE(value.isMoving());
    value.setTarget(0);
    now = 1.0;
    EXPECT_NEAR(value.value(), 0.25, 1e-9);
    now = 1.5;
    EXPECT_EQ(value.value(), 0);
    EXPECT_FALSE(value.isMoving());
}

} // namespace
} // namespace velm
