#include "ui/aurora/AuroraCpuRenderer.h"

#include <immintrin.h>

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velm::AuroraCpuRenderer {

namespace {

#define VELM_AURORA_ROUNDS_FLOOR 0
namespace baseline {
#include "AuroraRowKernel.inc"
} // namespace baseline
#undef VELM_AURORA_ROUNDS_FLOOR

// A second build for processors with AVX2, whose registers hold all eight
// lanes and which floor them in one instruction. Without fused
// multiply-adds (the file is compiled with -ffp-contract=off) both give the
// same picture to the bit.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")
#define VELM_AURORA_ROUNDS_FLOOR 1
namespace avx2 {
#include "AuroraRowKernel.inc"
} // namespace avx2
#undef VELM_AURORA_ROUNDS_FLOOR
#pragma GCC pop_options
#endif

using baseline::kLanes;
using RowRenderer = void (*)(const AuroraUniforms&, AuroraMask, std::uint8_t*, int, int, int, int);

/// The row kernel for this processor, chosen once.
RowRenderer renderRow()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    static const RowRenderer chosen = __builtin_cpu_supports("avx2") ? &avx2::renderRow : &baseline::renderRow;
    return chosen;
#else
    return &baseline::renderRow;
#endif
}

/// Smoothstep of one value, as the kernel's lanes compute it.
float step2(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

} // namespace

QRectF darkInterior(const AuroraUniforms& u, QSize pixels, AuroraMask mask)
{
    if (mask != AuroraMask::border || pixels.isEmpty())
        return {};
    const float width = float(pixels.width()), height = float(pixels.height());
    const float k = u.pillCorner * height;
    const float phx = u.pillHalf[0] * width, phy = u.pillHalf[1] * height;
    const float bloomReach = std::max(1.15f * u.edgeReach, 1.75f);
    const float reachFraction = u.edgeReach + (bloomReach - u.edgeReach) * step2(0, 0.55f, u.completion);
    const float reach = std::max(reachFraction * height, 1.f);
    // Where the rounded box's distance is below -reach the halo is exactly
    // 0: inside the box inset by max(reach, corner); one pixel more keeps the
    // rounding of the distance on the safe side.
    const float inset = std::max(reach, k) + 1;
    const float halfWidth = phx - inset, halfHeight = phy - inset;
    if (halfWidth <= 0 || halfHeight <= 0)
        return {};
    const float cx = u.pillCenter[0] * width, cy = height - u.pillCenter[1] * height;
    return QRectF(cx - halfWidth, cy - halfHeight, 2 * halfWidth, 2 * halfHeight);
}

QSize imageSize(QSize viewPixels, int divisor)
{
    divisor = std::max(1, divisor);
    return QSize(std::max(1, (viewPixels.width() + divisor - 1) / divisor),
                 std::max(1, (viewPixels.height() + divisor - 1) / divisor));
}

QImage render(const AuroraUniforms& uniforms, QSize pixels, QThreadPool* pool, AuroraMask mask)
{
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGBA8888_Premultiplied);
    AuroraUniforms u = uniforms;
    u.resolution = {float(image.width()), float(image.height())};
    // Bands of rows: few enough that scheduling costs little (two per
    // worker; each one more wakes a thread), enough to share the cores.
    const int workers = std::max(1, (pool ? pool : QThreadPool::globalInstance())->maxThreadCount());
    const int kRowsPerBand = std::max(8, (image.height() + 2 * workers - 1) / (2 * workers));
    std::vector<int> bands;
    for (int row = 0; row < image.height(); row += kRowsPerBand)
        bands.push_back(row);
    // Rows are written through one pointer taken here: scanLine() may detach.
    std::uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int columns = image.width(), rows = image.height();
    // Per row, the whole blocks whose pixel centres all lie in the dark interior.
    const QRectF dark = darkInterior(u, image.size(), mask);
    int clearFrom = columns, clearTo = columns;
    if (!dark.isEmpty()) {
        clearFrom = int(std::ceil((dark.left() - 0.5) / kLanes)) * kLanes;
        clearTo = int(std::floor((dark.right() - 0.5 - (kLanes - 1)) / kLanes) + 1) * kLanes;
        clearFrom = std::clamp(clearFrom, 0, columns);
        clearTo = std::clamp(clearTo, clearFrom, columns);
    }
    const RowRenderer kernel = renderRow();
    const auto renderOne = [&](int row) {
        const double centre = row + 0.5;
        const bool inside = centre >= dark.top() && centre <= dark.bottom();
        kernel(u, mask, bits + stride * row, columns, row, inside ? clearFrom : columns, inside ? clearTo : columns);
    };
    auto renderBand = [&](int first) {
        const int last = std::min(first + kRowsPerBand, rows);
        for (int row = first; row < last; ++row)
            renderOne(row);
    };
    // Small images (keycaps) cost less than handing them to other threads.
    constexpr int kInlinePixels = 16384;
    // A pool of one thread: on the calling thread, which would only wait.
    if (bands.size() == 1 || columns * rows <= kInlinePixels || workers == 1) {
        for (int row = 0; row < rows; ++row)
            renderOne(row);
    } else if (pool)
        QtConcurrent::blockingMap(pool, bands, renderBand);
    else
        QtConcurrent::blockingMap(bands, renderBand);
    return image;
}

QRect litBounds(const QImage& image, int minAlpha)
{
    if (image.format() != QImage::Format_RGBA8888_Premultiplied)
        return image.rect();
    int top = -1, bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[4 * x + 3] < minAlpha)
                continue;
            if (top < 0)
                top = y;
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage blend(const QImage& from, const QImage& to, float t)
{
    if (from.size() != to.size() || from.format() != to.format() || t >= 1)
        return to;
    if (t <= 0)
        return from;
    QImage out(to.size(), to.format());
    const int weight = int(t * 256 + 0.5f);
    for (int y = 0; y < out.height(); ++y) {
        const std::uint8_t* a = from.constScanLine(y);
        const std::uint8_t* b = to.constScanLine(y);
        std::uint8_t* o = out.scanLine(y);
        for (int i = 0, n = out.width() * 4; i < n; ++i)
            o[i] = std::uint8_t((a[i] * (256 - weight) + b[i] * weight) >> 8);
    }
    return out;
}

} // namespace velm::AuroraCpuRenderer
