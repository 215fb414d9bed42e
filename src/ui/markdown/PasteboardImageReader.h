#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

class QMimeData;

namespace velm {

/// Finds a picture on clipboard or drop data. Every decode goes through
/// QImageReader and its allocation limit, and an image whose header claims
/// more pixels than that limit is refused before it is decoded, so a
/// decompression bomb from another application costs nothing. Main thread.
namespace PasteboardImageReader {

/// The first local file in the URL list whose type is an image (by name).
std::optional<QUrl> imageFileUrl(const QMimeData& data);
/// The picture as PNG: PNG data unchanged once its header is checked, then
/// TIFF and every other image type converted, then Qt's own image.
std::optional<QByteArray> pngData(const QMimeData& data);
/// Whether there is a picture, by types and names only (nothing decoded).
bool hasImage(const QMimeData& data);
/// `bytes` decoded within the allocation limit and written as PNG.
std::optional<QByteArray> pngFromImageBytes(const QByteArray& bytes, const QByteArray& format = {});

} // namespace PasteboardImageReader

} // namespace velm
