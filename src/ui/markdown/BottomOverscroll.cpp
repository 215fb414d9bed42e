/*
 * Sizes the blank space under the text from a target height less one line, scaled by how far the
 * content has filled the view.
 */
#include "ui/markdown/BottomOverscroll.h"

#include <algorithm>
#include <cmath>

namespace velm {

double BottomOverscroll::points(const velmomarkdown::OverscrollPolicy& policy, double contentHeight,
                                double visibleHeight, double lineHeight, double headerHeight)
{
    const double total = contentHeight + headerHeight;
    // With a start and range of 0.5 each, a view of 800 and a total of 600 give (600 - 400) / 400
    // = 0.5, half the room.
    const double ramp = std::min(1.0, (total - policy.activationStartFraction * visibleHeight) /
                                          std::max(1.0, policy.activationRangeFraction * visibleHeight));
    if (!(ramp > 0)) {
        return 0;
    }
    // The lower limit wins when the two cross.
    const double target = std::max(policy.minPoints, std::min(policy.maxPoints, policy.percent * visibleHeight));
    const double room = std::max(0.0, std::floor(target - lineHeight)) + std::max(0.0, visibleHeight - total);
    return std::floor(room * ramp);
}

} // namespace velm
