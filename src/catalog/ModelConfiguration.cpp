/*
 * Converts a model configuration to and from JSON and completes a typed endpoint address. Decoding
 * is all or nothing: one missing required key, wrong type or unknown enumeration text rejects the
 * whole object, so a caller never receives a half-filled configuration. Encoding leaves absent
 * optional values out, which decoding reads back as absent. The functions share no state, and
 * neither direction encrypts or decrypts the API key.
 */
#include "catalog/ModelConfiguration.h"

#include <limits>

#include "util/Error.h"

#include <QJsonValue>
#include <QUuid>

namespace velm {
namespace {

// One member that is not a string rejects the whole map. An empty object gives an empty map, which
// is a different result from none.
std::optional<QMap<QString, QString>> stringMap(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, QString> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

// JSON numbers arrive as doubles, so a whole number has to be proved: 8080.0 gives 8080, while
// 8080.5, a number beyond int's range or a number written as text gives none. The range test is
// written as a negated "inside" check so that NaN fails it as well.
std::optional<int> exactInt(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Converting a double outside int's range is undefined: refuse it first.
    if (!(number >= double(std::numeric_limits<int>::min()) && number <= double(std::numeric_limits<int>::max())))
        return std::nullopt;
    // The conversion drops any fraction, and comparing back reveals it: 8080.5 becomes 8080, which
    // no longer equals the original.
    const int integer = int(number);
    if (double(integer) != number)
        return std::nullopt;
    return integer;
}

} // namespace

// QUuid writes its hexadecimal digits in lower case, hence the conversion afterwards.
QString ModelConfiguration::newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// The API key is written exactly as held, next to its flag. Whoever calls this must already have
// made the two agree, because nothing here seals the key or checks the pair.
QJsonObject ModelConfiguration::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("providerID"), providerID},
        {QStringLiteral("modelID"), modelID},
        {QStringLiteral("APIKey"), APIKey},
        {QStringLiteral("APIKeyEncrypted"), APIKeyEncrypted},
        {QStringLiteral("type"), rawValue(type)},
        {QStringLiteral("isOrgModel"), isOrgModel},
    };
    if (hostScheme)
        object.insert(QStringLiteral("hostScheme"), *hostScheme);
    if (hostURL)
        object.insert(QStringLiteral("hostURL"), *hostURL);
    if (hostPort)
        object.insert(QStringLiteral("hostPort"), *hostPort);
    if (completionPath)
        object.insert(QStringLiteral("completionPath"), *completionPath);
    // A present but empty map is still written, as an empty object, so it reads back as empty and
    // not as absent.
    if (queryParams) {
        QJsonObject params;
        for (auto it = queryParams->cbegin(); it != queryParams->cend(); ++it)
            params.insert(it.key(), it.value());
        object.insert(QStringLiteral("queryParams"), params);
    }
    if (format)
        object.insert(QStringLiteral("format"), rawValue(*format));
    if (chatTemplate)
        object.insert(QStringLiteral("chatTemplate"), rawValue(*chatTemplate));
    return object;
}

// Type checks come first and nothing is repaired: a port stored as "8080" in quotes is a failure,
// not a number. For required strings only the type matters, so empty text passes.
std::optional<ModelConfiguration> ModelConfiguration::fromJson(const QJsonObject& object)
{
    auto requiredString = [&](const char* key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    auto requiredBool = [&](const char* key) -> std::optional<bool> {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
    };
    // Optional keys may be missing or null, but not of another type.
    auto optionalString = [&](const char* key, std::optional<QString>& out) {
        // A missing key yields an undefined value, which differs from a stored null. Both report
        // success and leave `out` untouched, so the field keeps its empty state; false is kept for
        // a value of the wrong type.
        const QJsonValue value = object.value(QLatin1StringView(key));
        if (value.isUndefined() || value.isNull())
            return true;
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    };

    const auto id = requiredString("id");
    const auto name = requiredString("name");
    const auto providerID = requiredString("providerID");
    const auto modelID = requiredString("modelID");
    const auto apiKey = requiredString("APIKey");
    const auto encrypted = requiredBool("APIKeyEncrypted");
    const auto typeText = requiredString("type");
    const auto isOrgModel = requiredBool("isOrgModel");
    // All eight required values are tested together before any is dereferenced below.
    if (!id || !name || !providerID || !modelID || !apiKey || !encrypted || !typeText || !isOrgModel)
        return std::nullopt;
    const auto type = modelTypeFromRawValue(*typeText);
    if (!type)
        return std::nullopt;

    // Default construction draws a random id, which the stored one replaces at once.
    ModelConfiguration configuration;
    configuration.id = *id;
    configuration.name = *name;
    configuration.providerID = *providerID;
    configuration.modelID = *modelID;
    configuration.APIKey = *apiKey;
    configuration.APIKeyEncrypted = *encrypted;
    configuration.type = *type;
    configuration.isOrgModel = *isOrgModel;
    if (!optionalString("hostScheme", configuration.hostScheme) || !optionalString("hostURL", configuration.hostURL)
        || !optionalString("completionPath", configuration.completionPath))
        return std::nullopt;

    const QJsonValue port = object.value(QLatin1StringView("hostPort"));
    // Presence is tested separately from the conversion, because exactInt() returns none for both
    // an absent and an unusable number, and only the second may reject the object.
    if (!port.isUndefined() && !port.isNull()) {
        configuration.hostPort = exactInt(port);
        if (!configuration.hostPort)
            return std::nullopt;
    }
    const QJsonValue params = object.value(QLatin1StringView("queryParams"));
    if (!params.isUndefined() && !params.isNull()) {
        configuration.queryParams = stringMap(params);
        if (!configuration.queryParams)
            return std::nullopt;
    }
    // The two enumerations are read as text first, since optionalString() fills strings only. Text
    // that stays empty of a value means the key was absent, and the mapping below is skipped.
    std::optional<QString> formatText;
    std::optional<QString> templateText;
    if (!optionalString("format", formatText) || !optionalString("chatTemplate", templateText))
        return std::nullopt;
    if (formatText) {
        // An unknown raw value ends the decoding instead of falling back to a default, so an
        // unfamiliar format is not mistaken for a known one.
        configuration.format = modelFormatFromRawValue(*formatText);
        if (!configuration.format)
            return std::nullopt;
    }
    if (templateText) {
        configuration.chatTemplate = chatTemplateFromRawValue(*templateText);
        if (!configuration.chatTemplate)
            return std::nullopt;
    }
    return configuration;
}

// Only the path is completed; a port or query in the text is kept. Applying the function to its
// own result changes nothing, because a path that already ends in "/chat/completions" is left
// alone.
QUrl normalizedChatCompletionsURL(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw DomainError(QStringLiteral("NSURLErrorDomain"), kBadURLErrorCode, QStringLiteral("bad URL"));
    if (url.scheme().isEmpty())
        url.setScheme(QStringLiteral("https"));
    // The cases by example: no path or "/" becomes "/v1/chat/completions", while "/v1" and "/v1/"
    // both become "/v1/chat/completions", the trailing slash deciding which form is appended so
    // that no double slash arises.
    const QString path = url.path();
    if (path.isEmpty() || path == QLatin1StringView("/"))
        url.setPath(QStringLiteral("/v1/chat/completions"));
    else if (!path.endsWith(QLatin1StringView("/chat/completions")))
        url.setPath(path + (path.endsWith(QLatin1Char('/')) ? QStringLiteral("chat/completions")
                                                             : QStringLiteral("/chat/completions")));
    return url;
}

} // namespace velm
