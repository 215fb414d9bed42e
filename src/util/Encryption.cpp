/*
 * Encrypts and decrypts strings under keys derived from text, with OpenSSL functions reached
 * through CryptoLibrary. encryptString derives a key, draws a nonce, lets seal() lay out nonce,
 * ciphertext and tag in one buffer and encodes it as Base64; decryptString goes the same way back
 * through open(). Both helpers give a failure as a reason text, which the string functions log and
 * the aesGcm functions drop. A change to the key derivation or the byte layout makes data sealed
 * earlier unreadable.
 */
#include "util/Encryption.h"

#include "util/CryptoLibrary.h"
#include "util/Logger.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <memory>

namespace velm {

namespace {

constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeySize = 32;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&::EVP_CIPHER_CTX_free)>;

auto bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

auto bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

QString openSslReason()
{
    const CryptoLibrary& crypto = CryptoLibrary::get();
    // Takes the oldest entry of this thread's error queue; the rest is then dropped so that a
    // later failure does not report a stale reason.
    const unsigned long code = crypto.ERR_get_error();
    crypto.ERR_clear_error();
    if (code == 0)
        return QStringLiteral("unknown error");
    char text[256];
    crypto.ERR_error_string_n(code, text, sizeof text);
    return QString::fromUtf8(text);
}

/// The last `count` grapheme clusters (the whole text when shorter).
QString lastCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // Reaching position 0, or finding no boundary (-1), means the text has at most `count`
    // characters: for "abc" and 8 the third step gives 0 and the whole text is returned.
    for (int i = 0; i < count; ++i) {
        if (finder.toPreviousBoundary() <= 0)
            return text;
    }
    return text.mid(finder.position());
}

std::optional<QByteArray> seal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext,
                               QString* reason)
{
    const CryptoLibrary& crypto = CryptoLibrary::get();
    // OpenSSL gets the key and the nonce as bare pointers, so a shorter array would be read past
    // its end.
    if (key.size() != kKeySize || nonce.size() != kNonceSize) {
        *reason = QStringLiteral("incorrect key or nonce size");
        return std::nullopt;
    }
    CipherContext context(crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
    QByteArray combined = nonce;
    // GCM does not pad, so 5 bytes of plaintext need 12 + 5 + 16 = 33 bytes, with the ciphertext
    // at byte 12 and the tag at byte 17.
    combined.resize(kNonceSize + plaintext.size() + kTagSize);
    unsigned char* out = bytes(combined) + kNonceSize;
    int length = 0;
    int finalLength = 0;
    // The cipher is chosen first, then the nonce length, then key and nonce are set; the tag can
    // be fetched only after the final call. The chain stops at the first step that fails.
    const bool ok =
        context && crypto.EVP_EncryptInit_ex(context.get(), crypto.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        crypto.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        crypto.EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1 &&
        crypto.EVP_EncryptUpdate(context.get(), out, &length, bytes(plaintext), int(plaintext.size())) == 1 &&
        crypto.EVP_EncryptFinal_ex(context.get(), out + length, &finalLength) == 1 &&
        crypto.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + plaintext.size()) == 1;
    if (!ok) {
        *reason = openSslReason();
        return std::nullopt;
    }
    return combined;
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& combined, QString* reason)
{
    const CryptoLibrary& crypto = CryptoLibrary::get();
    // 28 bytes is the shortest valid input: nonce and tag around an empty ciphertext.
    if (key.size() != kKeySize || combined.size() < kNonceSize + kTagSize) {
        *reason = QStringLiteral("sealed data is too short");
        return std::nullopt;
    }
    const qsizetype cipherSize = combined.size() - kNonceSize - kTagSize;
    const QByteArray nonce = combined.left(kNonceSize);
    const QByteArray cipher = combined.mid(kNonceSize, cipherSize);
    QByteArray tag = combined.right(kTagSize);
    QByteArray plaintext(cipherSize, Qt::Uninitialized);
    CipherContext context(crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    const bool ready =
        context && crypto.EVP_DecryptInit_ex(context.get(), crypto.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        crypto.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        crypto.EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1 &&
        crypto.EVP_DecryptUpdate(context.get(), bytes(plaintext), &length, bytes(cipher), int(cipherSize)) == 1 &&
        crypto.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytes(tag)) == 1;
    if (!ready) {
        *reason = openSslReason();
        return std::nullopt;
    }
    // The tag is compared only here, when the plaintext is already in the buffer; on a mismatch
    // the buffer is dropped and never returned. The error queue is cleared because this branch
    // does not read it.
    if (crypto.EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + length, &finalLength) != 1) {
        crypto.ERR_clear_error();
        *reason = QStringLiteral("authentication failure");
        return std::nullopt;
    }
    return plaintext;
}

} // namespace

QByteArray sha256(const QByteArray& data)
{
    const CryptoLibrary& crypto = CryptoLibrary::get();
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int size = 0;
    crypto.EVP_Digest(data.constData(), size_t(data.size()), bytes(digest), &size, crypto.EVP_sha256(), nullptr);
    return digest;
}

QByteArray hkdfSha256(const QByteArray& inputKey, const QByteArray& salt, const QByteArray& info, int length)
{
    const CryptoLibrary& crypto = CryptoLibrary::get();
    // A failed fetch gives a null kdf and then a null context, which the check before the
    // derivation catches.
    std::unique_ptr<EVP_KDF, decltype(&::EVP_KDF_free)> kdf(crypto.EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr),
                                                            crypto.EVP_KDF_free);
    std::unique_ptr<EVP_KDF_CTX, decltype(&::EVP_KDF_CTX_free)> context(
        kdf ? crypto.EVP_KDF_CTX_new(kdf.get()) : nullptr, crypto.EVP_KDF_CTX_free);
    QByteArray key(length, Qt::Uninitialized);
    // OpenSSL reads these buffers only; its parameter API is not const-correct.
    char digestName[] = "SHA256";
    QByteArray saltCopy = salt;
    QByteArray keyCopy = inputKey;
    QByteArray infoCopy = info;
    const OSSL_PARAM params[] = {
        crypto.OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0),
        crypto.OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, keyCopy.data(), size_t(keyCopy.size())),
        crypto.OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        crypto.OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size())),
        crypto.OSSL_PARAM_construct_end(),
    };
    // qFatal ends the process, so callers never receive a buffer that was not derived.
    if (!context || crypto.EVP_KDF_derive(context.get(), bytes(key), size_t(length), params) != 1)
        qFatal("HKDF-SHA256 is not available: %s", qPrintable(openSslReason()));
    return key;
}

std::optional<QByteArray> aesGcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext)
{
    QString reason;
    return seal(key, nonce, plaintext, &reason);
}

std::optional<QByteArray> aesGcmOpen(const QByteArray& key, const QByteArray& combined)
{
    QString reason;
    return open(key, combined, &reason);
}

QByteArray deriveSymmetricKey(const QString& keyMaterial)
{
    // The salt comes from the material itself, so nothing has to be stored beside the ciphertext
    // to derive the key again.
    const QByteArray salt = sha256(lastCharacters(keyMaterial, 8).toUtf8());
    return hkdfSha256(keyMaterial.toUtf8(), salt, QByteArray(), kKeySize);
}

std::optional<QString> encryptString(const QString& plaintext, const QString& keyMaterial)
{
    const CryptoLibrary& crypto = CryptoLibrary::get();
    const QByteArray key = deriveSymmetricKey(keyMaterial);
    // The same material gives the same key each time, and GCM breaks when a nonce repeats under
    // one key, so each call draws a new one. It travels in front of the ciphertext, where open()
    // reads it.
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (crypto.RAND_bytes(bytes(nonce), kNonceSize) != 1) {
        logErrorMessage("Encryption failed: " + openSslReason());
        return std::nullopt;
    }
    QString reason;
    const auto combined = seal(key, nonce, plaintext.toUtf8(), &reason);
    if (!combined) {
        logErrorMessage("Encryption failed: " + reason);
        return std::nullopt;
    }
    return QString::fromLatin1(combined->toBase64());
}

std::optional<QString> decryptString(const QString& sealed, const QString& keyMaterial)
{
    const QByteArray key = deriveSymmetricKey(keyMaterial);
    // The strict option refuses foreign characters instead of skipping them, so damaged text is
    // reported here and not as an authentication failure.
    const auto decoded = QByteArray::fromBase64Encoding(sealed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        logErrorMessage("Decryption failed: the text is not valid Base64");
        return std::nullopt;
    }
    QString reason;
    const auto opened = open(key, *decoded, &reason);
    if (!opened) {
        logErrorMessage("Decryption failed: " + reason);
        return std::nullopt;
    }
    // Stateless makes a sequence cut off at the end an error instead of a wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*opened);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace velm
