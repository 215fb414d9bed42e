/*
 * Checks when the microphone button shows its name and its emphasis, by sending hover and panel
 * events to the state and moving a manual clock. Hovering or an open panel gives both, while a
 * closed panel leaves the name alone for two seconds. Waits end only inside advance, so the order
 * of events and time steps is the whole test.
 */
#include "ui/modelpickers/MicrophoneButtonState.h"

#include "../ui/kit/ManualScheduler.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(MicrophoneButtonStateTest, TheNameLingersTwoSecondsAfterTheMenuCloses)
{
    test::ManualScheduler time;
    MicrophoneButtonState state(time);
    EXPECT_FALSE(state.isNameShown());
    state.setHovered(true);
    EXPECT_TRUE(state.isNameShown());
    EXPECT_TRUE(state.isEmphasized());
    state.setHovered(false);

    state.panelOpened();
    EXPECT_TRUE(state.isNameShown());
    EXPECT_TRUE(state.isEmphasized());
    state.panelClosed();
    EXPECT_TRUE(state.isLingering());
    EXPECT_TRUE(state.isNameShown());
    EXPECT_FALSE(state.isEmphasized());
    time.advance(1.99);
    EXPECT_TRUE(state.isNameShown());
    // 1.99 + 0.02 = 2.01, so the two checks lie on either side of the two-second end.
    time.advance(0.02);
    EXPECT_FALSE(state.isNameShown());
}

TEST(MicrophoneButtonStateTest, ReopeningWhileLingeringKeepsTheNameAndTheOldWaitEndsNothing)
{
    test::ManualScheduler time;
    MicrophoneButtonState state(time);
    state.panelOpened();
    state.panelClosed();
    time.advance(1.5);
    state.panelOpened();
    EXPECT_FALSE(state.isLingering());
    EXPECT_TRUE(state.isNameShown());
    time.advance(1.0); // past the first wait's end
    EXPECT_TRUE(state.isPanelOpen());
    EXPECT_TRUE(state.isNameShown());

    // A new opening closes the old panel first: open, lingering, open again.
    state.panelClosed();
    state.panelOpened();
    // Runs well past the wait that the last close began; the open panel must keep the name.
    time.advance(5);
    EXPECT_TRUE(state.isNameShown());
    state.panelClosed();
    time.advance(2.01);
    EXPECT_FALSE(state.isNameShown());
}
