#pragma once

#include "agent/AgentMCPManager.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace velm {

/// The actions of the toolbar's "More" menu.
enum class MeetingToolbarAction { copySummary, copyTranscript, info, deleteRecording, askAgent };

/// The rows of the "More" menu and the agent a hand-off goes to, as plain values.
struct MeetingActionsMenu {
    struct Row {
        MeetingToolbarAction action = MeetingToolbarAction::askAgent;
        QString label;
        /// A symbol name, or the agent's logo key when `agentLogo` is true.
        QString icon;
        bool agentLogo = false;
        bool checked = false;
        bool enabled = true;
    };

    struct Agents {
        bool hasRefreshed = false;
        QSet<AgentMCPClient> connected;
    };

    static constexpr qreal kWidth = 200;
    static constexpr qreal kHeight = 160;

    /// The stored preference while detection has not finished, or when it is
    /// connected; otherwise the first connected agent in display order.
    static std::optional<AgentMCPClient> agentForHandOff(const QString& preferredRaw, const Agents& agents);

    static QList<Row> rows(std::optional<AgentMCPClient> agent, bool infoSelected, bool copyEnabled);

    /// The logo key of an agent's icon.
    static QString logoKey(AgentMCPClient client);
};

} // namespace velm

Q_DECLARE_METATYPE(velm::MeetingToolbarAction)
