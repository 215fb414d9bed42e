#pragma once

// Pixel-exact comparison of two pictures, for tests that show one way of
// painting gives the very pixels of another. Header only.

#include <QImage>

#include <algorithm>

namespace velm::test {

/// The pixels whose premultiplied values differ between `a` and `b` (every
/// pixel of the larger when their sizes differ). Both in a 32-bit format.
inline qsizetype differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.depth() != 32 || b.depth() != 32)
        return qsizetype(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    qsizetype differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            differing += left[x] != right[x];
    }
    return differing;
}

} // namespace velm::test
