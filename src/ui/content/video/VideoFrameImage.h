#pragma once

#include <QImage>

class QVideoFrame;

namespace velm {

/// A decoded frame as an image for painting. Planar and semi-planar 4:2:0
/// frames (what the decoders hand over) are converted here on the CPU: Qt's
/// own conversion renders each frame through a graphics context, which on a
/// software renderer costs several times the decoding. Other layouts go
/// through Qt. Any thread.
QImage videoFrameImage(const QVideoFrame& frame);

} // namespace velm
