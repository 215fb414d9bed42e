#pragma once

#include "catalog/RunnerLeases.h"
#include "processing/AsyncExclusiveLease.h"

#include <QString>

#include <array>
#include <optional>

namespace velm {

/// The runner's name in log lines ("whisperCpp", "velmoLLM", ...).
std::optional<LocalRunner> localRunnerFromName(const QString& name);

/// One exclusive lease per local inference runner. The composition root owns
/// the one instance. Any thread.
class RunnerLeaseManager final : public RunnerLeaseProvider {
public:
    RunnerLeaseManager() = default;

    /// Returns once the caller holds the runner and logs
    /// "Runner lease acquired: <runner> (<label>)". Throws CancellationError,
    /// holding nothing, when `stop` is requested first.
    QCoro::Task<> acquire(LocalRunner runner, ProcessingPriority priority, QString label, std::stop_token stop = {});
    /// Hands the runner on and logs "Runner lease released: <runner> (<label>)".
    void release(LocalRunner runner, const QString& label) override;

    /// For holders that ask `hasWaiterAbove` while they work.
    AsyncExclusiveLease& lease(LocalRunner runner) { return m_leases[std::size_t(runner)]; }

    /// The catalogue's form: the caller writes the grant line itself.
    QCoro::Task<> acquire(LocalRunner runner, ProcessingPriority priority, std::stop_token stop) override;

private:
    std::array<AsyncExclusiveLease, 4> m_leases;
};

} // namespace velm
