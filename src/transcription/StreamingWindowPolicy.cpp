#include "transcription/StreamingWindowPolicy.h"

#include "util/UserDefaults.h"

#include <algorithm>

namespace velm::StreamingWindowPolicy {
namespace {

// Only the first key that holds a value counts, even when that value is
// unusable and the second key's would be.
float overridden(const UserDefaults& defaults, const QString& first, const QString& second, float fallback)
{
    for (const QString& key : {first, second}) {
        if (!defaults.value(key).isValid())
            continue;
        const float value = float(defaults.doubleValue(key));
        return value > 0 ? value : fallback;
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
