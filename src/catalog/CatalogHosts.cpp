/*
 * Keeps one process-wide set of hosts behind a mutex; readers get a copy, so a later
 * setCatalogHosts never changes strings they already hold.
 */
#include "catalog/CatalogHosts.h"

#include <mutex>

namespace velm {
namespace {

std::mutex& hostsMutex()
{
    static std::mutex mutex;
    return mutex;
}

CatalogHosts& storedHosts()
{
    static CatalogHosts hosts;
    return hosts;
}

} // namespace

CatalogHosts catalogHosts()
{
    std::lock_guard lock(hostsMutex());
    return storedHosts();
}

void setCatalogHosts(const CatalogHosts& hosts)
{
    std::lock_guard lock(hostsMutex());
    storedHosts() = hosts;
}

} // namespace velm
