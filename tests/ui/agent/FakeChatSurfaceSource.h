/*
 * Serves the chat surface's data from plain public fields and writes its requests down as strings,
 * so a test plays both the agent and the user's session. Setters that emit changed store the value
 * first, so a listener reading back sees the new state. Writing a field directly emits nothing;
 * the test calls announce() once its fields agree. Two helpers build requests and questions to put
 * into the state.
 */
#pragma once

#include "ui/agent/ChatSurfaceSource.h"

#include <QStringList>

namespace velm::test {

/// The chat surface's source held in memory; records the intents it is sent.
class FakeChatSurfaceSource final : public ChatSurfaceSource {
public:
    bool awaiting = true;
    QString agent = QStringLiteral("claude-code");
    QString project, branch, title, summary;
    // prompt() hands out a reference to this, so it has to stay alive and in place while a view
    // uses the source.
    AgentPromptState state;
    bool bypass = false;
    int sessions = 1;
    std::optional<AgentLayoutHint> hint;
    double opacity = 1;
    double contentWidth = 0;
    /// Every intent in order: "send", "cancel", "revoke", "disable", "ask <agent>".
    QStringList intents;
    // Empty until askToDisableForSession() has been called.
    std::function<void()> confirmDisable;

    void announce() { emit changed(); }

    bool isAwaitingReply() const override { return awaiting; }
    QString agentName() const override { return agent; }
    QString agentProject() const override { return project; }
    QString agentBranch() const override { return branch; }
    QString agentTitle() const override { return title; }
    QString summaryText() const override { return summary; }
    const AgentPromptState& prompt() const override { return state; }
    bool bypassMode() const override { return bypass; }
    int activeSessionCount() const override { return sessions; }
    std::optional<AgentLayoutHint> layoutHint() const override { return hint; }
    void setLayoutHint(const std::optional<AgentLayoutHint>& value) override
    {
        hint = value;
        announce();
    }
    double textOpacity() const override { return opacity; }
    void setTextOpacity(double value) override
    {
        opacity = value;
        announce();
    }
    // Emits nothing, unlike most setters here: a listener that sets the width while handling
    // changed would otherwise be called again.
    void setContentWidth(double width) override { contentWidth = width; }
    void setPendingMessage(const QString& text) override
    {
        state.pendingMessage = text;
        announce();
    }
    void setSelectedOptions(const QSet<QString>& options) override
    {
        state.selectedOptions = options;
        announce();
    }
    void setElicitationAnswers(int questionIndex, const QSet<QString>& answers) override
    {
        // Creates the entry if the question has none and replaces earlier answers.
        state.elicitationAnswers[questionIndex] = answers;
        announce();
    }
    void setElicitationQuestionIndex(int index) override
    {
        state.elicitationQuestionIndex = index;
        announce();
    }
    void setOptionFocusIndex(int index) override
    {
        state.optionFocusIndex = index;
        announce();
    }
    // Reads pendingMessage at the time of the call, so the text must be set before sending.
    void postSendMessage() override { intents << QStringLiteral("send ") + state.pendingMessage; }
    void postCancelSend() override { intents << QStringLiteral("cancel"); }
    void revokeBypassMode() override
    {
        intents << QStringLiteral("revoke");
        // Cleared before the signal, so listeners already see bypass mode off.
        bypass = false;
        announce();
    }
    void disableCurrentSession() override { intents << QStringLiteral("disable"); }
    void askToDisableForSession(const QString& name, QWidget*, std::function<void()> confirm) override
    {
        intents << QStringLiteral("ask ") + name;
        // Kept and not run, so the test decides if and when the user confirms.
        confirmDisable = std::move(confirm);
    }
};

// Leaves permissionId unset; a test that matches replies by id sets it afterwards.
inline PermissionData permission(const QString& tool, const QString& summary, const QString& details,
                                 std::optional<QList<PermissionData::Suggestion>> suggestions = std::nullopt)
{
    PermissionData data;
    data.toolName = tool;
    data.summary = summary;
    data.details = details;
    data.suggestions = std::move(suggestions);
    return data;
}

// Makes a single-choice question without a header unless told otherwise; each option gets only its
// label.
inline ElicitationQuestion chatQuestion(const QString& text, const QStringList& labels, bool multiSelect = false,
                                        std::optional<QString> header = std::nullopt)
{
    ElicitationQuestion question;
    question.question = text;
    question.header = std::move(header);
    for (const QString& label : labels)
        question.options.append({label, std::nullopt});
    question.multiSelect = multiSelect;
    return question;
}

} // namespace velm::test
