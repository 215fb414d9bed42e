/*
 * Picks the raster or the OpenGL renderer, testing cheapest first so that the raster case never
 * reaches the OpenGL support check.
 */
#include "ui/motion/GenieRendererChoice.h"

#include "ui/motion/GenieGlRenderer.h"
#include "ui/motion/GenieRasterRenderer.h"
#include "ui/motion/OpenGlProbe.h"
#include "ui/opengl/OpenGlRenderingModule.h"

namespace velm {

bool GenieRendererChoice::raster()
{
    // Asked once per process; the module check below is repeated on each call while this is false.
    static const bool software = OpenGlProbe::softwareKnownWithoutContext();
    return software || !OpenGlRenderingModule::rendering();
}

bool GenieRendererChoice::available()
{
    return raster() || GenieGlSupport::shared().available;
}

std::unique_ptr<GenieRenderer> GenieRendererChoice::make(GenieRenderInputs inputs)
{
    if (raster())
        return std::make_unique<GenieRasterRenderer>(std::move(inputs));
    return GenieGlRenderer::create(std::move(inputs));
}

} // namespace velm
