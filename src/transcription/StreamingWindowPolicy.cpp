#include "transcription/StreamingWindowPolicy.h"

#include "util/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace velm::StreamingWindowPolicy {
namespace {

constexpr double kLongestOverrideSeconds = 600;

// Only the first key that holds a value counts, even when that value is
// unusable and the second key's would be.
float overridden(const UserDefaults& defaults, const QString& first, const QString& second, float fallback)
{
    for (const QString& key : {first, second}) {
        if (!defaults.value(key).isValid())
            continue;
        // Developer overrides: text that is no number, zero, negative,
        // endless or beyond any sensible window keeps the default.
        bool isNumber = false;
        const double value = defaults.value(key).toDouble(&isNumber);
        return isNumber && std::isfinite(value) && value > 0 && value <= kLongestOverrideSeconds ? float(value)
                                                                                                 : fallback;
    }
    return fallback;
}

} // namespace

Config withOverrides(const UserDefaults& defaults, float minChunk, float trimAt, float maxWindow, float keepContext)
{
    Config config;
    config.minChunkSeconds = minChunk;
    config.trimAtSeconds = overridden(defaults, QStringLiteral("streamingTrimAtSeconds"),
                                      QStringLiteral("meetingStreamingTrimAtSeconds"), trimAt);
    config.maxWindowSeconds = overridden(defaults, QStringLiteral("streamingMaxWindowSeconds"),
                                         QStringLiteral("meetingStreamingMaxWindowSeconds"), maxWindow);
    config.keepContextSeconds = overridden(defaults, QStringLiteral("streamingKeepContextSeconds"),
                                           QStringLiteral("meetingStreamingKeepContextSeconds"), keepContext);
    config.maxWindowSeconds = std::max(config.maxWindowSeconds, config.trimAtSeconds);
    return config;
}

} // namespace velm::StreamingWindowPolicy
