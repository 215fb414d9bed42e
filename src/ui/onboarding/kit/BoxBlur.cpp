#include "ui/onboarding/kit/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velm {

namespace {

/// One box pass of half-width `r` along a line of `count` pixels, `stride`
/// apart (in pixels), four channels each; out-of-range pixels count as 0.
void boxPass(const std::uint32_t* in, std::uint32_t* out, int count, int stride, int r)
{
    const int window = 2 * r + 1;
    std::uint32_t sum[4] = {0, 0, 0, 0};
    auto add = [&](int i, int sign) {
        if (i < 0 || i >= count)
            return;
        const std::uint32_t px = in[i * stride];
        for (int c = 0; c < 4; ++c)
            sum[c] += std::uint32_t(sign) * ((px >> (8 * c)) & 0xff);
    };
    for (int i = -r; i < r; ++i)
        add(i, 1);
    for (int i = 0; i < count; ++i) {
        add(i + r, 1);
        std::uint32_t px = 0;
        for (int c = 0; c < 4; ++c)
            px |= std::min<std::uint32_t>(255, (sum[c] + std::uint32_t(window / 2)) / std::uint32_t(window)) << (8 * c);
        out[i * stride] = px;
        add(i - r, -1);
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
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxPass(pa + y * stride, pb + y * stride, w, 1, r);
        for (int x = 0; x < w; ++x)
            boxPass(pb + x, pa + x, h, stride, r);
    }
    return a;
}

} // namespace velm
