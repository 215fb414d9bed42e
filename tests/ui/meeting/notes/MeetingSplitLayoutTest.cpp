/*
 * Checks the split view's layout rules and the small state machine behind its side sheet, both
 * without a window. Layout::compute turns one set of inputs into what is shown and how wide it is,
 * and the first tests compare its results with tables. MeetingSheetState takes such a result
 * together with the event that caused it, and settles whether the sheet is shown and whether that
 * change is animated. Its test carries one object through the whole sequence, so the order of its
 * steps matters.
 */
#include "ui/meeting/notes/MeetingSplitLayout.h"

#include <gtest/gtest.h>

using namespace velm;
using Layout = MeetingSplitLayout;

namespace {

// Inputs for a reviewed meeting with a finished summary, where nothing holds the panel back, so
// the width and the request alone decide where it goes.
Layout::Inputs reviewReady(double width, bool showSpeakers)
{
    Layout::Inputs in;
    in.phase = MeetingPhase::review;
    in.contentMode = MeetingContentMode::summary;
    in.summaryStatus = SummaryStatus::ready;
    in.showSpeakers = showSpeakers;
    in.width = width;
    return in;
}

} // namespace

TEST(MeetingSplitLayout, WidthsAndThePanelPlacement)
{
    // An inline panel takes 361 points, so 1200 leaves 839. The column is the main width less 32,
    // kept between 1 and 500, and the pill is the same figure kept between 160 and 290. At 300
    // both are 268; at 180 the column is 148 while the pill stays at 160.
    const struct {
        double width;
        bool showSpeakers;
        // Fitting depends on the width alone: 1200 fits with or without a request. Inline and
        // sheet both need the request as well.
        bool fits, inline_, sheet;
        double main, pill, column;
    } cases[] = {
        {721, true, true, true, false, 360, 290, 328},    // the threshold: inline, main pane of 360
        {720, true, false, false, true, 720, 290, 500},   // one point less: side sheet, full width
        {1200, true, true, true, false, 839, 290, 500},   // the column never exceeds 500
        {1200, false, true, false, false, 1200, 290, 500}, // not requested: neither
        {180, false, false, false, false, 180, 160, 148}, // narrow: the pill keeps 160
        {20, false, false, false, false, 20, 160, 1},     // tiny: the column keeps 1
        {322, false, false, false, false, 322, 290, 290},
        {300, false, false, false, false, 300, 268, 268},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const Layout l = Layout::compute(reviewReady(c.width, c.showSpeakers));
        EXPECT_EQ(l.fits, c.fits);
        EXPECT_EQ(l.showInline, c.inline_);
        EXPECT_EQ(l.sheetWanted, c.sheet);
        EXPECT_DOUBLE_EQ(l.mainWidth, c.main);
        EXPECT_DOUBLE_EQ(l.pillWidth, c.pill);
        EXPECT_DOUBLE_EQ(l.columnWidth, c.column);
    }
}

TEST(MeetingSplitLayout, MainContentGlowAndPillPerState)
{
    using MC = Layout::MainContent;
    // Idle and recording show the private notes whatever the mode and status say. In review, a
    // summary still processing makes the layout busy and empties the main pane in summary mode
    // only. The glow needs review and the aurora flag, the pill needs review and a ready summary.
    const struct {
        MeetingPhase phase;
        MeetingContentMode mode;
        SummaryStatus status;
        bool aurora;
        MC content;
        bool busy, glow, pill, panelPossible;
    } cases[] = {
        {MeetingPhase::idle, MeetingContentMode::summary, SummaryStatus::processing, true, MC::privateNotes, false,
         false, false, true},
        {MeetingPhase::recording, MeetingContentMode::panes, SummaryStatus::processing, true, MC::privateNotes, false,
         false, false, true},
        {MeetingPhase::review, MeetingContentMode::summary, SummaryStatus::processing, true, MC::empty, true, true,
         false, false},
        {MeetingPhase::review, MeetingContentMode::summary, SummaryStatus::processing, false, MC::empty, true, false,
         false, false},
        {MeetingPhase::review, MeetingContentMode::summary, SummaryStatus::ready, true, MC::summary, false, true, true,
         true},
        {MeetingPhase::review, MeetingContentMode::panes, SummaryStatus::processing, false, MC::privateNotes, true,
         false, false, false},
        {MeetingPhase::review, MeetingContentMode::panes, SummaryStatus::ready, false, MC::privateNotes, false, false,
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        // One width on each side of the threshold: a possible panel is inline at 721 and in the
        // sheet at 720, so the combined check below must give the same answer for both.
        for (const double width : {721.0, 720.0}) {
            Layout::Inputs in;
            in.phase = c.phase;
            in.contentMode = c.mode;
            in.summaryStatus = c.status;
            in.showAurora = c.aurora;
            in.showSpeakers = true;
            in.width = width;
            const Layout l = Layout::compute(in);
            EXPECT_EQ(l.mainContent, c.content);
            EXPECT_EQ(l.summaryBusy, c.busy);
            EXPECT_EQ(l.showGlow, c.glow);
            EXPECT_EQ(l.showPill, c.pill);
            // While the summary is written the panel is neither inline nor in a sheet.
            EXPECT_EQ(l.showInline || l.sheetWanted, c.panelPossible);
        }
    }
}

TEST(MeetingSplitLayout, TranscriptStaysForLiveMeetingsOnTheInfoTab)
{
    const struct {
        TranscriptPanelTab tab;
        // True stands for a meeting with a saved recording, whose info tab replaces the
        // transcript. False is the live case, where the info tab keeps it.
        bool recording;
        bool shown;
    } cases[] = {
        {TranscriptPanelTab::transcript, true, true}, {TranscriptPanelTab::transcript, false, true},
        {TranscriptPanelTab::info, false, true},      {TranscriptPanelTab::info, true, false},
        {TranscriptPanelTab::speakers, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Layout::showTranscript(c.tab, c.recording), c.shown) << int(c.tab) << c.recording;
}

TEST(MeetingSheetState, EventsDecideTheSheetAndItsAnimation)
{
    using E = MeetingSheetState::Event;
    MeetingSheetState sheet;
    EXPECT_FALSE(sheet.shown());
    EXPECT_TRUE(sheet.animates());

    // Requested on a narrow window: the sheet animates in.
    sheet.recompute(E::showSpeakersChanged, Layout::compute(reviewReady(700, true)), false);
    EXPECT_TRUE(sheet.shown());
    EXPECT_TRUE(sheet.animates());

    // Widening past the threshold: inline, and the sheet goes without its animation.
    sheet.recompute(E::fitsChanged, Layout::compute(reviewReady(721, true)), false);
    EXPECT_FALSE(sheet.shown());
    EXPECT_FALSE(sheet.animates());
    // Crossing the threshold goes without animation in both directions, here from 721 back down to
    // 720.
    sheet.recompute(E::fitsChanged, Layout::compute(reviewReady(720, true)), false);
    EXPECT_TRUE(sheet.shown());
    EXPECT_FALSE(sheet.animates());

    // The summary starts being written: hidden; when it lands the sheet animates back.
    Layout::Inputs busy = reviewReady(720, true);
    busy.summaryStatus = SummaryStatus::processing;
    sheet.recompute(E::summaryBusyChanged, Layout::compute(busy), false);
    EXPECT_FALSE(sheet.shown());
    sheet.recompute(E::summaryBusyChanged, Layout::compute(reviewReady(720, true)), false);
    EXPECT_TRUE(sheet.shown());
    EXPECT_TRUE(sheet.animates());

    // Shown while a saved meeting is swapped in: no animation.
    sheet.recompute(E::shown, Layout::compute(reviewReady(720, true)), true);
    EXPECT_TRUE(sheet.shown());
    EXPECT_FALSE(sheet.animates());

    sheet.replacingSavedMeetingStarted();
    EXPECT_FALSE(sheet.shown());
    EXPECT_FALSE(sheet.animates());

    // Shows the sheet again so that there is one to dismiss. Unlike the swap above, a dismissal by
    // the user is animated.
    sheet.recompute(E::shown, Layout::compute(reviewReady(720, true)), false);
    sheet.dismissedByUser();
    EXPECT_FALSE(sheet.shown());
    EXPECT_TRUE(sheet.animates());
}
