#pragma once

#include <QString>

namespace velm {

/// The operating system's per-application privacy permissions (folder and
/// calendar access), where it keeps such a store.
class PrivacyPermissions {
public:
    enum class ResetResult {
        reset,        ///< the system will ask the user again
        failed,       ///< the reset was attempted and failed (logged)
        notAvailable, ///< this system keeps no such permissions
    };

    virtual ~PrivacyPermissions() = default;
    /// Forgets the application's decision for `service` (for example
    /// "SystemPolicyDocumentsFolder" or "Calendar"). Blocks until done.
    /// Any thread.
    virtual ResetResult resetPrivacyPermission(const QString& service, const QString& applicationId) = 0;
};

} // namespace velm
