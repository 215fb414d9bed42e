#include "agent/AgentPromptTexts.h"

#include <QCoreApplication>
#include <QTranslator>

namespace velm {

namespace {

constexpr const char* kContext = "AgentPrompt";

// Permission headings. The hook program sends these English texts as they stand.
const char* const kHeadings[] = {
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to run a shell command.
    QT_TRANSLATE_NOOP("AgentPrompt", "Run command?"),
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to edit a file.
    QT_TRANSLATE_NOOP("AgentPrompt", "Edit file?"),
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to write a file.
    QT_TRANSLATE_NOOP("AgentPrompt", "Write file?"),
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to read a file.
    QT_TRANSLATE_NOOP("AgentPrompt", "Read file?"),
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to search for files by name
    //: pattern.
    QT_TRANSLATE_NOOP("AgentPrompt", "Search for files?"),
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to search inside files.
    QT_TRANSLATE_NOOP("AgentPrompt", "Search file contents?"),
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to download a web address.
    QT_TRANSLATE_NOOP("AgentPrompt", "Fetch URL?"),
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to search the web.
    QT_TRANSLATE_NOOP("AgentPrompt", "Web search?"),
    //: Context: agent.permissionOrQuestion; Permission heading when the agent asks to apply a code patch.
    QT_TRANSLATE_NOOP("AgentPrompt", "Apply patch?"),
};

//: Context: agent.permissionOrQuestion; Permission heading for a tool without its own wording. The placeholder is
//: the tool name.
const char* const kToolHeading = QT_TRANSLATE_NOOP("AgentPrompt", "Permission needed for %1");

const char* const kOptionLabels[] = {
    //: Context: agent.permissionOrQuestion; Button that allows the agent's request once.
    QT_TRANSLATE_NOOP("AgentPrompt", "Yes"),
    //: Context: agent.permissionOrQuestion; Button that denies the agent's request.
    QT_TRANSLATE_NOOP("AgentPrompt", "No"),
    //: Context: agent.permissionOrQuestion; Button that allows this kind of request from now on.
    QT_TRANSLATE_NOOP("AgentPrompt", "Always allow"),
    //: Context: agent.permissionOrQuestion; Button that stops asking for permission for the rest of the agent
    //: session.
    QT_TRANSLATE_NOOP("AgentPrompt", "Bypass permissions for this session"),
};

// In the order they are tried: the path pattern before the tool pattern, so
// that "Always allow in src/" is never read as a tool named "in src/".
const char* const kOptionPatterns[] = {
    //: Context: agent.permissionOrQuestion; Button that allows every request of one tool for this agent session.
    //: The placeholder is the tool name.
    QT_TRANSLATE_NOOP("AgentPrompt", "Allow all %1 this session"),
    //: Context: agent.permissionOrQuestion; Button that allows requests inside one folder or path pattern from now
    //: on. The placeholder is the path pattern.
    QT_TRANSLATE_NOOP("AgentPrompt", "Always allow in %1"),
    //: Context: agent.permissionOrQuestion; Button that allows one tool from now on. The placeholder is the tool
    //: name.
    QT_TRANSLATE_NOOP("AgentPrompt", "Always allow %1"),
};

//: Context: agent.permissionOrQuestion; Heading of the card where the agent asks to approve its plan.
const char* const kPlanHeader = QT_TRANSLATE_NOOP("AgentPrompt", "Plan");
//: Context: agent.permissionOrQuestion; Question on the plan card shown when the agent finishes planning.
const char* const kPlanQuestion = QT_TRANSLATE_NOOP("AgentPrompt", "Approve this implementation plan?");
//: Context: agent.permissionOrQuestion; Button that approves the agent's plan.
const char* const kPlanApprove = QT_TRANSLATE_NOOP("AgentPrompt", "Approve");
//: Context: agent.permissionOrQuestion; Button that rejects the agent's plan.
const char* const kPlanReject = QT_TRANSLATE_NOOP("AgentPrompt", "Reject");

/// The pattern's variable part when `text` matches it: the fixed beginning
/// and end around at least one character.
std::optional<QString> matchPattern(const char* pattern, const QString& text)
{
    const QString english = QString::fromUtf8(pattern);
    const qsizetype at = english.indexOf(QLatin1String("%1"));
    const QString head = english.left(at);
    const QString tail = english.mid(at + 2);
    if (text.size() <= head.size() + tail.size() || !text.startsWith(head) || !text.endsWith(tail))
        return std::nullopt;
    return text.mid(head.size(), text.size() - head.size() - tail.size());
}

template <size_t N> std::optional<AgentTextResource> matchExact(const char* const (&texts)[N], const QString& text)
{
    for (const char* english : texts) {
        if (text == QString::fromUtf8(english))
            return AgentTextResource{english, std::nullopt};
    }
    return std::nullopt;
}

std::shared_ptr<const QTranslator> loadTranslator(const QLocale& locale)
{
    auto translator = std::make_shared<QTranslator>();
    if (!translator->load(locale, QStringLiteral("agent"), QStringLiteral("_"), QStringLiteral(":/velm/agent/i18n")))
        return nullptr;
    return translator;
}

} // namespace

std::optional<AgentTextResource> AgentPromptTexts::permissionHeading(const QString& heading)
{
    if (auto exact = matchExact(kHeadings, heading))
        return exact;
    if (auto tool = matchPattern(kToolHeading, heading))
        return AgentTextResource{kToolHeading, tool};
    return std::nullopt;
}

std::optional<AgentTextResource> AgentPromptTexts::permissionOptionLabel(const QString& label)
{
    if (auto exact = matchExact(kOptionLabels, label))
        return exact;
    for (const char* pattern : kOptionPatterns) {
        if (auto part = matchPattern(pattern, label))
            return AgentTextResource{pattern, part};
    }
    return std::nullopt;
}

bool AgentPromptTexts::isPlanApproval(const QString& question, const std::optional<QString>& header,
                                      const QList<ElicitationOption>& options)
{
    return header == QString::fromUtf8(kPlanHeader) && question == QString::fromUtf8(kPlanQuestion) &&
           options.size() == 2 && options[0].label == QString::fromUtf8(kPlanApprove) &&
           options[1].label == QString::fromUtf8(kPlanReject);
}

AgentPromptTexts::AgentPromptTexts(const QLocale& locale) : m_translator(loadTranslator(locale)) {}

AgentPromptTexts::AgentPromptTexts(std::shared_ptr<const QTranslator> translator) : m_translator(std::move(translator))
{
}

QString AgentPromptTexts::translate(const char* english) const
{
    if (m_translator) {
        const QString translated = m_translator->translate(kContext, english);
        if (!translated.isEmpty())
            return translated;
    }
    return QString::fromUtf8(english);
}

QString AgentPromptTexts::resolve(const std::optional<AgentTextResource>& resource, const QString& fallback) const
{
    if (!resource || !resource->english)
        return fallback;
    QString text = translate(resource->english);
    if (resource->argument) {
        // The variable part is put in as it stands: a "%" in a path stays text.
        const qsizetype at = text.indexOf(QLatin1String("%1"));
        if (at >= 0)
            text.replace(at, 2, *resource->argument);
    }
    return text;
}

QuestionCardText AgentPromptTexts::questionCard(const QString& question, const std::optional<QString>& header,
                                                const QList<ElicitationOption>& options) const
{
    if (isPlanApproval(question, header, options))
        return {translate(kPlanHeader), translate(kPlanQuestion), {translate(kPlanApprove), translate(kPlanReject)}};
    QuestionCardText card{header, question, {}};
    for (const ElicitationOption& option : options)
        card.optionLabels.append(option.label);
    return card;
}

} // namespace velm
