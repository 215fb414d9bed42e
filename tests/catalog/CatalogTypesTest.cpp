/*
 * Pins the value types of the catalog: raw strings, provider presets, built-in model id lists,
 * configuration JSON, address normalization and install error texts. The tests are independent of
 * each other and need no fixture, network or files. Many expected values are exact strings that
 * also appear in stored or transmitted data, so a changed spelling fails here even if the code
 * stays consistent with itself. Tables of cases print the offending input when one fails.
 */
#include "catalog/IntelligenceProvider.h"
#include "catalog/ModelConfiguration.h"
#include "catalog/ModelInstallError.h"
#include "catalog/ModelTypes.h"
#include "catalog/ProviderModelIDs.h"
#include "util/Error.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velm;

// Checks both directions between enumerators and their raw strings. The lookups compare exactly
// and give nullopt for an unknown string instead of a default.
TEST(ModelTypes, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(rawValue(ModelType::vad), "vad");
    EXPECT_EQ(rawValue(ChatTemplate::llama3p2), "llama-3.2");
    EXPECT_EQ(rawValue(ChatTemplate::phi2), "phi-2");
    EXPECT_EQ(rawValue(ChatTemplate::deepseekR1), "deepseek-r1");
    EXPECT_EQ(rawValue(ChatTemplate::gptoss), "gpt-oss");
    EXPECT_EQ(modelTypeFromRawValue(QStringLiteral("voice")), ModelType::voice);
    EXPECT_EQ(modelTypeFromRawValue(QStringLiteral("Voice")), std::nullopt);
    EXPECT_EQ(chatTemplateFromRawValue(QStringLiteral("phi-2")), ChatTemplate::phi2);
    EXPECT_EQ(chatTemplateFromRawValue(QStringLiteral("llama-3")), ChatTemplate::llama3);
    // Near misses: wrong case, the enumerator's spelling in place of the raw value, a missing
    // hyphen, and empty text. For example, "phi2" names the enumerator, but its raw value is
    // "phi-2".
    for (const char* notTemplate : {"Phi-2", "phi2", "llama3", ""})
        EXPECT_EQ(chatTemplateFromRawValue(QString::fromLatin1(notTemplate)), std::nullopt) << notTemplate;
    EXPECT_EQ(modelFormatFromRawValue(QStringLiteral("grok")), ModelFormat::grok);
    EXPECT_EQ(modelFormatFromRawValue(QStringLiteral("OpenAI")), std::nullopt);
    EXPECT_EQ(engineTypeName(EngineType::velmovocab), "velmovocab");
}

// The lookup has no failure result, so a caller can't tell an unknown id from "openai" by the
// returned provider.
TEST(IntelligenceProvider, LookupByIDFallsBackToOpenAI)
{
    struct Case {
        const char* id;
        IntelligenceProvider expected;
    };
    // Includes both "grok" and "groq", two providers one letter apart. The last three rows reach
    // the fallback through wrong case, an unlisted id and an empty id.
    const Case cases[] = {
        {"velmorandine", IntelligenceProvider::velmorandine()},
        {"anthropic", IntelligenceProvider::anthropic()},
        {"gemini", IntelligenceProvider::gemini()},
        {"grok", IntelligenceProvider::grok()},
        {"groq", IntelligenceProvider::groq()},
        {"openai", IntelligenceProvider::openai()},
        {"ollama", IntelligenceProvider::ollama()},
        {"custom", IntelligenceProvider::custom()},
        {"Anthropic", IntelligenceProvider::openai()},
        {"deepgram", IntelligenceProvider::openai()},
        {"", IntelligenceProvider::openai()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntelligenceProvider::provider(QString::fromLatin1(c.id)), c.expected) << c.id;
}

TEST(IntelligenceProvider, OnlyOllamaUsesPlainHTTP)
{
    for (const auto& provider :
         {IntelligenceProvider::velmorandine(), IntelligenceProvider::anthropic(), IntelligenceProvider::gemini(),
          IntelligenceProvider::grok(), IntelligenceProvider::groq(), IntelligenceProvider::openai(),
          IntelligenceProvider::custom()})
        EXPECT_EQ(provider.hostScheme, IntelligenceProviderHostScheme::https) << provider.id.toStdString();
    EXPECT_EQ(IntelligenceProvider::ollama().hostScheme, IntelligenceProviderHostScheme::http);
    // The host string carries the port here, whereas the entries of localServerHosts() below are
    // bare names. Comparing the two needs the port split off first.
    EXPECT_EQ(IntelligenceProvider::ollama().host, "localhost:11434");
    // The custom provider has no host of its own, yet its scheme is already https.
    EXPECT_TRUE(IntelligenceProvider::custom().host.isEmpty());
    // Built from the parts checked above: scheme http, host localhost:11434, then the path
    // /api/tags.
    EXPECT_EQ(ollamaTagsURL().toString(), "http://localhost:11434/api/tags");
    EXPECT_EQ(localServerHosts(), (QSet<QString>{QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}));
    EXPECT_EQ(hostSchemeFromRawValue(QStringLiteral("http")), IntelligenceProviderHostScheme::http);
    EXPECT_EQ(hostSchemeFromRawValue(QStringLiteral("ftp")), std::nullopt);
}

// Changes just the host of a copy. The id stays the same, so an equality that compared ids alone
// would fail here; the hash has to take in the host as well.
TEST(IntelligenceProvider, EqualityUsesAllFourFields)
{
    IntelligenceProvider lookalike = IntelligenceProvider::custom();
    lookalike.host = QStringLiteral("example.com");
    EXPECT_NE(lookalike, IntelligenceProvider::custom());
    EXPECT_NE(qHash(lookalike), qHash(IntelligenceProvider::custom()));
    EXPECT_EQ(lookalike.displayName(), "Custom"); // its own name, through the verbatim table
    EXPECT_EQ(IntelligenceProvider::custom().displayName(), "Custom");
    EXPECT_EQ(IntelligenceProvider::anthropic().displayName(), "Anthropic");
}

// Three providers have a path of their own and the other five share one. Gemini's path ends like
// Anthropic's but has a /gemini prefix, and Groq's is the shared path behind /openai.
TEST(IntelligenceProvider, DefaultCompletionPaths)
{
    EXPECT_EQ(defaultCompletionPath(IntelligenceProvider::anthropic()), "/v1/messages");
    EXPECT_EQ(defaultCompletionPath(IntelligenceProvider::gemini()), "/gemini/v1/messages");
    EXPECT_EQ(defaultCompletionPath(IntelligenceProvider::groq()), "/openai/v1/chat/completions");
    for (const auto& provider : {IntelligenceProvider::openai(), IntelligenceProvider::ollama(),
                                 IntelligenceProvider::custom(), IntelligenceProvider::grok(),
                                 IntelligenceProvider::velmorandine()})
        EXPECT_EQ(defaultCompletionPath(provider), "/v1/chat/completions");
}

TEST(ProviderModelIDs, ListsKeepTheirOrderAndVoiceEntries)
{
    // Fatal checks, because first(), last() and at(8) below need lists that are long enough.
    // Adding or removing a built-in model means updating these counts.
    ASSERT_EQ(openAIModelIDs().size(), 15);
    ASSERT_EQ(groqModelIDs().size(), 13);
    ASSERT_EQ(anthropicModelIDs().size(), 12);
    EXPECT_EQ(openAIModelIDs().first().id, "gpt-5.5");
    EXPECT_EQ(openAIModelIDs().at(8).name, "GPT-4o-mini");
    EXPECT_EQ(groqModelIDs().last().name, "Groq Whisper Large V3 Turbo");
    EXPECT_EQ(anthropicModelIDs().first().name, "Claude 4.7 Opus");
    EXPECT_EQ(anthropicModelIDs().last().id, "claude-3-opus-20240229");

    QStringList voiceIDs;
    // Iterates over addresses to avoid copying the lists. The expected ids therefore follow this
    // order of lists, and within each list its own order.
    for (const auto* list : {&openAIModelIDs(), &groqModelIDs(), &anthropicModelIDs()}) {
        for (const ModelID& entry : *list) {
            if (entry.type == ModelType::voice)
                voiceIDs.append(entry.id);
        }
    }
    EXPECT_EQ(voiceIDs, (QStringList{"whisper-1", "gpt-4o-transcribe", "gpt-4o-mini-transcribe", "whisper-large-v3",
                                     "whisper-large-v3-turbo"}));
    EXPECT_EQ(knownModelType(QStringLiteral("whisper-large-v3")), ModelType::voice);
    EXPECT_EQ(knownModelType(QStringLiteral("claude-3-5-haiku-latest")), ModelType::language);
    // An id outside the built-in lists has no known type; the lookup does not assume language.
    EXPECT_EQ(knownModelType(QStringLiteral("my-model")), std::nullopt);
}

TEST(ModelConfiguration, WritesOptionalKeysOnlyWhenPresent)
{
    ModelConfiguration plain;
    plain.name = QStringLiteral("Mine");
    // QJsonObject returns its keys sorted, with capitals before small letters, so this order says
    // nothing about the order of writing. These eight keys are present even when their values were
    // not set.
    EXPECT_EQ(plain.toJson().keys(), (QStringList{"APIKey", "APIKeyEncrypted", "id", "isOrgModel", "modelID", "name",
                                                  "providerID", "type"}));

    // Starts from the plain configuration and fills the seven optional fields, which gives 8 + 7 =
    // 15 keys below.
    ModelConfiguration full = plain;
    full.hostScheme = QStringLiteral("http");
    full.hostURL = QStringLiteral("example.com");
    full.hostPort = 8080;
    full.completionPath = QStringLiteral("/v1/chat/completions");
    full.queryParams = QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("1")}};
    full.format = ModelFormat::anthropic;
    full.chatTemplate = ChatTemplate::llama3p2;
    const QJsonObject json = full.toJson();
    EXPECT_EQ(json.size(), 15);
    EXPECT_EQ(json.value(QStringLiteral("format")).toString(), "anthropic");
    EXPECT_EQ(json.value(QStringLiteral("chatTemplate")).toString(), "llama-3.2");
    EXPECT_EQ(json.value(QStringLiteral("type")).toString(), "language");

    const auto decoded = ModelConfiguration::fromJson(json);
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(decoded);
    // Compares the JSON of both sides, so a field lost or altered by decoding shows up as long as
    // toJson writes it.
    EXPECT_EQ(decoded->toJson(), json);
}

// The default constructor produces the id. Its 36 characters fit a UUID without braces: 32
// hexadecimal digits and 4 hyphens.
TEST(ModelConfiguration, NewConfigurationsGetDistinctUpperCaseIDs)
{
    const ModelConfiguration first;
    const ModelConfiguration second;
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.id, first.id.toUpper());
    EXPECT_EQ(first.id.size(), 36);
}

TEST(ModelConfiguration, StrictDecodingRejectsMissingKeysAndUnknownRawValues)
{
    ModelConfiguration base;
    // Sets one optional key, so that removing "format" below really takes something away.
    base.format = ModelFormat::openai;
    const QJsonObject good = base.toJson();
    // Both helpers edit a copy, so each case differs from the good object in a single key.
    auto without = [&](const char* key) {
        QJsonObject copy = good;
        copy.remove(QLatin1StringView(key));
        return copy;
    };
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject copy = good;
        copy.insert(QLatin1StringView(key), value);
        return copy;
    };
    EXPECT_TRUE(ModelConfiguration::fromJson(good));
    // A missing optional key is accepted, but a missing required one, as in the next case, rejects
    // the whole object.
    EXPECT_TRUE(ModelConfiguration::fromJson(without("format")));
    EXPECT_FALSE(ModelConfiguration::fromJson(without("APIKeyEncrypted")));
    EXPECT_FALSE(ModelConfiguration::fromJson(with("type", QStringLiteral("Voice"))));
    // An optional key that is present must still be valid: a bad value is refused, not treated as
    // absent.
    EXPECT_FALSE(ModelConfiguration::fromJson(with("chatTemplate", QStringLiteral("phi2"))));
    // Types are not converted: a port given as text fails, and so does a number among the query
    // values in the next case.
    EXPECT_FALSE(ModelConfiguration::fromJson(with("hostPort", QStringLiteral("80"))));
    EXPECT_FALSE(ModelConfiguration::fromJson(with("queryParams", QJsonObject{{QStringLiteral("a"), 2}})));
}

TEST(ModelConfiguration, NormalizesChatCompletionsAddresses)
{
    struct Case {
        const char* typed;
        const char* expected;
    };
    // An empty path or a lone slash gets /v1/chat/completions. Any other path keeps its own prefix
    // and gains /chat/completions after a trailing slash is dropped, so /openai/ becomes
    // /openai/chat/completions without a v1. A path that already ends in /chat/completions stays
    // as it is. An address starting with // gets https, and a query remains behind the extended
    // path.
    const Case cases[] = {
        {"https://api.example.com", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/", "https://api.example.com/v1/chat/completions"},
        {"http://localhost:8080/v1", "http://localhost:8080/v1/chat/completions"},
        {"https://api.example.com/openai/", "https://api.example.com/openai/chat/completions"},
        {"https://api.example.com/x/chat/completions", "https://api.example.com/x/chat/completions"},
        {"//api.example.com/v1?key=1", "https://api.example.com/v1/chat/completions?key=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizedChatCompletionsURL(QString::fromLatin1(c.typed)).toString(), c.expected) << c.typed;

    for (const char* bad : {"api.example.com", "localhost:8080", "", "https://"}) {
        try {
            normalizedChatCompletionsURL(QString::fromLatin1(bad));
            // Reached when nothing was thrown. Without it, an accepted bad address would pass
            // unnoticed.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const DomainError& error) {
            EXPECT_EQ(error.code(), kBadURLErrorCode) << bad;
        }
    }
}

TEST(ModelInstallError, Texts)
{
    EXPECT_EQ(ModelInstallError::verificationFailed(QStringLiteral("Parakeet")).localizedDescription(),
              "Model archive verification failed for Parakeet");
    EXPECT_EQ(ModelInstallError::bundleIncomplete(QStringLiteral("Parakeet")).localizedMessage(),
              "Model bundle is incomplete for Parakeet");
    // The detail contains %1 on purpose: text from outside must come through literally and not be
    // taken for a placeholder of the message template.
    const auto extraction = ModelInstallError::extractionFailed(QStringLiteral("a.zip"), QStringLiteral("bad %1 zip"));
    EXPECT_EQ(extraction.localizedDescription(), "Failed to extract a.zip: bad %1 zip");
    // The general function for user messages must give the same text as the error itself.
    EXPECT_EQ(userFacingMessage(extraction), "Failed to extract a.zip: bad %1 zip");
}
