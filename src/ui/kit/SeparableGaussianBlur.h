#pragma once

#include <QImage>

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

} // namespace velm
