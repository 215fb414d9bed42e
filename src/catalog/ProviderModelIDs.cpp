/*
 * Holds the fixed model lists of three outside providers and answers which type a given model id
 * has. Each list is built on the first call of its function and then shared by reference for the
 * life of the program. The type lookup walks these same lists, so a new entry is known to it
 * without further change.
 */
#include "catalog/ProviderModelIDs.h"

namespace velm {
namespace {

// The texts are read as Latin-1, so a name with characters beyond that set would come out garbled.
ModelID language(const char* id, const char* name)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), ModelType::language};
}

ModelID voice(const char* id, const char* name)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), ModelType::voice};
}

} // namespace

const QList<ModelID>& openAIModelIDs()
{
    // The function-local static is initialised once, even with concurrent first calls, and callers
    // may keep the reference. Entry order matters, because it is the order callers receive.
    static const QList<ModelID> ids{
        language("gpt-5.5", "GPT-5.5"),
        language("gpt-5.1", "GPT-5.1"),
        language("gpt-5-nano", "GPT-5 nano"),
        language("gpt-5-mini", "GPT-5 mini"),
        language("gpt-5", "GPT-5"),
        language("gpt-4.1-nano", "GPT-4.1 nano"),
        language("gpt-4.1-mini", "GPT-4.1 mini"),
        language("gpt-4.1", "GPT-4.1"),
        language("gpt-4o-mini-2024-07-18", "GPT-4o-mini"),
        language("gpt-4o", "GPT-4o"),
        language("gpt-4-turbo-preview", "GPT-4 Turbo"),
        language("gpt-3.5-turbo", "GPT-3.5 Turbo"),
        voice("whisper-1", "Whisper"),
        voice("gpt-4o-transcribe", "GPT-4o Transcribe"),
        voice("gpt-4o-mini-transcribe", "GPT-4o Mini Transcribe"),
    };
    return ids;
}

const QList<ModelID>& groqModelIDs()
{
    // Some ids carry a publisher prefix with a slash. It is part of the id, so a lookup needs the
    // whole text: "openai/gpt-oss-20b" matches, "gpt-oss-20b" does not.
    static const QList<ModelID> ids{
        language("llama-3.3-70b-versatile", "Llama 3.3 70B"),
        language("llama-3.1-8b-instant", "Llama 3.1 8B"),
        language("meta-llama/llama-guard-4-12b", "Llama Guard 4 12B"),
        language("openai/gpt-oss-120b", "GPT-OSS 120B"),
        language("openai/gpt-oss-20b", "GPT-OSS 20B"),
        language("groq/compound", "Groq Compound"),
        language("groq/compound-mini", "Groq Compound Mini"),
        language("meta-llama/llama-4-maverick-17b-128e-instruct", "Llama 4 Maverick 17B"),
        language("meta-llama/llama-4-scout-17b-16e-instruct", "Llama 4 Scout 17B"),
        language("qwen/qwen3-32b", "Qwen 3 32B"),
        language("moonshotai/kimi-k2-instruct-0905", "Kimi K2"),
        voice("whisper-large-v3", "Groq Whisper Large V3"),
        voice("whisper-large-v3-turbo", "Groq Whisper Large V3 Turbo"),
    };
    return ids;
}

const QList<ModelID>& anthropicModelIDs()
{
    static const QList<ModelID> ids{
        language("claude-opus-4-7", "Claude 4.7 Opus"),
        language("claude-opus-4-6", "Claude 4.6 Opus"),
        language("claude-opus-4-1-20250805", "Claude 4.1 Opus"),
        language("claude-opus-4-20250514", "Claude 4 Opus"),
        language("claude-opus-4-5-20251101", "Claude 4.5 Opus"),
        language("claude-sonnet-4-5-20250929", "Claude 4.5 Sonnet"),
        language("claude-sonnet-4-20250514", "Claude 4 Sonnet"),
        language("claude-3-7-sonnet-latest", "Claude 3.7 Sonnet"),
        language("claude-haiku-4-5-20251001", "Claude 4.5 Haiku"),
        language("claude-3-5-haiku-latest", "Claude 3.5 Haiku"),
        language("claude-3-haiku-20240307", "Claude 3 Haiku"),
        language("claude-3-opus-20240229", "Claude 3 Opus"),
    };
    return ids;
}

std::optional<ModelType> knownModelType(const QString& modelID)
{
    // The loop goes over pointers, so no list is copied. For example, "whisper-large-v3" passes
    // all 15 OpenAI entries and matches the twelfth Groq entry, giving voice.
    for (const auto* list : {&openAIModelIDs(), &groqModelIDs(), &anthropicModelIDs()}) {
        for (const ModelID& entry : *list) {
            // The match is exact and case-sensitive. If two lists held the same id, the earlier
            // list would decide.
            if (entry.id == modelID)
                return entry.type;
        }
    }
    return std::nullopt;
}

} // namespace velm
