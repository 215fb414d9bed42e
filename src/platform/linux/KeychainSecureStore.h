#pragma once

#include "platform/SecureStore.h"

namespace velm {

/// The system keychain through QtKeychain: the Secret Service (GNOME
/// Keyring, KeePassXC) or KWallet. Nothing falls back to a plain file.
class KeychainSecureStore final : public SecureStore {
public:
    /// `service` names the application's items in the keychain.
    explicit KeychainSecureStore(QString service = QStringLiteral("velmorandine"));

    QCoro::Task<SecureStoreRead> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString m_service;
};

} // namespace velm
