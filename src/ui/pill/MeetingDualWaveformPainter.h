#pragma once

#include <QRectF>

#include <array>
#include <vector>

class QPainter;

namespace velm {

/// The two-channel meeting level bars that the recorder pill and the
/// meeting toolbar's level indicator both show: seven bars, microphone
/// strongest right of centre, system audio left of it, their overlap light
/// on top. Levels are 0...50, newest first.
namespace MeetingDualWaveformPainter {

inline constexpr int kBarCount = 7;
inline constexpr qreal kAreaWidth = 30;

/// Each bar's heights as paint() draws them: microphone, system audio and
/// their overlap.
using BarHeights = std::array<std::array<qreal, 3>, kBarCount>;
BarHeights barHeights(const std::vector<int>& microphone, const std::vector<int>& system, qreal maximumHeight);

/// Paints into a `kAreaWidth`-wide area starting at `area`'s left edge,
/// centred on its middle; the tallest bar is `maximumHeight` points.
void paint(QPainter& painter, const QRectF& area, const std::vector<int>& microphone, const std::vector<int>& system,
           qreal maximumHeight);

} // namespace MeetingDualWaveformPainter

} // namespace velm
