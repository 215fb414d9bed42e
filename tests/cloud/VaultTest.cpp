#include "CloudTestSupport.h"

#include "UtilTestHelpers.h"
#include "cloud/Vault.h"

using namespace velm;
using namespace velm::test;

namespace {

OrganizationVaultData samplePolicy(bool cloudModels)
{
    OrganizationVaultData policy;
    policy.organization = {QStringLiteral("org-1"), QStringLiteral("Acme"), QStringLiteral("acme"), std::nullopt};
    policy.cloudModelsEnabled = cloudModels;
    policy.recordingRetentionDuration = 86400;
    return policy;
}

class VaultTest : public ::testing::Test {
protected:
    InMemorySecureStore store;
    Vault vault{store};
};

} // namespace

TEST_F(VaultTest, AbsentItemsAreRememberedAndAWriteIsServedFromTheCache)
{
    LogCapture logs;
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::accountKey)));
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::accountKey)));
    EXPECT_EQ(store.readCount(), 1);
    EXPECT_TRUE(logs.linesContaining(QStringLiteral("Vault")).isEmpty());

    EXPECT_TRUE(waitForValue(vault.setString(QStringLiteral("key-1"), VaultItemKind::accountKey)));
    EXPECT_TRUE(waitForValue(vault.setString(QStringLiteral("key-2"), VaultItemKind::accountKey)));
    EXPECT_EQ(waitForValue(vault.string(VaultItemKind::accountKey)), QStringLiteral("key-2"));
    EXPECT_EQ(vault.cachedString(VaultItemKind::accountKey), QStringLiteral("key-2"));
    EXPECT_EQ(store.readCount(), 1);
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().value(QStringLiteral("accountKey")), QStringLiteral("key-2"));

    EXPECT_TRUE(waitForValue(vault.removeItem(VaultItemKind::accountKey)));
    EXPECT_TRUE(waitForValue(vault.removeItem(VaultItemKind::accountKey))); // nothing there: still fine
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::accountKey)));
    EXPECT_EQ(store.readCount(), 1);
}

TEST_F(VaultTest, PolicyRoundTripsAndFeedsTheSynchronousReaders)
{
    EXPECT_EQ(vault.storedCloudModelsEnabled(), std::nullopt);
    ASSERT_TRUE(waitForValue(vault.setOrganizationPolicy(samplePolicy(false))));
    const auto policy = waitForValue(vault.organizationPolicy());
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->organization.name, QStringLiteral("Acme"));
    EXPECT_EQ(policy->recordingRetentionDuration, 86400);
    EXPECT_EQ(vault.storedCloudModelsEnabled(), false);
    EXPECT_FALSE(cloudModelsAllowed(&vault));

    // A fresh vault over the same store knows nothing until it has loaded.
    Vault restarted(store);
    EXPECT_EQ(restarted.storedCloudModelsEnabled(), std::nullopt);
    waitForValue([&]() -> QCoro::Task<bool> {
        co_await restarted.load();
        co_return true;
    }());
    EXPECT_EQ(restarted.storedCloudModelsEnabled(), false);
}

TEST_F(VaultTest, APolicyThatNoLongerDecodesReadsAsNoOrganisation)
{
    store.setItem(QStringLiteral("organization"), QStringLiteral(R"({"organization":{"id":"o"}})"));
    LogCapture logs;
    EXPECT_FALSE(waitForValue(vault.organizationPolicy()));
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Vault get organization failed: ")).size(), 1);
    EXPECT_EQ(vault.storedCloudModelsEnabled(), std::nullopt);
}

TEST_F(VaultTest, WithTheStoreMissingNothingIsKeptAndEveryReadAsksAgain)
{
    store.setFailing(true);
    LogCapture logs;
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::organization)));
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::organization)));
    EXPECT_EQ(store.readCount(), 2); // a failure is not remembered as "absent"
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Vault get organization failed: store unavailable")).size(), 2);

    // Fails closed: the secret is neither stored nor kept in memory for readers.
    EXPECT_FALSE(waitForValue(vault.setString(QStringLiteral("secret-key"), VaultItemKind::accountKey)));
    EXPECT_FALSE(vault.cachedString(VaultItemKind::accountKey));
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Vault set accountKey failed: ")).size(), 1);
    for (const QString& line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("secret-key")));

    // A removal that fails keeps what readers saw.
    store.setFailing(false);
    ASSERT_TRUE(waitForValue(vault.setString(QStringLiteral("k"), VaultItemKind::accountKey)));
    store.setFailing(true);
    EXPECT_FALSE(waitForValue(vault.removeItem(VaultItemKind::accountKey)));
    EXPECT_EQ(vault.cachedString(VaultItemKind::accountKey), QStringLiteral("k"));
}
