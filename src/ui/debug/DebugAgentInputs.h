#pragma once

#include "agent/AgentRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// What the simulated surface is to show.
enum class DebugAgentDisplayState { hidden, agentPendingSend };
/// The simulated session's status, in the companion's order.
enum class DebugAgentStatus { idle, completed, error, permissionNeeded, sending };
/// Which overlay the simulated session carries.
enum class DebugAgentOverlayState { none, permission, elicitationSingle, elicitationMulti, elicitationMultiStep };
/// The sample states one click loads and applies.
enum class DebugAgentPreset {
    summaryShort,
    summaryLong,
    summaryCode,
    permission,
    questionSingle,
    questionMulti,
    questionMultiStep,
    pendingShort,
    pendingLong,
    codeHighlight,
    plan,
    bypassPermissions
};

namespace debugagent {

QList<DebugAgentDisplayState> allDisplayStates();
QList<DebugAgentStatus> allStatuses();
QList<DebugAgentOverlayState> allOverlayStates();
QList<DebugAgentPreset> allPresets();
/// The raw value, which is also the title in the pickers.
QString title(DebugAgentDisplayState state);
QString title(DebugAgentStatus status);
QString title(DebugAgentOverlayState state);
QString title(DebugAgentPreset preset);
QString rawValue(DebugAgentPreset preset);
std::optional<DebugAgentDisplayState> displayStateFromRaw(const QString& raw);
std::optional<DebugAgentStatus> statusFromRaw(const QString& raw);
std::optional<DebugAgentOverlayState> overlayStateFromRaw(const QString& raw);
std::optional<DebugAgentPreset> presetFromRaw(const QString& raw);
AgentStatus companionStatus(DebugAgentStatus status);

enum class Splitter {
    /// Line feed to carriage return (CR LF counts once), U+0085, U+2028, U+2029.
    lines,
    /// Those and ",".
    commasAndLines
};
/// White space and line breaks removed at both ends; `fallback` when nothing is left.
QString trimmed(const QString& text, const QString& fallback);
std::optional<QString> trimmedOrNil(const QString& text);
/// The pieces, each trimmed, empty ones dropped, in order (duplicates kept).
QStringList splitTrimmed(const QString& text, Splitter splitter);

/// The fixed three-question set of the multi-step overlay.
ElicitationData multiStepElicitation();

/// The agent identifiers the picker always offers.
const QStringList& knownAgentNames();
/// The display name of an agent identifier: the companion's table, else
/// each word's first letter upper-cased and the rest lower-cased.
QString agentDisplayName(const QString& agent);
/// The known names, the typed name (trimmed, when not blank) and the
/// queued sessions' agents, sorted by display name.
QStringList agentNameOptions(const QString& typedName, const QStringList& sessionAgents);

} // namespace debugagent

/// The Agent UI tab's editors and pickers, with their defaults. Held by the
/// debug window's root view, so it lives as long as the window.
struct DebugAgentInputs {
    DebugAgentDisplayState displayState = DebugAgentDisplayState::agentPendingSend;
    DebugAgentStatus agentStatus = DebugAgentStatus::completed;
    DebugAgentOverlayState overlayState = DebugAgentOverlayState::none;
    QString agentName = QStringLiteral("claude-code");
    QString agentProject = QStringLiteral("velmorandine");
    QString agentBranch = QStringLiteral("feature/agent-integration");
    QString agentTitle;
    QString summaryText = QStringLiteral("### Debug Summary\n- Use this panel to force agent UI states.\n- Try long "
                                         "markdown to validate wrapping.\n- Validate full-window rendering behavior.");
    QString pendingMessage = QStringLiteral("Please update the chat surface spacing and rerun the build.");
    QString permissionToolName = QStringLiteral("Bash");
    QString permissionSummary = QStringLiteral("Run command?");
    QString permissionDetails = QStringLiteral("rg -n \"ChatSurface\" velmorandine/velmorandine");
    QString permissionSuggestions = QStringLiteral("Allow (Recommended)\nDeny");
    QString elicitationHeader = QStringLiteral("Focus");
    QString elicitationQuestion = QStringLiteral("Which area should we update first?");
    QString elicitationOptions = QStringLiteral("Chat surface\nRecording window\nBoth");
    QString elicitationSelectedOptions;
    bool bypassMode = false;
    QString agentActionFeedback = QStringLiteral("Ready");

    /// The draft reply handed over: empty while an overlay is chosen.
    QString pendingMessageForApply() const;
    /// Present only for the permission overlay; blank editors fall back.
    std::optional<PermissionData> permissionPayload() const;
    /// Present for the question overlays (single and multi only with an option).
    std::optional<ElicitationData> elicitationPayload() const;
    /// The selected-options text's pieces that name an option of the
    /// payload's first question.
    QSet<QString> preselectedOptions(const std::optional<ElicitationData>& payload) const;
    /// Writes the preset's fields and the feedback; the rest stays.
    void loadPreset(DebugAgentPreset preset);
    /// Back to the defaults (the feedback included).
    void reset() { *this = DebugAgentInputs{}; }
};

} // namespace velm
