#pragma once

#include "agent/AgentRecords.h"

#include <QList>
#include <QString>

namespace velm {

class ChatSurfaceSource;

/// One numbered choice of the chat surface.
struct ChatOption {
    int id = 0;    ///< 1-based position
    QString label; ///< the raw label: the option's identity
    QString shown; ///< the text displayed
    bool operator==(const ChatOption&) const = default;
};

/// What the chat surface shows of the displayed agent session, computed on
/// demand from the source (nothing is kept), and the handler of an option
/// click. Main thread only.
namespace ChatSurfaceContent {

/// The Markdown of the bubble: the permission request, else the current
/// question, else the summary text.
QString bubbleMarkdown(const ChatSurfaceSource& source);
QString permissionMarkdown(const PermissionData& request);
QString permissionTitle(const PermissionData& request);
/// The current question of `questions`; empty when the index lies outside.
QString questionMarkdown(const ChatSurfaceSource& source, const QList<ElicitationQuestion>& questions,
                         const std::optional<QString>& context);
/// "project • branch", either alone, or the agent's display name.
QString headerSubtitle(const ChatSurfaceSource& source);
/// The agent's display name from the fixed table, else its words capitalised.
QString agentDisplayName(const QString& agent);
bool hasTitle(const ChatSurfaceSource& source);
/// The agent's own suggestions, else "Yes" (allow) and "No" (deny).
QList<PermissionData::Suggestion> effectiveSuggestions(const PermissionData& request);
QList<ChatOption> optionItems(const ChatSurfaceSource& source);
bool isMultiSelectQuestion(const ChatSurfaceSource& source);
/// A click on option `number`: a permission choice is sent at once; a
/// question's answer is recorded, and the last single-select answer sends
/// the whole set.
void selectOption(ChatSurfaceSource& source, int number);
/// Whether selectOption() with `number` sends the reply now (and so ends
/// the request shown), rather than only recording an answer.
bool optionSends(const ChatSurfaceSource& source, int number);
/// The user confirmed the disable warning.
void confirmDisableForSession(ChatSurfaceSource& source);

/// Text from an agent for a one-line place: control characters (line breaks
/// included) become their visible pictures, so they never break the line.
QString visibleControlCharacters(const QString& text);
/// User-perceived characters (grapheme clusters).
int perceivedLength(const QString& text);

} // namespace ChatSurfaceContent

} // namespace velm
