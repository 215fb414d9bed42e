#include "DelayHint.h"

namespace velmoecho {

uint32_t delayEstimationFilterCount(int32_t hintMs)
{
    constexpr uint32_t kDefaultFilterCount = 5;
    // Each filter covers 24 blocks of 4 ms; the first 32 blocks are covered
    // without any filter.
    const double blocksBeyondStart = double(hintMs) * 0.25 - 32.0;
    if (blocksBeyondStart <= 0.0)
        return kDefaultFilterCount;
    const auto count = uint32_t((blocksBeyondStart + 23.0) / 24.0);
    return count < 6 ? kDefaultFilterCount : count;
}

} // namespace velmoecho
