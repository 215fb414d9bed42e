/*
 * Drives the navigation with a manual clock: each test fills the list of keys, moves or chooses by
 * keyboard, row number or pointer, then advances the scheduler and reads which keys came through
 * modeChosen. A choice is expected in two stages, a selectionIndex at once and the signal 0.3
 * seconds later, so a test that does not advance the clock sees nothing chosen. The fixture is
 * built anew for each test, so no pending choice carries over.
 */
#include "ui/recording/ModeSwitchNavigation.h"

#include "../kit/ManualScheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velm;

namespace {

struct ModeSwitchNavigationTest : ::testing::Test {
    // Must stay above navigation, which is constructed from it: members are built in this order
    // and destroyed in reverse.
    test::ManualScheduler scheduler;
    ModeSwitchNavigation navigation{scheduler};
    QStringList chosen;

    void SetUp() override
    {
        QObject::connect(&navigation, &ModeSwitchNavigation::modeChosen, [this](const QString& key) { chosen << key; });
    }

    // Keys count from one and indexes from zero: modes(3) puts mode-1 at index 0 and mode-3 at
    // index 2.
    void modes(int count)
    {
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys << QStringLiteral("mode-%1").arg(i + 1);
        navigation.setModeKeys(keys);
        navigation.shown();
    }
};

} // namespace

TEST_F(ModeSwitchNavigationTest, ArrowsWrapAroundAtBothEnds)
{
    modes(3);
    navigation.navigateUp();
    EXPECT_EQ(navigation.hoverIndex(), 2);
    navigation.navigateDown();
    EXPECT_EQ(navigation.hoverIndex(), 0);
    navigation.navigateDown();
    EXPECT_EQ(navigation.hoverIndex(), 1);
}

TEST_F(ModeSwitchNavigationTest, NumbersChooseRowsAndHandOverAfterThreeTenths)
{
    modes(12);
    navigation.selectRow(10);
    EXPECT_EQ(navigation.hoverIndex(), 9);
    EXPECT_EQ(navigation.selectionIndex(), 9);
    scheduler.advance(0.29);
    EXPECT_TRUE(chosen.isEmpty());
    scheduler.advance(0.02);
    EXPECT_EQ(chosen, QStringList{"mode-10"});
    EXPECT_FALSE(navigation.selectionIndex());

    // Valid row numbers run from 1 to the list's 12, so these three lie just outside or below it
    // and must leave no selection.
    for (int number : {0, -1, 13}) {
        navigation.selectRow(number);
        EXPECT_FALSE(navigation.selectionIndex()) << number;
    }
    // Labels follow the number row of a keyboard: the tenth row, index 9, reads 0, and rows after
    // it get no label.
    EXPECT_EQ(ModeSwitchNavigation::keyCapLabel(9), "0");
    EXPECT_EQ(ModeSwitchNavigation::keyCapLabel(0), "1");
    EXPECT_EQ(ModeSwitchNavigation::keyCapLabel(10), "");
}

TEST_F(ModeSwitchNavigationTest, SubmitRightAfterShowingChoosesTheFirstRow)
{
    modes(3);
    navigation.submit();
    scheduler.advance(0.3);
    EXPECT_EQ(chosen, QStringList{"mode-1"});
}

TEST_F(ModeSwitchNavigationTest, TwoChoicesWithinTheDelayHandOverEachInTurn)
{
    modes(3);
    navigation.selectRow(1);
    scheduler.advance(0.1);
    navigation.selectRow(3);
    // The clock reaches 0.3, when the first choice is due; the second was made at 0.1 and so comes
    // at 0.4.
    scheduler.advance(0.2);
    EXPECT_EQ(chosen, QStringList{"mode-1"});
    EXPECT_FALSE(navigation.selectionIndex()); // the first to fire empties it
    scheduler.advance(0.1);
    EXPECT_EQ(chosen, (QStringList{"mode-1", "mode-3"}));
}

TEST_F(ModeSwitchNavigationTest, AListThatChangesBeforeTheHandOverNeverSelectsAnotherMode)
{
    modes(3);
    navigation.selectRow(3);
    // A sync removed the first mode: position 3 is now out of range, and
    // position 2 would be the chosen mode's neighbour.
    navigation.setModeKeys({"mode-2", "mode-3"});
    scheduler.advance(0.3);
    EXPECT_EQ(chosen, QStringList{"mode-3"});

    // Row 2 of the shortened list is mode-3. Its removal cancels the hand-over, so chosen keeps
    // just the entry from before.
    navigation.selectRow(2);
    navigation.setModeKeys({"mode-2"}); // the chosen mode itself went
    scheduler.advance(0.3);
    EXPECT_EQ(chosen, QStringList{"mode-3"});
    EXPECT_FALSE(navigation.selectionIndex());
}

TEST_F(ModeSwitchNavigationTest, AnEmptyListKeepsTheHighlightAndChoosesNothing)
{
    modes(0);
    navigation.navigateDown();
    navigation.navigateUp();
    navigation.submit();
    scheduler.advance(1);
    EXPECT_EQ(navigation.hoverIndex(), 0);
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(ModeSwitchNavigationTest, HighlightsFollowTheKeyboardAndThePointerAndDropRowsThatWent)
{
    modes(3);
    navigation.setRowHovered("mode-3", true);
    EXPECT_TRUE(navigation.isHighlighted("mode-1"));
    EXPECT_TRUE(navigation.isHighlighted("mode-3"));
    navigation.navigateDown(); // the keyboard resets the highlights to its row
    EXPECT_FALSE(navigation.isHighlighted("mode-1"));
    EXPECT_FALSE(navigation.isHighlighted("mode-3"));
    EXPECT_TRUE(navigation.isHighlighted("mode-2"));

    // Moves to index 2, which the one-row list below no longer has; the index must come back into
    // range before submit uses it.
    navigation.navigateDown();
    navigation.setModeKeys({"mode-1"}); // a deletion shortened the list under the highlight
    EXPECT_EQ(navigation.hoverIndex(), 0);
    EXPECT_FALSE(navigation.isHighlighted("mode-3"));
    navigation.submit();
    scheduler.advance(0.3);
    EXPECT_EQ(chosen, QStringList{"mode-1"});
}
