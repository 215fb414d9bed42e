#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velm {

/// Prompt-lookup decoding: tokens drafted ahead per lookup and the length of
/// the pattern looked up.
struct PromptLookupSpeculativeDecodingConfig {
    std::int64_t kGenerateAhead = 0;
    std::int64_t nPatternSize = 0;
    bool operator==(const PromptLookupSpeculativeDecodingConfig&) const = default;
};

/// How the local runner loads and runs a model.
struct VelmoLLMConfiguration {
    QString modelPath;
    QString prompt;
    std::int64_t contextSize = 4096;
    std::int64_t maxTokensToProduce = -1;
    float temperature = 0.8f;
    std::int64_t topK = 40;
    float topP = 0.9f;
    float minP = 0.0f;
    float typicalP = 1.0f;
    std::int64_t penaltyLastN = 64;
    float repeatPenalty = 1.1f;
    float presencePenalty = 0.0f;
    float frequencyPenalty = 0.0f;
    std::int64_t seed = -1;
    bool allowSpecialTokens = true;
    std::int64_t cpuThreads = 8;
    std::int64_t gpuLayers = -1;
    std::optional<QString> chatTemplateFile;
    QStringList stoppingStrings;
    std::int64_t maxTokenLimit = 32768;
    std::optional<PromptLookupSpeculativeDecodingConfig> speculativeDecodingConfig;

    bool operator==(const VelmoLLMConfiguration&) const = default;

    /// The defaults with the given model.
    static VelmoLLMConfiguration withModelPath(const QString& path)
    {
        VelmoLLMConfiguration configuration;
        configuration.modelPath = path;
        return configuration;
    }
};

} // namespace velm
