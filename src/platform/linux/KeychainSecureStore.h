#pragma once

#include "platform/SecureStore.h"

namespace velm {

class UserDefaults;

/// The system keychain through QtKeychain: the Secret Service (GNOME
/// Keyring, KeePassXC) or KWallet. Nothing falls back to a plain file.
/// The keychain is opened only once a key was stored: its first use may
/// open the desktop's own set-up window (KWallet's first run), which a
/// launch with nothing stored must not bring up.
class KeychainSecureStore final : public SecureStore {
public:
    /// `service` names the application's items in the keychain. `ledger`
    /// keeps whether a key was ever stored through this store; until then a
    /// read answers "not found" without opening the keychain. A launch with
    /// defaults stored before the ledger existed asks the keychain. Null:
    /// every read asks it.
    explicit KeychainSecureStore(QString service = QStringLiteral("velmorandine"), UserDefaults* ledger = nullptr);

    /// The user default that says a key was stored.
    static constexpr auto kKeysStoredKey = "secureStoreHoldsKeys";

    QCoro::Task<SecureStoreRead> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    bool mayHoldKeys() const;

    QString m_service;
    UserDefaults* m_ledger;
};

} // namespace velm
