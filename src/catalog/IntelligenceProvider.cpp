/*
 * Builds providers as plain four-field values and answers questions about them: lookup by id,
 * display text, hash and default chat path. Each factory returns a fresh value, so providers are
 * compared by content and not by identity. The functions at the end describe the model server on
 * this machine, and the ollama provider is put together from the same host name and port.
 */
#include "catalog/IntelligenceProvider.h"

#include "catalog/CatalogHosts.h"

#include <QCoreApplication>

namespace velm {
namespace {

IntelligenceProvider make(const char* id, const char* name, QString host = {},
                          IntelligenceProviderHostScheme scheme = IntelligenceProviderHostScheme::https)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), std::move(host), scheme};
}

} // namespace

QString rawValue(IntelligenceProviderHostScheme scheme)
{
    return scheme == IntelligenceProviderHostScheme::http ? QStringLiteral("http") : QStringLiteral("https");
}

// Exact and lower case only: "HTTPS" and an empty string give none, so the caller picks its own
// fallback.
std::optional<IntelligenceProviderHostScheme> hostSchemeFromRawValue(const QString& raw)
{
    if (raw == QLatin1StringView("https"))
        return IntelligenceProviderHostScheme::https;
    if (raw == QLatin1StringView("http"))
        return IntelligenceProviderHostScheme::http;
    return std::nullopt;
}

// Reads the host on each call. Since equality includes the host, a value taken before
// setCatalogHosts no longer equals one taken after the host has changed.
IntelligenceProvider IntelligenceProvider::velmorandine()
{
    return make("velmorandine", "Velmorandine", catalogHosts().productAPIHost);
}
IntelligenceProvider IntelligenceProvider::anthropic() { return make("anthropic", "Anthropic", QStringLiteral("api.anthropic.com")); }
IntelligenceProvider IntelligenceProvider::gemini()
{
    return make("gemini", "Gemini", QStringLiteral("generativelanguage.googleapis.com"));
}
IntelligenceProvider IntelligenceProvider::grok() { return make("grok", "Grok", QStringLiteral("api.x.ai")); }
IntelligenceProvider IntelligenceProvider::groq() { return make("groq", "Groq", QStringLiteral("api.groq.com")); }
IntelligenceProvider IntelligenceProvider::openai() { return make("openai", "OpenAI", QStringLiteral("api.openai.com")); }
IntelligenceProvider IntelligenceProvider::ollama()
{
    // The port is part of the host string, giving "localhost:11434", and the scheme is plain http.
    return make("ollama", "Ollama", localServerHostName() + QLatin1Char(':') + QString::number(kLocalServerPort),
                IntelligenceProviderHostScheme::http);
}
IntelligenceProvider IntelligenceProvider::custom() { return make("custom", "Custom"); }

IntelligenceProvider IntelligenceProvider::elevenlabs()
{
    return make("elevenlabs", "ElevenLabs", QStringLiteral("api.elevenlabs.io"));
}
IntelligenceProvider IntelligenceProvider::deepgram() { return make("deepgram", "Deepgram", QStringLiteral("api.deepgram.com")); }
IntelligenceProvider IntelligenceProvider::meta() { return make("meta", "Meta"); }
IntelligenceProvider IntelligenceProvider::nvidia() { return make("nvidia", "Nvidia"); }
IntelligenceProvider IntelligenceProvider::cohere() { return make("cohere", "Cohere"); }
IntelligenceProvider IntelligenceProvider::microsoft() { return make("microsoft", "Microsoft"); }
IntelligenceProvider IntelligenceProvider::qwen() { return make("qwen", "Qwen"); }
IntelligenceProvider IntelligenceProvider::mistral() { return make("mistral", "Mistral", QStringLiteral("api.mistral.ai")); }

IntelligenceProvider IntelligenceProvider::provider(const QString& id)
{
    // Only these eight can be found by id. The maker providers are not searched, so "mistral" or
    // "deepgram" falls through to OpenAI.
    for (const auto& candidate : {velmorandine(), anthropic(), gemini(), grok(), groq(), openai(), ollama(), custom()}) {
        if (candidate.id == id)
            return candidate;
    }
    return openai();
}

QString IntelligenceProvider::displayName() const
{
    // Compares the whole value, so a provider with the id "custom" but a host filled in takes the
    // path below and shows its own name.
    if (*this == custom()) {
        return QCoreApplication::translate(
            "IntelligenceProvider", "Custom",
            "Context: model.customProvider.credentials; provider choice for any custom API endpoint");
    }
    // The temporary byte array lives until the call ends, which keeps the pointer valid. Without a
    // translation the name itself comes back.
    return QCoreApplication::translate("Verbatim", name.toUtf8().constData());
}

// Covers the same four fields as operator==, so equal providers have equal hashes, as QSet and
// QHash require.
size_t qHash(const IntelligenceProvider& provider, size_t seed)
{
    return qHashMulti(seed, provider.id, provider.name, provider.host, int(provider.hostScheme));
}

// Matches whole providers and not ids: a Groq value with another host gets the general path at the
// end.
QString defaultCompletionPath(const IntelligenceProvider& provider)
{
    if (provider == IntelligenceProvider::anthropic())
        return QStringLiteral("/v1/messages");
    if (provider == IntelligenceProvider::gemini())
        return QStringLiteral("/gemini/v1/messages");
    if (provider == IntelligenceProvider::groq())
        return QStringLiteral("/openai/v1/chat/completions");
    return QStringLiteral("/v1/chat/completions");
}

QString localServerHostName() { return QStringLiteral("localhost"); }

// Lookups are exact, so a host has to be in lower case before it is checked against this set.
const QSet<QString>& localServerHosts()
{
    static const QSet<QString> hosts{localServerHostName(), QStringLiteral("127.0.0.1")};
    return hosts;
}

QUrl ollamaTagsURL()
{
    static const QUrl url = [] {
        QUrl built;
        built.setScheme(QStringLiteral("http"));
        built.setHost(localServerHostName());
        // QUrl keeps host and port apart, so the combined host string of the ollama provider
        // cannot be passed to setHost.
        built.setPort(kLocalServerPort);
        built.setPath(QStringLiteral("/api/tags"));
        return built;
    }();
    return url;
}

} // namespace velm
