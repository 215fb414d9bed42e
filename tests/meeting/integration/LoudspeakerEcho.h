#pragma once

#include <cstddef>
#include <vector>

namespace velm::test {

/// What a loudspeaker and the room around it make of the remote voice on its
/// way to the microphone, the loudspeaker's delay apart: the direct sound and
/// its reflections, band-limited as a small loudspeaker and its microphone
/// give it, a diffuse tail, and a level that may change during the call.
struct LoudspeakerEcho {
    struct Reflection {
        double afterMs = 0; ///< behind the direct sound
        double gain = 1;
    };
    std::vector<Reflection> reflections{{0, 1.0}};
    /// Each reflection spread over three taps (1/4, 1/2, 1/4): a gentle low-pass.
    bool smoothed = false;
    /// Second-order band edges in Hz; 0 leaves that side open.
    double lowCutHz = 0;
    double highCutHz = 0;
    /// A diffuse tail of this length, 60 dB down at its end, carrying a third
    /// of the direct sound's energy; 0 for none.
    int tailMs = 0;
    /// The path's energy, in dB: how far the echo lies below the remote voice.
    double levelDb = -12;
    /// The microphone's own noise, in dBFS.
    double noiseFloorDbfs = -70;
    /// From this scenario sample on, the echo is gainChangeDb louder (the
    /// loudspeaker's volume turned); 0 for no change.
    std::size_t gainChangeAt = 0;
    double gainChangeDb = 0;

    /// A loudspeaker on the desk: reflections 7 and 19 ms late, 12 dB down,
    /// over a -70 dBFS floor.
    static LoudspeakerEcho desk();
    /// A laptop's small loudspeaker: reflections 4 ms (x0.45) and 11 ms
    /// (x-0.2) late, 200 Hz to 5 kHz, 20 dB down, over a -66 dBFS floor.
    static LoudspeakerEcho laptop();
    /// A loudspeaker in a room: the direct sound and four reflections
    /// (5 to 34 ms late), 150 Hz to 6 kHz, 12 dB down, over a -68 dBFS floor.
    static LoudspeakerEcho room();

    /// The path's impulse response without its delay.
    std::vector<double> impulseResponse() const;
    /// The echo of `render` (without the delay and the noise).
    std::vector<float> echoOf(const std::vector<float>& render) const;
    /// The noise floor's standard deviation.
    float noiseDeviation() const;
};

} // namespace velm::test
