/*
 * Turns clipboard or drop data into PNG bytes, or picks out the URL of a local image file. Encoded
 * bytes pass a fixed row of checks (not empty, readable, within the limit) before they are decoded
 * and written again as PNG. The two lookups are independent: hasImage also counts a file URL,
 * which pngData does not look at, so it can be true where pngData yields nothing.
 */
#include "ui/markdown/PasteboardImageReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>

namespace velm {

namespace PasteboardImageReader {

namespace {

bool fitsAllocationLimit(QImageReader& reader)
{
    const QSize size = reader.size();
    if (!size.isValid()) {
        return true; // the reader checks the limit itself while decoding
    }
    // The limit is in megabytes, and zero means none. Four bytes are counted per pixel, in 64 bits
    // so the product cannot overflow an int: with a limit of 256, 8192 x 8192 just fits and one
    // more column is refused.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) << 20;
    return limitBytes <= 0 || qint64(size.width()) * size.height() * 4 <= limitBytes;
}

std::optional<QByteArray> pngOf(const QImage& image)
{
    if (image.isNull()) {
        return std::nullopt;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty()) {
        return std::nullopt;
    }
    return png;
}

} // namespace

std::optional<QByteArray> pngFromImageBytes(const QByteArray& bytes, const QByteArray& format)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (!reader.canRead() || !fitsAllocationLimit(reader)) {
        return std::nullopt;
    }
    // A failed decode gives a null image, which pngOf turns into no result.
    return pngOf(reader.read());
}

std::optional<QUrl> imageFileUrl(const QMimeData& data)
{
    if (!data.hasUrls()) {
        return std::nullopt;
    }
    const QMimeDatabase types;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QMimeType type = types.mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchExtension);
        if (type.name().startsWith(u"image/") || type.inherits(QStringLiteral("image/png"))) {
            return url;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> pngData(const QMimeData& data)
{
    const QByteArray png = data.data(QStringLiteral("image/png"));
    if (!png.isEmpty()) {
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // An unknown size passes fitsAllocationLimit because a decode would check it, but nothing
        // is decoded here, so the size must be known.
        if (reader.canRead() && fitsAllocationLimit(reader) && reader.size().isValid()) {
            return png;
        }
        // Other formats are tried only when there is no PNG data at all.
        return std::nullopt;
    }
    if (auto tiff = pngFromImageBytes(data.data(QStringLiteral("image/tiff")), "tiff")) {
        return tiff;
    }
    for (const QString& format : data.formats()) {
        if (!format.startsWith(u"image/") || format == u"image/png" || format == u"image/tiff") {
            continue;
        }
        if (auto converted = pngFromImageBytes(data.data(format))) {
            return converted;
        }
    }
    if (data.hasImage()) {
        return pngOf(qvariant_cast<QImage>(data.imageData()));
    }
    return std::nullopt;
}

bool hasImage(const QMimeData& data)
{
    if (imageFileUrl(data)) {
        return true;
    }
    for (const QString& format : data.formats()) {
        if (format.startsWith(u"image/") || format == u"application/x-qt-image") {
            return true;
        }
    }
    return false;
}

} // namespace PasteboardImageReader

} // namespace velm
