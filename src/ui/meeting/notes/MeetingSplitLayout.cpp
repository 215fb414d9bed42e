/*
 * Turns model values and the offered width into one set of flags and widths, and tracks separately
 * whether the side sheet is up and whether its change animates. compute keeps nothing between
 * calls, while MeetingSheetState remembers its last result and takes sheetWanted from a layout
 * that must be computed first.
 */
#include "ui/meeting/notes/MeetingSplitLayout.h"

#include <algorithm>

namespace velm {

MeetingSplitLayout MeetingSplitLayout::compute(const Inputs& in)
{
    MeetingSplitLayout out;
    const bool review = in.phase == MeetingPhase::review;
    out.reviewSummary = review && in.contentMode == MeetingContentMode::summary;
    out.summaryBusy = review && in.summaryStatus == SummaryStatus::processing;
    // The extra 1 is the line between panes. With the default widths of 360 the panel fits from
    // 721 upwards; at 720 it goes to the sheet.
    out.fits = in.width >= in.transcriptInlineWidth + in.mainMinWidth + 1;
    out.showInline = in.showSpeakers && out.fits && !out.summaryBusy;
    out.sheetWanted = in.showSpeakers && !out.fits && !out.summaryBusy;
    out.mainWidth = out.showInline ? std::max(1.0, in.width - in.transcriptInlineWidth - 1) : in.width;
    // Held between 160 and 290: a main pane of 300 gives 268, one of 639 gives 290.
    out.pillWidth = std::min(std::max(out.mainWidth - 32, 160.0), 290.0);
    out.columnWidth = std::min(std::max(out.mainWidth - 32, 1.0), 500.0);
    out.showGlow = in.showAurora && review;
    out.showPill = review && in.summaryStatus == SummaryStatus::ready;
    if (!out.reviewSummary)
        out.mainContent = MainContent::privateNotes;
    else
        out.mainContent = in.summaryStatus == SummaryStatus::ready ? MainContent::summary : MainContent::empty;
    return out;
}

bool MeetingSplitLayout::showTranscript(TranscriptPanelTab tab, bool hasReviewRecording)
{
    return tab == TranscriptPanelTab::transcript || (tab == TranscriptPanelTab::info && !hasReviewRecording);
}

void MeetingSheetState::recompute(Event event, const MeetingSplitLayout& layout, bool replacingSavedMeeting)
{
    switch (event) {
    case Event::shown:
    case Event::showSpeakersChanged:
        m_animates = !replacingSavedMeeting;
        break;
    case Event::fitsChanged:
        m_animates = false;
        break;
    case Event::summaryBusyChanged:
        m_animates = true;
        break;
    }
    m_shown = layout.sheetWanted;
}

void MeetingSheetState::replacingSavedMeetingStarted()
{
    m_animates = false;
    m_shown = false;
}

void MeetingSheetState::dismissedByUser()
{
    m_animates = true;
    m_shown = false;
}

} // namespace velm
