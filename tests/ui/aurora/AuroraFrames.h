#pragma once

// Frames of the glow at a fixed time, the same on every run, and the alpha
// figures the tests read from them.
#include "ui/aurora/AuroraConfig.h"
#include "ui/aurora/AuroraModel.h"

#include <QImage>
#include <QRect>

namespace velm::test {

/// The uniforms `seconds` into a glow of `config` at `width` × `height`
/// pixels, advanced as a display would (60 frames a second).
inline AuroraUniforms auroraFrameAt(const AuroraConfig& config, double seconds, float width, float height)
{
    AuroraModel model(0);
    model.apply(config, true, 0);
    AuroraUniforms u{};
    for (double t = 1.0 / 60; t <= seconds + 1e-9; t += 1.0 / 60)
        u = model.advance(t, width, height);
    return u;
}

/// Mean alpha (0…255) over `area` of `image`.
inline double meanAlpha(const QImage& image, QRect area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

/// The largest alpha in `image`.
inline int maxAlpha(const QImage& image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace velm::test
