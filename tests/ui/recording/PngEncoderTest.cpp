/*
 * Checks PNG output in two independent ways: a small reader walks the chunks, verifies their CRCs
 * and inflates the image data with zlib, and Qt's decoder turns the bytes back into an image to
 * compare with the source. The test images come from seeded noise or fixed formulas, so each run
 * encodes the same pixels. The encoder borrows threads from a pool passed in, and is tried with
 * several pool sizes and with a pool whose only thread is busy.
 */
#include "ui/recording/PngEncoder.h"

#include <QColorSpace>
#include <QImage>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtEndian>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <zlib.h>

namespace velm {
namespace {

/// The chunks of a PNG file, every CRC checked, and its image data inflated
/// (which checks the zlib stream's own checksum).
struct PngFile {
    // Set as the last step of readPng, so a return at any failed check leaves it false.
    bool wellFormed = false;
    QByteArray header;
    QList<QByteArray> chunkTypes;
    // Inflated rows, each still led by its filter byte; the filters are not undone.
    QByteArray pixels;
};

// Starts behind the 8-byte signature and goes from chunk to chunk, returning at the first thing
// that does not fit. What was gathered until then stays in the result, so look at wellFormed
// before using the other fields.
PngFile readPng(const QByteArray& png)
{
    PngFile file;
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return file;
    QByteArray stream;
    qsizetype at = 8;
    // A chunk takes 12 bytes besides its data: four each for length, type and CRC. A shorter
    // remainder ends the loop and then fails the size check below.
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        // The length comes from the file itself, so it is checked before the data and the CRC
        // behind it are read.
        if (at + 12 + qsizetype(length) > png.size())
            return file;
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, length);
        const quint32 crc = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
        // The CRC covers type and data but not the length field, hence the start at + 4 and the
        // four extra bytes.
        if (crc != crc32(0, reinterpret_cast<const Bytef*>(png.constData() + at + 4), length + 4))
            return file;
        file.chunkTypes.append(type);
        if (type == "IHDR")
            file.header = data;
        // Several IDAT chunks carry one zlib stream in pieces, so they are joined before
        // inflating.
        if (type == "IDAT")
            stream += data;
        at += 12 + length;
    }
    // With no chunk read, value() gives an empty array for index -1 instead of failing. The header
    // must have its 13 bytes because width and height are read from it next.
    if (at != png.size() || file.chunkTypes.value(file.chunkTypes.size() - 1) != "IEND" || file.header.size() != 13)
        return file;
    // Room for every row at four bytes a pixel and its filter byte.
    const quint32 width = qFromBigEndian<quint32>(file.header.constData());
    const quint32 height = qFromBigEndian<quint32>(file.header.constData() + 4);
    // Eight bytes a pixel covers four channels of 16 bits: a 37 x 23 image gets (296 + 1) * 23 =
    // 6831 bytes, and narrower pixels use less.
    uLongf size = uLongf((width * 8 + 1) * height);
    file.pixels.resize(qsizetype(size));
    if (uncompress(reinterpret_cast<Bytef*>(file.pixels.data()), &size,
                   reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size())) != Z_OK)
        return file;
    // uncompress has written the real length back into size.
    file.pixels.truncate(qsizetype(size));
    file.wellFormed = true;
    return file;
}

QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        // In rows 0 to 4, x is flat from 0 to 6, random from 7 to 20 and flat again from 21 to 27;
        // every five rows the runs move along by seven pixels.
        for (int x = 0; x < image.width(); ++x)
            // Flat runs between the noise, as in a screenshot: every filter gets its turn.
            line[x] = (x / 7 + y / 5) % 3 == 0 ? 0xff336699u : random.generate();
    }
    return image.convertToFormat(format);
}

/// Dark and light columns a shade lighter from row to row: the filter
/// against the row above wins, also on the first row of every band.
QImage columns(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        // Row 1 holds 0x010101 at even x and 0x0a0a0a at odd x: nine away from the pixel beside
        // it, but one away from the pixel above.
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | ((x % 2 ? 0x090909u : 0u) + quint32(y % 4) * 0x010101u);
    }
    return image;
}

TEST(PngEncoder, EncodesEveryPixelLosslesslyInOneValidStream)
{
    QImage palette(37, 23, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0)});
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x)
            palette.setPixel(x, y, uint((x * y) % 3));
    QImage grey(5, 3, QImage::Format_Indexed8);
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i)
        greys.append(qRgb(i, i, i));
    // Entry i is the grey i, so this palette can be written as plain greyscale, type 0, without
    // loss.
    grey.setColorTable(greys);
    grey.fill(200);
    grey.setPixel(2, 1, 7);

    struct Case {
        const char* name;
        QImage image;
        // The value expected in the header: 0 is grey, 2 is RGB and 6 is RGB with alpha.
        char colourType;
        // Both sides are converted to this first, since the decoder may return a different format
        // from the source's.
        QImage::Format compareAs;
    };
    const Case cases[] = {
        // Large enough for several bands.
        {"screenshot", noise({1500, 1100}, QImage::Format_RGB32, 1), 2, QImage::Format_RGB32},
        {"columns", columns({1400, 1000}), 2, QImage::Format_RGB32},
        {"translucent", noise({900, 700}, QImage::Format_ARGB32, 2), 6, QImage::Format_ARGB32},
        {"premultiplied",
         noise({300, 200}, QImage::Format_ARGB32, 3).convertToFormat(QImage::Format_ARGB32_Premultiplied), 6,
         QImage::Format_ARGB32},
        {"grey", noise({1200, 1300}, QImage::Format_Grayscale8, 4), 0, QImage::Format_Grayscale8},
        {"palette with alpha", palette, 6, QImage::Format_ARGB32},
        {"grey palette", grey, 0, QImage::Format_Grayscale8},
        {"one pixel", noise({1, 1}, QImage::Format_RGB32, 5), 2, QImage::Format_RGB32},
        {"one column", noise({1, 3000}, QImage::Format_RGB888, 6), 2, QImage::Format_RGB32},
        {"one row", noise({5000, 1}, QImage::Format_RGB32, 7), 2, QImage::Format_RGB32},
    };
    for (const int threads : {1, 3, 8}) {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            const std::optional<QByteArray> png = PngEncoder::encode(c.image, pool);
            ASSERT_TRUE(png);
            const PngFile file = readPng(*png);
            // Stops before the header is indexed: only a well-formed file surely has bytes 8, the
            // bit depth, and 9, the colour type.
            ASSERT_TRUE(file.wellFormed);
            EXPECT_EQ(file.chunkTypes.first(), "IHDR");
            EXPECT_EQ(file.header.at(8), 8);
            EXPECT_EQ(file.header.at(9), c.colourType);
            const QImage decoded = QImage::fromData(*png, "PNG");
            ASSERT_EQ(decoded.size(), c.image.size());
            EXPECT_TRUE(decoded.convertToFormat(c.compareAs) == c.image.convertToFormat(c.compareAs));
        }
    }
}

TEST(PngEncoder, KeepsDepthProfileAndDensity)
{
    QThreadPool pool;
    QImage deep(40, 30, QImage::Format_RGBA64);
    // The largest products, 39 * 1601 = 62439 and 29 * 2113 = 61277, still fit 16 bits. 1601 is
    // 0x0641, with two different bytes, so a detour through 8 bits would change it.
    for (int y = 0; y < deep.height(); ++y)
        for (int x = 0; x < deep.width(); ++x)
            deep.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 1601), quint16(y * 2113), 257, 65535 - quint16(x)));
    const std::optional<QByteArray> deepPng = PngEncoder::encode(deep, pool);
    ASSERT_TRUE(deepPng);
    const PngFile deepFile = readPng(*deepPng);
    ASSERT_TRUE(deepFile.wellFormed);
    EXPECT_EQ(deepFile.header.at(8), 16);
    EXPECT_TRUE(QImage::fromData(*deepPng, "PNG").convertToFormat(QImage::Format_RGBA64) == deep);

    QImage wide = noise({64, 48}, QImage::Format_RGB32, 8);
    wide.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    wide.setDotsPerMeterX(5669);
    wide.setDotsPerMeterY(5669);
    const std::optional<QByteArray> png = PngEncoder::encode(wide, pool);
    ASSERT_TRUE(png);
    ASSERT_TRUE(readPng(*png).wellFormed);
    const QImage decoded = QImage::fromData(*png, "PNG");
    EXPECT_EQ(decoded.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(decoded.dotsPerMeterX(), 5669);

    // A null image gives an empty optional, not an empty file.
    EXPECT_FALSE(PngEncoder::encode(QImage(), pool));
}

TEST(PngEncoder, FinishesWhenThePoolHasNoFreeThread)
{
    // The pool's one thread is held until the image is done: the calling
    // thread must do every band itself rather than wait for it.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::mutex mutex;
    // Signals both ways: the job reports that it runs, and later the test lets it go. The flags
    // tell the two apart and cover a notification sent before the wait began.
    std::condition_variable released;
    bool running = false;
    bool release = false;
    pool.start([&] {
        std::unique_lock lock(mutex);
        running = true;
        released.notify_all();
        released.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        // Encoding before the job holds the thread could find that thread free, and the test would
        // prove nothing.
        released.wait(lock, [&] { return running; });
    }
    const QImage image = noise({1500, 1100}, QImage::Format_RGB32, 9);
    const std::optional<QByteArray> png = PngEncoder::encode(image, pool);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // The job refers to local variables, so it has to end before they go; waiting ahead of the
    // assertion keeps that true when the assertion returns early.
    pool.waitForDone();
    ASSERT_TRUE(png);
    EXPECT_TRUE(QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32) == image);
}

} // namespace
} // namespace velm
