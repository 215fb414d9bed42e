/*
 * Blurs an image by averaging its rows and then its columns with a moving window, three times
 * over. glyphBlurred works on two pixel buffers of equal size. Each round goes from the first to
 * the second and back, so the result ends up in the first. The second call of a round swaps stride
 * and step, which makes boxPass walk columns.
 */
#include "ui/content/GlyphBlur.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace velm {

namespace {

/// One box pass of half-width `r` along rows (or columns) of premultiplied
/// ARGB pixels, reading `from` and writing `to`.
void boxPass(const quint32* from, quint32* to, int length, int count, int stride, int step, int r)
{
    const int window = 2 * r + 1;
    for (int line = 0; line < count; ++line) {
        const quint32* in = from + line * stride;
        quint32* out = to + line * stride;
        int sums[4] = {0, 0, 0, 0};
        auto add = [&](int index, int sign) {
            // Pixels beyond the line add nothing while the divisor stays the full window, so
            // colour and alpha fade together at the edges.
            if (index < 0 || index >= length)
                return;
            const quint32 px = in[index * step];
            sums[0] += sign * int(px >> 24);
            sums[1] += sign * int((px >> 16) & 0xff);
            sums[2] += sign * int((px >> 8) & 0xff);
            sums[3] += sign * int(px & 0xff);
        };
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            out[i * step] = quint32(sums[0] / window) << 24 | quint32(sums[1] / window) << 16 |
                            quint32(sums[2] / window) << 8 | quint32(sums[3] / window);
            // Dropping the pixel that leaves and adding the one that enters keeps the cost per
            // pixel independent of r.
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

} // namespace

QImage glyphBlurred(const QImage& image, qreal radius)
{
    // The negated test also catches a NaN radius.
    if (!(radius > 0) || image.isNull())
        return image;
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    // Three boxes of this half-width spread about as far as a Gaussian of
    // standard deviation radius / 2.
    const qreal sigma = radius / 2;
    // Radius 4 gives sigma 2; the root of 17, halved, is about 2.06, so r is 2 and the window 5
    // pixels.
    const int r = std::max(1, int(std::round(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
    std::vector<quint32> a(size_t(w) * h), b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(a.data() + size_t(y) * w, source.constScanLine(y), size_t(w) * 4);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(a.data(), b.data(), w, h, w, 1, r);
        boxPass(b.data(), a.data(), h, w, 1, w, r);
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        std::memcpy(result.scanLine(y), a.data() + size_t(y) * w, size_t(w) * 4);
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

} // namespace velm
