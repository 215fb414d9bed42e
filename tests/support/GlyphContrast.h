#pragma once

// The contrast of text as a reader sees it on screen: the glyph's strongest
// pixel against the colour most of the area is painted in, by the WCAG
// formula. Measured on rendered pixels, so antialiasing, opacity and the
// surface under the text all count. Header only.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace velm::test {

inline double relativeLuminance(QRgb pixel)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The colour most pixels of `area` have: the ground the text sits on. On a
/// gradient two shades can tie; the one met first (top left) wins, so the
/// answer does not change from run to run with the hash's order.
inline QRgb groundOf(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    QRgb ground = 0;
    int most = -1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb colour = image.pixel(x, y) | 0xff000000u;
            if (counts.value(colour) > most) {
                most = counts.value(colour);
                ground = colour;
            }
        }
    }
    return ground;
}

/// The strongest glyph pixel of `area` against its ground (1 with no text).
inline double glyphContrast(const QImage& picture, const QRect& area)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb ground = groundOf(image, area);
    double best = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(image.pixel(x, y), ground));
    return best;
}

} // namespace velm::test
