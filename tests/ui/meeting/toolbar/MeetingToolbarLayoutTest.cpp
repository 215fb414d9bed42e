/*
 * Checks the toolbar's arithmetic and its state rules as plain functions, with no widget or
 * application involved. Two tests feed numbers into the static geometry helpers, and the third
 * passes a table of meeting states through `forState` and compares the parts of the layout it
 * returns. The tests share no state, so a row can be added to a table without touching the others.
 */
#include "ui/meeting/toolbar/MeetingToolbarLayout.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using Buttons = MeetingToolbarWindowButtons;
using Centre = MeetingToolbarCentre;

TEST(MeetingToolbarLayoutTest, CentreWidthStaysClearOfBothGroupsAndUnder640)
{
    // The centre is centred in the window, so the wider group counts on both sides. The expected
    // widths follow from width minus twice the wider group minus 48: 900 - 300 - 48 = 552, and 900
    // - 400 - 48 = 452. 300 - 300 - 48 is negative and gives 0, and 2000 - 120 - 48 = 1832 is cut
    // to 640.
    const struct {
        qreal width, leading, trailing, centre;
    } cases[] = {
        {900, 0, 150, 552},                     // a review window: the leading group never records
        {900, 150, 0, 552},                     // the wider group decides, on either side
        {900, 200, 150, 452}, {300, 0, 150, 0}, // no room left
        {2000, 40, 60, 640},                    // capped
        {0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(MeetingToolbarLayout::centreWidth(c.width, c.leading, c.trailing), c.centre)
            << c.width << " " << c.leading << " " << c.trailing;
}

TEST(MeetingToolbarLayoutTest, WindowButtonsSitTwentyPointsFromTheEdgeForEveryCornerRadius)
{
    // Only the radius of 26 moves the inset off 10. The padding makes up the rest to 20, so 12
    // goes with 8.
    const struct {
        qreal radius, inset, padding;
    } cases[] = {{24, 10, 10}, {26, 12, 8}, {12, 10, 10}, {14, 10, 10}};
    for (const auto& c : cases) {
        const qreal inset = MeetingToolbarLayout::inset(c.radius);
        EXPECT_DOUBLE_EQ(inset, c.inset) << c.radius;
        // The padding is worked out from the inset just returned, not from the radius, so the two
        // calls have to agree with each other.
        EXPECT_DOUBLE_EQ(MeetingToolbarLayout::windowButtonsPadding(inset), c.padding) << c.radius;
        EXPECT_DOUBLE_EQ(inset + MeetingToolbarLayout::windowButtonsPadding(inset), 20) << c.radius;
    }
    // The buttons' centre stays on the bar's 15-point line, whatever their height.
    for (qreal height : {14.0, 16.0, 12.0}) {
        // The first two terms centre the buttons in a row 28 high that starts at 10; the offset
        // then lifts their top edge to 15. At height 14 that is 10 + 7 = 17, so the offset must be
        // -2; at 16 it is -1 and at 12 it is -3.
        const qreal top = 10 + (28 - height) / 2 + MeetingToolbarLayout::windowButtonsOffset(10, height);
        EXPECT_DOUBLE_EQ(top, 15) << height;
    }
    // Half of 900 across, and the inset of 10 plus half the 28-point row down.
    EXPECT_EQ(MeetingToolbarLayout::centreCentre(900, 10), QPointF(450, 24));
    EXPECT_DOUBLE_EQ(MeetingToolbarLayout::kDividerY, 46);
}

TEST(MeetingToolbarLayoutTest, ChildrenFollowThePhase)
{
    using P = MeetingPhase;
    // Rows are filled by position, and nearly all the members are bools. Reordering these members
    // or those of `Inputs` would still compile and quietly change what the rows mean.
    struct Case {
        const char* name;
        MeetingToolbarLayout::Inputs in;
        Buttons buttons;
        bool controls, resume, discard;
        Centre centre;
        bool shareAndMore, transcript, interactive;
    };
    // Several rows differ in one input to pin down its effect. "live recording" and "local
    // recording" differ only in the second input, which decides discard; "live paused" changes
    // only the last, which adds resume. The two plain review rows differ only in the fifth, which
    // switches the centre between the review status and a status text. The tour review shows the
    // review status even with that input off.
    const Case cases[] = {
        {"live idle",
         {P::idle, true, false, false, false, false},
         Buttons::desktop,
         false,
         false,
         false,
         Centre::nothing,
         false,
         false,
         true},
        {"live recording",
         {P::recording, true, false, false, true, false},
         Buttons::minimiseOnly,
         true,
         false,
         true,
         Centre::recordingStatus,
         false,
         true,
         true},
        {"live paused",
         {P::recording, true, false, false, true, true},
         Buttons::minimiseOnly,
         true,
         true,
         true,
         Centre::recordingStatus,
         false,
         true,
         true},
        {"local recording has no discard",
         {P::recording, false, false, false, true, false},
         Buttons::minimiseOnly,
         true,
         false,
         false,
         Centre::recordingStatus,
         false,
         true,
         true},
        {"processing, no recording yet",
         {P::review, true, false, false, true, false},
         Buttons::desktop,
         false,
         false,
         false,
         Centre::statusText,
         false,
         true,
         true},
        {"review with summary",
         {P::review, false, false, true, true, false},
         Buttons::desktop,
         false,
         false,
         false,
         Centre::reviewStatus,
         true,
         true,
         true},
        {"review, mode without a language model",
         {P::review, false, false, true, false, false},
         Buttons::desktop,
         false,
         false,
         false,
         Centre::statusText,
         true,
         true,
         true},
        {"tour review",
         {P::review, false, true, true, false, false},
         Buttons::presentationCloseAndMinimise,
         false,
         false,
         false,
         Centre::reviewStatus,
         true,
         true,
         false},
        {"tour recording",
         {P::recording, false, true, false, false, false},
         Buttons::minimiseOnly,
         true,
         false,
         false,
         Centre::recordingStatus,
         false,
         true,
         false},
    };
    for (const Case& c : cases) {
        const MeetingToolbarLayout layout = MeetingToolbarLayout::forState(c.in);
        EXPECT_EQ(layout.windowButtons, c.buttons) << c.name;
        EXPECT_EQ(layout.recordingControls, c.controls) << c.name;
        EXPECT_EQ(layout.resumeControl, c.resume) << c.name;
        EXPECT_EQ(layout.discardControl, c.discard) << c.name;
        EXPECT_EQ(layout.centre, c.centre) << c.name;
        EXPECT_EQ(layout.shareAndMore, c.shareAndMore) << c.name;
        EXPECT_EQ(layout.transcriptButton, c.transcript) << c.name;
        EXPECT_EQ(layout.interactive, c.interactive) << c.name;
        // Compared with the same column as `interactive`: the window can be dragged by the bar
        // exactly when the bar takes input, which in this table leaves out the tour rows.
        EXPECT_EQ(layout.windowDragArea, c.interactive) << c.name;
    }
}

} // namespace
} // namespace velm
