#pragma once

#include "ui/aurora/AuroraConfig.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

class QThreadPool;

namespace velm {

/// The aurora drawn on the processor: the shader's float math per pixel
/// into a premultiplied image, rows split over QtConcurrent. Used where no
/// OpenGL context can be had (off-screen platform, the gallery, no driver),
/// for the small keycap auroras, and as the reference for the OpenGL
/// renderer. Any thread; it keeps no state.
namespace AuroraCpuRenderer {

/// Pixels of the drawn image per pixel of the view along each side; the
/// image is scaled up smoothly when painted.
constexpr int kDefaultDivisor = 3;

/// The image size for a view of `viewPixels` at `divisor` (at least 1 × 1).
QSize imageSize(QSize viewPixels, int divisor = kDefaultDivisor);

/// One frame of `mask`'s shape at exactly `pixels`
/// (Format_RGBA8888_Premultiplied); the uniforms' resolution is replaced by
/// `pixels`. `pool` null means QtConcurrent's global pool; a pool of one
/// thread renders on the calling thread alone.
QImage render(const AuroraUniforms& uniforms, QSize pixels, QThreadPool* pool = nullptr,
              AuroraMask mask = AuroraMask::halo);

/// The part of a `border` frame of `pixels` (image pixels, y down) that is
/// transparent whatever the noise: the light reaches no pixel centre in it.
/// Empty for the other shapes and for a border too thick to leave one.
QRectF darkInterior(const AuroraUniforms& uniforms, QSize pixels, AuroraMask mask);

/// The smallest rectangle holding every pixel of at least `minAlpha` (the
/// dither alone stays below 2); empty when none is.
QRect litBounds(const QImage& image, int minAlpha = 2);

/// `from` and `to` mixed, `t` of the way (premultiplied, same size and
/// format; else `to`).
QImage blend(const QImage& from, const QImage& to, float t);

} // namespace AuroraCpuRenderer

} // namespace velm
