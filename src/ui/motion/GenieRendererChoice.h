#pragma once

#include "ui/motion/GenieRenderer.h"

#include <memory>

namespace velm {

/// Which renderer draws the genie here: the processor's painter where the
/// platform says, without loading a driver, that OpenGL would draw on the
/// processor too, or where the OpenGL module cannot be loaded; else OpenGL
/// where a context can be made. Main thread only.
struct GenieRendererChoice {
    /// Whether the genie draws with the raster painter (asking may load the
    /// OpenGL module, never where the platform already says).
    static bool raster();
    /// Whether any renderer can draw the genie here (asking may load the
    /// OpenGL driver, never where raster() holds).
    static bool available();
    /// The renderer of this choice; null when none can draw.
    static std::unique_ptr<GenieRenderer> make(GenieRenderInputs inputs);
};

} // namespace velm
