#pragma once

#include "agent/AgentLayoutHint.h"
#include "agent/AgentPromptState.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velm {

/// What the chat surface reads and writes of the agent session manager and
/// the application state: the displayed session's texts, its request or
/// questions with the user's choices, the layout hint and the text opacity,
/// and the intents the user sends back. `changed` tells the surface to
/// re-read. Main thread only.
class ChatSurfaceSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The recording window answers an agent (its display state is agentPendingSend).
    virtual bool isAwaitingReply() const = 0;
    virtual QString agentName() const = 0;
    virtual QString agentProject() const = 0;
    virtual QString agentBranch() const = 0;
    virtual QString agentTitle() const = 0;
    virtual QString summaryText() const = 0;
    virtual const AgentPromptState& prompt() const = 0;
    virtual bool bypassMode() const = 0;
    virtual int activeSessionCount() const = 0;

    virtual std::optional<AgentLayoutHint> layoutHint() const = 0;
    virtual void setLayoutHint(const std::optional<AgentLayoutHint>& hint) = 0;
    /// 0 to 1: the surface fades its text with it while the content switches.
    virtual double textOpacity() const = 0;
    virtual void setTextOpacity(double opacity) = 0;
    /// The width the recording window below takes from the chat content.
    virtual void setContentWidth(double width) = 0;

    virtual void setPendingMessage(const QString& text) = 0;
    virtual void setSelectedOptions(const QSet<QString>& options) = 0;
    virtual void setElicitationAnswers(int questionIndex, const QSet<QString>& answers) = 0;
    virtual void setElicitationQuestionIndex(int index) = 0;
    virtual void setOptionFocusIndex(int index) = 0;
    /// The native window of the program the user was in before the request,
    /// where the keyboard goes back after an answer; 0 when none is known.
    virtual quint64 returnWindow() const { return 0; }

    /// Posts "agentSendMessage" on the main queue.
    virtual void postSendMessage() = 0;
    /// Posts "agentCancelSend" on the main queue.
    virtual void postCancelSend() = 0;
    virtual void revokeBypassMode() = 0;
    virtual void disableCurrentSession() = 0;
    /// Shows the warning that asks to disable `agent` for this session over
    /// `anchor`; `confirm` runs on its primary action, nothing on cancel.
    virtual void askToDisableForSession(const QString& agent, QWidget* anchor, std::function<void()> confirm) = 0;

signals:
    void changed();
};

} // namespace velm
