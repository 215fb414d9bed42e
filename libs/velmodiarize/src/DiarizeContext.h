// What one handle of the C interface owns.
#pragma once

#include "ClusteringStrategy.h"
#include "DiarizeConfig.h"
#include "EmbeddingBackend.h"
#include "VadIterator.h"

#include <memory>
#include <string>

namespace diarize {

struct DiarContext {
    DiarConfig configuration;
    std::unique_ptr<VadIterator> vadIterator;       // only when "VAD_OR_SEG" is "VAD"
    std::unique_ptr<EmbeddingModel> embeddingModel; // only with an embedding model path
    std::unique_ptr<ClusteringStrategy> clusteringStrategy;
    std::string speakerProfilesDir;

    /// Builds the models the configuration asks for; throws on failure.
    explicit DiarContext(const DiarConfig& config);
    ~DiarContext();
};

} // namespace diarize

struct diar_handle {
    std::unique_ptr<diarize::DiarContext> context;
};
