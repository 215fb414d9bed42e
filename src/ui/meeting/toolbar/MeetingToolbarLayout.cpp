/*
 * Decides which controls a meeting toolbar shows and computes their positions, from its arguments
 * alone and with no state kept between calls. One function maps the meeting's phase and flags to a
 * layout; the others are plain arithmetic. The inset derived from the window's corner radius is an
 * input to the vertical centre and both window button corrections, so these agree only when given
 * the same inset.
 */
#include "ui/meeting/toolbar/MeetingToolbarLayout.h"

#include <algorithm>

namespace velm {

MeetingToolbarLayout MeetingToolbarLayout::forState(const Inputs& inputs)
{
    MeetingToolbarLayout layout;
    layout.interactive = !inputs.isPresentationOnly;
    layout.windowDragArea = !inputs.isPresentationOnly;
    const bool recording = inputs.phase == MeetingPhase::recording;
    const bool review = inputs.phase == MeetingPhase::review;

    // Recording is tested first, so it wins even in a presentation.
    if (recording)
        layout.windowButtons = MeetingToolbarWindowButtons::minimiseOnly;
    else if (inputs.isPresentationOnly)
        layout.windowButtons = MeetingToolbarWindowButtons::presentationCloseAndMinimise;
    else
        layout.windowButtons = MeetingToolbarWindowButtons::desktop;

    layout.recordingControls = recording;
    layout.resumeControl = recording && inputs.isRecordingPaused;
    layout.discardControl = recording && inputs.isLive;

    const bool showsSummaryControls =
        review && inputs.hasReviewRecording && (inputs.isPresentationOnly || inputs.hasSummaryMode);
    // A review without summary controls falls through to the plain status text; idle keeps the
    // layout's default centre.
    if (recording)
        layout.centre = MeetingToolbarCentre::recordingStatus;
    else if (showsSummaryControls)
        layout.centre = MeetingToolbarCentre::reviewStatus;
    else if (inputs.phase != MeetingPhase::idle)
        layout.centre = MeetingToolbarCentre::statusText;

    layout.shareAndMore = review && inputs.hasReviewRecording;
    layout.transcriptButton = review || recording;
    return layout;
}

qreal MeetingToolbarLayout::inset(qreal windowCornerRadius)
{
    // Radii up to 24 give 10; a radius of 30 gives 16.
    return std::max<qreal>(10, windowCornerRadius - 14);
}

qreal MeetingToolbarLayout::centreWidth(qreal barWidth, qreal leadingWidth, qreal trailingWidth)
{
    // Reserving the wider side twice keeps the group clear of both while centred on the bar: 800
    // wide with sides of 100 and 200 leaves 800 - 2 * 224 = 352, before the cap.
    const qreal room = barWidth - 2 * (std::max(leadingWidth, trailingWidth) + 24);
    return std::min(kMaximumCentreWidth, std::max<qreal>(0, room));
}

QPointF MeetingToolbarLayout::centreCentre(qreal barWidth, qreal inset)
{
    return {barWidth / 2, inset + 14};
}

qreal MeetingToolbarLayout::windowButtonsPadding(qreal inset)
{
    return kWindowButtonsLeft - inset;
}

qreal MeetingToolbarLayout::windowButtonsOffset(qreal inset, qreal buttonHeight)
{
    // Cancels the button's centring in a 28-point row starting at the inset, so its top lands at
    // 15: inset 10 and height 14 give -2.
    return 15 - (inset + (28 - buttonHeight) / 2);
}

} // namespace velm
