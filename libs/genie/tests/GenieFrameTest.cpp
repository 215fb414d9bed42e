/*
 * Pins down the timing of a run, the end fade, the shadow presets and the pacing report. The
 * pacing tests go from the pure functions to the GeniePacing object that feeds them.
 */
#include "genie/GenieFrame.h"
#include "genie/GeniePacing.h"

#include <gtest/gtest.h>

using namespace genie;

TEST(GenieFrame, ProgressBeforeDuringAndAfterTheRun)
{
    // With no start time the run sits at its starting value, which is 0 forwards and 1 in reverse.
    EXPECT_EQ(genieProgress(std::nullopt, 5, 0.5, false), 0.0f);
    EXPECT_EQ(genieProgress(std::nullopt, 5, 0.5, true), 1.0f);
    EXPECT_FLOAT_EQ(genieProgress(10.0, 10.25, 0.5, false), 0.5f);
    EXPECT_FLOAT_EQ(genieProgress(10.0, 10.1, 0.5, false), 0.104f); // 0.2² (3 − 0.4)
    EXPECT_EQ(genieProgress(10.0, 11.0, 0.5, false), 1.0f);
    EXPECT_EQ(genieProgress(10.0, 11.0, 0.5, true), 0.0f);
}

TEST(GenieFrame, EndFadeOverTheLastQuarter)
{
    EXPECT_EQ(endFadeAlpha(0.5, true), 1);
    EXPECT_EQ(endFadeAlpha(0.75, true), 1);
    // Halfway through the fade, which runs from 0.75 to 1.
    EXPECT_DOUBLE_EQ(endFadeAlpha(0.875, true), 0.5);
    EXPECT_EQ(endFadeAlpha(1, true), 0);
    EXPECT_EQ(endFadeAlpha(1, false), 1);
}

TEST(GenieShadowPresets, CompareFieldByField)
{
    EXPECT_EQ(GenieShadow::keyWindow, (GenieShadow{30, 10, 0.35, {6, 4, 0.5}, 0.12}));
    EXPECT_NE(GenieShadow::keyWindow, GenieShadow::inactiveWindow);
    GenieShadow changed = GenieShadow::keyWindow;
    // A change in a nested pillEnd value alone must make two shadows unequal.
    changed.pillEnd.opacity = 0.51;
    EXPECT_NE(changed, GenieShadow::keyWindow);
    EXPECT_EQ(shadowAt(GenieShadow::keyWindow, 0).radius, 30);
    EXPECT_EQ(shadowAt(GenieShadow::keyWindow, 1).radius, 6);
}

TEST(GeniePacing, SwitchIsOnOnlyForOne)
{
    EXPECT_TRUE(geniePacingEnabled("1"));
    // The null pointer stands for an unset variable, and the message swaps in a text for it so
    // that null is not streamed.
    for (const char* value : {"true", "01", "0", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(geniePacingEnabled(value)) << (value ? value : "(unset)");
}

TEST(GeniePacing, ReportLine)
{
    EXPECT_EQ(geniePacingReport(false, {0.008, 0.017, 0.008}), "[genie] COLLAPSE frames=4 over12ms=1  8 17 8\n");
    // These two values lie on either side of the rounding step: 12.4 ms is within the limit, 12.5
    // ms is over it.
    EXPECT_EQ(geniePacingReport(true, {0.0124, 0.0125}), "[genie] EXPAND frames=3 over12ms=1  12 13\n");
    EXPECT_EQ(geniePacingReport(true, {}), "");
}

TEST(GeniePacing, CollectsIntervalsOnlyWhenOn)
{
    GeniePacing on(true), off(false);
    // Three frames give two intervals, 8 ms and 17 ms.
    for (double t : {1.0, 1.008, 1.025}) {
        on.frame(t);
        off.frame(t);
    }
    EXPECT_EQ(on.intervals().size(), 2u);
    EXPECT_EQ(on.takeReport(false), "[genie] COLLAPSE frames=3 over12ms=1  8 17\n");
    // Taking the report also empties the collector, ready for the next run.
    EXPECT_TRUE(on.intervals().empty());
    EXPECT_EQ(off.takeReport(false), "");
}
