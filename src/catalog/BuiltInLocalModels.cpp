// The built-in catalogue of the models that run on this machine once
// downloaded.
#include "catalog/CatalogHosts.h"
#include "catalog/ModelManager.h"

#include <QCoreApplication>
#include <QSet>

namespace velm {
namespace {

// Translates when an entry is built, not when it is shown. Entries live in function-local statics,
// so they keep the language that was installed at first use.
QString localModelText(const char* english) { return QCoreApplication::translate("ModelCatalog", english); }

// Folder names of the argmax repositories under the vendor folder.
constexpr auto kParakeetRepository = "parakeet";
// Used by parakeetJapaneseModel; the V2 and V3 entries share the folder above.
constexpr auto kParakeetExperimentalRepository = "parakeet-experimental";
constexpr auto kCanaryRepository = "canary-ctc";

// Published digests of the diarization archive and of its asset file. The
// install step refuses any archive that does not match them.
constexpr auto kDiarizationArchiveSHA256 = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr auto kDiarizationSilenceEmbeddingSHA256 = "0000000000000000000000000000000000000000000000000000000000000000";
// Exact byte count behind the displayed size: 153553326 / 1000000 rounds to the 153.55 MB that
// diarizationModel shows, so a new archive changes both values.
constexpr qint64 kDiarizationArchiveBytes = 153553326;

// Holds raw pointers and owns nothing. whisper and localLanguage point `path` at a local byte
// array, which works because localEntry copies both strings before it returns.
struct Download {
    const char* size;
    const char* path;
};

// Common base of the local entries in this file. It fills the fields they share and leaves the
// rest to the caller, which changes the returned copy. `format` names the maker, while the
// provider is the product's own service, which also serves the default download address.
Model localEntry(ModelType type, EngineType engine, const char* id, const char* name, const char* description,
                 Download download, const IntelligenceProvider& format)
{
    Model model;
    model.id = QString::fromLatin1(id);
    model.name = QString::fromUtf8(name);
    // diarizationModel passes null, which leaves the description at the field's own default.
    if (description)
        model.description = localModelText(description);
    model.type = type;
    model.engine = engine;
    // Defaults for entries that set nothing else. whisper and parakeet replace the language;
    // localLanguage replaces the language and both token limits.
    model.language = QStringLiteral("all");
    model.maxTokens = 4096;
    model.contextWindow = 16000;
    model.size = QString::fromLatin1(download.size);
    // No separator is added between host and path, so `path` has to start with a slash. The host
    // is read now, and a later setCatalogHosts does not reach an entry that is already built.
    model.hostURL = QStringLiteral("https://") + catalogHosts().modelDownloadHost + QString::fromLatin1(download.path);
    model.provider = IntelligenceProvider::velmorandine();
    model.format = format;
    return model;
}

// Builds on localEntry but replaces its download address, because these files come from a public
// repository and not from the product's model host. An entry without a public file is still
// returned, with an empty hostURL.
Model whisper(const char* id, const char* name, const char* language, int speed, int accuracy, const char* size,
              const char* description, bool translation, bool experimental = false)
{
    // Kept in a named variable because Download stores only the pointer; the buffer has to outlive
    // the localEntry call. For the id "tiny.en" it holds "/ggml-tiny.en.bin".
    const QByteArray path = "/ggml-" + QByteArray(id) + ".bin";
    Model model = localEntry(ModelType::voice, EngineType::ggml, id, name, description, {size, path.constData()},
                             IntelligenceProvider::openai());
    // Whisper models come from the public whisper.cpp repository; an id it
    // has no file for has nowhere to come from and stays hidden.
    const std::optional<QString> file = ModelManager::publicWhisperFileName(model.id);
    // One branch is wrapped in an optional because a QString and nullopt have no common type.
    // "small" gets the repository prefix followed by "ggml-small.bin", while "large" and
    // "large-v3-turbo-zh" end up with no address.
    model.hostURL =
        file ? std::optional(QString::fromLatin1(ModelManager::kPublicWhisperRepository) + *file) : std::nullopt;
    model.language = QString::fromLatin1(language);
    model.speed = speed;
    model.accuracy = accuracy;
    // Passed in by the caller and not derived from the language: "large-v3-turbo" covers all
    // languages and still passes false.
    model.translation = translation;
    model.experimental = experimental;
    return model;
}

// One shared entry with two uses: Cohere Transcribe carries a copy as its dependency, and
// Model::auxiliaryModels lists it.
const Model& vocabularyAudioModel()
{
    // A function-local static is built on the first call, under the language's own lock, and not
    // at program start. That leaves time to set the hosts and install translations first, and
    // concurrent first calls still build it once.
    static const Model model = [] {
        Model entry = localEntry(ModelType::voice, EngineType::velmovocab, "k4-vocab-v2-160MB", "VelmoVocab Audio",
                                 "On-device audio vocabulary correction (wav2vec2 phoneme CTC + G2P).",
                                 {"160 MB", "/velmovocab/k4-vocab-v2-160MB.zip"}, IntelligenceProvider::velmorandine());
        return entry;
    }();
    return model;
}

// The segmentation entry of the auxiliary list. Unlike the other entries here it also describes
// the inside of its archive: the path of the model, the exact size and the digests. These belong
// to one particular archive and have to change together with its address.
const Model& diarizationModel()
{
    static const Model model = [] {
        Model entry = localEntry(ModelType::segmentation, EngineType::coreml, "nemotron3-fast32-fp16-v1",
                                 "Speaker Diarization (Nemotron 3)", nullptr,
                                 {"153.55 MB", "/velmodiarize/streaming/nemotron-3/nemotron3-fast32-fp16-v1.zip"},
                                 IntelligenceProvider::velmorandine());
        entry.speed = 8;
        entry.accuracy = 8;
        // Path within the unpacked archive, not on the model host; it differs from the archive's
        // own name.
        entry.archiveModelPath = QStringLiteral("Nemotron3Diarizer_fast32.mlmodelc");
        entry.archiveSHA256 = QString::fromLatin1(kDiarizationArchiveSHA256);
        entry.archiveBytes = kDiarizationArchiveBytes;
        // Keyed by the asset's file name, so a renamed asset needs a new key as well as a matching
        // digest.
        entry.archiveAssetSHA256 = QMap<QString, QString>{
            {QStringLiteral("learnable_sil_emb.bin"), QString::fromLatin1(kDiarizationSilenceEmbeddingSHA256)}};
        return entry;
    }();
    return model;
}

// Shared by the V2, V3 and Japanese entries, which therefore have the same speed, accuracy and
// realtime and diarization support. `repository` is a folder name, stored apart from the download
// path.
Model parakeet(const char* id, const char* name, const char* language, const char* description, Download download,
               const char* repository)
{
    Model model = localEntry(ModelType::voice, EngineType::argmax, id, name, description, download,
                             IntelligenceProvider::nvidia());
    model.language = QString::fromLatin1(language);
    model.speed = 10;
    model.accuracy = 8;
    model.supportsRealtime = true;
    model.supportsDiarization = true;
    model.argmaxRepo = QString::fromLatin1(repository);
    // Stores a copy of the companion entry, so unavailableEngineError finds its engine without a
    // catalogue lookup. canaryVocabModel must not be built through this function: its static would
    // then be entered again while still being initialised.
    model.dependencies = {ModelManager::canaryVocabModel()};
    return model;
}

// Filled by position, so the order of the fields matters. Four ints stand in a row and the
// compiler cannot notice a swap: 2048, 30720, 9, 7 means max tokens, context window, speed and
// accuracy.
struct LanguageEntry {
    const char* id;
    const char* name;
    const char* language;
    int maxTokens;
    int contextWindow;
    int speed;
    int accuracy;
    const char* size;
    ChatTemplate chatTemplate;
    IntelligenceProvider format;
    QStringList stopWords;
    const char* description;
};

// Turns one row of the table into an entry whose file name follows from its id: "phi-2.Q4_K_M" is
// fetched as "/phi-2.Q4_K_M.gguf". Changing an id therefore changes the download address too, and
// a file with another name has to go through localEntry directly.
Model localLanguage(const LanguageEntry& entry)
{
    // Has to stay alive until localEntry has copied it, as in whisper.
    const QByteArray path = "/" + QByteArray(entry.id) + ".gguf";
    Model model = localEntry(ModelType::language, EngineType::ggml, entry.id, entry.name, entry.description,
                             {entry.size, path.constData()}, entry.format);
    model.language = QString::fromLatin1(entry.language);
    model.maxTokens = entry.maxTokens;
    model.contextWindow = entry.contextWindow;
    model.speed = entry.speed;
    model.accuracy = entry.accuracy;
    model.chatTemplate = entry.chatTemplate;
    model.stopWords = entry.stopWords;
    return model;
}

} // namespace

// The companion that parakeet attaches to each of its entries. It uses localEntry directly and has
// no dependencies of its own, so the chain ends here after one step.
const Model& ModelManager::canaryVocabModel()
{
    static const Model model = [] {
        Model entry = localEntry(ModelType::voice, EngineType::argmax, "canary-1b-v2_474MB", "Canary Vocab",
                                 "Custom-vocabulary CTC companion model for Parakeet",
                                 {"474 MB", "/argmax/canary-1b-v2_474MB.zip"}, IntelligenceProvider::nvidia());
        entry.argmaxRepo = QString::fromLatin1(kCanaryRepository);
        return entry;
    }();
    return model;
}

// builtInLocalVoiceModels does not list this entry, although featuredVoiceModelIDs ranks its id.
// It takes that rank only in a list to which it has been added.
const Model& ModelManager::parakeetJapaneseModel()
{
    static const Model model = [] {
        Model entry = parakeet("nvidia_parakeet-ja_483MB", "Parakeet Japanese", "ja",
                               "Nvidia's Japanese-only Parakeet speech recognition model",
                               {"483 MB", "/argmax/parakeet-ja_483MB.zip"}, kParakeetExperimentalRepository);
        entry.experimental = true;
        return entry;
    }();
    return model;
}

// Built once and shared by reference, so callers that want to change an entry work on a copy. The
// order of the list carries over into builtInVoiceModels and into the unfeatured tail of
// featuredVoiceModels.
const QList<Model>& ModelManager::builtInLocalVoiceModels()
{
    static const QList<Model> models = [] {
        Model parakeetV3 = parakeet("nvidia_parakeet-v3_494MB", "Parakeet Multilanguage", "auto",
                                    "Nvidia's speech recognition model with support for 25 languages (Parakeet V3)",
                                    {"494 MB", "/argmax/parakeet-v3_494MB.zip"}, kParakeetRepository);
        // Goes with the language "auto" above. The V2 entry is fixed to "en" and the Japanese one
        // to "ja", so neither sets the flag.
        parakeetV3.supportsAutoLanguageDetection = true;

        // Written out through localEntry because it shares neither the Parakeet values nor the
        // Whisper download source. Its MLX format makes isEngineAvailable answer false, yet the
        // entry stays in the catalogue; availability is asked separately.
        Model cohere = localEntry(
            ModelType::voice, EngineType::mlx, "cohere-transcribe-q4", "Cohere Transcribe",
            "Cohere's 2B ASR model — 14 languages, state of the art accuracy, optimized for Apple Silicon.",
            {"1.3 GB", "/cohere-transcribe-q4.zip"}, IntelligenceProvider::cohere());
        cohere.speed = 9;
        cohere.accuracy = 10;
        cohere.supportsRealtime = true;
        cohere.supportsDiarization = true;
        // A copy, as with the Parakeet companion. unavailableEngineError reports the entry's own
        // MLX engine before it looks at this one.
        cohere.dependencies = {vocabularyAudioModel()};

        return QList<Model>{
            parakeet("nvidia_parakeet-v2_476MB", "Parakeet", "en",
                     "Extremely fast, high-accuracy English speech recognition model from Nvidia (Parakeet V2)",
                     {"476 MB", "/argmax/parakeet-v2_476MB.zip"}, kParakeetRepository),
            parakeetV3,
            cohere,
            whisper("large-v3-turbo", "Whisper Large v3 Turbo", "all", 8, 8, "1.6 GB",
                    "Best offline accuracy, optimized for speed.", false),
            whisper("large", "Whisper Large", "all", 5, 10, "3 GB", "Original Whisper Large, with the highest accuracy.",
                    true),
            whisper("medium", "Whisper Medium", "all", 6, 8, "1.5 GB",
                    "High multilingual accuracy, with slower transcription.", true),
            whisper("medium.en", "Whisper Medium", "en", 6, 8, "1.5 GB", "High English accuracy, with slower transcription.",
                    false),
            whisper("small", "Whisper Small", "all", 8, 5, "500 MB", "Balanced speed and accuracy.", true),
            whisper("small.en", "Whisper Small", "en", 8, 5, "500 MB", "Balanced speed and accuracy, English-only.", false),
            whisper("base", "Whisper Base", "all", 9, 3, "150 MB", "Fast, with better accuracy than Tiny.", true),
            whisper("base.en", "Whisper Base", "en", 9, 3, "150 MB", "Fast and English-only, with better accuracy than Tiny.",
                    false),
            whisper("tiny", "Whisper Tiny", "all", 10, 1, "75 MB", "Fastest Whisper model, with basic accuracy.", true),
            whisper("tiny.en", "Whisper Tiny", "en", 10, 1, "75 MB",
                    "Fastest English-only Whisper model, with basic accuracy.", false),
            whisper("large-v3-turbo-zh", "Whisper Large v3 Turbo (Chinese)", "zh", 8, 8, "1.6 GB",
                    "Chinese-specialized Whisper Large v3 Turbo.", false, true),
            whisper("large-v3", "Whisper Large v3", "all", 5, 10, "3 GB",
                    "Whisper Large with better accuracy and language support.", true, true),
        };
    }();
    return models;
}

// Maps an id to its public file name, or to none. The match is exact and case-sensitive: "base.en"
// gives "ggml-base.en.bin", while "large", "Tiny" and an empty id give none.
std::optional<QString> ModelManager::publicWhisperFileName(const QString& id)
{
    // The repository names its files "ggml-<name>.bin"; "large" (which
    // version?) and the Chinese fine-tune have no file there.
    static const QSet<QString> kPublished{QStringLiteral("tiny"),     QStringLiteral("tiny.en"),
                                          QStringLiteral("base"),     QStringLiteral("base.en"),
                                          QStringLiteral("small"),    QStringLiteral("small.en"),
                                          QStringLiteral("medium"),   QStringLiteral("medium.en"),
                                          QStringLiteral("large-v3"), QStringLiteral("large-v3-turbo")};
    // Checks a fixed list before building a name. Without it any id would yield a plausible file
    // name, and whisper would give unpublished models an address that leads nowhere. A new public
    // model has to be added to the set as well as to the voice list.
    if (!kPublished.contains(id))
        return std::nullopt;
    return QStringLiteral("ggml-") + id + QStringLiteral(".bin");
}

// Built once like the voice list. Most entries are rows for localLanguage; those that need an
// extra flag are held in a variable first, because LanguageEntry has no field for it.
const QList<Model>& ModelManager::builtInLocalLanguageModels()
{
    static const QList<Model> models = [] {
        // Stop words go with the prompt format. The two markers here serve both entries that use
        // the qwen3 template, and the Mistral pair below serves three of the four Mistral entries.
        const QStringList chatML{QStringLiteral("<|im_end|>"), QStringLiteral("<|im_start|>")};
        const QStringList mistralStops{QStringLiteral("[INST]"), QStringLiteral("[/INST]")};
        const auto mistral = IntelligenceProvider::mistral();

        // The K4-mini file on the model host carries its release in its name.
        Model k4Mini = localEntry(ModelType::language, EngineType::ggml, "k4-mini", "K4-mini",
                                  "Cleans up English ASR output punctuation, numbers, dates, and fillers.",
                                  {"351 MB", "/k4-mini-v080-iq4_xs.gguf"}, IntelligenceProvider::velmorandine());
        k4Mini.updateDescription = localModelText("Get the latest improvements to offline reformatting for messages and emails.");
        // localLanguage would derive "/k4-mini.gguf" from the id, which is not this file's name.
        // The entry therefore starts from localEntry and sets by hand what a LanguageEntry row
        // would carry; otherwise the defaults of "all", 4096 and 16000 would stay.
        k4Mini.language = QStringLiteral("en");
        k4Mini.maxTokens = 2048;
        k4Mini.contextWindow = 4096;
        k4Mini.speed = 10;
        k4Mini.accuracy = 8;
        k4Mini.chatTemplate = ChatTemplate::qwen3;
        k4Mini.stopWords = chatML;
        k4Mini.manifestManaged = true;

        Model qwen = localLanguage({"qwen3.5-2b-q4_k_m", "Qwen 3.5 2B", "auto", 2048, 30720, 9, 7, "1.28 GB",
                                    ChatTemplate::qwen3, IntelligenceProvider::qwen(), chatML,
                                    "Small, fast Qwen model that runs fully offline."});
        qwen.isNew = true;
        Model aya = localLanguage({"tiny-aya-global-q4_k_m", "Tiny Aya 3B", "auto", 2048, 30720, 8, 7, "2.14 GB",
                                   ChatTemplate::cohere, IntelligenceProvider::cohere(),
                                   {QStringLiteral("<|END_OF_TURN_TOKEN|>"), QStringLiteral("<|START_OF_TURN_TOKEN|>"),
                                    QStringLiteral("<|END_RESPONSE|>")},
                                   "Cohere's multilingual model, strong across 60+ languages, runs fully offline."});
        aya.isNew = true;
        // Uses the same chat template as the other Mistral entries but passes an empty stop list,
        // so the [INST] markers do not apply to it.
        Model ministral = localLanguage(
            {"ministral-3-8B-instruct-2512-Q4_K_M", "Ministral 3 8B", "en", 4096, 16000, 5, 7, "5.2 GB",
             ChatTemplate::mistral, mistral, QStringList(),
             "Latest Mistral state-of-the-art small, dense model. The best performance-to-cost ratio in their category."});
        ministral.experimental = true;
        Model mistralV2 = localLanguage({"mistral-7b-instruct-v0.2.Q4_K_M", "Mistral 7B v0.2", "en", 4096, 16000, 5, 7,
                                         "4.37 GB", ChatTemplate::mistral, mistral, mistralStops,
                                         "Improved Mistral model with better instruction following"});
        mistralV2.experimental = true;
        Model german = localLanguage({"em_german_leo_mistral.Q4_K_M", "Mistral 7B (German)", "de", 4096, 16000, 5, 7,
                                      "4.37 GB", ChatTemplate::mistral, mistral, mistralStops,
                                      "German-optimized Mistral for native German text processing"});
        german.experimental = true;
        Model phi = localLanguage({"phi-2.Q4_K_M", "Phi-2 3B", "en", 4096, 16000, 8, 4, "1.79 GB", ChatTemplate::phi2,
                                   IntelligenceProvider::microsoft(),
                                   {QStringLiteral("User:"), QStringLiteral("Assistant:"), QStringLiteral("System:")},
                                   "Tiny but capable model for lightweight text processing"});
        phi.experimental = true;
        Model llama = localLanguage({"llama-3.2-3B.Q4_K_M", "Llama 3.2", "en", 4096, 16000, 8, 6, "1.88 GB",
                                     ChatTemplate::llama3p2, IntelligenceProvider::meta(),
                                     {QStringLiteral("<|start_header_id|>"), QStringLiteral("<|end_header_id|>"),
                                      QStringLiteral("<|eot_id|>")},
                                     "Compact Llama 3.2 model for efficient local processing"});
        llama.experimental = true;

        // Mistral 7B v0.1 is built in place since it needs no flag. Its id has no quantisation
        // suffix, so its file is "/mistral-7b-instruct-v0.1.gguf".
        return QList<Model>{
            k4Mini,
            qwen,
            aya,
            ministral,
            mistralV2,
            localLanguage({"mistral-7b-instruct-v0.1", "Mistral 7B v0.1", "en", 4096, 16000, 5, 6, "4.37 GB",
                           ChatTemplate::mistral, mistral, mistralStops,
                           "Fast and efficient language model for general tasks"}),
            german,
            phi,
            llama,
        };
    }();
    return models;
}

// Helper models kept out of the local voice and language lists. The vocabulary entry still has the
// type `voice`, so filtering allBuiltInModels by type alone returns it among the speech models.
// The Canary companion is not here; Parakeet entries carry it as a dependency.
const QList<Model>& Model::auxiliaryModels()
{
    static const QList<Model> models{vocabularyAudioModel(), diarizationModel()};
    return models;
}

// Puts cloud models before local ones and returns a new list on each call, which the caller may
// change freely.
QList<Model> ModelManager::builtInVoiceModels()
{
    return builtInCloudVoiceModels() + builtInLocalVoiceModels();
}

QList<Model> ModelManager::builtInLanguageModels()
{
    return builtInCloudLanguageModels() + builtInLocalLanguageModels();
}

// The concatenation is done once and kept: voice, then language, then auxiliary. The first call
// also builds the local lists, and from then on their hosts and translated texts are fixed.
const QList<Model>& ModelManager::allBuiltInModels()
{
    static const QList<Model> models = builtInVoiceModels() + builtInLanguageModels() + Model::auxiliaryModels();
    return models;
}

// The order is the rank that featuredVoiceModels applies. Ids are matched exactly, so renaming a
// model without changing it here silently drops it into the unfeatured rest.
const QStringList& ModelManager::featuredVoiceModelIDs()
{
    static const QStringList ids{
        QStringLiteral("cohere-transcribe-q4"),     QStringLiteral("kv-4"),
        QStringLiteral("nvidia_parakeet-v2_476MB"), QStringLiteral("nvidia_parakeet-v3_494MB"),
        QStringLiteral("nvidia_parakeet-ja_483MB"), QStringLiteral("vl-elevenlabs-scribe"),
        QStringLiteral("vl-deepgram-nova-3"),
    };
    return ids;
}

const QStringList& ModelManager::featuredLanguageModelIDs()
{
    static const QStringList ids{QStringLiteral("kl-4"), QStringLiteral("tiny-aya-global-q4_k_m"),
                                 QStringLiteral("qwen3.5-2b-q4_k_m")};
    return ids;
}

const QStringList& ModelManager::featuredCloudLanguageModelIDs()
{
    static const QStringList ids{QStringLiteral("gpt-5.2"), QStringLiteral("gpt-5.4-mini"),
                                 QStringLiteral("claude-sonnet-5"), QStringLiteral("gemini-3.7-flash"),
                                 QStringLiteral("gemini-3.5-flash-lite")};
    return ids;
}

// Moves featured models to the front in the order of their ids and keeps the others in their given
// order. For example "tiny", "nvidia_parakeet-v3_494MB", "cohere-transcribe-q4" comes back as
// Cohere, Parakeet, tiny. An empty list stays empty.
QList<Model> ModelManager::featuredVoiceModels(const QList<Model>& models)
{
    const QStringList& featured = featuredVoiceModelIDs();
    QList<Model> result;
    // Loops over the ids and not the models, because the rank comes from the id list and not from
    // the input.
    for (const QString& id : featured) {
        const auto found = std::find_if(models.cbegin(), models.cend(), [&](const Model& m) { return m.id == id; });
        // A featured id that is not in `models` is skipped and leaves no gap. Only the first model
        // with a given id is taken.
        if (found != models.cend())
            result.append(*found);
    }
    // Adds what the first pass did not rank. Every model with a featured id is left out here, so a
    // second copy of a featured model disappears, while repeated unfeatured models all stay.
    for (const Model& model : models) {
        if (!featured.contains(model.id))
            result.append(model);
    }
    return result;
}

} // namespace velm
