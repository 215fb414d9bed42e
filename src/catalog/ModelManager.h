#pragma once

#include "catalog/Model.h"
#include "catalog/ModelConfiguration.h"
#include "catalog/ModelDownloadTask.h"
#include "catalog/ModelDownloadTypes.h"
#include "util/http/NetworkAccess.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velm {

class AppFolders;
class FileSyncQueue;
class NotificationCenter;
class OfflineModelReleaseStore;
class OrganizationPolicySource;
class SecureStore;
class UserDefaults;

/// Posted after a configuration save, delete or file-sync reload; no object.
inline constexpr QLatin1StringView kCustomModelsUpdatedNotification{"customModelsUpdated"};
/// Posted after every successful model installation; no object.
inline constexpr QLatin1StringView kModelDownloadCompleteNotification{"modelDownloadComplete"};

/// The model catalogue as the rest of the system sees it: the published voice
/// and language lists (built-in, configured, organisation and remote cloud
/// entries), their visible and featured views, lookups, the stored model
/// configurations and the remote cloud list. Lives on the main thread; every
/// method is main thread only unless it says otherwise.
class ModelManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velm::Model> voiceModels READ voiceModels NOTIFY voiceModelsChanged)
    Q_PROPERTY(QList<velm::Model> languageModels READ languageModels NOTIFY languageModelsChanged)
    Q_PROPERTY(QList<velm::Model> remoteCloudLanguageModels READ remoteCloudLanguageModels NOTIFY
                   remoteCloudLanguageModelsChanged)
    Q_PROPERTY(bool showVoiceModels READ showVoiceModels WRITE setShowVoiceModels NOTIFY showVoiceModelsChanged)

public:
    /// User-defaults key of the experimental-models setting.
    static constexpr auto kShowExperimentalModelsKey = "showExperimentalModels";
    /// User-defaults key of the cached remote cloud list (API keys removed).
    static constexpr auto kRemoteCloudLanguageModelsKey = "remoteCloudLanguageModels";
    /// Secure-store item holding the key material that protects stored API keys.
    static constexpr auto kAPIKeyMaterialItem = "apiKeyMaterial";
    /// Secure-store item holding the API keys of the cached remote cloud list.
    static constexpr auto kRemoteCloudAPIKeysItem = "remoteCloudLanguageModelKeys";
    /// Path of the remote cloud list under the product API's base URL.
    static constexpr auto kRemoteCloudLanguageModelsPath = "models/language/cloud";

    struct Dependencies {
        UserDefaults& defaults;
        NotificationCenter& notifications;
        SecureStore& secureStore;
        const AppFolders& folders;
        NetworkAccess network;
        /// Null: no organisation policy is ever stored.
        const OrganizationPolicySource* organizationPolicy = nullptr;
        /// Null: nothing is queued for file sync.
        FileSyncQueue* fileSync = nullptr;
        /// The product API's base URL.
        QUrl productAPIBaseURL;
        /// The complete, signed header set of a product API request.
        std::function<QList<std::pair<QByteArray, QByteArray>>()> signedHeaders;
        /// Removes a model id from the favourite models.
        std::function<void(const QString&)> removeFavoriteModel;
        /// Adds a model id to the favourite models (main thread).
        std::function<void(const QString&)> addFavoriteModel = {};
        /// The host whose https URLs manifest releases may use; empty: the
        /// catalogue's model-download host.
        QString modelDownloadHost = {};
        ModelDownloadOptions downloadOptions = {};
        /// Null: the manager keeps model-installs.json itself.
        OfflineModelReleaseStore* releaseStore = nullptr;
    };

    explicit ModelManager(Dependencies dependencies, QObject* parent = nullptr);
    ~ModelManager() override;

    // ---- The built-in catalogue (any thread; built once on first use) ----
    static const QList<Model>& builtInCloudVoiceModels();
    static const QList<Model>& builtInCloudLanguageModels();
    static const QList<Model>& builtInLocalVoiceModels();
    static const QList<Model>& builtInLocalLanguageModels();
    /// Where local Whisper models download from: the public whisper.cpp repository.
    static constexpr auto kPublicWhisperRepository = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/";
    /// The repository's file for a catalogue Whisper id; none when it has none.
    static std::optional<QString> publicWhisperFileName(const QString& id);
    /// The voice model a new mode gets when the product's service is not in
    /// use: a local Whisper model when this build runs whisper.cpp, else none.
    static constexpr auto kLocalDefaultVoiceModelID = "base";
    /// Cloud voice entries, then local voice entries. Put together at each
    /// call: the lists they come from are the ones kept.
    static QList<Model> builtInVoiceModels();
    /// Cloud language entries, then local language entries, put together likewise.
    static QList<Model> builtInLanguageModels();
    /// Voice, language, then the two support models.
    static const QList<Model>& allBuiltInModels();
    /// Entries in no list: the Parakeet dependency and Parakeet Japanese.
    static const Model& canaryVocabModel();
    static const Model& parakeetJapaneseModel();

    static const QStringList& featuredVoiceModelIDs();
    static const QStringList& featuredLanguageModelIDs();
    static const QStringList& featuredCloudLanguageModelIDs();
    /// For each featured voice id, the first model with it; then every other
    /// model in list order.
    static QList<Model> featuredVoiceModels(const QList<Model>& models);

    /// Descriptions of server-supplied cloud language models that have a
    /// translation: the English key and the localised text.
    struct CatalogDescription {
        QString key;
        QString localized;
    };
    static const QList<CatalogDescription>& cloudCatalogDescriptions();
    /// A known description's localised text; any other text unchanged.
    static std::optional<QString> localizedCloudCatalogDescription(const std::optional<QString>& description);

    // ---- Published lists ----
    QList<Model> voiceModels() const { return m_voiceModels; }
    QList<Model> languageModels() const { return m_languageModels; }
    QList<Model> remoteCloudLanguageModels() const { return m_remoteCloudLanguageModels; }

    /// A flag for views; nothing in the manager reads it.
    bool showVoiceModels() const { return m_showVoiceModels; }
    void setShowVoiceModels(bool show);

    bool showExperimentalModels() const;
    void setShowExperimentalModels(bool show);
    /// Read afresh from the organisation policy at every call.
    bool cloudModelsAllowed() const;

    /// Rebuilds both published lists from the configured entries, the
    /// built-in catalogue and the remote cloud list.
    void refreshModelLists();

    QList<Model> visibleVoiceModels() const;
    QList<Model> visibleLanguageModels() const;
    QList<Model> languageModelsFeaturedFirst() const;
    /// Stable: `isNew` entries first.
    static QList<Model> sortNewModelsFirst(const QList<Model>& models);

    // ---- Lookups (exact ids and names, first match) ----
    /// Falls back to the built-in voice list whatever the visibility rules say.
    std::optional<Model> voiceModel(const QString& id) const;
    std::optional<Model> languageModel(const QString& id) const;
    std::optional<Model> model(const QString& id) const;
    std::optional<Model> voiceModelNamed(const QString& name) const;
    std::optional<Model> languageModelNamed(const QString& name) const;
    bool voiceModelSupportsRealtime(const QString& id) const;
    Model englishOnlyVariant(const Model& model) const;
    Model multilingualVariant(const Model& model) const;
    QList<Model> installedLocalVoiceModels() const;
    /// The remote entries of one API family, as the custom model form offers them.
    QList<ModelID> remoteCloudModelIDs(const IntelligenceProvider& provider) const;

    // ---- Download state and readiness ----
    QHash<QString, double> downloadState() const { return m_downloadState; }
    /// Sets (or, with none, removes) a model's download progress, 0 to 1.
    void setDownloadState(const QString& modelID, std::optional<double> progress);
    /// Files complete, download complete, not preloading, dependencies complete,
    /// and an engine in this build that runs the model and its dependencies.
    bool isModelReady(const Model& model) const;
    /// Voice, language and support models, then their dependencies; each id once.
    QList<Model> allModels() const;
    QList<Model> manifestManagedModels() const;
    bool containsModel(const Model& model) const;

    // ---- Downloads (ModelManagerDownloads*.cpp); main thread ----
    QHash<QString, double> modelUpdateDownloadState() const { return m_modelUpdateDownloadState; }
    QHash<QString, DownloadByteProgress> downloadBytes() const { return m_downloadBytes; }
    /// Displayed progress 0 to 1, the preload phase folded in.
    double downloadStatus(const Model& model) const;
    /// The registry that resolves manifest-managed downloads; may be null.
    void setDownloadResolver(OfflineModelDownloadResolver* resolver) { m_downloadResolver = resolver; }
    OfflineModelReleaseStore& releaseStore() const { return *m_releaseStore; }
    QString modelDownloadHost() const { return m_modelDownloadHost; }
    /// Starts the model and its dependencies unless already started. A model
    /// this build cannot run is refused with its engine's message (logged and
    /// shown); so are the other ways to install one below, which throw it.
    void startDownload(const Model& model);
    /// Starts every model not yet installed and waits for each; rethrows the
    /// first failure after all waits ended (a model this build cannot run
    /// fails without being started).
    QCoro::Task<> ensureDownloaded(QList<Model> models, double timeoutSeconds = 300);
    /// Returns at state 1.0; throws "ModelManager" code 10 (cancelled or
    /// failed) or 11 (timed out).
    QCoro::Task<> waitForDownload(QString modelID, QString modelName, double timeoutSeconds);
    void startDirectDownload(const Model& model);
    QCoro::Task<> installManifestModel(Model model);
    /// Returns once the release is installed and recorded; throws otherwise.
    QCoro::Task<> downloadManifestRelease(Model model, OfflineModelRelease release);
    void startDownloadTask(const Model& model, const QUrl& url);
    /// Queued; runs after the call returns.
    void cancelDownload(const Model& model);
    void deleteDownloadedModel(const Model& model);
    bool isDependencyInUse(const Model& dependency, const QString& excludingModelID) const;
    /// Marks the models found on disk installed; never lowers an entry.
    QCoro::Task<> refreshInstalledStates();
    bool hasDownloadTask(const QString& modelID) const { return m_downloadTasks.contains(modelID); }
    bool hasManagedUpdate(const QString& modelID) const { return m_managedModelUpdates.contains(modelID); }
    void flushProgressUpdates();
    void startPendingPreloads();
    void finishPreload(const QString& modelID);
    bool isPendingPreload(const QString& modelID) const { return m_pendingPreloads.contains(modelID); }
    bool isPreloading(const QString& modelID) const { return m_preloadStartedAt.contains(modelID); }
    bool isPreloadTickRunning() const;
    /// The published value of an extracted fraction: 0.9 up to 0.99.
    static double extractionProgressValue(double fraction);
    /// Publishes extraction progress on the main thread. Any thread.
    void reportExtractionProgress(const QString& modelID, bool isUpdate, double fraction);

    // ---- Configured (custom and organisation) models ----
    /// Writes models/<id>.json with the API key protected, then reloads.
    /// False when the id is refused, the key cannot be protected or the
    /// write fails; nothing changes then.
    QCoro::Task<bool> saveModelConfiguration(ModelConfiguration configuration);
    /// Why the last refused saveModelConfiguration failed, in words for the
    /// user; empty after a save that succeeded.
    QString lastConfigurationSaveFailure() const { return m_lastConfigurationSaveFailure; }
    /// How long a secure-store call may take before it counts as failed: a
    /// keyring that waits on a prompt nobody answers must not hold a save
    /// for ever.
    void setSecureStoreTimeLimit(double seconds) { m_secureStoreTimeLimit = seconds; }
    static constexpr double kSecureStoreTimeLimit = 60;
    void deleteModelConfiguration(const Model& model);
    /// Replaces the configured entries of both lists with the stored files.
    QCoro::Task<> loadModelConfigurations();
    /// Deletes the organisation models whose id is not in `provisionedIDs`;
    /// returns their ids.
    QSet<QString> removeUnprovisionedOrgModels(const QSet<QString>& provisionedIDs);
    QString storedAPIKey(const IntelligenceProvider& provider) const;
    /// Configured models whose stored API key could not be opened: they have
    /// no key until the user enters it again.
    QSet<QString> modelsNeedingAPIKey() const { return m_modelsNeedingAPIKey; }
    bool needsAPIKey(const QString& modelID) const { return m_modelsNeedingAPIKey.contains(modelID); }

    /// A configuration id becomes a file name: empty, ".", ".." and ids with
    /// a path separator are refused.
    static bool isValidConfigurationID(const QString& id);

    // ---- Remote cloud list ----
    /// Applies the cached list, then fetches the list once and caches it.
    /// Never fails.
    QCoro::Task<> fetchRemoteCloudLanguageModels();
    /// The cached list with its API keys from the secure store.
    QCoro::Task<QList<Model>> loadCachedRemoteCloudLanguageModels();
    /// Caches a response body: the keys go to the secure store, the rest to
    /// the user defaults. Does nothing for a body that is not UTF-8.
    QCoro::Task<> cacheRemoteCloudResponse(QByteArray body);
    /// The models of a list body ({"models": [...]}); empty when it has none.
    static QList<Model> remoteCloudModelsFromBody(const QByteArray& body);

signals:
    void voiceModelsChanged();
    void languageModelsChanged();
    void remoteCloudLanguageModelsChanged();
    void downloadStateChanged();
    void modelsNeedingAPIKeyChanged();
    void modelUpdateDownloadStateChanged();
    void downloadBytesChanged();
    /// The preload tick: views read downloadStatus() again.
    void downloadStatusTick();
    void showVoiceModelsChanged();

private:
    QString supportFolder() const;
    QString modelsFolder() const;
    QString configurationPath(const QString& id) const;
    bool hasConfiguredProvider(const Model& model) const;
    void setVoiceModels(QList<Model> models);
    void setLanguageModels(QList<Model> models);
    void setRemoteCloudLanguageModels(QList<Model> models);
    QCoro::Task<std::optional<QString>> readKeyMaterial(bool createWhenMissing);
    void observeFileSync();

    struct ManagedModelUpdate;
    struct PendingProgress;
    void initializeDownloads(const Dependencies& dependencies);
    void shutDownDownloads();
    struct DownloadBridge;
    void startProgressUpdateTimer();
    /// Runs the progress batches while a download task exists.
    void followDownloadTasks();
    void setModelUpdateDownloadState(const QString& modelID, std::optional<double> progress);
    void setDownloadBytes(const QString& modelID, std::optional<DownloadByteProgress> bytes);
    void removeDownloadTask(const QString& modelID, bool cancel);
    void applyTaskOutcome(const Model& model, std::exception_ptr error);
    void markDownloadInstalled(const QString& modelID);
    void markManagedUpdateInstalled(const QString& modelID);
    void dropPendingProgress(const QString& modelID, bool includingModelUpdate);
    void resumeManagedUpdate(const std::shared_ptr<ManagedModelUpdate>& update, std::exception_ptr error);
    /// True, with the engine's message logged and shown, when this build
    /// cannot run the model or a dependency; its download state is cleared.
    bool refuseUnrunnableModel(const Model& model);

    UserDefaults* m_defaults;
    NotificationCenter* m_notifications;
    SecureStore* m_secureStore;
    double m_secureStoreTimeLimit = kSecureStoreTimeLimit;
    QString m_lastConfigurationSaveFailure;
    const AppFolders* m_folders;
    NetworkAccess m_network;
    const OrganizationPolicySource* m_organizationPolicy;
    FileSyncQueue* m_fileSync;
    QUrl m_productAPIBaseURL;
    std::function<QList<std::pair<QByteArray, QByteArray>>()> m_signedHeaders;
    std::function<void(const QString&)> m_removeFavoriteModel;

    QList<Model> m_voiceModels;
    QList<Model> m_languageModels;
    QList<Model> m_remoteCloudLanguageModels;
    QHash<QString, QString> m_configurationProviderIDs; ///< configured model id → chosen provider id
    QSet<QString> m_modelsNeedingAPIKey;
    bool m_showVoiceModels = true;

    QHash<QString, double> m_downloadState;
    QSet<QString> m_pendingPreloads;
    QHash<QString, QDateTime> m_preloadStartedAt;

    QHash<QString, double> m_modelUpdateDownloadState;
    QHash<QString, DownloadByteProgress> m_downloadBytes;
    /// Running downloads; main thread only. Download threads get what they
    /// need captured when the task starts.
    QHash<QString, std::shared_ptr<ModelDownloadTask>> m_downloadTasks;
    QHash<QString, std::shared_ptr<ManagedModelUpdate>> m_managedModelUpdates;
    std::shared_ptr<PendingProgress> m_pendingProgress;
    std::shared_ptr<DownloadBridge> m_bridge;
    QTimer* m_progressUpdateTimer = nullptr;
    QTimer* m_preloadTickTimer = nullptr;
    OfflineModelDownloadResolver* m_downloadResolver = nullptr;
    std::shared_ptr<OfflineModelReleaseStore> m_releaseStore;
    std::function<void(const QString&)> m_addFavoriteModel;
    QString m_modelDownloadHost;
    ModelDownloadOptions m_downloadOptions;
    quint64 m_nextTaskIdentifier = 1;
};

} // namespace velm
