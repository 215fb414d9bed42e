/*
 * Prepares local models for use: it warms a voice model under its runner's lease and locates the
 * chat template file of a language model. A preload picks the runner from the engine, refuses
 * engines that cannot run here, waits for the lease, warms up and hands the lease back. The runner
 * names and the warm-up for engines missing on this platform are here too.
 */
#include "catalog/VoiceModelPreloader.h"

#include "catalog/EngineSupport.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <QFileInfo>

namespace velm {

QString localRunnerName(LocalRunner runner)
{
    switch (runner) {
    case LocalRunner::whisperCpp: return QStringLiteral("whisperCpp");
    case LocalRunner::coreMLSpeech: return QStringLiteral("coreMLSpeech");
    case LocalRunner::velmoLLM: return QStringLiteral("velmoLLM");
    case LocalRunner::mlx: return QStringLiteral("mlx");
    }
    return {};
}

QCoro::Task<> UnavailableVoiceModelWarmUp::warmUp(LocalRunner runner)
{
    if (runner == LocalRunner::mlx)
        throw *unavailableEngineError(EngineType::mlx);
    if (runner == LocalRunner::coreMLSpeech)
        throw *unavailableEngineError(EngineType::argmax);
    // The other runners finish without any work. This statement also makes the function a
    // coroutine, so the errors above reach the caller when it awaits the task.
    co_return;
}

QCoro::Task<> VoiceModelPreloader::preloadVoiceModel(Model model, QString label, ProcessingPriority priority,
                                                     std::stop_token stop)
{
    LocalRunner runner;
    if (model.engine == EngineType::argmax)
        runner = LocalRunner::coreMLSpeech;
    else if (model.engine == EngineType::mlx)
        runner = LocalRunner::mlx;
    else
        co_return;
    // Warming a model nothing here can run would report a success that is not one.
    if (auto error = unavailableEngineError(model))
        throw *error;
    co_await m_leases.acquire(runner, priority, stop);
    // A stop can be requested just as the lease is granted. The lease is then already held, so it
    // must be released before the cancellation is thrown.
    if (stop.stop_requested()) {
        m_leases.release(runner, label);
        throw DomainError(QStringLiteral("Cancellation"), 1, QStringLiteral("The preload was cancelled."));
    }
    logDebug(QStringLiteral("Runner lease acquired: %1 (%2)").arg(localRunnerName(runner), label));
    // The failure is kept until the lease is back, so success and failure share one release;
    // without this, a failed warm-up would leave the runner held.
    std::exception_ptr failure;
    try {
        co_await m_warmUp.warmUp(runner);
    } catch (...) {
        failure = std::current_exception();
    }
    m_leases.release(runner, label);
    if (failure)
        std::rethrow_exception(failure);
}

std::optional<QString> VoiceModelPreloader::chatTemplateResourcePath(const Model& model)
{
    // Callers cannot tell the reasons for none apart; only the log lines do.
    if (model.isCloud() || model.type != ModelType::language) {
        logDebug(QStringLiteral("No chat template URL for model: ") + model.name);
        return std::nullopt;
    }
    if (!model.chatTemplate) {
        logDebug(QStringLiteral("Could not find bundled chat template for model: ") + model.name);
        return std::nullopt;
    }
    const auto resources = applicationResourcesFolder();
    const QString path = resources.value_or(QString()) + QStringLiteral("/ChatTemplates/") +
                         rawValue(*model.chatTemplate) + QStringLiteral(".jinja");
    // Without a resources folder the path would start at the file system root. It then serves the
    // log line only, and is not accepted even if such a file exists.
    if (resources && QFileInfo::exists(path)) {
        logMessage(QStringLiteral("Using bundled chat template file: ") + path + QStringLiteral(" for model: ") +
                   model.name);
        return path;
    }
    logDebug(QStringLiteral("Chat template file does not exist at: ") + path + QStringLiteral(" for model: ") +
             model.name);
    return std::nullopt;
}

} // namespace velm
