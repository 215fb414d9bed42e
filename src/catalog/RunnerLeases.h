#pragma once

#include <QCoroTask>
#include <QString>

#include <stop_token>

namespace velm {

/// The local inference runners; each is used by one holder at a time.
enum class LocalRunner { whisperCpp, coreMLSpeech, velmoLLM, mlx };
QString localRunnerName(LocalRunner runner);

/// Lease priorities, lowest first.
enum class ProcessingPriority { deferrable, interactive };

/// The runner lease manager as the catalogue sees it. Main thread.
class RunnerLeaseProvider {
public:
    virtual ~RunnerLeaseProvider() = default;
    /// Returns once the caller holds the runner; throws a cancellation error
    /// (and holds nothing) when `stop` is requested while waiting.
    virtual QCoro::Task<> acquire(LocalRunner runner, ProcessingPriority priority, std::stop_token stop) = 0;
    /// Hands the runner on; logs "Runner lease released: <runner> (<label>)".
    virtual void release(LocalRunner runner, const QString& label) = 0;
};

/// Warms a runner's model while the lease is held. Main thread.
class VoiceModelWarmUp {
public:
    virtual ~VoiceModelWarmUp() = default;
    virtual QCoro::Task<> warmUp(LocalRunner runner) = 0;
};

/// This build's warm-up: the Core ML speech and MLX runners need Apple
/// silicon, which Linux never has; both fail with their engine's error.
class UnavailableVoiceModelWarmUp final : public VoiceModelWarmUp {
public:
    QCoro::Task<> warmUp(LocalRunner runner) override;
};

} // namespace velm
