/*
 * Makes a network manager at the first get() and counts the living ones in a process-wide plain
 * int.
 */
#include "util/http/NetworkAccess.h"

#include <QNetworkAccessManager>

namespace velm {

namespace {

int s_madeCount = 0;

} // namespace

OnDemandNetworkAccessManager::OnDemandNetworkAccessManager() = default;

OnDemandNetworkAccessManager::~OnDemandNetworkAccessManager()
{
    if (m_manager)
        --s_madeCount;
}

QNetworkAccessManager& OnDemandNetworkAccessManager::get()
{
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        ++s_madeCount;
    }
    return *m_manager;
}

int OnDemandNetworkAccessManager::madeCount()
{
    return s_madeCount;
}

QNetworkAccessManager& NetworkAccess::get() const
{
    // Each constructor sets exactly one of the two pointers, so m_manager is dereferenced only
    // when there is no owner.
    return m_owner ? m_owner->get() : *m_manager;
}

} // namespace velm
