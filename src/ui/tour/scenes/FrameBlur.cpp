#include "ui/tour/scenes/FrameBlur.h"

#include <QtMath>

#include <vector>

namespace velm::FrameBlur {

namespace {

/// One box pass over `count` pixels spaced `stride` apart; the edge pixels
/// extend beyond the ends so the borders keep their weight.
void boxLine(quint32* line, int count, int stride, int radius, std::vector<quint32>& scratch)
{
    scratch.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[size_t(i)] = line[qptrdiff(i) * stride];
    const int window = 2 * radius + 1;
    quint32 sum[4] = {0, 0, 0, 0};
    auto add = [&sum](quint32 pixel, int sign) {
        for (int c = 0; c < 4; ++c)
            sum[c] = quint32(qint64(sum[c]) + sign * qint64((pixel >> (8 * c)) & 0xff));
    };
    auto at = [&scratch, count](int i) { return scratch[size_t(std::clamp(i, 0, count - 1))]; };
    for (int i = -radius; i <= radius; ++i)
        add(at(i), 1);
    for (int i = 0; i < count; ++i) {
        quint32 out = 0;
        for (int c = 0; c < 4; ++c)
            out |= quint32((sum[c] + quint32(window / 2)) / quint32(window)) << (8 * c);
        line[qptrdiff(i) * stride] = out;
        add(at(i + radius + 1), 1);
        add(at(i - radius), -1);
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
