/*
 * Turns a transcript into chat messages under the mode's prompt and has the local model answer
 * them. Each streamed piece is added to a shared buffer, and the visible text so far goes to
 * `onToken`. The stop reason then decides the outcome: the transcript, an exception, or the answer
 * without stop words.
 */
#include "PromptedLanguageModelProcessor.h"

#include "modes/Mode.h"
#include "processing/ModelStreamText.h"
#include "processing/Prompt.h"
#include "processing/PromptRenderer.h"
#include "processing/VelmoLLMError.h"
#include "util/Logger.h"

#include <memory>

namespace velm {

PromptedLanguageModelProcessor::PromptedLanguageModelProcessor(LocalGenerateFunction generate, Model model)
    : m_generate(std::move(generate)), m_model(std::move(model))
{
}

QCoro::Task<QString> PromptedLanguageModelProcessor::process(QString text, Mode mode, PromptContext context,
                                                             std::function<void(const QString&)> onToken)
{
    const QString prompt = mode.effectivePrompt(Prompt::promptTexts());
    const QList<ChatMessage> messages = PromptRenderer::chatMessages(prompt, text, context);
    // Shared because the callback is a copyable std::function and its copies must append to one
    // string. After the pieces "Hel" and "lo" the second update is made from "Hello", not from
    // "lo".
    auto answer = std::make_shared<QString>();
    const Model model = m_model;
    // Named, not temporaries of the co_await expression: GCC 12 destroys
    // such temporaries twice.
    std::function<void(const QString&)> onPiece = [answer, model, onToken](const QString& piece) {
        answer->append(piece);
        if (onToken)
            onToken(visibleStreamText(model, *answer));
    };
    QCoro::Task<GenerationResult> generation = m_generate(messages, std::nullopt, onPiece);
    const GenerationResult result = co_await std::move(generation);

    // Tested before the answer is used: a text cut short would lose the end of the dictation. The
    // transcript returned here replaces the pieces already streamed.
    if (result.stopReason == StopReason::contextFull) {
        logErrorMessage(QStringLiteral("Language model ran out of context after %1 tokens, so the result was cut "
                                       "short. Falling back to raw transcription.")
                            .arg(result.tokensGenerated));
        co_return text;
    }
    if (result.stopReason == StopReason::error) {
        // A generation that broke off carries an error marker, not an answer.
        logErrorMessage(
            QStringLiteral("Language model stopped with an error after %1 tokens.").arg(result.tokensGenerated));
        throw VelmoLLMException(VelmoLLMError::decodeFailed);
    }
    co_return withoutStopWords(m_model, result.text);
}

} // namespace velm
