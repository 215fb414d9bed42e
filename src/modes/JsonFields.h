#pragma once

#include "util/Error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace velm::jsonfields {

/// The top-level value of a stored file; throws a decoding error for
/// malformed JSON.
QJsonValue parseStoredJSON(const QByteArray& data);

/// A decoding error of a stored file (the coder's "data corrupted" code).
DomainError decodingError(const QString& message);

/// Strict readers of one key: a missing key or null gives none, a value of
/// another JSON type throws a decoding error.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
std::optional<bool> optionalBool(const QJsonObject& object, const QString& key);
std::optional<int> optionalInt(const QJsonObject& object, const QString& key);
std::optional<QStringList> optionalStringList(const QJsonObject& object, const QString& key);
std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key);

/// A key that must be present with its type.
QString requiredString(const QJsonObject& object, const QString& key);
int requiredInt(const QJsonObject& object, const QString& key);

} // namespace velm::jsonfields
