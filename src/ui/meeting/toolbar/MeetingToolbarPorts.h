#pragma once

#include "history/Recording.h"
#include "ui/meeting/toolbar/MeetingActionsMenu.h"

#include <QDateTime>

#include <functional>

namespace velm {

class PasteClipboard;

/// What the meeting toolbar asks of its window and of the services around it.
/// The window controller fills these; an absent function does nothing.
struct MeetingToolbarPorts {
    /// Raised while a dialogue covers the window, dropped when none does.
    std::function<void(bool)> setModalPresented;
    /// The wall clock of the recording timer.
    std::function<QDateTime()> now;
    /// The meeting mode writes its summary with a language model.
    std::function<bool()> hasSummaryMode;
    /// Ends the live meeting; the live bridge turns the window into its review.
    std::function<void()> stopLiveMeeting;
    /// Drops the live meeting (only while it records).
    std::function<void()> discardLiveMeeting;
    /// Deletes a saved recording through the history.
    std::function<void(const Recording&)> deleteRecording;
    /// The clipboard layer the copy actions write to.
    PasteClipboard* clipboard = nullptr;
    /// The agent state, the stored preferred agent ("meetingPreferredAgent"),
    /// the hand-off, and the settings page shown when no agent is usable.
    std::function<MeetingActionsMenu::Agents()> agents;
    std::function<QString()> preferredAgent;
    std::function<void(const Recording&, AgentMCPClient)> handOff;
    std::function<void()> openAgentSettings;
    /// Asks the agent manager to detect the agents again.
    std::function<void()> refreshAgents;
};

} // namespace velm
