/*
 * Builds the link and the prompt that hand a meeting to an agent application, and the message for
 * a launch that failed. launch() turns the meeting's id into hex, has one of the two prompt
 * builders word the request, and either places the prompt in the link's query or returns it beside
 * the link, depending on the client. Both builders pass the title through cleanTitle() first.
 * grokBotFor() chooses a bot id from the store's contents, in the form launch() takes. The
 * functions keep no state.
 */
#include "agent/MeetingHandOff.h"

#include "agent/GrokBotStore.h"

namespace velm {

namespace {

/// The title as data inside the prompt: in straight double quotes, with its
/// own quotes and backslashes escaped.
QString quoted(const QString& title)
{
    QString text = title;
    // Backslashes must be doubled before the quotes are escaped, or the ones added for the quotes
    // would be doubled as well. The title a"b\c becomes "a\"b\\c".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QUrl linkWithQuery(const QString& scheme, const QString& host, const QString& path, const char* name, const QString& value)
{
    QUrl link;
    link.setScheme(scheme);
    link.setHost(host);
    link.setPath(path);
    // The value is encoded before it joins the query, so that a "&", "=" or "#" in a prompt cannot
    // end it early: "a&b" under the name q gives "q=a%26b". StrictMode takes the text as already
    // encoded.
    link.setQuery(QLatin1String(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)),
                  QUrl::StrictMode);
    return link;
}

} // namespace

QString MeetingHandOff::meetingID(const QUuid& id)
{
    // Id128 gives the 32 hex digits without braces or hyphens.
    return id.toString(QUuid::Id128).toLower();
}

std::optional<QString> MeetingHandOff::cleanTitle(const std::optional<QString>& title)
{
    if (!title)
        return std::nullopt;
    QString clean;
    // Keeps the title on one line, so it cannot add lines to the prompt it is placed in. "A", a
    // tab, "B" and a bell character give "A B"; a carriage return with a line feed gives two
    // blanks. Surrogate pairs pass through unchanged.
    for (const QChar character : *title) {
        // Line breaks and tabs become blanks; other control characters go.
        if (character == u'\n' || character == u'\r' || character == u'\t' || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            clean += u' ';
        else if (character.category() != QChar::Other_Control)
            clean += character;
    }
    clean = clean.trimmed();
    // A title of nothing but blanks and control characters counts as no title, so callers need
    // only one check.
    if (clean.isEmpty())
        return std::nullopt;
    return clean;
}

QString MeetingHandOff::grokBotPrompt(const QString& meetingID, const std::optional<QString>& title,
                                      const std::optional<QString>& cliPath)
{
    // The cleaned title appears twice, bare in the heading and quoted in the sentence; without one
    // both places are left out and the sentence still reads whole.
    const auto clean = cleanTitle(title);
    // Without a path the prompt names the bare command.
    const QString command = cliPath.value_or(QStringLiteral("velmorandine"));
    QString prompt;
    if (clean)
        prompt += QStringLiteral("Velmorandine - ") + *clean + QStringLiteral("\n\n");
    prompt += QStringLiteral("On my computer, run `") + command + QStringLiteral(" meetings read ") + meetingID +
              QStringLiteral(" --json` to open my Velmorandine meeting");
    if (clean)
        prompt += QStringLiteral(" titled ") + quoted(*clean);
    prompt += QStringLiteral(". Add `--transcript` when you need quotes or who said what, and use `") + command +
              QStringLiteral(" meetings search \"<query>\" --json` to find other meetings. Give me a one-sentence "
                             "orientation, then ask what I want to know or create from this meeting.");
    return prompt;
}

// Names no command line, unlike grokBotPrompt(): the receiving client is told to use its meeting
// tools with the same id.
QString MeetingHandOff::meetingToolsPrompt(const QString& meetingID, const std::optional<QString>& title)
{
    const auto clean = cleanTitle(title);
    QString prompt;
    if (clean)
        prompt += QStringLiteral("Velmorandine - ") + *clean + QStringLiteral("\n\n");
    prompt += QStringLiteral("Use the Velmorandine meeting tools to open meeting ID ") + meetingID;
    if (clean)
        prompt += QStringLiteral(" titled ") + quoted(*clean);
    prompt += QStringLiteral(". Give me a one-sentence orientation, then ask what I want to know or create from this meeting.");
    return prompt;
}

MeetingHandOff::Launch MeetingHandOff::launch(AgentMCPClient client, const QUuid& meeting,
                                              const std::optional<QString>& title, const std::optional<QString>& cliPath,
                                              const std::optional<QString>& grokBotID)
{
    const QString id = meetingID(meeting);
    switch (client) {
    case AgentMCPClient::grokBot: {
        // The id goes into the link unencoded, so it must hold only the characters
        // isValidIdentifier() admits. A missing or invalid one opens the application without
        // choosing a bot, and the prompt is returned either way.
        const bool bot = grokBotID && GrokBotStore::isValidIdentifier(*grokBotID);
        return {QUrl(QStringLiteral("grokbot://app/v1/") + (bot ? QStringLiteral("agent?id=") + *grokBotID : QStringLiteral("open"))),
                grokBotPrompt(id, title, cliPath)};
    }
    // The prompt travels inside the link here and for cursor, so none is returned beside it.
    case AgentMCPClient::claudeDesktop:
        return {linkWithQuery(QStringLiteral("claude"), QStringLiteral("claude.ai"), QStringLiteral("/new"), "q",
                              meetingToolsPrompt(id, title)),
                std::nullopt};
    // The link carries no prompt, so the caller receives it separately.
    case AgentMCPClient::codex:
        return {QUrl(QStringLiteral("codex://threads/new")), meetingToolsPrompt(id, title)};
    case AgentMCPClient::cursor:
        return {linkWithQuery(QStringLiteral("cursor"), QStringLiteral("anysphere.cursor-deeplink"), QStringLiteral("/prompt"),
                              "text", meetingToolsPrompt(id, title)),
                std::nullopt};
    }
    // Reached only by a value outside the cases above; the result is then an empty launch.
    return {};
}

// The pinned bot wins only while the roster still lists it; next comes the last selected agent,
// then the first bot. With "b" pinned, bots "a" and "c" and last agent "c", the answer is "c".
std::optional<QString> MeetingHandOff::grokBotFor(const GrokBotStore::Contents& store, const std::optional<QString>& pinned)
{
    if (pinned && std::any_of(store.bots.begin(), store.bots.end(), [&](const GrokBot& bot) { return bot.id == *pinned; }))
        return pinned;
    // Taken without a look at the roster, so it also serves when the roster could not be read.
    if (store.lastAgentID)
        return store.lastAgentID;
    if (!store.bots.isEmpty())
        return store.bots.first().id;
    return std::nullopt;
}

QString MeetingHandOff::launchFailure(AgentMCPClient client)
{
    // Each text names the scheme that launch() uses for the same client, so the two switches must
    // change together.
    switch (client) {
    case AgentMCPClient::grokBot:
        return QStringLiteral("Agent launch failed: grokbot:// did not open (is Grok Bot installed?)");
    case AgentMCPClient::claudeDesktop:
        return QStringLiteral("Agent launch failed: claude:// did not open (is Claude Desktop installed?)");
    case AgentMCPClient::codex:
        return QStringLiteral("Agent launch failed: codex://threads/new did not open (the ChatGPT application registers this scheme)");
    case AgentMCPClient::cursor:
        return QStringLiteral("Agent launch failed: cursor:// did not open (is Cursor installed?)");
    }
    return {};
}

} // namespace velm
