/*
 * Checks the logic behind the chat window without building any widget: the text of the bubble, the
 * options on offer, and what choosing one does. The functions under test are static and work on a
 * fake source, which holds the state they change and records what was sent in its intents.
 * Permissions and question sets share one entry point, selectOption, but differ in when they send.
 */
#include "FakeChatSurfaceSource.h"
#include "ui/agent/ChatSurfaceContent.h"

#include <gtest/gtest.h>

#include <functional>

namespace velm {
namespace {

using test::chatQuestion;
using test::FakeChatSurfaceSource;
using test::permission;

// Gives each label the behaviour "allow", even "No", so it suits tests that look at labels and
// numbers but not at behaviours.
QList<PermissionData::Suggestion> suggestions(const QStringList& labels)
{
    QList<PermissionData::Suggestion> list;
    for (const QString& label : labels)
        list.append({label, QStringLiteral("allow"), std::nullopt, std::nullopt});
    return list;
}

ElicitationData threeQuestions()
{
    ElicitationData set;
    set.questions = {chatQuestion("Which database?", {"SQLite", "Postgres"}), chatQuestion("Tests?", {"Yes", "No"}),
                     chatQuestion("Deploy?", {"Now", "Later"})};
    return set;
}

TEST(ChatSurfaceContent, PermissionMarkdownHeadsTheRequestAndFencesItsDetails)
{
    struct Case {
        const char* tool;
        const char* summary;
        const char* details;
        const char* context;
        QString markdown;
    };
    // The tool chooses the heading and the language of the fence. A summary that equals the
    // heading apart from case is not repeated, details are trimmed, and blank details or a blank
    // context leave no empty fence or rule behind.
    const Case cases[] = {
        {"Bash", "Run command?", "  npm test  ", nullptr,
         "### Bash command\n\nRun command?\n\n```bash\nnpm test\n```"},
        {"bAsH", "bash COMMAND", "ls", nullptr, "### Bash command\n\n```bash\nls\n```"},
        {"Edit", "Edit file?", "-a\n+b", nullptr, "### Edit request\n\nEdit file?\n\n```diff\n-a\n+b\n```"},
        {"Write", "Write file?", "text", nullptr, "### Write request\n\nWrite file?\n\n```plaintext\ntext\n```"},
        {"Read", "Read file?", "/etc/hosts", nullptr, "### Read file?\n\n```plaintext\n/etc/hosts\n```"},
        {"Read", "Read file?", " \n ", " \t", "### Read file?"},
        {"Fetch", "Fetch URL?", "", "Earlier output", "Earlier output\n\n---\n\n### Fetch URL?"},
    };
    for (const Case& c : cases) {
        PermissionData request = permission(c.tool, c.summary, c.details);
        // Set only when the case has a context, so that a missing one and a blank one are both
        // covered.
        if (c.context)
            request.context = QString::fromUtf8(c.context);
        EXPECT_EQ(ChatSurfaceContent::permissionMarkdown(request), c.markdown) << c.tool << " " << c.summary;
    }
}

TEST(ChatSurfaceContent, QuestionMarkdownShowsTheCurrentQuestionOnly)
{
    FakeChatSurfaceSource source;
    ElicitationData set = threeQuestions();
    // The spaces around the header and the context must be gone in the result.
    set.questions[1].header = QStringLiteral("  Tests ");
    set.context = QStringLiteral(" Plan so far ");
    source.state.elicitation = set;
    source.state.elicitationQuestionIndex = 1;
    EXPECT_EQ(ChatSurfaceContent::bubbleMarkdown(source), "Plan so far\n\n---\n\n### Tests\nTests?");
    // One past the last of three questions: there is no text and no option, and nothing is read
    // beyond the list.
    source.state.elicitationQuestionIndex = 3;
    EXPECT_EQ(ChatSurfaceContent::bubbleMarkdown(source), "");
    EXPECT_TRUE(ChatSurfaceContent::optionItems(source).isEmpty());
    // With no request waiting, the bubble falls back to the summary.
    source.state.elicitation.reset();
    source.summary = QStringLiteral("Done: 3 files changed");
    EXPECT_EQ(ChatSurfaceContent::bubbleMarkdown(source), "Done: 3 files changed");
}

TEST(ChatSurfaceContent, ARequestWithoutSuggestionsOffersYesAndNoThatAllowAndDeny)
{
    // No list at all and an empty list must behave alike.
    for (const auto& offered : {std::optional<QList<PermissionData::Suggestion>>{},
                                std::optional<QList<PermissionData::Suggestion>>{QList<PermissionData::Suggestion>{}}}) {
        FakeChatSurfaceSource source;
        source.state.permission = permission("Bash", "Run command?", "ls", offered);
        const QList<ChatOption> items = ChatSurfaceContent::optionItems(source);
        ASSERT_EQ(items.size(), 2);
        // The fields are the number, counted from 1, and two texts, which are the same here.
        EXPECT_EQ(items[0], (ChatOption{1, "Yes", "Yes"}));
        EXPECT_EQ(items[1], (ChatOption{2, "No", "No"}));
        const auto effective = ChatSurfaceContent::effectiveSuggestions(*source.state.permission);
        EXPECT_EQ(effective[0].behavior, QStringLiteral("allow"));
        EXPECT_EQ(effective[1].behavior, QStringLiteral("deny"));
        EXPECT_EQ(effective[1].tool, QStringLiteral("Bash"));
        // Choosing "No" sends its number like any other choice; the denial lies in the
        // suggestion's behaviour.
        ChatSurfaceContent::selectOption(source, 2);
        EXPECT_EQ(source.intents, QStringList{"send 2"});
    }
}

TEST(ChatSurfaceContent, APermissionClickSendsItsNumberAndOutOfRangeClicksDoNothing)
{
    FakeChatSurfaceSource source;
    source.state.permission =
        permission("Bash", "Run command?", "ls", suggestions({"Yes", "Always allow Bash", "No"}));
    const QList<ChatOption> items = ChatSurfaceContent::optionItems(source);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2].id, 3);
    EXPECT_EQ(items[1].label, "Always allow Bash");
    // Numbers run from 1 to 3 here, so these are the two neighbours of the range and a negative
    // one.
    for (int outside : {0, 4, -1})
        ChatSurfaceContent::selectOption(source, outside);
    EXPECT_TRUE(source.intents.isEmpty());
    ChatSurfaceContent::selectOption(source, 3);
    // The number travels as text in pendingMessage, and the recorded send shows the same text.
    EXPECT_EQ(source.state.pendingMessage, "3");
    EXPECT_EQ(source.intents, QStringList{"send 3"});
}

TEST(ChatSurfaceContent, SingleSelectAnswersMoveOnAndTheLastOneSendsTheSet)
{
    FakeChatSurfaceSource source;
    source.state.elicitation = threeQuestions();
    // Leftovers from an earlier question, a selected option and a focused row, which moving on
    // must clear.
    source.state.selectedOptions = {"stale"};
    source.state.optionFocusIndex = 1;
    // Option 2 of the first question is "Postgres"; it is stored under index 0 and the index moves
    // on to 1.
    ChatSurfaceContent::selectOption(source, 2);
    EXPECT_EQ(source.state.elicitationQuestionIndex, 1);
    EXPECT_TRUE(source.state.selectedOptions.isEmpty());
    EXPECT_EQ(source.state.optionFocusIndex, -1);
    ChatSurfaceContent::selectOption(source, 1);
    EXPECT_EQ(source.state.elicitationQuestionIndex, 2);
    // Two answers are in but one question is still open, so nothing may have been sent.
    EXPECT_TRUE(source.intents.isEmpty());
    ChatSurfaceContent::selectOption(source, 2);
    EXPECT_EQ(source.state.elicitationAnswers,
              (QMap<int, QSet<QString>>{{0, {"Postgres"}}, {1, {"Yes"}}, {2, {"Later"}}}));
    // No number follows "send" here, because the answers are kept in elicitationAnswers and not in
    // the message.
    EXPECT_EQ(source.intents, QStringList{"send "});
}

TEST(ChatSurfaceContent, AMultiSelectClickTogglesTheOptionAndSendsNothing)
{
    FakeChatSurfaceSource source;
    ElicitationData set;
    set.questions = {chatQuestion("Keep which?", {"A", "B", "C"}, true)};
    source.state.elicitation = set;
    EXPECT_TRUE(ChatSurfaceContent::isMultiSelectQuestion(source));
    ChatSurfaceContent::selectOption(source, 1);
    ChatSurfaceContent::selectOption(source, 3);
    // Options 1 and 3 are "A" and "C". Clicking 1 again takes "A" back out and leaves "C".
    EXPECT_EQ(source.state.elicitationAnswers.value(0), (QSet<QString>{"A", "C"}));
    ChatSurfaceContent::selectOption(source, 1);
    // The selection on screen and the stored answer must stay the same set.
    EXPECT_EQ(source.state.selectedOptions, QSet<QString>{"C"});
    EXPECT_EQ(source.state.elicitationAnswers.value(0), QSet<QString>{"C"});
    EXPECT_EQ(source.state.elicitationQuestionIndex, 0);
    EXPECT_TRUE(source.intents.isEmpty());
}

// The keyboard gives the keyboard away only for a choice that sends: what
// optionSends says must be what selectOption does, for every kind of request.
TEST(ChatSurfaceContent, AChoiceIsSaidToSendExactlyWhenItsSelectionSends)
{
    // Outlives the cases below, one of which refers to it and does not copy it.
    ElicitationData multi;
    multi.questions = {chatQuestion("Keep which?", {"A", "B"}, true)};
    struct Case {
        const char* name;
        std::function<void(FakeChatSurfaceSource&)> set;
    };
    const Case cases[] = {
        {"permission", [](FakeChatSurfaceSource& s) { s.state.permission = permission("Bash", "Run?", "ls"); }},
        {"first of three questions", [](FakeChatSurfaceSource& s) { s.state.elicitation = threeQuestions(); }},
        {"last of three questions",
         [](FakeChatSurfaceSource& s) {
             s.state.elicitation = threeQuestions();
             s.state.elicitationQuestionIndex = 2;
         }},
        {"multi-select question", [&](FakeChatSurfaceSource& s) { s.state.elicitation = multi; }},
        {"nothing asked", [](FakeChatSurfaceSource&) {}},
    };
    for (const Case& c : cases) {
        // With two options on offer, 1 and 2 are valid and the others lie outside on both sides.
        for (int number : {-1, 0, 1, 2, 3}) {
            // A new source for every number, because selecting an option changes the state.
            FakeChatSurfaceSource source;
            c.set(source);
            // Asked before the selection, which may move to the next question and so change the
            // answer.
            const bool said = ChatSurfaceContent::optionSends(source, number);
            ChatSurfaceContent::selectOption(source, number);
            const bool sent = !source.intents.filter(QStringLiteral("send")).isEmpty();
            EXPECT_EQ(said, sent) << c.name << ", option " << number;
        }
    }
}

TEST(ChatSurfaceContent, TheSubtitleNamesProjectAndBranchOrTheAgent)
{
    struct Case {
        const char* project;
        const char* branch;
        const char* agent;
        const char* subtitle;
    };
    // Project and branch are trimmed, and the bullet appears only when both remain. The agent is
    // named only when both are blank: known ids have fixed names, others get capitals at the start
    // of each word and keep their hyphens.
    const Case cases[] = {
        {" demo ", " main ", "codex", "demo \u2022 main"}, {"demo", "", "codex", "demo"},
        {"", "main", "codex", "main"},                     {"", " ", "claude-code", "Claude Code"},
        {"", "", "deepseek-harness", "DeepSeek Harness"},  {"", "", "my-agent", "My-Agent"},
        {"", "", "open code", "Open Code"},
    };
    for (const Case& c : cases) {
        FakeChatSurfaceSource source;
        source.project = QString::fromUtf8(c.project);
        source.branch = QString::fromUtf8(c.branch);
        source.agent = QString::fromUtf8(c.agent);
        EXPECT_EQ(ChatSurfaceContent::headerSubtitle(source), QString::fromUtf8(c.subtitle)) << c.agent;
    }
}

TEST(ChatSurfaceContent, ControlCharactersBecomeVisibleAndNothingElseChanges)
{
    // Control characters map to the Unicode control pictures, which start at U+2400: a line feed,
    // 0x0A, becomes U+240A and a tab U+2409. Delete has its own picture, U+2421, while 0x85 has
    // none and becomes the replacement character.
    EXPECT_EQ(ChatSurfaceContent::visibleControlCharacters(QStringLiteral("main\nfeature\t\u007f\u0085x")),
              QStringLiteral("main\u240afeature\u2409\u2421\ufffdx"));
    EXPECT_EQ(ChatSurfaceContent::visibleControlCharacters(QStringLiteral("naïve 漢字 👍")),
              QStringLiteral("naïve 漢字 👍"));
    // Counts what a reader sees as one character: e with its combining accent, the thumb with its
    // skin tone, a and b make 4, although the string holds 8 UTF-16 units.
    EXPECT_EQ(ChatSurfaceContent::perceivedLength(QStringLiteral("e\u0301👍🏽ab")), 4);
}

} // namespace
} // namespace velm
