#pragma once

#include <QImage>
#include <QSize>

#include <optional>

class QWidget;

namespace velm {

/// Dynamic property that marks a widget drawing only a material backdrop
/// (blur or tinted glass); a snapshot skips such a widget and takes the
/// content above it.
inline constexpr const char* kMaterialBackdropProperty = "velmMaterialBackdrop";

/// Pictures of a window's content, for transitions that deform them. The
/// window need not be on screen. Main thread only.
namespace WindowSnapshot {

/// The content of `window` at `scale` pixels per point (the window's device
/// pixel ratio when absent), in sRGB with premultiplied alpha. Captures the
/// first child that is not a material backdrop, or the window itself when it
/// has none and is not a backdrop; a backdrop window captures its first
/// child. The frame and shadow are never in it. A null image when there is
/// nothing to capture or the picture would be under 1 pixel wide or high.
///
/// Rendered from the widgets themselves; should that fail for a window that
/// is on screen, the X server's image of the window is taken instead.
QImage capture(QWidget* window, std::optional<qreal> scale = std::nullopt);

/// Pixel size of `points` at `scale`, truncated; none below 1 pixel.
std::optional<QSize> pixelSize(QSizeF points, qreal scale);

/// The widget `capture` takes the picture of, or none.
QWidget* captureTarget(QWidget* window);

} // namespace WindowSnapshot

} // namespace velm
