#include "app/LanguageModelServices.h"

#include "app/CoreServices.h"
#include "app/ModeServices.h"

namespace velm {

LanguageModelServices::LanguageModelServices(ModeServices& modes)
{
    chatModes = std::make_unique<ModeManagerActiveModeSource>(*modes.modes);
    cloudChat = std::make_unique<CloudState>(CloudState::Dependencies{*chatModes});
}

LanguageModelServices::~LanguageModelServices() = default;

void LanguageModelServices::startVocabularyRunner(CoreServices& core, ModeServices& modes)
{
    vocabularyModels = std::make_unique<CatalogVelmovocabModelSource>(*modes.models, core.folders);
    vocabularyRunner = std::make_unique<VelmovocabAudioRunner>(VelmovocabAudioRunner::Dependencies{
        *vocabularyModels, defaultVelmovocabAudioEngineFactory(), core.folders.applicationSupportFolder()});
    vocabularyRunner->observeSettings(core.bus);
}

} // namespace velm
