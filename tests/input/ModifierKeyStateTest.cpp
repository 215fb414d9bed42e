/*
 * Checks how ModifierKeyState turns a stream of key events, each a key code plus a flag word, into
 * the set of modifier keys now held. update() builds on what earlier events left, so their order
 * matters; reconcile() corrects the set from flags alone, and carbonModifiers() reads it out as a
 * mask. The last test covers when two shortcuts count as one combination.
 */
#include "input/ModifierKeyState.h"
#include "input/VLKeyboardShortcut.h"

#include <gtest/gtest.h>

using namespace velm;

TEST(ModifierKeyStateTest, FollowsSidesFromDeviceBits)
{
    ModifierKeyState state;
    // 0x10 is the right Super's bit and 0x08 the left one's. An event for 54 without 0x10 is its
    // release, even while 0x100000 stays set for 55.
    state.update(54, 0x100010);
    EXPECT_EQ(state.pressed, QSet<int>{54});
    EXPECT_EQ(state.sidelessModifiers, 0);
    state.update(55, 0x100018);
    EXPECT_EQ(state.pressed, (QSet<int>{54, 55}));
    state.update(54, 0x100008);
    EXPECT_EQ(state.pressed, QSet<int>{55});
    state.update(55, 0);
    EXPECT_TRUE(state.pressed.isEmpty());
}

TEST(ModifierKeyStateTest, TogglesWithoutDeviceBitsAndTracksFn)
{
    ModifierKeyState state;
    // Without a side bit, press and release look alike here, so each event flips the key.
    state.update(58, 0x80000);
    EXPECT_EQ(state.pressed, QSet<int>{58});
    EXPECT_EQ(state.sidelessModifiers, 0x800);
    state.update(58, 0x80000);
    EXPECT_TRUE(state.pressed.isEmpty());

    state.update(63, 0x800000);
    EXPECT_TRUE(state.pressed.contains(63));
    state.update(123, 0x800000); // an arrow key carries the Fn bit
    EXPECT_TRUE(state.pressed.contains(63));
    state.update(0, 0);
    EXPECT_FALSE(state.pressed.contains(63));
    state.update(123, 0x800000); // only Fn's own event adds it
    EXPECT_FALSE(state.pressed.contains(63));
}

TEST(ModifierKeyStateTest, CarbonMaskAndReconcile)
{
    ModifierKeyState state;
    state.pressed = {54, 58};
    // The key asked about is left out: 54 drops its own 0x100, leaving 0x800 from 58.
    EXPECT_EQ(state.carbonModifiers(54), 0x800);
    EXPECT_EQ(state.carbonModifiers(63), 0x900);

    state.pressed = {54, 55};
    ModifierKeyState copy = state;
    copy.reconcile(0x100008);
    EXPECT_EQ(copy.pressed, QSet<int>{55});
    copy = state;
    // No side bit tells which Super is held, so both stay.
    copy.reconcile(0x100000);
    EXPECT_EQ(copy.pressed, (QSet<int>{54, 55}));
    copy.reconcile(0);
    EXPECT_TRUE(copy.pressed.isEmpty());
}

TEST(ModifierKeyStateTest, SameCombination)
{
    const auto name = VLKeyboardShortcutName::pushToTalk;
    // 54 is itself a Super key, so its own 256 adds nothing; Shift's 512, or 256 on Space, does.
    EXPECT_TRUE(isSameCombination(VLKeyboardShortcut::make(name, 54, 0), VLKeyboardShortcut::make(name, 54, 256)));
    EXPECT_FALSE(isSameCombination(VLKeyboardShortcut::make(name, 54, 0), VLKeyboardShortcut::make(name, 54, 512)));
    EXPECT_FALSE(isSameCombination(VLKeyboardShortcut::make(name, 49, 0), VLKeyboardShortcut::make(name, 49, 256)));
    VLKeyboardShortcut withEmptyButtons = VLKeyboardShortcut::make(name, -1, 0);
    withEmptyButtons.mouseButtonNumbers = QList<int>{};
    EXPECT_TRUE(isSameCombination(withEmptyButtons, VLKeyboardShortcut::make(name, -1, 0)));
    VLKeyboardShortcut withButton = withEmptyButtons;
    withButton.mouseButtonNumbers = QList<int>{3};
    EXPECT_FALSE(isSameCombination(withButton, withEmptyButtons));
}
