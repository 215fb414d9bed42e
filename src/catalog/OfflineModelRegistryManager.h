#pragma once

#include "catalog/Model.h"
#include "catalog/ModelDownloadTask.h"
#include "catalog/ModelDownloadTypes.h"
#include "catalog/OfflineModelRelease.h"
#include "util/http/NetworkAccess.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QUrl>

#include <optional>

namespace velm {

class AppFolders;
class ModelManager;
class OfflineModelManifestStore;
class OfflineModelReleaseStore;

/// One offered update of an installed manifest-managed model.
struct OfflineModelAvailableUpdate {
    QString modelID;
    QString modelName;
    std::optional<QString> modelDescription;
    ModelType modelType = ModelType::voice;
    std::optional<InstalledOfflineModelRelease> installedRelease;
    OfflineModelRelease availableRelease;

    /// modelID + "-r" + the available revision.
    QString id() const { return modelID + QStringLiteral("-r") + QString::number(availableRelease.revision); }
    bool operator==(const OfflineModelAvailableUpdate&) const = default;
};

/// The offline model registry: fetches the model host's manifest
/// conditionally (falling back to the stored copy), publishes the updates
/// the installed managed models can take, approves them and tells the model
/// manager where a first download comes from. Main thread only, except the
/// static verifyArtifact.
class OfflineModelRegistryManager : public QObject, public OfflineModelDownloadResolver {
    Q_OBJECT
public:
    struct Dependencies {
        ModelManager& modelManager;
        OfflineModelReleaseStore& releaseStore;
        OfflineModelManifestStore& manifestStore;
        NetworkAccess network;
        const AppFolders& folders;
        /// Empty: the model manager's model-download host.
        QString modelHost = {};
        /// Port of the manifest URL (tests); none: the https default.
        std::optional<int> manifestPort = std::nullopt;
        /// Certificate authorities trusted besides the system's (tests).
        QList<QSslCertificate> extraCaCertificates = {};
    };

    explicit OfflineModelRegistryManager(Dependencies dependencies, QObject* parent = nullptr);

    QUrl manifestURL() const { return m_manifestURL; }
    QList<OfflineModelAvailableUpdate> availableUpdates() const { return m_availableUpdates; }

    /// The availability check; never fails.
    QCoro::Task<> refresh();
    /// Installs the manifest's current release of the update's model, or
    /// drops the offer when no update is needed any more.
    QCoro::Task<> approveUpdate(OfflineModelAvailableUpdate update);
    QCoro::Task<OfflineModelRelease> resolveManifestRelease(QString modelID);
    QCoro::Task<OfflineModelDownloadResolution> downloadResolution(Model model) override;

    QCoro::Task<OfflineModelManifest> fetchLiveManifest();
    QCoro::Task<OfflineModelManifest> loadManifest();

    static bool isUpdateAvailable(const OfflineModelRelease& release,
                                  const std::optional<InstalledOfflineModelRelease>& installed, bool filesOnDisk,
                                  const QString& modelHost);
    /// Size first, then the SHA-256 streamed in 1 MiB reads. Any thread.
    static void verifyArtifact(const QString& file, const OfflineModelRelease& release);

signals:
    void availableUpdatesChanged();

private:
    void setAvailableUpdates(QList<OfflineModelAvailableUpdate> updates);
    void removeUpdates(const QString& modelID);
    bool filesOnDisk(const Model& model) const;
    /// The valid stable release of a model, else the matching error.
    OfflineModelRelease validRelease(const OfflineModelManifest& manifest, const QString& modelID) const;

    ModelManager& m_modelManager;
    OfflineModelReleaseStore& m_releaseStore;
    OfflineModelManifestStore& m_manifestStore;
    NetworkAccess m_network;
    const AppFolders& m_folders;
    QString m_modelHost;
    QUrl m_manifestURL;
    QList<QSslCertificate> m_extraCaCertificates;
    bool m_isRefreshing = false;
    QList<OfflineModelAvailableUpdate> m_availableUpdates;
};

} // namespace velm
