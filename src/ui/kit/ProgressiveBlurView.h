#pragma once

#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ProgressiveBlurPicture.h"

#include <QTimer>

#include <array>
#include <cstddef>
#include <vector>

namespace velm {

/// A strip whose blur grows from nothing at its bottom edge to `maxRadius`
/// at its top, in `layerCount` steps: layer i (0 = weakest) has radius
/// maxRadius × (0.05 + 0.95 × ((i + 1) / n)^2.2) and shows fully from the top
/// down to 1 − (i + 1) / n of the height, fading out by 1 − i / n. Clicks
/// pass through. Laid over scrolling content at the top of a page.
class ProgressiveBlurView : public BackdropBlur {
    Q_OBJECT
public:
    ProgressiveBlurView(qreal maxRadius, int layerCount, QWidget* parent = nullptr);

    /// Radius of each layer, weakest first.
    static std::vector<qreal> layerRadii(qreal maxRadius, int layerCount);
    /// Mask stops of layer `index` of `layerCount`, measured from the top:
    /// opaque from 0 to the second value, clear from the third.
    static std::array<qreal, 3> maskLocations(int index, int layerCount);

    /// Bytes the blur keeps for its next picture: some while pictures come
    /// (a scroll), none once they have stopped for kRestMs.
    std::size_t workingMemoryBytes() const { return m_picture.workingMemoryBytes(); }
    static constexpr int kRestMs = 1000;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void releaseAtRest();

    ProgressiveBlurPicture m_picture;
    QTimer* m_rest = nullptr;
    QImage m_composed; ///< the layers over the last picture, drawn once per picture
    int m_composedVersion = -1;
};

} // namespace velm
