#include "ui/kit/ShrunkBlur.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace velm::ShrunkBlur {

namespace {

constexpr quint32 kLanes = 0x00ff00ffu;

/// The premultiplied pixels `a` and `b` mixed, `w` 256ths of the way to `b`,
/// two channels at a time in 16-bit lanes; premultiplied pixels stay so.
inline quint32 mixed(quint32 a, quint32 b, quint32 w)
{
    const quint32 v = 256 - w;
    const quint32 blueRed = ((((a & kLanes) * v + (b & kLanes) * w + 0x00800080u) >> 8) & kLanes);
    const quint32 greenAlpha = ((((a >> 8) & kLanes) * v + ((b >> 8) & kLanes) * w + 0x00800080u) & ~kLanes);
    return blueRed | greenAlpha;
}

using Bytes16 = uchar __attribute__((vector_size(16)));
using Lanes16 = quint16 __attribute__((vector_size(32)));

/// `a` and `b` mixed byte by byte, `w` 256ths of the way to `b` (one
/// weight for a whole row), sixteen bytes at a time in 16-bit lanes.
void mixRows(const uchar* a, const uchar* b, uchar* out, int count, quint32 w)
{
    const auto v = quint16(256 - w);
    const auto u = quint16(w);
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        Bytes16 x;
        Bytes16 y;
        std::memcpy(&x, a + k, sizeof x);
        std::memcpy(&y, b + k, sizeof y);
        const Lanes16 lanes =
            (__builtin_convertvector(x, Lanes16) * v + __builtin_convertvector(y, Lanes16) * u + 128) >> 8;
        const Bytes16 z = __builtin_convertvector(lanes, Bytes16);
        std::memcpy(out + k, &z, sizeof z);
    }
    for (; k < count; ++k)
        out[k] = uchar((a[k] * v + b[k] * u + 128) >> 8);
}

/// Where device pixel `at` samples the picture, in 256ths of its pixels.
int sampleAt(int at, int factor, int margin)
{
    return (2 * at + 1) * 128 / factor - 128 + margin * 256;
}

} // namespace

QImage shrunk(const QImage& image, int factor)
{
    const QImage in = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = (in.width() + factor - 1) / factor;
    const int height = (in.height() + factor - 1) / factor;
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    // Sums of up to 15 x 15 channels fit a 16-bit lane; the mean rounds
    // through a reciprocal that is exact for such sums.
    const quint64 area = quint64(factor) * quint64(factor);
    const quint64 reciprocal = ((quint64(1) << 24) + area - 1) / area;
    const auto mean = [&](quint32 sum) { return quint32(((sum + area / 2) * reciprocal) >> 24); };
    std::vector<quint32> blueRed(static_cast<std::size_t>(width));
    std::vector<quint32> greenAlpha(static_cast<std::size_t>(width));
    for (int by = 0; by < height; ++by) {
        std::fill(blueRed.begin(), blueRed.end(), 0);
        std::fill(greenAlpha.begin(), greenAlpha.end(), 0);
        for (int y = by * factor; y < std::min((by + 1) * factor, in.height()); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(in.constScanLine(y));
            for (int bx = 0; bx < width; ++bx) {
                quint32 br = 0;
                quint32 ga = 0;
                for (int x = bx * factor; x < std::min((bx + 1) * factor, in.width()); ++x) {
                    br += row[x] & kLanes;
                    ga += (row[x] >> 8) & kLanes;
                }
                blueRed[std::size_t(bx)] += br;
                greenAlpha[std::size_t(bx)] += ga;
            }
        }
        auto* outRow = reinterpret_cast<quint32*>(out.scanLine(by));
        for (int bx = 0; bx < width; ++bx) {
            const quint32 br = blueRed[std::size_t(bx)];
            const quint32 ga = greenAlpha[std::size_t(bx)];
            outRow[bx] = mean(ga >> 16) << 24 | mean(br >> 16) << 16 | mean(ga & 0xffff) << 8 | mean(br & 0xffff);
        }
    }
    return out;
}

QImage withMargin(const QImage& picture, int margin)
{
    const QImage in = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(in.width() + 2 * margin, in.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (int y = 0; y < in.height(); ++y)
        std::copy_n(reinterpret_cast<const quint32*>(in.constScanLine(y)), in.width(),
                    reinterpret_cast<quint32*>(out.scanLine(y + margin)) + margin);
    return out;
}

bool drawStretched(QPainter& painter, const QImage& picture, int factor, int margin, qreal ratio, const QRect& area,
                   QImage& band)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != ratio || device.m22() != ratio ||
        device.dx() != std::round(device.dx()) || device.dy() != std::round(device.dy()) || factor < 1 ||
        picture.width() < 2 || picture.height() < 2 || picture.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (area.isEmpty())
        return true;
    // Bands of a few rows: each is made and drawn while it sits in the
    // cache, and no picture of the full size is made.
    constexpr int kBandRows = 16;
    const int width = area.width();
    if (band.width() != width || band.height() != kBandRows)
        band = QImage(width, kBandRows, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    std::vector<int> column(static_cast<std::size_t>(width));
    std::vector<quint32> columnWeight(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
        const int at = sampleAt(area.left() + i, factor, margin);
        column[std::size_t(i)] = std::clamp(at >> 8, 0, picture.width() - 2);
        columnWeight[std::size_t(i)] = at < 0 ? 0 : quint32(at & 255);
    }
    // The picture's rows stretched across, the two that the current output
    // row lies between.
    std::vector<quint32> upper(static_cast<std::size_t>(width));
    std::vector<quint32> lower(static_cast<std::size_t>(width));
    int upperRow = -1;
    int lowerRow = -1;
    const auto stretchRow = [&](int row, std::vector<quint32>& into) {
        const auto* source = reinterpret_cast<const quint32*>(picture.constScanLine(row));
        for (int i = 0; i < width; ++i) {
            const int c = column[std::size_t(i)];
            into[std::size_t(i)] = mixed(source[c], source[c + 1], columnWeight[std::size_t(i)]);
        }
    };
    for (int top = area.top(); top <= area.bottom(); top += kBandRows) {
        const int rows = std::min(kBandRows, area.bottom() - top + 1);
        for (int r = 0; r < rows; ++r) {
            const int at = sampleAt(top + r, factor, margin);
            const int row = std::clamp(at >> 8, 0, picture.height() - 2);
            const quint32 w = at < 0 ? 0 : quint32(at & 255);
            if (row != upperRow) {
                if (row == lowerRow) {
                    std::swap(upper, lower);
                } else {
                    stretchRow(row, upper);
                }
                upperRow = row;
                stretchRow(row + 1, lower);
                lowerRow = row + 1;
            }
            mixRows(reinterpret_cast<const uchar*>(upper.data()), reinterpret_cast<const uchar*>(lower.data()),
                    band.scanLine(r), width * 4, w);
        }
        painter.drawImage(QPointF(area.left(), top) / ratio, band, QRect(0, 0, width, rows));
    }
    return true;
}

} // namespace velm::ShrunkBlur
