#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velm::lenientjson {

/// Readers of one key of the catalogue's own and remote JSON: a missing key or
/// a value of another JSON type gives none; nothing throws.
std::optional<QString> optionalString(const QJsonObject& object, const char* key);
/// A number that is a whole int; a fraction or one out of int range gives none.
std::optional<int> optionalInt(const QJsonObject& object, const char* key);
/// A flag counts only when it is the JSON value true.
bool isTrue(const QJsonObject& object, const char* key);

} // namespace velm::lenientjson
