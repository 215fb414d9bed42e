#include "CatalogFixture.h"

#include "catalog/EngineSupport.h"

#include <QCoroTask>

using namespace velm;
using namespace velm::test;

namespace {

// The catalogue's other tests use local whisper models as ordinary runnable
// models, whichever way this build was made; this test takes the other answer.
const bool whisperPresentForOtherTests = [] {
    setWhisperEngineAvailable(true);
    return true;
}();

class WhisperAvailability : public CatalogFixture {
protected:
    void TearDown() override
    {
        setWhisperEngineAvailable(whisperPresentForOtherTests);
        CatalogFixture::TearDown();
    }
};

} // namespace

TEST_F(WhisperAvailability, WithoutWhisperLocalWhisperModelsAreHiddenAndCannotInstall)
{
    setWhisperEngineAvailable(false);
    auto manager = makeManager();
    const QStringList visible = idsOf(manager->visibleVoiceModels());
    EXPECT_FALSE(visible.contains("tiny.en"));
    EXPECT_FALSE(visible.contains("large-v3-turbo"));
    EXPECT_TRUE(visible.contains("kv-4")); // cloud voice models stay
    // Local language models share the ggml format but not the engine.
    const auto mistral = manager->languageModel(QStringLiteral("mistral-7b-instruct-v0.1"));
    ASSERT_TRUE(mistral);
    EXPECT_TRUE(isModelEngineAvailable(*mistral));
    EXPECT_FALSE(unavailableEngineError(*mistral));

    const auto tiny = manager->voiceModel(QStringLiteral("tiny.en"));
    ASSERT_TRUE(tiny);
    const auto error = unavailableEngineError(*tiny);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("WhisperContextError"));

    manager->setDownloadState(QStringLiteral("tiny.en"), 1.0);
    EXPECT_FALSE(idsOf(manager->installedLocalVoiceModels()).contains("tiny.en"));

    setWhisperEngineAvailable(true);
    EXPECT_TRUE(idsOf(manager->visibleVoiceModels()).contains("tiny.en"));
    EXPECT_TRUE(idsOf(manager->installedLocalVoiceModels()).contains("tiny.en"));
}
