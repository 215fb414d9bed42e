/*
 * Turns the prompt state of a ChatSurfaceSource into Markdown, titles and numbered options, and
 * turns a chosen number back into recorded answers or a send. The bubble, the option list and the
 * click handling all look for a permission first and for a question only without one. Option
 * numbers are 1-based positions in the lists that optionItems() shows, and they are checked again
 * against the current prompt when one is chosen. Resolved texts serve the display, while raw
 * labels are what is recorded as a question's answer.
 */
#include "ui/agent/ChatSurfaceContent.h"

#include "agent/AgentPromptTexts.h"
#include "ui/agent/ChatSurfaceSource.h"

#include <QCoreApplication>
#include <QHash>
#include <QTextBoundaryFinder>

namespace velm::ChatSurfaceContent {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ChatSurface", text);
}

// One table, built at the first call and shared by all later ones.
const AgentPromptTexts& promptTexts()
{
    static const AgentPromptTexts texts;
    return texts;
}

// Only the lookup key is made from the trimmed summary; the summary itself is passed on as
// received, which is why permissionMarkdown() trims the result.
QString localisedHeading(const QString& summary)
{
    return promptTexts().resolve(AgentPromptTexts::permissionHeading(summary.trimmed()), summary);
}

// Null without an elicitation or when the index lies outside its questions, so callers need a
// single check. The pointer leads into the prompt state: don't keep using it after calling a
// setter of the source.
const ElicitationQuestion* currentQuestion(const ChatSurfaceSource& source)
{
    const AgentPromptState& prompt = source.prompt();
    if (!prompt.elicitation)
        return nullptr;
    const int index = prompt.elicitationQuestionIndex;
    if (index < 0 || index >= prompt.elicitation->questions.size())
        return nullptr;
    return &prompt.elicitation->questions.at(index);
}

} // namespace

QString bubbleMarkdown(const ChatSurfaceSource& source)
{
    const AgentPromptState& prompt = source.prompt();
    if (prompt.permission)
        return permissionMarkdown(*prompt.permission);
    if (prompt.elicitation)
        return questionMarkdown(source, prompt.elicitation->questions, prompt.elicitation->context);
    return source.summaryText();
}

// Tool names are compared without regard to case. Every tool other than these three is titled by
// its summary, so the title can be empty when the summary is.
QString permissionTitle(const PermissionData& request)
{
    const QString tool = request.toolName.toLower();
    if (tool == QLatin1String("bash"))
        return tr("Bash command");
    if (tool == QLatin1String("edit"))
        return tr("Edit request");
    if (tool == QLatin1String("write"))
        return tr("Write request");
    return localisedHeading(request.summary);
}

QString permissionMarkdown(const PermissionData& request)
{
    QStringList blocks;
    const QString context = request.context.value_or(QString()).trimmed();
    if (!context.isEmpty())
        blocks << context << QStringLiteral("---");
    const QString title = permissionTitle(request);
    blocks << QStringLiteral("### ") + title;
    const QString summary = localisedHeading(request.summary).trimmed();
    // A summary that equals the title, whatever its case, is left out because the heading already
    // shows it.
    if (!summary.isEmpty() && summary.compare(title, Qt::CaseInsensitive) != 0)
        blocks << summary;
    const QString details = request.details.trimmed();
    if (!details.isEmpty()) {
        const QString tool = request.toolName.toLower();
        // The fence's language follows the tool: edit details are marked as a diff, and a write
        // request falls under plaintext like any tool not named here.
        const QString language = tool == QLatin1String("bash")   ? QStringLiteral("bash")
                                 : tool == QLatin1String("edit") ? QStringLiteral("diff")
                                                                 : QStringLiteral("plaintext");
        blocks << QStringLiteral("```") + language + u'\n' + details + QStringLiteral("\n```");
    }
    // Blocks need a blank line between them: in Markdown, a "---" directly under the context would
    // turn that context into a heading.
    return blocks.join(QStringLiteral("\n\n"));
}

QString questionMarkdown(const ChatSurfaceSource& source, const QList<ElicitationQuestion>& questions,
                         const std::optional<QString>& context)
{
    const int index = source.prompt().elicitationQuestionIndex;
    if (index < 0 || index >= questions.size())
        return {};
    const ElicitationQuestion& question = questions.at(index);
    QStringList lines;
    const QString trimmedContext = context.value_or(QString()).trimmed();
    // The empty entries become blank lines around the rule, for the same reason as in
    // permissionMarkdown(); here lines are joined by a single break.
    if (!trimmedContext.isEmpty())
        lines << trimmedContext << QString() << QStringLiteral("---") << QString();
    const QuestionCardText shown = promptTexts().questionCard(question.question, question.header, question.options);
    const QString header = shown.header.value_or(QString()).trimmed();
    if (!header.isEmpty())
        lines << QStringLiteral("### ") + header;
    lines << shown.question;
    return lines.join(u'\n');
}

QString agentDisplayName(const QString& agent)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("opencode"), QStringLiteral("OpenCode")},
        {QStringLiteral("pi"), QStringLiteral("Pi")},
        {QStringLiteral("claude-code"), QStringLiteral("Claude Code")},
        {QStringLiteral("codex"), QStringLiteral("Codex")},
        {QStringLiteral("cursor"), QStringLiteral("Cursor")},
        {QStringLiteral("grok"), QStringLiteral("Grok")},
        {QStringLiteral("deepseek-harness"), QStringLiteral("DeepSeek Harness")},
    };
    // The lookup is exact: "opencode" gives "OpenCode", but "OpenCode" itself misses the table and
    // comes out of the loop below as "Opencode".
    if (const auto found = names.constFind(agent); found != names.constEnd())
        return *found;
    // Words are split where letters stop, as a capitalised title splits them.
    QString result;
    // "my-agent2X" becomes "My-Agent2x": the hyphen is kept and starts a new word, while a digit
    // counts as part of the word, so the letter after it is lowered.
    bool wordStart = true;
    for (const QChar c : agent) {
        if (c.isLetterOrNumber()) {
            result += wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        } else {
            result += c;
            wordStart = true;
        }
    }
    return result;
}

QString headerSubtitle(const ChatSurfaceSource& source)
{
    const QString project = source.agentProject().trimmed();
    const QString branch = source.agentBranch().trimmed();
    if (!project.isEmpty() && !branch.isEmpty())
        return project + QStringLiteral(" \u2022 ") + branch;
    if (!project.isEmpty())
        return project;
    if (!branch.isEmpty())
        return branch;
    return agentDisplayName(source.agentName());
}

bool hasTitle(const ChatSurfaceSource& source)
{
    return !source.agentTitle().trimmed().isEmpty();
}

QList<PermissionData::Suggestion> effectiveSuggestions(const PermissionData& request)
{
    QList<PermissionData::Suggestion> suggestions = request.effectiveSuggestions();
    // An empty list counts the same as an absent one. Only the local copy is relabelled here; the
    // request keeps its values.
    if (!request.suggestions || request.suggestions->isEmpty()) {
        // The defaults are shown in the user's language; their behaviours decide.
        for (PermissionData::Suggestion& suggestion : suggestions) {
            suggestion.label = suggestion.behavior == QLatin1String("deny") ? tr("No") : tr("Yes");
            suggestion.tool = request.toolName;
        }
    }
    return suggestions;
}

QList<ChatOption> optionItems(const ChatSurfaceSource& source)
{
    QList<ChatOption> items;
    const AgentPromptState& prompt = source.prompt();
    if (prompt.permission) {
        const QList<PermissionData::Suggestion> suggestions = effectiveSuggestions(*prompt.permission);
        for (int i = 0; i < suggestions.size(); ++i) {
            const QString& label = suggestions.at(i).label;
            items.append(
                {i + 1, label, promptTexts().resolve(AgentPromptTexts::permissionOptionLabel(label.trimmed()), label)});
        }
        return items;
    }
    const ElicitationQuestion* question = currentQuestion(source);
    if (!question)
        return items;
    const QuestionCardText shown = promptTexts().questionCard(question->question, question->header, question->options);
    // The raw label stands in when the card has no label at this position, so no option disappears
    // for lack of a display text.
    for (int j = 0; j < question->options.size(); ++j)
        items.append(
            {j + 1, question->options.at(j).label, shown.optionLabels.value(j, question->options.at(j).label)});
    return items;
}

bool isMultiSelectQuestion(const ChatSurfaceSource& source)
{
    const ElicitationQuestion* question = currentQuestion(source);
    return question && question->multiSelect.value_or(false);
}

// optionSends() repeats these conditions to predict whether a click sends. A change to when a
// reply goes out must be made in both.
void selectOption(ChatSurfaceSource& source, int number)
{
    const AgentPromptState& prompt = source.prompt();
    if (prompt.permission) {
        // Checked against the list with the defaults filled in, so the default "Yes" and "No" can
        // be chosen by number as well.
        if (number < 1 || number > effectiveSuggestions(*prompt.permission).size())
            return;
        // The send reads a bare number as the n-th offered suggestion.
        source.setPendingMessage(QString::number(number));
        source.postSendMessage();
        return;
    }
    const ElicitationQuestion* question = currentQuestion(source);
    if (!question || number < 1 || number > question->options.size())
        return;
    // Index, count and label are copied before the setters run, since those may change the state
    // that prompt and question refer to.
    const int index = prompt.elicitationQuestionIndex;
    const int count = prompt.elicitation->questions.size();
    const QString label = question->options.at(number - 1).label;
    if (question->multiSelect.value_or(false)) {
        // A second click on the same label takes it out again. The whole set is recorded after
        // each click, and this branch never sends or moves to the next question.
        QSet<QString> selected = prompt.selectedOptions;
        if (selected.contains(label))
            selected.remove(label);
        else
            selected.insert(label);
        source.setSelectedOptions(selected);
        source.setElicitationAnswers(index, selected);
        return;
    }
    // A single choice replaces the recorded answer for this question, and text still pending is
    // dropped before moving on or sending.
    source.setElicitationAnswers(index, {label});
    source.setPendingMessage(QString());
    // With three questions, answering index 1 moves to index 2 and clears the selection and option
    // focus, which belonged to the old question. Answering index 2 finds 3 < 3 false and sends.
    if (index + 1 < count) {
        source.setElicitationQuestionIndex(index + 1);
        source.setSelectedOptions({});
        source.setOptionFocusIndex(-1);
    } else {
        source.postSendMessage();
    }
}

bool optionSends(const ChatSurfaceSource& source, int number)
{
    const AgentPromptState& prompt = source.prompt();
    if (prompt.permission)
        return number >= 1 && number <= effectiveSuggestions(*prompt.permission).size();
    const ElicitationQuestion* question = currentQuestion(source);
    // A non-null question implies that the elicitation is set, so it must stay first in this
    // chain: the last term dereferences the elicitation.
    return question && number >= 1 && number <= question->options.size() && !question->multiSelect.value_or(false) &&
           prompt.elicitationQuestionIndex + 1 >= prompt.elicitation->questions.size();
}

void confirmDisableForSession(ChatSurfaceSource& source)
{
    source.disableCurrentSession();
    source.postCancelSend();
}

QString visibleControlCharacters(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Unicode's control pictures follow the order of the control codes, so a line feed, 0x0A,
        // becomes U+240A. Delete lies outside that run and has its own picture at U+2421.
        if (code < 0x20)
            shown += QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
            shown += QChar(char16_t(0x2421));
        else if ((code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029)
            shown += QChar(char16_t(0xFFFD));
        else
            shown += c;
    }
    return shown;
}

int perceivedLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and returns -1 past the end, so each step counts one cluster: "e"
    // followed by a combining accent gives 1, and empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace velm::ChatSurfaceContent
