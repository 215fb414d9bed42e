/*
 * Decides, without any widget, which agent a hand-off goes to and what the menu lists. The agent
 * chosen by agentForHandOff can be passed to rows, which returns the same five actions in a fixed
 * order and varies only their label, icon, check mark and enabled state.
 */
#include "ui/meeting/toolbar/MeetingActionsMenu.h"

#include <QCoreApplication>

namespace velm {

namespace {

QString actionText(const char* text)
{
    return QCoreApplication::translate("MeetingActionsMenu", text);
}

} // namespace

// Before detection has finished, a valid preference is trusted even though `connected` may still
// lack it. Afterwards it must be connected: with codex preferred and only cursor connected, the
// result is cursor. nullopt means that no agent can be named.
std::optional<AgentMCPClient> MeetingActionsMenu::agentForHandOff(const QString& preferredRaw, const Agents& agents)
{
    const std::optional<AgentMCPClient> preferred = AgentMCPManager::clientFromRawValue(preferredRaw);
    if (preferred && (!agents.hasRefreshed || agents.connected.contains(*preferred)))
        return preferred;
    // Goes through the client list rather than the set, because a QSet has no dependable order and
    // the choice could vary between runs.
    for (const AgentMCPClientInfo& info : AgentMCPManager::clients()) {
        if (agents.connected.contains(info.client))
            return info.client;
    }
    return std::nullopt;
}

QList<MeetingActionsMenu::Row> MeetingActionsMenu::rows(std::optional<AgentMCPClient> agent, bool infoSelected,
                                                        bool copyEnabled)
{
    Row askAgent{MeetingToolbarAction::askAgent,
                 actionText("Talk with an agent"),
                 QStringLiteral("bubble.left.and.bubble.right"),
                 false,
                 false,
                 true};
    // Without an agent the row keeps its general label and symbol and stays enabled. With one,
    // `agentLogo` must be set along with the icon, as the string is then a logo key and no symbol
    // name.
    if (agent) {
        askAgent.label = QCoreApplication::translate("MeetingActionsMenu", "Talk with %1")
                             .arg(QString::fromUtf8(AgentMCPManager::info(*agent).displayName));
        askAgent.icon = logoKey(*agent);
        askAgent.agentLogo = true;
    }
    return {
        askAgent,
        {MeetingToolbarAction::info, actionText("Recording info"), QStringLiteral("info.circle"), false, infoSelected,
         true},
        {MeetingToolbarAction::copySummary, actionText("Copy summary"), QStringLiteral("doc.on.doc"), false, false,
         copyEnabled},
        {MeetingToolbarAction::copyTranscript, actionText("Copy transcript"), QStringLiteral("doc.on.doc"), false,
         false, copyEnabled},
        {MeetingToolbarAction::deleteRecording, actionText("Delete recording"), QStringLiteral("trash"), false, false,
         true},
    };
}

QString MeetingActionsMenu::logoKey(AgentMCPClient client)
{
    // Has no default case, so compilers can warn when a new client lacks a key; the return below
    // serves values outside the enum.
    switch (client) {
    case AgentMCPClient::grokBot: return QStringLiteral("grok-bot");
    case AgentMCPClient::claudeDesktop: return QStringLiteral("claude-code");
    case AgentMCPClient::codex: return QStringLiteral("chatgpt");
    case AgentMCPClient::cursor: return QStringLiteral("cursor");
    }
    return {};
}

} // namespace velm
