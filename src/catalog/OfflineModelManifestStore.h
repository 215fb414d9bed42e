#pragma once

#include "catalog/OfflineModelRelease.h"

#include <mutex>
#include <optional>

namespace velm {

/// model-manifest.json: the last accepted manifest with its entity tag.
/// Each operation holds the store's lock. Any thread.
class OfflineModelManifestStore {
public:
    static constexpr auto kFileName = "model-manifest.json";

    explicit OfflineModelManifestStore(const QString& supportFolder);

    QString fileURL() const { return m_fileURL; }

    /// None when the file is missing, unreadable or undecodable.
    std::optional<CachedOfflineModelManifest> cachedManifest() const;
    /// Stores the manifest with the current time; a failure is logged.
    void save(const OfflineModelManifest& manifest, const std::optional<QString>& eTag);

private:
    QString m_fileURL;
    mutable std::mutex m_lock;
};

} // namespace velm
