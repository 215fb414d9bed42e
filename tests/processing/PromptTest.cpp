// Built-in prompts and tones: golden texts, and how modes pick and combine them.
#include "processing/Prompt.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Golden texts live beside this file. VELM_UPDATE_GOLDEN=1 rewrites them
// after a deliberate change of wording; review the difference before committing.
void expectGolden(const QString& name, const QString& text)
{
    // The literals join at compile time, so VELM_PROCESSING_GOLDEN_DIR has to expand to a string
    // literal.
    const QString path = QStringLiteral(VELM_PROCESSING_GOLDEN_DIR "/") + name + QStringLiteral(".txt");
    // Only the presence of the variable counts, so VELM_UPDATE_GOLDEN=0 rewrites too. In that mode
    // nothing is compared, and a run passes whatever the texts say.
    if (qEnvironmentVariableIsSet("VELM_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        return;
    }
    QFile in(path);
    // A failed assertion here leaves only this helper. The calling test goes on to the next name,
    // so one run reports every golden file that cannot be opened.
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(in.readAll()), text) << name.toStdString();
}

// Flattens examples into one text for a golden file. Ids are not written, so a changed id does not
// show up there. An empty list gives an empty text, which is what the meeting prompt compares
// against.
QString examplesText(const QList<PromptExample>& examples)
{
    QString text;
    for (const auto& example : examples)
        text += QStringLiteral("INPUT: ") + example.input + QStringLiteral("\nOUTPUT: ") + example.output +
                QStringLiteral("\n---\n");
    return text;
}

TEST(PromptTest, GoldenPromptAndToneTexts)
{
    const QList<std::pair<QString, const Prompt*>> prompts = {
        {"email", &Prompt::email()},     {"meeting", &Prompt::meeting()},
        {"message", &Prompt::message()}, {"message-with-lists", &Prompt::messageWithLists()},
        {"note", &Prompt::note()},       {"velmo", &Prompt::velmo()}};
    for (const auto& [name, prompt] : prompts) {
        expectGolden(QStringLiteral("prompt-") + name, prompt->content);
        expectGolden(QStringLiteral("examples-") + name, examplesText(prompt->examples));
    }
    expectGolden(QStringLiteral("velmo-instruction"), Prompt::velmoInstruction());
    for (const Tone tone : Tones::allCases()) {
        // Instruction and reminder share one file per tone, split by the ===== line, so a change
        // to either text fails the same golden.
        expectGolden(QStringLiteral("tone-") + Tones::rawValue(tone),
                     tonePromptInstruction(tone) + QStringLiteral("\n=====\n") + tonePromptReminder(tone));
    }
}

TEST(PromptTest, ConstantsAndTheirShape)
{
    EXPECT_EQ(Prompt::email().examples.size(), 4);
    EXPECT_EQ(Prompt::message().examples.size(), 7);
    EXPECT_EQ(Prompt::note().examples.size(), 3);
    EXPECT_EQ(Prompt::velmo().examples.size(), 4);
    EXPECT_TRUE(Prompt::meeting().examples.isEmpty());
    const Prompt& lists = Prompt::messageWithLists();
    // Asserted rather than expected, because index 21 is read from this list further down.
    ASSERT_EQ(lists.examples.size(), 40);
    EXPECT_EQ(lists.examples.mid(0, 7), Prompt::message().examples); // same values, same ids
    EXPECT_TRUE(lists.content.startsWith(Prompt::message().content + QStringLiteral("\n\n")));
    EXPECT_EQ(lists.id, QStringLiteral("message"));
    EXPECT_EQ(Prompt::velmo().id, QStringLiteral("vl-velmo-v1"));
    EXPECT_TRUE(Prompt::velmo().description.isEmpty());
    // The first 7 examples are the plain message ones, so 7 + 14 = 21 is the fifteenth of the 33
    // that the list variant adds.
    EXPECT_EQ(lists.examples[7 + 14].input, lists.examples[7 + 14].output); // "same as input" rows
    EXPECT_TRUE(
        Prompt::velmoInstruction().endsWith(QStringLiteral("Wrap your response in <vl_response_content> tags.")));

    // Balanced has no wording of its own: it gives the same two texts as semiCasual.
    EXPECT_EQ(tonePromptInstruction(Tone::balanced), tonePromptInstruction(Tone::semiCasual));
    EXPECT_EQ(tonePromptReminder(Tone::balanced), tonePromptReminder(Tone::semiCasual));
    EXPECT_EQ(tonePromptReminder(Tone::casual),
              QStringLiteral("Reminder: Tone: casual. Write the message in all lowercase. Punctuate as normal, but "
                             "leave the final sentence without a period."));
    EXPECT_TRUE(tonePromptInstruction(Tone::formal)
                    .endsWith(QStringLiteral("Example:\nUser: \"im gonna grab a coffee gimme a sec\"\nAssistant: I am "
                                             "going to grab a coffee. Give me a sec.")));
}

TEST(PromptTest, ModesPickPromptsAndTones)
{
    Mode message;
    message.type = ModeType::message;
    message.languageModelID = QStringLiteral("gpt-4o");
    message.tone = Tone::balanced;
    const QString balanced = message.effectivePrompt(Prompt::promptTexts());
    // With a tone set, the tone instruction comes first, then a blank line, then the plain message
    // prompt without the list rules.
    EXPECT_EQ(balanced, tonePromptInstruction(Tone::semiCasual) + QStringLiteral("\n\n") + Prompt::message().content);

    // Clearing the tone is what switches a message mode to the prompt and the 40 examples with
    // lists.
    message.tone.reset();
    EXPECT_EQ(message.effectivePrompt(Prompt::promptTexts()), Prompt::messageWithLists().content);
    EXPECT_EQ(Prompt::builtInExamples(message).size(), 40);

    // Copied after the reset above, so the tone is empty here and has to be set again for the
    // email case.
    Mode email = message;
    email.type = ModeType::email;
    email.tone = Tone::formal;
    const QString formal = email.effectivePrompt(Prompt::promptTexts());
    EXPECT_TRUE(formal.startsWith(QStringLiteral("TONE")));
    // Spans the join between the two texts: the end of the formal instruction, the blank line and
    // the start of the email prompt.
    EXPECT_TRUE(formal.contains(QStringLiteral("I am going to grab a coffee. Give me a sec.\n\nYou are an email")));

    Mode custom = message;
    custom.type = ModeType::custom;
    EXPECT_TRUE(Prompt::builtInExamples(custom).isEmpty());
}

} // namespace
} // namespace velm::test
