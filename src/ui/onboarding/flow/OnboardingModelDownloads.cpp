/*
 * Adapts the model manager to the download interface used by the set-up step: calls are forwarded
 * unchanged, and no state is kept here.
 */
#include "ui/onboarding/flow/OnboardingModelDownloads.h"

#include "catalog/ModelManager.h"

namespace velm {

ModelManagerOnboardingDownloads::ModelManagerOnboardingDownloads(ModelManager& manager, QObject* parent)
    : OnboardingModelDownloads(parent), m_manager(manager)
{
    // Both manager signals become one without arguments, so a listener has to ask downloadStatus()
    // for each model's value.
    connect(&m_manager, &ModelManager::downloadStateChanged, this, &OnboardingModelDownloads::progressChanged);
    connect(&m_manager, &ModelManager::downloadStatusTick, this, &OnboardingModelDownloads::progressChanged);
}

QCoro::Task<> ModelManagerOnboardingDownloads::ensureDownloaded(QList<Model> models, double timeoutSeconds)
{
    auto downloading = m_manager.ensureDownloaded(std::move(models), timeoutSeconds);
    // An exception from the manager's task is rethrown here and reaches whoever awaits this one.
    co_await std::move(downloading);
}

double ModelManagerOnboardingDownloads::downloadStatus(const Model& model) const
{
    return m_manager.downloadStatus(model);
}

void ModelManagerOnboardingDownloads::cancelDownload(const Model& model)
{
    m_manager.cancelDownload(model);
}

} // namespace velm
