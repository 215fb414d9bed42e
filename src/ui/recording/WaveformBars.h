#pragma once

#include "audio/RecordingState.h"

#include <QRectF>

#include <vector>

namespace velm {

/// One bar of the waveform: its rectangle in the 80-point view and its opacity.
struct WaveformBar {
    QRectF rect;
    double opacity = 0.1;

    bool operator==(const WaveformBar&) const = default;
};

/// The bar waveform's rules: how many bars a width holds and where they sit,
/// the travelling sine that stands in for levels while nothing is recorded,
/// and each bar's height and opacity for a sample. Pure functions.
namespace WaveformBars {

inline constexpr double kHostWidth = 395; ///< the width the recording window gives the waveform
inline constexpr double kViewHeight = 80;
/// Bars are centred 36 points above the bottom, 4 below the middle.
inline constexpr double kCentreLine = kViewHeight - 36;
inline constexpr double kBarWidth = 2;
inline constexpr double kMaxBarHeight = 50;
inline constexpr int kLevelFactor = 3;   ///< live levels are drawn three times as tall
inline constexpr int kTickMs = 100;      ///< samples are refreshed ten times a second
inline constexpr int kAnimationMs = 100; ///< each change of shape animates over one tick

/// One bar below 8 points, else one every 4 points (395 gives 98).
int barCount(double width);
/// The left edge of bar `index` of `count` bars across `width`.
double barX(int index, double width);
/// A flat one-point line at the centre, the shape bars start from.
WaveformBar flatBar(int index, double width, double opacity);
/// The live levels as samples: three times each level. Levels far outside
/// any real range are clamped first, so that the product cannot overflow.
std::vector<int> samplesFromLevels(const std::vector<int>& levels);
/// The next frame of the sine wave: advances `phase` by an eighth of a turn.
/// Low and small while the engine initialises, taller otherwise.
std::vector<int> sineSamples(int count, double& phase, bool initializing);
/// Bar `index`'s shape for `sample`, one of `sampleCount` samples. While the
/// engine processes, bars left of `progressPercent` are brighter.
WaveformBar bar(int index, int sample, int sampleCount, double width, RecordingState state, int progressPercent);
/// The bars for `samples`; bars without a sample keep their shape in `bars`.
void applySamples(std::vector<WaveformBar>& bars, const std::vector<int>& samples, double width, RecordingState state,
                  int progressPercent);

} // namespace WaveformBars

} // namespace velm
