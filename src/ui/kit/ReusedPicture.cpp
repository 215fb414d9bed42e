#include "ui/kit/ReusedPicture.h"

namespace velm {

namespace {

/// Memory kept for a picture may hold this many times its pixels: a window
/// shrunk far gives the rest back.
constexpr qint64 kMostSpareFactor = 2;

} // namespace

QImage reusedPicture(QImage& memory, QSize size)
{
    if (size.isEmpty())
        return {};
    const qint64 needed = qint64(size.width()) * size.height();
    const bool fits = !memory.isNull() && memory.isDetached() &&
                      memory.format() == QImage::Format_ARGB32_Premultiplied && memory.width() >= size.width() &&
                      memory.height() >= size.height() &&
                      qint64(memory.width()) * memory.height() <= kMostSpareFactor * needed;
    if (!fits) {
        memory = QImage(); // freed before the new one is made, for it to take over
        memory = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // Always a picture of its own over the pixels, never `memory` shared:
    // drawing into a shared picture would copy it first. The bits are taken
    // while `memory` is their only holder, so that nothing is copied.
    uchar* bits = memory.bits();
    auto* keep = new QImage(memory);
    return QImage(
        bits, size.width(), size.height(), memory.bytesPerLine(), QImage::Format_ARGB32_Premultiplied,
        [](void* held) { delete static_cast<QImage*>(held); }, keep);
}

} // namespace velm
