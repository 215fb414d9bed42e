// What a download task reports: progress, the finished file (verified and
// installed on the task's own thread) and the outcome on the main thread.
#include "catalog/ModelInstallError.h"
#include "catalog/ModelInstaller.h"
#include "catalog/ModelManagerDownloadInternals.h"
#include "catalog/OfflineModelRegistryManager.h"
#include "catalog/OfflineModelReleaseStore.h"
#include "util/CriticalAlert.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace velm {
namespace {

// Builds a download task for a model and turns what the task reports into manager state. The
// task's callbacks work from captured copies and shared objects: byte progress goes into a locked
// pending store, while extraction progress and outcomes are posted through the bridge to the main
// thread. When a file arrives, it is installed inside the finished callback, after a check against
// the manifest release if one is being followed. The completed callback then leads to
// applyTaskOutcome, which clears the bookkeeping, wakes a waiting caller and reports failures. A
// task must be registered in m_downloadTasks before it starts, because its outcome is matched
// there by identifier.
constexpr auto kManagedUpdateDescription = "managed-model-update";
constexpr auto kManifestInstallDescription = "manifest-model-install";
// A failed download of this model is logged but raises no alert.
constexpr auto kVocabularyModelID = "k4-vocab-v2-160MB";

void logProgressStep(const Model& model, qint64 written, qint64 expected, double fraction)
{
    const double percent = fraction * 100.0;
    const auto whole = qint64(percent);
    // The percentage is cut to a whole number, so 25.4 counts as 25 and is logged, while 26.0 is
    // not. Steps are 0, 25, 50, 75, 90 and 100; several reports within the same whole percent each
    // write a line.
    if (whole != 90 && whole % 25 != 0)
        return;
    logDebug(QStringLiteral("Download progress for ") + model.name + QStringLiteral(": ") +
             QString::asprintf("%.1f%%", percent) + QStringLiteral(" (") +
             QString::asprintf("%.1f", double(written) / 1048576.0) + QLatin1Char('/') +
             QString::asprintf("%.1f", double(expected) / 1048576.0) + QStringLiteral(" MB)"));
}

} // namespace

// Maps extraction onto the band above the 0.9 cap that startDownloadTask gives directory installs.
// Half extracted gives 0.9 + 0.09 * 0.5 = 0.945, and anything past the end stays at 0.99, because
// exactly 1.0 is what the rest of the code reads as installed.
double ModelManager::extractionProgressValue(double fraction)
{
    return fraction <= 0 ? 0.9 : 0.9 + 0.09 * std::min(fraction, 1.0);
}

// The value is computed on the calling thread and applied on the main thread, to the update state
// when the model is already in use and to the ordinary download state otherwise.
void ModelManager::reportExtractionProgress(const QString& modelID, bool isUpdate, double fraction)
{
    const double value = extractionProgressValue(fraction);
    m_bridge->post([modelID, isUpdate, value](ModelManager& manager) {
        if (isUpdate)
            manager.setModelUpdateDownloadState(modelID, value);
        else
            manager.setDownloadState(modelID, value);
    });
}

void ModelManager::startDownloadTask(const Model& model, const QUrl& url)
{
    const quint64 identifier = m_nextTaskIdentifier++;
    // Created with empty callbacks because the real ones capture the task's own state object,
    // which exists only once the task does. They are set further down, before the task is resumed.
    auto task = std::make_shared<ModelDownloadTask>(identifier, url, supportFolder(), m_downloadOptions,
                                                    ModelDownloadTask::Callbacks{});
    // Null for a plain download. When present, the release in it decides what the file is verified
    // against and which revision is recorded.
    const auto update = m_managedModelUpdates.value(model.id);
    if (update)
        task->setTaskDescription(
            QLatin1StringView(update->wasInstalled ? kManagedUpdateDescription : kManifestInstallDescription));
    // A first install from the manifest shows up as an ordinary download; only an update over an
    // installed model uses the separate update state.
    const bool isUpdateProgress = update && update->wasInstalled;
    // Models that unpack into a directory leave 0.9 to 0.99 for extraction. Others may fill up to
    // 0.99, still short of the 1.0 that means installed.
    const double cap = model.installDirectory(supportFolder()) ? 0.9 : 0.99;
    // The callbacks run on the task's thread and may outlast the manager, so they get copies and
    // shared pointers taken here instead of this. Capturing the state rather than the task also
    // keeps the task from owning itself through its callbacks.
    const auto state = task->state();
    const auto bridge = m_bridge;
    const auto pending = m_pendingProgress;
    const auto releaseStore = m_releaseStore;
    const QString support = supportFolder();

    ModelDownloadTask::Callbacks callbacks;
    callbacks.progress = [state, model, cap, isUpdateProgress, pending](qint64 written, qint64 expected) {
        if (!state->registered) {
            // Progress arrives often, so about one in a hundred of these reports is logged.
            if (QRandomGenerator::global()->bounded(100) == 0)
                logDebug(QStringLiteral("Could not identify model for download progress update"));
            return;
        }
        // An unknown total counts as zero progress. With a cap of 0.9, 300 of 600 bytes gives 0.5
        // * 0.9 = 0.45.
        const double fraction = expected > 0 ? double(written) / double(expected) : 0.0;
        const double value = std::min(cap, fraction * cap);
        // Guards the maps that flushProgressUpdates swaps out on the main thread. Each insert
        // overwrites the model's previous value, so a flush sees just the newest one.
        std::lock_guard lock(pending->mutex);
        if (isUpdateProgress) {
            // Updates return before the byte counts are stored, so they publish a fraction but no
            // bytes.
            pending->modelUpdateProgress.insert(model.id, value);
            return;
        }
        logProgressStep(model, written, expected, fraction);
        pending->progress.insert(model.id, value);
        pending->bytes.insert(model.id, {written, expected});
    };
    callbacks.finished = [state, model, update, bridge, releaseStore,
                          support](const QString& file) -> std::exception_ptr {
        if (!state->registered) {
            logErrorMessage(QStringLiteral("Could not identify model for completed download task"));
            return nullptr;
        }
        logMessage(QStringLiteral("Download completed for model: ") + model.name +
                   QStringLiteral(", moving file to final location"));
        const bool isUpdate = update && update->wasInstalled;
        // Does the work of reportExtractionProgress through the captured bridge, so the task's
        // thread never touches the manager itself.
        auto extraction = [bridge, modelID = model.id, isUpdate](double fraction) {
            const double value = extractionProgressValue(fraction);
            bridge->post([modelID, isUpdate, value](ModelManager& manager) {
                if (isUpdate)
                    manager.setModelUpdateDownloadState(modelID, value);
                else
                    manager.setDownloadState(modelID, value);
            });
        };
        if (update) {
            try {
                // Verification comes before install: a mismatch throws here, and the existing
                // installation is not touched by this file.
                OfflineModelRegistryManager::verifyArtifact(file, update->release);
                logDebug(QStringLiteral("[OfflineModelRegistry] verified artifact model=%1 version=%2 revision=%3")
                             .arg(model.id, update->release.version)
                             .arg(update->release.revision));
                ModelInstaller::install(file, model, support, update->wasInstalled, extraction);
                // Recorded only after install has returned, so a failed install leaves no record
                // of a revision that is not on disk. The success flag follows both; if recording
                // throws, the update counts as failed.
                releaseStore->recordInstalledRelease(model.id, update->release.version, update->release.revision);
                update->installationSucceeded = true;
                logDebug(QStringLiteral("[OfflineModelRegistry] installed manifest artifact model=%1 revision=%2")
                             .arg(model.id)
                             .arg(update->release.revision));
                // The installed state is set before the waiter is resumed, so the resumed caller
                // already finds the model at 1.0. Favorites gain the model on a first install, not
                // on an update.
                bridge->post([model, update](ModelManager& manager) {
                    if (!update->wasInstalled && manager.m_addFavoriteModel)
                        manager.m_addFavoriteModel(model.id);
                    manager.m_notifications->postOnMain(QString(kModelDownloadCompleteNotification));
                    manager.markManagedUpdateInstalled(model.id);
                    manager.resumeManagedUpdate(update, nullptr);
                });
                return nullptr;
            } catch (const std::exception& error) {
                logError(QStringLiteral("Failed to install managed update for ") + model.name, error);
                auto failure = std::current_exception();
                // The waiter gets the same exception that is returned to the task. The manager is
                // reached by a posted call since this still runs on the task's thread.
                bridge->post(
                    [update, failure](ModelManager& manager) { manager.resumeManagedUpdate(update, failure); });
                return failure;
            }
        }
        try {
            ModelInstaller::install(file, model, support, false, extraction);
        } catch (const std::exception& error) {
            logError(QStringLiteral("Failed to save model ") + model.name, error);
            logErrorMessage(QStringLiteral("Error saving file: ") + localizedDescriptionOf(error));
            // The installer left the destination as it was, so files installed
            // earlier stay; the outcome clears the state and tells the user.
            return std::current_exception();
        }
        if (model.manifestManaged)
            logErrorMessage(
                QStringLiteral(
                    "[OfflineModelRegistry] installed fallback artifact model=%1; no manifest revision recorded")
                    .arg(model.id));
        bridge->post([model](ModelManager& manager) {
            if (manager.m_addFavoriteModel)
                manager.m_addFavoriteModel(model.id);
            manager.m_notifications->postOnMain(QString(kModelDownloadCompleteNotification));
            manager.markDownloadInstalled(model.id);
            manager.refreshInstalledStates();
        });
        return nullptr;
    };
    // Checked twice: registration here on the task's thread, and identity again on the main
    // thread, because the task can be cancelled or replaced while the posted work waits. If task 7
    // gives way to task 8 for the same model, the late outcome of 7 finds identifier 8 and is
    // ignored.
    callbacks.completed = [state, model, bridge, identifier](std::exception_ptr error) {
        logDebug(QStringLiteral("URLSession task completed - Task ID: %1").arg(identifier));
        if (!state->registered) {
            logErrorMessage(
                QStringLiteral("Could not identify model for completed/failed download task ID: %1").arg(identifier));
            return;
        }
        bridge->post([model, error, identifier](ModelManager& manager) {
            const auto task = manager.m_downloadTasks.value(model.id);
            if (!task || task->identifier() != identifier)
                return; // cancelled or replaced meanwhile
            manager.applyTaskOutcome(model, error);
        });
    };
    task->setCallbacks(std::move(callbacks));

    // Unregistering before cancelling makes the old task's callbacks return early, so its
    // cancellation is not taken for the outcome of the new download.
    if (const auto replaced = m_downloadTasks.value(model.id)) {
        replaced->setRegistered(false);
        replaced->cancel();
    }
    // Must precede resume: the completed handler looks the task up here and drops the outcome if
    // it is absent. followDownloadTasks then finds a non-empty map and starts the flush timer.
    m_downloadTasks.insert(model.id, task);
    followDownloadTasks();
    logMessage(QStringLiteral("Starting download task for ") + model.name + QStringLiteral(" from: ") +
               url.toString(QUrl::FullyEncoded));
    task->resume();
}

// The state has to reach 1.0 first, since startPendingPreloads skips models whose state is not
// exactly that. This may also release other models that were waiting for this one as a dependency.
void ModelManager::markDownloadInstalled(const QString& modelID)
{
    setDownloadState(modelID, 1.0);
    startPendingPreloads();
}

void ModelManager::markManagedUpdateInstalled(const QString& modelID)
{
    setDownloadState(modelID, 1.0);
    setModelUpdateDownloadState(modelID, 1.0);
    startPendingPreloads();
}

// Main thread only. A null error means the task ended without failure. Managed updates are settled
// in the first branch and return there; plain downloads go on to the alert and the disk scan.
void ModelManager::applyTaskOutcome(const Model& model, std::exception_ptr error)
{
    auto describe = [](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& caught) {
            return localizedDescriptionOf(caught);
        } catch (...) {
            return QStringLiteral("unknown error");
        }
    };
    // take removes the entry, so the same update cannot be settled twice.
    if (const auto update = m_managedModelUpdates.take(model.id)) {
        if (error)
            logErrorMessage(QStringLiteral("Managed model update failed for ") + model.name + QStringLiteral(": ") +
                            describe(error));
        removeDownloadTask(model.id, false);
        setDownloadBytes(model.id, std::nullopt);
        const bool succeeded = update->installationSucceeded;
        // A failed update keeps the model at 1.0 because the earlier installation still counts; a
        // failed first install clears the state.
        setDownloadState(model.id, update->wasInstalled || succeeded ? std::optional<double>(1.0) : std::nullopt);
        // The update state shows 1.0 only when the task had no error and the install finished;
        // otherwise it is removed.
        setModelUpdateDownloadState(model.id, !error && succeeded ? std::optional<double>(1.0) : std::nullopt);
        dropPendingProgress(model.id, true);
        // Every waiter hears the end, whatever path the task took.
        if (update->continuation) {
            resumeManagedUpdate(update,
                                error ? error
                                      : std::make_exception_ptr(ModelDownloadError(
                                            ModelDownloadError::Kind::file,
                                            QStringLiteral("The download ended without installing the release."))));
        }
        return;
    }
    bool cancelled = false;
    if (error) {
        // Rethrowing is the way to look inside an exception_ptr. Anything other than a
        // ModelDownloadError leaves cancelled false and is treated as a failure.
        try {
            std::rethrow_exception(error);
        } catch (const ModelDownloadError& failure) {
            cancelled = failure.isCancelled();
        } catch (...) {
        }
    }
    if (cancelled) {
        logMessage(QStringLiteral("Download cancelled for model: ") + model.name);
    } else if (error) {
        logErrorMessage(QStringLiteral("Download failed for model ") + model.name + QStringLiteral(": ") +
                        describe(error));
        if (model.id != QLatin1StringView(kVocabularyModelID)) {
            QString informative;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                informative = userFacingMessage(failure);
            } catch (...) {
            }
            showCriticalAlert(
                QCoreApplication::translate(
                    "ModelManager", "Error downloading %1 model",
                    "Context: recovery.modelOrRecordingError; Alert title when a model download fails. %1 is "
                    "the model name, possibly with its edition in parentheses. Keep as is.")
                    .arg(model.fullName()),
                informative);
        }
    } else {
        logMessage(QStringLiteral("Download task completed successfully for model: ") + model.name);
    }
    logDebug(QStringLiteral("Removing task for ") + model.name + QStringLiteral(" from downloadTasks"));
    removeDownloadTask(model.id, false);
    // An installed model stays ready; the scan below confirms it from disk.
    if (m_downloadState.value(model.id, -1.0) != 1.0)
        setDownloadState(model.id, std::nullopt);
    // Byte counts and pending progress go too, or an unflushed value could show up in a new
    // download of the same model.
    setDownloadBytes(model.id, std::nullopt);
    dropPendingProgress(model.id, false);
    refreshInstalledStates();
}

} // namespace velm
