/*
 * Reads required fields from a parsed JSON object and turns an absence or a type mismatch into one
 * kind of error. Key lookups go through required, then the stored type is checked before
 * converting, because Qt's own conversions return a default value instead of failing.
 * requireInteger adds range and wholeness checks on top of requireNumber.
 */
#include "diarization/JsonFields.h"

#include <cmath>

namespace velm::json {

DomainError decodingError(const QString& type, const QString& key)
{
    return DomainError(QStringLiteral("DecodingError"), 4864,
                       QStringLiteral("The data couldn’t be read because “%1” of %2 is missing or isn’t in the correct "
                                      "format.")
                           .arg(key, type));
}

namespace {

QJsonValue required(const QJsonObject& object, const char* key, const char* type)
{
    // Qt gives an undefined value for an absent key; an explicit null is treated the same way.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        throw decodingError(QLatin1String(type), QLatin1String(key));
    return value;
}

} // namespace

double requireNumber(const QJsonObject& object, const char* key, const char* type)
{
    const QJsonValue value = required(object, key, type);
    if (!value.isDouble())
        throw decodingError(QLatin1String(type), QLatin1String(key));
    return value.toDouble();
}

std::int64_t requireInteger(const QJsonObject& object, const char* key, const char* type)
{
    const double number = requireNumber(object, key, type);
    // Beyond 2^63 a double no longer names a signed 64-bit integer.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2233720368547758e18)
        throw decodingError(QLatin1String(type), QLatin1String(key));
    // Read again instead of cast from the double: Qt can hold whole numbers as 64-bit integers,
    // and above 2^53 the double may be rounded, so 9007199254740993 would become 9007199254740992.
    return object.value(QLatin1String(key)).toInteger();
}

QString requireString(const QJsonObject& object, const char* key, const char* type)
{
    const QJsonValue value = required(object, key, type);
    if (!value.isString())
        throw decodingError(QLatin1String(type), QLatin1String(key));
    return value.toString();
}

bool requireBool(const QJsonObject& object, const char* key, const char* type)
{
    const QJsonValue value = required(object, key, type);
    if (!value.isBool())
        throw decodingError(QLatin1String(type), QLatin1String(key));
    return value.toBool();
}

QJsonArray requireArray(const QJsonObject& object, const char* key, const char* type)
{
    const QJsonValue value = required(object, key, type);
    if (!value.isArray())
        throw decodingError(QLatin1String(type), QLatin1String(key));
    return value.toArray();
}

QJsonObject requireObject(const QJsonObject& object, const char* key, const char* type)
{
    const QJsonValue value = required(object, key, type);
    if (!value.isObject())
        throw decodingError(QLatin1String(type), QLatin1String(key));
    return value.toObject();
}

QJsonObject requireObject(const QJsonValue& value, const char* type)
{
    // This overload receives a value without its key, so the error carries "(root)" in the key's
    // place.
    if (!value.isObject())
        throw decodingError(QLatin1String(type), QStringLiteral("(root)"));
    return value.toObject();
}

} // namespace velm::json
