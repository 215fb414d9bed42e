/*
 * Reads single JSON members by strict type: each reader looks the key up, tests the type and
 * writes `out` only on success.
 */
#include "util/JsonMembers.h"

#include <QJsonValue>

namespace velm {

bool readText(const QJsonObject& object, const char* key, QString& out)
{
    // A missing key yields an undefined value, which fails the type test like a wrong type does.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readBool(const QJsonObject& object, const char* key, bool& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool readNumber(const QJsonObject& object, const char* key, double& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

bool readOptionalText(const QJsonObject& object, const char* key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        // Absence counts as success here, so a value left in `out` from before must be cleared.
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace velm
