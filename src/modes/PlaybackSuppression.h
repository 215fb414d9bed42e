#pragma once

#include <QString>

#include <optional>

namespace velm {

/// What happens to other audio while a mode records. Stored as its raw value.
enum class PlaybackSuppression { keepPlaying, pause, duck, muffle, mute };

QString playbackSuppressionRaw(PlaybackSuppression value);
/// Exactly the five raw values; anything else gives none.
std::optional<PlaybackSuppression> parsePlaybackSuppression(const QString& raw);

} // namespace velm
