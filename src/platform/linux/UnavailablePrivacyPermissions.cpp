/*
 * Writes a debug line and answers each reset request with notAvailable; no state is kept, and the
 * two arguments serve the log alone.
 */
#include "platform/linux/UnavailablePrivacyPermissions.h"

#include "util/Logger.h"

namespace velm {

PrivacyPermissions::ResetResult UnavailablePrivacyPermissions::resetPrivacyPermission(const QString& service,
                                                                                      const QString& applicationId)
{
    logDebug("[PrivacyPermissions] No privacy permission to reset for", service, applicationId);
    return ResetResult::notAvailable;
}

} // namespace velm
