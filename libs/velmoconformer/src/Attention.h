// Pieces of scaled dot-product attention shared by encoder and decoder.
#pragma once

#include "LinearLayers.h"

namespace velmoconformer {

/// Each row becomes its softmax; the largest score is subtracted first, so a
/// row whose every score carries the -1e9 mask stays finite.
void softmaxRowsInPlace(Matrix& scores);

} // namespace velmoconformer
