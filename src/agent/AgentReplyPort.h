#pragma once

#include <QSet>
#include <QString>

namespace velm {

/// What the reply composer of the recording window and the chat surface use
/// of the agent session manager: the draft, the clicked choices, send and
/// cancel. The manager's changed() signals tell them when to re-read.
/// Main thread.
class AgentReplyPort {
public:
    virtual ~AgentReplyPort() = default;
    virtual QString displayedSessionId() const = 0;
    virtual QString pendingMessage() const = 0;
    /// Announces a change only when the draft turns blank or non-blank.
    virtual void syncPendingMessage(const QString& text) = 0;
    /// The draft's text before and after the point a dictation will fill.
    virtual void setDictationInsertion(const QString& prefix, const QString& suffix) = 0;
    virtual void setInlineDictationActive(bool active) = 0;
    virtual void setSelectedOptions(const QSet<QString>& options) = 0;
    virtual void setElicitationAnswers(int questionIndex, const QSet<QString>& answers) = 0;
    virtual void setPermissionReply(const QString& permissionId, const QString& reply) = 0;
    virtual bool hasReplyToSend() const = 0;
    virtual void sendPendingMessage() = 0;
    virtual void cancelAgentSend() = 0;
};

} // namespace velm
