#include "ui/tour/scenes/FrameBlur.h"

#include <QtMath>

#include <algorithm>

#include <vector>

namespace velm::FrameBlur {

namespace {

/// One box pass over `count` pixels spaced `stride` apart; the edge pixels
/// extend beyond the ends so the borders keep their weight. The line is
/// copied once into `scratch` with `radius` pixels of edge on either side,
/// so the running sums need no bounds checks.
void boxLine(quint32* line, int count, int stride, int radius, std::vector<quint32>& scratch)
{
    const int padded = count + 2 * radius + 1;
    scratch.resize(size_t(padded));
    quint32* source = scratch.data();
    for (int i = 0; i < radius; ++i)
        source[i] = line[0];
    for (int i = 0; i < count; ++i)
        source[radius + i] = line[qptrdiff(i) * stride];
    for (int i = radius + count; i < padded; ++i)
        source[i] = line[qptrdiff(count - 1) * stride];
    const quint32 window = quint32(2 * radius + 1);
    // Fixed-point reciprocal of the window, so each pixel costs no division.
    const quint64 reciprocal = (quint64(1) << 32) / window + 1;
    quint32 b = 0, g = 0, r = 0, a = 0;
    for (int i = 0; i < int(window); ++i) {
        const quint32 p = source[i];
        b += p & 0xff;
        g += (p >> 8) & 0xff;
        r += (p >> 16) & 0xff;
        a += p >> 24;
    }
    for (int i = 0; i < count; ++i) {
        // Rounded, not truncated: passes would otherwise darken the frame.
        const auto average = [reciprocal, window](quint32 sum) {
            return std::min<quint32>(255, quint32((quint64(sum + window / 2) * reciprocal) >> 32));
        };
        line[qptrdiff(i) * stride] = average(b) | (average(g) << 8) | (average(r) << 16) | (average(a) << 24);
        const quint32 in = source[i + window];
        const quint32 out = source[i];
        b += (in & 0xff) - (out & 0xff);
        g += ((in >> 8) & 0xff) - ((out >> 8) & 0xff);
        r += ((in >> 16) & 0xff) - ((out >> 16) & 0xff);
        a += (in >> 24) - (out >> 24);
    }
}

bool prepare(QImage& image, int radius)
{
    if (radius < 1 || image.isNull())
        return false;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return true;
}

} // namespace

void horizontal(QImage& image, int radius)
{
    if (!prepare(image, radius))
        return;
    std::vector<quint32> scratch;
    for (int y = 0; y < image.height(); ++y)
        boxLine(reinterpret_cast<quint32*>(image.scanLine(y)), image.width(), 1, radius, scratch);
}

void vertical(QImage& image, int radius)
{
    if (!prepare(image, radius))
        return;
    std::vector<quint32> scratch;
    const int stride = int(image.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<quint32*>(image.bits());
    for (int x = 0; x < image.width(); ++x)
        boxLine(bits + x, image.height(), stride, radius, scratch);
}

void motionBlur(QImage& image, qreal amount, qreal devicePixelRatio)
{
    if (!(amount > 0.5))
        return;
    const int radius = qRound(0.6 * amount * devicePixelRatio);
    horizontal(image, radius);
    horizontal(image, radius);
}

} // namespace velm::FrameBlur
