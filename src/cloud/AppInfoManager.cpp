/*
 * Looks up descriptive records for applications by identifier, answering from a JSON file on disk
 * where it can and from the API otherwise. A lookup reads the cache file, or the bundled list if
 * that file is absent or unusable, then sends the identifiers without a recent enough record in
 * one request. Fetched records are merged into the file, so later lookups find them there.
 * Failures are logged and turned into an empty optional instead of being thrown to the caller.
 * Lookups use lower-cased identifiers, so whatever is written to the cache has to be lower-cased
 * too.
 */
#include "cloud/AppInfoManager.h"

#include "cloud/APIManager.h"
#include "platform/ApplicationIdentity.h"
#include "util/Logger.h"
#include "util/PrettyJson.h"
#include "util/http/HttpClient.h"
#include "util/http/HttpError.h"
#include "util/http/HttpRequest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace velm {

namespace {

// A missing field and one of another JSON type both give none, while an empty string counts as
// present.
std::optional<QString> stringField(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// `reason` is written without a check, so callers must pass a valid pointer.
std::optional<QJsonValue> readJsonFile(const QString& path, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return std::nullopt;
    }
    return parseJsonBody(file.readAll(), reason);
}

} // namespace

// All five fields are required; a record lacking one is rejected whole, so no half-filled record
// reaches the cache or a caller.
std::optional<AppInfoManager::AppInfo> AppInfoManager::AppInfo::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto name = stringField(object, "name");
    const auto category = stringField(object, "category");
    const auto description = stringField(object, "short_description");
    const auto format = stringField(object, "text_input_format");
    // JSON numbers arrive as doubles, so whole numbers are told apart by comparing with the floor:
    // 2 and 2.0 pass, 2.5 is refused, and a version given as the text "2" fails isDouble().
    const QJsonValue version = object.value(QLatin1String("version"));
    if (!name || !category || !description || !format || !version.isDouble() ||
        version.toDouble() != std::floor(version.toDouble()))
        return std::nullopt;
    return AppInfo{*name, *category, *description, *format, qint64(version.toDouble())};
}

QJsonObject AppInfoManager::AppInfo::toJson() const
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("category"), category},
            {QStringLiteral("short_description"), shortDescription},
            {QStringLiteral("text_input_format"), textInputFormat},
            {QStringLiteral("version"), version}};
}

// Parsing is all or nothing: one incomplete entry fails the whole file, which makes loadCache()
// turn to the bundled list. `reason` may be null here, unlike in readJsonFile().
std::optional<AppInfoManager::AppInfoCache> AppInfoManager::AppInfoCache::fromJson(const QJsonValue& value,
                                                                                   QString* reason)
{
    auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(QStringLiteral("the file does not hold an object"));
    const QJsonObject object = value.toObject();
    if (!object.value(QLatin1String("apps")).isObject())
        return fail(QStringLiteral("\"apps\" is missing"));
    AppInfoCache cache;
    const QJsonObject apps = object.value(QLatin1String("apps")).toObject();
    for (auto it = apps.begin(); it != apps.end(); ++it) {
        auto info = AppInfo::fromJson(it.value());
        if (!info)
            return fail(QStringLiteral("the entry \"%1\" is incomplete").arg(it.key()));
        cache.apps.insert(it.key(), *info);
    }
    // The date and the cache version are optional. If either is absent or not a number, it stays
    // unset and the entries are still used.
    if (const QJsonValue date = object.value(QLatin1String("lastUpdated")); date.isDouble())
        cache.lastUpdated = dateFromReferenceSeconds(date.toDouble());
    if (const QJsonValue version = object.value(QLatin1String("cacheVersion")); version.isDouble())
        cache.cacheVersion = qint64(version.toDouble());
    return cache;
}

// Writes the shape that fromJson() reads. The date goes out as seconds since the reference date,
// the unit the reader converts back from, and unset optionals are left out instead of being
// written as null.
QJsonObject AppInfoManager::AppInfoCache::toJson() const
{
    QJsonObject appsObject;
    for (auto it = apps.begin(); it != apps.end(); ++it)
        appsObject.insert(it.key(), it.value().toJson());
    QJsonObject object{{QStringLiteral("apps"), appsObject}};
    if (lastUpdated)
        object.insert(QStringLiteral("lastUpdated"), secondsSinceReferenceDate(*lastUpdated));
    if (cacheVersion)
        object.insert(QStringLiteral("cacheVersion"), *cacheVersion);
    return object;
}

AppInfoManager::AppInfoManager(APIManager& api, HttpClient& http, QString cacheFolder, QString bundledPath)
    : m_api(api), m_http(http), m_cacheFolder(std::move(cacheFolder)), m_bundledPath(std::move(bundledPath))
{
}

QString AppInfoManager::cacheFilePath() const
{
    return QDir(m_cacheFolder).filePath(QString::fromLatin1(kCacheFileName));
}

// A missing list and an unreadable one are logged differently, but both give none, so callers must
// cope with having no local data at all.
std::optional<AppInfoManager::AppInfoCache> AppInfoManager::loadBundledCache() const
{
    if (!QFile::exists(m_bundledPath)) {
        logErrorMessage(QStringLiteral("Bundled app info file not found in bundle"));
        return std::nullopt;
    }
    QString reason;
    std::optional<QJsonValue> json = readJsonFile(m_bundledPath, &reason);
    std::optional<AppInfoCache> cache = json ? AppInfoCache::fromJson(*json, &reason) : std::nullopt;
    if (!cache)
        logErrorMessage(QStringLiteral("Failed to load bundled app info: ") + reason);
    return cache;
}

// The two sources are alternatives here, not layers: a readable cache file is returned alone, even
// if the bundled list holds entries it lacks. loadMergedApps() is the method that combines them.
std::optional<AppInfoManager::AppInfoCache> AppInfoManager::loadCache() const
{
    // A cache file that does not exist yet is a normal state and logs no error; one that exists
    // but cannot be parsed does.
    if (QFile::exists(cacheFilePath())) {
        QString reason;
        std::optional<QJsonValue> json = readJsonFile(cacheFilePath(), &reason);
        if (auto cache = json ? AppInfoCache::fromJson(*json, &reason) : std::nullopt)
            return cache;
        logErrorMessage(QStringLiteral("Failed to load app info cache: ") + reason);
    }
    logMessage(QStringLiteral("Falling back to bundled app info cache"));
    return loadBundledCache();
}

// Rewrites the file as the existing entries with the fetched ones on top. Since loadCache() falls
// back to the bundled list, the first write also copies that list into the file, and later lookups
// keep finding its entries.
void AppInfoManager::updateCache(const Apps& fetched) const
{
    const std::optional<AppInfoCache> existing = loadCache();
    AppInfoCache cache;
    if (existing)
        cache.apps = existing->apps;
    // appInfos() searches by lower-cased identifier, so an entry stored as "Com.Example.App" would
    // never be found and would be requested again each time.
    for (auto it = fetched.begin(); it != fetched.end(); ++it)
        cache.apps.insert(it.key().toLower(), it.value());
    cache.lastUpdated = QDateTime::currentDateTimeUtc();
    cache.cacheVersion = 2;
    // A failed save is only logged. The caller already holds the fetched records, so the lookup
    // still succeeds and the next one simply fetches again.
    try {
        QDir().mkpath(m_cacheFolder);
        writePrettyJSON(QJsonValue(cache.toJson()), cacheFilePath());
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Failed to save app info cache: ") + QString::fromUtf8(error.what()));
    }
}

// Gives none for a transport error, a non-success status or a malformed reply, which is the signal
// for appInfos() to use outdated entries. The keys are returned in the spelling of the request or
// reply; lower-casing is left to the caller.
QCoro::Task<std::optional<AppInfoManager::Apps>> AppInfoManager::fetchAppInfos(QStringList identifiers)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("apps"), QJsonArray::fromStringList(identifiers)}})
            .toJson(QJsonDocument::Compact);
    HttpResponse response;
    try {
        HttpRequest request =
            co_await m_api.makeRequest(APIManager::HTTPMethod::post, QStringLiteral("/apps/info"), true);
        request.body = body;
        request.setHeader("Content-Type", "application/json");
        response = co_await m_http.send(std::move(request));
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("App info request error: ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    if (response.status <= 0) {
        logErrorMessage(QStringLiteral("Invalid HTTP response"));
        co_return std::nullopt;
    }
    if (!response.isSuccess()) {
        logErrorMessage(QStringLiteral("App info request failed: %1 %2").arg(response.status).arg(response.bodyText()));
        co_return std::nullopt;
    }
    if (identifiers.isEmpty())
        co_return std::nullopt;
    QString reason;
    const std::optional<QJsonValue> json = parseJsonBody(response.body, &reason);
    Apps apps;
    // The reply's shape depends on how many identifiers were sent. One identifier is answered by
    // the bare record, which is filed under the identifier asked for; several are answered by an
    // object that maps each identifier to its record.
    if (json && identifiers.size() == 1) {
        if (auto info = AppInfo::fromJson(*json))
            apps.insert(identifiers.first(), *info);
        else
            reason = QStringLiteral("the reply is no application record");
    } else if (json && json->isObject()) {
        const QJsonObject object = json->toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto info = AppInfo::fromJson(it.value());
            if (!info) {
                reason = QStringLiteral("the entry \"%1\" is incomplete").arg(it.key());
                // Entries accepted before the bad one are dropped as well, so a reply is used
                // completely or not at all.
                apps.clear();
                break;
            }
            apps.insert(it.key(), *info);
        }
    } else if (json) {
        reason = QStringLiteral("the reply is no object");
    }
    // An empty `reason` is the success mark for the parse and for all three branches above, so a
    // new failure path must set it.
    if (!reason.isEmpty()) {
        logErrorMessage(QStringLiteral("App info request error: ") + reason);
        co_return std::nullopt;
    }
    co_return apps;
}

// An empty input returns an empty map without a request; none is returned only if something was
// asked for and nothing turned up.
QCoro::Task<std::optional<AppInfoManager::Apps>> AppInfoManager::appInfos(QStringList bundleIdentifiers)
{
    const std::optional<AppInfoCache> cache = loadCache();
    Apps result;
    QStringList unknown;
    for (const QString& identifier : bundleIdentifiers) {
        const QString key = identifier.toLower();
        // Only versions above 1 count as known. An entry of version 1 is requested again, and
        // stays available as a fallback should the request fail.
        if (cache && cache->apps.contains(key) && cache->apps.value(key).version > 1)
            result.insert(key, cache->apps.value(key));
        else
            unknown.append(identifier);
    }
    if (unknown.isEmpty())
        co_return result;
    const std::optional<Apps> fetched = co_await fetchAppInfos(unknown);
    // After a successful fetch the reply decides: an identifier it omits is left out of the
    // result, even if the cache holds a version 1 entry for it.
    if (fetched) {
        for (auto it = fetched->begin(); it != fetched->end(); ++it)
            result.insert(it.key().toLower(), it.value());
        // updateCache() reads the file again instead of reusing `cache`, so entries saved by
        // another lookup while this one was suspended are kept.
        updateCache(*fetched);
    } else if (cache) {
        for (const QString& identifier : unknown)
            if (const QString key = identifier.toLower(); cache->apps.contains(key))
                result.insert(key, cache->apps.value(key));
    }
    if (result.isEmpty())
        co_return std::nullopt;
    co_return result;
}

// The key is lower-cased before the call because appInfos() returns its entries under lower-cased
// identifiers.
QCoro::Task<std::optional<AppInfoManager::AppInfo>> AppInfoManager::appInfo(QString bundleIdentifier)
{
    const QString key = bundleIdentifier.toLower();
    const std::optional<Apps> apps = co_await appInfos(QStringList(key));
    if (!apps || !apps->contains(key))
        co_return std::nullopt;
    co_return apps->value(key);
}

// Translates the desktop file id and window class into a bundle identifier first; without a match
// there is no request.
QCoro::Task<std::optional<AppInfoManager::AppInfo>> AppInfoManager::appInfoForApplication(QString desktopFileId,
                                                                                          QString windowClass)
{
    const std::optional<QString> bundleIdentifier = ApplicationIdentity::bundleIdentifier(desktopFileId, windowClass);
    if (!bundleIdentifier)
        co_return std::nullopt;
    co_return co_await appInfo(*bundleIdentifier);
}

// Bundled entries are inserted last and so replace cached ones with the same key, even where the
// cached version is higher. If loadCache() itself fell back to the bundled list, the second pass
// changes nothing.
AppInfoManager::Apps AppInfoManager::loadMergedApps() const
{
    Apps merged;
    if (auto cache = loadCache())
        merged = cache->apps;
    if (auto bundled = loadBundledCache())
        for (auto it = bundled->apps.begin(); it != bundled->apps.end(); ++it)
            merged.insert(it.key(), it.value());
    return merged;
}

} // namespace velm
