/*
 * Converts releases and manifests between JSON and their structs, and judges whether a decoded
 * release is fit for use. The served and the cached manifest differ in how they write the date and
 * share the decoding of the models. Decoding checks form only, and one malformed entry rejects the
 * whole manifest. A well-formed release can still lack a size or digest or name another host,
 * which callers find out through isComplete() and hasTrustedURL().
 */
#include "catalog/OfflineModelRelease.h"

#include "util/Error.h"
#include "util/FileUtilities.h"
#include "util/PrettyJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace velm {
namespace {

// A missing key yields an undefined value and so fails the same test as a wrong type. An empty
// text passes.
QString requiredString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isString())
        throwDecodingError(QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1StringView(key)));
    return value.toString();
}

qint64 integerValue(const QJsonValue& value, const char* key)
{
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        throwDecodingError(QStringLiteral("\"%1\" is not an integer").arg(QLatin1StringView(key)));
    return qint64(number);
}

qint64 requiredInteger(const QJsonObject& object, const char* key)
{
    return integerValue(object.value(QLatin1StringView(key)), key);
}

const QJsonObject requiredObject(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isObject())
        throwDecodingError(QStringLiteral("\"%1\" is missing or not an object").arg(QLatin1StringView(key)));
    return value.toObject();
}

// Reads the "stable" object of each entry and ignores its other keys. An entry without one throws,
// which fails the manifest as a whole.
QMap<QString, OfflineModelRelease> releasesOf(const QJsonObject& models)
{
    QMap<QString, OfflineModelRelease> releases;
    for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
        if (!it.value().isObject())
            throwDecodingError(QStringLiteral("manifest entry %1 is not an object").arg(it.key()));
        releases.insert(it.key(), OfflineModelRelease::fromJson(requiredObject(it.value().toObject(), "stable")));
    }
    return releases;
}

} // namespace

// All decoding failures share one domain and code, so only the detail in the brackets tells them
// apart.
void throwDecodingError(const QString& detail)
{
    throw DomainError(
        kCocoaErrorDomain, 4864,
        QStringLiteral("The data couldn't be read because it isn't in the correct format. (%1)").arg(detail));
}

bool OfflineModelRelease::isComplete() const
{
    static const QRegularExpression digest(QStringLiteral("^[a-f0-9]{64}$"));
    // Revision 0 must not pass, because isUpdateAvailable() uses 0 for a model with no recorded
    // release. Missing sizes and digests are caught here, as decoding lets them through.
    return revision > 0 && bytes && *bytes > 0 && sha256 && digest.match(*sha256).hasMatch();
}

bool OfflineModelRelease::hasTrustedURL(const QString& modelHost) const
{
    // Host names are compared as QUrl normalises them (lower case).
    const QString host = url.host(QUrl::FullyEncoded);
    // The empty check keeps a URL without a host from matching an empty `modelHost`. The URL's
    // host is in encoded form, so an international name has to be passed in its xn-- spelling to
    // match.
    return url.scheme() == QLatin1StringView("https") && !host.isEmpty() && host == modelHost.toLower();
}

OfflineModelRelease OfflineModelRelease::fromJson(const QJsonObject& object)
{
    OfflineModelRelease release;
    release.version = requiredString(object, "version");
    release.revision = requiredInteger(object, "revision");
    const QString urlText = requiredString(object, "url");
    release.url = QUrl(urlText, QUrl::StrictMode);
    // Strict parsing refuses malformed text without repairing it, and a URL needs a scheme of its
    // own. Which scheme and host are acceptable is not decided here.
    if (!release.url.isValid() || release.url.isRelative())
        throwDecodingError(QStringLiteral("\"url\" is not a valid URL"));
    const QJsonValue bytes = object.value(QLatin1StringView("bytes"));
    // Absent and null both leave the field unset, but a value of the wrong type is an error. The
    // same goes for the digest below.
    if (!bytes.isUndefined() && !bytes.isNull())
        release.bytes = integerValue(bytes, "bytes");
    const QJsonValue sha = object.value(QLatin1StringView("sha256"));
    if (!sha.isUndefined() && !sha.isNull()) {
        if (!sha.isString())
            throwDecodingError(QStringLiteral("\"sha256\" is not a text"));
        release.sha256 = sha.toString();
    }
    return release;
}

// Unset fields are left out, which fromJson() reads back as unset. Integers within the decoding
// limit survive the trip through double unchanged.
QJsonObject OfflineModelRelease::toJson() const
{
    QJsonObject object{{QStringLiteral("version"), version},
                       {QStringLiteral("revision"), double(revision)},
                       {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}};
    if (bytes)
        object.insert(QStringLiteral("bytes"), double(*bytes));
    if (sha256)
        object.insert(QStringLiteral("sha256"), *sha256);
    return object;
}

OfflineModelManifest OfflineModelManifest::fromServedJson(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A body such as [] parses without error yet is no object, hence the two messages.
    if (!document.isObject())
        throwDecodingError(parseError.error == QJsonParseError::NoError ? QStringLiteral("not an object")
                                                                        : parseError.errorString());
    const QJsonObject object = document.object();
    OfflineModelManifest manifest;
    manifest.schemaVersion = requiredInteger(object, "schemaVersion");
    // Internet date-time, whole seconds only.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    const QString generatedAt = requiredString(object, "generatedAt");
    manifest.generatedAt = QDateTime::fromString(generatedAt, Qt::ISODate);
    // Both tests are needed. The pattern demands a zone and refuses fractions, which Qt's parser
    // is less strict about, while a date like 2024-02-30 fits the pattern but is not valid.
    if (!form.match(generatedAt).hasMatch() || !manifest.generatedAt.isValid())
        throwDecodingError(QStringLiteral("\"generatedAt\" is not an ISO 8601 date"));
    // An offset is folded into the instant, so 02:00:00+02:00 becomes 00:00:00 UTC; the cached
    // form has no place for an offset.
    manifest.generatedAt = manifest.generatedAt.toUTC();
    manifest.models = releasesOf(requiredObject(object, "models"));
    return manifest;
}

OfflineModelManifest OfflineModelManifest::fromCachedJson(const QJsonObject& object)
{
    OfflineModelManifest manifest;
    manifest.schemaVersion = requiredInteger(object, "schemaVersion");
    const QJsonValue generatedAt = object.value(QLatin1StringView("generatedAt"));
    if (!generatedAt.isDouble())
        throwDecodingError(QStringLiteral("\"generatedAt\" is not a number"));
    manifest.generatedAt = dateFromReferenceSeconds(generatedAt.toDouble());
    manifest.models = releasesOf(requiredObject(object, "models"));
    return manifest;
}

// Wraps each release in a "stable" object again, so that releasesOf() can read both forms.
QJsonObject OfflineModelManifest::toCachedJson() const
{
    QJsonObject models;
    for (auto it = this->models.cbegin(); it != this->models.cend(); ++it)
        models.insert(it.key(), QJsonObject{{QStringLiteral("stable"), it.value().toJson()}});
    return QJsonObject{{QStringLiteral("schemaVersion"), double(schemaVersion)},
                       {QStringLiteral("generatedAt"), secondsSinceReferenceDate(generatedAt)},
                       {QStringLiteral("models"), models}};
}

} // namespace velm
