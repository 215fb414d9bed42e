#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace velm {

enum class IntelligenceProviderHostScheme { https, http };

QString rawValue(IntelligenceProviderHostScheme scheme);
std::optional<IntelligenceProviderHostScheme> hostSchemeFromRawValue(const QString& raw);

/// Who serves a model, or whose request format an endpoint speaks. Two
/// providers are equal only when all four fields are equal.
struct IntelligenceProvider {
    QString id;
    QString name;
    QString host; ///< Host of the API, possibly with a port; empty when none is fixed.
    IntelligenceProviderHostScheme hostScheme = IntelligenceProviderHostScheme::https;

    bool operator==(const IntelligenceProvider&) const = default;

    // The providers that `provider(forID:)` knows.
    static IntelligenceProvider velmorandine(); ///< The product's own service.
    static IntelligenceProvider anthropic();
    static IntelligenceProvider gemini();
    static IntelligenceProvider grok();
    static IntelligenceProvider groq();
    static IntelligenceProvider openai();
    static IntelligenceProvider ollama(); ///< The local model server.
    static IntelligenceProvider custom(); ///< Any address the user types in.

    // Makers that catalogue entries carry as `format` markers.
    static IntelligenceProvider elevenlabs();
    static IntelligenceProvider deepgram();
    static IntelligenceProvider meta();
    static IntelligenceProvider nvidia();
    static IntelligenceProvider cohere();
    static IntelligenceProvider microsoft();
    static IntelligenceProvider qwen();
    static IntelligenceProvider mistral();

    /// The provider of a provider id (exact, case-sensitive); any other id,
    /// the empty one included, gives the OpenAI provider.
    static IntelligenceProvider provider(const QString& id);

    /// "Custom" (localised) for the custom provider; any other provider's
    /// name through the "Verbatim" table.
    QString displayName() const;
};

size_t qHash(const IntelligenceProvider& provider, size_t seed = 0);

/// The path of a provider's chat endpoint, for configurations without one.
QString defaultCompletionPath(const IntelligenceProvider& provider);

/// Port of a model server on this machine.
inline constexpr int kLocalServerPort = 11434;

/// The loopback host name of this machine.
QString localServerHostName();

/// The loopback host name and the IPv4 loopback address, lower case.
const QSet<QString>& localServerHosts();

/// http://<loopback host>:11434/api/tags, the local Ollama server's listing.
QUrl ollamaTagsURL();

} // namespace velm
