#include "ui/aurora/AuroraCpuRenderer.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velm::AuroraCpuRenderer {

namespace {

// Eight pixels of a row at once through the compiler's vector types, so the
// noise runs on SIMD units without platform intrinsics. The math mirrors the
// fragment shader line by line, in single precision.
constexpr int kLanes = 8;
using F = float __attribute__((vector_size(kLanes * sizeof(float))));
using I = std::int32_t __attribute__((vector_size(kLanes * sizeof(std::int32_t))));

inline F splat(float v)
{
    return F{} + v;
}
inline F vmin(F a, F b)
{
    return a < b ? a : b;
}
inline F vmax(F a, F b)
{
    return a > b ? a : b;
}
inline F clamp01(F x)
{
    return vmin(vmax(x, splat(0)), splat(1));
}
inline F vfloor(F x)
{
    // Truncation then one down for negative fractions; |x| stays far below 2^31 here.
    const F t = __builtin_convertvector(__builtin_convertvector(x, I), F);
    return t > x ? t - 1 : t;
}
inline F fract(F x)
{
    return x - vfloor(x);
}
inline F mix(F a, F b, F t)
{
    return a + (b - a) * t;
}
inline F step2(F e0, F e1, F x)
{
    const F t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline F step2(float e0, float e1, F x)
{
    return step2(splat(e0), splat(e1), x);
}

struct V2 {
    F x, y;
};

inline F hash(V2 p)
{
    p.x = fract(p.x * 123.34f);
    p.y = fract(p.y * 456.21f);
    const F d = p.x * (p.x + 45.32f) + p.y * (p.y + 45.32f);
    return fract((p.x + d) * (p.y + d));
}

inline F valueNoise(V2 p)
{
    const V2 i{vfloor(p.x), vfloor(p.y)};
    const V2 f{p.x - i.x, p.y - i.y};
    const V2 u{f.x * f.x * (3 - 2 * f.x), f.y * f.y * (3 - 2 * f.y)};
    const F a = hash(i);
    const F b = hash({i.x + 1, i.y});
    const F c = hash({i.x, i.y + 1});
    const F d = hash({i.x + 1, i.y + 1});
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

inline F fbm(V2 p, int count)
{
    F sum = splat(0);
    float amplitude = 0.5f;
    for (int i = 0; i < count; ++i) {
        sum += amplitude * valueNoise(p);
        amplitude *= 0.5f;
        p = {p.x * 2.02f + 13.1f, p.y * 2.02f + 7.3f};
    }
    return sum;
}

inline std::uint8_t toByte(float v)
{
    return std::uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

// The row is built twice where the processor can choose: once for the
// baseline and once for processors with AVX2, whose registers hold all eight
// lanes. Without fused multiply-adds (the file is compiled with
// -ffp-contract=off) both give the same picture to the bit.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELM_AURORA_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELM_AURORA_ROW_CLONES
#endif

/// One row of the frame; y counts from the top of the image. The columns
/// from `clearFrom` to `clearTo` (whole blocks) are known to stay dark.
VELM_AURORA_ROW_CLONES
void renderRow(const AuroraUniforms& u, AuroraMask mask, std::uint8_t* out, int columns, int row, int clearFrom,
               int clearTo)
{
    const float width = u.resolution[0], height = u.resolution[1];
    const float t = u.time * u.speed;
    const int count = std::clamp(u.octaves, 1, 6);
    const float k = u.pillCorner * height;
    const float pcx = u.pillCenter[0] * width, pcy = u.pillCenter[1] * height;
    const float phx = u.pillHalf[0] * width, phy = u.pillHalf[1] * height;
    const float bloomReach = std::max(1.15f * u.edgeReach, 1.75f);
    const float reachFraction = u.edgeReach + (bloomReach - u.edgeReach) * step2(0, 0.55f, splat(u.completion))[0];
    const float reach = std::max(reachFraction * height, 1.f);
    const float soft = 0.45f * reach;
    const float clearing = -soft + (1.3f * reach + soft) * step2(0.15f, 0.85f, splat(u.completion))[0];
    float fade = 1 - step2(0.85f, 1, splat(u.completion))[0];
    if (u.completion > 0)
        fade *= step2(0, 0.12f, splat(u.completion))[0];
    const float scaleY = 1 / std::max(height, 1.f);
    const float ditherShift = (u.time - std::floor(u.time)) * 61.7f;

    F lane{};
    for (int i = 0; i < kLanes; ++i)
        lane[i] = float(i);
    const float y = height - float(row) - 0.5f; // y up, at the pixel centre
    for (int x0 = 0; x0 < columns; x0 += kLanes) {
        if (x0 == clearFrom && clearTo > clearFrom) {
            std::fill(out + 4 * x0, out + 4 * clearTo, std::uint8_t(0));
            x0 = clearTo - kLanes;
            continue;
        }
        const V2 position{lane + (float(x0) + 0.5f), splat(y)};
        // `outside`: how far the pixel is from where the light starts;
        // `band`: the distance the colour layers follow; `cover`: the shape's
        // own coverage (the border's rounded corners).
        F outside, band, cover = splat(1);
        if (mask == AuroraMask::bottomEdge) {
            const F dx = vmax(vmax(position.x - pcx, pcx - position.x) - phx, splat(0));
            const float dy = std::max(y - (pcy - phy), 0.f);
            for (int i = 0; i < kLanes; ++i)
                outside[i] = std::sqrt(dx[i] * dx[i] + dy * dy);
            band = outside;
        } else {
            const V2 d{vmax(position.x - pcx, pcx - position.x) - phx + k, splat(std::abs(y - pcy) - phy + k)};
            const F dx = vmax(d.x, splat(0)), dy = vmax(d.y, splat(0));
            F outsideLength{};
            for (int i = 0; i < kLanes; ++i)
                outsideLength[i] = std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]);
            const F sdf = outsideLength + vmin(vmax(d.x, d.y), splat(0)) - k;
            if (mask == AuroraMask::border) {
                outside = vmax(-sdf, splat(0));
                band = outside;
                cover = clamp01(0.5f - sdf);
            } else {
                outside = vmax(sdf, splat(0));
                band = sdf;
            }
        }
        const F halo = 1 - step2(0, reach, outside);
        const F dissolve = step2(splat(clearing), splat(clearing + soft), outside);
        bool lit = u.alpha * fade > 0;
        if (lit) {
            lit = false;
            for (int i = 0; i < kLanes; ++i)
                lit = lit || (halo[i] > 0 && dissolve[i] > 0 && cover[i] > 0);
        }
        const int lanes = std::min(kLanes, columns - x0);
        if (!lit) {
            // No glow reaches these pixels: the dither alone stays below half
            // a step (|dn| < 0.5 / 255) and rounds to transparent black.
            std::fill(out + 4 * x0, out + 4 * (x0 + lanes), std::uint8_t(0));
            continue;
        }
        const F dn = (hash({position.x + ditherShift, position.y + ditherShift}) - 0.5f) / 255.f;
        F rgb[3];
        F a;
        {
            const V2 q0{position.x * scaleY, position.y * scaleY};
            const V2 qs{q0.x * u.scale, q0.y * u.scale};
            const V2 qa{fbm({qs.x, qs.y + t}, count), fbm({qs.x + 4.7f, qs.y - 1.2f * t}, count)};
            const V2 r{fbm({qs.x + u.warp * qa.x + 1.7f + 0.5f * t, qs.y + u.warp * qa.y + 9.2f}, count),
                       fbm({qs.x + u.warp * qa.x + 8.3f, qs.y + u.warp * qa.y + 2.8f - 0.4f * t}, count)};
            const F noise =
                step2(u.edge0, u.edge1, fbm({qs.x + 0.85f * u.warp * r.x, qs.y + 0.85f * u.warp * r.y}, count));
            const F intensity = noise * halo * dissolve * cover;
            const F wobble =
                (fbm({q0.x * u.colorScale + 0.6f * r.x + 0.2f * t, q0.y * u.colorScale + 0.6f * r.y + 5.0f}, count) -
                 0.5f) *
                reach * 0.6f;
            const F layer = clamp01((band + wobble) / reach);
            const F toMid = step2(0, 0.5f, layer), toOuter = step2(0.5f, 1, layer);
            const F lum = mix(splat(u.baseLum), splat(u.glowLum), noise);
            a = clamp01(clamp01(intensity * u.alpha * fade) + dn);
            for (int c = 0; c < 3; ++c) {
                const F colour = mix(mix(splat(u.paletteInner[c]), splat(u.paletteMid[c]), toMid),
                                     splat(u.paletteOuter[c]), toOuter);
                rgb[c] = mix(lum, colour * lum, splat(u.tint)) * a + dn;
            }
        }
        for (int i = 0; i < lanes; ++i) {
            std::uint8_t* px = out + 4 * (x0 + i);
            const std::uint8_t alpha = toByte(a[i]);
            // Premultiplied colour never exceeds its alpha (the dither may push it over).
            for (int c = 0; c < 3; ++c)
                px[c] = std::min(toByte(rgb[c][i]), alpha);
            px[3] = alpha;
        }
    }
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
    const float reachFraction = u.edgeReach + (bloomReach - u.edgeReach) * step2(0, 0.55f, splat(u.completion))[0];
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
    const auto renderOne = [&](int row) {
        const double centre = row + 0.5;
        const bool inside = centre >= dark.top() && centre <= dark.bottom();
        renderRow(u, mask, bits + stride * row, columns, row, inside ? clearFrom : columns, inside ? clearTo : columns);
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
