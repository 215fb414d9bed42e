// Paints the wallpaper of the meetings tour's drawn desktops from the
// aurora palette, so that no picture has to be carried in the tree and the
// desktop always matches the application's colours.
// Usage: velm_tour_wallpaper_generator <output PNG>
#include "ui/aurora/AuroraPalette.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;

QColor colourOf(const velm::AuroraRgb& rgb, double lift = 0)
{
    const auto channel = [lift](float v) { return double(v) * (1 - lift) + lift; };
    return QColor::fromRgbF(float(channel(rgb[0])), float(channel(rgb[1])), float(channel(rgb[2])));
}

QColor scaled(const QColor& colour, double factor, double alpha = 1)
{
    return QColor::fromRgbF(float(colour.redF() * factor), float(colour.greenF() * factor),
                            float(colour.blueF() * factor), float(alpha));
}

/// A soft round glow of `colour` fading to nothing at `radius`.
void glow(QPainter& painter, QPointF centre, double radius, const QColor& colour, double strength)
{
    QRadialGradient gradient(centre, radius);
    QColor inner = colour;
    inner.setAlphaF(float(strength));
    QColor outer = colour;
    outer.setAlphaF(0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(0.55, QColor::fromRgbF(inner.redF(), inner.greenF(), inner.blueF(), float(strength * 0.35)));
    gradient.setColorAt(1, outer);
    painter.fillRect(QRectF(0, 0, kWidth, kHeight), gradient);
}

/// A band of rolling hills whose crest follows a sum of two waves.
void hills(QPainter& painter, double base, double amplitude, double phase, const QColor& top, const QColor& bottom)
{
    QPainterPath path;
    path.moveTo(0, kHeight);
    for (int x = 0; x <= kWidth; x += 8) {
        const double t = double(x) / kWidth;
        const double y = base - amplitude * (std::sin(t * 5.1 + phase) * 0.6 + std::sin(t * 11.3 + phase * 1.7) * 0.25);
        path.lineTo(x, y);
    }
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    QLinearGradient gradient(0, base - amplitude, 0, kHeight);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(path, gradient);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output PNG>\n", argv[0]);
        return 2;
    }
    const auto light = velm::auroraPalette(true);
    const auto dark = velm::auroraPalette(false);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // A dusk sky: the dark palette's deep blue at the top, its violet lower down.
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, scaled(colourOf(dark[2]), 0.55));
    sky.setColorAt(0.55, scaled(colourOf(dark[1]), 0.85));
    sky.setColorAt(1, colourOf(dark[0]));
    painter.fillRect(image.rect(), sky);

    // Aurora light across the upper right, where the toasts and the clock sit.
    glow(painter, QPointF(kWidth * 0.78, kHeight * 0.18), kHeight * 0.75, colourOf(light[1]), 0.55);
    glow(painter, QPointF(kWidth * 0.30, kHeight * 0.30), kHeight * 0.65, colourOf(dark[0]), 0.35);
    glow(painter, QPointF(kWidth * 0.95, kHeight * 0.55), kHeight * 0.5, colourOf(light[0]), 0.25);

    hills(painter, kHeight * 0.70, 60, 0.4, scaled(colourOf(dark[1]), 0.75), scaled(colourOf(dark[2]), 0.45));
    hills(painter, kHeight * 0.80, 45, 2.1, scaled(colourOf(dark[2]), 0.55), scaled(colourOf(dark[2]), 0.30));
    hills(painter, kHeight * 0.90, 30, 4.0, scaled(colourOf(dark[2]), 0.35), scaled(colourOf(dark[2]), 0.20));
    painter.end();

    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
