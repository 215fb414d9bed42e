#pragma once

class QPainter;

namespace velm {

/// The pixel ratio of the device a painter's pixels land on. A widget
/// rendered into an image (`QWidget::render`) paints through a painter whose
/// `device()` is the widget, at the widget's ratio, while its pixels go to
/// the image at the image's ratio: pictures made for the painter must be
/// made at the ratio of the engine's device. 1 without a device.
qreal paintTargetScale(const QPainter& painter);

} // namespace velm
