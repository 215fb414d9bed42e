/*
 * Makes and converts short texts: random letter keys, XOR-coded UTF-8 and UUIDs. The functions
 * share no state of their own.
 */
#include "util/Identifiers.h"

#include <QRandomGenerator>
#include <QStringDecoder>

namespace velm {

QString randomUppercaseIdentifier(int length)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString identifier;
    // A negative length reserves nothing, skips the loop and gives the empty text.
    identifier.reserve(qMax(length, 0));
    for (int i = 0; i < length; ++i) {
        // bounded() samples without modulo bias; system() is the OS's secure source.
        identifier.append(QLatin1Char(kLetters[QRandomGenerator::system()->bounded(26)]));
    }
    return identifier;
}

QString decodeXORBytes(const QByteArray& bytes, unsigned char key)
{
    // The copy leaves the caller's bytes as they were.
    QByteArray decoded = bytes;
    for (char& byte : decoded)
        byte = char(static_cast<unsigned char>(byte) ^ key);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(decoded);
    // One malformed sequence drops the whole text, so no replacement characters reach the caller.
    return decoder.hasError() ? QString() : text;
}

QString uuidText(const QUuid& id, UuidCase letterCase)
{
    const QString text = id.toString(QUuid::WithoutBraces);
    return letterCase == UuidCase::upper ? text.toUpper() : text.toLower();
}

} // namespace velm
