#pragma once

#include "util/Error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace velm::json {

/// The error every strict decoder of this library throws: a key is missing
/// or holds a value of the wrong type. No value is half-filled.
DomainError decodingError(const QString& type, const QString& key);

/// Each reads a required key and throws decodingError when it is missing or
/// of another type. Numbers that are not whole fail `requireInteger`.
double requireNumber(const QJsonObject& object, const char* key, const char* type);
std::int64_t requireInteger(const QJsonObject& object, const char* key, const char* type);
QString requireString(const QJsonObject& object, const char* key, const char* type);
bool requireBool(const QJsonObject& object, const char* key, const char* type);
QJsonArray requireArray(const QJsonObject& object, const char* key, const char* type);
QJsonObject requireObject(const QJsonObject& object, const char* key, const char* type);
QJsonObject requireObject(const QJsonValue& value, const char* type);

} // namespace velm::json
