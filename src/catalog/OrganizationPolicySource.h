#pragma once

#include <optional>

namespace velm {

/// Reads the organisation policy stored on this machine. Implemented by the
/// account services; tests use a fake.
class OrganizationPolicySource {
public:
    virtual ~OrganizationPolicySource() = default;
    /// The stored policy's `cloudModelsEnabled`; none when no policy is
    /// stored or it cannot be read. Read afresh at every call, never cached
    /// by callers. Main thread only.
    virtual std::optional<bool> storedCloudModelsEnabled() const = 0;
};

/// Cloud models are allowed unless a stored policy turns them off.
inline bool cloudModelsAllowed(const OrganizationPolicySource* source)
{
    if (!source)
        return true;
    return source->storedCloudModelsEnabled().value_or(true);
}

} // namespace velm
