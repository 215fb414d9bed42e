#pragma once

#include "EchoFrameProcessor.h"

#include <cstddef>

namespace velmoecho {

/// Runs `frames` frames of a quiet room's noise (about -75 dBFS) through
/// `processor` with nothing played, and returns by how many samples its
/// output lags its capture over the last `measuredFrames` of them, as far as
/// four frames. A backend's own framing and filter banks hold the output
/// back by an amount its library does not report; this finds it.
std::size_t measureOutputLag(EchoFrameProcessor& processor, std::size_t frameSize, int frames, int measuredFrames);

} // namespace velmoecho
