#pragma once

#include "platform/PrivacyPermissions.h"

namespace velm {

/// Linux keeps no per-application privacy database: file access is decided
/// by ownership and modes, so there is nothing to reset.
class UnavailablePrivacyPermissions final : public PrivacyPermissions {
public:
    ResetResult resetPrivacyPermission(const QString& service, const QString& applicationId) override;
};

} // namespace velm
