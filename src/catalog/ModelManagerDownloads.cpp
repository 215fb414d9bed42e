// Starting, awaiting, cancelling and removing model downloads.
#include "catalog/EngineSupport.h"
#include "catalog/ModelManagerDownloadInternals.h"
#include "catalog/OfflineModelRegistryError.h"
#include "catalog/OfflineModelReleaseStore.h"
#include "util/CriticalAlert.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace velm {

DomainError modelManagerWaitError(int code, const QString& message)
{
    return DomainError(QStringLiteral("ModelManager"), code, message);
}

// Returns true when the model was turned away, so a caller only has to return. By then the user
// has seen an alert, and the download state and any pending preload are cleared. Without an engine
// error nothing is touched.
bool ModelManager::refuseUnrunnableModel(const Model& model)
{
    const auto error = unavailableEngineError(model);
    if (!error)
        return false;
    logErrorMessage(QStringLiteral("Not installing %1: %2").arg(model.name, error->localizedDescription()));
    setDownloadState(model.id, std::nullopt);
    m_pendingPreloads.remove(model.id);
    showCriticalAlert(QCoreApplication::translate("ModelManager", "Could not download %1").arg(model.name),
                      error->localizedDescription());
    return true;
}

// Puts the model and its dependencies under way and returns without waiting; the outcome shows up
// in m_downloadState, which waitForDownload watches.
void ModelManager::startDownload(const Model& model)
{
    // Nothing could run it: downloading it would only end in a false "ready".
    if (refuseUnrunnableModel(model))
        return;
    // A recorded 1.0 is not enough for an archive model. If its install is incomplete, the state
    // is cleared first so that the check below does not mistake it for a finished download.
    if (model.archiveModelPath && m_downloadState.value(model.id, -1.0) == 1.0 &&
        !model.isInstallComplete(supportFolder()))
        setDownloadState(model.id, std::nullopt);
    if (downloadStatus(model) > 0) {
        logDebug(QStringLiteral("Already downloading ") + model.name);
        return;
    }
    logMessage(QStringLiteral("Starting download for model: %1 (ID: %2)").arg(model.name, model.id));
    // A small value above zero marks the download as started before any progress is known.
    // waitForDownload needs to see such a value before it can read a missing entry as a failure.
    setDownloadState(model.id, 0.005);
    if (model.engine == EngineType::argmax)
        m_pendingPreloads.insert(model.id);
    // A dependency at 0.4 is already running and one at 1.0 is done, so both are skipped; a
    // missing entry or 0 starts it. Dependencies take the direct route even when the model itself
    // goes through the manifest.
    for (const Model& dependency : model.dependencies) {
        const auto state = m_downloadState.constFind(dependency.id);
        if (state != m_downloadState.cend() && *state != 0)
            continue;
        setDownloadState(dependency.id, 0.005);
        startDirectDownload(dependency);
    }
    // The task that installManifestModel returns is not awaited, so that coroutine has to report
    // its own failures.
    if (model.manifestManaged)
        installManifestModel(model);
    else
        startDirectDownload(model);
}

// Ends in one of three ways: state 1.0 because the files are already there, a download task, or a
// cleared state when there is no usable URL.
void ModelManager::startDirectDownload(const Model& model)
{
    if (refuseUnrunnableModel(model))
        return;
    // The local file path stands in when the model has no install directory. If that is empty too,
    // the disk check is skipped.
    const QString location = model.installDirectory(supportFolder()).value_or(model.localFileURL(supportFolder()));
    if (!location.isEmpty() && model.isInstallComplete(supportFolder())) {
        logMessage(QStringLiteral("Model ") + model.name +
                   QStringLiteral(" already exists on disk, marking as downloaded"));
        setDownloadState(model.id, 1.0);
        return;
    }
    // Strict parsing rejects malformed text instead of repairing it. A text such as "models/a.bin"
    // parses but is relative, so it is refused as well.
    const QUrl url(model.hostURL.value_or(QString()), QUrl::StrictMode);
    if (model.hostURL && !model.hostURL->isEmpty() && url.isValid() && !url.isRelative()) {
        startDownloadTask(model, url);
        return;
    }
    logErrorMessage(QStringLiteral("No download URL available for model: ") + model.name);
    // Nothing will ever finish this download: do not leave it "started".
    setDownloadState(model.id, std::nullopt);
    m_pendingPreloads.remove(model.id);
}

// Takes the model by value because the coroutine can outlive the reference its caller held. No
// exception may be left to escape, since startDownload drops the task and nobody would see it.
QCoro::Task<> ModelManager::installManifestModel(Model model)
{
    std::exception_ptr failure;
    try {
        if (auto error = unavailableEngineError(model))
            throw *error;
        std::optional<OfflineModelDownloadResolution> resolution;
        if (m_downloadResolver) {
            resolution = co_await m_downloadResolver->downloadResolution(model);
        } else {
            // Without a resolver only an https host URL will do. A missing URL has an empty scheme
            // and so also ends as modelNotInManifest.
            const QUrl url(model.hostURL.value_or(QString()));
            if (url.scheme() != QLatin1StringView("https"))
                throw OfflineModelRegistryError::modelNotInManifest(model.id);
            resolution = OfflineModelDownloadResolution::fallback(url);
        }
        // The two branches end differently: the fallback only starts a task and returns, while the
        // release branch stays suspended until the update ends, so its later failures arrive in
        // the catch below.
        if (const QUrl* url = resolution->fallbackURL()) {
            logDebug(QStringLiteral("[OfflineModelRegistry] starting unversioned fallback artifact model=%1 url=%2")
                         .arg(model.id, url->toString(QUrl::FullyEncoded)));
            startDownloadTask(model, *url);
        } else {
            co_await downloadManifestRelease(model, *resolution->release());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Takes back the 0.005 set by startDownload, so the model can be started again and
    // waitForDownload notices the failure.
    setDownloadState(model.id, std::nullopt);
    try {
        // Rethrown to sort it by type. ModelDownloadError is caught first because only it can tell
        // a cancellation, which is logged but not shown.
        std::rethrow_exception(failure);
    } catch (const ModelDownloadError& error) {
        logErrorMessage(QStringLiteral("Could not download manifest-managed model %1: %2")
                            .arg(model.id, error.localizedDescription()));
        if (!error.isCancelled()) // the user asked for it: no alert
            showCriticalAlert(QCoreApplication::translate("ModelManager", "Could not download %1").arg(model.name),
                              userFacingMessage(error));
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Could not download manifest-managed model %1: %2")
                            .arg(model.id, localizedDescriptionOf(error)));
        showCriticalAlert(QCoreApplication::translate("ModelManager", "Could not download %1").arg(model.name),
                          userFacingMessage(error));
    }
}

// Registers a managed update, starts the transfer and sleeps until resumeManagedUpdate wakes it
// with a result. All checks throw before anything is registered, so they leave nothing to undo.
QCoro::Task<> ModelManager::downloadManifestRelease(Model model, OfflineModelRelease release)
{
    if (auto error = unavailableEngineError(model))
        throw *error;
    if (!release.isComplete())
        throw OfflineModelRegistryError::incompleteRelease();
    if (!release.hasTrustedURL(m_modelDownloadHost))
        throw OfflineModelRegistryError::untrustedURL(release.url);
    // Read before the transfer starts, because afterwards the new files could no longer be told
    // from an earlier install.
    const bool replacingExisting = model.isPresentOnDisk(supportFolder());
    logDebug(
        QStringLiteral(
            "[OfflineModelRegistry] starting manifest artifact model=%1 version=%2 revision=%3 replacingExisting=%4")
            .arg(model.id, release.version)
            .arg(release.revision)
            .arg(replacingExisting ? QStringLiteral("true") : QStringLiteral("false")));
    // A second update under the same id would replace the map entry, and the first coroutine would
    // lose the waiter through which it is woken.
    if (m_downloadTasks.contains(model.id) || m_managedModelUpdates.contains(model.id))
        throw OfflineModelRegistryError::updateAlreadyInProgress(model.id);
    auto update = std::make_shared<ManagedModelUpdate>();
    update->release = release;
    update->wasInstalled = replacingExisting;
    update->continuation = std::make_shared<ManagedModelUpdate::Waiter>();
    // This copy keeps the waiter reachable here, since resumeManagedUpdate moves the pointer out
    // of the update.
    const auto waiter = update->continuation;
    // Registered before the task starts, so the end of the download finds the update however soon
    // it comes.
    m_managedModelUpdates.insert(model.id, update);
    setModelUpdateDownloadState(model.id, 0.005);
    startDownloadTask(model, release.url);
    co_await waiter->done.wait();
    if (waiter->error)
        std::rethrow_exception(waiter->error);
}

// Wakes the coroutine in downloadManifestRelease; a null error means success. The continuation is
// moved out, so a second call for the same update returns at once and the first result stands.
void ModelManager::resumeManagedUpdate(const std::shared_ptr<ManagedModelUpdate>& update, std::exception_ptr error)
{
    if (!update || !update->continuation)
        return;
    const auto waiter = std::move(update->continuation);
    update->continuation.reset();
    waiter->error = error;
    // A later turn, so the waiter never runs inside a state-change signal.
    QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter->done.set(); });
}

// Turns the state changes of one model into a single awaitable result: normal return at 1.0, error
// 10 when the entry vanishes, error 11 on timeout. It starts no download itself.
QCoro::Task<> ModelManager::waitForDownload(QString modelID, QString modelName, double timeoutSeconds)
{
    struct WaitState {
        OneShotEvent done;
        std::exception_ptr error;
        // A missing entry means failure only after a value above 0 was seen; before that the
        // download may simply not have begun.
        bool seenInProgress = false;
        // The first result wins, so a timeout that fires just after success cannot overwrite it.
        bool finished = false;
    };
    // The queued lambda in finish holds its own reference, so the state stays valid even if the
    // coroutine frame goes first.
    auto state = std::make_shared<WaitState>();
    auto finish = [state](std::exception_ptr error) {
        if (state->finished)
            return;
        state->finished = true;
        state->error = error;
        QTimer::singleShot(0, QCoreApplication::instance(), [state] { state->done.set(); });
    };
    // With the entries 0.005, 0.4 and then none, the first two only set seenInProgress and the
    // third finishes with error 10. With 1.0 as the last entry it finishes without an error.
    auto check = [this, state, modelID, modelName, finish] {
        const auto entry = m_downloadState.constFind(modelID);
        if (entry != m_downloadState.cend() && *entry == 1.0) {
            finish(nullptr);
        } else if (entry != m_downloadState.cend()) {
            state->seenInProgress = state->seenInProgress || *entry > 0;
        } else if (state->seenInProgress) {
            finish(std::make_exception_ptr(
                modelManagerWaitError(10, QStringLiteral("Download cancelled or failed for ") + modelName)));
        }
    };
    // Lives in the coroutine frame, so both connections are cut when the wait ends and check is
    // not called for a finished wait.
    QObject context;
    connect(this, &ModelManager::downloadStateChanged, &context, check);
    // The state may already be 1.0, in which case no further signal need come.
    check();
    // A negative or non-finite timeout counts as zero and expires as soon as the event loop runs
    // the timer.
    const double limit = std::isfinite(timeoutSeconds) ? std::clamp(timeoutSeconds, 0.0, 18446744073.0) : 0.0;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &context, [finish, modelName] {
        finish(
            std::make_exception_ptr(modelManagerWaitError(11, QStringLiteral("Download timed out for ") + modelName)));
    });
    // QTimer takes an int of milliseconds. A limit of 3000000 seconds would be 3000000000 ms, so
    // it is capped at 2147483647, about 24.8 days.
    timer.start(int(std::min(limit * 1000.0, double(std::numeric_limits<int>::max()))));
    co_await state->done.wait();
    if (state->error)
        std::rethrow_exception(state->error);
}

// Starts everything that is missing and returns once each wait has ended. A failure does not stop
// the other models; the first error is kept and thrown at the end.
QCoro::Task<> ModelManager::ensureDownloaded(QList<Model> models, double timeoutSeconds)
{
    // Each model followed by its dependencies; installed ones and repeated
    // ids drop out, so a shared dependency is started and awaited once.
    QList<Model> pending;
    QSet<QString> seen;
    std::exception_ptr first;
    auto consider = [&](const Model& model) {
        // Fails at once instead of waiting out the limit for a download never started.
        if (auto error = unavailableEngineError(model)) {
            logErrorMessage(QStringLiteral("Not installing %1: %2").arg(model.name, error->localizedDescription()));
            if (!first)
                first = std::make_exception_ptr(*error);
            return;
        }
        // Uses the same completeness test as startDownload, so an archive model recorded as 1.0
        // with files missing is fetched again.
        const bool installed = m_downloadState.value(model.id, -1.0) == 1.0 &&
                               (!model.archiveModelPath || model.isInstallComplete(supportFolder()));
        // A cloud model has nothing to download and would only wait out the limit.
        if (model.isCloud() || installed || seen.contains(model.id))
            return;
        // Models A and B that share the dependency V give the list A, V, B.
        seen.insert(model.id);
        pending.append(model);
    };
    for (const Model& model : models) {
        consider(model);
        for (const Model& dependency : model.dependencies)
            consider(dependency);
    }
    // A QCoro task runs as soon as it is created, so these waits and their timers overlap: three
    // models with a limit of 60 seconds take about 60 seconds at worst, not 180. Starting the
    // download first lets the wait's first check find the progress entry.
    std::vector<QCoro::Task<>> waits;
    for (const Model& model : std::as_const(pending)) {
        startDownload(model);
        waits.push_back(waitForDownload(model.id, model.name, timeoutSeconds));
    }
    // Goes on awaiting after a failure, so the caller gets control back only when no wait is left
    // running.
    for (auto& wait : waits) {
        try {
            co_await wait;
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

// The work is handed to postTo with a copy of the model, and the QPointer covers a manager that is
// destroyed before it runs.
void ModelManager::cancelDownload(const Model& model)
{
    QPointer<ModelManager> self(this);
    postTo(this, [self, model] {
        if (!self)
            return;
        ModelManager& manager = *self;
        const auto entry = manager.m_downloadState.constFind(model.id);
        // Only an unfinished entry can be cancelled; at 1.0, clearing the state would make an
        // installed model look absent.
        if (entry == manager.m_downloadState.cend() || *entry >= 1.0) {
            logDebug(QStringLiteral("Cannot cancel download for ") + model.name +
                     QStringLiteral(" - task not found or already completed"));
            return;
        }
        logMessage(QStringLiteral("Cancelling download for model: ") + model.name);
        // Clearing the state is also what makes waitForDownload end with error 10.
        manager.setDownloadState(model.id, std::nullopt);
        manager.setDownloadBytes(model.id, std::nullopt);
        manager.m_pendingPreloads.remove(model.id);
        manager.m_preloadStartedAt.remove(model.id);
        manager.dropPendingProgress(model.id, false);
        manager.removeDownloadTask(model.id, true);
        // A manifest install waits on this download: it must hear the end.
        if (const auto update = manager.m_managedModelUpdates.take(model.id)) {
            // The entry has already been taken from the map, so a new update of this model is not
            // refused as already in progress. The cancelled kind lets installManifestModel skip
            // the alert.
            manager.setModelUpdateDownloadState(model.id, std::nullopt);
            manager.resumeManagedUpdate(update, std::make_exception_ptr(ModelDownloadError(
                                                    ModelDownloadError::Kind::cancelled, QStringLiteral("cancelled"))));
        }
        // This model is left out of the question, otherwise it could itself keep its dependencies
        // in use.
        for (const Model& dependency : model.dependencies) {
            if (manager.isDependencyInUse(dependency, model.id))
                continue;
            manager.removeDownloadTask(dependency.id, true);
            manager.setDownloadState(dependency.id, std::nullopt);
        }
    });
}

// Does nothing for an unknown id. The task leaves the map before it is cancelled, so code reacting
// to the cancellation no longer finds it registered.
void ModelManager::removeDownloadTask(const QString& modelID, bool cancel)
{
    const auto task = m_downloadTasks.take(modelID);
    if (!task)
        return;
    followDownloadTasks();
    task->setRegistered(false);
    if (cancel)
        task->cancel();
}

// Stops the transfer and wakes a waiting manifest install before the files are deleted. State,
// byte counts and the release record follow, then the dependencies no other model needs.
void ModelManager::deleteDownloadedModel(const Model& model)
{
    removeDownloadTask(model.id, true);
    if (const auto update = m_managedModelUpdates.take(model.id))
        resumeManagedUpdate(update, std::make_exception_ptr(ModelDownloadError(ModelDownloadError::Kind::cancelled,
                                                                               QStringLiteral("cancelled"))));
    m_pendingPreloads.remove(model.id);
    m_preloadStartedAt.remove(model.id);
    deleteModelFiles(model, supportFolder());
    setDownloadState(model.id, std::nullopt);
    setModelUpdateDownloadState(model.id, std::nullopt);
    setDownloadBytes(model.id, std::nullopt);
    m_releaseStore->removeInstalledRelease(model.id);
    for (const Model& dependency : model.dependencies) {
        if (isDependencyInUse(dependency, model.id))
            continue;
        removeDownloadTask(dependency.id, true);
        deleteModelFiles(dependency, supportFolder());
        setDownloadState(dependency.id, std::nullopt);
    }
}

// True for a built-in model in every case. Otherwise another model must list the dependency and be
// either downloading or present on disk.
bool ModelManager::isDependencyInUse(const Model& dependency, const QString& excludingModelID) const
{
    for (const Model& builtIn : allBuiltInModels()) {
        if (builtIn.id == dependency.id)
            return true;
    }
    for (const Model& model : allModels()) {
        if (model.id == excludingModelID)
            continue;
        const bool lists = std::any_of(model.dependencies.cbegin(), model.dependencies.cend(),
                                       [&](const Model& other) { return other.id == dependency.id; });
        if (!lists)
            continue;
        // An existing folder is enough, complete or not, so a partly installed model still keeps
        // its dependencies.
        const auto folder = model.installDirectory(supportFolder());
        if (m_downloadTasks.contains(model.id) || (folder && QFileInfo::exists(*folder)))
            return true;
    }
    return false;
}

} // namespace velm
