#pragma once

#include "catalog/OfflineModelRelease.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace velm {

/// model-installs.json: which manifest release of each managed model is
/// installed. Every operation holds the store's lock for its whole
/// read-modify-write, so callers on the download threads and on the main
/// thread cannot interleave. Any thread.
class OfflineModelReleaseStore {
public:
    static constexpr auto kFileName = "model-installs.json";

    /// `supportFolder`: the Application Support folder.
    explicit OfflineModelReleaseStore(const QString& supportFolder);

    QString fileURL() const { return m_fileURL; }

    /// A missing, unreadable or undecodable file gives an empty map.
    QHash<QString, InstalledOfflineModelRelease> installedReleases() const;
    std::optional<InstalledOfflineModelRelease> installedRelease(const QString& modelID) const;
    /// Writes the whole map; a failure is logged and the old file kept.
    void save(const QHash<QString, InstalledOfflineModelRelease>& releases);
    /// Sets (replaces) one model's entry.
    void recordInstalledRelease(const QString& modelID, const QString& version, qint64 revision);
    /// Removes one model's entry; the file is rewritten only when it had one.
    void removeInstalledRelease(const QString& modelID);

private:
    QHash<QString, InstalledOfflineModelRelease> readUnlocked() const;
    void saveUnlocked(const QHash<QString, InstalledOfflineModelRelease>& releases);

    QString m_fileURL;
    mutable std::mutex m_lock;
};

} // namespace velm
