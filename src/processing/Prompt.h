#pragma once

#include "modes/Mode.h"
#include "modes/PromptExample.h"

#include <QList>
#include <QString>

namespace velm {

/// A prompt that ships with the application: its instruction text and its
/// demonstrations. The built-in prompts are built once, on first use, from
/// any thread, and never change; their examples get fresh ids every run.
struct Prompt {
    QString id;
    QString name;
    QString content;
    QString description;
    QList<PromptExample> examples;

    static const Prompt& email();
    static const Prompt& meeting();
    static const Prompt& message();
    /// The message prompt with the list rules, and the list examples after its own.
    static const Prompt& messageWithLists();
    static const Prompt& note();
    static const Prompt& velmo();
    /// Stands in place of the prompt whenever a velm mode's prompt is rendered.
    static const QString& velmoInstruction();

    /// The prompt a mode's built-in choice names.
    static const Prompt& builtIn(BuiltInPrompt which);
    /// The texts a mode's effective prompt is built from.
    static PromptTexts promptTexts();
    /// The examples of the mode's built-in prompt; none for voice and custom.
    static QList<PromptExample> builtInExamples(const Mode& mode);
};

/// The "TONE" block put in front of a prompt.
QString tonePromptInstruction(Tone tone);
/// The one-line reminder that closes a rendered system prompt.
QString tonePromptReminder(Tone tone);

namespace detail {
// The prose and example tables, in BuiltInPromptTexts.cpp and BuiltInPromptExamples.cpp.
QString emailPromptContent();
QString meetingPromptContent();
QString messagePromptContent();
QString listRulesContent();
QString notePromptContent();
QString velmoPromptContent();
QString velmoInstructionContent();
struct ExamplePair {
    const char* input;
    const char* output;
};
QList<ExamplePair> emailExamplePairs();
QList<ExamplePair> messageExamplePairs();
QList<ExamplePair> noteExamplePairs();
QList<ExamplePair> velmoExamplePairs();
QList<ExamplePair> listExamplePairs();
} // namespace detail

} // namespace velm
