/*
 * Reads single JSON fields without failing: each reader checks the value's type before converting
 * it, and a missing key, which Qt returns as an undefined value, drops out at that check.
 */
#include "catalog/LenientJsonFields.h"

#include <QJsonValue>

#include <limits>

namespace velm::lenientjson {

std::optional<QString> optionalString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<int> optionalInt(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Converting a double outside int's range is undefined.
    if (number < double(std::numeric_limits<int>::min()) || number > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    const int integer = int(number);
    // The cast cuts off a fraction: 2.5 becomes 2, differs and gives none, while 2.0 is accepted
    // as 2.
    return double(integer) == number ? std::optional(integer) : std::nullopt;
}

bool isTrue(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isBool() && value.toBool();
}

} // namespace velm::lenientjson
