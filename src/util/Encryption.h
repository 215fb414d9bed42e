#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velm {

/// SHA-256 digest (32 bytes). Any thread.
QByteArray sha256(const QByteArray& data);

/// HKDF with SHA-256 (RFC 5869). Any thread.
QByteArray hkdfSha256(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info, int length);

/// AES-256-GCM without additional data. The combined form is the 12-byte
/// nonce, the ciphertext and the 16-byte tag. Any thread.
std::optional<QByteArray> aesGcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext);
/// Verifies the tag; none when the key, the length or the tag is wrong.
std::optional<QByteArray> aesGcmOpen(const QByteArray& key, const QByteArray& combined);

/// The 256-bit key for stored and synced secrets: HKDF-SHA256 over the UTF-8
/// key material, salted with the SHA-256 of its last 8 user-perceived
/// characters, empty info. Installations on other machines derive the same
/// key from the same material. Any thread.
QByteArray deriveSymmetricKey(const QString& keyMaterial);

/// Base64 of the AES-GCM combined form of the UTF-8 plaintext under a fresh
/// random nonce; none after logging a failure. Any thread.
std::optional<QString> encryptString(const QString& plaintext, const QString& keyMaterial);

/// The inverse of encryptString: none after logging "Decryption failed: "
/// for text that is not Base64, too short or fails authentication; none
/// without a log line for opened bytes that are not UTF-8. Any thread.
std::optional<QString> decryptString(const QString& sealed, const QString& keyMaterial);

} // namespace velm
