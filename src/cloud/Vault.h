#pragma once

#include "catalog/OrganizationPolicySource.h"
#include "cloud/OrganizationPolicy.h"
#include "util/Error.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace velm {

class SecureStore;
class UserDefaults;

/// The items the vault holds.
enum class VaultItemKind { accountKey, organization };

/// A failure of the secure store underneath.
class VaultError : public Error {
public:
    explicit VaultError(QString message) : m_message(std::move(message)) {}
    QString domain() const override { return QStringLiteral("VaultError"); }
    int code() const override { return 0; }
    QString localizedDescription() const override { return m_message; }

private:
    QString m_message;
};

/// The application's two secrets (the account key and the organisation
/// policy) over the platform's secure store, with a cache of values and of
/// items known to be absent. It fails closed: when the store is missing or
/// locked nothing is written anywhere else and readers see nothing.
///
/// The store answers asynchronously, so the synchronous readers serve the
/// cache alone; `load()` fills it once at start. Until then (or when the
/// store failed) they report no item, which every reader treats as "no
/// account key" and "no organisation". Synchronous readers: any thread.
/// Everything else: main thread only.
///
/// An organisation policy must not be lifted by a store that cannot be read:
/// once a policy was stored on this machine (a mark in the user defaults
/// says so), a policy that is not loaded, unreadable or damaged allows no
/// cloud models until it is read again or removed. A machine that never had
/// a policy is unaffected, so a locked keyring does not cut ordinary users off.
class Vault final : public OrganizationPolicySource {
public:
    /// The mark: true while this machine keeps an organisation policy.
    static constexpr auto kPolicyStoredKey = "organizationPolicyStored";

    Vault(SecureStore& store, UserDefaults& defaults);

    static QString itemName(VaultItemKind kind);

    /// Reads both items into the cache.
    QCoro::Task<void> load();

    /// Raw layer: throws VaultError for a store failure.
    QCoro::Task<std::optional<QString>> read(QString name);
    QCoro::Task<void> write(QString name, QString value);
    QCoro::Task<void> remove(QString name);

    /// Kind layer: failures are logged ("Vault get/set/remove <item> failed:
    /// <error>") and read as nothing or change nothing.
    QCoro::Task<std::optional<QString>> string(VaultItemKind kind);
    QCoro::Task<bool> setString(QString value, VaultItemKind kind);
    QCoro::Task<std::optional<OrganizationVaultData>> organizationPolicy();
    QCoro::Task<bool> setOrganizationPolicy(OrganizationVaultData policy);
    QCoro::Task<bool> removeItem(VaultItemKind kind);

    /// From the cache only. Any thread.
    std::optional<QString> cachedString(VaultItemKind kind) const;
    /// The cached policy; none when absent, not loaded or no longer decodable.
    std::optional<OrganizationVaultData> cachedOrganizationPolicy() const;
    /// A policy was stored on this machine but none can be read now (not
    /// loaded yet, the store failed, or the stored one is damaged): every
    /// policy gate stays closed. Any thread.
    bool organizationPolicyUnreadable() const;
    /// The policy's `cloudModelsEnabled`; false while the policy is unreadable.
    std::optional<bool> storedCloudModelsEnabled() const override;

private:
    static std::optional<OrganizationVaultData> decodePolicy(const QString& json, QString* error);
    /// Keeps the mark in step with what the store holds. Main thread.
    void markPolicyStored(bool stored);

    SecureStore& m_store;
    UserDefaults& m_defaults;
    bool m_policyStored = false; ///< The mark, guarded by m_mutex.
    mutable std::mutex m_mutex;
    /// Expires with the vault: a secure-store answer that comes after it
    /// (the store's jobs outlive it) ends its call without touching it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    QHash<QString, QString> m_values;
    QSet<QString> m_missing;
};

} // namespace velm
