#include "ui/tour/scenes/FrameBlur.h"

#include "ui/onboarding/kit/PixelLanes.h"

#include <QtMath>

#include <algorithm>

#include <vector>

namespace velm::FrameBlur {

namespace {

using PixelLanes::Lanes;

/// `line` copied into `padded` with its edge pixels repeated `radius` times
/// on the left and `radius` + `extra` times on the right, so the running
/// sums need no bounds checks.
quint32* padLine(const quint32* line, int count, int radius, int extra, std::vector<quint32>& padded)
{
    padded.resize(size_t(count + 2 * radius + extra));
    quint32* source = padded.data();
    std::fill(source, source + radius, line[0]);
    std::copy(line, line + count, source + radius);
    std::fill(source + radius + count, source + padded.size(), line[count - 1]);
    return source;
}

/// One box pass of `radius` along a row; the edge pixels extend beyond the
/// ends so the borders keep their weight.
void boxRow(quint32* line, int count, int radius, std::vector<quint32>& padded)
{
    const int window = 2 * radius + 1;
    const quint32* source = padLine(line, count, radius, 1, padded);
    const float scale = 1.0f / float(window);
    Lanes sum = {0, 0, 0, 0};
    for (int i = 0; i < window; ++i)
        sum += PixelLanes::spread(source[i]);
    for (int i = 0; i < count; ++i) {
        line[i] = PixelLanes::pack(PixelLanes::average(sum, scale));
        sum += PixelLanes::spread(source[i + window]) - PixelLanes::spread(source[i]);
    }
}

/// Two box passes of `radius` along one row in a single sweep: the running
/// sum of the first pass feeds a running sum of the second, so the row is
/// read once and rounded once. The result is that of two rounded passes to
/// within one step of a channel. Edges extend as in boxLine.
void tentRow(quint32* line, int count, int radius, std::vector<quint32>& padded, std::vector<Lanes>& firstSums)
{
    const int window = 2 * radius + 1;
    const int length = count + 2 * radius;
    const quint32* source = padLine(line, count, radius, window, padded);

    // The first pass, unrounded; the second sees its edge pixels extended.
    firstSums.resize(size_t(length + window));
    Lanes* sums = firstSums.data();
    Lanes sum = {0, 0, 0, 0};
    for (int i = 0; i < window; ++i)
        sum += PixelLanes::spread(source[i]);
    for (int i = 0; i < count; ++i) {
        sums[radius + i] = sum;
        sum += PixelLanes::spread(source[i + window]) - PixelLanes::spread(source[i]);
    }
    std::fill(sums, sums + radius, sums[radius]);
    std::fill(sums + radius + count, sums + length + window, sums[radius + count - 1]);

    const float scale = 1.0f / float(window * window);
    Lanes second = {0, 0, 0, 0};
    for (int i = 0; i < window; ++i)
        second += sums[i];
    for (int i = 0; i < count; ++i) {
        line[i] = PixelLanes::pack(PixelLanes::average(second, scale));
        second += sums[i + window] - sums[i];
    }
}

/// Keeps 255 × (2 × radius + 1)² below 2^24 for tentRow.
constexpr int kMaxTentRadius = 120;
/// Keeps 255 × (2 × radius + 1) below 2^24 for the single passes.
constexpr int kMaxBoxRadius = 30000;

bool prepare(QImage& image, int& radius)
{
    radius = std::min(radius, kMaxBoxRadius);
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
    std::vector<quint32> padded;
    for (int y = 0; y < image.height(); ++y)
        boxRow(reinterpret_cast<quint32*>(image.scanLine(y)), image.width(), radius, padded);
}

void vertical(QImage& image, int radius)
{
    if (!prepare(image, radius))
        return;
    // Row by row, with a running sum per column: the rows are read in
    // memory order. The sums read the unblurred rows from a copy.
    const QImage source = image.copy();
    const int width = image.width();
    const int height = image.height();
    const auto row = [&source, height](int y) {
        return reinterpret_cast<const quint32*>(source.constScanLine(std::clamp(y, 0, height - 1)));
    };
    std::vector<Lanes> sums(size_t(width), Lanes{0, 0, 0, 0});
    for (int y = -radius; y <= radius; ++y) {
        const quint32* in = row(y);
        for (int x = 0; x < width; ++x)
            sums[size_t(x)] += PixelLanes::spread(in[x]);
    }
    const float scale = 1.0f / float(2 * radius + 1);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<quint32*>(image.scanLine(y));
        const quint32* entering = row(y + radius + 1);
        const quint32* leaving = row(y - radius);
        for (int x = 0; x < width; ++x) {
            out[x] = PixelLanes::pack(PixelLanes::average(sums[size_t(x)], scale));
            sums[size_t(x)] += PixelLanes::spread(entering[x]) - PixelLanes::spread(leaving[x]);
        }
    }
}

void motionBlur(QImage& image, qreal amount, qreal devicePixelRatio)
{
    if (!(amount > 0.5))
        return;
    int radius = qRound(0.6 * amount * devicePixelRatio);
    if (radius > kMaxTentRadius) {
        horizontal(image, radius);
        horizontal(image, radius);
        return;
    }
    if (!prepare(image, radius))
        return;
    std::vector<quint32> padded;
    std::vector<Lanes> firstSums;
    for (int y = 0; y < image.height(); ++y)
        tentRow(reinterpret_cast<quint32*>(image.scanLine(y)), image.width(), radius, padded, firstSums);
}

} // namespace velm::FrameBlur
