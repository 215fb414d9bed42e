#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace velm {

/// The dimmed wallpaper of the tour's drawn desktops: our own picture (made
/// at build time from the aurora palette) filled into a 1440 x 900 box
/// aligned to the frame's top-right corner, under black at 24 %, so a frame
/// smaller than the desktop shows its top-right part, where the clock and
/// the toasts are. Decorative. Main thread only.
namespace TourWallpaper {

inline constexpr qreal kDesktopWidth = 1440;
inline constexpr qreal kDesktopHeight = 900;
inline constexpr qreal kDim = 0.24;

/// The picture, loaded once from the resources.
const QImage& image();
/// Fills `frame` (clipped to it).
void paint(QPainter& painter, const QRectF& frame);

} // namespace TourWallpaper

} // namespace velm
