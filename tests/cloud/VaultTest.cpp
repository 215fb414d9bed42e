/*
 * Tests the vault as a cache in front of a secure store, and its rule for cloud models when the
 * organisation policy cannot be read. The store's read counter shows which answers came from
 * memory. A restart is played by building a second vault over the same store and defaults and
 * loading it, so whatever it knows must have been kept in one of those two. The last test destroys
 * a vault while its store still owes it answers.
 */
#include "CloudTestSupport.h"

#include "UtilTestHelpers.h"
#include "cloud/Vault.h"
#include "util/OneShotEvent.h"

#include <cstring>

using namespace velm;
using namespace velm::test;

namespace {

// Only the switch for cloud models varies; the tests compare the remaining values as fixed data.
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
    /// A new process over the same keyring and defaults, after its load.
    std::unique_ptr<Vault> restartedAndLoaded()
    {
        auto restarted = std::make_unique<Vault>(store, defaults);
        // The vault goes in as a parameter because the coroutine may be suspended after the lambda
        // object itself is gone.
        waitForValue([](Vault& loading) -> QCoro::Task<bool> {
            co_await loading.load();
            co_return true;
        }(*restarted));
        return restarted;
    }

    // The store and the defaults outlive the vault built on them, and restarted vaults in a test
    // share the same two objects.
    InMemorySecureStore store;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    Vault vault{store, defaults};
};

} // namespace

TEST_F(VaultTest, AbsentItemsAreRememberedAndAWriteIsServedFromTheCache)
{
    LogCapture logs;
    // The first read asks the store and finds nothing, and the second is answered from that
    // memory, so one store read is counted for two calls.
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::accountKey)));
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::accountKey)));
    EXPECT_EQ(store.readCount(), 1);
    // An absent item is a normal result and leaves no line in the log.
    EXPECT_TRUE(logs.linesContaining(QStringLiteral("Vault")).isEmpty());

    // The writes update the cache as well, so the reads that follow leave the read count at 1. The
    // second write replaces the first item instead of adding another.
    EXPECT_TRUE(waitForValue(vault.setString(QStringLiteral("key-1"), VaultItemKind::accountKey)));
    EXPECT_TRUE(waitForValue(vault.setString(QStringLiteral("key-2"), VaultItemKind::accountKey)));
    EXPECT_EQ(waitForValue(vault.string(VaultItemKind::accountKey)), QStringLiteral("key-2"));
    EXPECT_EQ(vault.cachedString(VaultItemKind::accountKey), QStringLiteral("key-2"));
    EXPECT_EQ(store.readCount(), 1);
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().value(QStringLiteral("accountKey")), QStringLiteral("key-2"));

    EXPECT_TRUE(waitForValue(vault.removeItem(VaultItemKind::accountKey)));
    EXPECT_TRUE(waitForValue(vault.removeItem(VaultItemKind::accountKey))); // nothing there: still fine
    // After the removal the vault knows that the item is absent, so even this read does not reach
    // the store.
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::accountKey)));
    EXPECT_EQ(store.readCount(), 1);
}

TEST_F(VaultTest, PolicyRoundTripsAndFeedsTheSynchronousReaders)
{
    // There are three states: no value means no policy is known, while true and false are what a
    // policy says.
    EXPECT_EQ(vault.storedCloudModelsEnabled(), std::nullopt);
    ASSERT_TRUE(waitForValue(vault.setOrganizationPolicy(samplePolicy(false))));
    const auto policy = waitForValue(vault.organizationPolicy());
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->organization.name, QStringLiteral("Acme"));
    EXPECT_EQ(policy->recordingRetentionDuration, 86400);
    EXPECT_EQ(vault.storedCloudModelsEnabled(), false);
    EXPECT_FALSE(cloudModelsAllowed(&vault));

    // A fresh vault over the same store serves nothing until it has loaded;
    // as this machine keeps a policy, it allows no cloud models meanwhile.
    Vault restarted(store, defaults);
    // The answer is already false before anything has been loaded, which differs from the empty
    // value a machine without a policy gives.
    EXPECT_EQ(restarted.storedCloudModelsEnabled(), false);
    waitForValue([&]() -> QCoro::Task<bool> {
        co_await restarted.load();
        co_return true;
    }());
    EXPECT_EQ(restarted.storedCloudModelsEnabled(), false);
}

TEST_F(VaultTest, APolicyThatNoLongerDecodesReadsAsNoOrganisation)
{
    // The item is put straight into the store, past the vault, and lacks required members. As this
    // vault never kept a policy itself, the outcome is no organisation rather than a block on
    // cloud models.
    store.setItem(QStringLiteral("organization"), QStringLiteral(R"({"organization":{"id":"o"}})"));
    LogCapture logs;
    EXPECT_FALSE(waitForValue(vault.organizationPolicy()));
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Vault get organization failed: ")).size(), 1);
    EXPECT_EQ(vault.storedCloudModelsEnabled(), std::nullopt);
}

TEST_F(VaultTest, AKeptPolicyThatCannotBeReadAllowsNoCloudModelsUntilReadAgain)
{
    // The organisation allows cloud models: only an unreadable policy says no.
    ASSERT_TRUE(waitForValue(vault.setOrganizationPolicy(samplePolicy(true))));
    ASSERT_TRUE(cloudModelsAllowed(&vault));
    // The text as the vault wrote it is kept, so that a damaged item can be replaced by the good
    // one later.
    const QString stored = store.items().value(QStringLiteral("organization"));

    struct Case {
        const char* name;
        bool failing;
        QString item;
    };
    // The first case has a good item in a store that fails; the other two have a store that
    // answers with an item that does not decode. All three must lead to the same refusal.
    const Case cases[] = {
        {"locked keyring", true, stored},
        {"damaged JSON", false, QStringLiteral("{\"organization\":")},
        {"a required member missing", false, QStringLiteral(R"({"organization":{"id":"o"}})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setItem(QStringLiteral("organization"), c.item);
        store.setFailing(c.failing);
        // Each case needs a new vault, because the one that wrote the policy still holds it in
        // memory.
        const auto restarted = restartedAndLoaded();
        EXPECT_TRUE(restarted->organizationPolicyUnreadable());
        // Here false stands for an unreadable policy, although the policy itself allows cloud
        // models.
        EXPECT_EQ(restarted->storedCloudModelsEnabled(), false);
        EXPECT_FALSE(cloudModelsAllowed(restarted.get()));
    }

    // Read again once the keyring answers: the policy decides again.
    store.setFailing(false);
    store.setItem(QStringLiteral("organization"), stored);
    const auto recovered = restartedAndLoaded();
    EXPECT_FALSE(recovered->organizationPolicyUnreadable());
    EXPECT_TRUE(cloudModelsAllowed(recovered.get()));

    // Leaving the organisation removes the policy and the mark with it.
    ASSERT_TRUE(waitForValue(recovered->removeItem(VaultItemKind::organization)));
    // With the store failing again, only the mark could make the vault refuse. The empty value
    // shows that the mark went away with the policy.
    store.setFailing(true);
    const auto afterLeaving = restartedAndLoaded();
    EXPECT_EQ(afterLeaving->storedCloudModelsEnabled(), std::nullopt);
    EXPECT_TRUE(cloudModelsAllowed(afterLeaving.get()));
}

TEST_F(VaultTest, AMachineThatNeverKeptAPolicyIsNotCutOffByALockedKeyring)
{
    // The same two kinds of trouble as in the test before, but no policy was ever written through
    // a vault here, so neither may block cloud models.
    for (const bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "locked keyring" : "damaged item written by something else");
        store.setFailing(failing);
        if (!failing)
            store.setItem(QStringLiteral("organization"), QStringLiteral("not json"));
        const auto restarted = restartedAndLoaded();
        EXPECT_FALSE(restarted->organizationPolicyUnreadable());
        EXPECT_EQ(restarted->storedCloudModelsEnabled(), std::nullopt);
        EXPECT_TRUE(cloudModelsAllowed(restarted.get()));
    }
}

TEST_F(VaultTest, WithTheStoreMissingNothingIsKeptAndEveryReadAsksAgain)
{
    store.setFailing(true);
    LogCapture logs;
    // Both reads fail and both reach the store, so an item can still be found once the store
    // recovers.
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::organization)));
    EXPECT_FALSE(waitForValue(vault.string(VaultItemKind::organization)));
    EXPECT_EQ(store.readCount(), 2); // a failure is not remembered as "absent"
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Vault get organization failed: store unavailable")).size(), 2);

    // Fails closed: the secret is neither stored nor kept in memory for readers.
    EXPECT_FALSE(waitForValue(vault.setString(QStringLiteral("secret-key"), VaultItemKind::accountKey)));
    EXPECT_FALSE(vault.cachedString(VaultItemKind::accountKey));
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Vault set accountKey failed: ")).size(), 1);
    // The failed write is logged by the name of the item, and no line may contain the value.
    for (const QString& line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("secret-key")));

    // A removal that fails keeps what readers saw.
    store.setFailing(false);
    // The store has to work for this write, so that there is a cached value for the failing
    // removal to leave in place.
    ASSERT_TRUE(waitForValue(vault.setString(QStringLiteral("k"), VaultItemKind::accountKey)));
    store.setFailing(true);
    EXPECT_FALSE(waitForValue(vault.removeItem(VaultItemKind::accountKey)));
    EXPECT_EQ(vault.cachedString(VaultItemKind::accountKey), QStringLiteral("k"));
}

namespace {

/// A secure store that answers only when told, as a keyring that is slow
/// to unlock does; its answers may come after the vault that asked is gone.
class LateSecureStore final : public SecureStore {
public:
    // The coroutine stops at the event before it builds its answer, so the call hands back a task
    // that is still unfinished.
    QCoro::Task<SecureStoreRead> read(QString) override
    {
        co_await m_answer.wait();
        co_return SecureStoreRead{SecureStoreRead::Status::found, QStringLiteral("late secret"), {}};
    }
    QCoro::Task<bool> write(QString, QString) override
    {
        co_await m_answer.wait();
        co_return true;
    }
    QCoro::Task<bool> remove(QString) override
    {
        co_await m_answer.wait();
        co_return true;
    }
    void answer() { m_answer.set(); }

private:
    // The calls all wait on this one event, so a single answer releases whatever is pending, in
    // any of the three methods.
    OneShotEvent m_answer;
};

} // namespace

TEST(Vault, AnAnswerThatComesAfterTheVaultIsGoneTouchesNothing)
{
    LateSecureStore store;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    // Both flags start as the opposite of what is expected at the end, so a coroutine that never
    // finished would fail the test too.
    bool loaded = false;
    bool wrote = true;
    void* memory = nullptr;
    {
        // The vault lives on the heap so that its lifetime and its memory can be ended separately.
        auto vault = std::make_unique<Vault>(store, defaults);
        // The launch's load and a write are still waiting when the root goes.
        [](Vault& v, bool& done) -> QCoro::Task<void> {
            co_await v.load();
            done = true;
        }(*vault, loaded);
        [](Vault& v, bool& result) -> QCoro::Task<void> {
            result = co_await v.setString(QStringLiteral("key"), VaultItemKind::accountKey);
        }(*vault, wrote);
        // Gone, and its memory written over as its next user would.
        Vault* raw = vault.release();
        // Calling the destructor by hand ends the object but keeps its block allocated. It can
        // therefore be written over legally and is given back at the end with operator delete,
        // which matches the allocation.
        raw->~Vault();
        memory = raw;
        // With the old bytes gone, a late access to a member would work on the fill pattern
        // instead of on values that still look right.
        std::memset(memory, 0xA5, sizeof(Vault));
    }
    // Resumes the waiting load and write, now that the vault is gone. Both must end by themselves:
    // the load completes, and the write reports false.
    store.answer();
    EXPECT_TRUE(loaded) << "the load ends, without the vault";
    EXPECT_FALSE(wrote) << "a write the vault cannot record is not reported as done";
    ::operator delete(memory);
}
