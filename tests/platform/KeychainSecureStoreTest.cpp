/*
 * Checks the note that KeychainSecureStore keeps in UserDefaults about whether the keychain may
 * hold keys. The constructor settles the note from what the defaults already contain, a read or
 * remove without it is answered with no keychain present, and a write sets it early. In-memory
 * defaults keep the tests apart from each other.
 */
#include "platform/linux/KeychainSecureStore.h"
#include "util/UserDefaults.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace velm;

namespace {

TEST(KeychainSecureStore, ANewAccountReadsNothingWithoutOpeningTheKeychain)
{
    const QString noted = QString::fromLatin1(KeychainSecureStore::kKeysStoredKey);
    struct Case {
        const char* name;
        bool earlierDefaults; ///< A launch of an earlier version stored defaults.
        bool mayHoldKeys;
    };
    const Case cases[] = {
        {"a new account", false, false},
        {"defaults from before the ledger", true, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
        if (item.earlierDefaults)
            defaults.setValue(QStringLiteral("hasLaunchedBefore"), true);
        KeychainSecureStore store(QStringLiteral("velmorandine-test"), &defaults);
        // Constructing the store is enough to settle the note: empty defaults leave it false,
        // while defaults with content but no note turn it true, because keys may have been stored
        // earlier.
        EXPECT_EQ(defaults.boolValue(noted), item.mayHoldKeys);
        if (!item.mayHoldKeys) {
            // No keychain answers in a test: "not found" is the ledger's.
            const SecureStoreRead read = QCoro::waitFor(store.read(QStringLiteral("apiKey")));
            EXPECT_EQ(read.status, SecureStoreRead::Status::notFound);
            EXPECT_TRUE(QCoro::waitFor(store.remove(QStringLiteral("apiKey"))));
        }
    }
}

TEST(KeychainSecureStore, AStoredKeyIsNotedBeforeTheKeychainAnswers)
{
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    KeychainSecureStore store(QStringLiteral("velmorandine-test"), &defaults);
    ASSERT_FALSE(defaults.boolValue(QString::fromLatin1(KeychainSecureStore::kKeysStoredKey)));
    auto writing = store.write(QStringLiteral("apiKey"), QStringLiteral("secret"));
    // The write has not been awaited yet. Were the note set after the keychain's answer, a process
    // ending in between could leave a stored key that the next launch takes for absent.
    EXPECT_TRUE(defaults.boolValue(QString::fromLatin1(KeychainSecureStore::kKeysStoredKey)));
    // The task is finished while store and defaults still exist; its result is left unchecked,
    // since it depends on the keychain.
    QCoro::waitFor(std::move(writing));
}

} // namespace
