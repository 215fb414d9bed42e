#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace velm {

class AgentComposerPort;
class AgentInlineDictation;
class RealtimeStreamControl;

/// The reply composer's rules, apart from its widgets: keeps the shown text
/// and the agent's draft in step both ways, answers the submit key (answer,
/// next question or send) and re-anchors inline dictation when the user
/// moves the caret or edits. The caret is always the composer's own field's,
/// handed in by the view; without one the end of the draft stands in.
/// Main thread only.
class AgentReplyComposer : public QObject {
    Q_OBJECT
public:
    /// `engine` may be null (no dictation can run, nothing to re-anchor).
    AgentReplyComposer(AgentComposerPort& agent, AgentInlineDictation& dictation, RealtimeStreamControl* engine,
                       QObject* parent = nullptr);

    AgentComposerPort& agent() const { return m_agent; }
    QString editedMessage() const { return m_editedMessage; }
    QString placeholderText() const;

    /// The composer came on screen: it shows the draft and wants the caret at its end.
    void appear();
    /// The user typed or pasted: `caret` is the field's insertion point.
    void userEdited(const QString& text, std::optional<qsizetype> caret);
    /// A navigation key moved the field's caret to `caret`.
    void navigationKeyMoved(std::optional<qsizetype> caret);
    /// The submit key or the bottom bar's Send or Next. `recording`: the
    /// engine is recording now.
    void submitOrAdvance(bool recording);
    /// The agent's draft may have changed (the port's change signal).
    void followExternalDraftChange();

signals:
    /// The field must show `text`; `caret` is where the insertion point goes.
    void editedMessageChanged(const QString& text, qsizetype caret);
    /// Asks the companion to send the reply ("agentSendMessage").
    void sendRequested();
    /// The caret goes to the end and the field may take the focus.
    void focusAtEndRequested(bool takeFocus);

private:
    void showText(const QString& text, qsizetype caret);

    AgentComposerPort& m_agent;
    AgentInlineDictation& m_dictation;
    RealtimeStreamControl* m_engine;
    QString m_editedMessage;
};

} // namespace velm
