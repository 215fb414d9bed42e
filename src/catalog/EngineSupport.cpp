/*
 * Decides whether a model can run here: first by its engine through a fixed switch, then by a
 * runtime flag for whisper.cpp, and last by the engines of its dependencies. The error doubles as
 * the answer, since an empty optional means available, and the yes/no checks for an engine or a
 * model are built on that. The flag is atomic, so checks on other threads read it without a lock.
 */
#include "catalog/EngineSupport.h"

#include "catalog/Model.h"

#include <atomic>

namespace velm {
namespace {

std::atomic<bool> whisperAvailable{VELM_WHISPER_BUILT};

// Local voice models of the ggml engine are whisper.cpp models; the local
// language models share the format but run on another engine.
std::optional<DomainError> unavailableWhisperError(const Model& model)
{
    if (whisperAvailable.load() || model.engine != EngineType::ggml || model.type != ModelType::voice)
        return std::nullopt;
    return DomainError(QStringLiteral("WhisperContextError"), 0,
                       QStringLiteral("This build has no whisper.cpp engine for local Whisper models"));
}

} // namespace

void setWhisperEngineAvailable(bool available)
{
    whisperAvailable.store(available);
}

bool whisperEngineAvailable()
{
    return whisperAvailable.load();
}

bool isEngineAvailable(EngineType engine)
{
    return !unavailableEngineError(engine);
}

std::optional<DomainError> unavailableEngineError(EngineType engine)
{
    // Code 6 is the engines' "not available on this machine" error.
    switch (engine) {
    case EngineType::argmax:
        return DomainError(QStringLiteral("CoreMLSpeech"), 6,
                           QStringLiteral("Core ML speech models are not available on Linux"));
    case EngineType::mlx:
        return DomainError(QStringLiteral("CohereTranscribe"), 6,
                           QStringLiteral("Cohere Transcribe is not available on Linux"));
    case EngineType::coreml:
        return DomainError(QStringLiteral("CoreML"), 6, QStringLiteral("Core ML models are not available on Linux"));
    case EngineType::cloud:
    case EngineType::ggml:
    case EngineType::velmovocab: return std::nullopt;
    }
    // The switch has no default, so a compiler can warn when a new engine is not handled. A value
    // outside the enum ends here and counts as available.
    return std::nullopt;
}

// Leaves dependencies out; unavailableEngineError(model) covers those too.
bool isModelEngineAvailable(const Model& model)
{
    return isEngineAvailable(model.engine) && !unavailableWhisperError(model);
}

std::optional<DomainError> unavailableEngineError(const Model& model)
{
    // The order decides which error is reported: a Parakeet entry returns its own argmax error
    // before its Canary dependency is looked at.
    if (auto error = unavailableEngineError(model.engine))
        return error;
    if (auto error = unavailableWhisperError(model))
        return error;
    for (const Model& dependency : model.dependencies) {
        if (auto error = unavailableEngineError(dependency.engine))
            return error;
    }
    return std::nullopt;
}

} // namespace velm
