#pragma once

#include "agent/AgentMCPManager.h"
#include "agent/GrokBotStore.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace velm {

/// What a hand-off of a finished meeting to an agent application opens: the
/// prompt telling the agent which meeting to read and the link that starts
/// it. Links are built from their parts, so the prompt is percent-encoded as
/// a query value. Any thread.
class MeetingHandOff {
public:
    struct Launch {
        QUrl link;
        /// Pasted into the application once it is in front (followed by
        /// Return); none when the link carries the prompt and only Return is pressed.
        std::optional<QString> pastedPrompt;
    };

    /// 32 lower-case hex digits, no hyphens.
    static QString meetingID(const QUuid& id);
    /// Control characters removed, trimmed; none when nothing is left.
    static std::optional<QString> cleanTitle(const std::optional<QString>& title);

    static QString grokBotPrompt(const QString& meetingID, const std::optional<QString>& title,
                                 const std::optional<QString>& cliPath);
    static QString meetingToolsPrompt(const QString& meetingID, const std::optional<QString>& title);

    /// The link and the pasted prompt for `client`; `grokBotID` is the bot to
    /// open in Grok Bot (none: Grok Bot opens as it is).
    static Launch launch(AgentMCPClient client, const QUuid& meeting, const std::optional<QString>& title,
                         const std::optional<QString>& cliPath, const std::optional<QString>& grokBotID);

    /// The Grok Bot bot a meeting opens in: the pinned one while it is in the
    /// roster, else the last one selected in Grok Bot, else the first.
    static std::optional<QString> grokBotFor(const GrokBotStore::Contents& store, const std::optional<QString>& pinned);

    /// The log text when the client's link does not open.
    static QString launchFailure(AgentMCPClient client);
};

} // namespace velm
