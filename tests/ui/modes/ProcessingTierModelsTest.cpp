/*
 * Pins down how a processing tier picks its voice and language models, writes them into a mode and
 * is recognised again from a mode's models. The work is done by free functions, most of which ask
 * a lookup for models, engines or download state; a test fills its own FakeTierModelLookup and
 * checks the returned values, so the tests share no state.
 */
#include "ui/modes/ProcessingTierModels.h"
#include "FakeTierModelLookup.h"

#include <gtest/gtest.h>

namespace velm::test {
namespace {

using namespace ProcessingTierModels;

Mode modeWith(const QString& voice, const QString& language, const QString& languageModel,
              ModeType type = ModeType::message)
{
    Mode mode = Mode::builtInDefault();
    mode.key = QStringLiteral("default");
    mode.voiceModelID = voice;
    mode.language = language;
    mode.languageModelID = languageModel;
    mode.type = type;
    return mode;
}

TEST(ProcessingTierModels, DictationPairsByTierAndLanguage)
{
    FakeTierModelLookup lookup;
    struct Case {
        ProcessingTier tier;
        QString code;
        QString voice;
        QString language; // empty: none
    };
    // The offline tier matches the code exactly: en, en-UK and auto get a language model, while
    // en-GB and EN do not. The cloud tier gives the same pair for both codes tried, the empty one
    // included.
    const QList<Case> cases{
        {ProcessingTier::offline, "en", "cohere-transcribe-q4", "k4-mini"},
        {ProcessingTier::offline, "en-UK", "cohere-transcribe-q4", "k4-mini"},
        {ProcessingTier::offline, "auto", "cohere-transcribe-q4", "k4-mini"},
        {ProcessingTier::offline, "en-GB", "cohere-transcribe-q4", ""},
        {ProcessingTier::offline, "EN", "cohere-transcribe-q4", ""},
        {ProcessingTier::offline, "fr", "cohere-transcribe-q4", ""},
        {ProcessingTier::cloud, "fr", "kv-4", "kl-4"},
        {ProcessingTier::cloud, "", "kv-4", "kl-4"},
    };
    for (const Case& c : cases) {
        const TierModels models = dictationModels(c.tier, c.code, lookup);
        EXPECT_EQ(models.voice.id, c.voice) << c.code.toStdString();
        // Qt treats a null string and an empty one as equal, so a missing language model matches
        // the empty column.
        EXPECT_EQ(models.language ? models.language->id : QString(), c.language) << c.code.toStdString();
    }
}

TEST(ProcessingTierModels, HiddenTierModelsComeFromTheBuiltInCatalogue)
{
    FakeTierModelLookup lookup;
    lookup.languages.clear(); // e.g. the organisation hides the cloud language models
    lookup.builtIns = {FakeTierModelLookup::model("kl-4", EngineType::cloud, "K4-Language")};
    const TierModels models = dictationModels(ProcessingTier::cloud, "en", lookup);
    ASSERT_TRUE(models.language);
    // With the visible list cleared, the built-in entry set above is what supplies this name.
    EXPECT_EQ(models.language->name, "K4-Language");
    EXPECT_EQ(defaultModels(ProcessingTier::offline, lookup).language->id, "tiny-aya-global-q4_k_m");
}

TEST(ProcessingTierModels, ApplyMovesOnlyModelsLanguageTypeAndRealtime)
{
    FakeTierModelLookup lookup;
    Mode voice = modeWith("kv-4", "fr", "", ModeType::voice);
    voice.realtimeOutput = true;
    voice.name = QStringLiteral("Mine");
    voice.script = QStringLiteral("echo hi");

    // French has no offline language model, so the id becomes empty, yet the type still changes
    // from voice to message.
    const Mode offline = applyToMode(ProcessingTier::offline, voice, "fr", lookup);
    EXPECT_EQ(offline.type, ModeType::message);
    EXPECT_EQ(offline.voiceModelID, "cohere-transcribe-q4");
    EXPECT_EQ(offline.languageModelID, "");
    EXPECT_FALSE(offline.realtimeOutput); // the local pair does not stream
    EXPECT_EQ(offline.name, "Mine");
    EXPECT_EQ(offline.script, "echo hi");
    EXPECT_TRUE(matchesMode(ProcessingTier::offline, offline, lookup));
    EXPECT_FALSE(matchesMode(ProcessingTier::cloud, offline, lookup));

    // Starts again from the untouched input, so realtime output is still on and the cloud pair
    // keeps it.
    const Mode cloud = applyToMode(ProcessingTier::cloud, voice, "fr", lookup);
    EXPECT_TRUE(cloud.realtimeOutput);
    EXPECT_EQ(cloud.languageModelID, "kl-4");
}

TEST(ProcessingTierModels, TierOfAModeAndOfItsVoiceModel)
{
    FakeTierModelLookup lookup;
    lookup.voices.append(FakeTierModelLookup::model("local-whisper", EngineType::ggml));
    struct Case {
        Mode mode;
        ProcessingTier tier;
        std::optional<ProcessingTier> voiceTier;
    };
    // A cloud language model is enough to make the mode cloud, as in the second row; ids the
    // lookup does not know count as offline. forVoiceModel gets no lookup and goes by the mode
    // alone, and local-whisper belongs to neither tier's pair.
    const QList<Case> cases{
        {modeWith("kv-4", "en", "kl-4"), ProcessingTier::cloud, ProcessingTier::cloud},
        {modeWith("local-whisper", "en", "kl-4"), ProcessingTier::cloud, std::nullopt},
        {modeWith("local-whisper", "en", ""), ProcessingTier::offline, std::nullopt},
        {modeWith("unknown", "en", "unknown-too"), ProcessingTier::offline, std::nullopt},
        {modeWith("cohere-transcribe-q4", "en", "k4-mini"), ProcessingTier::offline, ProcessingTier::offline},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ofMode(c.mode, lookup), c.tier) << c.mode.voiceModelID.toStdString();
        EXPECT_EQ(forVoiceModel(c.mode), c.voiceTier) << c.mode.voiceModelID.toStdString();
    }
}

TEST(ProcessingTierModels, ModelsNeedingDownloadExpandsOneLevelAndSkipsCloud)
{
    FakeTierModelLookup lookup;
    Model local = FakeTierModelLookup::model("local", EngineType::ggml);
    Model dependency = FakeTierModelLookup::model("dependency", EngineType::ggml);
    dependency.dependencies.push_back(FakeTierModelLookup::model("deeper", EngineType::ggml));
    local.dependencies.push_back(dependency);
    const Model cloud = FakeTierModelLookup::model("kv-4", EngineType::cloud);
    Model archived = FakeTierModelLookup::model("archived", EngineType::ggml);
    archived.archiveModelPath = QStringLiteral("archived/model");

    // At 0.999 local is short of 1.0 and still needed; archived is at 1.0 but its archive is
    // incomplete, so it is needed too. The cloud model is left out although it has no state.
    lookup.state = {{"local", 0.999}, {"dependency", 1.0}, {"archived", 1.0}};
    lookup.incompleteArchives = {"archived"};
    QStringList ids;
    for (const Model& model : modelsNeedingDownload({cloud, local, archived}, lookup))
        ids << model.id;
    EXPECT_EQ(ids, (QStringList{"local", "archived"}));

    // The model named deeper still has no state here, and the empty result shows that a
    // dependency's own dependencies are not looked at.
    lookup.state = {{"local", 1.0}, {"dependency", 1.0}, {"archived", 1.0}};
    lookup.incompleteArchives.clear();
    EXPECT_TRUE(modelsNeedingDownload({cloud, local, archived}, lookup).isEmpty());
}

TEST(ProcessingTierModels, LanguagesAndSystemCode)
{
    // The count of 16 includes auto, which comes first in both tiers.
    EXPECT_EQ(languages(ProcessingTier::offline).size(), 16);
    EXPECT_EQ(languages(ProcessingTier::offline).first().id, "auto");
    const QList<Language> cloud = languages(ProcessingTier::cloud);
    EXPECT_EQ(cloud.first().id, "auto");
    EXPECT_EQ(cloud.size(), Language::all().size());
    EXPECT_TRUE(supportsLanguage(ProcessingTier::cloud, "sv"));
    EXPECT_FALSE(supportsLanguage(ProcessingTier::offline, "sv"));

    // The first preferred language counts, cut at a hyphen or underscore: pt-BR before de gives
    // pt. If nothing is left, as with a lone hyphen, the code is en.
    const QList<std::pair<QStringList, QString>> cases{
        {{}, "en"},        {{"en-GB"}, "en"}, {{"zh-Hans-CN"}, "zh"}, {{"pt-BR", "de"}, "pt"},
        {{"de_DE"}, "de"}, {{"-"}, "en"},     {{""}, "en"},
    };
    for (const auto& [preferred, code] : cases)
        EXPECT_EQ(systemLanguageCode(preferred), code) << preferred.join(',').toStdString();
}

TEST(ProcessingTierModels, OfflineRunsOnlyWithItsEngine)
{
    FakeTierModelLookup lookup;
    EXPECT_TRUE(runsHere(ProcessingTier::offline, lookup));
    // Losing the engine for the voice model alone is enough to rule the offline tier out; the
    // cloud tier is not affected.
    lookup.engineless = {"cohere-transcribe-q4"};
    EXPECT_FALSE(runsHere(ProcessingTier::offline, lookup));
    EXPECT_TRUE(runsHere(ProcessingTier::cloud, lookup));
}

} // namespace
} // namespace velm::test
