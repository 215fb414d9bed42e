#include "ui/tour/scenes/FrameBlur.h"

#include <QtMath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// The four channels of a pixel, one lane each.
using Lanes = qint32 __attribute__((vector_size(16)));
using FloatLanes = float __attribute__((vector_size(16)));

/// The bytes of a pixel spread over four lanes, and back.
Lanes lanesOf(quint32 pixel)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    return Lanes(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero), zero));
#else
    return Lanes{qint32(pixel & 0xff), qint32((pixel >> 8) & 0xff), qint32((pixel >> 16) & 0xff), qint32(pixel >> 24)};
#endif
}

/// Lanes hold 0 to 255 here.
quint32 pixelOf(Lanes lanes)
{
#if defined(__SSE2__)
    const __m128i words = _mm_packs_epi32(__m128i(lanes), __m128i(lanes));
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    return quint32(lanes[0]) | (quint32(lanes[1]) << 8) | (quint32(lanes[2]) << 16) | (quint32(lanes[3]) << 24);
#endif
}

/// Two box passes of `radius` along one row in a single sweep: the running
/// sum of the first pass feeds a running sum of the second, so the row is
/// read once and rounded once. The result is that of two rounded passes to
/// within one step of a channel. Edges extend as in boxLine.
void tentRow(quint32* line, int count, int radius, std::vector<quint32>& padded, std::vector<Lanes>& firstSums)
{
    const int window = 2 * radius + 1;
    const int length = count + 2 * radius;
    padded.resize(size_t(length + window));
    quint32* source = padded.data();
    std::fill(source, source + radius, line[0]);
    std::copy(line, line + count, source + radius);
    std::fill(source + radius + count, source + length + window, line[count - 1]);

    // The first pass, unrounded; the second sees its edge pixels extended.
    firstSums.resize(size_t(length + window));
    Lanes* sums = firstSums.data();
    Lanes sum = {0, 0, 0, 0};
    for (int i = 0; i < window; ++i)
        sum += lanesOf(source[i]);
    for (int i = 0; i < count; ++i) {
        sums[radius + i] = sum;
        sum += lanesOf(source[i + window]) - lanesOf(source[i]);
    }
    std::fill(sums, sums + radius, sums[radius]);
    std::fill(sums + radius + count, sums + length + window, sums[radius + count - 1]);

    // Sums stay below 2^24, so floats hold them exactly.
    const float scale = 1.0f / float(window * window);
    Lanes second = {0, 0, 0, 0};
    for (int i = 0; i < window; ++i)
        second += sums[i];
    for (int i = 0; i < count; ++i) {
        const FloatLanes average = __builtin_convertvector(second, FloatLanes) * scale + 0.5f;
        line[i] = pixelOf(__builtin_convertvector(average, Lanes));
        second += sums[i + window] - sums[i];
    }
}

/// Keeps 255 × (2 × radius + 1)² below 2^24 for tentRow.
constexpr int kMaxTentRadius = 120;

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
