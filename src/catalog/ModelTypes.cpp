/*
 * Converts the catalogue enums to fixed texts and back. Each enum has one constant table of value
 * and text pairs, and two templates search it, one in each direction, so both conversions share
 * the same spelling. The public functions only pick the table. Engines are converted to text only.
 */
#include "catalog/ModelTypes.h"

#include <array>
#include <utility>

namespace velm {
namespace {

// Returns a null string when the value has no row, so a new enum case needs a row here as well.
template <typename Enum, std::size_t N>
QString rawOf(const std::array<std::pair<Enum, const char*>, N>& table, Enum value)
{
    for (const auto& [candidate, raw] : table) {
        if (candidate == value)
            return QString::fromLatin1(raw);
    }
    return {};
}

// Compares exactly: "llama-3" matches, while "Llama-3" and "llama3" give none.
template <typename Enum, std::size_t N>
std::optional<Enum> caseOf(const std::array<std::pair<Enum, const char*>, N>& table, const QString& raw)
{
    for (const auto& [candidate, text] : table) {
        if (raw == QLatin1StringView(text))
            return candidate;
    }
    return std::nullopt;
}

// These texts are stored, so changing one would leave values saved earlier unrecognised. The array
// size is written out and has to grow with the rows.
constexpr std::array<std::pair<ModelType, const char*>, 5> kModelTypes{{
    {ModelType::voice, "voice"},
    {ModelType::language, "language"},
    {ModelType::vad, "vad"},
    {ModelType::segmentation, "segmentation"},
    {ModelType::embedding, "embedding"},
}};

constexpr std::array<std::pair<ModelFormat, const char*>, 4> kModelFormats{{
    {ModelFormat::openai, "openai"},
    {ModelFormat::anthropic, "anthropic"},
    {ModelFormat::gemini, "gemini"},
    {ModelFormat::grok, "grok"},
}};

// The text can differ from the case name, as with llama3p2 and "llama-3.2", so neither can be
// derived from the other.
constexpr std::array<std::pair<ChatTemplate, const char*>, 9> kChatTemplates{{
    {ChatTemplate::mistral, "mistral"},
    {ChatTemplate::ministral, "ministral"},
    {ChatTemplate::phi2, "phi-2"},
    {ChatTemplate::llama3, "llama-3"},
    {ChatTemplate::llama3p2, "llama-3.2"},
    {ChatTemplate::deepseekR1, "deepseek-r1"},
    {ChatTemplate::gptoss, "gpt-oss"},
    {ChatTemplate::qwen3, "qwen3"},
    {ChatTemplate::cohere, "cohere"},
}};

constexpr std::array<std::pair<EngineType, const char*>, 6> kEngines{{
    {EngineType::cloud, "cloud"},
    {EngineType::ggml, "ggml"},
    {EngineType::argmax, "argmax"},
    {EngineType::mlx, "mlx"},
    {EngineType::velmovocab, "velmovocab"},
    {EngineType::coreml, "coreml"},
}};

} // namespace

QString rawValue(ModelType type) { return rawOf(kModelTypes, type); }
QString rawValue(ModelFormat format) { return rawOf(kModelFormats, format); }
QString rawValue(ChatTemplate chatTemplate) { return rawOf(kChatTemplates, chatTemplate); }

std::optional<ModelType> modelTypeFromRawValue(const QString& raw) { return caseOf(kModelTypes, raw); }
std::optional<ModelFormat> modelFormatFromRawValue(const QString& raw) { return caseOf(kModelFormats, raw); }
std::optional<ChatTemplate> chatTemplateFromRawValue(const QString& raw) { return caseOf(kChatTemplates, raw); }

QString engineTypeName(EngineType engine) { return rawOf(kEngines, engine); }

} // namespace velm
