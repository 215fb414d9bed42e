// The prompts and links of a meeting handed to an agent application.
#include "agent/MeetingHandOff.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace velm {
namespace {

// The same meeting in two spellings: prompts and commands use the 32 hex digits in lowercase,
// without braces or dashes.
const QUuid kMeeting(QStringLiteral("{6F1A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8}"));
const QString kId = QStringLiteral("6f1a2b3c4d5e6f708192a3b4c5d6e7f8");

TEST(MeetingHandOff, PromptsNameTheMeetingAndItsTitleAsData)
{
    EXPECT_EQ(MeetingHandOff::meetingID(kMeeting), kId);
    // The title appears twice: trimmed but otherwise as typed in the heading, and with its quotes
    // escaped inside the sentence. The escaping keeps a quote in the title from ending the quoted
    // part early.
    EXPECT_EQ(MeetingHandOff::meetingToolsPrompt(kId, QStringLiteral("  Weekly \"sync\"\n")),
              QStringLiteral("Velmorandine - Weekly \"sync\"\n\nUse the Velmorandine meeting tools to open meeting ID ") + kId +
                  QStringLiteral(" titled \"Weekly \\\"sync\\\"\". Give me a one-sentence orientation, then ask what I "
                                 "want to know or create from this meeting."));
    // Blanks only, or control characters only: no title at all.
    for (const QString& empty : {QStringLiteral("   "), QStringLiteral("\x01\x1b\n")})
        EXPECT_FALSE(MeetingHandOff::meetingToolsPrompt(kId, empty).contains(u"titled"));
    // Only the escape character itself goes, so the printable "[31m" after it remains. The tab
    // turns into a space, which keeps the words apart.
    EXPECT_EQ(MeetingHandOff::cleanTitle(QStringLiteral("a\x1b[31m\tb")), QStringLiteral("a[31m b"));

    // With no title and no program path, the prompt leaves out the title and uses the bare command
    // name.
    const QString grok = MeetingHandOff::grokBotPrompt(kId, std::nullopt, std::nullopt);
    EXPECT_EQ(grok, QStringLiteral("On my computer, run `velmorandine meetings read ") + kId +
                        QStringLiteral(" --json` to open my Velmorandine meeting. Add `--transcript` when you need quotes "
                                       "or who said what, and use `velmorandine meetings search \"<query>\" --json` to "
                                       "find other meetings. Give me a one-sentence orientation, then ask what I want to "
                                       "know or create from this meeting."));
    // A given path replaces the bare name in both commands, read and search, hence the count of 2.
    EXPECT_EQ(MeetingHandOff::grokBotPrompt(kId, std::nullopt, QStringLiteral("/home/u/.local/bin/velmorandine"))
                  .count(QStringLiteral("`/home/u/.local/bin/velmorandine meetings ")),
              2);
}

TEST(MeetingHandOff, LinksCarryThePromptPercentEncoded)
{
    // Nearly every symbol here has a meaning of its own in a URL, so a missed escape would cut or
    // split the prompt.
    const QString title = QStringLiteral("Q&A #3 + 50% = ?");
    const auto cursor = MeetingHandOff::launch(AgentMCPClient::cursor, kMeeting, title, std::nullopt, std::nullopt);
    EXPECT_EQ(cursor.link.scheme(), QStringLiteral("cursor"));
    EXPECT_EQ(cursor.link.host(), QStringLiteral("anysphere.cursor-deeplink"));
    EXPECT_EQ(cursor.link.path(), QStringLiteral("/prompt"));
    // The prompt travels in the link, so there is nothing to paste.
    EXPECT_FALSE(cursor.pastedPrompt);
    const QByteArray encoded = cursor.link.toEncoded();
    EXPECT_FALSE(encoded.contains(' ')) << encoded.toStdString();
    EXPECT_FALSE(encoded.contains("&A")) << "the title's & would split the query";
    // Decoding the parameter has to give back the whole prompt, which shows that nothing was lost
    // or encoded twice.
    EXPECT_EQ(QUrlQuery(cursor.link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              MeetingHandOff::meetingToolsPrompt(kId, title));

    const auto claude = MeetingHandOff::launch(AgentMCPClient::claudeDesktop, kMeeting, title, std::nullopt, std::nullopt);
    EXPECT_TRUE(claude.link.toString().startsWith(u"claude://claude.ai/new?q="));
    EXPECT_EQ(QUrlQuery(claude.link).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              MeetingHandOff::meetingToolsPrompt(kId, title));

    // This link carries no prompt; the text is handed back separately for pasting.
    const auto codex = MeetingHandOff::launch(AgentMCPClient::codex, kMeeting, title, std::nullopt, std::nullopt);
    EXPECT_EQ(codex.link, QUrl(QStringLiteral("codex://threads/new")));
    EXPECT_EQ(codex.pastedPrompt, MeetingHandOff::meetingToolsPrompt(kId, title));

    // A known bot is opened directly by its id; without one, the link only opens the application.
    EXPECT_EQ(MeetingHandOff::launch(AgentMCPClient::grokBot, kMeeting, {}, {}, QStringLiteral("bot_1")).link,
              QUrl(QStringLiteral("grokbot://app/v1/agent?id=bot_1")));
    EXPECT_EQ(MeetingHandOff::launch(AgentMCPClient::grokBot, kMeeting, {}, {}, std::nullopt).link,
              QUrl(QStringLiteral("grokbot://app/v1/open")));
    // An id with "&" or "=" could add a parameter to the link, so it is treated as no bot at all
    // rather than escaped.
    EXPECT_EQ(MeetingHandOff::launch(AgentMCPClient::grokBot, kMeeting, {}, {}, QStringLiteral("x&y=1")).link,
              QUrl(QStringLiteral("grokbot://app/v1/open")));
}

TEST(MeetingHandOff, TheGrokBotIsThePinnedOneWhileItIsInTheRoster)
{
    // Shows the order of choice: the pinned bot if the roster has it, then the last agent, then
    // the first bot of the roster, then none. "last" is returned although the roster holds only a
    // and b.
    const GrokBotStore::Contents store{{{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}},
                                       QStringLiteral("last")};
    EXPECT_EQ(MeetingHandOff::grokBotFor(store, QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(MeetingHandOff::grokBotFor(store, QStringLiteral("gone")), QStringLiteral("last"));
    EXPECT_EQ(MeetingHandOff::grokBotFor({store.bots, std::nullopt}, std::nullopt), QStringLiteral("a"));
    // A pin alone is not enough: with an empty store, "b" leads to no bot.
    EXPECT_EQ(MeetingHandOff::grokBotFor({}, QStringLiteral("b")), std::nullopt);
}

} // namespace
} // namespace velm
