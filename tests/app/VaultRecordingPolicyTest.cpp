// The hourly retention clean-up and the organisation's policy: the root hands
// the clean-up the vault's policy, as the settings page reads it.
#include "app/VaultRecordingPolicy.h"
#include "cloud/Vault.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "database/RecordingRetention.h"
#include "history/MetaJsonFolderReader.h"
#include "platform/fake/InMemorySecureStore.h"
#include "support/TaskOutcome.h"
#include "support/TempDir.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

constexpr double kDay = 24 * 60 * 60;

TEST(VaultRecordingPolicy, TheOrganisationsRetentionBindsTheCleanUp)
{
    test::TempDir folder;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    InMemorySecureStore store;
    Vault vault{store, defaults};
    DatabaseManager database(folder.filePath(QStringLiteral("recordings.sqlite")));
    ASSERT_TRUE(database.open());
    RecordingRepository repository(database, nullptr);
    MetaJsonFolderReader reader;
    VaultRecordingPolicy policy(vault, [] { return QStringLiteral("ada@example.com"); });
    RecordingRetention retention(
        repository, reader, [&] { return folder.path(); }, &defaults, &policy);

    // No organisation: the user's choice (here none, keep forever).
    EXPECT_FALSE(policy.policy());
    EXPECT_FALSE(retention.effectiveRetentionDuration());

    OrganizationVaultData organisation;
    organisation.organization = {QStringLiteral("org-7"), QStringLiteral("Acme"), QStringLiteral("acme"), {}};
    organisation.syncStatsEnabled = true;
    organisation.recordingRetentionDuration = 30 * kDay;
    ASSERT_TRUE(test::waitForValue(vault.setOrganizationPolicy(organisation)));

    const std::optional<OrganizationRecordingPolicy> read = policy.policy();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->organizationId, QStringLiteral("org-7"));
    EXPECT_TRUE(read->syncStatsEnabled);
    EXPECT_EQ(policy.userEmail(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(retention.effectiveRetentionDuration(), 30 * kDay);
    // The organisation's retention wins over a longer one of the user's.
    defaults.setValue(QString::fromLatin1(RecordingRetention::kRetentionDurationKey), 90 * kDay);
    EXPECT_EQ(retention.effectiveRetentionDuration(), 30 * kDay);
}

} // namespace
