/*
 * Computes the waveform's geometry and samples without keeping state; the sine's phase belongs to
 * the caller. Samples come from samplesFromLevels or sineSamples, and applySamples passes each one
 * to bar, which places it with barX.
 */
#include "ui/recording/WaveformBars.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velm::WaveformBars {

namespace {

/// Far above anything the level meter produces and far below overflow.
constexpr int kLevelLimit = 1'000'000;

} // namespace

int barCount(double width)
{
    const int whole = int(width);
    return whole < 8 ? 1 : whole / 4;
}

double barX(int index, double width)
{
    // Centres the row of bars, 4 points apart: at width 395 bar 0 starts at 196.5 - 196 = 0.5 and
    // bar 97 at 388.5.
    return 4.0 * index + (width - kBarWidth) / 2 - 2.0 * barCount(width);
}

WaveformBar flatBar(int index, double width, double opacity)
{
    return {QRectF(barX(index, width), kCentreLine - 0.5, kBarWidth, 1), opacity};
}

std::vector<int> samplesFromLevels(const std::vector<int>& levels)
{
    std::vector<int> samples;
    samples.reserve(levels.size());
    for (int level : levels)
        samples.push_back(std::clamp(level, -kLevelLimit, kLevelLimit) * kLevelFactor);
    return samples;
}

std::vector<int> sineSamples(int count, double& phase, bool initializing)
{
    constexpr double pi = std::numbers::pi;
    // Spreads two full waves over the samples; the max avoids a division by zero.
    const double step = 4 * pi / std::max(count, 1);
    phase += pi / 4;
    if (phase >= 2 * pi)
        phase -= 2 * pi;
    // Samples run from 0 to 20 while initializing and from 10 to 40 otherwise.
    const double amplitude = initializing ? 10 : 15;
    const double base = initializing ? 10 : 25;
    std::vector<int> samples(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        samples[size_t(i)] = int(std::sin(i * step + phase) * amplitude + base);
    return samples;
}

WaveformBar bar(int index, int sample, int sampleCount, double width, RecordingState state, int progressPercent)
{
    double height = 2;
    if (sample > 2) {
        // Tapers the row towards its ends: of 98 samples, a 40 at index 49 keeps its height of 40,
        // while at index 0 it shrinks to 0.
        const double envelope = std::sin(std::numbers::pi * index / std::max(sampleCount, 1));
        height = std::clamp(envelope * sample, 0.0, kMaxBarHeight);
    }
    double opacity = 0.1;
    if (state != RecordingState::initializing) {
        const double extra = state == RecordingState::processing && index < progressPercent ? 0.5 : 0;
        // The sum can pass 1, as a full-height bar gives 1.3; WaveformView clamps it when
        // painting.
        opacity = std::max(0.3, height / kMaxBarHeight + 0.3 + extra);
    }
    return {QRectF(barX(index, width), kCentreLine - height / 2, kBarWidth, height), opacity};
}

void applySamples(std::vector<WaveformBar>& bars, const std::vector<int>& samples, double width, RecordingState state,
                  int progressPercent)
{
    const size_t shaped = std::min(bars.size(), samples.size());
    for (size_t i = 0; i < shaped; ++i)
        bars[i] = bar(int(i), samples[i], int(samples.size()), width, state, progressPercent);
}

} // namespace velm::WaveformBars
