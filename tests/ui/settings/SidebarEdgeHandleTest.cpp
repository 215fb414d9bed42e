/*
 * Checks when the sidebar handle shows its cue and when a click holds it back, on a clock that
 * moves only when told to. A scenario is a list of pointer and clock steps, with the expected
 * state compared after each step, so a cue that appears too early is caught as well as one that
 * never comes.
 */
#include "ui/settings/SidebarEdgeHandle.h"
#include "ui/kit/ManualScheduler.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// One step of the pointer on the handle, then where the clock stands.
struct Step {
    enum Kind { enter, leave, click, wait } kind;
    // Used by wait steps only. The two flags after it are what must hold once the step is done.
    double seconds = 0;
    bool cueShown = false;
    bool suppressed = false;
};

} // namespace

TEST(SidebarEdgeHandle, TheCueFollowsThePointerAndTheClock)
{
    // The limits sit on both sides of 0.3 s: 0.29 s of hovering shows nothing, 0.3 s is already
    // enough. Suppression ends on leave, and a new hover then has to wait the full time again.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a pass under 0.3 s shows nothing",
         {{Step::enter, 0, false, false},
          {Step::wait, 0.29, false, false},
          {Step::leave, 0, false, false},
          {Step::wait, 1, false, false}}},
        {"resting shows it after 0.3 s",
         {{Step::enter, 0, false, false}, {Step::wait, 0.3, true, false}, {Step::leave, 0, false, false}}},
        {"a click hides it until the pointer leaves",
         {{Step::enter, 0, false, false},
          {Step::wait, 0.4, true, false},
          {Step::click, 0, false, true},
          {Step::wait, 2, false, true},
          {Step::leave, 0, false, false},
          {Step::enter, 0, false, false},
          {Step::wait, 0.3, true, false}}},
        {"a click while waiting cancels the cue",
         {{Step::enter, 0, false, false},
          {Step::wait, 0.1, false, false},
          {Step::click, 0, false, true},
          {Step::wait, 1, false, true}}},
    };
    for (const auto& scenario : cases) {
        // Built anew for each scenario, so no pending timer or suppression carries over; the clock
        // comes first because the handle refers to it.
        test::ManualScheduler clock;
        SidebarEdgeHandle handle(clock);
        int index = 0;
        for (const Step& step : scenario.steps) {
            switch (step.kind) {
            case Step::enter: handle.setHovering(true); break;
            case Step::leave: handle.setHovering(false); break;
            case Step::click: QTest::mouseClick(&handle, Qt::LeftButton); break;
            case Step::wait: clock.advance(step.seconds); break;
            }
            EXPECT_EQ(handle.isCueShown(), step.cueShown) << scenario.name << ", step " << index;
            EXPECT_EQ(handle.isCueSuppressed(), step.suppressed) << scenario.name << ", step " << index;
            ++index;
        }
    }
}

TEST(SidebarEdgeHandle, CarriesItsOwnCursorAndName)
{
    test::ManualScheduler clock;
    SidebarEdgeHandle handle(clock);
    EXPECT_EQ(handle.cursor().shape(), Qt::PointingHandCursor);
    // A widget without a cursor of its own reports its parent's, so the shape alone would not show
    // that the handle set one.
    EXPECT_TRUE(handle.testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(handle.accessibleName(), "Hide sidebar");
    handle.setCollapsed(true);
    EXPECT_EQ(handle.accessibleName(), "Show sidebar");
}
