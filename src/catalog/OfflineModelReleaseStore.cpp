/*
 * Keeps the installed releases in one JSON file that is read afresh on each query and rewritten
 * whole on each change. The public methods take the lock and the two private helpers rely on it
 * being held. Neither read nor write failures reach the caller: the first look like an empty store
 * and the second are logged.
 */
#include "catalog/OfflineModelReleaseStore.h"

#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm {

OfflineModelReleaseStore::OfflineModelReleaseStore(const QString& supportFolder)
    : m_fileURL(supportFolder + QLatin1Char('/') + QLatin1StringView(kFileName))
{
}

// Call with m_lock held. An empty result can mean no file, a failed read, broken JSON or simply no
// entries.
QHash<QString, InstalledOfflineModelRelease> OfflineModelReleaseStore::readUnlocked() const
{
    QHash<QString, InstalledOfflineModelRelease> releases;
    QByteArray data;
    try {
        data = readFileContents(m_fileURL, FileSizeLimit::jsonStore);
    } catch (const std::exception&) {
        return releases;
    }
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return releases;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // An entry that is not an object becomes an empty one here and then fails the type check
        // below.
        const QJsonObject entry = it.value().toObject();
        const QJsonValue version = entry.value(QLatin1StringView("version"));
        const QJsonValue revision = entry.value(QLatin1StringView("revision"));
        // One bad entry makes the whole file undecodable, as a strict decoder would.
        if (!version.isString() || !revision.isDouble())
            return {};
        releases.insert(it.key(), {version.toString(), qint64(revision.toDouble())});
    }
    return releases;
}

// Call with m_lock held. Callers are not told when writing fails, so a later read may still show
// the earlier state.
void OfflineModelReleaseStore::saveUnlocked(const QHash<QString, InstalledOfflineModelRelease>& releases)
{
    QJsonObject object;
    for (auto it = releases.cbegin(); it != releases.cend(); ++it) {
        object.insert(it.key(), QJsonObject{{QStringLiteral("version"), it.value().version},
                                            {QStringLiteral("revision"), double(it.value().revision)}});
    }
    try {
        // Creates the folder first, since the file can't be written without it; an existing folder
        // counts as success.
        if (!QDir().mkpath(QFileInfo(m_fileURL).absolutePath()))
            throw fileWriteError(m_fileURL, ENOENT);
        writeFileAtomically(m_fileURL, QJsonDocument(object).toJson(QJsonDocument::Compact));
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Could not persist installed offline model releases: ") +
                        localizedDescriptionOf(error));
    }
}

QHash<QString, InstalledOfflineModelRelease> OfflineModelReleaseStore::installedReleases() const
{
    std::lock_guard lock(m_lock);
    return readUnlocked();
}

std::optional<InstalledOfflineModelRelease> OfflineModelReleaseStore::installedRelease(const QString& modelID) const
{
    // Takes no lock itself: installedReleases() does, and locking a std::mutex twice on one thread
    // is undefined behaviour.
    const auto releases = installedReleases();
    const auto found = releases.constFind(modelID);
    if (found == releases.cend())
        return std::nullopt;
    return *found;
}

void OfflineModelReleaseStore::save(const QHash<QString, InstalledOfflineModelRelease>& releases)
{
    std::lock_guard lock(m_lock);
    saveUnlocked(releases);
}

void OfflineModelReleaseStore::recordInstalledRelease(const QString& modelID, const QString& version, qint64 revision)
{
    {
        // One lock spans reading and writing. Otherwise two downloads finishing together could
        // both read the same map, and the later write would lose the other's entry. The inner
        // block releases it before logging.
        std::lock_guard lock(m_lock);
        auto releases = readUnlocked();
        releases.insert(modelID, {version, revision});
        saveUnlocked(releases);
    }
    logDebug(QStringLiteral("[OfflineModelRegistry] persisted installed release model=%1 version=%2 revision=%3")
                 .arg(modelID, version)
                 .arg(revision));
}

void OfflineModelReleaseStore::removeInstalledRelease(const QString& modelID)
{
    std::lock_guard lock(m_lock);
    auto releases = readUnlocked();
    if (releases.remove(modelID))
        saveUnlocked(releases);
}

} // namespace velm
