/*
 * Pins the built-in model lists against literal tables, so a changed, added, dropped or reordered
 * entry fails a test. A shared helper walks a list and its table in step, turns the flag letters
 * into booleans and derives the expected completion path or download address from a single column.
 * The remaining tests cover what the tables have no column for: bundled models, dependencies, chat
 * templates, archive values, combined lists and featured order. Several of them index into the
 * lists by number, so moving a table row means revisiting those indexes as well.
 */
#include "CatalogFixture.h"

#include "catalog/CatalogHosts.h"
#include "catalog/ModelManager.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::test::idsOf;

namespace {

// The catalogue as published, one row per entry. Flags: e experimental,
// d deprecated, n isNew, r realtime, z diarization, a automatic language,
// o Opus, t translation, m manifest-managed.
struct Row {
    // Doubles as the trace label in expectRows, so a failed check names the row it came from.
    const char* id;
    const char* name;
    ModelType type;
    EngineType engine;
    const char* language;
    // Speed and accuracy run from 0 to 10 in these tables. The vocabulary entry in kAuxiliary has
    // 0 for both.
    int speed;
    int accuracy;
    // Compared as literal text and never parsed, so "1.5 GB" and "1500 MB" would count as
    // different. Cloud rows carry "0 kB".
    const char* size;
    // Checked against model.format.id, which is separate from model.provider: the
    // cohere-transcribe-q4 row has format "cohere" while its provider must be velmorandine.
    const char* formatID;
    // A letter left out is an assertion too: the matching boolean must then be false. The order of
    // letters has no effect, so "te" and "et" mean the same.
    const char* flags;
    int maxTokens;
    int contextWindow;
    const char* pathOrDownload; ///< completion path (cloud) or download path (local); "" for none
};

// Row order is part of the check. CloudEntryDetails relies on index 1 being vl-elevenlabs-scribe
// and index 5 being kv-4, and the six rows put the first local voice model at index 6 of the
// combined list.
const Row kCloudVoice[] = {
    {"vl-torvane-cloud-v1-east", "Torvane Legacy", ModelType::voice, EngineType::cloud, "all", 10, 10, "0 kB", "velmorandine", "zat", 4096, 16000, ""},
    {"vl-elevenlabs-scribe", "Scribe", ModelType::voice, EngineType::cloud, "all", 8, 10, "0 kB", "elevenlabs", "rzao", 4096, 16000, ""},
    {"vl-deepgram-nova-3", "Nova 3", ModelType::voice, EngineType::cloud, "all", 7, 8, "0 kB", "deepgram", "rzao", 4096, 16000, ""},
    {"vl-deepgram-nova-2", "Nova 2", ModelType::voice, EngineType::cloud, "all", 7, 7, "0 kB", "deepgram", "rzao", 4096, 16000, ""},
    {"vl-deepgram-nova-2-medical", "Nova Medical", ModelType::voice, EngineType::cloud, "en", 10, 7, "0 kB", "deepgram", "rzo", 4096, 16000, ""},
    {"kv-4", "Z4-Odiva", ModelType::voice, EngineType::cloud, "all", 10, 9, "0 kB", "velmorandine", "nzao", 4096, 16000, ""},
};

// The 18 rows place the first local language model at index 18 of the combined list. Indexes 6, 10
// and 11 are also used directly by other tests. The row for kl-4 has an empty path, which stands
// for no completion path at all, not for an empty string.
const Row kCloudLanguage[] = {
    {"vl-gpt-5-nano", "GPT-5 nano", ModelType::language, EngineType::cloud, "all", 9, 7, "0 kB", "openai", "", 32768, 400000, "/v1/chat/completions"},
    {"vl-gpt-5-mini", "GPT-5 mini", ModelType::language, EngineType::cloud, "all", 8, 8, "0 kB", "openai", "", 32768, 400000, "/v1/chat/completions"},
    {"vl-gpt-5.1", "GPT-5.1", ModelType::language, EngineType::cloud, "all", 7, 10, "0 kB", "openai", "", 8192, 400000, "/v1/chat/completions"},
    {"vl-claude-4p5-haiku", "Haiku 4.5", ModelType::language, EngineType::cloud, "all", 9, 7, "0 kB", "anthropic", "", 16384, 200000, "/anthropic/v1/messages"},
    {"vl-claude-4p5-sonnet", "Sonnet 4.5", ModelType::language, EngineType::cloud, "all", 8, 10, "0 kB", "anthropic", "", 8192, 200000, "/anthropic/v1/messages"},
    {"vl-groq-llama-3-8b", "Llama 3.1 8B", ModelType::language, EngineType::cloud, "all", 10, 5, "0 kB", "meta", "", 8192, 131072, "/groq/v1/chat/completions"},
    {"kl-4", "K4-Language", ModelType::language, EngineType::cloud, "all", 10, 8, "0 kB", "velmorandine", "n", 4096, 16000, ""},
    {"vl-claude-4-sonnet", "Sonnet 4", ModelType::language, EngineType::cloud, "all", 8, 10, "0 kB", "anthropic", "d", 8192, 16000, "/anthropic/v1/messages"},
    {"vl-claude-3-7-sonnet", "Sonnet 3.7", ModelType::language, EngineType::cloud, "all", 8, 9, "0 kB", "anthropic", "d", 8192, 16000, "/anthropic/v1/messages"},
    {"vl-claude-3-5-sonnet", "Sonnet 3.5", ModelType::language, EngineType::cloud, "all", 8, 9, "0 kB", "anthropic", "d", 4096, 16000, "/anthropic/v1/messages"},
    {"vl-claude-instant-1.2", "Haiku 3.5", ModelType::language, EngineType::cloud, "all", 9, 6, "0 kB", "anthropic", "d", 8192, 16000, "/anthropic/v1/messages"},
    {"vl-gpt-5", "GPT-5", ModelType::language, EngineType::cloud, "all", 7, 9, "0 kB", "openai", "", 8192, 400000, "/v1/chat/completions"},
    {"vl-gpt-4.1-nano", "GPT-4.1 nano", ModelType::language, EngineType::cloud, "all", 9, 7, "0 kB", "openai", "d", 32768, 16000, "/v1/chat/completions"},
    {"vl-gpt-4.1-mini", "GPT-4.1 mini", ModelType::language, EngineType::cloud, "all", 8, 8, "0 kB", "openai", "d", 32768, 16000, "/v1/chat/completions"},
    {"vl-gpt-4.1", "GPT-4.1", ModelType::language, EngineType::cloud, "all", 7, 9, "0 kB", "openai", "d", 8192, 16000, "/v1/chat/completions"},
    {"vl-gpt-4o-mini", "GPT-4o mini", ModelType::language, EngineType::cloud, "all", 9, 7, "0 kB", "openai", "d", 16384, 16000, "/v1/chat/completions"},
    {"vl-gpt-4o", "GPT-4o", ModelType::language, EngineType::cloud, "all", 8, 8, "0 kB", "openai", "d", 8192, 16000, "/v1/chat/completions"},
    {"vl-gpt-3.5-turbo", "GPT-3.5 Turbo", ModelType::language, EngineType::cloud, "all", 9, 6, "0 kB", "openai", "d", 4096, 16000, "/v1/chat/completions"},
};

// LocalEntryDetails takes indexes 0 and 1 as the Parakeet entries and index 2 as the Cohere one.
// Paths that start with a slash are joined to the download host, while full https addresses are
// compared as they stand. The rows large and large-v3-turbo-zh have no path and must have no host
// URL.
const Row kLocalVoice[] = {
    {"nvidia_parakeet-v2_476MB", "Parakeet", ModelType::voice, EngineType::argmax, "en", 10, 8, "476 MB", "nvidia", "rz", 4096, 16000, "/argmax/parakeet-v2_476MB.zip"},
    {"nvidia_parakeet-v3_494MB", "Parakeet Multilanguage", ModelType::voice, EngineType::argmax, "auto", 10, 8, "494 MB", "nvidia", "rza", 4096, 16000, "/argmax/parakeet-v3_494MB.zip"},
    {"cohere-transcribe-q4", "Cohere Transcribe", ModelType::voice, EngineType::mlx, "all", 9, 10, "1.3 GB", "cohere", "rz", 4096, 16000, "/cohere-transcribe-q4.zip"},
    {"large-v3-turbo", "Whisper Large v3 Turbo", ModelType::voice, EngineType::ggml, "all", 8, 8, "1.6 GB", "openai", "", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo.bin"},
    {"large", "Whisper Large", ModelType::voice, EngineType::ggml, "all", 5, 10, "3 GB", "openai", "t", 4096, 16000, ""},
    {"medium", "Whisper Medium", ModelType::voice, EngineType::ggml, "all", 6, 8, "1.5 GB", "openai", "t", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-medium.bin"},
    {"medium.en", "Whisper Medium", ModelType::voice, EngineType::ggml, "en", 6, 8, "1.5 GB", "openai", "", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-medium.en.bin"},
    {"small", "Whisper Small", ModelType::voice, EngineType::ggml, "all", 8, 5, "500 MB", "openai", "t", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.bin"},
    {"small.en", "Whisper Small", ModelType::voice, EngineType::ggml, "en", 8, 5, "500 MB", "openai", "", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small.en.bin"},
    {"base", "Whisper Base", ModelType::voice, EngineType::ggml, "all", 9, 3, "150 MB", "openai", "t", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.bin"},
    {"base.en", "Whisper Base", ModelType::voice, EngineType::ggml, "en", 9, 3, "150 MB", "openai", "", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-base.en.bin"},
    {"tiny", "Whisper Tiny", ModelType::voice, EngineType::ggml, "all", 10, 1, "75 MB", "openai", "t", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-tiny.bin"},
    {"tiny.en", "Whisper Tiny", ModelType::voice, EngineType::ggml, "en", 10, 1, "75 MB", "openai", "", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-tiny.en.bin"},
    {"large-v3-turbo-zh", "Whisper Large v3 Turbo (Chinese)", ModelType::voice, EngineType::ggml, "zh", 8, 8, "1.6 GB", "openai", "e", 4096, 16000, ""},
    {"large-v3", "Whisper Large v3", ModelType::voice, EngineType::ggml, "all", 5, 10, "3 GB", "openai", "te", 4096, 16000, "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3.bin"},
};

// LanguageTemplatesAndStopWords keeps a second list in this same order, so a row added or moved
// here needs the same change there.
const Row kLocalLanguage[] = {
    {"k4-mini", "K4-mini", ModelType::language, EngineType::ggml, "en", 10, 8, "351 MB", "velmorandine", "m", 2048, 4096, "/k4-mini-v080-iq4_xs.gguf"},
    {"qwen3.5-2b-q4_k_m", "Qwen 3.5 2B", ModelType::language, EngineType::ggml, "auto", 9, 7, "1.28 GB", "qwen", "n", 2048, 30720, "/qwen3.5-2b-q4_k_m.gguf"},
    {"tiny-aya-global-q4_k_m", "Tiny Aya 3B", ModelType::language, EngineType::ggml, "auto", 8, 7, "2.14 GB", "cohere", "n", 2048, 30720, "/tiny-aya-global-q4_k_m.gguf"},
    {"ministral-3-8B-instruct-2512-Q4_K_M", "Ministral 3 8B", ModelType::language, EngineType::ggml, "en", 5, 7, "5.2 GB", "mistral", "e", 4096, 16000, "/ministral-3-8B-instruct-2512-Q4_K_M.gguf"},
    {"mistral-7b-instruct-v0.2.Q4_K_M", "Mistral 7B v0.2", ModelType::language, EngineType::ggml, "en", 5, 7, "4.37 GB", "mistral", "e", 4096, 16000, "/mistral-7b-instruct-v0.2.Q4_K_M.gguf"},
    {"mistral-7b-instruct-v0.1", "Mistral 7B v0.1", ModelType::language, EngineType::ggml, "en", 5, 6, "4.37 GB", "mistral", "", 4096, 16000, "/mistral-7b-instruct-v0.1.gguf"},
    {"em_german_leo_mistral.Q4_K_M", "Mistral 7B (German)", ModelType::language, EngineType::ggml, "de", 5, 7, "4.37 GB", "mistral", "e", 4096, 16000, "/em_german_leo_mistral.Q4_K_M.gguf"},
    {"phi-2.Q4_K_M", "Phi-2 3B", ModelType::language, EngineType::ggml, "en", 8, 4, "1.79 GB", "microsoft", "e", 4096, 16000, "/phi-2.Q4_K_M.gguf"},
    {"llama-3.2-3B.Q4_K_M", "Llama 3.2", ModelType::language, EngineType::ggml, "en", 8, 6, "1.88 GB", "meta", "e", 4096, 16000, "/llama-3.2-3B.Q4_K_M.gguf"},
};

// Both ends of this list are used by position: the first entry is the dependency of the Cohere
// voice model, and the last is the diarization model whose archive values are checked.
const Row kAuxiliary[] = {
    {"k4-vocab-v2-160MB", "VelmoVocab Audio", ModelType::voice, EngineType::velmovocab, "all", 0, 0, "160 MB", "velmorandine", "", 4096, 16000, "/velmovocab/k4-vocab-v2-160MB.zip"},
    {"nemotron3-fast32-fp16-v1", "Speaker Diarization (Nemotron 3)", ModelType::segmentation, EngineType::coreml, "all", 8, 8, "153.55 MB", "velmorandine", "", 4096, 16000, "/velmodiarize/streaming/nemotron-3/nemotron3-fast32-fp16-v1.zip"},
};

// An empty flags string finds nothing, so each lookup on it gives false.
bool has(const char* flags, char flag) { return std::string_view(flags).find(flag) != std::string_view::npos; }

// Taking the table by array reference lets the compiler deduce N, so the row count never has to be
// written out. The return type must stay void because the ASSERT macros return from the function
// without a value.
template <std::size_t N>
void expectRows(const QList<Model>& models, const Row (&rows)[N])
{
    // Stops before the loop on a size mismatch, since models[i] would otherwise run past the end
    // of a shorter list. It leaves this helper only: the calling test goes on to its next
    // statement. The cast keeps both sides signed.
    ASSERT_EQ(models.size(), qsizetype(N));
    // The host is read from catalogHosts() at run time, which is why the tables hold bare paths.
    // The base ends without a slash because the paths begin with one.
    const QString downloadBase = QStringLiteral("https://") + catalogHosts().modelDownloadHost;
    for (std::size_t i = 0; i < N; ++i) {
        const Row& row = rows[i];
        const Model& model = models[qsizetype(i)];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(model.id, row.id);
        EXPECT_EQ(model.name, QString::fromUtf8(row.name));
        EXPECT_EQ(model.type, row.type);
        EXPECT_EQ(model.engine, row.engine);
        EXPECT_EQ(model.language, row.language);
        EXPECT_EQ(model.speed, row.speed);
        EXPECT_EQ(model.accuracy, row.accuracy);
        EXPECT_EQ(model.size, row.size);
        EXPECT_EQ(model.format.id, row.formatID);
        EXPECT_EQ(model.format.hostScheme, IntelligenceProviderHostScheme::https);
        EXPECT_EQ(model.maxTokens, row.maxTokens);
        EXPECT_EQ(model.contextWindow, row.contextWindow);
        EXPECT_EQ(model.experimental, has(row.flags, 'e'));
        EXPECT_EQ(model.deprecated, has(row.flags, 'd'));
        EXPECT_EQ(model.isNew, has(row.flags, 'n'));
        EXPECT_EQ(model.supportsRealtime, has(row.flags, 'r'));
        EXPECT_EQ(model.supportsDiarization, has(row.flags, 'z'));
        EXPECT_EQ(model.supportsAutoLanguageDetection, has(row.flags, 'a'));
        EXPECT_EQ(model.supportsOpus, has(row.flags, 'o'));
        EXPECT_EQ(model.translation, has(row.flags, 't'));
        EXPECT_EQ(model.manifestManaged, has(row.flags, 'm'));
        EXPECT_FALSE(model.isOrgModel);
        // The five values are joined into one check: if a single one is set, the row fails, and
        // the message shows the whole expression instead of the culprit.
        EXPECT_FALSE(model.modelID || model.APIKey || model.hostPort || model.hostScheme || model.queryParams);
        const QString path = QString::fromLatin1(row.pathOrDownload);
        // The last column changes meaning here. For a cloud model it is the completion path and a
        // host URL must be absent; for a local one it describes the download.
        if (model.isCloud()) {
            // An empty column becomes nullopt, so a model that holds an empty string as its
            // completion path would fail.
            EXPECT_EQ(model.completionPath, path.isEmpty() ? std::nullopt : std::optional(path));
            EXPECT_FALSE(model.hostURL);
            EXPECT_FALSE(model.chatTemplate || model.stopWords);
        } else if (path.isEmpty() || path.startsWith(QStringLiteral("https://"))) {
            // Whisper models come from the public whisper.cpp repository, or
            // from nowhere when it has no such file.
            EXPECT_EQ(model.hostURL, path.isEmpty() ? std::nullopt : std::optional(path));
        } else {
            EXPECT_EQ(model.hostURL, downloadBase + path);
            EXPECT_FALSE(model.completionPath);
            EXPECT_EQ(model.provider, IntelligenceProvider::velmorandine());
        }
    }
}

} // namespace

// Beyond the tables, this requires velmorandine as the provider of each cloud language model, even
// where the format is openai, anthropic or meta.
TEST(BuiltInCatalog, CloudListsMatchThePublishedTables)
{
    expectRows(ModelManager::builtInCloudVoiceModels(), kCloudVoice);
    expectRows(ModelManager::builtInCloudLanguageModels(), kCloudLanguage);
    const auto& language = ModelManager::builtInCloudLanguageModels();
    // The two fixed positions repeat what the table already implies, so a reordering made in both
    // the catalogue and the table still fails here.
    EXPECT_EQ(language.at(6).id, "kl-4");
    EXPECT_EQ(language.at(11).id, "vl-gpt-5");
    for (const Model& model : language)
        EXPECT_EQ(model.provider, IntelligenceProvider::velmorandine()) << model.id.toStdString();
}

// The three local lists go through the same helper. A size mismatch in one does not keep the
// others from being checked.
TEST(BuiltInCatalog, LocalListsMatchThePublishedTables)
{
    expectRows(ModelManager::builtInLocalVoiceModels(), kLocalVoice);
    expectRows(ModelManager::builtInLocalLanguageModels(), kLocalLanguage);
    expectRows(Model::auxiliaryModels(), kAuxiliary);
}

// Covers the cloud fields that have no column in Row: bundled language models, provider and
// description.
TEST(BuiltInCatalog, CloudEntryDetails)
{
    const auto& voice = ModelManager::builtInCloudVoiceModels();
    for (const Model& model : voice) {
        SCOPED_TRACE(model.id.toStdString());
        // Choosing kv-4 brings in the language model kl-4. The other voice entries must have an
        // empty list, not merely a different one.
        EXPECT_EQ(model.bundledLanguageModelIDs,
                  model.id == QLatin1StringView("kv-4") ? QStringList{"kl-4"} : QStringList());
        EXPECT_EQ(model.translation, model.id == QLatin1StringView("vl-torvane-cloud-v1-east"));
        // Comparing two booleans checks both directions: Scribe must have another provider, and
        // the rest must have velmorandine, including the Deepgram rows whose format id is
        // "deepgram".
        EXPECT_EQ(model.provider == IntelligenceProvider::velmorandine(),
                  model.id != QLatin1StringView("vl-elevenlabs-scribe"));
    }
    EXPECT_EQ(voice.at(1).provider, IntelligenceProvider::elevenlabs());
    EXPECT_EQ(voice.at(5).description, "Fastest cloud voice model, built and hosted by Velmorandine.");
    // Index 10 is the row with id vl-claude-instant-1.2, so the display name cannot be worked out
    // from the id.
    EXPECT_EQ(ModelManager::builtInCloudLanguageModels().at(10).name, "Haiku 3.5");
    for (const Model& model : ModelManager::builtInCloudLanguageModels())
        EXPECT_TRUE(model.bundledLanguageModelIDs.isEmpty());
}

// Checks how local voice models depend on helper models, some of which are deliberately kept out
// of the ordinary lists.
TEST(BuiltInCatalog, LocalEntryDetails)
{
    const auto& voice = ModelManager::builtInLocalVoiceModels();
    const Model& canary = ModelManager::canaryVocabModel();
    const Model& japanese = ModelManager::parakeetJapaneseModel();
    const QStringList voiceIDs = idsOf(voice);
    // The canary model is reachable as a dependency but must not appear in the local voice list or
    // in allBuiltInModels(). The Japanese model is likewise absent from the local voice list.
    EXPECT_FALSE(voiceIDs.contains(canary.id));
    EXPECT_FALSE(voiceIDs.contains(japanese.id));
    EXPECT_FALSE(idsOf(ModelManager::allBuiltInModels()).contains(canary.id));

    // The Japanese model sits outside the list, so pointers are used to run it through the same
    // checks as the two listed entries without copying.
    for (const Model* parakeet : {&voice[0], &voice[1], &japanese}) {
        // Must abort on failure, because front() on an empty container is undefined. The
        // dependency is then compared as a whole Model, not just by id.
        ASSERT_EQ(parakeet->dependencies.size(), 1u) << parakeet->id.toStdString();
        EXPECT_EQ(parakeet->dependencies.front(), canary);
        EXPECT_TRUE(parakeet->argmaxRepo);
    }
    EXPECT_NE(voice[0].argmaxRepo, japanese.argmaxRepo);
    EXPECT_NE(voice[0].argmaxRepo, canary.argmaxRepo);
    ASSERT_EQ(voice[2].dependencies.size(), 1u);
    // The Cohere model depends on k4-vocab-v2-160MB, the first auxiliary entry, and not on the
    // canary model the Parakeet entries use.
    EXPECT_EQ(voice[2].dependencies.front(), Model::auxiliaryModels().first());
    EXPECT_EQ(voice[2].format, IntelligenceProvider::cohere());

    EXPECT_EQ(canary.name, "Canary Vocab");
    EXPECT_EQ(canary.engine, EngineType::argmax);
    EXPECT_EQ(canary.size, "474 MB");
    EXPECT_EQ(japanese.language, "ja");
    EXPECT_TRUE(japanese.experimental && japanese.supportsRealtime && japanese.supportsDiarization);

    // Whisper twins share everything but language and translation.
    for (const char* base : {"tiny", "base", "small", "medium"}) {
        // Pairs are looked up by id, for example "tiny" with "tiny.en", so their positions in the
        // list do not matter here. The large models are left out because the table has no English
        // twin for them.
        const auto multi = std::find_if(voice.cbegin(), voice.cend(), [&](const Model& m) { return m.id == base; });
        const auto english = std::find_if(voice.cbegin(), voice.cend(),
                                          [&](const Model& m) { return m.id == QString::fromLatin1(base) + ".en"; });
        // Both iterators are dereferenced below, so a missing twin has to end the test at this
        // point.
        ASSERT_NE(multi, voice.cend());
        ASSERT_NE(english, voice.cend());
        EXPECT_EQ(multi->name, english->name);
        EXPECT_EQ(multi->size, english->size);
        EXPECT_TRUE(multi->translation);
        EXPECT_FALSE(english->translation);
    }
}

TEST(BuiltInCatalog, LanguageTemplatesAndStopWords)
{
    const auto& language = ModelManager::builtInLocalLanguageModels();
    // Matched to the local language list by index, with no id to tie them together. The first pair
    // is k4-mini, which shares the qwen3 template and stop words with the Qwen entry after it. The
    // fourth, Ministral, expects an empty list although later mistral entries expect the [INST]
    // markers.
    const QList<std::pair<ChatTemplate, QStringList>> expected{
        {ChatTemplate::qwen3, {"<|im_end|>", "<|im_start|>"}},
        {ChatTemplate::qwen3, {"<|im_end|>", "<|im_start|>"}},
        {ChatTemplate::cohere, {"<|END_OF_TURN_TOKEN|>", "<|START_OF_TURN_TOKEN|>", "<|END_RESPONSE|>"}},
        {ChatTemplate::mistral, {}},
        {ChatTemplate::mistral, {"[INST]", "[/INST]"}},
        {ChatTemplate::mistral, {"[INST]", "[/INST]"}},
        {ChatTemplate::mistral, {"[INST]", "[/INST]"}},
        {ChatTemplate::phi2, {"User:", "Assistant:", "System:"}},
        {ChatTemplate::llama3p2, {"<|start_header_id|>", "<|end_header_id|>", "<|eot_id|>"}},
    };
    // The loop uses one index for both lists, so their lengths must agree before it starts.
    ASSERT_EQ(language.size(), expected.size());
    for (qsizetype i = 0; i < language.size(); ++i) {
        SCOPED_TRACE(language[i].id.toStdString());
        EXPECT_EQ(language[i].chatTemplate, expected[i].first);
        ASSERT_TRUE(language[i].stopWords); // present even when empty
        EXPECT_EQ(*language[i].stopWords, expected[i].second);
        // Only the first entry, k4-mini, may have an update description. It is also the one row
        // flagged as manifest-managed.
        EXPECT_EQ(language[i].updateDescription.has_value(), i == 0);
    }
}

// Walks the complete list so that archive values turning up on another model fail just as surely
// as values missing from the diarization entry.
TEST(BuiltInCatalog, OnlyTheDiarizationModelCarriesArchiveValues)
{
    for (const Model& model : ModelManager::allBuiltInModels()) {
        const bool diarization = model.id == QLatin1StringView("nemotron3-fast32-fp16-v1");
        EXPECT_EQ(model.archiveModelPath.has_value(), diarization) << model.id.toStdString();
        EXPECT_EQ(model.archiveSHA256.has_value(), diarization);
        EXPECT_EQ(model.archiveAssetSHA256.has_value(), diarization);
    }
    const Model& diarization = Model::auxiliaryModels().last();
    EXPECT_EQ(diarization.type, ModelType::segmentation);
    EXPECT_FALSE(diarization.description);
    EXPECT_EQ(diarization.archiveModelPath, "Nemotron3Diarizer_fast32.mlmodelc");
    // Agrees with the size text in the table: 153553326 bytes is 153.55 MB when a megabyte is
    // counted as 1,000,000 bytes. A new archive means updating both.
    EXPECT_EQ(diarization.archiveBytes, 153553326);
    ASSERT_TRUE(diarization.archiveAssetSHA256);
    EXPECT_EQ(diarization.archiveAssetSHA256->keys(), QStringList{"learnable_sil_emb.bin"});
    // A SHA-256 digest is 32 bytes, which makes 64 characters in hexadecimal. Only the length is
    // checked, not the digest itself.
    EXPECT_EQ(diarization.archiveSHA256->size(), 64);
}

// The totals follow from the tables: 6 + 15 voice models make 21, 18 + 9 language models make 27,
// and the 2 auxiliary entries bring the sum to 50. Adding a row to a table changes these numbers
// too.
TEST(BuiltInCatalog, CombinedListsAndFeaturedIDs)
{
    EXPECT_EQ(ModelManager::builtInVoiceModels().size(), 21);
    EXPECT_EQ(ModelManager::builtInLanguageModels().size(), 27);
    EXPECT_EQ(ModelManager::allBuiltInModels().size(), 50);
    // Index 6 is the first place after the six cloud voice models, which shows that cloud entries
    // come before local ones. Index 18 does the same for language models, and 48 is 21 + 27, where
    // the auxiliary entries begin.
    EXPECT_EQ(ModelManager::builtInVoiceModels().at(6).id, "nvidia_parakeet-v2_476MB");
    EXPECT_EQ(ModelManager::builtInLanguageModels().at(18).id, "k4-mini");
    EXPECT_EQ(ModelManager::allBuiltInModels().at(48).id, "k4-vocab-v2-160MB");
    EXPECT_EQ(ModelManager::allBuiltInModels().last().id, "nemotron3-fast32-fp16-v1");
    // Compared as a list, so the order counts. An id here need not belong to a table row:
    // nvidia_parakeet-ja_483MB is in none of them.
    EXPECT_EQ(ModelManager::featuredVoiceModelIDs(),
              (QStringList{"cohere-transcribe-q4", "kv-4", "nvidia_parakeet-v2_476MB", "nvidia_parakeet-v3_494MB",
                           "nvidia_parakeet-ja_483MB", "vl-elevenlabs-scribe", "vl-deepgram-nova-3"}));
    EXPECT_EQ(ModelManager::featuredLanguageModelIDs(),
              (QStringList{"kl-4", "tiny-aya-global-q4_k_m", "qwen3.5-2b-q4_k_m"}));
    // These ids have no vl- prefix and match no row of kCloudLanguage, so they cannot be looked up
    // in the built-in cloud list.
    EXPECT_EQ(ModelManager::featuredCloudLanguageModelIDs(),
              (QStringList{"gpt-5.2", "gpt-5.4-mini", "claude-sonnet-5", "gemini-3.7-flash", "gemini-3.5-flash-lite"}));
    // A set, unlike the lists above, so only membership matters. Both ids are also featured
    // language models.
    EXPECT_EQ(relocatedLanguageModelIDs(),
              (QSet<QString>{QStringLiteral("tiny-aya-global-q4_k_m"), QStringLiteral("qwen3.5-2b-q4_k_m")}));
}

// Featured models move to the front in the order of the featured ids, not of the input, and the
// others follow in their original order.
TEST(BuiltInCatalog, FeaturedVoiceOrder)
{
    // The optional name exists to tell two models with the same id apart. The other fields keep
    // their defaults.
    auto model = [](const char* id, const char* name = "") {
        Model m;
        m.id = QString::fromLatin1(id);
        m.name = QString::fromLatin1(name);
        return m;
    };
    const QList<Model> input{model("tiny"), model("vl-deepgram-nova-3", "first"), model("kv-4"),
                             model("vl-deepgram-nova-3", "second"), model("small")};
    const QList<Model> ordered = ModelManager::featuredVoiceModels(input);
    // Five models go in and four come out: kv-4 overtakes vl-deepgram-nova-3 because it is
    // featured earlier, the second nova-3 is dropped, and tiny and small keep their order at the
    // end.
    EXPECT_EQ(idsOf(ordered), (QStringList{"kv-4", "vl-deepgram-nova-3", "tiny", "small"}));
    EXPECT_EQ(ordered.at(1).name, "first");
    EXPECT_TRUE(ModelManager::featuredVoiceModels({}).isEmpty());
    // With no featured id in the input, the result must equal it, order included.
    const QList<Model> plain{model("tiny"), model("base")};
    EXPECT_EQ(ModelManager::featuredVoiceModels(plain), plain);
}

TEST(BuiltInCatalog, CloudCatalogDescriptions)
{
    ASSERT_EQ(ModelManager::cloudCatalogDescriptions().size(), 10);
    const QString fast = QStringLiteral("OpenAI's fast model. Great for quick cleanup and short messages.");
    EXPECT_EQ(ModelManager::localizedCloudCatalogDescription(fast), fast); // no translation installed
    // Text that differs in case or by a trailing space comes back exactly as given, neither
    // normalised nor trimmed, and a missing description stays missing instead of turning into an
    // empty string.
    EXPECT_EQ(ModelManager::localizedCloudCatalogDescription(fast.toUpper()), fast.toUpper());
    EXPECT_EQ(ModelManager::localizedCloudCatalogDescription(fast + QLatin1Char(' ')), fast + QLatin1Char(' '));
    EXPECT_EQ(ModelManager::localizedCloudCatalogDescription(std::nullopt), std::nullopt);
}
