/*
 * Converts the region list between its JSON form and K4RegionConfig, and supplies a one-region
 * configuration as a fallback. Decoding is all or nothing, so a caller gets either a complete
 * configuration or none.
 */
#include "transcription/K4RegionConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {
namespace {

// Strips every trailing slash, so "host//" becomes "host" and a path starting with "/" can be
// appended without doubling it.
QString regionHostWithoutSlashes(QString host)
{
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

} // namespace

// The host is stored as given; unlike in fromJson, slashes are not trimmed here.
K4RegionConfig K4RegionConfig::builtIn(const QString& defaultRegionHost)
{
    return {{{QString::fromLatin1(kK4BuiltInRegionID), defaultRegionHost}}, QString::fromLatin1(kK4BuiltInRegionID)};
}

std::optional<K4RegionConfig> K4RegionConfig::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue regions = object.value(QStringLiteral("regions"));
    const QJsonValue defaultRegion = object.value(QStringLiteral("default"));
    // An empty region list passes this check, and the default is not compared with the listed ids.
    if (!regions.isArray() || !defaultRegion.isString())
        return std::nullopt;
    K4RegionConfig config;
    config.defaultRegion = defaultRegion.toString();
    for (const QJsonValue& entry : regions.toArray()) {
        const QJsonValue id = entry.toObject().value(QStringLiteral("id"));
        const QJsonValue host = entry.toObject().value(QStringLiteral("host"));
        // One malformed entry rejects the whole configuration instead of shortening the list,
        // which would silently change the set of regions.
        if (!entry.isObject() || !id.isString() || !host.isString())
            return std::nullopt;
        config.regions.append({id.toString(), regionHostWithoutSlashes(host.toString())});
    }
    return config;
}

// Writes the keys that fromJson requires and keeps the regions in their order.
QByteArray K4RegionConfig::toJson() const
{
    QJsonArray array;
    for (const Region& region : regions)
        array.append(QJsonObject{{QStringLiteral("id"), region.id}, {QStringLiteral("host"), region.host}});
    const QJsonObject object{{QStringLiteral("regions"), array}, {QStringLiteral("default"), defaultRegion}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace velm
