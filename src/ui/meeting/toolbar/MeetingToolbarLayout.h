#pragma once

#include "meeting/session/MeetingSession.h"

#include <QPointF>
#include <QtGlobal>

namespace velm {

/// Which window buttons the toolbar's leading edge shows.
enum class MeetingToolbarWindowButtons {
    /// While recording: the minimise button alone, in the slot the window controller fills.
    minimiseOnly,
    /// The tour's presentation-only window: a drawn close button beside a minimise button that takes no clicks.
    presentationCloseAndMinimise,
    /// Every other window: the desktop's own close and minimise buttons.
    desktop,
};

/// What the centre of the toolbar shows.
enum class MeetingToolbarCentre { nothing, statusText, recordingStatus, reviewStatus };

/// The pieces of the bar a model's state asks for, and the bar's measures.
struct MeetingToolbarLayout {
    struct Inputs {
        MeetingPhase phase = MeetingPhase::idle;
        bool isLive = false;
        bool isPresentationOnly = false;
        bool hasReviewRecording = false;
        /// The meeting mode asks a language model for its summary.
        bool hasSummaryMode = false;
        bool isRecordingPaused = false;
    };

    MeetingToolbarWindowButtons windowButtons = MeetingToolbarWindowButtons::desktop;
    bool recordingControls = false;
    /// The middle recording control resumes instead of pausing.
    bool resumeControl = false;
    bool discardControl = false;
    MeetingToolbarCentre centre = MeetingToolbarCentre::nothing;
    bool shareAndMore = false;
    bool transcriptButton = false;
    /// Groups and buttons take clicks (never in the tour's presentation-only window).
    bool interactive = true;
    bool windowDragArea = true;

    static MeetingToolbarLayout forState(const Inputs& inputs);

    static constexpr qreal kHeight = 47;
    static constexpr qreal kMaximumCentreWidth = 640;
    /// The window buttons' left edge from the window's left edge, for every inset.
    static constexpr qreal kWindowButtonsLeft = 20;

    /// The bar's padding on the leading, trailing and top sides.
    static qreal inset(qreal windowCornerRadius);
    /// The centre group's width: never under the leading or trailing group, at most 640.
    static qreal centreWidth(qreal barWidth, qreal leadingWidth, qreal trailingWidth);
    /// The centre group's centre point.
    static QPointF centreCentre(qreal barWidth, qreal inset);
    /// The desktop and presentation window buttons' leading padding inside the inset.
    static qreal windowButtonsPadding(qreal inset);
    /// Their vertical offset, for window buttons `buttonHeight` high.
    static qreal windowButtonsOffset(qreal inset, qreal buttonHeight);
    /// The divider's top edge: the bar's last point row.
    static constexpr qreal kDividerY = kHeight - 1;
};

} // namespace velm
