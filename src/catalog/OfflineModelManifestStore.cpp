/*
 * Keeps one manifest on disk as a JSON object with its entity tag and the time of saving. Reading
 * and writing take the same lock, so threads sharing a store do not overlap on the file. Neither
 * reports a failure to the caller by exception: a read gives none, a failed write is logged.
 */
#include "catalog/OfflineModelManifestStore.h"

#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/PrettyJson.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {

OfflineModelManifestStore::OfflineModelManifestStore(const QString& supportFolder)
    : m_fileURL(supportFolder + QLatin1Char('/') + QLatin1StringView(kFileName))
{
}

std::optional<CachedOfflineModelManifest> OfflineModelManifestStore::cachedManifest() const
{
    std::lock_guard lock(m_lock);
    try {
        // A read error, a size over the limit or a manifest that fails to decode throws, and the
        // handler below turns it into none.
        const QJsonDocument document = QJsonDocument::fromJson(readFileContents(m_fileURL, FileSizeLimit::jsonStore));
        if (!document.isObject())
            return std::nullopt;
        const QJsonObject object = document.object();
        CachedOfflineModelManifest cached;
        cached.manifest = OfflineModelManifest::fromCachedJson(object.value(QLatin1StringView("manifest")).toObject());
        const QJsonValue eTag = object.value(QLatin1StringView("eTag"));
        // A missing or null tag is accepted and left unset. One of another type, such as a number,
        // rejects the whole cache.
        if (eTag.isString())
            cached.eTag = eTag.toString();
        else if (!eTag.isUndefined() && !eTag.isNull())
            return std::nullopt;
        const QJsonValue cachedAt = object.value(QLatin1StringView("cachedAt"));
        if (!cachedAt.isDouble())
            return std::nullopt;
        cached.cachedAt = dateFromReferenceSeconds(cachedAt.toDouble());
        return cached;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void OfflineModelManifestStore::save(const OfflineModelManifest& manifest, const std::optional<QString>& eTag)
{
    // Built before the lock is taken, which is then held only for the file work.
    QJsonObject object{{QStringLiteral("manifest"), manifest.toCachedJson()},
                       {QStringLiteral("cachedAt"), secondsSinceReferenceDate(QDateTime::currentDateTimeUtc())}};
    if (eTag)
        object.insert(QStringLiteral("eTag"), *eTag);
    {
        std::lock_guard lock(m_lock);
        try {
            // A missing folder is thrown into the handler below, so it is logged in the same way
            // as a failed write.
            if (!QDir().mkpath(QFileInfo(m_fileURL).absolutePath()))
                throw fileWriteError(m_fileURL, ENOENT);
            writeFileAtomically(m_fileURL, QJsonDocument(object).toJson(QJsonDocument::Compact));
        } catch (const std::exception& error) {
            logErrorMessage(QStringLiteral("Could not cache offline model manifest: ") + localizedDescriptionOf(error));
            return;
        }
    }
    logDebug(QStringLiteral("[OfflineModelRegistry] cached manifest models=%1 etag=%2")
                 .arg(manifest.models.size())
                 .arg(eTag.value_or(QStringLiteral("none"))));
}

} // namespace velm
