/*
 * Checks hashing, key derivation, sealing, request signing and identifier helpers against fixed
 * vectors and by round trips. The Crypto tests pin the byte-level primitives, and the Encryption
 * tests then exercise the string layer, where text and key material go in and Base64 comes out.
 * Failures are expected as an empty optional with a log line, which LogCapture collects. The
 * signing test changes a key that hmacSignature picks up without being passed it, so it has to put
 * the built-in key back before it ends.
 */
#include "util/Encryption.h"
#include "util/Identifiers.h"
#include "util/RequestSigner.h"
#include "util/UserDefaults.h"

#include "UtilTestHelpers.h"

#include <gtest/gtest.h>

using namespace velm;
using velm::test::LogCapture;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typing slip in a vector shows
// up as a failed comparison and not as a parse error.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(Crypto, HkdfMatchesRfc5869)
{
    struct Case {
        const char* name;
        QByteArray ikm, salt, info;
        const char* okm;
    };
    // The 42 output bytes are more than one 32-byte SHA-256 block, so the expand step must run
    // twice and cut the second block to 10 bytes. The second case covers an absent salt and info.
    const Case cases[] = {
        {"case 1", QByteArray(22, '\x0b'), hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"),
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"case 3 (no salt, no info)", QByteArray(22, '\x0b'), {}, {},
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hkdfSha256(c.ikm, c.salt, c.info, 42).toHex(), QByteArray(c.okm)) << c.name;
}

TEST(Crypto, Sha256AndHmacVectors)
{
    EXPECT_EQ(sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // An empty key and an empty message are valid HMAC input and still give a full digest of 64
    // hex digits.
    EXPECT_EQ(hmacSha256Hex({}, {}), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(Crypto, AesGcmVectorsAndTamperedDataRejected)
{
    struct Case {
        QByteArray key, nonce, plaintext;
        const char* combinedTail; // ciphertext then tag
    };
    // An empty plaintext leaves only the 16-byte tag in the tail. A plaintext of 16 bytes gives 16
    // bytes of ciphertext plus the tag, so 64 hex digits.
    const Case cases[] = {
        {QByteArray(32, 0), QByteArray(12, 0), {}, "530f8afbc74536b9a963b4f1c4cb738b"},
        {QByteArray(32, 0), QByteArray(12, 0), QByteArray(16, 0),
         "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        {hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308"), hex("cafebabefacedbaddecaf888"),
         hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5a"
             "a0de657ba637b391aafd255"),
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba"
         "7a0abcc9f662898015adb094dac5d93471bdec1a502270e3cc6c"},
    };
    for (const Case& c : cases) {
        const auto combined = aesGcmSeal(c.key, c.nonce, c.plaintext);
        // Has to stop the test here, because the lines below dereference the optional.
        ASSERT_TRUE(combined);
        // The sealed form is nonce, ciphertext and tag in that order, so aesGcmOpen needs only the
        // key and this one array.
        EXPECT_EQ(*combined, c.nonce + hex(c.combinedTail));
        EXPECT_EQ(aesGcmOpen(c.key, *combined), c.plaintext);
        // Flips one bit at the start, middle and end. With the 16-byte plaintext the array has 12
        // + 16 + 16 = 44 bytes, so position 0 lies in the nonce, 22 in the ciphertext and 43 in
        // the tag. Each change must make opening fail as a whole, without partial plaintext.
        for (const qsizetype position : {qsizetype(0), combined->size() / 2, combined->size() - 1}) {
            QByteArray tampered = *combined;
            tampered[position] = char(tampered[position] ^ 0x01);
            EXPECT_EQ(aesGcmOpen(c.key, tampered), std::nullopt) << position;
        }
    }
}

TEST(Encryption, ReadsTextSealedByAnotherInstallation)
{
    // Sealed elsewhere with the same scheme; the key material ends in a flag
    // and a combining accent, so the salt counts whole characters.
    const QString material = QStringLiteral("account-secret-\U0001F1E9\U0001F1EAe\u0301xyz12");
    // The 64 hex digits are a 32-byte key, the length AES-256 takes. Changing the derivation in
    // any way would make text that was sealed earlier unreadable.
    EXPECT_EQ(deriveSymmetricKey(material).toHex(), "a973f858ae4487ccf6e837faba7298d89b040da97b7e9cc806f693246cfa9c71");
    EXPECT_EQ(deriveSymmetricKey(QStringLiteral("abc")).toHex(),
              "42a5f8a93c772e6d989085786b04b19b00dde86bab99d1bb34317185db23585d");
    // Only decryption can be compared with a fixed text, since encryptString gives a different
    // result on each call.
    EXPECT_EQ(decryptString(QStringLiteral("AAECAwQFBgcICQoLdKLz04nJ6B8ls4F5a8l3nY9zgCC2VttWjEKPIfVKZNpBJw0="), material),
              QStringLiteral("sk-live \U0001F511 secret"));
}

TEST(Encryption, RoundTripsWithFreshNonces)
{
    const QString material = QStringLiteral("material-1234567890");
    for (const QString& text : {QString(), QStringLiteral("sk-abc"), QStringLiteral("Grüße \U0001F600")}) {
        const auto first = encryptString(text, material);
        const auto second = encryptString(text, material);
        ASSERT_TRUE(first && second);
        // The same text and material must not give the same output twice, because reusing a nonce
        // under one key breaks AES-GCM.
        EXPECT_NE(*first, *second);
        // The overhead is a 12-byte nonce plus a 16-byte tag, and the text counts in UTF-8 bytes.
        // The greeting has 8 bytes up to and including the space and the emoji 4, so 28 + 12 = 40.
        EXPECT_EQ(QByteArray::fromBase64(first->toLatin1()).size(), 28 + text.toUtf8().size());
        EXPECT_EQ(decryptString(*first, material), text);
        EXPECT_EQ(decryptString(*second, material), text);
    }
    // Empty text is sealed like any other: 28 bytes fill ten Base64 groups of four characters, the
    // last one padded.
    EXPECT_EQ(encryptString(QString(), material)->size(), 40);
}

TEST(Encryption, FailuresReturnNoneAfterOneLogLine)
{
    const QString material = QStringLiteral("material-1234567890");
    const QString sealed = *encryptString(QStringLiteral("secret"), material);
    QByteArray tampered = QByteArray::fromBase64(sealed.toLatin1());
    // Byte 14 lies behind the 12-byte nonce and within the six ciphertext bytes of "secret", which
    // take positions 12 to 17.
    tampered[14] = char(tampered[14] ^ 0x20);

    struct Case {
        const char* name;
        QString sealed;
        QString material;
    };
    // Covers a wrong key, altered data and input that can't be a sealed text. The 27 bytes are one
    // short of the 28 that nonce and tag need even with empty text.
    const Case cases[] = {
        {"last character differs", sealed, QStringLiteral("material-1234567891")},
        {"changed byte", QString::fromLatin1(tampered.toBase64()), material},
        {"not Base64", QStringLiteral("not base64 at all!"), material},
        {"too short", QString::fromLatin1(QByteArray(27, 'x').toBase64()), material},
        {"empty", QString(), material},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the count below covers this case's lines alone.
        LogCapture log;
        EXPECT_EQ(decryptString(c.sealed, c.material), std::nullopt) << c.name;
        EXPECT_EQ(log.linesContaining(QStringLiteral("Decryption failed: ")).size(), 1) << c.name;
    }
}

TEST(RequestSigning, SignatureUsesTheConfiguredKey)
{
    // Captures from the start, so that the check at the end sees what was logged while keys were
    // read and set.
    LogCapture log;
    EXPECT_EQ(builtInRequestSigningKey().toUtf8().size(), 36);
    // Holds only while the built-in key is in force, so a test that sets another key has to
    // restore it.
    EXPECT_EQ(hmacSignature({}), hmacSha256Hex(builtInRequestSigningKey().toUtf8(), {}));
    EXPECT_EQ(hmacSignature({}).size(), 64);

    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    EXPECT_EQ(requestSigningKey(defaults), builtInRequestSigningKey());
    // A value stored under this defaults key takes precedence over the built-in one.
    defaults.setValue(QString::fromLatin1(kRequestSigningKeyDefaultsKey), QStringLiteral("Jefe"));
    EXPECT_EQ(requestSigningKey(defaults), QStringLiteral("Jefe"));

    // Reading the defaults does not change the signatures by itself; the key has to be handed over
    // here. With "Jefe" the result must equal the HMAC vector tested above.
    setRequestSigningKey(requestSigningKey(defaults));
    EXPECT_EQ(hmacSignature("what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // Later tests in the same process would otherwise sign with "Jefe".
    setRequestSigningKey(builtInRequestSigningKey());
    // Neither key may appear in the log, not even as part of a longer line.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(builtInRequestSigningKey()) || line.contains(QStringLiteral("Jefe")));
}

TEST(Identifiers, XorDecodingAndRandomIdentifiers)
{
    // Each byte is combined with the one-byte key: 0x14 ^ 0x5c is 0x48, the H of the expected
    // text.
    EXPECT_EQ(decodeXORBytes(QByteArray("\x14\x39\x30\x30\x33", 5), 0x5c), QStringLiteral("Hello"));
    // A zero key leaves 0xff as it is, and a lone 0xff is not valid UTF-8, so the result is an
    // empty string without replacement characters.
    EXPECT_EQ(decodeXORBytes(QByteArray("\xff", 1), 0x00), QString());
    EXPECT_EQ(decodeXORBytes({}, 0x12), QString());

    EXPECT_EQ(randomUppercaseIdentifier(0), QString());
    const QString a = randomUppercaseIdentifier(8);
    const QString b = randomUppercaseIdentifier(8);
    EXPECT_EQ(a.size(), 8);
    // Two draws of eight letters agree by chance about once in 26^8, or 2.1e11, runs.
    EXPECT_NE(a, b);
    QString many = randomUppercaseIdentifier(2600);
    for (const QChar c : many)
        ASSERT_TRUE(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) << int(c.unicode());
    // Every letter turns up in 2600 draws (each is missing with p ≈ 1e-44).
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        EXPECT_TRUE(many.contains(QLatin1Char(letter))) << letter;
}

} // namespace
