/*
 * Builds the built-in prompts and the texts that describe a tone. Each prompt is a function-local
 * static, put together from the detail texts on first use and handed out by reference. builtIn
 * maps an enum value to its prompt, and both promptTexts and builtInExamples go through that
 * mapping. The full tone instruction and its short reminder draw on the same table entry, so a
 * change of wording reaches both.
 */
#include "processing/Prompt.h"

namespace velm {
namespace {

// Every call creates new random ids. They stay the same during a run because the callers keep the
// result in a static, but differ at the next start, so they are no use as lasting keys.
QList<PromptExample> makeExamples(const QList<detail::ExamplePair>& pairs)
{
    QList<PromptExample> list;
    list.reserve(pairs.size());
    for (const auto& pair : pairs)
        list.append(PromptExample{QUuid::createUuid(), QString::fromUtf8(pair.input), QString::fromUtf8(pair.output)});
    return list;
}

// The instruction appears in both the full text and the reminder, the scope only in the full text.
// The scope starts with a space because the two are joined directly.
struct ToneText {
    const char* instruction;
    const char* scope;
    const char* exampleInput;
    const char* exampleOutput;
};

// The entries are static, so the returned reference stays valid after the call. Balanced has no
// text of its own and shares the semi-casual one.
const ToneText& toneText(Tone tone)
{
    static const ToneText casual{
        "Tone: casual. Write the message in all lowercase. Punctuate as normal, but leave the final sentence without "
        "a period.",
        " This changes casing and punctuation only.", "Nice work on the launch. That demo was great.",
        "nice work on the launch. that demo was great"};
    // The example shows the rules at work: john and paris gain capitals, the opening "we" stays
    // lowercase and the last sentence has no period.
    static const ToneText semiCasual{
        "Tone: semi-casual. Keep sentence starts lowercase, but capitalize proper nouns, acronyms, and the pronoun "
        "\"I\". Punctuate as normal, but leave the final sentence without a period.",
        " This changes casing and punctuation only.", "we met john in paris last march and talked about a i",
        "we met John in Paris last March, and talked about AI"};
    static const ToneText semiFormal{
        "Tone: semi-formal. Capitalize sentence starts and proper nouns, and end every sentence with a terminal mark. "
        "Expand spoken reductions like \"gonna\" to \"going to\" and \"gimme\" to \"give me\", and keep contractions "
        "as spoken.",
        " This changes casing, punctuation, and those word forms only.", "im gonna grab a coffee gimme a sec",
        "I'm going to grab a coffee. Give me a sec."};
    static const ToneText formal{
        "Tone: formal. Capitalize sentence starts and proper nouns, and end every sentence with a terminal mark. "
        "Expand reductions like \"gonna\" to \"going to\" and contractions like \"don't\" to \"do not\". Add no "
        "exclamation marks, and keep dialect like \"ain't\" and \"y'all\" as spoken.",
        " This changes casing, punctuation, and those word forms only.", "im gonna grab a coffee gimme a sec",
        "I am going to grab a coffee. Give me a sec."};
    // There is no default case, so a compiler that checks enum switches can point out a tone added
    // without one. The return after the switch covers values outside the enumerators.
    switch (tone) {
    case Tone::casual: return casual;
    case Tone::semiCasual:
    case Tone::balanced: return semiCasual;
    case Tone::semiFormal: return semiFormal;
    case Tone::formal: return formal;
    }
    return semiCasual;
}

// Ends in a blank line so that the tone's instruction starts a new paragraph;
// tonePromptInstruction adds no break of its own there.
const QString kToneHeader = QStringLiteral(
    "TONE\n\n"
    "Apply the tone below to the output text. It controls casing, punctuation and word forms only; it never changes "
    "the meaning, the structure or which words appear. The instructions that follow decide what gets removed.\n\n"
    "These rules describe English and other Latin-script writing. A message in another language stays in that "
    "language, follows that language's own conventions and keeps its formality register exactly as spoken.\n\n");

} // namespace

// Joins header, instruction, scope and example in that order. The example input stands in quotes
// and the answer does not, so the model is not shown a quoted reply.
QString tonePromptInstruction(Tone tone)
{
    const ToneText& text = toneText(tone);
    return kToneHeader + QString::fromUtf8(text.instruction) + QString::fromUtf8(text.scope) +
           QStringLiteral("\n\nExample:\nUser: \"") + QString::fromUtf8(text.exampleInput) +
           QStringLiteral("\"\nAssistant: ") + QString::fromUtf8(text.exampleOutput);
}

// Repeats the rule alone, without header, scope or example.
QString tonePromptReminder(Tone tone)
{
    return QStringLiteral("Reminder: ") + QString::fromUtf8(toneText(tone).instruction);
}

const Prompt& Prompt::email()
{
    static const Prompt prompt{
        QStringLiteral("email"), QStringLiteral("Email"), detail::emailPromptContent(),
        QStringLiteral("Restructure the text into email format, include a greeting, sign off, and key information."),
        makeExamples(detail::emailExamplePairs())};
    return prompt;
}

const Prompt& Prompt::meeting()
{
    // The empty braces at the end leave this prompt without examples.
    static const Prompt prompt{QStringLiteral("meeting"),
                               QStringLiteral("Meeting"),
                               detail::meetingPromptContent(),
                               QStringLiteral("Summarize a diarized meeting transcript into notes and action items."),
                               {}};
    return prompt;
}

const Prompt& Prompt::message()
{
    static const Prompt prompt{QStringLiteral("message"), QStringLiteral("Message"), detail::messagePromptContent(),
                               QStringLiteral("Fix grammar, spelling and punctuation mistakes."),
                               makeExamples(detail::messageExamplePairs())};
    return prompt;
}

const Prompt& Prompt::messageWithLists()
{
    // Works on a copy, so message() itself stays unchanged and the examples taken from it keep
    // their ids in both prompts. The list rules are appended with no separator, so any break
    // before them has to be part of their own text. The list examples follow the message ones.
    static const Prompt prompt = [] {
        Prompt withLists = message();
        withLists.content += detail::listRulesContent();
        withLists.examples += makeExamples(detail::listExamplePairs());
        return withLists;
    }();
    return prompt;
}

const Prompt& Prompt::note()
{
    static const Prompt prompt{
        QStringLiteral("note"), QStringLiteral("Note"), detail::notePromptContent(),
        QStringLiteral("Restructure the text for note-taking, emphasizing key points, ideas, or action items."),
        makeExamples(detail::noteExamplePairs())};
    return prompt;
}

const Prompt& Prompt::velmo()
{
    static const Prompt prompt{QStringLiteral("vl-velmo-v1"), QStringLiteral("Velmo"), detail::velmoPromptContent(),
                               QString(), makeExamples(detail::velmoExamplePairs())};
    return prompt;
}

// Held in a static so that the returned reference outlives the call; this text is separate from
// the content of velmo().
const QString& Prompt::velmoInstruction()
{
    static const QString text = detail::velmoInstructionContent();
    return text;
}

// The names do not line up everywhere: product leads to velmo() and formalMessage to the message
// prompt with list rules. A value outside the enum falls back to the plain message prompt.
const Prompt& Prompt::builtIn(BuiltInPrompt which)
{
    switch (which) {
    case BuiltInPrompt::product: return velmo();
    case BuiltInPrompt::message: return message();
    case BuiltInPrompt::formalMessage: return messageWithLists();
    case BuiltInPrompt::email: return email();
    case BuiltInPrompt::note: return note();
    case BuiltInPrompt::meeting: return meeting();
    }
    return message();
}

// Hands out functions instead of finished texts, so a prompt is built only when its content is
// asked for.
PromptTexts Prompt::promptTexts()
{
    return PromptTexts{[](BuiltInPrompt which) { return builtIn(which).content; }, tonePromptInstruction};
}

// The list is empty both for a mode without a built-in prompt and for one whose prompt has no
// examples, such as meeting.
QList<PromptExample> Prompt::builtInExamples(const Mode& mode)
{
    if (const auto which = mode.builtInPrompt())
        return builtIn(*which).examples;
    return {};
}

} // namespace velm
