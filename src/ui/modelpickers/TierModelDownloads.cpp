/*
 * Passes the download interface through to a ModelManager held by reference, which must outlive
 * this object; no state is cached, so downloadState asks the manager on each call and the change
 * signal carries no data.
 */
#include "ui/modelpickers/TierModelDownloads.h"

#include "catalog/ModelManager.h"

namespace velm {

ModelManagerTierDownloads::ModelManagerTierDownloads(ModelManager& manager, QObject* parent)
    : TierModelDownloads(parent), m_manager(manager)
{
    connect(&m_manager, &ModelManager::downloadStateChanged, this, &TierModelDownloads::downloadStateChanged);
}

QCoro::Task<> ModelManagerTierDownloads::ensureDownloaded(QList<Model> models, double timeoutSeconds)
{
    auto downloading = m_manager.ensureDownloaded(std::move(models), timeoutSeconds);
    co_await std::move(downloading);
}

QHash<QString, double> ModelManagerTierDownloads::downloadState() const
{
    return m_manager.downloadState();
}

} // namespace velm
