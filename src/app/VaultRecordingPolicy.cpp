/*
 * Copies the organisation's id, statistics switch and retention duration out of the vault's cached
 * data each time the policy is asked for, and gets the account's address through a callback.
 */
#include "app/VaultRecordingPolicy.h"

#include "cloud/Vault.h"

namespace velm {

VaultRecordingPolicy::VaultRecordingPolicy(const Vault& vault, std::function<QString()> userEmail)
    : m_vault(vault), m_userEmail(std::move(userEmail))
{
}

std::optional<OrganizationRecordingPolicy> VaultRecordingPolicy::policy() const
{
    const std::optional<OrganizationVaultData> cached = m_vault.cachedOrganizationPolicy();
    // Without cached organisation data there is no policy, not a default one.
    if (!cached)
        return std::nullopt;
    return OrganizationRecordingPolicy{cached->organization.id, cached->syncStatsEnabled,
                                       cached->recordingRetentionDuration};
}

QString VaultRecordingPolicy::userEmail() const
{
    return m_userEmail ? m_userEmail() : QString();
}

} // namespace velm
