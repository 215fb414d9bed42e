/*
 * Turns a catalogue model into a runner configuration and a load key, and passes both to the
 * coordinator, which calls the load function only when that key needs loading. What changes the
 * configuration for the same model must also change the key, or the runner would keep its old
 * settings.
 */
#include "processing/LocalLanguageModelLoader.h"

#include "catalog/OfflineModelReleaseStore.h"
#include "catalog/VoiceModelPreloader.h"
#include "processing/VelmoLLM.h"
#include "util/Logger.h"

namespace velm {
namespace {

const QString kSummaryTunedModel = QStringLiteral("qwen3.5-2b-q4_k_m");
const QString kCappedOutputModel = QStringLiteral("tiny-aya-global-q4_k_m");
constexpr int kDefaultContextWindow = 16000;

// Asked by both configuration and loadKey, so the tuned settings and the "-summary" suffix come
// and go together.
bool summaryTuned(const Model& model, bool forSummary)
{
    return forSummary && model.id == kSummaryTunedModel;
}

} // namespace

// The lambda keeps a reference to the runner, which must therefore outlive this loader and the
// loads it started.
LocalLanguageModelLoader::LocalLanguageModelLoader(VelmoLLM& runner, QString supportFolder,
                                                   const OfflineModelReleaseStore* releases)
    : LocalLanguageModelLoader(
          [&runner](VelmoLLMConfiguration configuration) { return runner.loadModel(std::move(configuration)); },
          std::move(supportFolder), releases)
{
}

LocalLanguageModelLoader::LocalLanguageModelLoader(LoadFunction load, QString supportFolder,
                                                   const OfflineModelReleaseStore* releases)
    : m_load(std::move(load)), m_supportFolder(std::move(supportFolder)), m_releases(releases)
{
}

VelmoLLMConfiguration LocalLanguageModelLoader::configuration(const Model& model, const QString& supportFolder,
                                                              bool forSummary)
{
    VelmoLLMConfiguration c;
    c.modelPath = model.localFileURL(supportFolder);
    c.prompt = QString();
    // Room for the answer is added on top of the window: a model with no window of its own and a
    // maxTokens of 1000 gets 17000.
    c.contextSize = model.contextWindow.value_or(kDefaultContextWindow) + model.maxTokens;
    c.maxTokensToProduce = -1;
    c.temperature = 0;
    c.topK = 40;
    c.topP = 0.9f;
    c.minP = 0;
    c.typicalP = 1;
    c.penaltyLastN = 64;
    c.repeatPenalty = 1;
    c.presencePenalty = 0;
    c.frequencyPenalty = 0;
    c.seed = -1;
    c.allowSpecialTokens = true;
    c.cpuThreads = 8;
    c.gpuLayers = -1;
    c.chatTemplateFile = VoiceModelPreloader::chatTemplateResourcePath(model);
    c.stoppingStrings = model.stopWords.value_or(QStringList());
    c.maxTokenLimit = 32768;
    c.speculativeDecodingConfig = std::nullopt;
    // The overrides have to follow the general values above, since they replace them in the same
    // object.
    if (summaryTuned(model, forSummary)) {
        c.maxTokensToProduce = model.maxTokens;
        c.temperature = 0.7f;
        c.topK = 20;
        c.topP = 0.8f;
        c.minP = 0;
        c.presencePenalty = 0.5f;
    }
    // Applies with or without a summary, so the key needs no mark for it.
    if (model.id == kCappedOutputModel)
        c.maxTokensToProduce = model.maxTokens;
    return c;
}

QString LocalLanguageModelLoader::loadKey(const Model& model, bool forSummary) const
{
    QString key = model.id;
    if (model.manifestManaged && m_releases) {
        // The revision makes an updated release under the same id a different key: id "m" at
        // revision 3 gives "m-r3". With no installed release, or one with an empty version, the id
        // stands alone.
        const auto release = m_releases->installedRelease(model.id);
        if (release && !release->version.isEmpty())
            key += QStringLiteral("-r") + QString::number(release->revision);
    }
    if (summaryTuned(model, forSummary))
        key += QStringLiteral("-summary");
    return key;
}

QCoro::Task<> LocalLanguageModelLoader::load(Model model, bool forSummary)
{
    const VelmoLLMConfiguration config = configuration(model, m_supportFolder, forSummary);
    logMessage(QStringLiteral("%1 %2 [%3]")
                   .arg(config.modelPath, config.chatTemplateFile.value_or(QStringLiteral("nil")),
                        config.stoppingStrings.join(QStringLiteral(", "))));
    // The operation gets its own copies of the function and the configuration, so it does not
    // reach back into this object while the load runs.
    LoadFunction loadFunction = m_load;
    // Not a coroutine: the task copies the configuration into its own frame.
    auto loading =
        m_coordinator.load(loadKey(model, forSummary), [loadFunction, config] { return loadFunction(config); });
    co_await std::move(loading);
}

} // namespace velm
