// The built-in catalogue of the models reached over the network.
#include "catalog/ModelManager.h"

#include <QCoreApplication>

namespace velm {
namespace {

// Without a matching translation Qt returns the English text itself, so the result is usable in
// either case.
QString cloudModelText(const char* english) { return QCoreApplication::translate("ModelCatalog", english); }

// Fills in what the cloud entries share; voiceEntry() and languageEntry() build on it and
// overwrite what differs. A voice entry keeps the token limits set here, while a language entry
// replaces both.
Model cloudEntry(ModelType type, const char* id, const char* name, const char* description)
{
    Model model;
    model.id = QString::fromLatin1(id);
    model.name = QString::fromUtf8(name);
    model.description = cloudModelText(description);
    model.type = type;
    model.engine = EngineType::cloud;
    model.language = QStringLiteral("all");
    model.maxTokens = 4096;
    model.contextWindow = 16000;
    model.size = QStringLiteral("0 kB");
    // `provider` and `format` are separate fields. This default stays in place even when the
    // caller passes another provider as `format`, so an entry that needs a different `provider`
    // has to set it afterwards.
    model.provider = IntelligenceProvider::velmorandine();
    return model;
}

// Filled by position, speed first: {10, 8} means speed 10 and accuracy 8. Swapped numbers would
// still compile. The ratings in this catalogue lie between 5 and 10, higher being better.
struct Rating {
    int speed;
    int accuracy;
};

// Everything is off unless named, so an entry lists just what it supports. Designated initializers
// must follow the order of these fields, so reordering them breaks the entries below.
struct Capabilities {
    bool realtime = false;
    bool diarization = false;
    bool autoLanguage = false;
    bool opus = false;
};

Model voiceEntry(const char* id, const char* name, const char* description, const IntelligenceProvider& format,
                 Rating rating, Capabilities capabilities)
{
    Model model = cloudEntry(ModelType::voice, id, name, description);
    model.format = format;
    model.speed = rating.speed;
    model.accuracy = rating.accuracy;
    model.supportsRealtime = capabilities.realtime;
    model.supportsDiarization = capabilities.diarization;
    model.supportsAutoLanguageDetection = capabilities.autoLanguage;
    model.supportsOpus = capabilities.opus;
    return model;
}

// An entry takes a single flag, so languageEntry() cannot mark a model as both new and deprecated.
enum class Flag { none, isNew, deprecated };

Model languageEntry(const char* id, const char* name, const char* description, const IntelligenceProvider& format,
                    const char* completionPath, int maxTokens, int contextWindow, Rating rating, Flag flag = Flag::none)
{
    Model model = cloudEntry(ModelType::language, id, name, description);
    model.format = format;
    // A null path leaves the model's `completionPath` at its default instead of storing an empty
    // string over it.
    if (completionPath)
        model.completionPath = QString::fromLatin1(completionPath);
    model.maxTokens = maxTokens;
    model.contextWindow = contextWindow;
    model.speed = rating.speed;
    model.accuracy = rating.accuracy;
    model.isNew = flag == Flag::isNew;
    model.deprecated = flag == Flag::deprecated;
    return model;
}

// Shared by the language list and by k4VoiceModel(), which needs its id. Being a static inside a
// function, it is built on first use, so neither caller depends on the order in which statics are
// initialized.
const Model& k4LanguageModel()
{
    static const Model model = languageEntry("kl-4", "K4-Language",
                                             "Fastest cloud language model, built and hosted by Velmorandine.",
                                             IntelligenceProvider::velmorandine(), nullptr, 4096, 16000, {10, 8},
                                             Flag::isNew);
    return model;
}

// Built once by the lambda, because two fields have to be set after voiceEntry() returns and the
// result is const.
const Model& k4VoiceModel()
{
    static const Model model = [] {
        Model entry = voiceEntry("kv-4", "Z4-Odiva", "Fastest cloud voice model, built and hosted by Velmorandine.",
                                 IntelligenceProvider::velmorandine(), {10, 9},
                                 {.diarization = true, .autoLanguage = true, .opus = true});
        entry.isNew = true;
        // The id is read from the language entry rather than repeated, so the link holds if that
        // id changes. It currently gives a list with the single id "kl-4".
        entry.bundledLanguageModelIDs = {k4LanguageModel().id};
        return entry;
    }();
    return model;
}

// Request paths passed on to `completionPath`. The path is chosen separately from `format`: the
// Llama entry has the Meta format but uses the Groq path.
constexpr auto kOpenAIChat = "/v1/chat/completions";
constexpr auto kAnthropicMessages = "/anthropic/v1/messages";
constexpr auto kGroqChat = "/groq/v1/chat/completions";

} // namespace

// The list is built on the first call and the same object is returned from then on. Descriptions
// are translated at that moment, so the translator has to be installed earlier, and a later change
// of language does not reach them.
const QList<Model>& ModelManager::builtInCloudVoiceModels()
{
    static const QList<Model> models = [] {
        // The full set of capabilities, shared by the entries that support all four; the others
        // spell out their own.
        const Capabilities streaming{.realtime = true, .diarization = true, .autoLanguage = true, .opus = true};
        Model torvane = voiceEntry("vl-torvane-cloud-v1-east", "Torvane Legacy",
                                   "Original cloud model, superseded by Z4-Odiva.", IntelligenceProvider::velmorandine(),
                                   {10, 10}, {.diarization = true, .autoLanguage = true});
        // voiceEntry() has no parameter for translation, so it is set here; no other entry in this
        // list turns it on.
        torvane.translation = true;
        Model scribe = voiceEntry("vl-elevenlabs-scribe", "Scribe",
                                  "ElevenLabs Scribe V2 cloud model with excellent accuracy and realtime streaming",
                                  IntelligenceProvider::elevenlabs(), {8, 10}, streaming);
        // Replaces the default from cloudEntry(), so here `provider` and `format` agree. The
        // Deepgram entries change `format` alone and keep the default provider.
        scribe.provider = IntelligenceProvider::elevenlabs();
        Model medical = voiceEntry("vl-deepgram-nova-2-medical", "Nova Medical",
                                   "Specialized model for medical terminology and healthcare contexts",
                                   IntelligenceProvider::deepgram(), {10, 7},
                                   {.realtime = true, .diarization = true, .opus = true});
        // Replaces the "all" from cloudEntry(). Automatic language detection is left off above to
        // match, as the model handles one language.
        medical.language = QStringLiteral("en");
        return QList<Model>{
            torvane,
            scribe,
            voiceEntry("vl-deepgram-nova-3", "Nova 3", "Deepgram cloud model with superior accuracy",
                       IntelligenceProvider::deepgram(), {7, 8}, streaming),
            voiceEntry("vl-deepgram-nova-2", "Nova 2", "Fast cloud transcription with excellent multilingual support",
                       IntelligenceProvider::deepgram(), {7, 7}, streaming),
            medical,
            k4VoiceModel(),
        };
    }();
    return models;
}

// Built once, like the voice list, with its descriptions fixed in the language of the first call.
// Deprecated models stay in the list and are told apart by their flag, so code that offers models
// for selection has to look at it.
const QList<Model>& ModelManager::builtInCloudLanguageModels()
{
    static const QList<Model> models = [] {
        const auto openai = IntelligenceProvider::openai();
        const auto anthropic = IntelligenceProvider::anthropic();
        const auto deprecated = Flag::deprecated;
        // In each row the two numbers after the path are the output limit and then the context
        // window: 32768 and 400000 for the first. The pair in braces is speed and accuracy, and a
        // row without a flag is neither new nor deprecated.
        return QList<Model>{
            languageEntry("vl-gpt-5-nano", "GPT-5 nano", "Fastest GPT-5 model for super quick responses", openai,
                          kOpenAIChat, 32768, 400000, {9, 7}),
            languageEntry("vl-gpt-5-mini", "GPT-5 mini", "Smaller GPT-5 variant balancing performance and speed", openai,
                          kOpenAIChat, 32768, 400000, {8, 8}),
            languageEntry("vl-gpt-5.1", "GPT-5.1", "Latest GPT-5.1 with enhanced capabilities and reasoning", openai,
                          kOpenAIChat, 8192, 400000, {7, 10}),
            languageEntry("vl-claude-4p5-haiku", "Haiku 4.5", "Newest fastest model from Anthropic", anthropic,
                          kAnthropicMessages, 16384, 200000, {9, 7}),
            languageEntry("vl-claude-4p5-sonnet", "Sonnet 4.5", "Most advanced Claude with superior reasoning and analysis",
                          anthropic, kAnthropicMessages, 8192, 200000, {8, 10}),
            languageEntry("vl-groq-llama-3-8b", "Llama 3.1 8B", "Ultra-fast Llama 3.1 powered by Groq's LPU technology",
                          IntelligenceProvider::meta(), kGroqChat, 8192, 131072, {10, 5}),
            k4LanguageModel(),
            languageEntry("vl-claude-4-sonnet", "Sonnet 4", "Most advanced Claude with superior reasoning and analysis",
                          anthropic, kAnthropicMessages, 8192, 16000, {8, 10}, deprecated),
            languageEntry("vl-claude-3-7-sonnet", "Sonnet 3.7", "Enhanced Claude 3.7 with improved performance", anthropic,
                          kAnthropicMessages, 8192, 16000, {8, 9}, deprecated),
            languageEntry("vl-claude-3-5-sonnet", "Sonnet 3.5", "Powerful Claude model with excellent coding abilities",
                          anthropic, kAnthropicMessages, 4096, 16000, {8, 9}, deprecated),
            languageEntry("vl-claude-instant-1.2", "Haiku 3.5", "Fast and efficient Claude for quick responses", anthropic,
                          kAnthropicMessages, 8192, 16000, {9, 6}, deprecated),
            languageEntry("vl-gpt-5", "GPT-5", "Latest GPT-5 with enhanced capabilities and reasoning", openai,
                          kOpenAIChat, 8192, 400000, {7, 9}),
            languageEntry("vl-gpt-4.1-nano", "GPT-4.1 nano", "Fastest GPT-4.1 model for quick responses", openai,
                          kOpenAIChat, 32768, 16000, {9, 7}, deprecated),
            languageEntry("vl-gpt-4.1-mini", "GPT-4.1 mini", "Smaller GPT-4.1 variant balancing performance and speed",
                          openai, kOpenAIChat, 32768, 16000, {8, 8}, deprecated),
            languageEntry("vl-gpt-4.1", "GPT-4.1", "Latest GPT-4.1 with enhanced capabilities and reasoning", openai,
                          kOpenAIChat, 8192, 16000, {7, 9}, deprecated),
            languageEntry("vl-gpt-4o-mini", "GPT-4o mini", "Cost-effective GPT-4o variant for everyday tasks", openai,
                          kOpenAIChat, 16384, 16000, {9, 7}, deprecated),
            languageEntry("vl-gpt-4o", "GPT-4o", "OpenAI's GPT-4o with multimodal understanding capabilities", openai,
                          kOpenAIChat, 8192, 16000, {8, 8}, deprecated),
            languageEntry("vl-gpt-3.5-turbo", "GPT-3.5 Turbo", "Legacy GPT-3.5 model for backward compatibility", openai,
                          kOpenAIChat, 4096, 16000, {9, 6}, deprecated),
        };
    }();
    return models;
}

// Pairs each known English description with its translation. The English text is the lookup key
// for localizedCloudCatalogDescription(), so rewording one here stops it from matching
// descriptions that still use the old wording.
const QList<ModelManager::CatalogDescription>& ModelManager::cloudCatalogDescriptions()
{
    static const QList<CatalogDescription> descriptions = [] {
        // Passed to Qt as the disambiguation, which takes part in the lookup together with the
        // context and the English text. Editing it can detach translations stored under the old
        // note.
        const char* note = "Context: model.details.specifications; Cloud catalog description. Keep provider and model "
                           "names unchanged.";
        QList<CatalogDescription> localizedTexts;
        for (const char* english : {
                 "Google's everyday model. Strong all-rounder for longer dictation.",
                 "xAI's fast model. Great for quick cleanup and short messages.",
                 "OpenAI's flagship model. Best for complex rewrites and detailed instructions.",
                 "Anthropic's balanced model. Best for complex rewrites and detailed instructions.",
                 "OpenAI's ChatGPT model. Great for quick cleanup and short messages.",
                 "Google's lightest model. Best for simple punctuation and formatting.",
                 "OpenAI's small model. Good for light cleanup and everyday dictation.",
                 "OpenAI's smallest model. Best for simple punctuation and formatting.",
                 "OpenAI's fast model. Great for quick cleanup and short messages.",
                 "Anthropic's fast model. Great for quick cleanup and short messages.",
             }) {
            // The key stays in English while the second member holds the translation, or the same
            // English text when none is found.
            localizedTexts.append(
                {QString::fromUtf8(english), QCoreApplication::translate("CloudCatalog", english, note)});
        }
        return localizedTexts;
    }();
    return descriptions;
}

// Translates a description if it is one of the known texts. No description gives none, and an
// unknown one comes back unchanged, so new wording still shows, just untranslated.
std::optional<QString> ModelManager::localizedCloudCatalogDescription(const std::optional<QString>& description)
{
    if (!description)
        return std::nullopt;
    for (const CatalogDescription& entry : cloudCatalogDescriptions()) {
        // The comparison is exact, including case and punctuation: a text that lacks the final
        // full stop does not match and falls through to the unchanged result.
        if (entry.key == *description)
            return entry.localized;
    }
    return description;
}

} // namespace velm
