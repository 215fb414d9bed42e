#pragma once

namespace velm {

class UserDefaults;

/// How a local live stream bounds the audio it re-decodes. Shared by the
/// dictation's stream and the meeting engine's, with the same keys.
namespace StreamingWindowPolicy {

struct Config {
    float minChunkSeconds = 1;    ///< New audio needed before a pass.
    float trimAtSeconds = 15;     ///< Longer decoded windows are trimmed behind the committed words.
    float maxWindowSeconds = 20;  ///< At this window length words are committed without agreement.
    float keepContextSeconds = 4; ///< Audio kept before the commit point as decoding context.
    bool operator==(const Config&) const = default;
};

/// The defaults given, each but `minChunk` replaced by the first of its two
/// user-defaults keys that holds a value ("streamingTrimAtSeconds", then
/// "meetingStreamingTrimAtSeconds", and so for "MaxWindow" and
/// "KeepContext") when that value is above 0. The maximum window never falls
/// below the trim point. Any thread.
Config withOverrides(const UserDefaults& defaults, float minChunk = 1, float trimAt = 15, float maxWindow = 20,
                     float keepContext = 4);

} // namespace StreamingWindowPolicy
} // namespace velm
