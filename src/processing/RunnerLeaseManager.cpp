/*
 * Grants each local runner to one holder at a time, with a labelled form that logs the grant and a
 * plain one that does not.
 */
#include "processing/RunnerLeaseManager.h"

#include "processing/CancellationError.h"
#include "util/Logger.h"

namespace velm {

std::optional<LocalRunner> localRunnerFromName(const QString& name)
{
    // A runner left out of this list is not found by its name. The comparison is case-sensitive.
    for (LocalRunner runner :
         {LocalRunner::whisperCpp, LocalRunner::coreMLSpeech, LocalRunner::velmoLLM, LocalRunner::mlx}) {
        if (localRunnerName(runner) == name)
            return runner;
    }
    return std::nullopt;
}

QCoro::Task<> RunnerLeaseManager::acquire(LocalRunner runner, ProcessingPriority priority, std::stop_token stop)
{
    co_await lease(runner).acquire(priority, stop);
}

QCoro::Task<> RunnerLeaseManager::acquire(LocalRunner runner, ProcessingPriority priority, QString label,
                                          std::stop_token stop)
{
    co_await lease(runner).acquire(priority, stop);
    // A stop can arrive just as the lease is granted. The lease goes back before the throw, or
    // later callers would wait for a holder that is gone.
    if (stop.stop_requested()) {
        release(runner, label);
        throw CancellationError();
    }
    logDebug(QStringLiteral("Runner lease acquired: %1 (%2)").arg(localRunnerName(runner), label));
}

void RunnerLeaseManager::release(LocalRunner runner, const QString& label)
{
    lease(runner).release();
    logDebug(QStringLiteral("Runner lease released: %1 (%2)").arg(localRunnerName(runner), label));
}

} // namespace velm
