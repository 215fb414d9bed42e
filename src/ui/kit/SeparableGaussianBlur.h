#pragma once

#include <QImage>

#include <memory>

class QThreadPool;

namespace velm {

/// `image` blurred by a Gaussian of standard deviation `sigma` device
/// pixels (gaussianBlurred's radius is about this sigma), as a premultiplied
/// picture of the same size and pixel ratio; pixels past the edges count as
/// transparent, so edges blur into transparency. The image unchanged for a
/// sigma too small to move a level, or not a number. The rows are shared
/// with a few free threads of `pool` (the global pool if null) and all done
/// before it returns. Any thread.
QImage separableGaussianBlurred(const QImage& image, qreal sigma, QThreadPool* pool = nullptr);

/// A picture blurred as separableGaussianBlurred() does while it is still
/// being drawn: the caller draws it from the top down and tells how many
/// rows are final, and a few free threads of the pool (one more while the
/// caller draws) blur the bands whose rows (and a reach below them) are
/// drawn meanwhile. A helper never waits on its thread for the caller:
/// the caller's drawing may itself need the pool. `over` (premultiplied)
/// is laid over every blurred pixel. The picture (premultiplied, not shared
/// with another QImage while drawn) must stay until finish(), which the
/// destructor calls if the caller did not. Made, fed and finished on one
/// thread.
class SeparableGaussianBlurStream {
public:
    /// The blur is drawn into `memory`'s pixels where they fit (see reusedPicture()).
    SeparableGaussianBlurStream(const QImage& image, qreal sigma, QRgb over, QThreadPool* pool = nullptr,
                                QImage* memory = nullptr);
    ~SeparableGaussianBlurStream();
    SeparableGaussianBlurStream(const SeparableGaussianBlurStream&) = delete;
    SeparableGaussianBlurStream& operator=(const SeparableGaussianBlurStream&) = delete;

    /// The first `rows` rows of the picture are drawn.
    void rowsDrawn(int rows);
    /// Waits for the last rows; the blurred picture, and in `sourceOpaque`
    /// (if not null) whether every pixel of the picture was opaque.
    QImage finish(bool* sourceOpaque = nullptr);

private:
    struct Job;
    const QImage* m_image;
    QImage m_out;
    std::shared_ptr<Job> m_job;
    QThreadPool* m_pool = nullptr;
    int m_helpers = 0; ///< at most this many helpers at once
    bool m_streaming = false;
    bool m_finished = false;
};

/// How many device pixels the blur of `sigma` reaches each way: pixels
/// farther than this from every edge keep an opaque picture opaque. Any thread.
int separableGaussianReach(qreal sigma);

} // namespace velm
