/*
 * Turns a video frame into an RGB32 image. The entry point maps the frame's buffer, locates the U
 * and V samples for its pixel layout and passes the planes to convert, which works in integers
 * scaled by 256. A layout not handled here, a failed map, too few planes or an image that could
 * not be allocated all end in Qt's own toImage. No state is kept between calls.
 */
#include "ui/content/video/VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velm {

namespace {

/// Fixed-point (8 fractional bits) YCbCr to RGB coefficients of one matrix and range.
struct Coefficients {
    int lumaOffset;
    int luma;
    int redFromV;
    int greenFromU;
    int greenFromV;
    int blueFromU;
};

// The limited-range sets stretch luma 16 to 235 over 0 to 255: luma 235 gives 298 * 219 = 65262,
// and with 128 added for rounding, 65390 >> 8 = 255.
Coefficients coefficientsFor(const QVideoFrameFormat& format)
{
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const bool bt709 = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    // A color space other than BT.709, an undefined one included, takes the second pair.
    if (bt709)
        return full ? Coefficients{0, 256, 403, -48, -120, 475} : Coefficients{16, 298, 459, -55, -136, 541};
    return full ? Coefficients{0, 256, 359, -88, -183, 454} : Coefficients{16, 298, 409, -100, -208, 516};
}

// Sums can leave the byte range: limited-range luma 255 with neutral chroma gives 278, which would
// wrap to 22 without the clamp.
inline uint8_t clamped(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

/// Rows of luma with their chroma planes; `chromaStep` is 1 for separate U
/// and V planes and 2 for interleaved UV.
QImage convert(const QVideoFrame& frame, const uchar* lumaPlane, int lumaStride, const uchar* uPlane,
               const uchar* vPlane, int chromaStride, int chromaStep)
{
    const int width = frame.width();
    const int height = frame.height();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const Coefficients k = coefficientsFor(frame.surfaceFormat());
    // Each chroma sample's terms once for the 2 x 2 pixels that share it,
    // then straight per-pixel sums the compiler turns into vector code. The
    // same sums as pixel by pixel.
    const auto columns = static_cast<size_t>(width);
    std::vector<int> red(columns), green(columns), blue(columns);
    for (int y = 0; y < height; ++y) {
        // Rows 0 and 1 share chroma row 0, so an odd row reuses the terms left by the row above;
        // the buffers must therefore outlive a single row.
        if (y % 2 == 0) {
            const uchar* u = uPlane + qsizetype(y / 2) * chromaStride;
            const uchar* v = vPlane + qsizetype(y / 2) * chromaStride;
            for (int x = 0; x < width; ++x) {
                // Pixels 4 and 5 both read sample 2, which is byte 2 of a separate plane and byte
                // 4 of an interleaved one. Chroma is centered on 128; the 128 added below rounds
                // the later shift.
                const int d = u[(x / 2) * chromaStep] - 128;
                const int e = v[(x / 2) * chromaStep] - 128;
                red[size_t(x)] = k.redFromV * e + 128;
                green[size_t(x)] = k.greenFromU * d + k.greenFromV * e + 128;
                blue[size_t(x)] = k.blueFromU * d + 128;
            }
        }
        const uchar* luma = lumaPlane + qsizetype(y) * lumaStride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int* r = red.data();
        const int* g = green.data();
        const int* b = blue.data();
        for (int x = 0; x < width; ++x) {
            const int c = k.luma * (luma[x] - k.lumaOffset);
            out[x] = 0xff000000u | uint32_t(clamped((c + r[x]) >> 8)) << 16 | uint32_t(clamped((c + g[x]) >> 8)) << 8 |
                     uint32_t(clamped((c + b[x]) >> 8));
        }
    }
    return image;
}

} // namespace

QImage videoFrameImage(const QVideoFrame& frame)
{
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const bool planar = format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
    const bool semiPlanar = format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
    if (!planar && !semiPlanar)
        return frame.toImage();
    QVideoFrame mapped = frame; // shares the buffer
    if (!mapped.map(QVideoFrame::ReadOnly))
        return frame.toImage();
    QImage image;
    if (planar && mapped.planeCount() >= 3) {
        // YV12 stores the V plane before the U plane.
        const bool swapped = format == QVideoFrameFormat::Format_YV12;
        const uchar* u = mapped.bits(swapped ? 2 : 1);
        const uchar* v = mapped.bits(swapped ? 1 : 2);
        image = convert(mapped, mapped.bits(0), mapped.bytesPerLine(0), u, v, mapped.bytesPerLine(1), 1);
    } else if (semiPlanar && mapped.planeCount() >= 2) {
        const uchar* uv = mapped.bits(1);
        const bool swapped = format == QVideoFrameFormat::Format_NV21;
        image = convert(mapped, mapped.bits(0), mapped.bytesPerLine(0), swapped ? uv + 1 : uv, swapped ? uv : uv + 1,
                        mapped.bytesPerLine(1), 2);
    }
    // The plane pointers are valid only while mapped; the image has its own pixels.
    mapped.unmap();
    return image.isNull() ? frame.toImage() : image;
}

} // namespace velm
