#pragma once

#include "processing/ChatMessage.h"
#include "processing/GenerationResult.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

struct Mode;
struct PromptContext;

/// Runs one chat generation on the local runner and streams each generated
/// piece to the callback; the optional text is a draft of the answer.
using LocalGenerateFunction = std::function<QCoro::Task<GenerationResult>(
    QList<ChatMessage> messages, std::optional<QString> draft, std::function<void(const QString& piece)> onPiece)>;

/// A local rewrite of one transcript. Fails with the runner's error; the
/// caller then keeps the raw transcript.
class LanguageModelProcessor {
public:
    virtual ~LanguageModelProcessor() = default;
    /// `onToken` receives the displayable answer so far, on the thread the
    /// runner delivers pieces on.
    virtual QCoro::Task<QString> process(QString text, Mode mode, PromptContext context,
                                         std::function<void(const QString&)> onToken) = 0;
};

} // namespace velm
