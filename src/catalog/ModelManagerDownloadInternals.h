#pragma once
// Private pieces of the model manager's download machinery, shared by its
// download source files only.

#include "catalog/ModelManager.h"
#include "util/MainThread.h"
#include "util/OneShotEvent.h"

#include <atomic>
#include <mutex>

namespace velm {

/// One manifest release download in flight. The download thread sets
/// `installationSucceeded`; everything else is main thread only.
struct ModelManager::ManagedModelUpdate {
    struct Waiter {
        OneShotEvent done;
        std::exception_ptr error;
    };

    OfflineModelRelease release;
    bool wasInstalled = false;
    std::atomic<bool> installationSucceeded{false};
    /// The suspended downloadManifestRelease call; taken before it is resumed.
    std::shared_ptr<Waiter> continuation;
};

/// The newest progress per model since the last flush; one lock stands in
/// for the progress queue.
struct ModelManager::PendingProgress {
    std::mutex mutex;
    QHash<QString, double> progress;
    QHash<QString, double> modelUpdateProgress;
    QHash<QString, DownloadByteProgress> bytes;
};

/// How download threads reach the manager: work is queued to the main
/// thread and dropped once the manager is gone.
struct ModelManager::DownloadBridge {
    std::mutex mutex;
    ModelManager* manager = nullptr;

    void post(std::function<void(ModelManager&)> work)
    {
        std::lock_guard lock(mutex);
        if (!manager)
            return;
        ModelManager* target = manager;
        postTo(target, [target, work = std::move(work)] { work(*target); });
    }
};

/// The "ModelManager" error of a wait: code 10 cancelled or failed, 11 timed out.
DomainError modelManagerWaitError(int code, const QString& message);

} // namespace velm
