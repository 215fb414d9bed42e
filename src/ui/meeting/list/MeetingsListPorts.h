#pragma once

#include "history/Recording.h"

#include <functional>

class QWidget;

namespace velm {

/// What the Meetings page asks of the windows and services around it. The
/// composition root fills these; an absent function is an action this
/// build does not offer (the card or a row then opens nothing and shows no
/// hand cursor, a null settings sheet hides the gear).
struct MeetingsListPorts {
    /// The live meeting window of the meeting being recorded (the card).
    std::function<void()> openLiveMeeting;
    /// A new meeting ("New recording").
    std::function<void()> newRecording;
    /// A saved meeting in its review window (a row), with the words of the
    /// search that listed it (empty: none) marked in its transcript.
    std::function<void(const Recording&, const QString& search)> showReview;
    /// The page came on screen (true) or left it (false): the diarization
    /// preloader loads ahead while it shows and lets go after it left.
    std::function<void(bool)> setScreenVisible;
    /// The session controller fell back to idle while the page shows.
    std::function<void()> preloadIfVisible;
    /// The meeting settings sheet's content, opened scrolled to its agents
    /// section when asked; none: no gear.
    std::function<QWidget*(QWidget* parent, bool scrollToAgents)> makeSettingsSheet;
    /// Whether something asked for the sheet at its agents section; asking
    /// takes the request (it is answered once).
    std::function<bool()> takePendingAgentSettings;
    /// The meetings tour (the info button); none: no info button.
    std::function<void()> showTour;
    /// The page came on screen: the tour opens by itself the first time.
    std::function<void()> showTourIfNeeded;
};

} // namespace velm
