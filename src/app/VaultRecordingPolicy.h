#pragma once

#include "database/RecordingStorePorts.h"

#include <functional>

namespace velm {

class Vault;

/// The organisation's recording policy as the vault's cache holds it, for
/// the recording store (retention, statistics): the same policy the
/// settings page shows. Any thread, as the vault's cache is.
class VaultRecordingPolicy final : public RecordingPolicySource {
public:
    /// `userEmail`: the account's address; empty when not given.
    explicit VaultRecordingPolicy(const Vault& vault, std::function<QString()> userEmail = {});

    std::optional<OrganizationRecordingPolicy> policy() const override;
    QString userEmail() const override;

private:
    const Vault& m_vault;
    std::function<QString()> m_userEmail;
};

} // namespace velm
