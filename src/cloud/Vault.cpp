/*
 * Keeps an in-memory copy of what the secure store answered, so that synchronous readers can be
 * served without waiting for it. read, write and remove wait for the store, then update the cache
 * under m_mutex and throw on failure; the methods that take a kind wrap them and turn errors into
 * log lines. A separate mark in the user defaults remembers that a policy was stored, which lets
 * the gate methods tell "no policy" from "policy not readable now". After each wait for the store,
 * the vault may be gone, so m_alive is checked before a member is touched.
 */
#include "cloud/Vault.h"

#include "cloud/APIManager.h"
#include "platform/SecureStore.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace velm {

// The mark is read here, before load() has asked the store, so a machine that keeps a policy has
// its gate closed from the first moment.
Vault::Vault(SecureStore& store, UserDefaults& defaults)
    : m_store(store), m_defaults(defaults), m_policyStored(defaults.boolValue(QString::fromLatin1(kPolicyStoredKey)))
{
}

void Vault::markPolicyStored(bool stored)
{
    {
        // The lock covers only the flag, which other threads read. The defaults are written after
        // it is released, and not at all when the mark already has the wanted value.
        std::lock_guard lock(m_mutex);
        if (m_policyStored == stored)
            return;
        m_policyStored = stored;
    }
    if (stored)
        m_defaults.setValue(QString::fromLatin1(kPolicyStoredKey), true);
    else
        m_defaults.remove(QString::fromLatin1(kPolicyStoredKey));
}

QString Vault::itemName(VaultItemKind kind)
{
    switch (kind) {
    case VaultItemKind::accountKey: return QString::fromLatin1(APIManager::kAccountKeyItem);
    case VaultItemKind::organization: return QStringLiteral("organization");
    }
    return {};
}

QCoro::Task<void> Vault::load()
{
    const std::weak_ptr<const bool> alive = m_alive;
    co_await string(VaultItemKind::accountKey);
    // string() swallows the error thrown when the vault closes during the wait, so this call has
    // to check for itself before it uses the vault again. An ordinary store failure does not stop
    // the second item from being read.
    if (alive.expired())
        co_return;
    co_await string(VaultItemKind::organization);
}

QCoro::Task<std::optional<QString>> Vault::read(QString name)
{
    {
        // Known values and known absences are both answered from memory. The block ends before the
        // wait, so the mutex is not held while the store works.
        std::lock_guard lock(m_mutex);
        if (const auto cached = m_values.constFind(name); cached != m_values.cend())
            co_return *cached;
        if (m_missing.contains(name))
            co_return std::nullopt;
    }
    const std::weak_ptr<const bool> alive = m_alive;
    const SecureStoreRead result = co_await m_store.read(name);
    if (alive.expired())
        throw VaultError(QStringLiteral("the vault closed before the secure store answered"));
    switch (result.status) {
    case SecureStoreRead::Status::found: {
        {
            // The inner block releases the mutex before markPolicyStored, which locks it again;
            // the mutex is not recursive, so calling it from inside the block would hang.
            std::lock_guard lock(m_mutex);
            m_values.insert(name, result.secret);
            m_missing.remove(name);
        }
        // A policy that reads well is one this machine keeps (also one
        // restored with the keyring from another machine).
        if (name == itemName(VaultItemKind::organization) && decodePolicy(result.secret, nullptr))
            markPolicyStored(true);
        co_return result.secret;
    }
    case SecureStoreRead::Status::notFound: {
        std::lock_guard lock(m_mutex);
        m_missing.insert(name);
        co_return std::nullopt;
    }
    // A failure is recorded neither as a value nor as an absence, so the next read asks the store
    // again.
    case SecureStoreRead::Status::failed: break;
    }
    throw VaultError(result.errorMessage.isEmpty() ? QStringLiteral("the secure store is unavailable")
                                                   : result.errorMessage);
}

QCoro::Task<void> Vault::write(QString name, QString value)
{
    const std::weak_ptr<const bool> alive = m_alive;
    const bool written = co_await m_store.write(name, value);
    if (alive.expired())
        throw VaultError(QStringLiteral("the vault closed before the secure store answered"));
    // The cache changes only after the store has accepted the item; after a refusal readers go on
    // seeing the earlier value.
    if (!written)
        throw VaultError(QStringLiteral("the secure store refused the item"));
    {
        std::lock_guard lock(m_mutex);
        m_values.insert(name, value);
        m_missing.remove(name);
    }
    if (name == itemName(VaultItemKind::organization))
        markPolicyStored(true);
}

QCoro::Task<void> Vault::remove(QString name)
{
    const std::weak_ptr<const bool> alive = m_alive;
    const bool removed = co_await m_store.remove(name);
    if (alive.expired())
        throw VaultError(QStringLiteral("the vault closed before the secure store answered"));
    if (!removed)
        throw VaultError(QStringLiteral("the secure store refused to remove the item"));
    {
        // The absence is recorded as well, so later reads answer none without asking the store,
        // and organizationPolicyUnreadable stops holding the gate closed.
        std::lock_guard lock(m_mutex);
        m_values.remove(name);
        m_missing.insert(name);
    }
    if (name == itemName(VaultItemKind::organization))
        markPolicyStored(false);
}

// None can mean absent or failed here; a caller that must tell the two apart has to use read().
QCoro::Task<std::optional<QString>> Vault::string(VaultItemKind kind)
{
    const QString name = itemName(kind);
    try {
        co_return co_await read(name);
    } catch (const VaultError& error) {
        // Uses only locals, because the error may be the one that reports the vault itself gone.
        logErrorMessage(QStringLiteral("Vault get ") + name + QStringLiteral(" failed: ") +
                        error.localizedDescription());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> Vault::setString(QString value, VaultItemKind kind)
{
    const QString name = itemName(kind);
    try {
        co_await write(name, value);
        co_return true;
    } catch (const VaultError& error) {
        logErrorMessage(QStringLiteral("Vault set ") + name + QStringLiteral(" failed: ") +
                        error.localizedDescription());
    }
    co_return false;
}

QCoro::Task<std::optional<OrganizationVaultData>> Vault::organizationPolicy()
{
    const std::optional<QString> json = co_await string(VaultItemKind::organization);
    if (!json)
        co_return std::nullopt;
    QString error;
    std::optional<OrganizationVaultData> policy = decodePolicy(*json, &error);
    if (!policy)
        logErrorMessage(QStringLiteral("Vault get organization failed: ") + error);
    co_return policy;
}

QCoro::Task<bool> Vault::setOrganizationPolicy(OrganizationVaultData policy)
{
    const QString json = QString::fromUtf8(QJsonDocument(policy.toJson()).toJson(QJsonDocument::Compact));
    co_return co_await setString(json, VaultItemKind::organization);
}

QCoro::Task<bool> Vault::removeItem(VaultItemKind kind)
{
    const QString name = itemName(kind);
    try {
        co_await remove(name);
        co_return true;
    } catch (const VaultError& error) {
        logErrorMessage(QStringLiteral("Vault remove ") + name + QStringLiteral(" failed: ") +
                        error.localizedDescription());
    }
    co_return false;
}

// None covers an item that is absent, not loaded yet or failed to load.
std::optional<QString> Vault::cachedString(VaultItemKind kind) const
{
    std::lock_guard lock(m_mutex);
    const auto cached = m_values.constFind(itemName(kind));
    if (cached == m_values.cend())
        return std::nullopt;
    return *cached;
}

std::optional<OrganizationVaultData> Vault::cachedOrganizationPolicy() const
{
    const std::optional<QString> json = cachedString(VaultItemKind::organization);
    if (!json)
        return std::nullopt;
    return decodePolicy(*json, nullptr);
}

bool Vault::organizationPolicyUnreadable() const
{
    const QString name = itemName(VaultItemKind::organization);
    std::optional<QString> json;
    {
        // The text is copied under the lock and decoded after it, which keeps the lock short. With
        // the mark set, the answer is true before load() finishes, false once the item is known to
        // be absent, and true again for a cached text that does not decode.
        std::lock_guard lock(m_mutex);
        // Known to be absent (removed, or not in the store): no policy to keep.
        if (!m_policyStored || m_missing.contains(name))
            return false;
        if (const auto cached = m_values.constFind(name); cached != m_values.cend())
            json = *cached;
    }
    return !json || !decodePolicy(*json, nullptr);
}

std::optional<bool> Vault::storedCloudModelsEnabled() const
{
    // A readable policy decides by itself; an unreadable one answers false; no value means that
    // there is no policy to apply.
    if (const auto policy = cachedOrganizationPolicy())
        return policy->cloudModelsEnabled;
    if (organizationPolicyUnreadable())
        return false;
    return std::nullopt;
}

std::optional<OrganizationVaultData> Vault::decodePolicy(const QString& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &parseError);
    // Text such as "[]" is valid JSON but still rejected, as the policy must be an object. The
    // error text is optional: the cache readers pass null and log nothing.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    std::optional<OrganizationVaultData> policy = OrganizationVaultData::fromJson(document.object());
    if (!policy && error)
        *error = QStringLiteral("a required member is missing or has the wrong type");
    return policy;
}

} // namespace velm
