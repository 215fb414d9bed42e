#pragma once

#include "catalog/Model.h"
#include "processing/LanguageModelProcessor.h"

namespace velm {

/// Prompts a local model with the mode's prompt and the prompt context and
/// streams the answer.
class PromptedLanguageModelProcessor final : public LanguageModelProcessor {
public:
    PromptedLanguageModelProcessor(LocalGenerateFunction generate, Model model);

    /// Returns the answer without the model's stop words; the transcript
    /// itself when the context filled up. Fails with the runner's error, and
    /// when the generation broke off with an error.
    QCoro::Task<QString> process(QString text, Mode mode, PromptContext context,
                                 std::function<void(const QString&)> onToken) override;

private:
    LocalGenerateFunction m_generate;
    Model m_model;
};

} // namespace velm
