/*
 * Derives what the rest of the program shows, calls or prints for one catalogue entry, working
 * only from the entry's own fields and changing none of them. The edition worked out from id,
 * language, engine and provider becomes the suffix of both the stored and the displayed name,
 * which differ only in whether a translator is consulted. Endpoint parts are assembled and
 * validated as one address, and model output is stripped of stop words by comparing whole visible
 * characters.
 */
#include "catalog/Model.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace velm {
namespace {

// Splits text at the boundaries of visible characters, so a letter and its combining accent stay
// one entry. Joining the entries gives the text back unchanged, which cleanedOutput() relies on;
// empty text gives an empty list.
QStringList graphemeClusters(const QString& text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

// Adjacent string literals are joined at compile time, so `tail` must itself be a literal.
#define VELM_EDITION_NOTE(tail)                                                                                \
    "Context: history.infoSheet; Model name followed by its edition in parentheses. Also used in the model " \
    "download error alert. %@ is the model name, keep as is. " tail

} // namespace

// The first matching test wins, so their order is part of the result: an id containing "distil"
// with language "en" is lite, not english, and an English cloud model is english, not cloud.
std::optional<ModelEdition> Model::edition() const
{
    if (id.contains(QLatin1StringView("distil")))
        return ModelEdition::lite;
    if (language == QLatin1StringView("en"))
        return ModelEdition::english;
    // A local model that is neither distilled nor English-only has no edition, and its name is
    // then shown bare. The tests below therefore see cloud engines only.
    if (engine != EngineType::cloud)
        return std::nullopt;
    if (provider == IntelligenceProvider::custom())
        return ModelEdition::custom;
    if (provider == IntelligenceProvider::ollama())
        return ModelEdition::ollama;
    return ModelEdition::cloud;
}

// Forcing English keeps this name the same whatever language the interface runs in.
QString Model::qualifiedName() const
{
    return localizedQualifiedName(name, edition(), QLocale(QLocale::English));
}

QString Model::fullName() const { return localizedQualifiedName(name, edition()); }

QString Model::localizedQualifiedName(const QString& name, std::optional<ModelEdition> edition,
                                      const std::optional<QLocale>& locale)
{
    if (!edition)
        return name;
    // The English text is the source text, so English needs no translator.
    const bool english = locale && locale->language() == QLocale::English;
    auto render = [&](const char* key, const char* source, const char* note) {
        const QString pattern = english ? QString::fromLatin1(source) : QCoreApplication::translate(key, source, note);
        // The name goes in after translation, so translators see only the placeholder: "Base" with
        // the english edition gives "Base (English)". Inserted text is not scanned again, so a
        // name that itself contains the placeholder stays intact.
        return QString(pattern).replace(QLatin1StringView("%@"), name);
    };
    switch (*edition) {
    case ModelEdition::english:
        return render("model.fullName.english.label", "%@ (English)",
                      VELM_EDITION_NOTE("Edition: the model supports English only."));
    case ModelEdition::cloud:
        return render("model.fullName.cloud.label", "%@ (Cloud)",
                      VELM_EDITION_NOTE("Edition: runs online on a server, not on this Mac."));
    case ModelEdition::custom:
        return render("model.fullName.custom.label", "%@ (Custom)",
                      VELM_EDITION_NOTE("Edition: a model the user added with their own API endpoint."));
    case ModelEdition::ollama:
        return render("model.fullName.ollama.label", "%@ (Ollama)",
                      VELM_EDITION_NOTE("Edition: runs through Ollama, a product name that stays unchanged."));
    case ModelEdition::lite:
        return render("model.fullName.lite.label", "%@ (Lite)",
                      VELM_EDITION_NOTE("Edition: smaller, faster distilled Whisper model."));
    }
    // Reached only for a value outside the enumeration, since each enumerator returns above.
    return name;
}

bool Model::isLocalServer() const
{
    if (provider == IntelligenceProvider::ollama())
        return true;
    const QString host = hostURL.value_or(QString()).toLower();
    // Both host and port must match. An absent port compares unequal to the constant, so a listed
    // host without a port is not taken for a local server.
    return localServerHosts().contains(host) && hostPort == kLocalServerPort;
}

std::optional<QString> Model::customEndpointURLString() const
{
    if (provider != IntelligenceProvider::custom() || !hostURL)
        return std::nullopt;
    // Only an absent path gets the default; a path stored as empty text stays empty and passes the
    // check below.
    const QString path = completionPath.value_or(QStringLiteral("/v1/chat/completions"));
    // A path must be absolute once there is a host.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QUrl url;
    url.setScheme(hostScheme.value_or(QStringLiteral("https")));
    // Strict mode refuses a malformed host instead of repairing it; the validity and host test
    // further down then turns that into no address.
    url.setHost(*hostURL, QUrl::StrictMode);
    if (hostPort)
        url.setPort(*hostPort);
    url.setPath(path);
    if (queryParams && !queryParams->isEmpty())
        url.setQuery(queryItems(*queryParams));
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

bool Model::isLocalOpenAIFormatModel() const
{
    return engine == EngineType::ggml && format == IntelligenceProvider::openai();
}

// An exclusion list: an id not named here shows the logo.
bool Model::showsProviderLogo() const
{
    return id != QLatin1StringView("kv-4") && id != QLatin1StringView("kl-4") && id != QLatin1StringView("k4-mini");
}

// Works in two passes: first a partial stop word at the end is cut, then complete ones are removed
// anywhere. With stop word "</s>", the text "Hi</" loses its last two characters and "Hi</s>"
// loses the whole word; both give "Hi".
QString Model::cleanedOutput(const QString& text) const
{
    const QStringList stops = stopWords.value_or(QStringList());
    const QStringList characters = graphemeClusters(text);
    qsizetype cut = 0;
    for (const QString& stop : stops) {
        const QStringList stopCharacters = graphemeClusters(stop);
        // Only incomplete beginnings are tried, because a complete stop word is removed later.
        // Starting at cut + 1 means a further stop word can lengthen the cut but never shorten it,
        // so the longest partial match wins.
        for (qsizetype length = cut + 1; length < stopCharacters.size(); ++length) {
            if (length > characters.size())
                break;
            bool matches = true;
            for (qsizetype i = 0; i < length && matches; ++i)
                matches = characters[characters.size() - length + i] == stopCharacters[i];
            if (matches)
                cut = length;
        }
    }
    // `cut` never exceeds the number of characters, because longer lengths leave the loop before
    // they are compared.
    QString result = characters.mid(0, characters.size() - cut).join(QString());
    if (!stops.isEmpty()) {
        for (const QString& stop : stops) {
            if (!stop.isEmpty())
                result.remove(stop);
        }
        // Trimming comes after the removal so that a space before a removed word goes too. Without
        // stop words the text keeps its outer whitespace.
        result = result.trimmed();
    }
    return result;
}

// QMap iterates in ascending key order, so equal maps give the same query however they were
// filled.
QUrlQuery queryItems(const QMap<QString, QString>& parameters)
{
    QUrlQuery query;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.addQueryItem(it.key(), it.value());
    return query;
}

} // namespace velm
