// Published download state: batching of progress, the preload phase,
// displayed progress and the scan of installed models on disk.
#include "catalog/CatalogHosts.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelManagerDownloadInternals.h"
#include "catalog/OfflineModelReleaseStore.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace velm {

void ModelManager::initializeDownloads(const Dependencies& dependencies)
{
    m_addFavoriteModel = dependencies.addFavoriteModel;
    m_modelDownloadHost =
        dependencies.modelDownloadHost.isEmpty() ? catalogHosts().modelDownloadHost : dependencies.modelDownloadHost;
    m_downloadOptions = dependencies.downloadOptions;
    // The no-op deleter leaves ownership of a supplied store with the caller. It must outlive the
    // finished callbacks too, since they hold this pointer and write to it from the task's thread.
    if (dependencies.releaseStore)
        m_releaseStore =
            std::shared_ptr<OfflineModelReleaseStore>(dependencies.releaseStore, [](OfflineModelReleaseStore*) {});
    else
        m_releaseStore = std::make_shared<OfflineModelReleaseStore>(supportFolder());
    // Shared because task callbacks keep their own references and can run after the manager is
    // gone.
    m_pendingProgress = std::make_shared<PendingProgress>();
    m_bridge = std::make_shared<DownloadBridge>();
    m_bridge->manager = this;
    startProgressUpdateTimer();
    QTimer::singleShot(0, this, [this] { refreshInstalledStates(); });
}

// The bridge is detached first, under the mutex that post holds, so whatever the cancelled tasks
// still report finds no manager and is dropped.
void ModelManager::shutDownDownloads()
{
    {
        std::lock_guard lock(m_bridge->mutex);
        m_bridge->manager = nullptr;
    }
    for (const auto& task : std::as_const(m_downloadTasks)) {
        task->setRegistered(false);
        task->cancel();
    }
    m_downloadTasks.clear();
    if (m_progressUpdateTimer)
        m_progressUpdateTimer->stop();
}

void ModelManager::startProgressUpdateTimer()
{
    // Runs only while a download does: idle, it woke the main thread four
    // times a second for nothing.
    m_progressUpdateTimer = new QTimer(this);
    m_progressUpdateTimer->setInterval(250);
    connect(m_progressUpdateTimer, &QTimer::timeout, this, &ModelManager::flushProgressUpdates);
}

// Call after m_downloadTasks changes; it starts or stops the flush timer to match.
void ModelManager::followDownloadTasks()
{
    if (!m_progressUpdateTimer)
        return;
    if (!m_downloadTasks.isEmpty()) {
        // Starting an active QTimer restarts its interval, so a new download would delay the tick
        // that others are waiting for.
        if (!m_progressUpdateTimer->isActive())
            m_progressUpdateTimer->start();
        return;
    }
    if (!m_progressUpdateTimer->isActive())
        return;
    m_progressUpdateTimer->stop();
    // What the last task left is dropped now, not handed to the next one.
    flushProgressUpdates();
}

void ModelManager::flushProgressUpdates()
{
    QHash<QString, double> progress;
    QHash<QString, double> updates;
    QHash<QString, DownloadByteProgress> bytes;
    {
        std::lock_guard lock(m_pendingProgress->mutex);
        // Bytes need no check: they are written and removed together with progress under this
        // lock, so an empty progress map means there are none.
        if (m_pendingProgress->progress.isEmpty() && m_pendingProgress->modelUpdateProgress.isEmpty())
            return;
        // Swapping keeps the lock short and leaves empty maps for the download threads to fill.
        progress.swap(m_pendingProgress->progress);
        updates.swap(m_pendingProgress->modelUpdateProgress);
        bytes.swap(m_pendingProgress->bytes);
    }
    QPointer<ModelManager> self(this);
    postTo(this, [self, progress, updates, bytes] {
        if (!self)
            return;
        ModelManager& manager = *self;
        bool stateChanged = false;
        bool updateChanged = false;
        bool bytesChanged = false;
        for (auto it = progress.cbegin(); it != progress.cend(); ++it) {
            // Tested when the posted work runs, not when it was queued. A task may have ended in
            // between, and its old 0.7 would otherwise overwrite a final 1.0.
            if (manager.m_downloadTasks.contains(it.key())) {
                manager.m_downloadState.insert(it.key(), it.value());
                stateChanged = true;
            }
        }
        for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
            if (manager.m_downloadTasks.contains(it.key())) {
                manager.m_modelUpdateDownloadState.insert(it.key(), it.value());
                updateChanged = true;
            }
        }
        for (auto it = bytes.cbegin(); it != bytes.cend(); ++it) {
            if (manager.m_downloadTasks.contains(it.key())) {
                manager.m_downloadBytes.insert(it.key(), it.value());
                bytesChanged = true;
            }
        }
        // One signal per map, however many models moved.
        if (stateChanged)
            emit manager.downloadStateChanged();
        if (updateChanged)
            emit manager.modelUpdateDownloadStateChanged();
        if (bytesChanged)
            emit manager.downloadBytesChanged();
    });
}

void ModelManager::dropPendingProgress(const QString& modelID, bool includingModelUpdate)
{
    std::lock_guard lock(m_pendingProgress->mutex);
    m_pendingProgress->progress.remove(modelID);
    m_pendingProgress->bytes.remove(modelID);
    if (includingModelUpdate)
        m_pendingProgress->modelUpdateProgress.remove(modelID);
}

// An empty value removes the entry. Removing one that is not there stays silent; setting a value
// signals even if it is unchanged.
void ModelManager::setModelUpdateDownloadState(const QString& modelID, std::optional<double> progress)
{
    if (progress)
        m_modelUpdateDownloadState.insert(modelID, *progress);
    else if (!m_modelUpdateDownloadState.remove(modelID))
        return;
    emit modelUpdateDownloadStateChanged();
}

void ModelManager::setDownloadBytes(const QString& modelID, std::optional<DownloadByteProgress> bytes)
{
    if (bytes)
        m_downloadBytes.insert(modelID, *bytes);
    else if (!m_downloadBytes.remove(modelID))
        return;
    emit downloadBytesChanged();
}

// Fraction to display. While a preload is pending, the download fills the first 0.9, so 0.5 shows
// as 0.45. Once it has started, the value creeps from 0.9 towards 0.99 with elapsed time: after 8
// seconds it is 0.9 + 0.09 * (1 - 1/e), about 0.957. With neither, the stored state is returned.
double ModelManager::downloadStatus(const Model& model) const
{
    const double progress = m_downloadState.value(model.id, 0.0);
    if (m_pendingPreloads.contains(model.id))
        return progress * 0.9;
    const auto started = m_preloadStartedAt.constFind(model.id);
    if (started != m_preloadStartedAt.cend()) {
        const double seconds = double(started->msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
        return 0.9 + 0.09 * (1.0 - std::exp(-0.125 * seconds));
    }
    return progress;
}

void ModelManager::startPendingPreloads()
{
    const QList<Model> models = allModels();
    // Exact comparison works because 1.0 is stored as a literal and progress values stop at 0.99.
    // A missing entry reads as -1.
    auto installed = [this](const QString& id) { return m_downloadState.value(id, -1.0) == 1.0; };
    // Iterates over a copy, as the loop removes ids from the member set.
    const QSet<QString> pending = m_pendingPreloads;
    for (const QString& id : pending) {
        const auto found =
            std::find_if(models.cbegin(), models.cend(), [&](const Model& model) { return model.id == id; });
        if (found == models.cend() || !installed(id))
            continue;
        // A model at 1.0 whose dependency is at 0.6 stays pending and is looked at again on the
        // next call, for instance when that dependency is marked installed.
        if (!std::all_of(found->dependencies.cbegin(), found->dependencies.cend(),
                         [&](const Model& dependency) { return installed(dependency.id); }))
            continue;
        // Removed before the refusal check, so a refused model is not tried again on later calls.
        m_pendingPreloads.remove(id);
        if (refuseUnrunnableModel(*found))
            continue;
        m_preloadStartedAt.insert(id, QDateTime::currentDateTimeUtc());
        // One timer serves all running preloads. The displayed curve depends on the clock alone,
        // so the tick is what prompts it to be read again.
        if (!m_preloadTickTimer) {
            m_preloadTickTimer = new QTimer(this);
            m_preloadTickTimer->setInterval(500);
            connect(m_preloadTickTimer, &QTimer::timeout, this, &ModelManager::downloadStatusTick);
            m_preloadTickTimer->start();
        }
        // The on-device speech kit loads nothing here: one turn of the loop.
        QTimer::singleShot(0, this, [this, id] { finishPreload(id); });
    }
}

// The start time goes first, so downloadStatus returns the stored 1.0 instead of the curve. The
// last preload to finish also removes the timer; the null pointer lets startPendingPreloads create
// a new one.
void ModelManager::finishPreload(const QString& modelID)
{
    m_preloadStartedAt.remove(modelID);
    setDownloadState(modelID, 1.0);
    if (m_preloadStartedAt.isEmpty() && m_preloadTickTimer) {
        m_preloadTickTimer->stop();
        m_preloadTickTimer->deleteLater();
        m_preloadTickTimer = nullptr;
    }
}

bool ModelManager::isPreloadTickRunning() const
{
    return m_preloadTickTimer != nullptr;
}

// Collects ids from three kinds of installation and marks them 1.0. It never clears a state, so a
// model whose files have vanished keeps its old one. There is no suspension point inside, but the
// marks are posted and take effect after the call returns.
QCoro::Task<> ModelManager::refreshInstalledStates()
{
    const QString folder = supportFolder();
    const QStringList entries = contentsOfDirectoryLogged(folder);
    const QList<Model> models = allModels();
    QStringList marks;
    for (const QString& entry : entries) {
        if (!entry.endsWith(QLatin1StringView(".bin")) && !entry.endsWith(QLatin1StringView(".gguf")))
            continue;
        const QString name = QFileInfo(entry).fileName();
        const auto found = std::find_if(models.cbegin(), models.cend(),
                                        [&](const Model& model) { return model.localFileName() == name; });
        if (found != models.cend())
            marks.append(found->id);
    }
    // These are looked up by their own path rather than through the folder listing. An id marked
    // twice does no harm, as the same value is set again.
    for (const Model& model : models) {
        if (relocatedLanguageModelIDs().contains(model.id) && QFileInfo::exists(model.localFileURL(folder)))
            marks.append(model.id);
    }
    for (const Model& model : models) {
        const auto installFolder = model.installDirectory(folder);
        // A directory install needs both the completeness check and the folder itself.
        if (installFolder && model.isInstallComplete(folder) && QFileInfo::exists(*installFolder))
            marks.append(model.id);
    }
    // Files of a model no engine here runs (copied or synced from another
    // machine) do not make it installed.
    marks.removeIf([&](const QString& id) {
        const auto found =
            std::find_if(models.cbegin(), models.cend(), [&](const Model& model) { return model.id == id; });
        return found != models.cend() && !isModelEngineAvailable(*found);
    });
    QPointer<ModelManager> self(this);
    for (const QString& id : std::as_const(marks)) {
        postTo(this, [self, id] {
            if (self)
                self->setDownloadState(id, 1.0);
        });
    }
    co_return;
}

} // namespace velm
