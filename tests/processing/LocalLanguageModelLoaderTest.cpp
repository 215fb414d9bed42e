// Loading a local language model into the runner: the configuration built
// from the catalogue record, the load key, loads skipped for the loaded key,
// and a missing model file reported as the runner's error.
#include "ProcessingTestHelpers.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

#include "catalog/OfflineModelReleaseStore.h"
#include "processing/LocalLanguageModelLoader.h"
#include "processing/VelmoLLM.h"
#include "processing/VelmoLLMError.h"

#include "ScriptedModel.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velm::test {
namespace {

// Leaves the context window and the manifest flag untouched; tests that need them set them on the
// result.
Model languageModel(const QString& id)
{
    Model model;
    model.id = id;
    model.type = ModelType::language;
    model.engine = EngineType::ggml;
    model.maxTokens = 512;
    return model;
}

TEST(LocalLanguageModelLoaderTest, TheConfigurationFollowsTheModelAndItsUse)
{
    Model plain = languageModel(QStringLiteral("plain-q4"));
    plain.stopWords = QStringList{QStringLiteral("</s>")};
    const VelmoLLMConfiguration c = LocalLanguageModelLoader::configuration(plain, QStringLiteral("/support"), false);
    EXPECT_EQ(c.modelPath, plain.localFileURL(QStringLiteral("/support")));
    // 16000 + 512 gives 16512.
    EXPECT_EQ(c.contextSize, 16000 + 512) << "no context window: 16000 plus the output tokens";
    EXPECT_EQ(c.maxTokensToProduce, -1);
    EXPECT_EQ(c.temperature, 0.0f);
    EXPECT_EQ(c.topK, 40);
    EXPECT_FLOAT_EQ(c.topP, 0.9f);
    EXPECT_EQ(c.repeatPenalty, 1.0f);
    EXPECT_EQ(c.gpuLayers, -1);
    EXPECT_EQ(c.stoppingStrings, QStringList{QStringLiteral("</s>")});
    EXPECT_EQ(c.maxTokenLimit, 32768);

    Model windowed = plain;
    windowed.contextWindow = 8192;
    // The output tokens are added on top of the window and not taken out of it: 8192 + 512 gives
    // 8704.
    EXPECT_EQ(LocalLanguageModelLoader::configuration(windowed, {}, true).contextSize, 8192 + 512);
    EXPECT_EQ(LocalLanguageModelLoader::configuration(windowed, {}, true).temperature, 0.0f)
        << "only one model has a summary tuning";

    // The tuning needs both this id and the summary flag; the same model without the flag is back
    // at a topK of 40 below.
    const Model tuned = languageModel(QStringLiteral("qwen3.5-2b-q4_k_m"));
    const VelmoLLMConfiguration summary = LocalLanguageModelLoader::configuration(tuned, {}, true);
    EXPECT_FLOAT_EQ(summary.temperature, 0.7f);
    EXPECT_EQ(summary.topK, 20);
    EXPECT_FLOAT_EQ(summary.topP, 0.8f);
    EXPECT_FLOAT_EQ(summary.presencePenalty, 0.5f);
    // Equal to the model's maxTokens, where the plain model has -1. The last model in this test
    // gets such a limit even outside summaries.
    EXPECT_EQ(summary.maxTokensToProduce, 512);
    EXPECT_EQ(LocalLanguageModelLoader::configuration(tuned, {}, false).topK, 40);
    EXPECT_EQ(
        LocalLanguageModelLoader::configuration(languageModel(QStringLiteral("tiny-aya-global-q4_k_m")), {}, false)
            .maxTokensToProduce,
        512);
}

TEST(LocalLanguageModelLoaderTest, TheKeyNamesTheInstalledReleaseAndTheSummaryUse)
{
    TempDir folder;
    OfflineModelReleaseStore releases(folder.path());
    // The load step does nothing, because only the key is asked for and no runner is needed.
    LocalLanguageModelLoader loader([](VelmoLLMConfiguration) -> QCoro::Task<> { co_return; }, folder.path(),
                                    &releases);
    Model managed = languageModel(QStringLiteral("qwen3.5-2b-q4_k_m"));
    managed.manifestManaged = true;
    EXPECT_EQ(loader.loadKey(managed, false), QStringLiteral("qwen3.5-2b-q4_k_m")) << "no release file: the id alone";
    // The key takes up the release number 7 and not the version "2.1". A newly installed release
    // therefore changes the key, and the coordinator, which skips a key that is already loaded,
    // loads the new file.
    releases.recordInstalledRelease(managed.id, QStringLiteral("2.1"), 7);
    EXPECT_EQ(loader.loadKey(managed, false), QStringLiteral("qwen3.5-2b-q4_k_m-r7"));
    // The summary use has a key of its own because its configuration can differ, so changing the
    // use loads the model again.
    EXPECT_EQ(loader.loadKey(managed, true), QStringLiteral("qwen3.5-2b-q4_k_m-r7-summary"));
    // The recorded release is still there under this id, but it counts only for models managed by
    // the manifest.
    Model unmanaged = managed;
    unmanaged.manifestManaged = false;
    EXPECT_EQ(loader.loadKey(unmanaged, false), QStringLiteral("qwen3.5-2b-q4_k_m"));
}

// Members are built in this order and destroyed in reverse: the factory needs the script, and the
// loader is given the runner and must go before it.
class LocalLanguageModelLoaderRunner : public ::testing::Test {
protected:
    TempDir folder;
    std::shared_ptr<velmollm::testing::Script> script = std::make_shared<velmollm::testing::Script>();
    velmollm::testing::ScriptedModelFactory factory{script};
    VelmoLLM runner;
    LocalLanguageModelLoader loader{runner, folder.path(), nullptr};
};

TEST_F(LocalLanguageModelLoaderRunner, LoadsIntoTheRunnerOnceAndReportsAMissingFile)
{
    const Model model = languageModel(QStringLiteral("plain-q4"));
    // Asks the model for its path under the same folder the loader was given, so the loader looks
    // for exactly this file.
    QFile file(model.localFileURL(folder.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is no real model; with the scripted factory it is enough that the file exists.
    file.write("scripted");
    file.close();

    auto first = start(loader.load(model, false));
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    ASSERT_FALSE(first->error);
    EXPECT_TRUE(runner.isModelLoaded());
    // The model is not managed and the use is not a summary, so its key is the id alone.
    EXPECT_EQ(loader.coordinator().loadedModelIdentity(), std::optional<QString>(model.id));

    // The same key again: the runner keeps its model.
    auto again = start(loader.load(model, false));
    ASSERT_TRUE(waitUntil([&] { return again->done; }));
    EXPECT_FALSE(again->error);

    // Differs from the first model only in its id, and no file is written for it.
    const Model missing = languageModel(QStringLiteral("absent-q4"));
    auto failed = start(loader.load(missing, false));
    ASSERT_TRUE(waitUntil([&] { return failed->done; }));
    // Must stop the test when there is no error, since rethrowing a null exception pointer is
    // undefined behaviour.
    ASSERT_TRUE(failed->error);
    try {
        // An exception_ptr cannot be inspected directly; throwing it again lets the catch clauses
        // tell the runner's type from others.
        std::rethrow_exception(failed->error);
    } catch (const VelmoLLMException& error) {
        EXPECT_EQ(error.error(), VelmoLLMError::contextCreationFailed);
    } catch (...) {
        ADD_FAILURE() << "not the runner's error";
    }
    // Says only that the failed key is not taken for loaded, and leaves open whether the earlier
    // model remains.
    EXPECT_NE(loader.coordinator().loadedModelIdentity(), std::optional<QString>(missing.id));
}

} // namespace
} // namespace velm::test
