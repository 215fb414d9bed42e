#include "ui/recording/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <zlib.h>

namespace velm {

namespace {

// Below this much raw data a band is not worth a thread of its own.
constexpr qsizetype kLeastPngBandBytes = 512 * 1024;
// Rows are handed to deflate this many bytes at a time.
constexpr qsizetype kPngDeflateBatchBytes = 256 * 1024;

enum PngFilter : uchar { pngFilterNone = 0, pngFilterSub = 1, pngFilterUp = 2, pngFilterPaeth = 4 };

bool isDeepFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

/// Sum of the filtered bytes read as signed values, the usual guess at
/// which filter deflates best.
unsigned long filteredCost(const uchar* bytes, qsizetype length)
{
    unsigned long sum = 0;
    for (qsizetype i = 0; i < length; ++i)
        sum += unsigned(std::abs(int(static_cast<signed char>(bytes[i]))));
    return sum;
}

/// Filters one row at a time, choosing per row the filter with the lowest cost.
class PngRowFilter {
public:
    PngRowFilter(int bytesPerPixel, qsizetype rowBytes)
        : m_bpp(bytesPerPixel), m_length(rowBytes), m_sub(size_t(rowBytes)), m_up(size_t(rowBytes)),
          m_paeth(size_t(rowBytes)), m_zeros(size_t(rowBytes), 0)
    {
    }

    /// Writes the filter byte and the filtered row to `out`; `previous` null for the first row.
    void filter(const uchar* row, const uchar* previous, uchar* out)
    {
        const uchar* above = previous ? previous : m_zeros.data();
        const qsizetype n = m_length;
        const int bpp = m_bpp;
        uchar* up = m_up.data();
        for (qsizetype i = 0; i < n; ++i)
            up[i] = uchar(row[i] - above[i]);
        const unsigned long upCost = filteredCost(up, n);
        if (upCost == 0) { // the row repeats the one above, as screenshots' rows often do
            out[0] = pngFilterUp;
            std::copy_n(up, n, out + 1);
            return;
        }
        uchar* sub = m_sub.data();
        uchar* paeth = m_paeth.data();
        for (qsizetype i = 0; i < bpp && i < n; ++i) {
            sub[i] = row[i];
            paeth[i] = uchar(row[i] - above[i]);
        }
        for (qsizetype i = bpp; i < n; ++i) {
            const int a = row[i - bpp];
            const int b = above[i];
            const int c = above[i - bpp];
            sub[i] = uchar(row[i] - a);
            const int pa = std::abs(b - c);
            const int pb = std::abs(a - c);
            const int pc = std::abs(a + b - 2 * c);
            // Without branches, so that the loop runs on vector lanes.
            const int nearerOfBC = pb <= pc ? b : c;
            const int predicted = pa <= pb && pa <= pc ? a : nearerOfBC;
            paeth[i] = uchar(row[i] - predicted);
        }
        const uchar* best = up;
        uchar bestFilter = pngFilterUp;
        unsigned long bestCost = upCost;
        for (const auto& [filter, bytes] : {std::pair{pngFilterSub, static_cast<const uchar*>(sub)},
                                            std::pair{pngFilterPaeth, static_cast<const uchar*>(paeth)},
                                            std::pair{pngFilterNone, row}}) {
            const unsigned long cost = filteredCost(bytes, n);
            if (cost < bestCost) {
                bestCost = cost;
                best = bytes;
                bestFilter = filter;
            }
        }
        out[0] = bestFilter;
        std::copy_n(best, n, out + 1);
    }

private:
    int m_bpp;
    qsizetype m_length;
    std::vector<uchar> m_sub, m_up, m_paeth, m_zeros;
};

/// One band's part of the zlib stream, and the Adler-32 of its filtered bytes.
struct PngBand {
    int firstRow = 0;
    int endRow = 0;
    std::vector<uchar> deflated;
    uLong adler = 0;
    uLong filteredBytes = 0;
    bool ok = false;
};

/// Deflates `band`'s rows of `source`, turned into `format` (8-bit channels
/// in PNG's byte order) here, so that the conversion runs in bands too.
void deflateBand(const QImage& source, QImage::Format format, int bytesPerPixel, bool last, PngBand& band)
{
    // The row above the band is converted with it: the filters look at it.
    const int above = band.firstRow > 0 ? 1 : 0;
    QImage rows(source.constScanLine(band.firstRow - above), source.width(), band.endRow - band.firstRow + above,
                source.bytesPerLine(), source.format());
    rows.setColorTable(source.colorTable());
    const QImage image = rows.convertToFormat(format);
    if (image.isNull())
        return;
    const qsizetype rowBytes = qsizetype(image.width()) * bytesPerPixel;
    z_stream stream{};
    // Raw deflate: the zlib header and checksum are written once for the whole image.
    if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    PngRowFilter filter(bytesPerPixel, rowBytes);
    const qsizetype rowsPerBatch = std::max<qsizetype>(1, kPngDeflateBatchBytes / (rowBytes + 1));
    std::vector<uchar> batch(size_t(rowsPerBatch * (rowBytes + 1)));
    band.adler = adler32(0, nullptr, 0);
    band.deflated.resize(size_t(deflateBound(&stream, uLong((band.endRow - band.firstRow) * (rowBytes + 1))) + 64));
    stream.next_out = band.deflated.data();
    stream.avail_out = uInt(band.deflated.size());
    bool failed = false;
    const auto pump = [&](uchar* input, qsizetype length, int flush) {
        stream.next_in = input;
        stream.avail_in = uInt(length);
        for (;;) {
            if (stream.avail_out == 0) {
                const size_t used = band.deflated.size();
                band.deflated.resize(used * 2);
                stream.next_out = band.deflated.data() + used;
                stream.avail_out = uInt(band.deflated.size() - used);
            }
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR) {
                failed = true;
                return;
            }
            if (flush == Z_FINISH ? result == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out > 0))
                return;
        }
    };
    for (int y = above; y < image.height() && !failed;) {
        const int count = int(std::min<qsizetype>(rowsPerBatch, image.height() - y));
        for (int r = 0; r < count; ++r, ++y)
            filter.filter(image.constScanLine(y), y > 0 ? image.constScanLine(y - 1) : nullptr,
                          batch.data() + r * (rowBytes + 1));
        const qsizetype length = count * (rowBytes + 1);
        band.adler = adler32(band.adler, batch.data(), uInt(length));
        band.filteredBytes += uLong(length);
        pump(batch.data(), length, Z_NO_FLUSH);
    }
    if (!failed)
        pump(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.deflated.resize(band.deflated.size() - stream.avail_out);
    deflateEnd(&stream);
    band.ok = !failed;
}

/// The bands of one image, claimed one at a time by whichever thread is free.
struct PngBandWork {
    const QImage* image = nullptr;
    QImage::Format format = QImage::Format_Invalid;
    int bytesPerPixel = 0;
    std::vector<PngBand> bands;
    std::atomic<int> nextBand{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int done = 0;

    /// Runs bands until none is left unclaimed.
    void work()
    {
        for (;;) {
            const int index = nextBand.fetch_add(1);
            if (index >= int(bands.size()))
                return;
            PngBand& band = bands[size_t(index)];
            try {
                deflateBand(*image, format, bytesPerPixel, index == int(bands.size()) - 1, band);
            } catch (const std::bad_alloc&) {
                // A picture too large for the memory left fails like any other.
                band.ok = false;
            }
            std::lock_guard lock(mutex);
            if (++done == int(bands.size()))
                allDone.notify_all();
        }
    }
};

void appendBigEndian(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char (&type)[5], const char* data, qsizetype length)
{
    appendBigEndian(out, quint32(length));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, length);
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(out.constData() + start), size_t(length + 4));
    appendBigEndian(out, quint32(crc));
}

void appendChunk(QByteArray& out, const char (&type)[5], const QByteArray& data)
{
    appendChunk(out, type, data.constData(), data.size());
}

/// The colour profile an image carries, as an iCCP chunk's data; empty when none.
QByteArray profileChunk(const QImage& image)
{
    const QColorSpace space = image.colorSpace();
    if (!space.isValid())
        return {};
    const QByteArray profile = space.iccProfile();
    if (profile.isEmpty())
        return {};
    QByteArray name = space.description().toLatin1().left(79);
    if (name.isEmpty())
        name = QByteArrayLiteral("Custom");
    uLongf size = compressBound(uLong(profile.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(profile.constData()),
                  uLong(profile.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    packed.truncate(qsizetype(size));
    return name + '\0' + '\0' + packed;
}

std::optional<QByteArray> encodeWithQt(const QImage& image)
{
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    // Qt maps a quality of 80 to 89 to its fastest deflate level.
    if (!image.save(&out, "PNG", 85))
        return std::nullopt;
    return png;
}

} // namespace

std::optional<QByteArray> PngEncoder::encode(const QImage& image, QThreadPool& pool)
{
    if (image.isNull())
        return std::nullopt;
    if (isDeepFormat(image.format()))
        return encodeWithQt(image);

    // PNG's colour types hold the bytes of these formats in their order.
    uchar colourType = 2;
    int bytesPerPixel = 3;
    QImage::Format format = QImage::Format_RGB888;
    if (image.hasAlphaChannel()) {
        colourType = 6;
        bytesPerPixel = 4;
        format = QImage::Format_RGBA8888;
    } else if (image.format() == QImage::Format_Grayscale8 || (image.colorCount() > 0 && image.isGrayscale())) {
        colourType = 0;
        bytesPerPixel = 1;
        format = QImage::Format_Grayscale8;
    }
    auto work = std::make_shared<PngBandWork>();
    work->image = &image;
    work->format = format;
    work->bytesPerPixel = bytesPerPixel;
    const qsizetype rowBytes = qsizetype(image.width()) * bytesPerPixel + 1;
    const int threads = std::max(1, pool.maxThreadCount());
    // Twice as many bands as threads evens out a thread that starts late.
    const qsizetype byBytes = std::max<qsizetype>(1, rowBytes * image.height() / kLeastPngBandBytes);
    const int bandCount = int(std::clamp<qsizetype>(std::min<qsizetype>(byBytes, 2 * threads), 1, image.height()));
    work->bands.resize(size_t(bandCount));
    for (int i = 0; i < bandCount; ++i) {
        work->bands[size_t(i)].firstRow = int(qint64(image.height()) * i / bandCount);
        work->bands[size_t(i)].endRow = int(qint64(image.height()) * (i + 1) / bandCount);
    }
    // Only threads free now help: none is queued behind the pool's other
    // work. A helper that finds every band claimed returns at once; the work
    // is shared with them, as one may get there after this call has returned.
    for (int i = 1; i < std::min(bandCount, threads + 1); ++i) {
        if (!pool.tryStart([work] { work->work(); }))
            break;
    }
    work->work();
    {
        std::unique_lock lock(work->mutex);
        work->allDone.wait(lock, [&work] { return work->done == int(work->bands.size()); });
    }

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(image.height()));
    header.append(char(8));          // bits per channel
    header.append(char(colourType)); // grey, RGB or RGBA
    header.append(3, '\0');          // deflate, adaptive filtering, no interlace
    appendChunk(png, "IHDR", header);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray density;
        appendBigEndian(density, quint32(image.dotsPerMeterX()));
        appendBigEndian(density, quint32(image.dotsPerMeterY()));
        density.append(char(1)); // per metre
        appendChunk(png, "pHYs", density);
    }
    if (const QByteArray profile = profileChunk(image); !profile.isEmpty())
        appendChunk(png, "iCCP", profile);

    // The zlib header of a stream deflated at the fastest level with a 32 KB window.
    QByteArray stream("\x78\x01", 2);
    uLong adler = adler32(0, nullptr, 0);
    for (const PngBand& band : work->bands) {
        if (!band.ok)
            return std::nullopt;
        stream.append(reinterpret_cast<const char*>(band.deflated.data()), qsizetype(band.deflated.size()));
        adler = adler32_combine(adler, band.adler, z_off_t(band.filteredBytes));
    }
    appendBigEndian(stream, quint32(adler));
    // IDAT chunks of at most 8 MB keep every chunk far below PNG's length limit.
    constexpr qsizetype kMostChunkBytes = 8 * 1024 * 1024;
    for (qsizetype at = 0; at < stream.size(); at += kMostChunkBytes)
        appendChunk(png, "IDAT", stream.constData() + at, std::min(kMostChunkBytes, stream.size() - at));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace velm
