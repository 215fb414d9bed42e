#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velm {

// Strict readers of one member of a JSON object, for records where a member
// of the wrong type fails the whole record instead of being guessed at. Each
// returns false when the member is missing (where required) or of another
// type, and leaves `out` as it was then.

bool readText(const QJsonObject& object, const char* key, QString& out);
bool readBool(const QJsonObject& object, const char* key, bool& out);
bool readNumber(const QJsonObject& object, const char* key, double& out);
/// Absent or null gives none; another type than text fails.
bool readOptionalText(const QJsonObject& object, const char* key, std::optional<QString>& out);

} // namespace velm
