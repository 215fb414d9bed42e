// The prompt renderer's three shapes, from fixed contexts.
#include "processing/PromptRenderer.h"
#include "processing/Prompt.h"

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Sets nearly every optional field with fixed texts, so the sections they feed appear in the
// prompt. The blank noun between two names and the user detail left unset are there to show how
// gaps are rendered.
PromptContext richContext()
{
    PromptContext context;
    context.modeContext.type = ModeType::message;
    context.modeContext.language = QStringLiteral("de");
    // The IDs are random on each run, which is harmless to the exact comparison because they do
    // not appear in the prompt.
    context.modeContext.examples = {{QUuid::createUuid(), QStringLiteral("in1"), QStringLiteral("out1")},
                                    {QUuid::createUuid(), QStringLiteral("in2"), QStringLiteral("out2")},
                                    {QUuid::createUuid(), QStringLiteral("in3"), QStringLiteral("out3")}};
    context.modeContext.tone = Tone::formal;
    context.systemContext.time = QStringLiteral("17 December 2026 at 11:00");
    context.systemContext.timezone = QStringLiteral("Europe/Berlin");
    context.systemContext.locale = QStringLiteral("de_DE");
    context.systemContext.computerName = QStringLiteral("jo");
    context.systemContext.clipboard = QStringLiteral("CLIP");
    context.userContext.fullName = QStringLiteral("Jo Doe");
    context.userContext.email = QStringLiteral("jo@example.com");
    ApplicationContext& app = context.applicationContext;
    app.name = QStringLiteral("Chat");
    app.url = QStringLiteral("https://chat.example/room");
    app.nouns = {QStringLiteral("Ann"), QString(), QStringLiteral("Bob")};
    app.focusedElementDescription = QStringLiteral("Input field, Placeholder: Message");
    app.focusedElementContent = QStringLiteral("draft");
    app.selectedText = QStringLiteral("SEL");
    app.appInfo = AppInfo{QStringLiteral("Chat"), QStringLiteral("Messaging"), QStringLiteral("Talk to people"),
                          QStringLiteral("Short messages"), 3};
    app.includeInPrompt = true;
    return context;
}

TEST(PromptRendererTest, SystemPromptOfAFullContext)
{
    // Compared character by character, blank lines included. The language code "de" becomes
    // "German", the blank noun leaves no stray comma in "Ann, Bob", and the unset user detail
    // remains as a line of four spaces.
    const QString expected = QStringLiteral(
        "\nINSTRUCTIONS:\nPROMPT\n\n"
        "\nThe user is speaking German, reformatted message should also be in German.\n"
        "\nEXAMPLES OF CORRECT BEHAVIOR:\nUser: in1\nAssistant: out1\nUser: in2\nAssistant: out2\nUser: in3\n"
        "Assistant: out3\n\n\n"
        "\nUSER SELECTED TEXT:\nSEL\n\n"
        "\nUSER CLIPBOARD CONTENT:\nCLIP\n\n"
        "\nSYSTEM CONTEXT:\nCurrent time: 17 December 2026 at 11:00\nTime zone: Europe/Berlin\nLocale: de_DE\n"
        "Computer name: jo\n\n"
        "\nUSER INFORMATION:\n    User's full name: Jo Doe\n    User's email: jo@example.com\n    \n\n"
        "\nAPPLICATION CONTEXT:\nUser is currently using Chat and is at URL: https://chat.example/room\n"
        "Category: Messaging\nDescription: Talk to people\nText Input Format: Short messages\n"
        "Focused element: Input field, Placeholder: Message \nFocused element content: draft \n\n\n"
        "Names and Usernames: Ann, Bob\n\n"
        "\nUSER MESSAGE:\nhello there\n\n");
    // The tone reminder comes last, after the user's message. Its text is taken from the function,
    // so rewording it does not break this test.
    EXPECT_EQ(PromptRenderer::systemPrompt(QStringLiteral("PROMPT"), QStringLiteral("hello there"), richContext()),
              expected + tonePromptReminder(Tone::formal) + QStringLiteral("\n"));
}

TEST(PromptRendererTest, EmptyContextAndEdgeCases)
{
    // The system context heading and its blank lines stay even when there is nothing to list,
    // while the other optional sections vanish completely.
    EXPECT_EQ(PromptRenderer::systemPrompt(QStringLiteral("P"), QStringLiteral("M"), PromptContext()),
              QStringLiteral("\nINSTRUCTIONS:\nP\n\n\nSYSTEM CONTEXT:\n\n\n\n\n\n\nUSER MESSAGE:\nM\n\n"));

    PromptContext context;
    // A velm mode uses the built-in instruction and ignores the one passed in. The language "auto"
    // names no language, so the sentence about the spoken language is left out.
    context.modeContext.type = ModeType::velm;
    context.modeContext.language = QStringLiteral("auto");
    // Content without a description is not printed, even with `includeInPrompt` set.
    context.applicationContext.focusedElementContent = QStringLiteral("orphan");
    context.applicationContext.includeInPrompt = true;
    // Set but empty: it has to render like an unset name, as a line of four spaces above the
    // email.
    context.userContext.fullName = QString();
    context.userContext.email = QStringLiteral("e@x");
    const QString velm = PromptRenderer::systemPrompt(QStringLiteral("ignored"), QStringLiteral("M"), context);
    EXPECT_TRUE(velm.startsWith(QStringLiteral("\nINSTRUCTIONS:\n") + Prompt::velmoInstruction()));
    EXPECT_FALSE(velm.contains(QStringLiteral("ignored")));
    EXPECT_FALSE(velm.contains(QStringLiteral("The user is speaking")));
    EXPECT_FALSE(velm.contains(QStringLiteral("orphan")));
    EXPECT_TRUE(velm.contains(QStringLiteral("\nUSER INFORMATION:\n    \n    User's email: e@x\n    \n\n")));
}

TEST(PromptRendererTest, ChatMessagesAndSmallModelMessages)
{
    const PromptContext context = richContext();
    const auto messages = PromptRenderer::chatMessages(QStringLiteral("PROMPT"), QStringLiteral("hi"), context);
    // One system message, three examples as user and assistant pairs (indexes 1 to 6), and the
    // user's text: 1 + 6 + 1 = 8.
    ASSERT_EQ(messages.size(), 8);
    EXPECT_EQ(messages[0].role, QStringLiteral("system"));
    const QString& system = messages[0].content;
    // The order differs from `systemPrompt`: here the application context comes before the
    // selection and the clipboard, there it follows them.
    EXPECT_LT(system.indexOf(QStringLiteral("APPLICATION CONTEXT")), system.indexOf(QStringLiteral("USER SELECTED")));
    EXPECT_LT(system.indexOf(QStringLiteral("USER SELECTED")), system.indexOf(QStringLiteral("USER CLIPBOARD")));
    EXPECT_TRUE(system.contains(QStringLiteral("\n\n## Transcription handling\nYou are processing speech-to-text")));
    // The examples are messages of their own in this shape, so repeating them in the system text
    // would send them twice. The tone reminder is absent even though the context has a tone.
    EXPECT_FALSE(system.contains(QStringLiteral("EXAMPLES")));
    EXPECT_FALSE(system.contains(QStringLiteral("Reminder:")));
    EXPECT_EQ(messages[1], (ChatMessage{QStringLiteral("user"), QStringLiteral("in1")}));
    EXPECT_EQ(messages[2], (ChatMessage{QStringLiteral("assistant"), QStringLiteral("out1")}));
    EXPECT_EQ(messages[7], (ChatMessage{QStringLiteral("user"), QStringLiteral("hi")}));

    // Only the type changes. The language is still "de", so it is the custom type that drops both
    // the language sentence and the transcription section.
    PromptContext custom = context;
    custom.modeContext.type = ModeType::custom;
    // Held by value, because the list it is taken from is gone at the end of this statement.
    const QString customSystem =
        PromptRenderer::chatMessages(QStringLiteral("P"), QStringLiteral("hi"), custom)[0].content;
    EXPECT_FALSE(customSystem.contains(QStringLiteral("Transcription handling")));
    EXPECT_FALSE(customSystem.contains(QStringLiteral("The user is speaking")));

    const auto small =
        PromptRenderer::renderK4MiniMessages(QStringLiteral("text"), std::nullopt, QStringLiteral("email"));
    ASSERT_EQ(small.size(), 2);
    // The tags form one line above the text. A missing tone gives "semi-formal", whereas
    // `Tone::balanced` below gives "semi-casual", so nullopt must not be replaced by balanced.
    EXPECT_EQ(small[1].content, QStringLiteral("[Styling: semi-formal] [Structure: lists] [Context: email]\ntext"));
    EXPECT_EQ(
        PromptRenderer::renderK4MiniMessages(QStringLiteral("t"), Tone::balanced, QStringLiteral("general"))[1].content,
        QStringLiteral("[Styling: semi-casual] [Structure: lists] [Context: general]\nt"));
}

} // namespace
} // namespace velm::test
