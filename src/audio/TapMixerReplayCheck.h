#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velm {

/// Whether a router replays our sound, found by experiment: a quiet, high
/// tone is played while the router's own output is recorded.
class TapMixerReplayCheck {
public:
    /// true: heard; false: the router played sound but not the tone; none: cannot tell.
    using Verdict = std::optional<bool>;
    using Completion = std::function<void(Verdict verdict, std::vector<int32_t> processIDs)>;

    virtual ~TapMixerReplayCheck() = default;
    /// Listens to the processes' output; `completion` runs on the main thread.
    virtual void listen(std::vector<int32_t> processIDs, Completion completion) = 0;

    static constexpr double kToneLevel = 0.0018;
    /// 45 % of the lower of the two rates, at most 20 kHz.
    static double toneFrequency(double outputRate, double tapRate);
    /// Frame `n` of the test tone: silent, then 0.75 s with 10 ms ramps from 0.75 s on.
    static float toneSample(std::int64_t n, double outputRate, double frequency);
    /// The verdict on what the router played, sampled at `tapRate`.
    static Verdict analyse(std::span<const float> samples, double tapRate, double frequency);
};

} // namespace velm
