#pragma once

namespace velm {

/// Whether the machine has a device a GPU's OpenGL driver could draw with.
/// False only where it certainly has none: OpenGL would then draw on the
/// processor, which is known without loading the driver to ask. Any thread.
bool mayHaveGpuDevice();

} // namespace velm
