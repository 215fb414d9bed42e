/*
 * Converts between the enum and its stored text by scanning one table in both directions, so the
 * two mappings cannot drift apart.
 */
#include "modes/PlaybackSuppression.h"

#include <array>
#include <utility>

namespace velm {

namespace {
// A new enum value needs a row here and a larger array size; without a row it converts to an empty
// string.
constexpr std::array<std::pair<PlaybackSuppression, const char*>, 5> kRawValues{{
    {PlaybackSuppression::keepPlaying, "keepPlaying"},
    {PlaybackSuppression::pause, "pause"},
    {PlaybackSuppression::duck, "duck"},
    {PlaybackSuppression::muffle, "muffle"},
    {PlaybackSuppression::mute, "mute"},
}};
} // namespace

QString playbackSuppressionRaw(PlaybackSuppression value)
{
    for (const auto& [candidate, raw] : kRawValues) {
        if (candidate == value)
            return QString::fromLatin1(raw);
    }
    return {};
}

std::optional<PlaybackSuppression> parsePlaybackSuppression(const QString& raw)
{
    for (const auto& [candidate, text] : kRawValues) {
        if (raw == QLatin1String(text))
            return candidate;
    }
    return std::nullopt;
}

} // namespace velm
