/*
 * Signs messages with HMAC-SHA256 under a key shared by the whole process. requestSigningKey()
 * only picks between the stored and the built-in key; setRequestSigningKey() puts a key in the
 * slot that hmacSignature() reads on each call, so a changed setting has no effect on signatures
 * until it is set there too.
 */
#include "util/RequestSigner.h"

#include "util/Atomic.h"
#include "util/CryptoLibrary.h"
#include "util/Identifiers.h"
#include "util/UserDefaults.h"

#include <optional>

namespace velm {

namespace {

// Kept masked so the key does not show up as plain text in the binary.
constexpr unsigned char kMask = 0x5c;
constexpr unsigned char kMaskedKey[] = {
    0x64, 0x64, 0x38, 0x3f, 0x3a, 0x6b, 0x3d, 0x3f, 0x71, 0x3e, 0x3a, 0x64, 0x64, 0x71, 0x68, 0x69, 0x3a, 0x6e,
    0x71, 0x3e, 0x6d, 0x3a, 0x69, 0x71, 0x6c, 0x6f, 0x64, 0x64, 0x3d, 0x6b, 0x6c, 0x38, 0x3f, 0x6e, 0x68, 0x6b,
};

// No value means that no key was set yet. An empty string set here counts as a key and does not
// bring back the built-in one.
Atomic<std::optional<QString>>& configuredKey()
{
    static Atomic<std::optional<QString>> key;
    return key;
}

} // namespace

QString hmacSha256Hex(const QByteArray& key, const QByteArray& message)
{
    const CryptoLibrary& crypto = CryptoLibrary::get();
    unsigned char digest[EVP_MAX_MD_SIZE];
    // HMAC stores the digest length here: 32 bytes for SHA-256, which become 64 hex digits.
    unsigned int size = 0;
    crypto.HMAC(crypto.EVP_sha256(), key.constData(), int(key.size()),
                reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()), digest, &size);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex());
}

QString builtInRequestSigningKey()
{
    static const QString key =
        decodeXORBytes(QByteArray(reinterpret_cast<const char*>(kMaskedKey), sizeof kMaskedKey), kMask);
    return key;
}

QString requestSigningKey(const UserDefaults& defaults)
{
    const QString stored = defaults.stringValue(QString::fromLatin1(kRequestSigningKeyDefaultsKey));
    return stored.isEmpty() ? builtInRequestSigningKey() : stored;
}

void setRequestSigningKey(const QString& key)
{
    configuredKey().set(key);
}

QString hmacSignature(const QByteArray& message)
{
    const std::optional<QString> key = configuredKey().get();
    return hmacSha256Hex((key ? *key : builtInRequestSigningKey()).toUtf8(), message);
}

} // namespace velm
