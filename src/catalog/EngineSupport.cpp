#include "catalog/EngineSupport.h"

#include "catalog/Model.h"

namespace velm {

bool isEngineAvailable(EngineType engine)
{
    return !unavailableEngineError(engine);
}

std::optional<DomainError> unavailableEngineError(EngineType engine)
{
    // Code 6 is the engines' "needs Apple silicon" error.
    switch (engine) {
    case EngineType::argmax:
        return DomainError(QStringLiteral("CoreMLSpeech"), 6,
                           QStringLiteral("Core ML speech models require Apple Silicon"));
    case EngineType::mlx:
        return DomainError(QStringLiteral("CohereTranscribe"), 6,
                           QStringLiteral("Cohere Transcribe requires Apple Silicon"));
    case EngineType::coreml:
        return DomainError(QStringLiteral("CoreML"), 6, QStringLiteral("Core ML models require Apple Silicon"));
    case EngineType::cloud:
    case EngineType::ggml:
    case EngineType::velmovocab: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DomainError> unavailableEngineError(const Model& model)
{
    if (auto error = unavailableEngineError(model.engine))
        return error;
    for (const Model& dependency : model.dependencies) {
        if (auto error = unavailableEngineError(dependency.engine))
            return error;
    }
    return std::nullopt;
}

} // namespace velm
