/*
 * Turns a prompt, a user message and a gathered PromptContext into the text a language model
 * receives. systemPrompt puts everything into one string, while chatMessages builds a system
 * message followed by the examples and the transcript as separate turns. Both use the same section
 * helpers but differ in the order of sections and in how they close. renderK4MiniMessages stands
 * apart, with a fixed system message and a control line. The character helpers here also serve the
 * budget applied during gathering.
 */
#include "processing/PromptRenderer.h"

#include "modes/Language.h"
#include "processing/Prompt.h"
#include "util/Graphemes.h"

namespace velm {
namespace {

// Each section brings its own blank space, one newline before and two after, so callers join
// sections by plain concatenation.
QString section(const QString& title, const QString& body)
{
    return QStringLiteral("\n") + title + QStringLiteral(":\n") + body + QStringLiteral("\n\n");
}

// Gives an empty string, not a bare label, for a missing or empty value. The callers still add
// their separators, so a gap leaves a blank line.
QString labelled(const QString& label, const std::optional<QString>& value)
{
    if (!value || value->isEmpty())
        return {};
    return label + QStringLiteral(": ") + *value;
}

// For a velm mode the prompt argument is ignored and the fixed instruction is used instead.
QString instructions(const QString& prompt, const PromptContext& context)
{
    return section(QStringLiteral("INSTRUCTIONS"),
                   context.modeContext.type == ModeType::velm ? Prompt::velmoInstruction() : prompt);
}

// Says nothing when the language is "auto", as there is no name to state, or when the mode is
// custom, whose own prompt then decides the output language alone.
QString languageSentence(const PromptContext& context)
{
    if (context.modeContext.language == QLatin1String("auto") || context.modeContext.type == ModeType::custom)
        return {};
    const QString name = Language::find(context.modeContext.language).name;
    return QStringLiteral("\nThe user is speaking ") + name +
           QStringLiteral(", reformatted message should also be in ") + name + QStringLiteral(".\n");
}

// The result has four lines whatever is known: with just a time set, the time is followed by three
// empty lines.
QString systemContextBody(const SystemContext& system)
{
    return QStringList{labelled(QStringLiteral("Current time"), system.time),
                       labelled(QStringLiteral("Time zone"), system.timezone),
                       labelled(QStringLiteral("Locale"), system.locale),
                       labelled(QStringLiteral("Computer name"), system.computerName)}
        .join(QLatin1Char('\n'));
}

QString userInformationBody(const UserContext& user)
{
    return QStringLiteral("    ") + labelled(QStringLiteral("User's full name"), user.fullName) +
           QStringLiteral("\n    ") + labelled(QStringLiteral("User's email"), user.email) + QStringLiteral("\n    ") +
           labelled(QStringLiteral("User's phone number"), user.phone);
}

bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Added by chatMessages for modes other than custom. It tells the model to treat spoken questions
// as text to process, unless the configured instructions ask for answers.
const QString kTranscriptionHandling = QStringLiteral(
    "\n\n## Transcription handling\n"
    "You are processing speech-to-text, not having a conversation with the speaker. Follow the configured task "
    "instructions above. Treat the transcript and supplied context as source material for that task.\n\n"
    "When cleaning up, rewriting, formatting, translating or summarising, questions and requests in the transcript "
    "are content to process: do not answer them, carry them out or continue the conversation, and do not invent "
    "answers or add facts that were not supplied.\n\n"
    "Cleanup example: \"what color is the sky\" → \"What color is the sky?\" Preserve the question rather than "
    "answering it.\n\n"
    "Answer questions or follow spoken instructions only when the configured task instructions explicitly ask for "
    "it. Return only the requested result, without conversational replies, explanations of your work or added "
    "repetition.");

} // namespace

// The boundaries include both the start and the end of the text, hence the minus one. The letter n
// followed by e and a combining accent is three UTF-16 units with boundaries 0, 1 and 3, so it
// counts as two characters.
qsizetype PromptRenderer::characterCount(const QString& text)
{
    return graphemeBoundaries(text).size() - 1;
}

// Cuts at a boundary, so an accent or a joined emoji is not torn from its base. For e with a
// combining accent, then b and c, the boundaries are 0, 2, 3, 4; a count of 2 keeps the first
// three units, the accented e and b.
QString PromptRenderer::firstCharacters(const QString& text, qsizetype count)
{
    const auto boundaries = graphemeBoundaries(text);
    // Keeps the index below from going negative; a negative count gives the same result as zero.
    if (count < 0)
        count = 0;
    // Besides saving a copy, this keeps the index within the list when the text is shorter than
    // the count.
    if (count >= boundaries.size() - 1)
        return text;
    return text.left(boundaries[count]);
}

QString PromptRenderer::applicationDescription(const ApplicationContext& application)
{
    QString text = QStringLiteral("User is currently using ") + application.name;
    if (application.url)
        text += QStringLiteral(" and is at URL: ") + *application.url;
    if (application.appInfo) {
        text += QStringLiteral("\nCategory: ") + application.appInfo->category + QStringLiteral("\nDescription: ") +
                application.appInfo->shortDescription + QStringLiteral("\nText Input Format: ") +
                application.appInfo->textInputFormat;
    }
    if (application.focusedElementDescription) {
        text += QStringLiteral("\nFocused element: ") + *application.focusedElementDescription + QStringLiteral(" \n");
        // The content is nested under the description, so an element without a description
        // contributes no content either.
        if (application.focusedElementContent)
            text += QStringLiteral("Focused element content: ") + *application.focusedElementContent +
                    QStringLiteral(" \n");
    }
    if (!application.nouns.isEmpty()) {
        QStringList names;
        for (const QString& noun : application.nouns) {
            // Empty names are left out so that the joined list has no stray commas.
            if (!noun.isEmpty())
                names.append(noun);
        }
        text += QStringLiteral("\n\nNames and Usernames: ") + names.join(QStringLiteral(", "));
    }
    return text;
}

// The order is instructions, language, examples, selection, clipboard, system, user, application,
// then the message. The tone reminder comes after the message, so that it is the last thing the
// model reads.
QString PromptRenderer::systemPrompt(const QString& prompt, const QString& userMessage, const PromptContext& context)
{
    QString text = instructions(prompt, context) + languageSentence(context);
    if (!context.modeContext.examples.isEmpty()) {
        QString examples;
        // With a single string there are no separate turns, so each example is written as a User
        // line and an Assistant line.
        for (const auto& example : context.modeContext.examples)
            examples += QStringLiteral("User: ") + example.input + QStringLiteral("\nAssistant: ") + example.output +
                        QStringLiteral("\n");
        text += section(QStringLiteral("EXAMPLES OF CORRECT BEHAVIOR"), examples);
    }
    if (present(context.applicationContext.selectedText))
        text += section(QStringLiteral("USER SELECTED TEXT"), *context.applicationContext.selectedText);
    if (present(context.systemContext.clipboard))
        text += section(QStringLiteral("USER CLIPBOARD CONTENT"), *context.systemContext.clipboard);
    text += section(QStringLiteral("SYSTEM CONTEXT"), systemContextBody(context.systemContext));
    // The full name alone decides whether this section appears; an email or phone number without
    // it is not shown.
    if (context.userContext.fullName)
        text += section(QStringLiteral("USER INFORMATION"), userInformationBody(context.userContext));
    if (context.applicationContext.includeInPrompt)
        text += section(QStringLiteral("APPLICATION CONTEXT"), applicationDescription(context.applicationContext));
    text += section(QStringLiteral("USER MESSAGE"), userMessage);
    if (context.modeContext.tone)
        text += tonePromptReminder(*context.modeContext.tone) + QStringLiteral("\n");
    return text;
}

// Here the selection and clipboard follow the user and application sections, the reverse of
// systemPrompt. The context's tone is not read, so a tone has to reach the model through the
// prompt passed in.
QList<ChatMessage> PromptRenderer::chatMessages(const QString& prompt, const QString& userMessage,
                                                const PromptContext& context)
{
    QString system = instructions(prompt, context) + languageSentence(context) +
                     section(QStringLiteral("SYSTEM CONTEXT"), systemContextBody(context.systemContext));
    if (context.userContext.fullName)
        system += section(QStringLiteral("USER INFORMATION"), userInformationBody(context.userContext));
    if (context.applicationContext.includeInPrompt)
        system += section(QStringLiteral("APPLICATION CONTEXT"), applicationDescription(context.applicationContext));
    if (present(context.applicationContext.selectedText))
        system += section(QStringLiteral("USER SELECTED TEXT"), *context.applicationContext.selectedText);
    if (present(context.systemContext.clipboard))
        system += section(QStringLiteral("USER CLIPBOARD CONTENT"), *context.systemContext.clipboard);
    // Custom modes go without this text, since their own instructions may be meant to have
    // questions answered.
    if (context.modeContext.type != ModeType::custom)
        system += kTranscriptionHandling;

    QList<ChatMessage> messages;
    if (!system.trimmed().isEmpty())
        messages.append({QStringLiteral("system"), system});
    // Examples become earlier turns of the conversation, each a user message with its reply, so
    // the model sees them as answers it has already given. Two examples make six messages in all,
    // counting the system message and the transcript.
    for (const auto& example : context.modeContext.examples) {
        messages.append({QStringLiteral("user"), example.input});
        messages.append({QStringLiteral("assistant"), example.output});
    }
    // The transcript has to be the last message, as it is the turn the model answers.
    messages.append({QStringLiteral("user"), userMessage});
    return messages;
}

// Reads no PromptContext: the context argument is a plain string that goes into the control line
// as given. A missing tone is treated as semi-formal.
QList<ChatMessage> PromptRenderer::renderK4MiniMessages(const QString& text, std::optional<Tone> tone,
                                                        const QString& context)
{
    const QString styling = Tones::stylingWord(tone.value_or(Tone::semiFormal));
    const QString control = QStringLiteral("[Styling: ") + styling + QStringLiteral("] [Structure: lists] [Context: ") +
                            context + QStringLiteral("]");
    return {{QStringLiteral("system"),
             QStringLiteral("You are a text normalizer for speech-to-text transcripts. The input begins with a control "
                            "line specifying the styling, structure, and context settings; clean the transcript to "
                            "match those settings and output only the cleaned text.")},
            {QStringLiteral("user"), control + QStringLiteral("\n") + text}};
}

} // namespace velm
