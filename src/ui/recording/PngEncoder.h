#pragma once

#include <QByteArray>

#include <optional>

class QImage;
class QThreadPool;

namespace velm {

/// Encodes an image as PNG with the fastest deflate level, fast enough for a
/// pasted full-screen screenshot. The rows are filtered and deflated in bands
/// on the pool's threads and the bands joined into the one zlib stream PNG
/// asks for (each band but the last ends on a byte boundary with a sync
/// flush), so a large image costs about its share per thread. The calling
/// thread works on the bands too, so a busy pool only makes it slower.
/// Images of more than eight bits a channel go through Qt's own PNG writer,
/// which keeps their depth. Any thread; blocks until the image is encoded.
class PngEncoder {
public:
    /// None when the image is null or the encoding fails.
    static std::optional<QByteArray> encode(const QImage& image, QThreadPool& pool);
};

} // namespace velm
