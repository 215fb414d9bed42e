#pragma once

#include "history/Recording.h"
#include "ui/meeting/toolbar/MeetingActionsMenu.h"
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"

#include <QDateTime>

#include <functional>

class QObject;

namespace velm {

class PanelEnvironment;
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
    /// The window tells the toolbar when the agent state changes
    /// (MeetingToolbar::agentsChanged).
    std::function<MeetingActionsMenu::Agents()> agents;
    std::function<QString()> preferredAgent;
    std::function<void(const Recording&, AgentMCPClient)> handOff;
    std::function<void()> openAgentSettings;
    /// Asks the agent manager to detect the agents again.
    std::function<void()> refreshAgents;
    /// Calls `stepped` whenever the live levels step, for as long as
    /// `context` lives.
    std::function<void(QObject* context, std::function<void()> stepped)> followLevels;
    /// The floating panels' scheduler and desktop watchers (none: the shared ones).
    PanelEnvironment* panels = nullptr;
    /// The window shows a share sheet for the model's share draft; without
    /// one the Share button is not offered at all.
    bool showsShareSheet = false;
    /// The template menu's commands the window carries out. All templates and
    /// New template open the templates editor, which the window may not have.
    MeetingTemplateMenu::Commands templateCommands{false, false, true};
};

} // namespace velm
