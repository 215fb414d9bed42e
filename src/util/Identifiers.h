#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace velm {

/// `length` letters A-Z, each drawn uniformly from the system's secure random
/// source; 0 gives the empty text. New mode and template keys. Any thread.
QString randomUppercaseIdentifier(int length);

/// Every byte XOR `key`, read as UTF-8; bytes that are not valid UTF-8 give
/// the empty text. Any thread.
QString decodeXORBytes(const QByteArray& bytes, unsigned char key);

/// Hyphenated UUID text without braces: upper case for document ids and
/// persist keys, lower case for share paths. Any thread.
enum class UuidCase { upper, lower };
QString uuidText(const QUuid& id, UuidCase letterCase);

} // namespace velm
