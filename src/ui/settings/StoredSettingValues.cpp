/*
 * Reads stored settings strictly: each conversion yields a value or nothing, with no guess in
 * between. The two fallback readers look up a key, run the matching conversion and replace an
 * empty result with the caller's default.
 */
#include "ui/settings/StoredSettingValues.h"

#include "util/UserDefaults.h"

#include <cmath>

namespace velm::storedSetting {

std::optional<bool> toBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // The match is exact: "True", "1" or a numeric 1 gives no value.
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<double> toSeconds(const QVariant& value)
{
    bool ok = false;
    double seconds = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: seconds = value.toDouble(&ok); break;
    case QMetaType::QString: seconds = value.toString().toDouble(&ok); break;
    default: break;
    }
    // Types the switch skips leave ok false and end here. Text like "inf" parses successfully, so
    // finiteness is tested separately; "-5" is refused, "0" passes.
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

bool boolOr(const UserDefaults& defaults, const char* key, bool fallback)
{
    return toBool(defaults.value(QLatin1String(key))).value_or(fallback);
}

double secondsOr(const UserDefaults& defaults, const char* key, double fallback)
{
    return toSeconds(defaults.value(QLatin1String(key))).value_or(fallback);
}

} // namespace velm::storedSetting
