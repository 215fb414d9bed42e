#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velm {

/// Why a local generation ended; the raw values are the runner's numbers.
enum class StopReason : std::int32_t {
    none = 0,
    eogToken = 1,
    stopString = 2,
    maxTokens = 3,
    contextFull = 4,
    tokenLimit = 5,
    error = 6,
    cancelled = 7,
};

/// None for a number outside 0 to 7.
inline std::optional<StopReason> stopReasonFromRaw(std::int32_t raw)
{
    if (raw < 0 || raw > 7)
        return std::nullopt;
    return static_cast<StopReason>(raw);
}

/// The outcome of one local generation.
struct GenerationResult {
    QString text;
    StopReason stopReason = StopReason::none;
    int tokensGenerated = 0;
    bool operator==(const GenerationResult&) const = default;
};

} // namespace velm
