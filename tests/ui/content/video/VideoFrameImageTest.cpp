// Decoded 4:2:0 frames converted for painting: each layout's planes read in
// the right order, each matrix and range giving the colours the clip holds.
#include "ui/content/video/VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velm;

namespace {

// One colour as 8-bit samples; they are cast to bytes when written, so they must stay within
// 0..255.
struct Yuv {
    int y, u, v;
};

// One layout with the matrix and range the frame declares, the samples written to it and the
// colours expected back.
struct FrameCase {
    const char* name;
    QVideoFrameFormat::PixelFormat layout;
    QVideoFrameFormat::ColorSpace space;
    QVideoFrameFormat::ColorRange range;
    Yuv left, right; // two columns of chroma blocks
    QColor leftColour, rightColour;
};

/// A 4 x 2 frame: its left half one colour, its right half another.
QVideoFrame frameOf(const FrameCase& c)
{
    QVideoFrameFormat format(QSize(4, 2), c.layout);
    format.setColorSpace(c.space);
    format.setColorRange(c.range);
    QVideoFrame frame(format);
    // The planes can be written only while the frame is mapped, and it has to be unmapped before
    // the conversion maps it for reading.
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    // Rows are found through bytesPerLine because a plane may have padding after its 4 pixels.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x)
            frame.bits(0)[row * frame.bytesPerLine(0) + x] = uchar(x < 2 ? c.left.y : c.right.y);
    // Planar layouts keep the two chroma components in separate planes; the others interleave them
    // in plane 1.
    const bool planar = c.layout == QVideoFrameFormat::Format_YUV420P || c.layout == QVideoFrameFormat::Format_YV12;
    // These two layouts store V before U, so the samples trade places.
    const bool swapped = c.layout == QVideoFrameFormat::Format_YV12 || c.layout == QVideoFrameFormat::Format_NV21;
    // A chroma sample covers 2 x 2 pixels, so a 4 x 2 frame has one row of two, one for each half.
    for (int block = 0; block < 2; ++block) {
        const Yuv& yuv = block == 0 ? c.left : c.right;
        const uchar first = uchar(swapped ? yuv.v : yuv.u);
        const uchar second = uchar(swapped ? yuv.u : yuv.v);
        if (planar) {
            frame.bits(1)[block] = first;
            frame.bits(2)[block] = second;
        } else {
            // Interleaved samples take two bytes per block: the right half goes into bytes 2 and
            // 3.
            frame.bits(1)[block * 2] = first;
            frame.bits(1)[block * 2 + 1] = second;
        }
    }
    frame.unmap();
    return frame;
}

// Allows a difference of 2 per channel, since converting 8-bit samples involves rounding.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// In video range luma runs from 16 for black to 235 for white, and chroma 128 means no colour. For
// this red, 1.164 * (81 - 16) + 1.596 * (240 - 128) gives about 254.
constexpr Yuv kRed601{81, 90, 240}, kWhite{235, 128, 128}, kBlack{16, 128, 128};
// The same red has other samples under BT.709. Read with the BT.601 matrix, its red channel would
// come to about 234, well outside the tolerance.
constexpr Yuv kRed709{63, 102, 240}, kBlue709{32, 240, 118};
// Full range uses luma up to 255 without an offset, so these samples come out wrong if they are
// treated as video range.
constexpr Yuv kFullWhite{255, 128, 128}, kFullGreen601{150, 44, 21};

// In each case at least one half has different U and V, so swapped chroma shows up as a wrong
// colour. White or black alone would hide it.
const FrameCase kCases[] = {
    {"i420-bt601-video-range", QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::ColorSpace_BT601,
     QVideoFrameFormat::ColorRange_Video, kRed601, kWhite, QColor(255, 0, 0), QColor(255, 255, 255)},
    {"yv12-bt601-video-range", QVideoFrameFormat::Format_YV12, QVideoFrameFormat::ColorSpace_BT601,
     QVideoFrameFormat::ColorRange_Video, kBlack, kRed601, QColor(0, 0, 0), QColor(255, 0, 0)},
    {"nv12-bt709-video-range", QVideoFrameFormat::Format_NV12, QVideoFrameFormat::ColorSpace_BT709,
     QVideoFrameFormat::ColorRange_Video, kRed709, kBlue709, QColor(255, 0, 0), QColor(0, 0, 255)},
    {"nv21-bt709-video-range", QVideoFrameFormat::Format_NV21, QVideoFrameFormat::ColorSpace_BT709,
     QVideoFrameFormat::ColorRange_Video, kBlue709, kWhite, QColor(0, 0, 255), QColor(255, 255, 255)},
    {"i420-bt601-full-range", QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::ColorSpace_BT601,
     QVideoFrameFormat::ColorRange_Full, kFullWhite, kFullGreen601, QColor(255, 255, 255), QColor(0, 255, 0)},
};

class VideoFrameImageCase : public ::testing::TestWithParam<FrameCase> {};

// GoogleTest accepts only letters, digits and underscores in these names, so the hyphens are
// replaced.
std::string caseName(const ::testing::TestParamInfo<FrameCase>& info)
{
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

} // namespace

TEST_P(VideoFrameImageCase, GivesTheColoursOfEachHalf)
{
    const FrameCase& c = GetParam();
    const QImage image = videoFrameImage(frameOf(c));
    // A null image has size 0 x 0, so a failed conversion stops here before any pixel is read.
    ASSERT_EQ(image.size(), QSize(4, 2));
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x) {
            const QColor expected = x < 2 ? c.leftColour : c.rightColour;
            EXPECT_TRUE(near(image.pixelColor(x, row), expected))
                << c.name << " at " << x << "," << row << ": " << image.pixelColor(x, row).name().toStdString()
                << " instead of " << expected.name().toStdString();
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, VideoFrameImageCase, ::testing::ValuesIn(kCases), caseName);
