#pragma once

#include <cstdint>

namespace velmoecho {

/// How many delay-estimation filters cover an echo lagging the render signal
/// by up to hintMs: 5 (the default coverage) up to a hint of 611 ms, then one
/// more per 96 ms of hint (1500 ms gives 15).
uint32_t delayEstimationFilterCount(int32_t hintMs);

} // namespace velmoecho
