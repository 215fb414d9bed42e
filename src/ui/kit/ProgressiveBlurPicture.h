#pragma once

#include <QImage>

#include <cstddef>
#include <memory>

namespace velm {

/// The picture a progressive blur shows over one backdrop, cheap enough to
/// redo on every frame of a scroll: each layer is blurred by a two-sided
/// exponential filter (the kind gaussianBlurred applies through Qt's blur
/// effect, with the same reach), on a copy shrunk for the larger radii, and
/// only over the rows its mask shows; the masks and the laying of one layer
/// over the last are done in the same pass. Any thread.
class ProgressiveBlurPicture {
public:
    /// The layers of a ProgressiveBlurView of these radii.
    ProgressiveBlurPicture(qreal maxRadius, int layerCount);
    ~ProgressiveBlurPicture();
    ProgressiveBlurPicture(const ProgressiveBlurPicture&) = delete;
    ProgressiveBlurPicture& operator=(const ProgressiveBlurPicture&) = delete;

    /// The layers over `backdrop` (premultiplied, at its pixel ratio; its
    /// height is the strip's), laid over each other on a transparent
    /// picture of the same size and pixel ratio. The working memory stays
    /// for the next picture.
    QImage compose(const QImage& backdrop);

    /// One layer on its own: `image` blurred by `radius` pixels, as
    /// gaussianBlurred takes it; transparent edges blur into transparency.
    /// The image unchanged for a radius of 0.5 or less (the effect's own
    /// threshold), or not a number.
    static QImage blurred(const QImage& image, qreal radius);

    /// Frees the working memory kept for the next picture; the next
    /// compose() allocates it again.
    void releaseWorkingMemory();
    /// Bytes of working memory kept for the next picture.
    std::size_t workingMemoryBytes() const;

private:
    struct Workspace;

    qreal m_maxRadius;
    int m_layerCount;
    std::unique_ptr<Workspace> m_workspace;
};

} // namespace velm
