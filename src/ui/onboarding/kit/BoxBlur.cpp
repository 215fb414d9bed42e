#include "ui/onboarding/kit/BoxBlur.h"

#include "ui/onboarding/kit/PixelLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velm {

namespace {

using PixelLanes::Lanes;

/// One box pass of half-width `r` along each row of a `w` x `h` picture of
/// `stride` pixels a row, four channels summed at once; out-of-range pixels
/// count as 0.
void rowPass(const std::uint32_t* in, std::uint32_t* out, int w, int h, int stride, int r)
{
    const float scale = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* line = in + std::ptrdiff_t(y) * stride;
        std::uint32_t* to = out + std::ptrdiff_t(y) * stride;
        Lanes sum = {0, 0, 0, 0};
        for (int i = 0; i < std::min(r, w); ++i)
            sum += PixelLanes::spread(line[i]);
        for (int i = 0; i < w; ++i) {
            if (i + r < w)
                sum += PixelLanes::spread(line[i + r]);
            to[i] = PixelLanes::pack(PixelLanes::average(sum, scale));
            if (i - r >= 0)
                sum -= PixelLanes::spread(line[i - r]);
        }
    }
}

/// The same pass down each column, a whole row at a time so that memory is
/// read in order.
void columnPass(const std::uint32_t* in, std::uint32_t* out, int w, int h, int stride, int r, std::vector<Lanes>& sums)
{
    sums.assign(std::size_t(w), Lanes{0, 0, 0, 0});
    Lanes* s = sums.data();
    const float scale = 1.0f / float(2 * r + 1);
    const auto row = [&](int y) { return in + std::ptrdiff_t(y) * stride; };
    for (int y = 0; y < std::min(r, h); ++y) {
        const std::uint32_t* line = row(y);
        for (int x = 0; x < w; ++x)
            s[x] += PixelLanes::spread(line[x]);
    }
    for (int y = 0; y < h; ++y) {
        if (y + r < h) {
            const std::uint32_t* line = row(y + r);
            for (int x = 0; x < w; ++x)
                s[x] += PixelLanes::spread(line[x]);
        }
        std::uint32_t* to = out + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < w; ++x)
            to[x] = PixelLanes::pack(PixelLanes::average(s[x], scale));
        if (y - r >= 0) {
            const std::uint32_t* line = row(y - r);
            for (int x = 0; x < w; ++x)
                s[x] -= PixelLanes::spread(line[x]);
        }
    }
}

/// The same pass over one 8-bit channel.
void alphaPass(const std::uint8_t* in, std::uint8_t* out, int count, int stride, int r)
{
    const std::uint32_t window = std::uint32_t(2 * r + 1);
    std::uint32_t sum = 0;
    for (int i = 0; i < std::min(r, count); ++i)
        sum += in[i * stride];
    for (int i = 0; i < count; ++i) {
        if (i + r < count)
            sum += in[(i + r) * stride];
        out[i * stride] = std::uint8_t(std::min<std::uint32_t>(255, (sum + window / 2) / window));
        if (i - r >= 0)
            sum -= in[(i - r) * stride];
    }
}

/// Whether every pixel is black or transparent (a shadow's mask): then only
/// the alpha channel needs blurring, the colour channels stay 0.
bool isAlphaOnly(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] & 0x00ffffffu)
                return false;
    }
    return true;
}

} // namespace

QImage boxBlurred(const QImage& image, qreal radius)
{
    if (!(radius > 0) || image.isNull())
        return image;
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage b(a.size(), a.format());
    b.setDevicePixelRatio(a.devicePixelRatio());
    // Three boxes of width w approximate a Gaussian of sigma sqrt(3 (w² − 1) / 12).
    const double sigma = radius / 2;
    const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = a.width(), h = a.height();
    if (isAlphaOnly(a)) {
        // A quarter of the work, the same result: colour sums of 0 stay 0.
        std::vector<std::uint8_t> alpha(size_t(w) * size_t(h)), scratch(alpha.size());
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
            for (int x = 0; x < w; ++x)
                alpha[size_t(y) * size_t(w) + size_t(x)] = std::uint8_t(line[x] >> 24);
        }
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < h; ++y)
                alphaPass(alpha.data() + size_t(y) * size_t(w), scratch.data() + size_t(y) * size_t(w), w, 1, r);
            for (int x = 0; x < w; ++x)
                alphaPass(scratch.data() + x, alpha.data() + x, h, w, r);
        }
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(a.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = std::uint32_t(alpha[size_t(y) * size_t(w) + size_t(x)]) << 24;
        }
        return a;
    }
    auto* pa = reinterpret_cast<std::uint32_t*>(a.bits());
    auto* pb = reinterpret_cast<std::uint32_t*>(b.bits());
    const int stride = int(a.bytesPerLine() / 4);
    std::vector<Lanes> sums;
    for (int pass = 0; pass < 3; ++pass) {
        rowPass(pa, pb, w, h, stride, r);
        columnPass(pb, pa, w, h, stride, r, sums);
    }
    return a;
}

} // namespace velm
