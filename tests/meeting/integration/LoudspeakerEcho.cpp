/*
 * Turns a set of echo settings into an impulse response and convolves it with the remote voice to
 * give the echo at the microphone. The presets fill in the settings, and impulseResponse() lays
 * down the reflections, adds the tail, filters the result and only then scales it to the wanted
 * level. echoOf() rebuilds that response on each call, while the noise floor is left out of the
 * echo and given separately as a deviation. Times in milliseconds become samples at 16 per
 * millisecond, matching the 16 kHz rate.
 */
#include "LoudspeakerEcho.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace velm::test {

namespace {

constexpr double kRate = 16000;

/// A second-order Butterworth section (RBJ's cookbook form).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad make(double hz, bool highPass)
    {
        const double w = 2 * std::numbers::pi * hz / kRate;
        const double alpha = std::sin(w) / std::numbers::sqrt2; // Q = 1/sqrt(2)
        const double cosw = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad q;
        if (highPass) {
            q.b0 = (1 + cosw) / 2 / a0;
            q.b1 = -(1 + cosw) / a0;
        } else {
            q.b0 = (1 - cosw) / 2 / a0;
            q.b1 = (1 - cosw) / a0;
        }
        q.b2 = q.b0;
        q.a1 = -2 * cosw / a0;
        q.a2 = (1 - alpha) / a0;
        // Dividing by a0 here lets run() leave it out of the recursion.
        return q;
    }
    double run(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace

LoudspeakerEcho LoudspeakerEcho::desk()
{
    LoudspeakerEcho echo;
    echo.reflections = {{0, 1.0}, {7, 0.5}, {19, -0.3}};
    echo.smoothed = true;
    echo.noiseFloorDbfs = -70.5;
    return echo;
}

LoudspeakerEcho LoudspeakerEcho::laptop()
{
    LoudspeakerEcho echo;
    echo.reflections = {{0, 1.0}, {4, 0.45}, {11, -0.2}};
    echo.lowCutHz = 200;
    echo.highCutHz = 5000;
    echo.levelDb = -20;
    echo.noiseFloorDbfs = -66;
    return echo;
}

LoudspeakerEcho LoudspeakerEcho::room()
{
    LoudspeakerEcho echo;
    echo.reflections = {{0, 1.0}, {5, 0.5}, {12, -0.35}, {23, 0.25}, {34, -0.15}};
    echo.lowCutHz = 150;
    echo.highCutHz = 6000;
    echo.levelDb = -12;
    echo.noiseFloorDbfs = -68;
    return echo;
}

std::vector<double> LoudspeakerEcho::impulseResponse() const
{
    double last = 0;
    for (const Reflection& reflection : reflections)
        last = std::max(last, reflection.afterMs);
    // The 3 extra samples hold a smoothed reflection's spill: a last reflection at 19 ms with no
    // tail gives 304 + 3 + 0 + 480 = 787 taps.
    const std::size_t tail = std::size_t(tailMs) * 16;
    // Room for the band filters' own ringing (30 ms).
    std::vector<double> path(std::size_t(std::lround(last * 16)) + 3 + tail + 480, 0.0);
    for (const Reflection& reflection : reflections) {
        const auto at = std::size_t(std::lround(reflection.afterMs * 16));
        if (smoothed) {
            path[at] += reflection.gain * 0.25;
            path[at + 1] += reflection.gain * 0.5;
            path[at + 2] += reflection.gain * 0.25;
        } else {
            path[at] += reflection.gain;
        }
    }
    if (tail > 0) {
        // The fixed seed makes repeated calls return the same tail.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> spread(-1.0, 1.0);
        // Amplitude falls to 1/1000, which is -60 dB, at n + 1 = tail.
        const double decay = std::log(1000.0) / double(tail);
        std::vector<double> diffuse(tail);
        double energy = 0;
        for (std::size_t n = 0; n < tail; ++n) {
            diffuse[n] = spread(random) * std::exp(-decay * double(n + 1));
            energy += diffuse[n] * diffuse[n];
        }
        const double scale = std::sqrt(1.0 / 3.0 / energy);
        for (std::size_t n = 0; n < tail; ++n)
            path[n + 1] += diffuse[n] * scale;
    }
    if (lowCutHz > 0 || highCutHz > 0) {
        Biquad high = Biquad::make(lowCutHz, true);
        Biquad low = Biquad::make(highCutHz, false);
        for (double& tap : path) {
            if (lowCutHz > 0)
                tap = high.run(tap);
            // A low-pass made for 0 Hz has all-zero b coefficients and would silence the path, so
            // an open side must skip its filter.
            if (highCutHz > 0)
                tap = low.run(tap);
        }
    }
    // Measured after filtering, so the band limits don't lower the final level: -20 dB makes the
    // squared taps sum to 0.01. At least one tap must be non-zero.
    double energy = 0;
    for (const double tap : path)
        energy += tap * tap;
    const double scale = std::sqrt(std::pow(10.0, levelDb / 10.0) / energy);
    for (double& tap : path)
        tap *= scale;
    // Only trailing taps go, so the remaining ones keep their delays and echoOf() has fewer to
    // sum.
    while (!path.empty() && std::fabs(path.back()) < 1e-6)
        path.pop_back();
    return path;
}

std::vector<float> LoudspeakerEcho::echoOf(const std::vector<float>& render) const
{
    const std::vector<double> path = impulseResponse();
    const double changed = std::pow(10.0, gainChangeDb / 20.0);
    std::vector<float> echo(render.size(), 0.0f);
    for (std::size_t i = 0; i < echo.size(); ++i) {
        double sum = 0;
        // Sound before the first sample counts as silence, and echo ringing past the end of render
        // is dropped.
        for (std::size_t k = 0; k < path.size() && k <= i; ++k)
            sum += path[k] * render[i - k];
        // The step scales the finished sum, so reflections of earlier sound change level too.
        echo[i] = float(gainChangeDb != 0 && i >= gainChangeAt ? sum * changed : sum);
    }
    return echo;
}

float LoudspeakerEcho::noiseDeviation() const
{
    // Amplitude, hence 20 rather than 10: -66 dBFS gives about 0.0005.
    return float(std::pow(10.0, noiseFloorDbfs / 20.0));
}

} // namespace velm::test
