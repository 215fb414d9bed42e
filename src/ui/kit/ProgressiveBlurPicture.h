#pragma once

#include <QImage>

namespace velm {

/// The picture a progressive blur shows over one backdrop, cheap enough to
/// redo on every frame of a scroll: each layer is blurred by a two-sided
/// exponential filter (the kind gaussianBlurred applies through Qt's blur
/// effect, with the same reach), on a copy shrunk for the larger radii, and
/// only over the rows its mask shows; the masks and the laying of one layer
/// over the last are done in the same pass. Any thread.
class ProgressiveBlurPicture {
public:
    /// The layers of ProgressiveBlurView over `backdrop` (premultiplied, at
    /// its pixel ratio; its height is the strip's), laid over each other on
    /// a transparent picture of the same size and pixel ratio.
    static QImage compose(const QImage& backdrop, qreal maxRadius, int layerCount);

    /// One layer on its own: `image` blurred by `radius` pixels, as
    /// gaussianBlurred takes it; transparent edges blur into transparency.
    /// The image unchanged for a radius of 0.5 or less (the effect's own
    /// threshold), or not a number.
    static QImage blurred(const QImage& image, qreal radius);
};

} // namespace velm
