/*
 * Sets up the shared base in a fixed order: the defaults become the standard ones and get their
 * registered values before the signing key is read from them and the state is built on them.
 */
#include "app/CoreServices.h"

#include "util/RequestSigner.h"

namespace velm {

CoreServices::CoreServices(const QVariantMap& registeredDefaults)
{
    UserDefaults::setStandard(&defaults);
    defaults.registerDefaults(registeredDefaults);
    // Signed product requests use the configured key from the first request on.
    setRequestSigningKey(requestSigningKey(defaults));
    dataFolderRecovery = std::make_unique<DataFolderPermissionRecovery>(folders, privacy, dataFolderAlert,
                                                                        QStringLiteral("velmorandine"));
    state = std::make_unique<ApplicationState>(defaults, bus);
}

CoreServices::~CoreServices()
{
    // Released in the reverse of the order they were made, while the standard defaults are still
    // set.
    state.reset();
    dataFolderRecovery.reset();
    UserDefaults::setStandard(nullptr);
}

} // namespace velm
