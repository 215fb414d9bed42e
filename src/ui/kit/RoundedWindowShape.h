#pragma once

class QWidget;

namespace velm {

class DynamicRoundedCornerView;

/// Readies a frameless top-level `window` whose whole content is `container`:
/// see-through outside the rounded surface when `translucent`, otherwise cut
/// to the surface's outline by a window shape. Closing only hides the window.
void setUpRoundedWindow(QWidget* window, DynamicRoundedCornerView* container, bool translucent);

/// Re-cuts the shape of an opaque rounded window after a resize or a radius change.
void updateRoundedWindowShape(QWidget* window, const DynamicRoundedCornerView* container);

} // namespace velm
