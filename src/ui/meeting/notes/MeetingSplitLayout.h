#pragma once

#include "meeting/session/MeetingSession.h"

namespace velm {

/// What the meeting window's body shows and how wide each part is, from the
/// view model's published values and the offered width. Pure, so that every
/// resize and property change can simply recompute it.
struct MeetingSplitLayout {
    /// The model values the layout reads.
    struct Inputs {
        MeetingPhase phase = MeetingPhase::idle;
        MeetingContentMode contentMode = MeetingContentMode::panes;
        SummaryStatus summaryStatus = SummaryStatus::processing;
        bool showSpeakers = false;
        bool showAurora = false;
        double width = 0; ///< Offered width in points.
        double transcriptInlineWidth = 360;
        double mainMinWidth = 360;
    };

    /// The main pane's content.
    enum class MainContent { privateNotes, summary, empty };

    bool reviewSummary = false;
    bool summaryBusy = false;
    bool fits = false; ///< Wide enough for the panel to sit beside the main pane.
    bool showInline = false;
    bool sheetWanted = false; ///< The panel is requested but cannot sit inline.
    bool showGlow = false;
    bool showPill = false;
    MainContent mainContent = MainContent::privateNotes;
    double mainWidth = 0;
    double pillWidth = 0;
    double columnWidth = 0; ///< The text column of the summary and the private notes.

    static MeetingSplitLayout compute(const Inputs& in);

    /// The transcript shows (possibly under the info page) on the transcript
    /// tab, and on the info tab while there is no saved recording to describe.
    static bool showTranscript(TranscriptPanelTab tab, bool hasReviewRecording);
};

/// The side sheet's presentation state and the events that recompute it.
/// The sheet is shown exactly when the panel is requested but cannot sit
/// inline; crossing the width threshold moves the panel without the sheet's
/// animation, while the other events animate it.
class MeetingSheetState {
public:
    enum class Event { shown, showSpeakersChanged, fitsChanged, summaryBusyChanged };

    void recompute(Event event, const MeetingSplitLayout& layout, bool replacingSavedMeeting);
    /// Swapping a saved meeting in closes the sheet at once.
    void replacingSavedMeetingStarted();
    /// The sheet's own dismissal; the caller turns `showSpeakers` off.
    void dismissedByUser();

    bool shown() const { return m_shown; }
    bool animates() const { return m_animates; }

private:
    bool m_shown = false;
    bool m_animates = true;
};

} // namespace velm
