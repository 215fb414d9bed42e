#pragma once

#include "processing/CloudChatServices.h"
#include "processing/CloudState.h"
#include "processing/RunnerLeaseManager.h"
#include "processing/VelmoLLM.h"
#include "transcription/VelmovocabAudioRunner.h"
#include "transcription/VelmovocabModelSource.h"

#include <memory>

namespace velm {

struct CoreServices;
struct ModeServices;

/// The language models (the cloud chat of the active mode and the local
/// runner with its exclusive lease) and the vocabulary audio runner.
/// Main thread only.
struct LanguageModelServices {
    explicit LanguageModelServices(ModeServices& modes);
    ~LanguageModelServices();
    LanguageModelServices(const LanguageModelServices&) = delete;
    LanguageModelServices& operator=(const LanguageModelServices&) = delete;

    /// The vocabulary runner follows every "settingsUpdated" from then on.
    /// Once, at launch.
    void startVocabularyRunner(CoreServices& core, ModeServices& modes);

    RunnerLeaseManager leases;
    std::unique_ptr<ModeManagerActiveModeSource> chatModes;
    std::unique_ptr<CloudState> cloudChat;
    VelmoLLM localLanguageModel;
    std::unique_ptr<CatalogVelmovocabModelSource> vocabularyModels;
    std::unique_ptr<VelmovocabAudioRunner> vocabularyRunner;
};

} // namespace velm
